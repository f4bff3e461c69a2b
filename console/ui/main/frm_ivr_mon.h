// TfrmIVR_Mon, the IVR tab's content: the channel panel of the IVR channels (state counts,
// column and row-height choices, the start button, the grid) and its poll. Polls only after
// the user starts it, then for the rest of the run.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vantrik {

class AdvGrid;
class ChannelPanel;
class ChannelPoll;
class TfrmZEPACTI_Mon;

class TfrmIVR_Mon : public QWidget {
  Q_OBJECT
 public:
  // `main` owns the operation log the poll writes to.
  TfrmIVR_Mon(TfrmZEPACTI_Mon* main, QWidget* parent);

  void FormCreate();
  void FormShow();
  void Panel_IVRResize();
  void bIVR_StartClick();
  void timer_LTC_IVRTimer();
  void cbColCountChange(int index);
  void cbColHightChange(int index);
  void Init_Parm();
  void Init_Screen_Grid();
  void SocketSendData_IVR(std::function<void()> done);
  void Screen_Display_IVR(const std::string& body);

  ChannelPanel* Panel_IVR;  // the toolbar Panel2 and the grid
  QWidget* Panel2;
  QLabel *Label_IDLE, *Label_READY, *Label_BUSY, *Label_BLOCK;
  QLineEdit *eChannelState_Idle_IVR, *eChannelState_Ready_IVR, *eChannelState_Busy_IVR,
      *eChannelState_Block_IVR;
  QComboBox *cbColCount, *cbColHight;
  QPushButton* bIVR_Start;
  AdvGrid* advChannlState_IVR;
  QTimer* timer_LTC_IVR;
  int ivrPort = 59402;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TfrmZEPACTI_Mon* main_;
  ChannelPoll* poll_;
  bool shown_ = false;
};

}  // namespace vantrik
