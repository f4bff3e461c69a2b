/*
 * Builds the agent desk's main window: actions with their keys and mirroring buttons, the call
 * panel, the side tabs (colleagues, history, day figures) and a message line, all tied to a
 * DeskSession it owns. The session's signals mostly end in Refresh, which also runs from a
 * one-second timer. Refresh redraws every label from the session's current values, runs ShowCall
 * and ScreenPop, and sets which actions are enabled. User actions go the other way as calls on the
 * session, with numbers put into CP949 first. The constructor needs Build before BuildMenus and
 * before any Say, because both use the widgets Build makes. It creates the session's control only
 * after every signal is connected.
 */
#include "ui/desk_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>

#include "session/caller_text.h"
#include "session/colleague_list.h"
#include "session/command_text.h"
#include "session/day_figures.h"
#include "session/desk_settings.h"
#include "session/screen_pop.h"
#include "settings/settings.h"
#include "settings/text_cp949.h"
#include "ui/colleagues_panel.h"
#include "ui/dial_pad.h"
#include "ui/figures_panel.h"
#include "ui/history_panel.h"
#include "ui/sign_in_dialog.h"
#include "ui/state_badge.h"
#include "ui/wrap_up_panel.h"

namespace desk {
namespace {

constexpr int kFieldChars = 40;  // what a caller's field shows before "…"
// The limit for numbers and call IDs on the call panel.
constexpr int kCallIdChars = 32;

// A style sheet set again re-polishes the widget even when it is the same: the once-a-second
// refresh sets only what changed, so an idle desk costs next to nothing.
void Style(QWidget* w, const QString& sheet) {
  if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
}
// Text does for labels what Style does for style sheets: a second's Refresh that finds nothing new
// sets nothing.
void Text(QLabel* l, const QString& text) {
  if (l->text() != text) l->setText(text);
}

// The control takes text as CP949 bytes. Utf8 turns its bytes back into the UTF-8 that the screen
// pop's filling expects.
QByteArray Cp949(const QString& text) { return QByteArray::fromStdString(vantrik::ToCp949(text)); }

std::string Utf8(const QByteArray& cp949) {
  return vantrik::FromCp949(std::string_view(cp949.constData(), static_cast<std::size_t>(cp949.size()))).toStdString();
}

// Counts ms from midnight as HH:mm:ss, so 3723000 ms shows "01:02:03". A time of a day or more
// wraps past 23:59:59.
QString Hms(qint64 ms) { return QTime(0, 0).addMSecs(static_cast<int>(ms)).toString("HH:mm:ss"); }

// How far back the history list reads; the search looks among these.
constexpr int kHistoryReadCalls = 10000;

// Makes a button that triggers the action and copies its text, shortcut and enabled state each
// time the action reports a change. An action "X" with key F2 shows "X (F2)". The accessible name
// keeps the text alone and the description holds the keys.
QPushButton* ActionButton(QAction* action, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(action->objectName() + "Button");
  // Reached with Tab like every control; the action's own key works wherever the focus is.
  b->setFocusPolicy(Qt::StrongFocus);
  b->setAutoDefault(false);
  b->setMinimumHeight(34);
  auto mirror = [b, action] {
    const QString keys = action->shortcut().toString(QKeySequence::NativeText);
    const QString text = keys.isEmpty() ? action->text() : action->text() + " (" + keys + ")";
    if (b->text() != text) b->setText(text);
    if (b->accessibleName() != action->text()) b->setAccessibleName(action->text());
    if (b->accessibleDescription() != keys) b->setAccessibleDescription(keys);
    b->setEnabled(action->isEnabled());
  };
  QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
  QObject::connect(action, &QAction::changed, b, mirror);
  // Run once now, so the button starts right before the action's first change.
  mirror();
  return b;
}

}  // namespace

DeskWindow::DeskWindow(const Options& options, QWidget* parent)
    : QMainWindow(parent), options_(options), session_(new DeskSession(this)) {
  setObjectName("deskWindow");
  setWindowTitle(QStringLiteral("상담원 데스크"));
  // With no --config, the read path is the one the settings library gives for the program's
  // folder.
  const std::string config =
      options_.configPath.empty() ? vantrik::ConfigPathsFor(vantrik::ProgramDirectory()).read : options_.configPath;
  // colours_ must be filled before Build, which hands it to the state badge. ReloadHistory later
  // takes the work day's start hour from it.
  vantrik::LoadSettings(config, &colours_);
  Build();
  BuildMenus();
  std::vector<std::string> problems;
  const std::string settingsPath = options_.settingsPath.empty() ? DeskSettingsPath() : options_.settingsPath;
  const DeskSettings settings = LoadDeskSettings(settingsPath, &problems);
  session_->SetSettings(settings);
  wrapUp_->SetCodes(settings.wrapUpCodes);
  // Each problem goes to the message line, where the last one stays, and each also goes to stderr
  // through Say.
  for (const std::string& p : problems) Say(QStringLiteral("설정 파일: ") + QString::fromStdString(p), true);

  connect(session_, &DeskSession::controlMissing, this, [this](const QString& why) {
    Say(QStringLiteral("상담원 컨트롤(Telvoq)을 만들 수 없습니다: %1. 컨트롤을 등록하여 주십시오: "
                       "regsvr /usr/lib/x86_64-linux-gnu/telvoq/Telvoq.so (telvoq 패키지가 설치하면 "
                       "등록됩니다; 빌드 트리에서는 regsvr build/control/module/Telvoq.so)")
            .arg(why),
        true);
    // This flag keeps sign-in disabled for the rest of the run (UpdateEnabled).
    controlMissing_ = true;
    Refresh();
  });
  connect(session_, &DeskSession::linkChanged, this, [this](Link link) {
    // The typed sign-in is saved only once the server has accepted it. It is cleared at once, so a
    // later re-login after a lost link neither saves nor announces it again.
    if (link == Link::kSignedIn && !pendingRemember_.agentId.isEmpty()) {
      SaveRememberedSignIn(pendingRemember_);
      pendingRemember_ = {};
      Say(QStringLiteral("로그인되었습니다."), false);
    }
    if (link == Link::kSignedIn) {
      // The colleague list is asked for at each sign-in. Focus moves off the sign-in's remains so
      // the digit keys reach their shortcuts.
      session_->RefreshColleagues();
      centralWidget()->setFocus();
    }
    if (link == Link::kLost) Say(QStringLiteral("CTI 서버와의 연결이 끊겼습니다. 컨트롤이 다시 연결되면 스스로 재로그인합니다."), true);
    Refresh();
  });
  connect(session_, &DeskSession::reconnected, this, [this] {
    Say(QStringLiteral("CTI 서버에 다시 연결되었습니다"), false);
    Refresh();
  });
  connect(session_, &DeskSession::refused, this, [this](int code, const QString& text) {
    Say(QStringLiteral("로그인 실패 (%1): %2").arg(code).arg(text), true);
    Refresh();
  });
  connect(session_, &DeskSession::commandFailed, this, [this](const QString& command, int code, const QString& text) {
    Say(CommandFailureText(command, code, text), true);
  });
  connect(session_, &DeskSession::stateChanged, this, [this](int) { Refresh(); });
  // A ring or a call takes the keyboard back from the number fields, so that the digits go out
  // as tones; a field clicked during the call keeps it.
  connect(session_, &DeskSession::phaseChanged, this, [this](CallPhase phase) {
    if (phase == CallPhase::kRinging || phase == CallPhase::kTalking) {
      QWidget* f = QApplication::focusWidget();
      if (f == nullptr || f == number_ || f == target_ || !f->isEnabled()) centralWidget()->setFocus();
    }
    Refresh();
  });
  connect(session_, &DeskSession::mutedChanged, this, [this](bool) { Refresh(); });
  connect(session_, &DeskSession::ringing, this, [this](const RingInfo& r) {
    ShowRing(r);
    Notify();
    Refresh();
  });
  connect(session_, &DeskSession::wrapUpChanged, this, &DeskWindow::Refresh);
  connect(session_, &DeskSession::heldReasonChanged, this, [this](int code) {
    // A nonzero code is a state the agent takes once the call ends; F5 (Ready) cancels it.
    if (code != 0) Say(QStringLiteral("통화가 끝나면 %1(으)로 바뀝니다. F5: 취소").arg(StateText(code)), false);
    Refresh();
  });
  connect(wrapUp_, &WrapUpPanel::edited, session_, &DeskSession::EditWrapUp);
  // Queue figures and colleague lists go straight from the session to the panel, with nothing in
  // between.
  connect(session_, &DeskSession::queueFigures, colleagues_, &ColleaguesPanel::ShowQueue);
  connect(session_, &DeskSession::colleagues, colleagues_, &ColleaguesPanel::ShowColleagues);
  // The status bar counts commands still waiting for a reply and shows nothing at zero.
  connect(session_, &DeskSession::pendingChanged, this, [this](int n) {
    pendingLabel_->setText(n > 0 ? QStringLiteral("처리 중인 명령 %1개").arg(n) : QString());
  });
  connect(colleagues_, &ColleaguesPanel::refreshAsked, session_, &DeskSession::RefreshColleagues);
  connect(session_, &DeskSession::historyChanged, this, &DeskWindow::ReloadHistory);
  connect(session_, &DeskSession::historyProblem, this, [this](const QString& why) {
    // Kept so that ReloadHistory shows this reason instead of the sign-in hint.
    historyProblem_ = why;
    Say(QStringLiteral("통화 이력: ") + why, true);
  });
  connect(session_, &DeskSession::stateChanged, this, [this](int) {
    // The day figures count state times too, so a state change reloads them while their tab is
    // shown.
    if (side_->currentWidget() == figures_) ReloadHistory();
  });
  connect(history_, &HistoryPanel::noteEdited, this, [this](qint64 id, const QString& note) {
    if (session_->SetHistoryNote(id, note)) Say(QStringLiteral("메모를 고쳤습니다."), false);
  });
  connect(history_, &HistoryPanel::redial, this, [this](const QString& number) {
    number_->setText(number);
    const CallPhase phase = session_->phase();
    // The number always goes into the field. It is dialled only when signed in with no call open;
    // otherwise the agent is told to press F12 later.
    if (session_->link() == Link::kSignedIn && (phase == CallPhase::kIdle || phase == CallPhase::kEnded)) {
      makeCall_->trigger();
      Say(QStringLiteral("다시 걸기: %1").arg(number), false);
    } else {
      Say(QStringLiteral("%1 번호를 넣었습니다. 통화가 끝나면 F12로 거십시오.").arg(number), false);
    }
  });
  connect(side_, &QTabWidget::currentChanged, this, [this] {
    // Opening the history or figures tab reloads them, while the colleagues tab keeps its own
    // refresh.
    if (side_->currentWidget() != colleagues_) ReloadHistory();
  });
  // The colleagues' states while the agent looks at them; nothing while the desk is behind.
  colleagueTimer_.setInterval(kColleagueRefreshMs);
  connect(&colleagueTimer_, &QTimer::timeout, this, [this] {
    // Asking again only while no command is pending keeps a slow server from having requests pile
    // up each interval.
    if (session_->link() == Link::kSignedIn && isActiveWindow() && side_->currentWidget() == colleagues_ &&
        session_->Pending() == 0)
      session_->RefreshColleagues();
  });
  colleagueTimer_.start();
  figuresTimer_.setInterval(5000);
  // The figures tab reloads every five seconds, but only while it is shown and the window is
  // visible.
  connect(&figuresTimer_, &QTimer::timeout, this, [this] {
    if (side_->currentWidget() == figures_ && isVisible()) ReloadHistory();
  });
  figuresTimer_.start();
  connect(colleagues_, &ColleaguesPanel::targetPicked, this, [this](const QString& ext) {
    target_->setText(ext);
    Say(QStringLiteral("호전환 대상: %1 (F7 호전환)").arg(ext), false);
  });

  // This second's tick keeps the call, hold and state timers and the wrap-up countdown moving
  // through Refresh.
  auto* tick = new QTimer(this);
  tick->setInterval(1000);
  connect(tick, &QTimer::timeout, this, &DeskWindow::Refresh);
  tick->start();

  // Created after every connect, so a missing control or a first link change reaches its handler.
  session_->Create(options_.control);
  Refresh();
}

DeskWindow::~DeskWindow() = default;

void DeskWindow::Build() {
  auto* central = new QWidget(this);
  auto* top = new QVBoxLayout(central);

  // Who, and in which state.
  auto* head = new QHBoxLayout();
  badge_ = new StateBadge(colours_, central);
  head->addWidget(badge_);
  auto* who = new QVBoxLayout();
  agentLine_ = new QLabel(central);
  agentLine_->setObjectName("agentLine");
  agentLine_->setTextFormat(Qt::PlainText);
  linkLabel_ = new QLabel(central);
  linkLabel_->setObjectName("linkLabel");
  linkLabel_->setTextFormat(Qt::PlainText);
  who->addWidget(agentLine_);
  who->addWidget(linkLabel_);
  auto* stateButtons = new QHBoxLayout();
  who->addLayout(stateButtons);
  head->addLayout(who, 1);
  top->addLayout(head);

  // Actions first, so the buttons can mirror them.
  auto make = [this](const char* name, const QString& text, const QKeySequence& keys) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!keys.isEmpty()) a->setShortcut(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    return a;
  };
  signIn_ = make("signIn", QStringLiteral("로그인"), QKeySequence(Qt::CTRL | Qt::Key_L));
  signOut_ = make("signOut", QStringLiteral("로그아웃"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
  answer_ = make("answer", QStringLiteral("받기"), QKeySequence(Qt::Key_F2));
  hangUp_ = make("hangUp", QStringLiteral("끊기"), QKeySequence(Qt::Key_F3));
  hold_ = make("hold", QStringLiteral("보류"), QKeySequence(Qt::Key_F4));
  ready_ = make("ready", QStringLiteral("대기"), QKeySequence(Qt::Key_F5));
  notReady_ = make("notReady", QStringLiteral("이석"), QKeySequence(Qt::Key_F6));
  transfer_ = make("transfer", QStringLiteral("호전환"), QKeySequence(Qt::Key_F7));
  conference_ = make("conference", QStringLiteral("3자통화"), QKeySequence(Qt::Key_F8));
  mute_ = make("mute", QStringLiteral("음소거"), QKeySequence(Qt::Key_F9));
  makeCall_ = make("makeCall", QStringLiteral("걸기"), QKeySequence(Qt::Key_F12));
  finishWrapUp_ = make("finishWrapUp", QStringLiteral("후처리 완료"), QKeySequence(Qt::CTRL | Qt::Key_S));
  quit_ = make("quit", QStringLiteral("종료"), QKeySequence(Qt::CTRL | Qt::Key_Q));
  reasons_ = new QMenu(QStringLiteral("이석 사유(&R)"), this);
  reasons_->setObjectName("reasons");
  int n = 0;
  // Reasons are numbered from 1 as menu mnemonics. Each entry captures its code by value for
  // NotReady.
  for (const StateChoice& r : kNotReadyReasons) {
    auto* a = reasons_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(QString::fromUtf8(r.utf8)));
    a->setObjectName(QStringLiteral("reason_%1").arg(r.code));
    const int code = r.code;
    connect(a, &QAction::triggered, this, [this, code] { session_->NotReady(code); });
    reasonActions_.push_back(a);
  }

  stateButtons->addWidget(ActionButton(ready_, central));
  notReadyButton_ = ActionButton(notReady_, central);
  stateButtons->addWidget(notReadyButton_);
  heldReasonLabel_ = new QLabel(central);
  heldReasonLabel_->setObjectName("heldReason");
  heldReasonLabel_->setTextFormat(Qt::PlainText);
  heldReasonLabel_->setStyleSheet("color: #e65100; font-weight: bold");
  stateButtons->addWidget(heldReasonLabel_);
  stateButtons->addStretch();
  stateButtons->addWidget(ActionButton(signIn_, central));
  stateButtons->addWidget(ActionButton(signOut_, central));

  auto* split = new QSplitter(Qt::Horizontal, central);
  top->addWidget(split, 1);

  // The call.
  auto* call = new QGroupBox(QStringLiteral("통화"), split);
  auto* callBox = new QVBoxLayout(call);
  callTitle_ = new QLabel(call);
  callTitle_->setObjectName("callTitle");
  callTitle_->setTextFormat(Qt::PlainText);
  QFont big = callTitle_->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.3);
  callTitle_->setFont(big);
  callTimer_ = new QLabel(call);
  callTimer_->setObjectName("callTimer");
  callTimer_->setTextFormat(Qt::PlainText);
  callTimer_->setFont(big);
  holdTimer_ = new QLabel(call);
  holdTimer_->setObjectName("holdTimer");
  holdTimer_->setTextFormat(Qt::PlainText);
  holdTimer_->setStyleSheet("color: #6a1b9a");
  auto* titleRow = new QHBoxLayout();
  titleRow->addWidget(callTitle_, 1);
  titleRow->addWidget(holdTimer_);
  titleRow->addWidget(callTimer_);
  callBox->addLayout(titleRow);
  callId_ = new QLabel(call);
  callId_->setObjectName("callId");
  callId_->setTextFormat(Qt::PlainText);
  ringData_ = new QLabel(call);
  ringData_->setObjectName("ringData");
  ringData_->setTextFormat(Qt::PlainText);
  ringData_->setWordWrap(false);
  ringData_->setMinimumHeight(60);
  ringData_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  callNumbers_ = new QLabel(call);
  callNumbers_->setObjectName("callNumbers");
  callNumbers_->setTextFormat(Qt::PlainText);
  QFont numbersFont = callNumbers_->font();
  numbersFont.setBold(true);
  numbersFont.setPointSizeF(numbersFont.pointSizeF() * 1.15);
  callNumbers_->setFont(numbersFont);
  callBox->addWidget(callNumbers_);
  callBox->addWidget(callId_);
  callBox->addWidget(ringData_);
  auto* callButtons = new QGridLayout();
  callButtons->addWidget(ActionButton(answer_, call), 0, 0);
  callButtons->addWidget(ActionButton(hangUp_, call), 0, 1);
  callButtons->addWidget(ActionButton(hold_, call), 1, 0);
  callButtons->addWidget(ActionButton(mute_, call), 1, 1);
  callBox->addLayout(callButtons);

  auto* dialRow = new QHBoxLayout();
  pad_ = new DialPad(call);
  dialRow->addWidget(pad_);
  auto* numbers = new QVBoxLayout();
  number_ = new QLineEdit(call);
  number_->setObjectName("number");
  number_->setPlaceholderText(QStringLiteral("전화번호"));
  number_->setMaxLength(32);
  number_->setAccessibleName(QStringLiteral("전화번호"));
  numbers->addWidget(number_);
  numbers->addWidget(ActionButton(makeCall_, call));
  target_ = new QLineEdit(call);
  target_->setObjectName("target");
  target_->setPlaceholderText(QStringLiteral("호전환 / 3자통화 대상 (내선)"));
  target_->setMaxLength(32);
  target_->setAccessibleName(QStringLiteral("호전환 대상"));
  numbers->addWidget(target_);
  auto* transferRow = new QHBoxLayout();
  transferRow->addWidget(ActionButton(transfer_, call));
  transferRow->addWidget(ActionButton(conference_, call));
  numbers->addLayout(transferRow);
  numbers->addStretch();
  dialRow->addLayout(numbers, 1);
  callBox->addLayout(dialRow);
  // The wrap-up panel gets the finish action, so its button and Ctrl+S share one enabled state.
  wrapUp_ = new WrapUpPanel(finishWrapUp_, call);
  callBox->addWidget(wrapUp_);
  callBox->addStretch();

  side_ = new QTabWidget(split);
  side_->setObjectName("sideTabs");
  colleagues_ = new ColleaguesPanel(side_);
  history_ = new HistoryPanel(side_);
  figures_ = new FiguresPanel(side_);
  side_->addTab(colleagues_, QStringLiteral("동료"));
  side_->addTab(history_, QStringLiteral("통화 이력"));
  side_->addTab(figures_, QStringLiteral("오늘 실적"));
  split->addWidget(call);
  split->addWidget(side_);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  // The side's lists (the history's numbers, the colleagues) need the room the call's buttons
  // leave; a window 980 pixels wide splits about evenly.
  split->setSizes({540, 440});

  messageLine_ = new QLabel(central);
  messageLine_->setObjectName("messageLine");
  messageLine_->setTextFormat(Qt::PlainText);
  messageLine_->setWordWrap(true);
  messageLine_->setMinimumHeight(36);
  top->addWidget(messageLine_);
  // Focusable, so the handlers that call centralWidget()->setFocus() can take the keyboard off the
  // number fields.
  central->setFocusPolicy(Qt::StrongFocus);
  setCentralWidget(central);

  pendingLabel_ = new QLabel(this);
  pendingLabel_->setObjectName("pendingLabel");
  statusBar()->addPermanentWidget(pendingLabel_);
  // The key line is made once, here, from the actions' shortcuts and texts as they are at this
  // point.
  auto* keyLine = new QLabel(KeyLine(), this);
  keyLine->setObjectName("keyLine");
  keyLine->setTextFormat(Qt::PlainText);
  // Every key in one line of a window 980 pixels wide: a little smaller than the rest.
  QFont small = keyLine->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  keyLine->setFont(small);
  keyLine->setToolTip(keyLine->text());
  statusBar()->addWidget(keyLine, 1);

  connect(signIn_, &QAction::triggered, this, &DeskWindow::OpenSignIn);
  connect(signOut_, &QAction::triggered, this, [this] {
    // Signing out during a call asks first; "No" leaves everything as it was.
    if (!MayEndCall()) return;
    session_->SignOut();
    Say(QStringLiteral("로그아웃하였습니다."), false);
  });
  connect(quit_, &QAction::triggered, this, &QWidget::close);
  connect(finishWrapUp_, &QAction::triggered, this, [this] {
    // The session finishes the wrap-up first, then the panel's typed entries are cleared and the
    // keyboard returns to the window.
    session_->FinishWrapUp();
    wrapUp_->Reset();
    centralWidget()->setFocus();
  });
  connect(answer_, &QAction::triggered, session_, &DeskSession::Answer);
  connect(hangUp_, &QAction::triggered, session_, &DeskSession::HangUp);
  connect(hold_, &QAction::triggered, session_, &DeskSession::ToggleHold);
  connect(mute_, &QAction::triggered, session_, &DeskSession::ToggleMute);
  connect(ready_, &QAction::triggered, this, [this] {
    // Ready also drops a state held for after the call, and the message says so only when one was
    // held.
    if (session_->heldReason() != 0) Say(QStringLiteral("통화 후 휴식을 취소하였습니다."), false);
    session_->Ready();
  });
  connect(notReady_, &QAction::triggered, this, [this] {
    // The menu opens just under the button with its first reason active, so the arrow keys and
    // Enter can pick one at once.
    reasons_->popup(notReadyButton_->mapToGlobal(QPoint(0, notReadyButton_->height())));
    reasons_->setActiveAction(reasons_->actions().value(0));
  });
  connect(transfer_, &QAction::triggered, this, [this] { TransferTo(false); });
  connect(conference_, &QAction::triggered, this, [this] { TransferTo(true); });
  connect(makeCall_, &QAction::triggered, this, [this] {
    const QString typed = number_->text().trimmed();
    if (typed.isEmpty()) {
      number_->setFocus();
      Say(QStringLiteral("걸 전화번호를 입력하여 주십시오."), true);
      return;
    }
    session_->MakeCall(Cp949(typed));
  });
  // Enter in the number field dials, and Enter in the target field transfers.
  connect(number_, &QLineEdit::returnPressed, makeCall_, &QAction::trigger);
  connect(target_, &QLineEdit::returnPressed, transfer_, &QAction::trigger);
  connect(pad_, &DialPad::digit, this, &DeskWindow::Key);
  // Each digit key is a window-wide shortcut routed to Key, which sends a tone during a call or
  // types into the number field.
  for (QChar key : QStringLiteral("0123456789*#")) {
    auto* s = new QShortcut(QKeySequence(QString(key)), this);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, [this, key] { Key(key); });
  }
}

void DeskWindow::BuildMenus() {
  QMenu* agent = menuBar()->addMenu(QStringLiteral("상담원(&A)"));
  agent->addAction(signIn_);
  agent->addAction(signOut_);
  agent->addSeparator();
  agent->addAction(quit_);
  QMenu* state = menuBar()->addMenu(QStringLiteral("상태(&S)"));
  state->addAction(ready_);
  state->addAction(notReady_);
  state->addMenu(reasons_);
  // The side's tabs by key too: Ctrl+1 colleagues, Ctrl+2 history (its search box takes the
  // keyboard), Ctrl+3 the day's figures.
  QMenu* view = menuBar()->addMenu(QStringLiteral("보기(&V)"));
  for (int i = 0; i < side_->count(); ++i) {
    QAction* a = view->addAction(side_->tabText(i));
    a->setObjectName(QStringLiteral("showTab%1").arg(i + 1));
    // The tab at index i gets Ctrl+(i+1), from Qt::Key_1 + i, so Ctrl+1 to Ctrl+3 follow the tabs'
    // order.
    a->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    connect(a, &QAction::triggered, this, [this, i] {
      side_->setCurrentIndex(i);
      // The history's search field is found by its object name "historySearch".
      if (side_->currentWidget() == history_) history_->findChild<QLineEdit*>("historySearch")->setFocus();
    });
  }
  QMenu* calls = menuBar()->addMenu(QStringLiteral("통화(&C)"));
  for (QAction* a : {answer_, hangUp_, hold_, mute_, transfer_, conference_, makeCall_, finishWrapUp_})
    calls->addAction(a);
  calls->addSeparator();
  // A disabled entry whose only job is to list the digit keys in the menu.
  QAction* digits = calls->addAction(QStringLiteral("통화 중 다이얼: 0-9, *, #"));
  digits->setEnabled(false);
}

void DeskWindow::Say(const QString& text, bool problem) {
  // Each message replaces the last, prefixed with the time. A problem is shown red and bold,
  // anything else green.
  messageLine_->setText(QTime::currentTime().toString("HH:mm:ss ") + text);
  messageLine_->setStyleSheet(problem ? "color: #b71c1c; font-weight: bold" : "color: #1b5e20");
  // The desk's own log line; it never holds the password (no message does).
  std::fprintf(stderr, "vantrik-agent: %s\n", text.toUtf8().constData());
}

QString DeskWindow::message() const { return messageLine_->text(); }

void DeskWindow::OpenSignIn() {
  // Only a signed-out desk opens the dialog; a second press raises the dialog already open.
  if (session_->link() != Link::kSignedOut) return;
  if (dialog_) {
    dialog_->raise();
    dialog_->activateWindow();
    return;
  }
  dialog_ = new SignInDialog(LoadRememberedSignIn(), this);
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog_, &SignInDialog::signInAsked, this, [this] {
    SignInData typed;
    RememberedSignIn remember;
    // Take refuses incomplete input and leaves the dialog open for correction.
    if (!dialog_ || !dialog_->Take(&typed, &remember)) return;
    // The dialog closes before the sign-in starts. With WA_DeleteOnClose, closing it also deletes
    // it.
    dialog_->accept();
    SignInNow(typed, remember);
  });
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->adjustSize();
  dialog_->show();
  dialog_->raise();
  dialog_->activateWindow();
}

void DeskWindow::SignInNow(const SignInData& in, const RememberedSignIn& remember) {
  // Held until the link reaches kSignedIn, where the linkChanged handler saves it.
  pendingRemember_ = remember;
  Say(QStringLiteral("%1:%2 에 %3 (내선 %4) 으로 로그인하는 중…")
          .arg(QString::fromLatin1(in.host))
          .arg(in.port)
          .arg(PlainField(in.agentId, 63))
          .arg(in.extension),
      false);
  session_->SignIn(in);
  Refresh();
}

void DeskWindow::TransferTo(bool conference) {
  const QString target = target_->text().trimmed();
  if (target.isEmpty()) {
    target_->setFocus();
    Say(QStringLiteral("대상 내선을 입력하거나 동료 목록에서 두 번 눌러 고르십시오."), true);
    return;
  }
  // Only a colleague from the last list who is not ready brings up the question. An extension not
  // in the list goes ahead without one.
  if (const Colleague* c = colleagues_->FindByExtension(target); c != nullptr && !ColleagueReady(*c)) {
    QMessageBox box(QMessageBox::Question, windowTitle(), NotReadyQuestion(*c, StateText(c->state), conference),
                    QMessageBox::NoButton, this);
    box.setObjectName("notReadyQuestion");
    QPushButton* yes = box.addButton(QStringLiteral("예"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("아니요"), QMessageBox::NoRole);
    // "No" is both the default and the Escape button, so Enter or Esc cancels the transfer.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() != yes) {
      Say(QStringLiteral("%1을(를) 취소하였습니다.").arg(conference ? QStringLiteral("3자통화") : QStringLiteral("호전환")), false);
      return;
    }
  }
  if (conference)
    session_->Conference(Cp949(target));
  else
    session_->Transfer(Cp949(target));
  // Replaces a prompt for the target left from an earlier press; a refusal replaces this.
  Say(QStringLiteral("%1 요청: %2").arg(conference ? QStringLiteral("3자통화") : QStringLiteral("호전환"), target), false);
}

void DeskWindow::Key(QChar key) {
  const CallPhase phase = session_->phase();
  // During a talking or held call each key goes out as one digit byte. '0' to '9', '*' and '#' are
  // all Latin-1, so toLatin1 keeps them whole.
  if (session_->link() == Link::kSignedIn && (phase == CallPhase::kTalking || phase == CallPhase::kHeld)) {
    session_->SendDigits(QByteArray(1, static_cast<char>(key.toLatin1())));
    return;
  }
  // When signed out a key is dropped. When signed in with no call up it is typed into the number
  // field.
  if (session_->link() != Link::kSignedIn) return;
  // The number typed goes where Enter then dials it. The field takes the keyboard before the
  // digit goes in: on X11 the field's taking it dropped a digit inserted just before. (Not a
  // shortcut's focus reason either, which would select the digit for the next to replace.)
  if (!number_->hasFocus()) number_->setFocus(Qt::OtherFocusReason);
  number_->insert(QString(key));
}

// The ring's own data is not used here, because ShowCall reads the call from the session.
void DeskWindow::ShowRing(const RingInfo&) { ShowCall(); }

// Who the call on the panel is with: the ring's call ID and caller's data, which stay through
// the call and its wrap-up; a call that came up without a ring says its caller is unknown.
void DeskWindow::ShowCall() {
  const CallPhase phase = session_->phase();
  if (phase == CallPhase::kIdle) {
    Text(callNumbers_, QString());
    Text(callId_, QString());
    Text(ringData_, QString());
    return;
  }
  const CallRecord& call = session_->call();
  Text(callNumbers_, CallerNumbers());
  QString id;
  // An outbound call says so. An inbound call shows its ID once known; if the ID never came, it
  // says the ID is unknown, but not while ringing, when the ring's data may still arrive.
  if (call.direction == CallDirection::kOutbound)
    id = QStringLiteral("발신 통화");
  else if (session_->callIdKnown())
    id = QStringLiteral("콜 ID: ") + PlainField(call.callId, kCallIdChars);
  else if (phase != CallPhase::kRinging)
    id = QStringLiteral("콜 ID: 알 수 없음");
  Text(callId_, id);
  QStringList lines;
  // At most six fields are shown, labelled from 1 up, and the rest are counted. Nine fields give
  // six lines and "… (3개 더)".
  for (std::size_t i = 0; i < call.fields.size() && i < 6; ++i)
    lines << QStringLiteral("%1: %2")
                 .arg(QString::fromStdString(CallerDataLabel(session_->settings(), static_cast<int>(i) + 1)))
                 .arg(PlainField(call.fields[i], kFieldChars));
  if (call.fields.size() > 6) lines << QStringLiteral("… (%1개 더)").arg(call.fields.size() - 6);
  const bool known = session_->callIdKnown() || call.direction == CallDirection::kOutbound;
  // With no fields, "no customer data" shows once the call is known or past ringing. A ring
  // without its data yet shows nothing.
  Text(ringData_, !lines.isEmpty() ? lines.join('\n') : known || phase != CallPhase::kRinging ? QStringLiteral("고객 정보 없음") : QString());
}

// 발신번호 (the caller) and 착신번호 (the number the caller dialled) of a call in; the number
// dialled of a call out.
QString DeskWindow::CallerNumbers() const {
  const CallRecord& call = session_->call();
  if (call.direction == CallDirection::kOutbound)
    return call.number.isEmpty() ? QString() : QStringLiteral("착신번호: ") + PlainField(call.number, kCallIdChars);
  // An inbound call's numbers come only with its call ID. Before that the line stays empty, and a
  // missing caller number reads as unknown.
  if (!session_->callIdKnown()) return QString();
  const QString ani = call.ani.isEmpty() ? QStringLiteral("알 수 없음") : PlainField(call.ani, kCallIdChars);
  QString text = QStringLiteral("발신번호: ") + ani;
  if (!call.dnis.isEmpty()) text += QStringLiteral("  ·  착신번호: ") + PlainField(call.dnis, kCallIdChars);
  return text;
}

// Once per call, at the ring or at the answer as the settings say, once the ring's data is in.
void DeskWindow::ScreenPop() {
  const DeskSettings& settings = session_->settings();
  const CallPhase phase = session_->phase();
  const CallRecord& call = session_->call();
  // There is no pop without a URL, for a call already popped (by serial), before the ring's data
  // is in, or for a call that is not inbound.
  if (settings.screenPopUrl.empty() || poppedCall_ == session_->callSerial() || !session_->callIdKnown() ||
      call.direction != CallDirection::kInbound)
    return;
  const bool up = phase == CallPhase::kTalking || phase == CallPhase::kHeld;
  // Answering pops whatever the setting. The ring setting only adds a pop while ringing, so a ring
  // missed in between still pops at the answer.
  if (!(up || (settings.screenPopWhen == ScreenPopWhen::kRing && phase == CallPhase::kRinging))) return;
  // The serial is recorded before opening, so a refused or failed address is not tried again on
  // every second's Refresh.
  poppedCall_ = session_->callSerial();
  ScreenPopValues v;
  v.ani = Utf8(call.ani);
  v.dnis = Utf8(call.dnis);
  v.callId = Utf8(call.callId);
  v.agentId = Utf8(session_->agentId());
  // Every field of the call is passed, not just the six shown; the template picks the ones it
  // names.
  for (const QByteArray& f : call.fields) v.data.push_back(Utf8(f));
  const QString filled = QString::fromStdString(FillScreenPop(settings.screenPopUrl, v));
  // The filled address is checked again strictly and must still have an http or https scheme
  // before anything is opened.
  const QUrl url(filled, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https")) {
    Say(QStringLiteral("고객 화면 주소가 올바르지 않아 열지 않았습니다: ") + filled, true);
    return;
  }
  // A replacement opener in the options takes the place of the desktop's.
  const bool opened = options_.openUrl ? options_.openUrl(url) : QDesktopServices::openUrl(url);
  if (!opened) Say(QStringLiteral("고객 화면을 열 수 없습니다: ") + filled, true);
}

void DeskWindow::ReloadHistory() {
  if (!session_->HistoryOpen()) {
    // Before any history problem is known, the closed history says only that it opens at sign-in.
    const QString why = historyProblem_.isEmpty() ? QStringLiteral("로그인하면 열립니다") : historyProblem_;
    history_->ShowUnavailable(why);
    figures_->ShowUnavailable(why);
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The work day starts at WorkStartHour from the config, in local time.
  const std::int64_t dayStart = DayStartMs(local, colours_.WorkStartHour);
  const std::int64_t nowMs = QDateTime::currentMSecsSinceEpoch();
  // The whole list only while it shows; the figures need the day's calls alone.
  const bool listShown = side_->currentWidget() == history_;
  std::vector<HistoryCall> calls;
  std::vector<HistoryState> states;
  if (!session_->HistoryCalls(listShown ? 0 : dayStart, kHistoryReadCalls, &calls) ||
      !session_->HistoryStates(dayStart, &states)) {
    ReloadHistory();  // closed now: says why
    return;
  }
  std::vector<HistoryCall> today;
  for (const HistoryCall& c : calls) {
    // The calls come newest first, so the first one before the day's start ends the day's calls.
    if (c.beganMs < dayStart) break;  // newest first
    today.push_back(c);
  }
  figures_->ShowFigures(CountDay(today, states, dayStart, nowMs), dayStart);
  if (listShown) history_->ShowCalls(std::move(calls), dayStart);
}

void DeskWindow::Notify() {
  // The caller's number first: that is what an agent looking elsewhere needs to know.
  const QString numbers = CallerNumbers();
  // The text is kept even when the window is in front, and the caller's numbers come before the
  // call ID line.
  notification_ = numbers.isEmpty() ? callId_->text() : numbers + "\n" + callId_->text();
  // A window already in front gets no alert and no tray message.
  if (isActiveWindow()) return;
  QApplication::alert(this);
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  // The tray icon is made on the first ring that finds the window behind, and then reused.
  if (tray_ == nullptr) {
    tray_ = new QSystemTrayIcon(windowIcon(), this);
    tray_->show();
  }
  tray_->showMessage(QStringLiteral("전화가 왔습니다"), notification_, QSystemTrayIcon::Information, 10000);
}

void DeskWindow::Refresh() {
  const Link link = session_->link();
  // A lost link still counts as signed in for the badge and the agent line, while the control
  // re-logs in.
  const bool in = link == Link::kSignedIn || link == Link::kLost;
  badge_->Show(session_->state(), session_->StateMs(), in);
  Text(agentLine_, in ? QStringLiteral("%1 · %2").arg(PlainField(session_->agentName(), 20),
                                                         PlainField(session_->groupName(), 20))
                         : QStringLiteral("로그인하지 않았습니다"));
  // Indexed by the Link value, so the order must follow Link's own: signed out, signing in, signed
  // in, lost.
  static const char* const kLinks[] = {"연결: 로그아웃", "연결: 로그인 중…", "연결: 로그인됨",
                                       "연결: 끊김 · 재로그인 대기"};
  Text(linkLabel_, QString::fromUtf8(kLinks[static_cast<int>(link)]));
  Style(linkLabel_, link == Link::kSignedIn ? "color: #1b5e20" : link == Link::kLost ? "color: #b71c1c" : "");
  colleagues_->SetSignedIn(link == Link::kSignedIn);

  const CallPhase phase = session_->phase();
  // Indexed by CallPhase, in the order idle, ringing, talking, held, ended.
  static const char* const kPhases[] = {"통화 없음", "전화가 왔습니다", "통화 중", "보류 중", "통화 종료 · 후처리"};
  Text(callTitle_, QString::fromUtf8(kPhases[static_cast<int>(phase)]) +
                      (session_->conference() ? QStringLiteral(" · 3자통화") : QString()) +
                      (session_->muted() ? QStringLiteral(" · 음소거") : QString()));
  Style(callTitle_, phase == CallPhase::kRinging ? "color: #e65100" : phase == CallPhase::kHeld ? "color: #6a1b9a" : "");
  const qint64 callMs = session_->CallMs();
  // A negative CallMs means no call, and the timer shows nothing.
  Text(callTimer_, callMs >= 0 ? QTime(0, 0).addMSecs(callMs).toString("HH:mm:ss") : QString());
  const qint64 holdMs = session_->HoldMs();
  // The hold time shows while held and stays for the rest of the call once any hold has been
  // counted.
  const bool showHold = callMs >= 0 && (phase == CallPhase::kHeld || holdMs > 0);
  Text(holdTimer_, showHold ? QStringLiteral("보류 ") + Hms(holdMs) : QString());
  // Called each second, but SetSelf returns early when the agent is unchanged.
  colleagues_->SetSelf(session_->agentId());
  ShowCall();
  // Run each refresh, so the pop happens as soon as both the phase and the call ID allow, and
  // poppedCall_ stops a second pop.
  ScreenPop();
  const bool callOpen = phase == CallPhase::kTalking || phase == CallPhase::kHeld || phase == CallPhase::kEnded;
  // A new call serial clears the wrap-up panel before it is shown for the new call.
  if (session_->callSerial() != shownCall_) {
    shownCall_ = session_->callSerial();
    wrapUp_->Reset();  // what was typed belongs to the call before, which has kept it
  }
  wrapUp_->Show(callOpen, session_->WrapUpLeftMs());
  const int held = session_->heldReason();
  Text(heldReasonLabel_, held != 0 ? QStringLiteral("통화 후 휴식 · %1").arg(StateText(held)) : QString());
  const QString holdText = phase == CallPhase::kHeld ? QStringLiteral("재개") : QStringLiteral("보류");
  // The hold and mute actions rename themselves for their second press, and their buttons follow
  // through ActionButton's mirroring.
  if (hold_->text() != holdText) hold_->setText(holdText);
  const QString muteText = session_->muted() ? QStringLiteral("음소거 해제") : QStringLiteral("음소거");
  if (mute_->text() != muteText) mute_->setText(muteText);
  UpdateEnabled();
}

void DeskWindow::UpdateEnabled() {
  const bool on = session_->link() == Link::kSignedIn;
  const CallPhase phase = session_->phase();
  const bool inCall = phase == CallPhase::kTalking || phase == CallPhase::kHeld;
  // Sign-in is open only when signed out and the control could be created.
  signIn_->setEnabled(session_->link() == Link::kSignedOut && !controlMissing_);
  signOut_->setEnabled(session_->link() != Link::kSignedOut);
  answer_->setEnabled(on && phase == CallPhase::kRinging);
  hangUp_->setEnabled(on && (phase == CallPhase::kRinging || inCall));
  hold_->setEnabled(on && inCall);
  mute_->setEnabled(on && inCall);
  transfer_->setEnabled(on && inCall);
  conference_->setEnabled(on && inCall);
  makeCall_->setEnabled(on && (phase == CallPhase::kIdle || phase == CallPhase::kEnded));
  // Finishing the wrap-up depends only on the ended phase, not on the link.
  finishWrapUp_->setEnabled(phase == CallPhase::kEnded);
  ready_->setEnabled(on);
  notReady_->setEnabled(on);
  for (QAction* a : reasonActions_) a->setEnabled(on);
  // The dial pad is enabled only while signed in.
  pad_->setEnabled(on);
}

bool DeskWindow::MayEndCall() {
  const CallPhase phase = session_->phase();
  // There is no question when signed out or when no call is ringing, talking or held. An ended
  // call in wrap-up counts as none.
  if (session_->link() == Link::kSignedOut ||
      (phase != CallPhase::kRinging && phase != CallPhase::kTalking && phase != CallPhase::kHeld))
    return true;
  QMessageBox box(QMessageBox::Question, windowTitle(), QStringLiteral("통화 중입니다. 종료할까요?"), QMessageBox::NoButton,
                  this);
  box.setObjectName("endCallQuestion");
  QPushButton* yes = box.addButton(QStringLiteral("예"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("아니요"), QMessageBox::NoRole);
  // "No" is both the default and the Escape button, so only a deliberate "Yes" ends the call.
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

QString DeskWindow::KeyLine() const {
  QStringList keys;
  // Each entry is the key followed by the action's text at the time the window is built, joined
  // with " · ".
  for (QAction* a : {answer_, hangUp_, hold_, ready_, notReady_, transfer_, conference_, mute_, makeCall_,
                     finishWrapUp_, signIn_, signOut_})
    keys << a->shortcut().toString(QKeySequence::NativeText) + " " + a->text();
  keys << QStringLiteral("0-9 * # 통화 중 다이얼 / 번호 입력 후 Enter");
  return keys.join(QStringLiteral(" · "));
}

void DeskWindow::closeEvent(QCloseEvent* event) {
  // Closing during a call asks first, and "No" keeps the window open.
  if (!MayEndCall()) {
    event->ignore();
    return;
  }
  // The desk signs out on close unless it is already signed out, including when the link is lost.
  if (session_->link() != Link::kSignedOut) session_->SignOut();
  event->accept();
}

}  // namespace desk
