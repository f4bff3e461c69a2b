// TfrmConfig, the colour settings dialog: the font and background colour of the nine
// channel/counter pairs and the nine agent pairs, previewed in labels that hold the working
// copy until the user confirms; confirming stores all 36 values in the colour tables and in
// Config.ini. A third page holds the alarms (waiting customers, minutes per agent state, the
// tone); a value that is not a number in range is refused with a message and nothing is saved.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "settings/console_state.h"
#include "settings/settings.h"
#include "supervision/alarms.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vantrik {

class TfrmConfig : public QDialog {
  Q_OBJECT
 public:
  TfrmConfig(const ConfigPaths& config, QWidget* parent = nullptr);

  // Shows the colour picker preset to `initial`; the chosen colour, or `initial` when the
  // user cancels. Replaceable for tests.
  std::function<int(QWidget* owner, int initial)> EditColor;
  // How a failed write is reported; replaceable for tests.
  std::function<void(const QString& text)> showError;

  void FormCreate();
  void bOKClick();
  void bCancelClick();
  // The click handlers of the 36 panels differ only in the row, the tab and the property.
  void FontClick(bool agent, int row);
  void BackClick(bool agent, int row);

  // The alarm page edits *alarms (set before the dialog is shown; null hides nothing but saves
  // no alarms); confirming replaces it with what the page holds.
  void SetAlarms(AlarmSettings* alarms);

  QTabWidget* PageControl1;
  QLineEdit* eQueueAlarm;
  QCheckBox* cbAlarmSound;
  std::vector<QLineEdit*> eStateAlarm;  // one per AgentStateTexts() entry
  QPushButton *bOK, *bCancel;
  QLabel* channelPreview[kColourPairs];  // Label0 … Label6, Label11, Label12
  QLabel* agentPreview[kColourPairs];    // Label_Agnet_0 … Label_Agnet_8
  QLabel* fontPanel[2][kColourPairs];    // pFontColor i, pFont_Agent_ i
  QLabel* backPanel[2][kColourPairs];    // pBackColor i, pBack_Agent_ i

  // The working copy the previews show (Windows colour values).
  int previewFont[2][kColourPairs];
  int previewBack[2][kColourPairs];

 private:
  QWidget* BuildTab(bool agent);
  QWidget* BuildAlarmTab();
  // The page's values, or false with the message for the first that is refused.
  bool ReadAlarmPage(AlarmSettings* out, QString* why) const;
  AlarmSettings* alarms_ = nullptr;
  void Paint(bool agent, int row);
  ConfigPaths config_;
};

}  // namespace vantrik
