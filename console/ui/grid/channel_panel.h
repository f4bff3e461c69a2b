// One channel monitor as the CTI tab and the IVR window show it: a toolbar with the four state
// counts, the column-count and row-height boxes and whatever buttons its owner adds, above the
// grid of channel tiles.
//
// The panel keeps its grid's geometry in the console state (the fields its kind names) and
// stores the column choice in the registry; its owner polls, parses each reply into the
// channel table and asks the panel to show the counts and redraw. Widgets are public members
// under the names the windows have always used, and are owned by the panel.
#pragma once

#include <QWidget>
#include <ctime>

#include "chanstat/chanstat_reply.h"
#include "settings/console_state.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace vantrik {

class FlowLayout;

class AdvGrid;

// What tells the CTI monitor and the IVR monitor apart.
struct ChannelPanelKind {
  const char* panelName;      // object name of the panel: "Panel1", "Panel_IVR"
  const char* countSuffix;    // appended to the count boxes' names: "", "_IVR"
  const char* gridName;       // "advChannlState", "advChannlState_IVR"
  const char* registryValue;  // the Monitor value of the column choice: "CTI", "IVR"
  int ConsoleState::*columns;
  int ConsoleState::*rows;
  int ConsoleState::*columnChoice;
  ChannelTable ConsoleState::*table;
  int ConsoleState::*shownCount;
  int channels;               // kCtiChannels, kIvrChannels
};
extern const ChannelPanelKind kCtiPanelKind;
extern const ChannelPanelKind kIvrPanelKind;

class ChannelPanel : public QWidget {
  Q_OBJECT
 public:
  ChannelPanel(const ChannelPanelKind& kind, QWidget* parent);

  // The owner's own toolbar widgets go after the row-height box, in the order added; the
  // toolbar wraps onto a second line where the window is too narrow for it.
  void AddToToolbar(QWidget* widget);
  void AddToToolbarSpacing(int pixels);
  void FinishToolbar();

  // The banner over the grid while its source has failed three polls in a row: since when the
  // tiles are old. Hidden otherwise.
  void ShowStale(bool stale, std::time_t since);

  // The four count boxes.
  void ShowCounts(const ChannelCounts& counts);
  // The four labels in channel pairs 0 to 3 (idle, ready, block, busy).
  void ApplyLabelColours();

  // Draws the channel table into the grid with the current geometry.
  void Init_Screen_Grid();
  // Default column width from the panel's width and the column count.
  void PanelResize();
  // Column count: geometry from the item, redraw, the choice stored. Row height: 38/48/64.
  void cbColCountChange(int index);
  void cbColHightChange(int index);

  QWidget* Panel2;  // the toolbar
  QLabel *Label_IDLE, *Label_READY, *Label_BUSY, *Label_BLOCK;
  QLineEdit *eIdle, *eReady, *eBusy, *eBlock;
  QComboBox *cbColCount, *cbColHight;
  QLabel* staleBanner;
  AdvGrid* grid;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  const ChannelPanelKind& kind_;
  FlowLayout* toolbar_;
};

}  // namespace vantrik
