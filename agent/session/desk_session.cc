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
  using host::ControlThread;
  connect(control_, &ControlThread::created, this, [this] { created_ = true; });
  connect(control_, &ControlThread::createFailed, this, [this](const QString& why) {
    missing_ = true;
    ++attempt_;  // a sign-in asked for already is dropped with the control
    SetLink(Link::kSignedOut);
    emit controlMissing(why);
  });
  connect(control_, &ControlThread::onLoginOk, this, [this] {
    // The control logged in again by itself after a loss, and sent the last state back.
    if (link_ == Link::kLost) {
      lastStatus_.restart();
      SetLink(Link::kSignedIn);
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
  connect(control_, &ControlThread::AgentState, this, [this](int, int, int state) { SetState(state); });
  connect(control_, &ControlThread::RingBegin, this, &DeskSession::OnRingBegin);
  connect(control_, &ControlThread::RingStop, this, &DeskSession::OnRingStop);
  connect(control_, &ControlThread::StatusUpdate, this, &DeskSession::OnStatusUpdate);
  pendingShow_.setSingleShot(true);
  pendingShow_.setInterval(kPendingShowMs);
  connect(&pendingShow_, &QTimer::timeout, this, &DeskSession::NotePending);
  watchdog_.setInterval(1000);
  connect(&watchdog_, &QTimer::timeout, this, &DeskSession::Watch);
  watchdog_.start();
}

// The control logs out as it goes; a call stuck on a silent server does not hold the close.
DeskSession::~DeskSession() {
  watchdog_.stop();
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
    SetPhase(CallPhase::kIdle);
    SetState(0);
  }
  emit linkChanged(link);
}

void DeskSession::SetPhase(CallPhase phase) {
  if (phase == CallPhase::kIdle || phase == CallPhase::kRinging) {
    callClock_.invalidate();
    if (muted_) {
      muted_ = false;
      emit mutedChanged(false);
    }
  }
  if (phase == CallPhase::kIdle) ring_ = RingInfo{};
  if (phase == phase_) return;
  phase_ = phase;
  emit phaseChanged(phase);
}

void DeskSession::SetState(int code) {
  if (code == state_ && stateClock_.isValid()) return;
  state_ = code;
  stateClock_.start();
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
      [this, attempt](const Answer& a) {
        NotePending();
        if (attempt != attempt_ || link_ != Link::kConnecting) return;
        if (a.code == 1) {
          agentName_ = a.name;
          groupName_ = a.group;
          lastStatus_.start();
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
        emit commandFailed(name, r.code, r.code == 0 ? QStringLiteral("CTI 서버의 응답이 없습니다.") : Text(r.text));
      });
  NoteQueued();
}

void DeskSession::Answer() {
  Command(QStringLiteral("받기"), [](host::TKavlonClient& c) { return c.Offhook(); }, [this] {
    SetPhase(CallPhase::kTalking);
    callClock_.start();
  });
}

void DeskSession::HangUp() {
  Command(QStringLiteral("끊기"), [](host::TKavlonClient& c) { return c.Onhook(); }, [this] {
    ownHangUp_.start();
    SetPhase(CallPhase::kIdle);
  });
}

void DeskSession::ToggleHold() {
  const bool held = phase_ == CallPhase::kHeld;
  Command(held ? QStringLiteral("통화 재개") : QStringLiteral("보류"), [](host::TKavlonClient& c) { return c.Hold(); },
          [this, held] {
            if (phase_ == CallPhase::kTalking || phase_ == CallPhase::kHeld)
              SetPhase(held ? CallPhase::kTalking : CallPhase::kHeld);
          });
}

void DeskSession::ToggleMute() {
  Command(QStringLiteral("음소거"), [](host::TKavlonClient& c) { return c.Mute(); }, [this] {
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
          [this] {
            SetPhase(CallPhase::kTalking);
            callClock_.start();
          });
}

void DeskSession::Transfer(const QByteArray& target) {
  Command(QStringLiteral("호전환"), [target](host::TKavlonClient& c) { return c.CallTransfer(target, 1, 0); },
          [this] {
            ownHangUp_.start();
            SetPhase(CallPhase::kIdle);
          });
}

void DeskSession::Conference(const QByteArray& target) {
  Command(QStringLiteral("3자통화"), [target](host::TKavlonClient& c) { return c.CallTransfer(target, 1, 2); });
}

void DeskSession::SetAgentState(int code) {
  Command(QStringLiteral("상태 변경"),
          [code](host::TKavlonClient& c) { return c.SetAgentState(static_cast<std::int16_t>(code)); });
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
                             a.code == 0 ? QStringLiteral("CTI 서버의 응답이 없습니다.") : Text(a.text));
          return;
        }
        emit colleagues(a.list);
      });
  NoteQueued();
}

void DeskSession::OnRingBegin(int event) {
  SetPhase(CallPhase::kRinging);
  const auto store = static_cast<std::int16_t>(event);
  control_->Run(
      [store](host::TKavlonClient& c) {
        RingInfo r;
        r.callId = c.GetCallID();
        const int n = std::min(c.GetItemCount(store), kMaxRingFields);
        for (int i = 1; i <= n; ++i) r.fields.push_back(c.GetField(store, static_cast<std::int16_t>(i)));
        c.PlaySound(1);  // rings until answered; Offhook stops it
        return r;
      },
      [this](const RingInfo& r) {
        NotePending();
        if (phase_ != CallPhase::kRinging) return;  // the ring ended while it was read
        ring_ = r;
        emit ringing(ring_);
      });
  NoteQueued();
}

void DeskSession::OnRingStop() {
  if (ownHangUp_.isValid() && ownHangUp_.elapsed() < kOwnHangUpEchoMs && phase_ != CallPhase::kRinging) {
    ownHangUp_.invalidate();  // the echo of the call this desk ended
    return;
  }
  ownHangUp_.invalidate();
  // The control stops its ring on a successful answer only; a caller who gives up stops it here.
  if (phase_ == CallPhase::kRinging) control_->Run([](host::TKavlonClient& c) { c.PlaySound(0); });
  SetPhase(CallPhase::kIdle);
}

void DeskSession::OnStatusUpdate() {
  lastStatus_.restart();
  if (link_ == Link::kLost) SetLink(Link::kSignedIn);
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
