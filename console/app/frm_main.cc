/*
 * Builds the console's main window: a header of seven counter panels, a tab control holding the
 * CTI channel grid and the IVR tab, and a hidden list that still receives log lines through
 * OperationLog. The constructor loads settings and sets defaults. The first show queues mShow,
 * which checks the stored login, reads column choices from the registry, creates the IVR window,
 * colours the header, resets the channel table and starts polling. timer_LTC polls channel states
 * and redraws the grid. Timer_CallLog reads call totals from the database. Timer_AgentState copies
 * the queue, ready and login figures from Globals() into the header every second.
 */
#include "frm_main.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "adv_grid.h"
#include "app_texts.h"
#include "base64.h"
#include "channel_poll.h"
#include "channel_view.h"
#include "console_state.h"
#include "dm_mysql.h"
#include "frm_config.h"
#include "frm_ivr_mon.h"
#include "operation_log.h"
#include "reg_util.h"
#include "tile_text.h"
#include "win_colour.h"

namespace vantrik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Colours come as Win colour values. autoFillBackground is needed for the Window colour to paint
// behind a plain widget or label.
void Colour(QWidget* w, int back, int font) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, ColourFromWin(back));
  pal.setColor(QPalette::WindowText, ColourFromWin(font));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

// A caption panel (silver, black bold caption on the left) holding a value panel (black,
// white bold figures of height 24).
QFrame* CounterPanel(QWidget* parent, const char* name, const char* caption, const char* valueName,
                     const char* design, QLabel** value) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  Colour(panel, 0xC0C0C0, 0);
  auto* lay = new QHBoxLayout(panel);
  lay->setContentsMargins(4, 2, 4, 2);
  auto* cap = new QLabel(U(caption), panel);
  QFont bold = cap->font();
  bold.setBold(true);
  cap->setFont(bold);
  cap->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lay->addWidget(cap);
  // design is the text shown until the first update. The caller keeps the value label to update,
  // and the returned frame to recolour.
  auto* val = new QLabel(QString::fromLatin1(design), panel);
  val->setObjectName(QString::fromLatin1(valueName));
  QFont big = val->font();
  big.setBold(true);
  big.setPixelSize(24);
  val->setFont(big);
  val->setAlignment(Qt::AlignCenter);
  val->setMinimumWidth(70);
  Colour(val, 0, 0xFFFFFF);
  lay->addWidget(val, 1);
  *value = val;
  return panel;
}

QLabel* ToolLabel(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(U(text), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumWidth(56);
  l->setAutoFillBackground(true);
  return l;
}

QLineEdit* CountBox(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  e->setFixedWidth(40);
  return e;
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
  // BuildHeader creates Panel12, so it must run before Panel12 is added to the layout.
  BuildHeader();
  vbox->addWidget(Panel12);

  auto* body = new QHBoxLayout();
  body->setContentsMargins(0, 0, 0, 0);
  AdvPageControl2 = new QTabWidget(central);
  AdvPageControl2->setObjectName(QStringLiteral("AdvPageControl2"));
  AdvPageControl2->setStyleSheet(QStringLiteral("QTabBar::tab { height: 30px; padding: 0 12px; }"));
  // The tab sheets start without a parent; addTab reparents them.
  tabsheet_CTI = new QWidget();
  tabsheet_CTI->setObjectName(QStringLiteral("tabsheet_CTI"));
  tabsheet_IVR = new QWidget();
  tabsheet_IVR->setObjectName(QStringLiteral("tabsheet_IVR"));
  auto* ivrLayout = new QVBoxLayout(tabsheet_IVR);
  ivrLayout->setContentsMargins(0, 0, 0, 0);
  AdvPageControl2->addTab(tabsheet_CTI, U("CTI 모니터링"));
  AdvPageControl2->addTab(tabsheet_IVR, U("IVR 모니터링"));
  body->addWidget(AdvPageControl2, 1);
  Panel3 = new QWidget(central);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto* p3 = new QVBoxLayout(Panel3);
  ListBox1 = new QListWidget(Panel3);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  p3->addWidget(ListBox1);
  Panel3->setVisible(false);  // the lines go to the list all the same
  body->addWidget(Panel3);
  vbox->addLayout(body, 1);
  setCentralWidget(central);
  // Needs tabsheet_CTI from above. It must also run before the settings block below touches
  // cbColHight, advChannlState and cbWorkStart.
  BuildCtiTab();

  // ShowLogView calls from this window and the IVR window all land in ListBox1 through this
  // object.
  log_ = std::make_unique<OperationLog>(ListBox1);
  poll_ = new ChannelPoll(this);

  timer_LTC = new QTimer(this);
  timer_LTC->setObjectName(QStringLiteral("timer_LTC"));
  timer_LTC->setInterval(1000);
  timer_LTC->setTimerType(Qt::PreciseTimer);
  connect(timer_LTC, &QTimer::timeout, this, &TfrmZEPACTI_Mon::timer_LTCTimer);
  Timer_CallLog = new QTimer(this);
  Timer_CallLog->setObjectName(QStringLiteral("Timer_CallLog"));
  // The first read comes 4000 ms after mShow starts the timer; each later one comes 300000 ms
  // after a read completes.
  Timer_CallLog->setInterval(4000);
  Timer_CallLog->setTimerType(Qt::PreciseTimer);
  connect(Timer_CallLog, &QTimer::timeout, this, &TfrmZEPACTI_Mon::Timer_CallLogTimer);
  Timer_AgentState = new QTimer(this);
  Timer_AgentState->setObjectName(QStringLiteral("Timer_AgentState"));
  Timer_AgentState->setInterval(1000);
  // Its handler never stops it, so it repeats every second from construction on; the other two
  // timers stop themselves each tick.
  connect(Timer_AgentState, &QTimer::timeout, this, &TfrmZEPACTI_Mon::Timer_AgentStateTimer);

  // mShow reaches the warning and the exit only through these two members. exit(1) makes the event
  // loop return 1.
  showWarning = [this](const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
  };
  terminate = [] { QCoreApplication::exit(1); };

  // FormCreate: settings, grid geometry, row height, first tab, work-start hour.
  ConsoleState& g = Globals();
  // Loads before anything reads colours, ServerHost or WorkStartHour.
  LoadSettings(config_.read, &g);
  g.CtiColumns = 8;
  g.CtiRows = 30;
  cbColHight->setCurrentIndex(2);
  advChannlState->SetDefaultRowHeight(RowHeightForItem(2));
  AdvPageControl2->setCurrentIndex(0);
  {
    QSignalBlocker block(cbWorkStart);
    // Only a valid item index from 0 to 23 is shown; anything else leaves the box empty, with
    // workStartItem_ at -1 as the value cbWorkStartTyped falls back to.
    if (g.WorkStartHour >= 0 && g.WorkStartHour < cbWorkStart->count()) {
      cbWorkStart->setCurrentIndex(g.WorkStartHour);
      workStartItem_ = g.WorkStartHour;
    } else {
      cbWorkStart->setCurrentIndex(-1);
      workStartItem_ = -1;
    }
  }
  Timer_AgentState->start();
}

TfrmZEPACTI_Mon::~TfrmZEPACTI_Mon() = default;

void TfrmZEPACTI_Mon::BuildHeader() {
  Panel12 = new QWidget(this);
  Panel12->setObjectName(QStringLiteral("Panel12"));
  Panel12->setFixedHeight(73);
  auto* lay = new QHBoxLayout(Panel12);
  lay->setContentsMargins(2, 2, 2, 2);
  auto* Panel4 = new QWidget(Panel12);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  auto* l4 = new QHBoxLayout(Panel4);
  l4->setContentsMargins(0, 0, 0, 0);
  Panel_pNumOfQueue = CounterPanel(Panel4, "Panel_pNumOfQueue", "  대기고객", "pNumOfQueue", "456", &pNumOfQueue);
  Panel_pNumOfReady = CounterPanel(Panel4, "Panel_pNumOfReady", "  상담대기", "pNumOfReady", "456", &pNumOfReady);
  Panel_pNumOfLogin = CounterPanel(Panel4, "Panel_pNumOfLogin", "  로그인", "pNumOfLogin", "456", &pNumOfLogin);
  l4->addWidget(Panel_pNumOfQueue);
  l4->addWidget(Panel_pNumOfReady);
  l4->addWidget(Panel_pNumOfLogin);
  auto* Panel5 = new QWidget(Panel12);
  Panel5->setObjectName(QStringLiteral("Panel5"));
  auto* l5 = new QHBoxLayout(Panel5);
  l5->setContentsMargins(0, 0, 0, 0);
  panel_TotCall = CounterPanel(Panel5, "panel_TotCall", " 금일전체콜", "pTotCall", "0", &pTotCall);
  panel_Inbound = CounterPanel(Panel5, "panel_Inbound", "  인바운드", "pConnectCall", "0", &pConnectCall);
  panel_Outbound = CounterPanel(Panel5, "panel_Outbound", "  아웃바운드", "pOutbound", "0", &pOutbound);
  panel_MissCall = CounterPanel(Panel5, "panel_MissCall", "  미연결", "pMissCall", "0", &pMissCall);
  l5->addWidget(panel_TotCall);
  l5->addWidget(panel_Inbound);
  l5->addWidget(panel_Outbound);
  l5->addWidget(panel_MissCall);
  // Stretches of 3 and 4 for three and four panels give each counter panel about the same width.
  lay->addWidget(Panel4, 3);
  lay->addWidget(Panel5, 4);
}

void TfrmZEPACTI_Mon::BuildCtiTab() {
  auto* tabLayout = new QVBoxLayout(tabsheet_CTI);
  tabLayout->setContentsMargins(0, 0, 0, 0);
  Splitter_A = new QSplitter(Qt::Vertical, tabsheet_CTI);
  Splitter_A->setObjectName(QStringLiteral("Splitter_A"));
  Splitter_A->setChildrenCollapsible(false);
  tabLayout->addWidget(Splitter_A);

  Panel1 = new QWidget(Splitter_A);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // Resizes of Panel1 reach eventFilter, which recomputes the column widths.
  Panel1->installEventFilter(this);
  auto* p1 = new QVBoxLayout(Panel1);
  p1->setContentsMargins(1, 1, 1, 1);
  p1->setSpacing(2);
  Panel2 = new QWidget(Panel1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* tb = new QHBoxLayout(Panel2);
  tb->setContentsMargins(2, 2, 2, 2);
  Label_IDLE = ToolLabel(Panel2, "Label_IDLE", "유휴상태");
  eChannelState_Idle = CountBox(Panel2, "eChannelState_Idle");
  Label_READY = ToolLabel(Panel2, "Label_READY", "대기");
  eChannelState_Ready = CountBox(Panel2, "eChannelState_Ready");
  Label_BUSY = ToolLabel(Panel2, "Label_BUSY", "사용");
  eChannelState_Busy = CountBox(Panel2, "eChannelState_Busy");
  Label_BLOCK = ToolLabel(Panel2, "Label_BLOCK", "잠김");
  eChannelState_Block = CountBox(Panel2, "eChannelState_Block");
  for (QWidget* w : {static_cast<QWidget*>(Label_IDLE), static_cast<QWidget*>(eChannelState_Idle),
                     static_cast<QWidget*>(Label_READY), static_cast<QWidget*>(eChannelState_Ready),
                     static_cast<QWidget*>(Label_BUSY), static_cast<QWidget*>(eChannelState_Busy),
                     static_cast<QWidget*>(Label_BLOCK), static_cast<QWidget*>(eChannelState_Block)}) {
    tb->addWidget(w);
  }
  tb->addSpacing(8);
  tb->addWidget(new QLabel(U("컬럼개수"), Panel2));
  cbColCount = new QComboBox(Panel2);
  cbColCount->setObjectName(QStringLiteral("cbColCount"));
  FillColumnCountItems(cbColCount);
  tb->addWidget(cbColCount);
  tb->addWidget(new QLabel(U("컬럼넢이"), Panel2));
  cbColHight = new QComboBox(Panel2);
  cbColHight->setObjectName(QStringLiteral("cbColHight"));
  FillRowHeightItems(cbColHight);
  tb->addWidget(cbColHight);
  bAgent_Mon = new QPushButton(U("    상담원 모니터링"), Panel2);
  bAgent_Mon->setObjectName(QStringLiteral("bAgent_Mon"));
  tb->addWidget(bAgent_Mon);
  bConfig = new QPushButton(U("설정"), Panel2);
  bConfig->setObjectName(QStringLiteral("bConfig"));
  tb->addWidget(bConfig);
  tb->addWidget(new QLabel(U("업무시작시간"), Panel2));
  cbWorkStart = new QComboBox(Panel2);
  cbWorkStart->setObjectName(QStringLiteral("cbWorkStart"));
  // Editable with NoInsert, so typed text never adds an item; cbWorkStartTyped checks it when
  // editing finishes.
  cbWorkStart->setEditable(true);
  cbWorkStart->setInsertPolicy(QComboBox::NoInsert);
  for (int h = 0; h < 24; ++h) {
    // The item index is the hour: hours 0 to 11 take the first prefix, and 12 to 23 the second,
    // with 12 shown as 12 and 13 as 1.
    if (h < 12) cbWorkStart->addItem(U("오전 ") + QString::number(h) + U("시"));
    else cbWorkStart->addItem(U("오후 ") + QString::number(h == 12 ? 12 : h - 12) + U("시"));
  }
  tb->addWidget(cbWorkStart);
  tb->addStretch(1);
  p1->addWidget(Panel2);
  advChannlState = new AdvGrid(Panel1);
  advChannlState->setObjectName(QStringLiteral("advChannlState"));
  advChannlState->SetCellColourRule(ChannelTileColours);
  p1->addWidget(advChannlState, 1);

  panel_Agent_Mon = new QFrame(Splitter_A);
  panel_Agent_Mon->setObjectName(QStringLiteral("panel_Agent_Mon"));
  panel_Agent_Mon->setFrameShape(QFrame::StyledPanel);
  // Hidden and empty until Init_Parm shows it through Agent_Mon_View.
  panel_Agent_Mon->setVisible(false);
  Splitter_A->addWidget(Panel1);
  Splitter_A->addWidget(panel_Agent_Mon);

  connect(cbColCount, QOverload<int>::of(&QComboBox::activated), this, &TfrmZEPACTI_Mon::cbColCountChange);
  connect(cbColHight, QOverload<int>::of(&QComboBox::activated), this, &TfrmZEPACTI_Mon::cbColHightChange);
  connect(cbWorkStart, QOverload<int>::of(&QComboBox::activated), this, &TfrmZEPACTI_Mon::cbWorkStartChange);
  connect(cbWorkStart->lineEdit(), &QLineEdit::editingFinished, this, &TfrmZEPACTI_Mon::cbWorkStartTyped);
  connect(bAgent_Mon, &QPushButton::clicked, this, &TfrmZEPACTI_Mon::bAgent_MonClick);
  connect(bConfig, &QPushButton::clicked, this, &TfrmZEPACTI_Mon::bConfigClick);
}

std::string TfrmZEPACTI_Mon::Decode3(const std::string& text) { return vantrik::Decode3(text); }

void TfrmZEPACTI_Mon::ShowLogView(int level, const std::string& cp949) { log_->ShowLogView(level, cp949); }

void TfrmZEPACTI_Mon::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // After the window is on screen, as the show handler of the console always ran.
  QMetaObject::invokeMethod(this, &TfrmZEPACTI_Mon::mShow, Qt::QueuedConnection);
}

bool TfrmZEPACTI_Mon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel1 && event->type() == QEvent::Resize) Panel1Resize();
  return QMainWindow::eventFilter(watched, event);
}

void TfrmZEPACTI_Mon::mShow() {
  ConsoleState& g = Globals();
  g.LoginId = Decode3(RegReadString(kLoginKey, "app"));
  g.LoginPassword = Decode3(RegReadString(kLoginKey, "app1"));
  // With no stored login ID, the warning shows and the application exits before any timer starts
  // or the IVR window is made.
  if (g.LoginId.empty()) {
    showWarning(U("로그인 정보가 없습니다..\n\n관리자로 로그인해주세요!!!. Error_Cdoe: 1\n"), U("프로그램 오류"));
    terminate();
    return;
  }
  g.CtiColumnChoice = RegReadInteger(kMonitorKey, "CTI");
  g.IvrColumnChoice = RegReadInteger(kMonitorKey, "IVR");
  g.AgentColumnChoice = RegReadInteger(kMonitorKey, "Agent");

  // 1. CTI column choice (an index beyond the items falls back to "8").
  ApplyColumnChoice(ColumnItemFor(g.CtiColumnChoice));
  // 2. The agent window comes with the control; its panel stays empty until then.
  // 3. The IVR window fills its tab.
  if (frmIVR_Mon == nullptr) {
    // Built after IvrColumnChoice is read, because its constructor applies that choice.
    frmIVR_Mon = new TfrmIVR_Mon(this, tabsheet_IVR);
    // Copied before the IVR window can poll, since it polls only after its start button is
    // clicked.
    frmIVR_Mon->ivrPort = ivrPort;
    tabsheet_IVR->layout()->addWidget(frmIVR_Mon);
    frmIVR_Mon->setEnabled(true);
    frmIVR_Mon->show();
  }
  // 4. Header colours, applied only here.
  ApplyHeaderColours();
  // 5.-9.
  Panel1Resize();
  Init_Parm();
  Init_Screen_Grid();
  timer_LTC->start();
  Timer_CallLog->start();
  // Starts a fresh count of three for Screen_Display's reset of the shown count.
  g.CtiReplyCount = 0;
}

void TfrmZEPACTI_Mon::ApplyColumnChoice(int item) {
  ConsoleState& g = Globals();
  QSignalBlocker block(cbColCount);
  cbColCount->setCurrentIndex(item);
  // Item 3 gives (3 + 1) * 2 = 8 columns; RowsFor then gives the rows for that many.
  g.CtiColumns = (item + 1) * 2;
  g.CtiRows = RowsFor(g.CtiColumns);
}

void TfrmZEPACTI_Mon::ApplyHeaderColours() {
  const ConsoleState& g = Globals();
  // Slots 0 to 3 go to the state labels as idle, ready, block, busy; 4 to 7 to the call panels; 8
  // to the queue panel. The ready and login panels take the agent colours in slots 3 and 1.
  Colour(Label_IDLE, g.BackColors[0], g.FontColors[0]);
  Colour(Label_READY, g.BackColors[1], g.FontColors[1]);
  Colour(Label_BLOCK, g.BackColors[2], g.FontColors[2]);
  Colour(Label_BUSY, g.BackColors[3], g.FontColors[3]);
  Colour(panel_TotCall, g.BackColors[4], g.FontColors[4]);
  Colour(panel_Inbound, g.BackColors[5], g.FontColors[5]);
  Colour(panel_Outbound, g.BackColors[6], g.FontColors[6]);
  Colour(panel_MissCall, g.BackColors[7], g.FontColors[7]);
  Colour(Panel_pNumOfQueue, g.BackColors[8], g.FontColors[8]);
  Colour(Panel_pNumOfReady, g.AgentBackColors[3], g.AgentFontColors[3]);
  Colour(Panel_pNumOfLogin, g.AgentBackColors[1], g.AgentFontColors[1]);
  // The value panels inside keep their own black and white.
  for (QLabel* v : {pNumOfQueue, pNumOfReady, pNumOfLogin, pTotCall, pConnectCall, pOutbound, pMissCall}) {
    Colour(v, 0, 0xFFFFFF);
  }
}

void TfrmZEPACTI_Mon::Panel1Resize() {
  const int cols = Globals().CtiColumns > 0 ? Globals().CtiColumns : 1;
  // At 820 pixels wide with 8 columns, (820 - 20) / 8 = 100 per column; the guard keeps a zero
  // count from dividing.
  advChannlState->SetDefaultColWidth((Panel1->width() - 20) / cols);
}

void TfrmZEPACTI_Mon::Agent_Mon_View(bool show) {
  if (show) {
    const int total = Splitter_A->height();
    // Half of Panel1's current height: with a 600 pixel splitter filled by Panel1, the sizes are
    // 300 and 300.
    const int half = Panel1->height() / 2;
    panel_Agent_Mon->setVisible(true);
    Splitter_A->setSizes({half, total - half});
  } else {
    panel_Agent_Mon->setVisible(false);
  }
}

void TfrmZEPACTI_Mon::bAgent_MonClick() {
  ConsoleState& g = Globals();
  // The view changes first, then the flag flips, so the flag always names what is on screen.
  Agent_Mon_View(!g.CtiAgentPanelShown);
  g.CtiAgentPanelShown = !g.CtiAgentPanelShown;
}

void TfrmZEPACTI_Mon::Init_Parm() {
  ConsoleState& g = Globals();
  // Every call to Init_Parm shows the agent panel again and sets the flag to match.
  g.CtiAgentPanelShown = true;
  Agent_Mon_View(true);
  InitChannelTable(&g.CtiChannels, kCtiChannels);
  g.CtiShownCount = kCtiChannels;
}

void TfrmZEPACTI_Mon::Init_Screen_Grid() {
  const ConsoleState& g = Globals();
  RedrawChannelGrid(advChannlState, g.CtiColumns, g.CtiRows, g.CtiChannels, g.CtiShownCount, kCtiChannels);
}

void TfrmZEPACTI_Mon::Screen_Display(const std::string& body) {
  try {
    ConsoleState& g = Globals();
    ++g.CtiReplyCount;
    ChannelCounts counts;
    ParseChanstatBody(body, &g.CtiChannels, &counts, &g.CtiShownCount);
    // On every third reply, the shown count goes back to all kCtiChannels after parsing. Replies 1
    // and 2 draw the parsed count, and reply 3 draws the full table. The counters still show that
    // reply's counts.
    if (g.CtiReplyCount >= 3) {
      g.CtiShownCount = kCtiChannels;
      g.CtiReplyCount = 0;
    }
    eChannelState_Idle->setText(QString::number(counts.idle));
    eChannelState_Ready->setText(QString::number(counts.ready));
    eChannelState_Block->setText(QString::number(counts.block));
    eChannelState_Busy->setText(QString::number(counts.busy));
    Init_Screen_Grid();
  } catch (...) {
    // A reply that cannot be shown leaves the grid as it was.
  }
}

void TfrmZEPACTI_Mon::SocketSendData(std::function<void()> done) {
  ConsoleState& g = Globals();
  g.PollTimeout = kPollTimeoutMs;
  ChanstatRequest req;
  req.host = g.ServerHost;
  // Unlike the IVR poll, this one pauses 500 ms after sending and accepts a reply body of up to
  // 20240 bytes.
  req.port = ctiPort;
  req.request = "S910210000";
  req.pauseAfterSendMs = 500;
  req.bodyLimit = 20240;
  req.timeoutMs = g.PollTimeout;
  poll_->Start(req, [this, done](const ChanstatResult& result) {
    auto log = [this](const std::string& line) { ShowLogView(1, line); };
    if (LogPollOutcome(kCtiPollVariant, result, log)) Screen_Display(result.body);
    // Runs whether or not the reply was good, so polling continues after failures.
    if (done) done();
  });
}

void TfrmZEPACTI_Mon::timer_LTCTimer() {
  // The next poll is timed from the end of the last one (3010 ms), so polls never overlap. When a
  // poll is busy, its completion restarts the timer.
  timer_LTC->stop();
  if (poll_->Busy()) return;
  try {
    SocketSendData([this] {
      timer_LTC->setInterval(3010);
      timer_LTC->start();
    });
  } catch (...) {
    // Polling stops, as it always has when a poll fails unexpectedly.
  }
}

void TfrmZEPACTI_Mon::Timer_CallLogTimer() {
  // Restarted only inside the callback, so the next read waits for this one to deliver.
  Timer_CallLog->stop();
  dm_->SELECT_Tot_Call_log([this](const vdb::CallStats& stats) {
    pTotCall->setText(QString::number(stats.Total()));
    pConnectCall->setText(QString::number(stats.Inbound()));
    pMissCall->setText(QString::number(stats.Missed()));
    pOutbound->setText(QString::number(stats.Outbound()));
    Timer_CallLog->setInterval(300000);
    Timer_CallLog->start();
  });
}

void TfrmZEPACTI_Mon::Timer_AgentStateTimer() {
  const ConsoleState& g = Globals();
  QPalette pal = pNumOfQueue->palette();
  // The queue figure gets a red background whenever a customer waits and a black one at zero or
  // below. This handler only shows the figures in Globals and does not fetch them.
  pal.setColor(QPalette::Window, g.QueueCount <= 0 ? QColor(0, 0, 0) : QColor(255, 0, 0));
  pNumOfQueue->setPalette(pal);
  pNumOfQueue->setText(QString::number(g.QueueCount));
  pNumOfReady->setText(QString::number(g.ReadyCount));
  pNumOfLogin->setText(QString::number(g.LoginCount));
}

void TfrmZEPACTI_Mon::bConfigClick() {
  TfrmConfig dialog(config_, this);
  dialog.exec();
  // The column widths are recomputed once the modal dialog closes.
  Panel1Resize();
}

void TfrmZEPACTI_Mon::cbWorkStartChange(int index) {
  if (index < 0 || index >= cbWorkStart->count()) return;
  std::string error;
  // The index is the hour. Globals and workStartItem_ are updated even when the save fails.
  SaveWorkStart(config_, index, &error);  // a failed write is not reported
  Globals().WorkStartHour = index;
  workStartItem_ = index;
}

void TfrmZEPACTI_Mon::cbWorkStartTyped() {
  // Only an exact match of the trimmed text with an item's label counts.
  const int index = cbWorkStart->findText(cbWorkStart->currentText().trimmed(), Qt::MatchExactly);
  if (index < 0) {
    // Text that names no hour is refused: the previous hour stays.
    QSignalBlocker block(cbWorkStart);
    cbWorkStart->setCurrentIndex(workStartItem_);
    if (workStartItem_ < 0) cbWorkStart->setEditText(QString());
    return;
  }
  // Retyping the current hour saves nothing.
  if (index == workStartItem_) return;
  {
    QSignalBlocker block(cbWorkStart);
    cbWorkStart->setCurrentIndex(index);
  }
  cbWorkStartChange(index);
}

void TfrmZEPACTI_Mon::cbColCountChange(int index) {
  try {
    ConsoleState& g = Globals();
    if (index < 0) return;
    advChannlState->ClearCells();
    // The column count comes from the item's text, not from its index; the registry keeps the
    // index.
    g.CtiColumns = cbColCount->itemText(index).toInt();
    advChannlState->SetColCount(g.CtiColumns);
    advChannlState->SetDefaultColWidth((Panel1->width() - 20) / g.CtiColumns);
    g.CtiRows = RowsFor(g.CtiColumns);
    Init_Screen_Grid();
    RegWriteInteger(kMonitorKey, "CTI", index);
    g.CtiColumnChoice = index;
  } catch (...) {
  }
}

void TfrmZEPACTI_Mon::cbColHightChange(int index) {
  // Takes effect at once and is not stored.
  advChannlState->SetDefaultRowHeight(RowHeightForItem(index));
}

}  // namespace vantrik
