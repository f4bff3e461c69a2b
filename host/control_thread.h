// ControlThread: the CTI client control on a thread of its own, for a program with windows.
//
// The control's calls are synchronous, and a CTI server that stops answering holds one for up
// to three minutes; here the control, its timer and its session live on the control's thread,
// so the caller's thread (the GUI thread) never waits for them. A caller hands a call to Run
// as a function of the typed wrapper (kavlon_client.h) and gets its result back on its own
// thread; the control's events come back as the same typed signals TKavlonClient has. Both
// arrive in the order they happened: the results in the order of the calls, each after the
// events fired before it and after those the server sent while it waited (the control's
// messages are pumped as soon as a call returns, before its result goes back).
//
// The ControlThread owns the thread and the control. Destroying it releases the control on
// its thread (which logs out) and waits kStopWaitMs for that; a thread still stuck in a call
// to a silent server then is left to end with the process and reports nothing more, and the
// process's own end then skips tearing down the libraries under it (its exit status kept).
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "control_events.h"
#include "kavlon_client.h"

class QThread;

namespace host {

class ControlThread : public ControlEvents {
  Q_OBJECT
 public:
  // `threadName` names the thread (for a debugger's or top's list).
  explicit ControlThread(const QString& threadName, QObject* parent = nullptr);
  ~ControlThread() override;

  static constexpr int kStopWaitMs = 3000;

  // Creates the control named by a class ID in braces or a ProgID on the control's thread;
  // created() or createFailed() follows. Once per object.
  void Create(const std::string& name);

  // Runs `call(TKavlonClient&)` on the control's thread, then `done(result)` on this one. A
  // call made while there is no control (its creation failed) is dropped, and its `done` is
  // never called: createFailed has said why.
  template <typename Call, typename Done>
  void Run(Call call, Done done);
  // The same, for a call whose result nobody needs.
  template <typename Call>
  void Run(Call call) {
    Enqueue([call = std::move(call)](TKavlonClient& c) mutable { call(c); }, nullptr);
  }

  // Waits up to `ms` in all for the threads left inside a call (see above) to come back and
  // end, and frees them; true when none is left. For tests: once a test has stopped the peer
  // that held a call, its control's thread ends before the next test starts.
  static bool EndLeftThreads(int ms);

  // Calls handed to Run whose result has not come back yet.
  int Pending() const { return pending_.load(); }
  bool Created() const { return created_; }

 signals:
  void created();
  void createFailed(const QString& why);

 private:
  class Worker;
  struct Relay;
  static void EndAtOnceAtExit();
  static std::vector<std::pair<QThread*, Worker*>>& LeftThreads();
  void Enqueue(std::function<void(TKavlonClient&)> work, std::function<void()> back);

  QThread* thread_;
  Worker* worker_;
  std::shared_ptr<Relay> relay_;
  std::atomic<int> pending_{0};
  bool createAsked_ = false;
  bool created_ = false;
};

template <typename Call, typename Done>
void ControlThread::Run(Call call, Done done) {
  using Result = std::invoke_result_t<Call&, TKavlonClient&>;
  if constexpr (std::is_void_v<Result>) {
    Enqueue([call = std::move(call)](TKavlonClient& c) mutable { call(c); },
            [done = std::move(done)]() mutable { done(); });
  } else {
    // Written on the control's thread, read on this one after the hand-over's queued call.
    auto result = std::make_shared<std::optional<Result>>();
    Enqueue([call = std::move(call), result](TKavlonClient& c) mutable { result->emplace(call(c)); },
            [done = std::move(done), result]() mutable { done(std::move(**result)); });
  }
}

}  // namespace host
