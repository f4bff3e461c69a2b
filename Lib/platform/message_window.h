// A window as a control sees it: a queue of posted messages, window timers by ID, and a window
// procedure that receives both, on the host's thread, only when the host pumps.
//
// Any thread may Post (a session's dispatcher thread hands events over this way); everything
// else belongs to the thread that created the window. The host watches Fd() in its own event
// loop (a QSocketNotifier, or poll in a command-line host) and calls Pump() when it becomes
// readable, or whenever it likes. Timers follow the monotonic tick of clock.h, so a test with a
// FakeClock advances them without waiting.
//
// A window may also watch a socket for input, as a window is told when its socket has bytes to
// read: the host's descriptor then wakes for the socket too, and the owner reads it from the
// message it is handed, on its own thread.
//
// Destroying the window drops every queued message and timer: nothing is delivered afterwards.
// The procedure may Post, SetTimer, KillTimer or even destroy the window's owner from inside a
// delivery; Pump stops delivering as soon as the window is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_TIMER = 0x0113;  // wParam: the timer's ID
constexpr std::uint32_t WM_USER = 0x0400;

class MessageWindow {
 public:
  using Procedure = std::function<void(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)>;

  explicit MessageWindow(Procedure procedure);
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // Queues a message for the next Pump, in the order posted. Thread-safe. False only when the
  // window is being destroyed.
  bool Post(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam);

  // Starts or restarts timer `id`, ticking every `intervalMs` (at least 1) from now; a WM_TIMER
  // is delivered per Pump at most once per timer however many intervals have passed.
  // KillTimer answers whether the timer existed.
  bool SetTimer(std::uint32_t id, std::uint32_t intervalMs);
  bool KillTimer(std::uint32_t id);

  // The host shows the window: a WM_SIZE (lParam: width in the low 16 bits, height in the high)
  // is queued, as a window gets when it first appears or changes size.
  void Show(int width, int height);

  // Watches socket `fd` for input on behalf of the calling thread: once it has bytes to read,
  // or has closed or failed, Fd() becomes readable and that thread's next Pump delivers `msg`
  // (wParam: fd) before the queued messages. The watch then rests until WatchSocket is called
  // for the socket again, so a socket its owner does not drain cannot keep the host's loop
  // spinning. A Pump on another thread never delivers it; it only lets the watch rest. Calling
  // it again always watches whatever socket the number stands for now (a closed socket whose
  // number came back with a new one included). False when the socket cannot be watched.
  bool WatchSocket(int fd, std::uint32_t msg);
  // Ends the watch. Call it before closing the socket: a closed number may come back as
  // someone else's descriptor. Answers whether the socket was watched.
  bool UnwatchSocket(int fd);

  // Readable while a message is queued, a timer is due or a watched socket has input.
  int Fd() const;

  // Delivers the input of watched sockets, the queued messages and the due ticks to the
  // procedure, in this order; returns how many.
  int Pump();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform
