/*
 * Tests MessageWindow, a queue whose procedure is called only from Pump. Posted messages, a
 * WM_SIZE from Show, timer ticks and socket input are held until the thread calls Pump, and Fd()
 * is readable exactly while something waits. The fixture installs a FakeClock so that timers move
 * only through Advance; the last test uses the real clock to check that the descriptor itself
 * wakes a poller when a timer is due. Socket watches are one-shot: each fires one delivery, must
 * be renewed with WatchSocket, and is delivered only by the watching thread's Pump.
 */
#include "message_window.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "clock.h"

namespace {

using platform::MessageWindow;
using Delivery = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

// A zero timeout checks without waiting; true only when poll reports one descriptor and that one
// has POLLIN set.
bool Readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN);
}

// A fake clock installed for exactly the fixture's life, so timers move only when told.
class MessageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetClockForTesting(&clock_); }
  // Clearing the clock here keeps the global pointer from outliving clock_, which dies with the
  // fixture.
  void TearDown() override { platform::SetClockForTesting(nullptr); }

  MessageWindow::Procedure Recorder() {
    return [this](std::uint32_t m, std::uint32_t w, std::uint32_t l) { got_.emplace_back(m, w, l); };
  }

  platform::FakeClock clock_;
  std::vector<Delivery> got_;
};

TEST_F(MessageWindowTest, MessagesWaitForThePumpAndArriveInOrder) {
  MessageWindow window(Recorder());
  EXPECT_FALSE(Readable(window.Fd(), 0));
  window.Post(0x0401, 1, 2);
  window.Post(0x0402, 3, 4);
  window.Show(640, 480);
  EXPECT_TRUE(got_.empty());
  EXPECT_TRUE(Readable(window.Fd(), 0));

  // Three deliveries: the two posts in order, then the WM_SIZE queued by Show, whose last argument
  // packs height above width: 480 × 65536 + 640 = 31457920.
  EXPECT_EQ(window.Pump(), 3);
  const std::vector<Delivery> want = {
      {0x0401, 1, 2}, {0x0402, 3, 4}, {platform::WM_SIZE, 0, (480u << 16) | 640u}};
  EXPECT_EQ(got_, want);
  EXPECT_FALSE(Readable(window.Fd(), 0));
  EXPECT_EQ(window.Pump(), 0);
}

TEST_F(MessageWindowTest, PostsFromOtherThreadsAllArriveOnThePumpingThread) {
  const std::thread::id pumper = std::this_thread::get_id();
  int wrong_thread = 0;
  std::vector<std::uint32_t> per_thread_last(4, 0);
  int out_of_order = 0;
  MessageWindow window([&](std::uint32_t, std::uint32_t w, std::uint32_t l) {
    if (std::this_thread::get_id() != pumper) ++wrong_thread;
    // Each poster t sends l = 1, 2, … 2000 with w = t, so a delivery whose l is not its poster's
    // previous l plus one means reordering within a thread; four posters give 8000 in all.
    if (l != per_thread_last[w] + 1) ++out_of_order;
    per_thread_last[w] = l;
  });
  std::vector<std::thread> posters;
  for (std::uint32_t t = 0; t < 4; ++t)
    posters.emplace_back([&window, t] {
      for (std::uint32_t i = 1; i <= 2000; ++i) window.Post(0x0401, t, i);
    });
  int delivered = 0;
  // Pump returns how many messages it delivered, so the loop waits on the descriptor until the
  // running sum reaches 8000.
  while (delivered < 8000) {
    ASSERT_TRUE(Readable(window.Fd(), 5000)) << "posted messages did not make the window readable";
    delivered += window.Pump();
  }
  for (auto& p : posters) p.join();
  EXPECT_EQ(delivered, 8000);
  EXPECT_EQ(wrong_thread, 0);
  EXPECT_EQ(out_of_order, 0);
}

TEST_F(MessageWindowTest, TimersTickByIdOncePerPumpAndStopWhenKilled) {
  MessageWindow window(Recorder());
  ASSERT_TRUE(window.SetTimer(1, 100));
  ASSERT_TRUE(window.SetTimer(7, 1000));
  EXPECT_EQ(window.Pump(), 0);

  clock_.Advance(99);
  EXPECT_EQ(window.Pump(), 0);
  clock_.Advance(1);
  EXPECT_EQ(window.Pump(), 1);
  // Many intervals behind still gives one tick, as a window timer does.
  clock_.Advance(950);
  // At 1050 ms, timer 1 is nine and a half intervals past its last tick at 100 yet ticks once, and
  // timer 7, due at 1000, ticks once: two deliveries.
  EXPECT_EQ(window.Pump(), 2);
  const std::vector<Delivery> want = {
      {platform::WM_TIMER, 1, 0}, {platform::WM_TIMER, 1, 0}, {platform::WM_TIMER, 7, 0}};
  EXPECT_EQ(got_, want);

  EXPECT_TRUE(window.KillTimer(1));
  EXPECT_FALSE(window.KillTimer(1));
  clock_.Advance(5000);
  got_.clear();
  EXPECT_EQ(window.Pump(), 1);
  EXPECT_EQ(got_, (std::vector<Delivery>{{platform::WM_TIMER, 7, 0}}));
}

TEST_F(MessageWindowTest, SetTimerAgainRestartsTheInterval) {
  MessageWindow window(Recorder());
  window.SetTimer(1, 100);
  clock_.Advance(90);
  // Setting id 1 again at 90 ms moves its due time to 190 ms, so nothing ticks at 180 and one tick
  // comes at 190.
  window.SetTimer(1, 100);
  clock_.Advance(90);
  EXPECT_EQ(window.Pump(), 0);
  clock_.Advance(10);
  EXPECT_EQ(window.Pump(), 1);
}

TEST_F(MessageWindowTest, DestroyingTheWindowInsideADeliveryStopsEverythingQueued) {
  std::unique_ptr<MessageWindow> window;
  std::vector<std::uint32_t> seen;
  window = std::make_unique<MessageWindow>([&](std::uint32_t m, std::uint32_t, std::uint32_t) {
    seen.push_back(m);
    if (m == 0x0402) window.reset();
  });
  window->SetTimer(1, 10);
  for (std::uint32_t m = 0x0401; m <= 0x0404; ++m) window->Post(m, 0, 0);
  clock_.Advance(10);
  // Kept raw because the procedure resets window during the call; Pump then stops after 0x0402,
  // leaving 0x0403, 0x0404 and the due timer undelivered.
  MessageWindow* raw = window.get();
  EXPECT_EQ(raw->Pump(), 2);  // the pump of a window destroyed under it returns at once
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x0401, 0x0402}));
}

TEST_F(MessageWindowTest, AProcedureThatPostsToItselfDoesNotHoldThePump) {
  MessageWindow* self = nullptr;
  int calls = 0;
  MessageWindow window([&](std::uint32_t m, std::uint32_t, std::uint32_t) {
    ++calls;
    self->Post(m, 0, 0);
  });
  self = &window;
  window.Post(0x0401, 0, 0);
  // The message the procedure posts while being delivered is left for the next Pump, so each Pump
  // delivers one and a self-posting procedure cannot keep a single Pump running.
  EXPECT_EQ(window.Pump(), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Readable(window.Fd(), 0)) << "the re-posted message must keep the window readable";
  EXPECT_EQ(window.Pump(), 1);
}

// Both ends of a connected stream socket pair, closed with the test.
struct SocketPair {
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
  // Ends set to -1 are skipped, so a test can close one itself and mark it, as the peer-close step
  // does.
  ~SocketPair() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void Send(const char* bytes) { ASSERT_EQ(write(fd[1], bytes, strlen(bytes)), static_cast<ssize_t>(strlen(bytes))); }
  int fd[2] = {-1, -1};
};

constexpr std::uint32_t kInput = 0x0420;

TEST_F(MessageWindowTest, AWatchedSocketWakesOnePumpThenRestsUntilWatchedAgain) {
  SocketPair link;
  MessageWindow window(Recorder());
  ASSERT_TRUE(window.WatchSocket(link.fd[0], kInput));
  EXPECT_FALSE(Readable(window.Fd(), 0)) << "no input yet";
  link.Send("ab");
  ASSERT_TRUE(Readable(window.Fd(), 1000)) << "input on the socket wakes the host's descriptor";
  EXPECT_EQ(window.Pump(), 1);
  // Input arrives as the watch's message number, with the socket descriptor as the second argument
  // and 0 as the third.
  const Delivery input{kInput, static_cast<std::uint32_t>(link.fd[0]), 0};
  EXPECT_EQ(got_, std::vector<Delivery>{input});

  // Nobody read the two bytes: the host must not be woken for them over and over.
  EXPECT_FALSE(Readable(window.Fd(), 0));
  EXPECT_EQ(window.Pump(), 0);
  // Each watch yields one delivery; renewing it makes the still unread bytes wake the descriptor
  // at once.
  ASSERT_TRUE(window.WatchSocket(link.fd[0], kInput));
  ASSERT_TRUE(Readable(window.Fd(), 0)) << "watched again, the unread bytes wake it again";
  EXPECT_EQ(window.Pump(), 1);
  EXPECT_EQ(got_, (std::vector<Delivery>{input, input}));

  // A peer that goes away is input too: the owner's read finds the end.
  char buffer[2];
  // Emptying the socket first means the renewed watch stays quiet until the peer closes, so the
  // wake below comes from the end of the stream alone.
  ASSERT_EQ(read(link.fd[0], buffer, 2), 2);
  ASSERT_TRUE(window.WatchSocket(link.fd[0], kInput));
  EXPECT_FALSE(Readable(window.Fd(), 0));
  close(link.fd[1]);
  link.fd[1] = -1;
  ASSERT_TRUE(Readable(window.Fd(), 1000));
  EXPECT_EQ(window.Pump(), 1);
  EXPECT_EQ(got_.size(), 3u);

  ASSERT_TRUE(window.WatchSocket(link.fd[0], kInput));
  EXPECT_TRUE(window.UnwatchSocket(link.fd[0]));
  EXPECT_FALSE(window.UnwatchSocket(link.fd[0]));
  EXPECT_FALSE(Readable(window.Fd(), 0)) << "an unwatched socket wakes nothing";
  EXPECT_EQ(window.Pump(), 0);
  // Unwatching succeeds once and then reports the socket as not watched; a negative descriptor
  // cannot be watched.
  EXPECT_FALSE(window.WatchSocket(-1, kInput));
}

TEST_F(MessageWindowTest, InputComesFirstAndWhatItsReaderPostsFollowsTheQueuedMessages) {
  SocketPair link;
  MessageWindow* self = nullptr;
  MessageWindow window([&](std::uint32_t m, std::uint32_t w, std::uint32_t l) {
    got_.emplace_back(m, w, l);
    if (m == kInput) self->Post(0x0403, 0, 0);
  });
  self = &window;
  window.Post(0x0401, 0, 0);
  window.Post(0x0402, 0, 0);
  window.SetTimer(1, 100);
  clock_.Advance(100);
  ASSERT_TRUE(window.WatchSocket(link.fd[0], kInput));
  link.Send("x");
  // Five deliveries in this order: the input first, the two queued posts, then 0x0403, posted by
  // the input's procedure behind them, then the timer due at 100 ms.
  EXPECT_EQ(window.Pump(), 5);
  const std::vector<Delivery> want = {{kInput, static_cast<std::uint32_t>(link.fd[0]), 0},
                                      {0x0401, 0, 0},
                                      {0x0402, 0, 0},
                                      {0x0403, 0, 0},
                                      {platform::WM_TIMER, 1, 0}};
  EXPECT_EQ(got_, want);

  // With nothing queued before it, what the reader posts is delivered by the same Pump, and
  // leaves no wake behind for a Pump with nothing to do.
  got_.clear();
  // The "x" sent above is still unread, so the renewed watch makes the descriptor readable at
  // once.
  ASSERT_TRUE(window.WatchSocket(link.fd[0], kInput));
  ASSERT_TRUE(Readable(window.Fd(), 0));
  EXPECT_EQ(window.Pump(), 2);
  EXPECT_EQ(got_, (std::vector<Delivery>{{kInput, static_cast<std::uint32_t>(link.fd[0]), 0}, {0x0403, 0, 0}}));
  EXPECT_FALSE(Readable(window.Fd(), 0));
}

TEST_F(MessageWindowTest, ASocketThatReplacedAClosedOneUnderItsNumberIsWatchedAnew) {
  SocketPair old_link, new_link;
  MessageWindow window(Recorder());
  const int number = old_link.fd[0];
  ASSERT_TRUE(window.WatchSocket(number, kInput));
  // The old connection closes (the set drops it by itself) and a new one gets its number, as a
  // reconnect does.
  ASSERT_EQ(dup2(new_link.fd[0], number), number);
  // The number was watched before; watching it again must take in the socket now behind it.
  ASSERT_TRUE(window.WatchSocket(number, kInput));
  new_link.Send("x");
  ASSERT_TRUE(Readable(window.Fd(), 1000)) << "the new socket is in the set";
  EXPECT_EQ(window.Pump(), 1);
  EXPECT_EQ(got_, (std::vector<Delivery>{{kInput, static_cast<std::uint32_t>(number), 0}}));
}

TEST_F(MessageWindowTest, OnlyThePumpOfTheWatchingThreadDeliversInput) {
  SocketPair link;
  MessageWindow window(Recorder());
  ASSERT_TRUE(window.WatchSocket(link.fd[0], kInput));
  link.Send("x");
  ASSERT_TRUE(Readable(window.Fd(), 1000));
  int elsewhere = -1;
  // A Pump on another thread delivers nothing and takes the pending input off the descriptor; the
  // watch must be renewed from this thread before a Pump here delivers it.
  std::thread other([&] { elsewhere = window.Pump(); });
  other.join();
  EXPECT_EQ(elsewhere, 0);
  EXPECT_TRUE(got_.empty()) << "another thread must not be handed the socket to read";
  EXPECT_FALSE(Readable(window.Fd(), 0)) << "nor be left with a descriptor that never stops waking";
  ASSERT_TRUE(window.WatchSocket(link.fd[0], kInput));
  EXPECT_EQ(window.Pump(), 1);
  EXPECT_EQ(got_.size(), 1u);
}

// The descriptor wakes a host for a timer on the real clock, with no message queued.
TEST(MessageWindowRealClockTest, TheDescriptorWakesTheHostWhenATimerIsDue) {
  int ticks = 0;
  MessageWindow window([&](std::uint32_t m, std::uint32_t w, std::uint32_t) {
    if (m == platform::WM_TIMER && w == 3) ++ticks;
  });
  window.SetTimer(3, 20);
  EXPECT_FALSE(Readable(window.Fd(), 0));
  const std::uint64_t start = platform::TickMs();
  // Polls up to a second at a time and gives up after 5000 ms, so a timer that never wakes the
  // descriptor fails on the count instead of hanging.
  while (ticks < 3 && platform::TickMs() - start < 5000) {
    if (Readable(window.Fd(), 1000)) window.Pump();
  }
  EXPECT_EQ(ticks, 3);
  EXPECT_GE(platform::TickMs() - start, 55u);  // three 20 ms intervals, less rounding
}

}  // namespace
