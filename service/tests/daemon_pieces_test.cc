// vantrikd's building blocks, each alone: its command line, its settings file, the journal's
// lines and the notification datagram.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "daemon_args.h"
#include "journal.h"
#include "sd_notify.h"
#include "service_settings.h"
#include "settings/console_state.h"
#include "settings/win_colour.h"

namespace vantrik {
namespace {

// Each row holds the arguments after the program's name, the expected result and, for accepted
// rows, the mode and config file; without --config the default path is expected. The refused rows
// cover --config with no value or an empty one, two modes at once, an unknown flag, a sign-in
// lacking company and user, and a password given as an argument. Their mode and config are never
// compared.
TEST(DaemonArgsTest, ModesAndTheirRefusals) {
  const struct {
    std::vector<std::string> args;
    int result;
    DaemonMode mode;
    const char* config;
  } cases[] = {
      {{}, kDaemonArgsOk, DaemonMode::kRun, "/etc/vantrik/vantrikd.ini"},
      {{"--config", "/tmp/x.ini"}, kDaemonArgsOk, DaemonMode::kRun, "/tmp/x.ini"},
      {{"--config=/tmp/y.ini", "--check"}, kDaemonArgsOk, DaemonMode::kCheck, "/tmp/y.ini"},
      {{"--board-url"}, kDaemonArgsOk, DaemonMode::kBoardUrl, "/etc/vantrik/vantrikd.ini"},
      {{"--sign-in", "--server", "10.0.0.5", "--company", "VT1001", "--user", "svc", "--password-stdin"},
       kDaemonArgsOk, DaemonMode::kSignIn, "/etc/vantrik/vantrikd.ini"},
      {{"--config"}, kDaemonArgsBad, DaemonMode::kRun, ""},
      {{"--config="}, kDaemonArgsBad, DaemonMode::kRun, ""},
      {{"--check", "--board-url"}, kDaemonArgsBad, DaemonMode::kRun, ""},
      {{"--frobnicate"}, kDaemonArgsBad, DaemonMode::kRun, ""},
      {{"--sign-in", "--server", "10.0.0.5"}, kDaemonArgsBad, DaemonMode::kRun, ""},
      {{"--sign-in", "--server", "10.0.0.5", "--company", "C", "--user", "u", "--password", "x"},
       kDaemonArgsBad, DaemonMode::kRun, ""},
  };
  for (const auto& c : cases) {
    DaemonCommand command;
    std::string error;
    std::string line;
    // The arguments are joined only to name the failing row in assertion messages.
    for (const std::string& a : c.args) line += a + " ";
    ASSERT_EQ(ParseDaemonArgs(c.args, &command, &error), c.result) << line << error;
    if (c.result != kDaemonArgsOk) {
      EXPECT_FALSE(error.empty()) << line;
      continue;
    }
    EXPECT_EQ(command.mode, c.mode) << line;
    EXPECT_EQ(command.configFile, c.config) << line;
  }
}

TEST(ServiceSettingsTest, ReadsTheServicesSectionsAndNamesAWrongValue) {
  ServiceSettings s;
  std::string error;
  // Keys absent from the text keep ServiceSettings' defaults, as CHANSTAT_CTI_PORT and
  // fontColours[3] show below.
  ASSERT_EQ(ParseServiceSettings("[WEB BOARD]\nENABLED=1\nPORT=9000\n[SERVICE]\nCTI_PORT=49701\nSTATS_SECONDS=15\n"
                                 "VIEWERS=8000\n[MON_TIME]\nTIME=9\n[ALARM]\nQUEUE=5\n[BACKGROUND]\n2=255\n",
                                 &s, &error),
            kServiceSettingsOk)
      << error;
  EXPECT_TRUE(s.board.enabled);
  EXPECT_EQ(s.board.port, 9000);
  EXPECT_EQ(s.ctiPort, 49701);
  EXPECT_EQ(s.chanstatCtiPort, 59401);
  EXPECT_EQ(s.statsSeconds, 15);
  // VIEWERS in [SERVICE] overrides [WEB BOARD]'s cap, and 8000 is accepted although it is above a
  // console's limit of 1000.
  EXPECT_EQ(s.board.maxViewers, 8000) << "a service's cap over the console's";
  EXPECT_EQ(s.workStartHour, 9);
  EXPECT_EQ(s.alarms.queueThreshold, 5);
  EXPECT_EQ(s.backColours[2], 255);
  EXPECT_EQ(s.fontColours[3], 3);

  const struct {
    const char* text;
    const char* named;
  } bad[] = {
      {"[SERVICE]\nCTI_PORT=0\n", "[SERVICE] CTI_PORT=0"},
      {"[SERVICE]\nDB_PORT=abc\n", "[SERVICE] DB_PORT=abc"},
      {"[SERVICE]\nSTATS_SECONDS=5\n", "[SERVICE] STATS_SECONDS=5"},
      {"[SERVICE]\nVIEWERS=10001\n", "[SERVICE] VIEWERS=10001"},
      {"[MON_TIME]\nTIME=24\n", "[MON_TIME] TIME=24"},
      {"[ALARM]\nQUEUE=1000\n", "[ALARM] QUEUE=1000"},
      {"[ALARM]\nSOUND=2\n", "[ALARM] SOUND=2"},
      {"[COLOR]\n4=red\n", "[COLOR] 4=red"},
      {"[WEB BOARD]\nENABLED=1\nPORT=70000\n", "[WEB BOARD] PORT=70000"},
  };
  // Each wrong text is parsed into a struct marked by ctiPort 1234. The parse must fail, name the
  // value as "[SECTION] KEY=value", and leave [SERVICE]'s values untouched even when the fault is
  // in another section. For example, STATS_SECONDS=5 is under the floor of 10, and VIEWERS=10001
  // is one over kServiceMaxViewers.
  for (const auto& b : bad) {
    ServiceSettings kept;
    kept.ctiPort = 1234;
    EXPECT_EQ(ParseServiceSettings(b.text, &kept, &error), kServiceSettingsBad) << b.text;
    EXPECT_NE(error.find(b.named), std::string::npos) << error;
    EXPECT_EQ(kept.ctiPort, 1234) << "nothing taken from a wrong file";
  }
  // A missing file is Unreadable, not Bad, so callers can tell the two apart.
  EXPECT_EQ(ReadServiceSettings("/nonexistent/vantrikd.ini", &s, &error), kServiceSettingsUnreadable);
}

TEST(JournalTest, EachLineCarriesItsPriorityAndStaysOneLine) {
  EXPECT_EQ(JournalLine(3, "DB 연결 ERROR"), "<3>DB 연결 ERROR\n");
  // CR and LF inside a message each become "?", so a message stays on one journal line, while a
  // tab passes through unchanged.
  EXPECT_EQ(JournalLine(4, "a\nb\rc"), "<4>a?b?c\n");
  EXPECT_EQ(JournalLine(6, "tab\tkept"), "<6>tab\tkept\n");
  // Priority 42 is not kept; the line gets priority 6.
  EXPECT_EQ(JournalLine(42, "x"), "<6>x\n");
}

TEST(NotifyTest, SendsTheStateToThePathOrAbstractSocket) {
  const std::string dir = std::filesystem::temp_directory_path() / ("notify-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/notify";
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
  // The test plays the service manager here, with a datagram socket bound at a path that
  // NOTIFY_SOCKET then names.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  setenv("NOTIFY_SOCKET", path.c_str(), 1);
  EXPECT_EQ(Notify("READY=1\nSTATUS=up"), kNotifySent);
  char buf[64] = {};
  // MSG_DONTWAIT makes a missing datagram fail the comparison instead of blocking the test. A
  // failed recv gives an empty string.
  const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "READY=1\nSTATUS=up");
  // A reader that stopped reading: its queue fills, and the sender is told so at once rather
  // than kept waiting (the watchdog's pings come from the service's only loop).
  int sent = 0;
  while (Notify("WATCHDOG=1") == kNotifySent && sent < 100000) ++sent;
  // Reaching the 100000 cap would mean the sends never failed, so the receive queue never filled.
  EXPECT_LT(sent, 100000);
  EXPECT_EQ(Notify("WATCHDOG=1"), kNotifyFailed);
  close(fd);

  // An abstract socket ("@name").
  const std::string name = "vantrikd-test-" + std::to_string(getpid());
  const int afd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un aa{};
  aa.sun_family = AF_UNIX;
  // sun_path[0] stays zero from aa{}, which makes this an abstract address. The name follows that
  // zero byte with no terminating zero.
  std::memcpy(aa.sun_path + 1, name.data(), name.size());
  // The address length counts only the leading zero and the name, and NotifyTo must reach this
  // socket when given "@" plus the name.
  ASSERT_EQ(bind(afd, reinterpret_cast<sockaddr*>(&aa), static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())), 0);
  EXPECT_EQ(NotifyTo("@" + name, "WATCHDOG=1"), kNotifySent);
  const ssize_t m = recv(afd, buf, sizeof buf, MSG_DONTWAIT);
  EXPECT_EQ(std::string(buf, m > 0 ? static_cast<std::size_t>(m) : 0), "WATCHDOG=1");
  close(afd);

  unsetenv("NOTIFY_SOCKET");
  // With NOTIFY_SOCKET unset the result is kNotifyNoSocket, which is distinct from the
  // kNotifyFailed that a relative path gets.
  EXPECT_EQ(Notify("READY=1"), kNotifyNoSocket);
  EXPECT_EQ(NotifyTo("relative/path", "READY=1"), kNotifyFailed);

  // WatchdogUsec returns WATCHDOG_USEC when WATCHDOG_PID is unset, 0 when that pid is another
  // process's, and 0 when the value is not a number.
  setenv("WATCHDOG_USEC", "30000000", 1);
  unsetenv("WATCHDOG_PID");
  EXPECT_EQ(WatchdogUsec(), 30000000);
  setenv("WATCHDOG_PID", "1", 1);
  EXPECT_EQ(WatchdogUsec(), getpid() == 1 ? 30000000 : 0) << "another process's watchdog";
  setenv("WATCHDOG_USEC", "x", 1);
  unsetenv("WATCHDOG_PID");
  EXPECT_EQ(WatchdogUsec(), 0);
  std::filesystem::remove_all(dir);
}

// The board's colours in a program with no GUI application: a system colour is the classic
// desktop's, where asking Qt for the desktop's palette would crash.
TEST(ServiceColoursTest, SystemColoursNeedNoDesktop) {
  EXPECT_EQ(ColourFromWin(kDefaultBackColour), QColor(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(ColourFromWin(static_cast<int>(0xFF000008u)), QColor(0, 0, 0));
  // A plain value is read as 0x00BBGGRR, so 0x2E7D32 gives red 0x32, green 0x7D and blue 0x2E.
  EXPECT_EQ(ColourFromWin(0x2E7D32), QColor(0x32, 0x7D, 0x2E));
}

}  // namespace
}  // namespace vantrik
