// TfrmZEPACTI_Mon, the console's main window: it composes the header counters, the CTI tab
// (the channel panel, the agent panel below it) and the IVR tab, and the hidden log panel, and
// runs the three timers, the CTI channel poll and the operation log.
//
// Components are public members under their own names so that the handlers read like the
// window they belong to and tests can reach them; the panels own them.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "chanstat/chanstat_exchange.h"
#include "settings/settings.h"
#include "supervision/alarms.h"
#include "supervision/health.h"
#include "supervision/trend.h"
#include "ui/agent_window/frm_agent_state.h"
#include "ui/dialogs/message_queue.h"
#include "web/board_model.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QWidget;

namespace vantrik {

class AdvGrid;
class ChannelPanel;
class ChannelPoll;
class HeaderCounters;
class HealthBar;
class LogPanel;
class TdmMySql;
class TfrmIVR_Mon;
class WallboardView;
class WebBoard;

class TfrmZEPACTI_Mon : public QMainWindow {
  Q_OBJECT
 public:
  // `dm` is the data module created before this window; it is not owned.
  TfrmZEPACTI_Mon(TdmMySql* dm, const ConfigPaths& config, QWidget* parent = nullptr);
  ~TfrmZEPACTI_Mon() override;

  // uUtil routine kept on the window as the console has always had it.
  static std::string Decode3(const std::string& text);

  void ShowLogView(int level, const std::string& cp949);
  void Agent_Mon_View(bool show);
  void Panel1Resize();
  void Init_Parm();
  void Init_Screen_Grid();
  // The parse of one CTI reply body: table, counts, shown count, redraw.
  void Screen_Display(const std::string& body);
  // One CTI poll; `done` runs on the GUI thread when it has ended (log lines and parse done).
  void SocketSendData(std::function<void()> done);

  // Handlers.
  void mShow();
  void timer_LTCTimer();
  void Timer_CallLogTimer();
  void Timer_AgentStateTimer();
  void bAgent_MonClick();
  void bConfigClick();
  void cbWorkStartChange(int index);
  void cbWorkStartTyped();
  void cbColCountChange(int index);
  void cbColHightChange(int index);
  // F11 and the toolbar's button: the wallboard on or off.
  void ToggleWallboard();
  // A failure a box reports: a line in the operation log always; in the normal view the box
  // (`box`, which may wait for OK); while the wallboard is up the wall says it and the box
  // waits in heldBoxes for the normal view.
  void Failure(HealthSource source, const QString& text, const std::function<void(const QString&)>& box);
  // The wallboard came up or went: boxes are held while it is up.
  void WallboardShown(bool shown);
  // Tells the web board, when there is one, which of its sections (BoardModel::Section) may
  // have changed.
  void BoardChanged(int sections);

  // Header.
  HeaderCounters* Panel12;
  QFrame *Panel_pNumOfQueue, *Panel_pNumOfReady, *Panel_pNumOfLogin;
  QFrame *panel_TotCall, *panel_Inbound, *panel_Outbound, *panel_MissCall;
  QLabel *pNumOfQueue, *pNumOfReady, *pNumOfLogin;
  QLabel *pTotCall, *pConnectCall, *pOutbound, *pMissCall;
  // Tabs.
  QTabWidget* AdvPageControl2;
  QWidget *tabsheet_CTI, *tabsheet_IVR;
  ChannelPanel* Panel1;  // the CTI toolbar Panel2 and the grid
  QWidget* Panel2;
  QSplitter* Splitter_A;
  QFrame* panel_Agent_Mon;
  AdvGrid* advChannlState;
  QLabel *Label_IDLE, *Label_READY, *Label_BUSY, *Label_BLOCK;
  QLineEdit *eChannelState_Idle, *eChannelState_Ready, *eChannelState_Busy, *eChannelState_Block;
  QComboBox *cbColCount, *cbColHight, *cbWorkStart;
  QPushButton *bAgent_Mon, *bConfig, *bWallboard;
  LogPanel* Panel3;
  QListWidget* ListBox1;
  QTimer *timer_LTC, *Timer_CallLog, *Timer_AgentState;
  TfrmIVR_Mon* frmIVR_Mon = nullptr;
  TfrmAgent_State* frmAgent_State = nullptr;
  // What the agent window is made with (its directory query, the control, its message
  // boxes); the operation log is filled in by the window.
  TfrmAgent_State::Options agentOptions;

  // How current each source is, the alarms (from Config.ini), the day's agent figures.
  HealthBoard health;
  AlarmSettings alarms;
  TrendSeries trend;
  HealthBar* sbHealth;
  WallboardView* wallboard = nullptr;  // owned once made; a window of its own, full screen
  // The web board, when Config.ini enables it (made at first showing), and what it shows
  // that the windows keep only in their widgets: the channel counts, the call figures.
  std::unique_ptr<WebBoard> webBoard;
  ChannelCounts ctiCounts, ivrCounts;
  BoardCalls callFigures;
  // The web board's one message (wrong settings, port in use); a box that does not wait.
  std::function<void(const QString& text)> showBoardMessage;
  // The data module's boxes that came while the wallboard was up, opened when it goes.
  std::unique_ptr<MessageQueue> heldBoxes;

  // Where the polls go; the console's own ports unless a test points them elsewhere.
  int ctiPort = 59401;
  int ivrPort = 59402;
  // The modal message of the missing login, whose second button signs in
  // (ui/dialogs/no_login_box.h): true when that wrote a login, which the start-up then reads
  // again; else the termination follows.
  std::function<bool(const QString& text, const QString& caption)> showWarning;
  std::function<void()> terminate;

 protected:
  void showEvent(QShowEvent* event) override;
  // Keeps the window's place for the next start (ui/main/window_place.h).
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildCtiTab();
  void BuildCtiToolbarButtons();
  void StartTimers();
  void Supervise();
  void CopyCallFigures();
  void ApplyColumnChoice(int item);
  void OpenWebBoard();
  // The splitter as the agents need it: their filled rows in view, the CTI grid the rest.
  void FitAgentPanel();

  TdmMySql* dm_;
  ConfigPaths config_;
  ChannelPoll* poll_;
  bool shown_ = false;
  bool agentPanelFitted_ = false;  // to the agents read, once
  bool blink_ = false;
  bool queueAlarm_ = false;
  int workStartItem_ = 8;
};

}  // namespace vantrik
