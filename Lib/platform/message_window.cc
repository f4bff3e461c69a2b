// MessageWindow: a locked queue and a timer table behind one epoll descriptor. The eventfd says
// "messages are queued", the timerfd is armed for the earliest due timer, and a watched socket
// is in the set while its watch is armed; the host polls the epoll descriptor, which is
// readable when any of them is.
#include "message_window.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "clock.h"

namespace platform {

namespace {

struct Message {
  std::uint32_t msg;
  std::uint32_t wParam;
  std::uint32_t lParam;
};

struct Timer {
  std::uint32_t interval_ms;
  std::uint64_t due_tick;
};

struct SocketWatch {
  std::uint32_t msg;
  std::thread::id owner;  // the thread whose Pump may deliver it
  bool armed;             // in the epoll set, waiting for input
};

struct Woken {
  int fd;
  std::uint32_t msg;
};

void Drain(int fd) {
  std::uint64_t count;
  while (read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
  }
}

}  // namespace

struct MessageWindow::State {
  Procedure procedure;
  int epoll_fd = -1;
  int event_fd = -1;
  int timer_fd = -1;

  std::mutex mutex;  // guards everything below
  bool alive = true;
  std::deque<Message> queue;
  std::map<std::uint32_t, Timer> timers;
  std::map<int, SocketWatch> sockets;

  ~State() {
    for (int fd : {epoll_fd, event_fd, timer_fd})
      if (fd >= 0) close(fd);
  }

  void Signal() {
    const std::uint64_t one = 1;
    if (write(event_fd, &one, sizeof one) < 0) {
      // The counter cannot overflow from single increments; a full counter is still readable.
    }
  }

  // Takes a socket out of the epoll set. A closed descriptor has already left it by itself,
  // so a failure here says nothing worth reporting.
  void Rest(int fd, SocketWatch* watch) {
    epoll_ctl(epoll_fd, EPOLL_CTL_DEL, fd, nullptr);
    watch->armed = false;
  }

  // The watched sockets of this thread that have input now; their watches rest from here on.
  // Caller holds the mutex.
  std::vector<Woken> TakeWokenLocked() {
    std::vector<Woken> woken;
    const std::thread::id self = std::this_thread::get_id();
    for (auto& [fd, watch] : sockets) {
      if (!watch.armed) continue;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 0) != 1) continue;
      Rest(fd, &watch);
      // POLLNVAL: closed without an unwatch, nothing to read; another thread: not its socket.
      if ((p.revents & POLLNVAL) == 0 && watch.owner == self) woken.push_back({fd, watch.msg});
    }
    return woken;
  }

  // Arms the timerfd for the earliest due timer (or disarms it). Caller holds the mutex.
  void ArmLocked() {
    itimerspec due{};
    if (!timers.empty()) {
      std::uint64_t earliest = UINT64_MAX;
      for (const auto& [id, timer] : timers) earliest = std::min(earliest, timer.due_tick);
      const std::uint64_t now = TickMs();
      const std::uint64_t wait_ms = earliest > now ? earliest - now : 0;
      // A zero it_value disarms, so "due now" becomes the shortest real wait.
      due.it_value.tv_sec = static_cast<time_t>(wait_ms / 1000);
      due.it_value.tv_nsec = wait_ms ? static_cast<long>(wait_ms % 1000) * 1000000L : 1;
    }
    timerfd_settime(timer_fd, 0, &due, nullptr);
  }
};

MessageWindow::MessageWindow(Procedure procedure) : state_(std::make_shared<State>()) {
  state_->procedure = std::move(procedure);
  state_->epoll_fd = epoll_create1(EPOLL_CLOEXEC);
  state_->event_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  state_->timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  for (int fd : {state_->event_fd, state_->timer_fd}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(state_->epoll_fd, EPOLL_CTL_ADD, fd, &ev);
  }
}

MessageWindow::~MessageWindow() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->alive = false;
  state_->queue.clear();
  state_->timers.clear();
  for (auto& [fd, watch] : state_->sockets)
    if (watch.armed) state_->Rest(fd, &watch);
  state_->sockets.clear();
  // The descriptors close with the state, which a Pump in progress still holds.
}

bool MessageWindow::Post(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->alive) return false;
  state_->queue.push_back({msg, wParam, lParam});
  if (state_->queue.size() == 1) state_->Signal();
  return true;
}

bool MessageWindow::SetTimer(std::uint32_t id, std::uint32_t intervalMs) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->alive) return false;
  const std::uint32_t interval = std::max<std::uint32_t>(intervalMs, 1);
  state_->timers[id] = Timer{interval, TickMs() + interval};
  state_->ArmLocked();
  return true;
}

bool MessageWindow::KillTimer(std::uint32_t id) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const bool existed = state_->timers.erase(id) > 0;
  if (existed) state_->ArmLocked();
  return existed;
}

bool MessageWindow::WatchSocket(int fd, std::uint32_t msg) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->alive || fd < 0) return false;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  // Added afresh when the number's socket left the set (it rested, or it was closed and the
  // number came back); modified when it is still in.
  if (epoll_ctl(state_->epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0 &&
      (errno != EEXIST || epoll_ctl(state_->epoll_fd, EPOLL_CTL_MOD, fd, &ev) != 0)) {
    state_->sockets.erase(fd);
    return false;
  }
  state_->sockets[fd] = SocketWatch{msg, std::this_thread::get_id(), true};
  return true;
}

bool MessageWindow::UnwatchSocket(int fd) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto it = state_->sockets.find(fd);
  if (it == state_->sockets.end()) return false;
  if (it->second.armed) state_->Rest(fd, &it->second);
  state_->sockets.erase(it);
  return true;
}

void MessageWindow::Show(int width, int height) {
  const std::uint32_t size = (static_cast<std::uint32_t>(height & 0xFFFF) << 16) |
                             static_cast<std::uint32_t>(width & 0xFFFF);
  Post(WM_SIZE, 0, size);
}

int MessageWindow::Fd() const { return state_->epoll_fd; }

int MessageWindow::Pump() {
  // Keeps the procedure and the descriptors alive if a delivery destroys the window.
  const std::shared_ptr<State> state = state_;
  Drain(state->timer_fd);

  int delivered = 0;
  // Input first: what its owner posts while it reads is delivered by this same Pump, behind
  // whatever was queued before.
  std::vector<Woken> woken;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    woken = state->TakeWokenLocked();
  }
  for (const Woken& w : woken) {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (!state->alive) return delivered;
    }
    state->procedure(w.msg, static_cast<std::uint32_t>(w.fd), 0);
    ++delivered;
  }

  // Only what was queued when the pump began (what the input's readers posted included): a
  // procedure that posts to itself must not keep one Pump from returning.
  Drain(state->event_fd);
  std::size_t pending;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    pending = state->queue.size();
  }
  for (; pending > 0; --pending) {
    Message m;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (!state->alive || state->queue.empty()) return delivered;
      m = state->queue.front();
      state->queue.pop_front();
    }
    state->procedure(m.msg, m.wParam, m.lParam);
    ++delivered;
  }

  // Ticks: each due timer once, the next one an interval after now. The table is looked up
  // again per timer because a procedure may kill or reset timers in between.
  std::vector<std::uint32_t> due;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    const std::uint64_t now = TickMs();
    for (const auto& [id, timer] : state->timers)
      if (timer.due_tick <= now) due.push_back(id);
  }
  for (std::uint32_t id : due) {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (!state->alive) return delivered;
      auto it = state->timers.find(id);
      const std::uint64_t now = TickMs();
      if (it == state->timers.end() || it->second.due_tick > now) continue;
      it->second.due_tick = now + it->second.interval_ms;
    }
    state->procedure(WM_TIMER, id, 0);
    ++delivered;
  }

  std::lock_guard<std::mutex> lock(state->mutex);
  if (state->alive) {
    if (!state->queue.empty()) state->Signal();
    state->ArmLocked();
  }
  return delivered;
}

}  // namespace platform
