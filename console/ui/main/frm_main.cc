/*
 * Builds the console's main window: header counters, a tab widget whose CTI tab stacks the channel
 * panel above a hidden agent panel in a vertical splitter, an IVR tab, a hidden log panel, a
 * health status bar and an F11 shortcut. The constructor builds the widgets, creates the three
 * timers, loads settings and alarms, and routes the data module's messages through Failure. Of the
 * timers, it starts only Timer_AgentState. The first show queues mShow, which checks the stored
 * login and reads the column choices. mShow then creates the agent and IVR windows, fills the CTI
 * table and grid, starts the other two timers and opens the web board. Settings shared with the
 * other windows live in the ConsoleState returned by Globals().
 */
#include "ui/main/frm_main.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "chanstat/channel_poll.h"
#include "db/dm_mysql.h"
#include "settings/app_texts.h"
#include "settings/base64.h"
#include "settings/console_state.h"
#include "settings/reg_util.h"
#include "settings/text_cp949.h"
#include "sound.h"
#include "ui/grid/adv_grid.h"
#include "ui/grid/channel_panel.h"
#include "ui/grid/channel_view.h"
#include "ui/dialogs/frm_config.h"
#include "ui/dialogs/message_box.h"
#include "ui/dialogs/no_login_box.h"
#include "ui/main/frm_ivr_mon.h"
#include "ui/main/header_counters.h"
#include "ui/main/window_place.h"
#include "ui/widgets/health_bar.h"
#include "ui/widgets/trend_chart.h"
#include "ui/wallboard/wallboard_view.h"
#include "web/board_host.h"
#include "ui/main/log_panel.h"
#include "tiles/tile_text.h"
#include "ui/main/tab_bar_style.h"

namespace vantrik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Returns a named, parented timer that is not yet running; the caller connects and starts it.
QTimer* MakeTimer(QObject* parent, const char* name, int intervalMs) {
  auto* t = new QTimer(parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setInterval(intervalMs);
  return t;
}

}  // namespace

TfrmZEPACTI_Mon::TfrmZEPACTI_Mon(TdmMySql* dm, const ConfigPaths& config, QWidget* parent)
    : QMainWindow(parent), dm_(dm), config_(config) {
  setObjectName(QStringLiteral("frmZEPACTI_Mon"));
  setWindowTitle(U(kMainCaption));
  resize(975, 568);

  auto* central = new QWidget(this);
  auto* vbox = new QVBoxLayout(central);
  vbox->setContentsMargins(0, 0, 0, 0);
  vbox->setSpacing(0);
  Panel12 = new HeaderCounters(&trend, this);
  Panel_pNumOfQueue = Panel12->Panel_pNumOfQueue;
  Panel_pNumOfReady = Panel12->Panel_pNumOfReady;
  Panel_pNumOfLogin = Panel12->Panel_pNumOfLogin;
  panel_TotCall = Panel12->panel_TotCall;
  panel_Inbound = Panel12->panel_Inbound;
  panel_Outbound = Panel12->panel_Outbound;
  panel_MissCall = Panel12->panel_MissCall;
  pNumOfQueue = Panel12->pNumOfQueue;
  pNumOfReady = Panel12->pNumOfReady;
  pNumOfLogin = Panel12->pNumOfLogin;
  pTotCall = Panel12->pTotCall;
  pConnectCall = Panel12->pConnectCall;
  pOutbound = Panel12->pOutbound;
  pMissCall = Panel12->pMissCall;
  vbox->addWidget(Panel12);

  auto* body = new QHBoxLayout();
  body->setContentsMargins(0, 0, 0, 0);
  AdvPageControl2 = new QTabWidget(central);
  AdvPageControl2->setObjectName(QStringLiteral("AdvPageControl2"));
  // QWidget::setStyle does not take ownership, so the style is parented to the tab widget and is
  // deleted with it.
  AdvPageControl2->tabBar()->setStyle(new TabBarStyle(AdvPageControl2));
  tabsheet_CTI = new QWidget();
  tabsheet_CTI->setObjectName(QStringLiteral("tabsheet_CTI"));
  tabsheet_IVR = new QWidget();
  tabsheet_IVR->setObjectName(QStringLiteral("tabsheet_IVR"));
  // The IVR tab gets its layout now because mShow later adds frmIVR_Mon through
  // tabsheet_IVR->layout().
  auto* ivrLayout = new QVBoxLayout(tabsheet_IVR);
  ivrLayout->setContentsMargins(0, 0, 0, 0);
  AdvPageControl2->addTab(tabsheet_CTI, U("CTI 모니터링"));
  AdvPageControl2->addTab(tabsheet_IVR, U("IVR 모니터링"));
  body->addWidget(AdvPageControl2, 1);
  Panel3 = new LogPanel(central);
  ListBox1 = Panel3->ListBox1;
  Panel3->setVisible(false);  // the lines go to the list all the same
  body->addWidget(Panel3);
  vbox->addLayout(body, 1);
  setCentralWidget(central);
  sbHealth = new HealthBar(this);
  setStatusBar(sbHealth);
  auto* f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
  connect(f11, &QShortcut::activated, this, &TfrmZEPACTI_Mon::ToggleWallboard);
  // This must run before the settings block below, which uses Panel1, cbColHight and cbWorkStart.
  BuildCtiTab();

  poll_ = new ChannelPoll(this);
  // The timers are created here, but timer_LTC and Timer_CallLog start only in mShow.
  StartTimers();

  showWarning = [this](const QString& text, const QString& caption) {
    return ShowNoLoginBox(this, text, caption);
  };
  // Leaves the event loop with exit code 1; mShow calls this through the member.
  terminate = [] { QCoreApplication::exit(1); };
  // The box is non-modal and deletes itself on close, so the caller never waits.
  showBoardMessage = [this](const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, U(kAppTitle), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  };
  heldBoxes = std::make_unique<MessageQueue>(this);
  // The data module's failures go through the window: logged, and kept off the wall.
  if (dm_ != nullptr) {
    // The previous handler is captured and passed to Failure. Failure always logs, and it opens
    // the box only while the wallboard is not visible.
    auto box = dm_->showMessage;
    dm_->showMessage = [this, box](const QString& text) { Failure(HealthSource::kDatabase, text, box); };
  }

  // FormCreate: settings, grid geometry, row height, first tab, work-start hour.
  ConsoleState& g = Globals();
  LoadSettings(config_.read, &g);
  {
    ProfileFile profile;
    profile.Load(config_.read);
    // The alarm limits come from the profile; their queue threshold becomes the trend chart's
    // line.
    alarms = LoadAlarmSettings(profile);
  }
  Panel12->trendChart->SetThreshold(alarms.queueThreshold);
  // These defaults hold until mShow applies the stored CTI column choice.
  g.CtiColumns = 8;
  g.CtiRows = 30;
  cbColHight->setCurrentIndex(2);
  Panel1->cbColHightChange(2);
  AdvPageControl2->setCurrentIndex(0);
  {
    QSignalBlocker block(cbWorkStart);
    // A stored hour is used only when it indexes one of the 24 items. Otherwise the combo is left
    // empty and workStartItem_ is set to -1, which cbWorkStartTyped then restores as empty text.
    if (g.WorkStartHour >= 0 && g.WorkStartHour < cbWorkStart->count()) {
      cbWorkStart->setCurrentIndex(g.WorkStartHour);
      workStartItem_ = g.WorkStartHour;
    } else {
      cbWorkStart->setCurrentIndex(-1);
      workStartItem_ = -1;
    }
  }
  // This is the only timer started at construction.
  Timer_AgentState->start();
}

TfrmZEPACTI_Mon::~TfrmZEPACTI_Mon() {
  // The web board is released first. The wallboard is made without a Qt parent, so it has to be
  // deleted explicitly.
  webBoard.reset();
  delete wallboard;
}

void TfrmZEPACTI_Mon::StartTimers() {
  timer_LTC = MakeTimer(this, "timer_LTC", 1000);
  timer_LTC->setTimerType(Qt::PreciseTimer);
  connect(timer_LTC, &QTimer::timeout, this, &TfrmZEPACTI_Mon::timer_LTCTimer);
  Timer_CallLog = MakeTimer(this, "Timer_CallLog", 4000);
  Timer_CallLog->setTimerType(Qt::PreciseTimer);
  connect(Timer_CallLog, &QTimer::timeout, this, &TfrmZEPACTI_Mon::Timer_CallLogTimer);
  Timer_AgentState = MakeTimer(this, "Timer_AgentState", 1000);
  connect(Timer_AgentState, &QTimer::timeout, this, &TfrmZEPACTI_Mon::Timer_AgentStateTimer);
}

void TfrmZEPACTI_Mon::BuildCtiTab() {
  auto* tabLayout = new QVBoxLayout(tabsheet_CTI);
  tabLayout->setContentsMargins(0, 0, 0, 0);
  Splitter_A = new QSplitter(Qt::Vertical, tabsheet_CTI);
  Splitter_A->setObjectName(QStringLiteral("Splitter_A"));
  // Neither pane can be dragged to zero height.
  Splitter_A->setChildrenCollapsible(false);
  tabLayout->addWidget(Splitter_A);

  Panel1 = new ChannelPanel(kCtiPanelKind, Splitter_A);
  Panel2 = Panel1->Panel2;
  Label_IDLE = Panel1->Label_IDLE;
  Label_READY = Panel1->Label_READY;
  Label_BUSY = Panel1->Label_BUSY;
  Label_BLOCK = Panel1->Label_BLOCK;
  eChannelState_Idle = Panel1->eIdle;
  eChannelState_Ready = Panel1->eReady;
  eChannelState_Busy = Panel1->eBusy;
  eChannelState_Block = Panel1->eBlock;
  cbColCount = Panel1->cbColCount;
  cbColHight = Panel1->cbColHight;
  advChannlState = Panel1->grid;
  BuildCtiToolbarButtons();

  panel_Agent_Mon = new QFrame(Splitter_A);
  panel_Agent_Mon->setObjectName(QStringLiteral("panel_Agent_Mon"));
  panel_Agent_Mon->setFrameShape(QFrame::StyledPanel);
  // The panel stays hidden until Init_Parm calls Agent_Mon_View(true).
  panel_Agent_Mon->setVisible(false);
  auto* agentLayout = new QVBoxLayout(panel_Agent_Mon);
  agentLayout->setContentsMargins(0, 0, 0, 0);
  // Re-adding the existing children fixes their order: the CTI panel on top, the agent panel
  // below.
  Splitter_A->addWidget(Panel1);
  Splitter_A->addWidget(panel_Agent_Mon);
}

// The CTI toolbar's own part: the agent panel toggle, the settings button, the work start.
void TfrmZEPACTI_Mon::BuildCtiToolbarButtons() {
  bAgent_Mon = new QPushButton(U("    상담원 모니터링"));
  bAgent_Mon->setObjectName(QStringLiteral("bAgent_Mon"));
  Panel1->AddToToolbar(bAgent_Mon);
  bConfig = new QPushButton(U("설정"));
  bConfig->setObjectName(QStringLiteral("bConfig"));
  Panel1->AddToToolbar(bConfig);
  Panel1->AddToToolbar(new QLabel(U("업무시작시간")));
  cbWorkStart = new QComboBox();
  cbWorkStart->setObjectName(QStringLiteral("cbWorkStart"));
  // NoInsert means typed text never adds items; cbWorkStartTyped checks the text against the items
  // instead.
  cbWorkStart->setEditable(true);
  cbWorkStart->setInsertPolicy(QComboBox::NoInsert);
  // The item index equals the hour. Hours 0–11 carry the morning prefix with the hour unchanged;
  // 12 stays 12, and 13–23 lose 12, so index 15 reads 3 with the afternoon prefix.
  for (int h = 0; h < 24; ++h) {
    if (h < 12) cbWorkStart->addItem(U("오전 ") + QString::number(h) + U("시"));
    else cbWorkStart->addItem(U("오후 ") + QString::number(h == 12 ? 12 : h - 12) + U("시"));
  }
  Panel1->AddToToolbar(cbWorkStart);
  bWallboard = new QPushButton(U("상황판 (F11)"));
  bWallboard->setObjectName(QStringLiteral("bWallboard"));
  Panel1->AddToToolbar(bWallboard);
  Panel1->FinishToolbar();
  connect(bWallboard, &QPushButton::clicked, this, &TfrmZEPACTI_Mon::ToggleWallboard);

  // activated fires only on a user's choice, never on setCurrentIndex.
  connect(cbWorkStart, QOverload<int>::of(&QComboBox::activated), this, &TfrmZEPACTI_Mon::cbWorkStartChange);
  connect(cbWorkStart->lineEdit(), &QLineEdit::editingFinished, this, &TfrmZEPACTI_Mon::cbWorkStartTyped);
  connect(bAgent_Mon, &QPushButton::clicked, this, &TfrmZEPACTI_Mon::bAgent_MonClick);
  connect(bConfig, &QPushButton::clicked, this, &TfrmZEPACTI_Mon::bConfigClick);
}

std::string TfrmZEPACTI_Mon::Decode3(const std::string& text) { return vantrik::Decode3(text); }

void TfrmZEPACTI_Mon::ShowLogView(int level, const std::string& cp949) { Panel3->ShowLogView(level, cp949); }

void TfrmZEPACTI_Mon::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // After the window is on screen, as the show handler of the console always ran.
  QMetaObject::invokeMethod(this, &TfrmZEPACTI_Mon::mShow, Qt::QueuedConnection);
}

void TfrmZEPACTI_Mon::closeEvent(QCloseEvent* event) {
  // The window's place is saved before the base handler closes the window.
  SaveWindowPlace(*this);
  QMainWindow::closeEvent(event);
}

void TfrmZEPACTI_Mon::mShow() {
  ConsoleState& g = Globals();
  // The login is read from the registry and decoded; an empty id means no one has signed in.
  g.LoginId = Decode3(RegReadString(kLoginKey, "app"));
  g.LoginPassword = Decode3(RegReadString(kLoginKey, "app1"));
  if (g.LoginId.empty()) {
    ShowLogView(1, ToCp949(U("로그인 정보가 없습니다 (관리자 로그인 필요). Error_Cdoe: 1")));
    // A false return means no login was written, so the start-up ends here without further setup.
    if (!showWarning(U("로그인 정보가 없습니다..\n\n관리자로 로그인해주세요!!!. Error_Cdoe: 1\n"), U("프로그램 오류"))) {
      terminate();
      return;
    }
    // Signed in from the box: everything the start-up read from the hand-over, read again.
    if (dm_ != nullptr) dm_->DataModuleCreate();
    g.LoginId = Decode3(RegReadString(kLoginKey, "app"));
    g.LoginPassword = Decode3(RegReadString(kLoginKey, "app1"));
    // If the box wrote nothing usable, the console still exits.
    if (g.LoginId.empty()) {
      terminate();
      return;
    }
  }
  // These choices must be read before the IVR window is created below, because its constructor's
  // FormCreate reads IvrColumnChoice.
  g.CtiColumnChoice = RegReadInteger(kMonitorKey, "CTI");
  g.IvrColumnChoice = RegReadInteger(kMonitorKey, "IVR");
  g.AgentColumnChoice = RegReadInteger(kMonitorKey, "Agent");

  // 1. CTI column choice (an index beyond the items falls back to "8").
  ApplyColumnChoice(ColumnItemFor(g.CtiColumnChoice));
  // 2. The agent window fills its panel; it loads the directory and logs the control in.
  if (frmAgent_State == nullptr) {
    // The window's own hooks are added to a copy of agentOptions, so the member itself stays
    // unchanged.
    TfrmAgent_State::Options options = agentOptions;
    options.log = [this](const std::string& cp949) { ShowLogView(1, cp949); };
    options.health = &health;
    options.alarms = &alarms;
    options.changed = [this] { BoardChanged(BoardModel::kAgents); };
    options.directoryRead = [this](bool ok) {
      // At the first read, and once more at the first that succeeds after a failed one.
      if (!agentPanelFitted_) FitAgentPanel();
      agentPanelFitted_ = ok;
    };
    options.failed = [this](HealthSource source, const QString& text) {
      // Failures reach the wall only while the wallboard is visible.
      if (wallboard != nullptr && wallboard->isVisible()) wallboard->ShowFailure(source, text);
    };
    frmAgent_State = new TfrmAgent_State(options, panel_Agent_Mon);
    panel_Agent_Mon->layout()->addWidget(frmAgent_State);
    frmAgent_State->setEnabled(true);
    frmAgent_State->show();
    // FormCreate runs once the window is in the panel's layout and shown.
    frmAgent_State->FormCreate();
  }
  // 3. The IVR window fills its tab.
  if (frmIVR_Mon == nullptr) {
    frmIVR_Mon = new TfrmIVR_Mon(this, tabsheet_IVR);
    // The port is copied in after construction; FormCreate does not poll, so the first poll, on
    // the start click, already uses it.
    frmIVR_Mon->ivrPort = ivrPort;
    tabsheet_IVR->layout()->addWidget(frmIVR_Mon);
    frmIVR_Mon->setEnabled(true);
    frmIVR_Mon->show();
  }
  // 4. Header colours, applied only here.
  Panel1->ApplyLabelColours();
  Panel12->ApplyColours();
  // 5.-9.
  Panel1Resize();
  Init_Parm();
  Init_Screen_Grid();
  timer_LTC->start();
  Timer_CallLog->start();
  g.CtiReplyCount = 0;
  // Last: the board shows the grids as they have just been set up.
  OpenWebBoard();
}

// Signals are blocked so the panel's column handler does not run; the grid is drawn later by
// Init_Screen_Grid. Item 3 gives (3+1)*2 = 8 columns, and rows come from RowsFor.
void TfrmZEPACTI_Mon::ApplyColumnChoice(int item) {
  ConsoleState& g = Globals();
  QSignalBlocker block(cbColCount);
  cbColCount->setCurrentIndex(item);
  g.CtiColumns = (item + 1) * 2;
  g.CtiRows = RowsFor(g.CtiColumns);
}

void TfrmZEPACTI_Mon::Panel1Resize() { Panel1->PanelResize(); }

// Showing the panel gives the CTI pane half of its current height and the agent pane the rest.
// With a splitter of 600 and Panel1 at 400, the sizes are 200 and 400.
void TfrmZEPACTI_Mon::Agent_Mon_View(bool show) {
  if (show) {
    const int total = Splitter_A->height();
    const int half = Panel1->height() / 2;
    panel_Agent_Mon->setVisible(true);
    Splitter_A->setSizes({half, total - half});
  } else {
    panel_Agent_Mon->setVisible(false);
  }
}

void TfrmZEPACTI_Mon::FitAgentPanel() {
  // This does nothing before the agent window exists or while its panel is hidden.
  if (frmAgent_State == nullptr || !panel_Agent_Mon->isVisible()) return;
  const int total = Splitter_A->height();
  // The frame is the panel's height minus the agent window's height; a negative value is clamped
  // to 0 below.
  const int frame = panel_Agent_Mon->height() - frmAgent_State->height();
  // The CTI grid keeps a quarter at least, whatever the floor's size.
  // Two pixels spare for the splitter's own rounding.
  const int agents = std::min(frmAgent_State->FilledRowsHeight() + std::max(frame, 0) + 2, total * 3 / 4);
  Splitter_A->setSizes({total - agents, agents});
}

void TfrmZEPACTI_Mon::bAgent_MonClick() {
  ConsoleState& g = Globals();
  Agent_Mon_View(!g.CtiAgentPanelShown);
  // The flag is flipped after the view, so it always records what is now on screen.
  g.CtiAgentPanelShown = !g.CtiAgentPanelShown;
}

void TfrmZEPACTI_Mon::Init_Parm() {
  ConsoleState& g = Globals();
  // Each initialisation opens the agent panel, whatever it was before.
  g.CtiAgentPanelShown = true;
  Agent_Mon_View(true);
  InitChannelTable(&g.CtiChannels, kCtiChannels);
  g.CtiShownCount = kCtiChannels;
}

void TfrmZEPACTI_Mon::Init_Screen_Grid() { Panel1->Init_Screen_Grid(); }

void TfrmZEPACTI_Mon::bConfigClick() {
  TfrmConfig dialog(config_, this);
  // The dialog receives the alarms by pointer, so the changes it makes are already in place when
  // exec returns.
  dialog.SetAlarms(&alarms);
  dialog.exec();
  Panel1Resize();
  // New alarm limits show at once: the chart's line and the agents' frames.
  Panel12->trendChart->SetThreshold(alarms.queueThreshold);
  // Redrawing the agent grid applies the new limits to the agents' frames.
  if (frmAgent_State != nullptr) frmAgent_State->Init_Screen_Grid();
  BoardChanged(BoardModel::kColours | BoardModel::kTrend);
}

void TfrmZEPACTI_Mon::cbWorkStartChange(int index) {
  // Out-of-range indexes, including -1 from an emptied combo, are ignored.
  if (index < 0 || index >= cbWorkStart->count()) return;
  std::string error;
  SaveWorkStart(config_, index, &error);  // a failed write is not reported
  // The global hour and workStartItem_ are kept equal; cbWorkStartTyped compares against the
  // latter.
  Globals().WorkStartHour = index;
  workStartItem_ = index;
}

void TfrmZEPACTI_Mon::cbWorkStartTyped() {
  // Typed text counts only if, once trimmed, it matches an item's label exactly.
  const int index = cbWorkStart->findText(cbWorkStart->currentText().trimmed(), Qt::MatchExactly);
  if (index < 0) {
    // Text that names no hour is refused: the previous hour stays.
    QSignalBlocker block(cbWorkStart);
    cbWorkStart->setCurrentIndex(workStartItem_);
    if (workStartItem_ < 0) cbWorkStart->setEditText(QString());
    return;
  }
  // Choosing the current hour again saves nothing.
  if (index == workStartItem_) return;
  {
    // Signals are blocked so that setting the index triggers nothing; the save follows once,
    // through cbWorkStartChange.
    QSignalBlocker block(cbWorkStart);
    cbWorkStart->setCurrentIndex(index);
  }
  cbWorkStartChange(index);
}

void TfrmZEPACTI_Mon::cbColCountChange(int index) { Panel1->cbColCountChange(index); }

void TfrmZEPACTI_Mon::cbColHightChange(int index) { Panel1->cbColHightChange(index); }

}  // namespace vantrik
