#include "session/desk_session.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "settings/text_cp949.h"

namespace desk {
namespace {

QString Text(const QByteArray& cp949) {
  return vantrik::FromCp949(std::string_view(cp949.constData(), static_cast<std::size_t>(cp949.size())));
}

std::string Utf8(const QByteArray& cp949) { return Text(cp949).toStdString(); }

// The control's own codes of a login that sent nothing, which its text table words only as
// "unknown": the desk says what they mean before the control's text.
QString LocalLoginText(int code) {
  switch (code) {
    case -1004: return QStringLiteral("서버 주소가 올바르지 않습니다.");
    case -1007: return QStringLiteral("내선번호가 올바르지 않습니다.");
    case -1031: return QStringLiteral("CTI 서버에 연결할 수 없습니다.");
    case 0: return QStringLiteral("CTI 서버가 응답하지 않습니다.");
    default: return QString();
  }
}

}  // namespace

DeskSession::DeskSession(QObject* parent)
    : QObject(parent), control_(new host::ControlThread(QStringLiteral("telvoq"), this)) {
  qRegisterMetaType<desk::Link>();
  qRegisterMetaType<desk::CallPhase>();
  qRegisterMetaType<desk::CallRecord>();
  settings_.wrapUpCodes = DefaultWrapUpCodes();
  using host::ControlThread;
  connect(control_, &ControlThread::created, this, [this] { created_ = true; });
  connect(control_, &ControlThread::createFailed, this, [this](const QString& why) {
    missing_ = true;
    ++attempt_;  // a sign-in asked for already is dropped with the control
    SetLink(Link::kSignedOut);
    emit controlMissing(why);
  });
  connect(control_, &ControlThread::onLoginOk, this, [this] {
    // The control logged in again by itself after a loss, and sent the last state back: a
    // new session on the server, where nothing of the old call is left.
    if (link_ == Link::kLost) {
      lastStatus_.restart();
      Feed(CallInput::kNewSession);
      SetLink(Link::kSignedIn);
      emit reconnected();
    }
  });
  connect(control_, &ControlThread::onLoginFail, this, [this](int code) {
    const int attempt = attempt_;
    if (refusedAttempt_ == attempt) return;  // the login's answer has said it already
    if (link_ == Link::kSignedOut) return;
    refusedAttempt_ = attempt;
    SetLink(Link::kSignedOut);
    control_->Run([code](host::TKavlonClient& c) { return c.ErrorCodeToText(code); },
                  [this, code](const QByteArray& text) {
                    NotePending();
                    emit refused(code, Text(text));
                  });
  });
  connect(control_, &ControlThread::AgentState, this, [this](int, int, int state) {
    SetState(state);
    CallInput in;
    if (StateCodeInput(state, &in)) Feed(in);
  });
  connect(control_, &ControlThread::RingBegin, this, &DeskSession::OnRingBegin);
  connect(control_, &ControlThread::RingStop, this, &DeskSession::OnRingStop);
  connect(control_, &ControlThread::StatusUpdate, this, &DeskSession::OnStatusUpdate);
  pendingShow_.setSingleShot(true);
  pendingShow_.setInterval(kPendingShowMs);
  connect(&pendingShow_, &QTimer::timeout, this, &DeskSession::NotePending);
  watchdog_.setInterval(1000);
  connect(&watchdog_, &QTimer::timeout, this, &DeskSession::Watch);
  watchdog_.start();
  wrapUpTimer_.setSingleShot(true);
  connect(&wrapUpTimer_, &QTimer::timeout, this, [this] {
    wrapUpClock_.invalidate();
    SetAgentState(kReadyState);
    emit wrapUpChanged();
  });
}

// The control logs out as it goes; a call stuck on a silent server does not hold the close.
DeskSession::~DeskSession() {
  watchdog_.stop();
  // The day's figures count no time in a state after the desk has gone.
  if (history_.IsOpen() && state_ != 0) history_.AddState(QDateTime::currentMSecsSinceEpoch(), 0);
  if (link_ != Link::kSignedOut) control_->Run([](host::TKavlonClient& c) { c.Logout(); });
  delete control_;
}

void DeskSession::Create(const std::string& classIdOrProgId) { control_->Create(classIdOrProgId); }

// Right after a command is queued the GUI thread stays out of the control thread's way: the
// count is shown once it has waited kPendingShowMs, when it is worth telling.
void DeskSession::NoteQueued() {
  if (!pendingShow_.isActive()) pendingShow_.start();
}

void DeskSession::NotePending() {
  const int pending = control_->Pending();
  if (pending != lastPending_) {
    lastPending_ = pending;
    emit pendingChanged(pending);
  }
}

void DeskSession::SetLink(Link link) {
  if (link == link_) return;
  link_ = link;
  if (link == Link::kSignedOut) {
    Feed(CallInput::kNewSession);
    SetState(0);
  }
  if (link == Link::kLost) Feed(CallInput::kLinkLost);
  emit linkChanged(link);
}

// One step of the call machine, and what the desk does about it.
void DeskSession::Feed(CallInput input) {
  const CallPhase before = phase_;
  const CallStep step = NextCallStep(before, input);
  const unsigned e = step.effects;
  if (e & kStopRing) control_->Run([](host::TKavlonClient& c) { c.PlaySound(0); });
  if (e & kRingMissed) {
    CallRecord missed = call_;
    missed.answered = false;
    Keep(std::move(missed));
  }
  if (e & kCallEnds) EndCall();
  if (e & kCallCleared) {
    if (wrapUpOpen_) Keep(call_);
    wrapUpOpen_ = false;
    StopWrapUpTime();
    NewCall();
    emit wrapUpChanged();
  }
  if (e & kCallBegins) BeginCall(before, input);
  if (input == CallInput::kHoldToggled && step.phase != before) {
    if (step.phase == CallPhase::kHeld) holdClock_.start();
    else if (holdClock_.isValid()) heldMs_ += holdClock_.elapsed(), holdClock_.invalidate();
  }
  if (step.phase != CallPhase::kTalking && step.phase != CallPhase::kHeld && muted_) {
    muted_ = false;
    emit mutedChanged(false);
  }
  if ((input == CallInput::kLinkLost || input == CallInput::kNewSession) && heldReason_ != 0) SetHeldReason(0);
  if (step.phase != before) {
    phase_ = step.phase;
    emit phaseChanged(phase_);
  }
  if ((e & kCallEnds) && phase_ == CallPhase::kEnded) AfterCall();
}

void DeskSession::BeginCall(CallPhase before, CallInput input) {
  if (before != CallPhase::kRinging) {
    // A call with no ring before it (a transfer in, a call the server made): its caller is
    // not known, which the panel says rather than showing nothing.
    NewCall();
    call_.began = QDateTime::currentDateTime();
    call_.direction = input == CallInput::kDialled ? CallDirection::kOutbound : CallDirection::kInbound;
  }
  call_.answered = true;
  callClock_.start();
  holdClock_.invalidate();
  heldMs_ = 0;
}

void DeskSession::NewCall() {
  call_ = CallRecord{};
  conference_ = false;
  ring_ = RingInfo{};
  callIdKnown_ = false;
  ++callSerial_;
}

void DeskSession::EndCall() {
  call_.talkMs = callClock_.isValid() ? callClock_.elapsed() : 0;
  call_.holdMs = heldMs_ + (holdClock_.isValid() ? holdClock_.elapsed() : 0);
  // On the disk before the panel says the call ended; the wrap-up follows when it is done.
  WriteHistory(&call_);
  callClock_.invalidate();
  holdClock_.invalidate();
  heldMs_ = 0;
  wrapUpOpen_ = true;
  emit wrapUpChanged();
}

void DeskSession::Keep(CallRecord record) {
  WriteHistory(&record);
  if (kept_.size() >= kMaxKeptCalls) kept_.erase(kept_.begin());
  kept_.push_back(std::move(record));
  emit callKept(kept_.back());
}

// The call has ended on the panel: a reason held for this moment is set now; else a wrap-up
// time, when the settings ask for one, keeps the agent out of the queue for a while.
void DeskSession::AfterCall() {
  if (heldReason_ != 0) {
    const int code = heldReason_;
    SetHeldReason(0);
    SetAgentState(code);
    return;
  }
  if (settings_.wrapUpSeconds <= 0) return;
  SetAgentState(settings_.wrapUpState);
  wrapUpClock_.start();
  wrapUpTimer_.start(settings_.wrapUpSeconds * 1000);
  emit wrapUpChanged();
}

void DeskSession::StopWrapUpTime() {
  if (!wrapUpClock_.isValid()) return;
  wrapUpTimer_.stop();
  wrapUpClock_.invalidate();
  emit wrapUpChanged();
}

void DeskSession::WriteHistory(CallRecord* record) {
  if (!history_.IsOpen()) return;
  int r;
  if (record->historyId != 0) {
    r = history_.SetWrapUp(record->historyId, record->wrapUpCode.toStdString(), record->note.toStdString());
  } else {
    HistoryCall c;
    c.beganMs = record->began.toMSecsSinceEpoch();
    c.outbound = record->direction == CallDirection::kOutbound;
    c.answered = record->answered;
    c.ani = Utf8(record->ani);
    c.dnis = Utf8(record->dnis);
    c.number = Utf8(record->number);
    c.callId = Utf8(record->callId);
    for (const QByteArray& f : record->fields) c.fields.push_back(Utf8(f));
    c.talkMs = record->talkMs;
    c.holdMs = record->holdMs;
    c.wrapUpCode = record->wrapUpCode.toStdString();
    c.note = record->note.toStdString();
    r = history_.Add(&c);
    record->historyId = c.id;
  }
  if (r != kHistoryOk) return HistoryFailed();
  emit historyChanged();
}

void DeskSession::HistoryFailed() {
  emit historyProblem(QString::fromStdString(history_.Problem()));
  emit historyChanged();
}

void DeskSession::OpenHistoryAt(const std::string& path) {
  if (history_.IsOpen() && path == historyPath_) return;
  historyPath_ = path;
  if (history_.Open(path, settings_.historyDays, QDateTime::currentMSecsSinceEpoch()) != kHistoryOk)
    return HistoryFailed();
  emit historyChanged();
}

bool DeskSession::HistoryCalls(std::int64_t fromMs, int limit, std::vector<HistoryCall>* out) {
  if (history_.Calls(fromMs, limit, out) == kHistoryOk) return true;
  if (!historyPath_.empty() && !history_.IsOpen() && !history_.Problem().empty()) {
    historyPath_.clear();
    HistoryFailed();
  }
  return false;
}

bool DeskSession::HistoryStates(std::int64_t fromMs, std::vector<HistoryState>* out) {
  return history_.States(fromMs, out) == kHistoryOk;
}

bool DeskSession::SetHistoryNote(qint64 id, const QString& note) {
  if (history_.SetNote(id, note.toStdString()) != kHistoryOk) {
    if (!history_.IsOpen()) HistoryFailed();
    return false;
  }
  for (CallRecord& k : kept_)
    if (k.historyId == id) k.note = note;
  emit historyChanged();
  return true;
}

qint64 DeskSession::WrapUpLeftMs() const {
  if (!wrapUpClock_.isValid()) return -1;
  return std::max<qint64>(0, settings_.wrapUpSeconds * 1000LL - wrapUpClock_.elapsed());
}

qint64 DeskSession::HoldMs() const {
  if (phase_ == CallPhase::kEnded) return call_.holdMs;
  return heldMs_ + (holdClock_.isValid() ? holdClock_.elapsed() : 0);
}

qint64 DeskSession::CallMs() const {
  if (phase_ == CallPhase::kEnded) return call_.talkMs;
  return callClock_.isValid() ? callClock_.elapsed() : -1;
}

void DeskSession::SetHeldReason(int code) {
  if (code == heldReason_) return;
  heldReason_ = code;
  emit heldReasonChanged(code);
}

void DeskSession::EditWrapUp(const QString& code, const QString& note) {
  if (phase_ != CallPhase::kTalking && phase_ != CallPhase::kHeld && phase_ != CallPhase::kEnded) return;
  call_.wrapUpCode = code;
  call_.note = note;
}

void DeskSession::FinishWrapUp() { Feed(CallInput::kWrapUpDone); }

void DeskSession::SetState(int code) {
  if (code == state_ && stateClock_.isValid()) return;
  state_ = code;
  stateClock_.start();
  if (history_.IsOpen() && history_.AddState(QDateTime::currentMSecsSinceEpoch(), code) != kHistoryOk) HistoryFailed();
  emit stateChanged(code);
}

void DeskSession::SignIn(const SignInData& data) {
  if (missing_ || link_ == Link::kConnecting || link_ == Link::kSignedIn) return;
  const int attempt = ++attempt_;
  SetLink(Link::kConnecting);
  struct Answer {
    int code = 0;
    QByteArray text, name, group;
  };
  control_->Run(
      [data](host::TKavlonClient& c) {
        c.SetServerIP(data.host);
        c.SetServerPort(data.port);
        c.SetAgentID(data.agentId);
        c.SetAgentPassword(data.password);
        c.SetMSIID(static_cast<std::int16_t>(data.extension));
        Answer a;
        a.code = c.Login();
        if (a.code == 1) {
          a.name = c.GetAgentName();
          a.group = c.GetGroupName();
          c.SetStatusUpdateTimer(kStatusSeconds);
        } else {
          a.text = c.ErrorCodeToText(a.code);
        }
        return a;
      },
      [this, attempt, agentId = data.agentId](const Answer& a) {
        NotePending();
        if (attempt != attempt_ || link_ != Link::kConnecting) return;
        if (a.code == 1) {
          agentName_ = a.name;
          groupName_ = a.group;
          agentId_ = agentId;
          // Before the first state, so the day's figures have it.
          OpenHistoryAt(CallHistory::PathFor(Utf8(agentId)));
          lastStatus_.start();
          Feed(CallInput::kNewSession);
          SetLink(Link::kSignedIn);
          SetState(kSignedInState);
          return;
        }
        refusedAttempt_ = attempt;
        SetLink(Link::kSignedOut);
        const QString local = LocalLoginText(a.code);
        emit refused(a.code, local.isEmpty() ? Text(a.text) : local + " " + Text(a.text));
      });
  NoteQueued();
}

void DeskSession::SignOut() {
  if (link_ == Link::kSignedOut) return;
  ++attempt_;  // an answer still on its way belongs to nothing now
  // The status queries stop first: after Logout the control would go on asking for them.
  control_->Run([](host::TKavlonClient& c) {
    c.SetStatusUpdateTimer(0);
    c.PlaySound(0);
    c.Logout();
  });
  SetLink(Link::kSignedOut);
  NoteQueued();
}

void DeskSession::Command(const QString& name, std::function<int(host::TKavlonClient&)> call,
                          std::function<void()> onSuccess) {
  control_->Run(
      [call = std::move(call)](host::TKavlonClient& c) {
        Result r;
        r.code = call(c);
        if (r.code < 1) r.text = c.ErrorCodeToText(r.code);
        return r;
      },
      [this, name, onSuccess = std::move(onSuccess)](const Result& r) {
        NotePending();
        if (r.code >= 1) {
          if (onSuccess) onSuccess();
          return;
        }
        emit commandFailed(name, r.code, Text(r.text));
      });
  NoteQueued();
}

void DeskSession::Answer() {
  Command(QStringLiteral("받기"), [](host::TKavlonClient& c) { return c.Offhook(); },
          [this] { Feed(CallInput::kAnswered); });
}

void DeskSession::HangUp() {
  Command(QStringLiteral("끊기"), [](host::TKavlonClient& c) { return c.Onhook(); }, [this] { OwnHangUp(); });
}

// The server's hang-up event for a call this desk ended usually comes ahead of the answer;
// only while the call is still up is one still to come, as this call's echo.
void DeskSession::OwnHangUp() {
  if (phase_ == CallPhase::kTalking || phase_ == CallPhase::kHeld) ownHangUp_.start();
  Feed(CallInput::kOwnHangUp);
}

void DeskSession::ToggleHold() {
  const bool held = phase_ == CallPhase::kHeld;
  Command(held ? QStringLiteral("통화 재개") : QStringLiteral("보류"), [](host::TKavlonClient& c) { return c.Hold(); },
          [this] { Feed(CallInput::kHoldToggled); });
}

void DeskSession::ToggleMute() {
  Command(QStringLiteral("음소거"), [](host::TKavlonClient& c) { return c.Mute(); }, [this] {
    if (phase_ != CallPhase::kTalking && phase_ != CallPhase::kHeld) return;  // the call ended meanwhile
    muted_ = !muted_;
    emit mutedChanged(muted_);
  });
}

void DeskSession::SendDigits(const QByteArray& digits) {
  Command(QStringLiteral("다이얼 ") + QString::fromLatin1(digits),
          [digits](host::TKavlonClient& c) { return c.Digit(digits); });
}

void DeskSession::MakeCall(const QByteArray& number) {
  Command(QStringLiteral("전화 걸기"), [number](host::TKavlonClient& c) { return c.MakeCall(number, 0, 0, 0); },
          [this, number] {
            Feed(CallInput::kDialled);
            // The call up now is this one, even when the server's state said so first.
            if (phase_ == CallPhase::kTalking || phase_ == CallPhase::kHeld) {
              call_.direction = CallDirection::kOutbound;
              call_.number = number;
              emit wrapUpChanged();  // the panel shows the number now, not at its next tick
            }
          });
}

void DeskSession::Transfer(const QByteArray& target) {
  Command(QStringLiteral("호전환"), [target](host::TKavlonClient& c) { return c.CallTransfer(target, 1, 0); },
          [this] { OwnHangUp(); });
}

void DeskSession::Conference(const QByteArray& target) {
  Command(QStringLiteral("3자통화"), [target](host::TKavlonClient& c) { return c.CallTransfer(target, 1, 2); },
          [this] {
            if (phase_ != CallPhase::kTalking && phase_ != CallPhase::kHeld) return;
            conference_ = true;
            emit wrapUpChanged();  // the panel says it is one
          });
}

void DeskSession::SetAgentState(int code) {
  Command(QStringLiteral("상태 변경"),
          [code](host::TKavlonClient& c) { return c.SetAgentState(static_cast<std::int16_t>(code)); });
}

void DeskSession::Ready() {
  if (phase_ == CallPhase::kTalking || phase_ == CallPhase::kHeld) {
    SetHeldReason(0);
    return;
  }
  StopWrapUpTime();
  SetAgentState(kReadyState);
}

void DeskSession::NotReady(int code) {
  if (phase_ == CallPhase::kTalking || phase_ == CallPhase::kHeld) {
    SetHeldReason(code);
    return;
  }
  StopWrapUpTime();
  SetAgentState(code);
}

void DeskSession::RefreshColleagues() {
  struct Answer {
    int code = 0;
    QByteArray text;
    std::vector<Colleague> list;
  };
  control_->Run(
      [](host::TKavlonClient& c) {
        Answer a;
        // The transfer list when the control has one, else the agent list of every group.
        if (c.TransferListRequest() >= 1 && c.TransferListGetCount() > 0) {
          a.code = 1;
          const int n = std::min(c.TransferListGetCount(), kMaxColleagues);
          for (int i = 1; i <= n; ++i) {
            const auto p = static_cast<std::int16_t>(i);
            a.list.push_back({c.TransferListGetAgentID(p), c.TransferListGetAgentName(p),
                              c.TransferListGetGroupName(p), c.TransferListGetAgentExtentionNo(p),
                              c.TransferListGetAgentState(p)});
          }
          return a;
        }
        a.code = c.AgentListRequest(QByteArray());
        if (a.code < 1) {
          a.text = c.ErrorCodeToText(a.code);
          return a;
        }
        const int n = std::min(c.AgentListGetCount(), kMaxColleagues);
        for (int i = 1; i <= n; ++i) {
          const auto p = static_cast<std::int16_t>(i);
          a.list.push_back({c.AgentListGetAgentID(p), c.AgentListGetAgentName(p), c.AgentListGetGroupName(p),
                            c.AgentListGetAgentExtentionNo(p), c.AgentListGetAgentState(p)});
        }
        return a;
      },
      [this](const Answer& a) {
        NotePending();
        if (a.code < 1) {
          emit commandFailed(QStringLiteral("상담원 목록"), a.code,
                             Text(a.text));
          return;
        }
        emit colleagues(a.list);
      });
  NoteQueued();
}

void DeskSession::OnRingBegin(int event) {
  Feed(CallInput::kRing);
  NewCall();
  call_.began = QDateTime::currentDateTime();
  call_.direction = CallDirection::kInbound;
  const int serial = ++ringSerial_;
  const auto store = static_cast<std::int16_t>(event);
  control_->Run(
      [store](host::TKavlonClient& c) {
        RingInfo r;
        r.callId = c.GetCallID();
        r.ani = c.GetStatusInfo("ANI");
        r.dnis = c.GetStatusInfo("DNIS");
        const int n = std::min(c.GetItemCount(store), kMaxRingFields);
        for (int i = 1; i <= n; ++i) r.fields.push_back(c.GetField(store, static_cast<std::int16_t>(i)));
        c.PlaySound(1);  // rings until answered; Offhook stops it, and so does the machine
        return r;
      },
      [this, serial](const RingInfo& r) {
        NotePending();
        // A later ring has its own data; a ring that ended while it was read keeps none.
        if (serial != ringSerial_ || phase_ == CallPhase::kIdle || phase_ == CallPhase::kEnded) return;
        ring_ = r;
        call_.callId = r.callId;
        call_.ani = r.ani;
        call_.dnis = r.dnis;
        call_.fields = r.fields;
        callIdKnown_ = true;
        if (phase_ == CallPhase::kRinging) emit ringing(ring_);
        else emit wrapUpChanged();  // answered on the set meanwhile: the panel shows who it is
      });
  NoteQueued();
}

void DeskSession::OnRingStop() {
  if (ownHangUp_.isValid() && ownHangUp_.elapsed() < kOwnHangUpEchoMs && phase_ != CallPhase::kRinging) {
    ownHangUp_.invalidate();  // the echo of the call this desk ended
    return;
  }
  ownHangUp_.invalidate();
  Feed(CallInput::kServerHangUp);
}

void DeskSession::OnStatusUpdate() {
  lastStatus_.restart();
  if (link_ == Link::kLost) {
    SetLink(Link::kSignedIn);
    emit reconnected();
  }
  if (link_ != Link::kSignedIn) return;
  // The colleagues' states age too; every fifth status round reads them again.
  if (++statusRounds_ % kColleagueRounds == 0) RefreshColleagues();
  control_->Run(
      [](host::TKavlonClient& c) {
        QueueFigures f;
        f.waiting = c.QueueSimpleInfoGetQueueCount();
        f.ready = c.QueueSimpleInfoGetReadyCount();
        f.loggedIn = c.QueueSimpleInfoGetLoginCount();
        return f;
      },
      [this](const QueueFigures& f) {
        NotePending();
        emit queueFigures(f);
      });
}

void DeskSession::Watch() {
  NotePending();
  if (link_ == Link::kSignedIn && lastStatus_.isValid() && lastStatus_.elapsed() > kLostAfterMs) SetLink(Link::kLost);
}

}  // namespace desk
