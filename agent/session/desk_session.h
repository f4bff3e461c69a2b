// DeskSession: an agent's working session with the CTI client control, as the desk's window
// sees it. The control lives on a thread of its own (host::ControlThread), created by its
// registered class ID, and is used only through its automation members; every call runs
// there and its answer comes back here, on the GUI thread, in the order of the calls.
//
// The session keeps what the window shows: the link to the server, the agent's state and
// since when, the call's phase (call_machine.h, fed by every ring, hang-up, agent state and
// link change), the ring's data, the wrap-up of the call that ended, a not-ready reason held
// for the end of the call, the calls of the day, the queue figures and the colleagues. It owns
// the agent's call history (call_history.h), opened at sign-in and written as calls end. A
// command the control answers with anything but success comes back through commandFailed
// with the control's own text for it; commands asked for while others are still waiting are
// queued behind them (Pending() says how many wait), never dropped.
//
// The DeskSession owns the control's thread. Destroying it logs out and lets the control go
// within host::ControlThread::kStopWaitMs even when a call hangs on a silent server.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "control_thread.h"
#include "session/call_history.h"
#include "session/call_machine.h"
#include "session/call_record.h"
#include "session/desk_settings.h"

namespace desk {

struct SignInData {
  QByteArray host;      // CP949
  int port = 49700;
  QByteArray agentId;   // CP949
  QByteArray password;  // CP949; kept only until it is handed to the control
  int extension = -1;
};

enum class Link { kSignedOut, kConnecting, kSignedIn, kLost };

struct RingInfo {
  QByteArray callId;              // CP949, as the control gives it
  QByteArray ani, dnis;           // CP949: the caller's number and the number dialled
  std::vector<QByteArray> fields;  // the ring's user data, field by field (item store 1030)
};

struct Colleague {
  QByteArray agentId, name, groupName, extension;  // CP949
  int state = 0;
};

struct QueueFigures {
  int waiting = 0, ready = 0, loggedIn = 0;
};

// The not-ready reasons of the state code table, in the order the desk offers them.
struct StateChoice {
  int code;
  const char* utf8;
};
inline constexpr StateChoice kNotReadyReasons[] = {
    {11, "휴식"}, {12, "식사"}, {13, "화장실"}, {14, "부재중"}, {15, "업무처리"}};
inline constexpr int kReadyState = 3;
inline constexpr int kSignedInState = 1;

class DeskSession : public QObject {
  Q_OBJECT
 public:
  explicit DeskSession(QObject* parent = nullptr);
  ~DeskSession() override;

  // Status queries every kStatusSeconds; a link without their answers for kLostAfterMs is lost.
  static constexpr int kStatusSeconds = 2;
  static constexpr int kLostAfterMs = 7000;
  static constexpr int kMaxRingFields = 16;
  static constexpr int kMaxColleagues = 500;
  static constexpr std::size_t kMaxKeptCalls = 2000;

  // Creates the control on its thread by class ID or ProgID; controlMissing says why not.
  void Create(const std::string& classIdOrProgId);

  void SignIn(const SignInData& data);
  void SignOut();

  void Answer();
  void HangUp();
  void ToggleHold();
  void ToggleMute();
  void SendDigits(const QByteArray& digits);
  void MakeCall(const QByteArray& number);
  void Transfer(const QByteArray& target);
  void Conference(const QByteArray& target);
  void SetAgentState(int code);
  // F5: ready; during a call it takes back a reason held for the call's end, and during a
  // wrap-up time it ends that time early.
  void Ready();
  // F6 and a reason: during a call the reason is held and set when the call ends; otherwise
  // it is set at once (and ends a wrap-up time).
  void NotReady(int code);
  void RefreshColleagues();

  // The settings of the wrap-up after a call.
  void SetSettings(const DeskSettings& settings) { settings_ = settings; }
  const DeskSettings& settings() const { return settings_; }
  // What the agent has chosen and written so far for the call, during it or after it; kept
  // with it.
  void EditWrapUp(const QString& code, const QString& note);
  // The agent is done with the ended call: it is kept and the panel is free.
  void FinishWrapUp();

  Link link() const { return link_; }
  CallPhase phase() const { return phase_; }
  int state() const { return state_; }
  // Milliseconds in the present state and in the present call (-1: no call).
  qint64 StateMs() const { return stateClock_.isValid() ? stateClock_.elapsed() : 0; }
  // An ended call shows the time it lasted.
  qint64 CallMs() const;
  // Milliseconds the call has been on hold so far, the running hold included.
  qint64 HoldMs() const;
  // The call became a conference with the desk's own conference command.
  bool conference() const { return conference_; }
  bool muted() const { return muted_; }
  int Pending() const { return control_->Pending(); }
  const RingInfo& ring() const { return ring_; }
  // The call on the panel (ringing, up or ended); callIdKnown is false for a call that came
  // up without a ring before it.
  const CallRecord& call() const { return call_; }
  bool callIdKnown() const { return callIdKnown_; }
  // Changes whenever the panel's call is another one.
  int callSerial() const { return callSerial_; }
  // The not-ready reason held for the end of the call (0: none).
  int heldReason() const { return heldReason_; }
  // Milliseconds left of the wrap-up time (-1: none running).
  qint64 WrapUpLeftMs() const;
  // The rings nobody took and the calls that ended, oldest first, at most kMaxKeptCalls.
  const std::vector<CallRecord>& kept() const { return kept_; }
  QByteArray agentName() const { return agentName_; }
  QByteArray agentId() const { return agentId_; }

  // The call history of the signed-in agent (call_history.h): opened at sign-in, written as
  // calls leave the panel. Without it (refused file, historyProblem said why) the desk works
  // on and these answer false.
  bool HistoryOpen() const { return history_.IsOpen(); }
  // Opens `path` in place of the agent's own file (tests, benches); the settings' days apply.
  void OpenHistoryAt(const std::string& path);
  bool HistoryCalls(std::int64_t fromMs, int limit, std::vector<HistoryCall>* out);
  bool HistoryStates(std::int64_t fromMs, std::vector<HistoryState>* out);
  bool SetHistoryNote(qint64 id, const QString& note);
  QByteArray groupName() const { return groupName_; }

 signals:
  void controlMissing(const QString& why);
  void linkChanged(desk::Link link);
  // A refused sign-in, said once: the server's code and the control's text for it.
  void refused(int code, const QString& text);
  void stateChanged(int code);
  void phaseChanged(desk::CallPhase phase);
  void ringing(const desk::RingInfo& ring);
  void mutedChanged(bool muted);
  void commandFailed(const QString& command, int code, const QString& text);
  void queueFigures(const desk::QueueFigures& figures);
  void colleagues(const std::vector<desk::Colleague>& list);
  void pendingChanged(int pending);
  // The link is back after a loss (the control logged in again, or the server answers again).
  void reconnected();
  void heldReasonChanged(int code);
  void wrapUpChanged();
  void callKept(const desk::CallRecord& call);
  // The call history was written; and, once, why there is none.
  void historyChanged();
  void historyProblem(const QString& why);

 private:
  struct Result {
    int code = 0;
    QByteArray text;
  };
  // Runs a command whose answer 1 is success; anything else goes to commandFailed.
  void Command(const QString& name, std::function<int(host::TKavlonClient&)> call,
               std::function<void()> onSuccess = {});
  void SetLink(Link link);
  void Feed(CallInput input);
  void BeginCall(CallPhase before, CallInput input);
  void NewCall();
  void OwnHangUp();
  void EndCall();
  void Keep(CallRecord record);
  void WriteHistory(CallRecord* record);
  void HistoryFailed();
  void AfterCall();
  void StopWrapUpTime();
  void SetHeldReason(int code);
  void SetState(int code);
  void OnRingBegin(int event);
  void OnRingStop();
  void OnStatusUpdate();
  void Watch();
  void NotePending();
  void NoteQueued();

  host::ControlThread* control_;
  QTimer watchdog_;
  QTimer pendingShow_;
  static constexpr int kPendingShowMs = 250;
  QElapsedTimer lastStatus_;
  QElapsedTimer stateClock_;
  QElapsedTimer callClock_;
  QElapsedTimer holdClock_;
  qint64 heldMs_ = 0;
  QTimer wrapUpTimer_;
  QElapsedTimer wrapUpClock_;
  DeskSettings settings_;
  CallRecord call_;
  bool callIdKnown_ = false;
  bool wrapUpOpen_ = false;  // call_ is an ended call whose wrap-up is on the panel
  int ringSerial_ = 0;
  int callSerial_ = 0;
  int heldReason_ = 0;
  std::vector<CallRecord> kept_;
  // Since this desk's own hang-up or transfer ended the call: the server's OnHangup for it may
  // come after the next call has begun, and must not end that one.
  QElapsedTimer ownHangUp_;
  static constexpr int kOwnHangUpEchoMs = 3000;
  bool missing_ = false;
  Link link_ = Link::kSignedOut;
  CallPhase phase_ = CallPhase::kIdle;
  int state_ = 0;
  bool muted_ = false;
  bool conference_ = false;
  bool created_ = false;
  // Counts sign-ins, so that the refusal of one is said once (the answer and the event both
  // carry it) and a late answer of an earlier one changes nothing.
  int attempt_ = 0;
  int refusedAttempt_ = -1;
  RingInfo ring_;
  QByteArray agentName_, groupName_, agentId_;
  CallHistory history_;
  std::string historyPath_;
  int lastPending_ = 0;
  int statusRounds_ = 0;
  static constexpr int kColleagueRounds = 5;
};

}  // namespace desk

Q_DECLARE_METATYPE(desk::Link)
Q_DECLARE_METATYPE(desk::CallPhase)
Q_DECLARE_METATYPE(desk::CallRecord)
