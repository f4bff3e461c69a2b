// The CTI and IVR polls as the windows run them: the log lines of each outcome, the parse of
// a reply or of the part of one that came, and the timers stopped during a poll and restarted
// after it.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "chanstat/tests/loopback_server.h"
#include "ui/grid/adv_grid.h"
#include "ui/grid/channel_view.h"
#include "ui/main/frm_ivr_mon.h"
#include "ui/main/operation_log.h"
#include "ui/tests/console_fixture.h"

namespace vantrik {
namespace {

class PollTest : public ConsoleTest {
 protected:
  // Today's log lines without their time stamps.
  std::vector<std::string> LogLines() const {
    // Lines are split on CRLF, so a last line without one is dropped; lines longer than 15 bytes
    // lose their first 15.
    std::vector<std::string> lines;
    std::string text = ReadFile(OperationLog::TodayFileName());
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) break;
      std::string line = text.substr(pos, end - pos);
      lines.push_back(line.size() > 15 ? line.substr(15) : line);
      pos = end + 2;
    }
    return lines;
  }
  // The poll runs asynchronously: its callback sets done, and the event loop spins for up to 8000
  // ms until it does.
  void CtiPoll() {
    bool done = false;
    win_->SocketSendData([&] { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; }, 8000));
  }
  void IvrPoll() {
    bool done = false;
    win_->frmIVR_Mon->SocketSendData_IVR([&] { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; }, 8000));
  }
  // With the CTI poll and call-log timers stopped, only the test's own polls reach the server.
  void ShowWithoutTimers() {
    CreateAndShow();
    win_->timer_LTC->stop();
    win_->Timer_CallLog->stop();
  }
};

TEST_F(PollTest, CtiReplyInPiecesIsParsedWithoutLogLines) {
  const std::string body = Cp("1~0~12~대기중~-~2~3~65~Makecall~x");
  const std::string all = LoopbackServer::Header(static_cast<int>(body.size())) + body;
  // The 10-byte header is split across the first two sends (7 bytes, then 12), so the reader must
  // join the pieces before parsing.
  LoopbackServer server([&](int fd) {
    LoopbackServer::Send(fd, all.substr(0, 7));
    LoopbackServer::Sleep(30);
    LoopbackServer::Send(fd, all.substr(7, 12));
    LoopbackServer::Sleep(30);
    LoopbackServer::Send(fd, all.substr(19));
  });
  ShowWithoutTimers();
  win_->ctiPort = server.port();
  CtiPoll();
  // The CTI request is the fixed ten-byte string shown.
  EXPECT_EQ(server.request(), "S910210000");
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(win_->advChannlState->CellText(1, 0), "<BR>  <B>002</B>. Makecall<BR>       [00:01:05]<BR>       x");
  EXPECT_EQ(win_->eChannelState_Idle->text(), "1");
  EXPECT_EQ(win_->eChannelState_Busy->text(), "1");
  // The shown count is one past channel 2, the last channel whose code is not 0.
  EXPECT_EQ(Globals().CtiShownCount, 3);
}

TEST_F(PollTest, CtiConnectErrorLine) {
  int port;
  { LoopbackServer gone([](int) {}); port = gone.port(); }
  ShowWithoutTimers();
  win_->ctiPort = port;
  CtiPoll();
  // Log lines begin "[01] : " once the time stamp is removed.
  EXPECT_EQ(LogLines(), std::vector<std::string>{"[01] : " + Cp("@@오류1:") + "Connection refused"});
}

TEST_F(PollTest, IvrConnectErrorWritesNothing) {
  int port;
  { LoopbackServer gone([](int) {}); port = gone.port(); }
  ShowWithoutTimers();
  win_->frmIVR_Mon->ivrPort = port;
  IvrPoll();
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(PollTest, CtiTimeOutLineAndTablesUntouched) {
  // The server sends nothing for longer than the 5000 ms the poll waits.
  LoopbackServer server([](int) { LoopbackServer::Sleep(6000); });
  ShowWithoutTimers();
  win_->ctiPort = server.port();
  const std::string before = win_->advChannlState->CellText(0, 0);
  CtiPoll();
  EXPECT_EQ(LogLines(), std::vector<std::string>{"[01] : " + Cp("@@오류1:5,QDN Read Time out")});
  EXPECT_EQ(win_->advChannlState->CellText(0, 0), before);
  // A timeout with no bytes leaves the tiles and the reply count as they were.
  EXPECT_EQ(Globals().CtiReplyCount, 0);
}

TEST_F(PollTest, IvrHeaderLineTimeOutAndReadError) {
  {
    const std::string body = "1~1~5~a~b";
    // The header is ten bytes ending in the body length, 9 here, and the body is 9 bytes.
    LoopbackServer server([&](int fd) { LoopbackServer::Send(fd, "S9002  " + std::string("  9") + body); });
    ShowWithoutTimers();
    win_->frmIVR_Mon->ivrPort = server.port();
    IvrPoll();
    // The IVR request differs from the CTI one in its fourth byte.
    EXPECT_EQ(server.request(), "S900210000");
  }
  EXPECT_EQ(win_->frmIVR_Mon->eChannelState_Ready_IVR->text(), "1");
  EXPECT_EQ(Globals().IvrShownCount, 2);
  {
    LoopbackServer server([](int fd) {
      // The header's first five bytes are not checked: its 40 is still read as the body length.
      LoopbackServer::Send(fd, "xxxxx   40" + std::string("1~0~"));
      // then silence: the body never completes
      LoopbackServer::Sleep(5600);
    });
    win_->frmIVR_Mon->ivrPort = server.port();
    IvrPoll();
  }
  // The four bytes that came are shown all the same: channel 1 idle, nothing else counted.
  EXPECT_EQ(win_->frmIVR_Mon->eChannelState_Idle_IVR->text(), "1");
  EXPECT_EQ(win_->frmIVR_Mon->eChannelState_Ready_IVR->text(), "0");
  {
    LoopbackServer server([](int) { LoopbackServer::Sleep(5600); });
    win_->frmIVR_Mon->ivrPort = server.port();
    IvrPoll();
  }
  // Every IVR poll that read a header logs it, successful or not, before any error line of its
  // own.
  const std::vector<std::string> want = {
      "[01] : " + Cp("[회송] HEAD count : 10, Read : S9002    9"),
      "[01] : " + Cp("[회송] HEAD count : 10, Read : xxxxx   40"),
      "[01] : " + Cp("MON @@ 오류2:") + "Read time out after 4 of 40 bytes",
      "[01] : " + Cp("MON @@오류1:5,QDN Read Time out"),
  };
  EXPECT_EQ(LogLines(), want);
}

// A body that ends before its declared length still shows the channels it carried, after the
// read-error line: the last group, cut short, keeps the fields it reached.
TEST_F(PollTest, CtiShortBodyIsShownAfterTheReadErrorLine) {
  // Each case starts from an empty log, a fresh channel table and a zero reply count, so the lines
  // and counts belong to that case alone.
  struct Case {
    const char* name;
    int thenMs;  // silence before the server closes; the poll waits 5000 ms at most
    const char* error;
  };
  const Case cases[] = {
      {"shorter than declared, then close", 0, "Connection closed by the server after 23 of 80 bytes"},
      {"half, then silence", 6000, "Read time out after 23 of 80 bytes"},
  };
  ShowWithoutTimers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(OperationLog::TodayFileName().c_str());
    InitChannelTable(&Globals().CtiChannels, kCtiChannels);
    Globals().CtiReplyCount = 0;
    LoopbackServer server([&](int fd) {
      // The body is 23 bytes against a declared 80. Channel 2 stops after its seconds field, so it
      // shows [00:00:05] with its start-up text and no-information line.
      LoopbackServer::Send(fd, LoopbackServer::Header(80) + "1~3~65~Makecall~x~2~1~5");
      LoopbackServer::Sleep(c.thenMs);
    });
    win_->ctiPort = server.port();
    CtiPoll();
    EXPECT_EQ(LogLines(), std::vector<std::string>{"[01] : " + Cp("@@ 오류2:") + c.error});
    EXPECT_EQ(win_->advChannlState->CellText(0, 0), "<BR>  <B>001</B>. Makecall<BR>       [00:01:05]<BR>       x");
    EXPECT_EQ(win_->advChannlState->CellText(1, 0),
              "<BR>  <B>002</B>. " + Cp("대기중 ...") + "<BR>       [00:00:05]<BR>       --No Information--");
    EXPECT_EQ(win_->eChannelState_Busy->text(), "1");
    EXPECT_EQ(win_->eChannelState_Ready->text(), "1");
    EXPECT_EQ(Globals().CtiShownCount, 3);
    // A short body still counts as one reply, unlike a timeout with nothing read.
    EXPECT_EQ(Globals().CtiReplyCount, 1);
  }
}

// A server that trickles one byte every 200 ms would hold a poll for 30 s; the body's one
// deadline ends it 5 s after the body's read began, and what came by then is shown.
TEST_F(PollTest, CtiTrickleEndsAtTheDeadlineAndIsShown) {
  // 10 + 140 = 150 bytes at one byte per 200 ms would take 30 s.
  const std::string body = "1~3~9~A~x~" + std::string(140, 'y');
  LoopbackServer server([&](int fd) {
    LoopbackServer::Send(fd, LoopbackServer::Header(static_cast<int>(body.size())));
    LoopbackServer::Trickle(fd, body, 200);
  });
  ShowWithoutTimers();
  win_->ctiPort = server.port();
  bool done = false;
  const auto start = std::chrono::steady_clock::now();
  win_->SocketSendData([&] { done = true; });
  ASSERT_TRUE(RunUntil([&] { return done; }, 25000));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start).count();
  // The poll lasts at least the 5000 ms deadline but far less than the 30 s the trickle would
  // take.
  EXPECT_GE(ms, 5000);
  EXPECT_LT(ms, 15000);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  // The byte count depends on timing, so only the line's beginning is checked: rfind from position
  // 0 returns 0 only for a prefix.
  EXPECT_EQ(lines[0].rfind("[01] : " + Cp("@@ 오류2:") + "Read time out after ", 0), 0u) << lines[0];
  EXPECT_EQ(win_->advChannlState->CellText(0, 0), "<BR>  <B>001</B>. A<BR>       [00:00:09]<BR>       x");
  EXPECT_EQ(win_->eChannelState_Busy->text(), "1");
}

TEST_F(PollTest, CtiHeaderWithoutNumberZeroesTheCounts) {
  // The length field "abcde" is not a number. The poll logs nothing but zeroes every counter and
  // still counts a reply.
  LoopbackServer server([](int fd) { LoopbackServer::Send(fd, "S9102abcde1~3~1~x~y"); });
  ShowWithoutTimers();
  win_->eChannelState_Idle->setText("7");
  win_->ctiPort = server.port();
  CtiPoll();
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(win_->eChannelState_Idle->text(), "0");
  EXPECT_EQ(win_->eChannelState_Busy->text(), "0");
  EXPECT_EQ(Globals().CtiReplyCount, 1);
}

TEST_F(PollTest, CtiCloseAtOnceLeavesTheTables) {
  LoopbackServer server([](int) {});
  ShowWithoutTimers();
  win_->ctiPort = server.port();
  CtiPoll();
  std::vector<std::string> lines = LogLines();
  // Either the read-error line or, when the request already found the connection gone, none.
  ASSERT_LE(lines.size(), 1u);
  if (!lines.empty()) {
    EXPECT_EQ(lines[0].rfind("[01] : " + Cp("@@ 오류2:"), 0), 0u) << lines[0];
  }
  EXPECT_EQ(Globals().CtiReplyCount, 0);
}

TEST_F(PollTest, CtiTimerIsStoppedDuringThePollAndRestartedAfter) {
  LoopbackServer server([](int fd) {
    LoopbackServer::Sleep(300);
    // Header(9) matches the 9-byte body, which is sent 300 ms after the connection.
    LoopbackServer::Send(fd, LoopbackServer::Header(9) + "1~0~1~a~b");
  });
  ShowWithoutTimers();
  win_->ctiPort = server.port();
  // The timer handler stops its own timer before polling, so ticks do not overlap a running poll.
  win_->timer_LTCTimer();
  EXPECT_FALSE(win_->timer_LTC->isActive());
  // The window keeps working meanwhile: events are served.
  bool ticked = false;
  // The 50 ms single shot firing shows the event loop still runs while the poll waits.
  QTimer::singleShot(50, [&] { ticked = true; });
  ASSERT_TRUE(RunUntil([&] { return ticked; }, 400));
  EXPECT_FALSE(win_->timer_LTC->isActive());
  ASSERT_TRUE(RunUntil([&] { return win_->timer_LTC->isActive(); }, 3000));
  // After a poll the timer restarts at 3010 ms, not the 1000 ms it starts with.
  EXPECT_EQ(win_->timer_LTC->interval(), 3010);
  EXPECT_EQ(win_->eChannelState_Idle->text(), "1");
}

TEST_F(PollTest, IvrStartsOnlyFromItsButtonAndRunsEvery3033Ms) {
  LoopbackServer server([](int fd) { LoopbackServer::Send(fd, LoopbackServer::Header(9) + "1~2~1~a~b"); });
  ShowWithoutTimers();
  TfrmIVR_Mon* ivr = win_->frmIVR_Mon;
  ivr->ivrPort = server.port();
  EXPECT_FALSE(ivr->timer_LTC_IVR->isActive());
  // The first click starts the IVR timer at 1000 ms; a second click while it runs changes nothing.
  ivr->bIVR_StartClick();
  EXPECT_TRUE(ivr->timer_LTC_IVR->isActive());
  EXPECT_EQ(ivr->timer_LTC_IVR->interval(), 1000);
  ivr->bIVR_StartClick();  // no effect
  EXPECT_EQ(ivr->timer_LTC_IVR->interval(), 1000);
  // Code 2 counts as block; once the first poll ends, the timer restarts at 3033 ms.
  ASSERT_TRUE(RunUntil([&] { return ivr->eChannelState_Block_IVR->text() == "1"; }, 4000));
  ASSERT_TRUE(RunUntil([&] { return ivr->timer_LTC_IVR->isActive(); }, 2000));
  EXPECT_EQ(ivr->timer_LTC_IVR->interval(), 3033);
}

}  // namespace
}  // namespace vantrik
