// The desk's settings file: what a hand-edited file gives, and that nothing in it can make the
// desk fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "session/desk_settings.h"

namespace desk {
namespace {

// Section and key names match in any case ("[wrap up]", "state"), and CRLF line ends and ";"
// comment lines are read. Codes come out in the order of their numbers, not the file: 10, 2, 1
// gives 1, 2, 10. A code with an empty value ("3=") is left out without a problem.
TEST(DeskSettingsTest, AFileGivesItsWrapUpAndCodesInNumberOrder) {
  std::vector<std::string> problems;
  const DeskSettings s = ParseDeskSettings(
      "; the desk\r\n[wrap up]\r\nWRAPUP_SECONDS = 45\r\nstate=18\r\n"
      "[WRAP UP CODES]\r\n10=기타\r\n2=재통화 필요\r\n1=상담 완료\r\n3=\r\n",
      &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.wrapUpSeconds, 45);
  EXPECT_EQ(s.wrapUpState, 18);
  EXPECT_EQ(s.wrapUpCodes, (std::vector<std::string>{"상담 완료", "재통화 필요", "기타"}));
}

// Each case gives the values the parse should end with and how many problems it should report. The
// defaults are 0 seconds, state 15 and five codes.
TEST(DeskSettingsTest, AValueThatCannotBeUsedIsSaidAndItsDefaultTaken) {
  struct Case {
    const char* text;
    int seconds, state;
    std::size_t codes;  // how many codes are offered
    std::size_t problems;
  };
  // Each refused key counts once: "3601" seconds and "STATE=3" give two problems, and a
  // twenty-digit number gives one instead of overflowing. A code with a tab is refused alone,
  // leaving only "ok" (one code). A list whose every code is refused, such as one 41-digit code,
  // falls back to all five defaults.
  const Case cases[] = {
      {"", 0, 15, 5, 0},
      {"[WRAP UP]\nWRAPUP_SECONDS=-1\n", 0, 15, 5, 1},
      {"[WRAP UP]\nWRAPUP_SECONDS=3601\nSTATE=3\n", 0, 15, 5, 2},
      {"[WRAP UP]\nWRAPUP_SECONDS=ten\nSTATE=0x0F\n", 0, 15, 5, 1},
      {"[WRAP UP]\nWRAPUP_SECONDS=99999999999999999999\n", 0, 15, 5, 1},
      {"[WRAP UP CODES]\n1=a\tb\n2=ok\n", 0, 15, 1, 1},
      {"[WRAP UP CODES]\n1=\xff\xfe\n", 0, 15, 5, 1},
      {"[WRAP UP CODES]\n1=\xc0\xaf\n", 0, 15, 5, 1},
      {"[WRAP UP CODES]\n1=12345678901234567890123456789012345678901\n", 0, 15, 5, 1},
      {"[WRAP UP CODES]\n1=\xc2\x85\n", 0, 15, 5, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    const DeskSettings s = ParseDeskSettings(c.text, &problems);
    EXPECT_EQ(s.wrapUpSeconds, c.seconds) << c.text;
    EXPECT_EQ(s.wrapUpState, c.state) << c.text;
    EXPECT_EQ(s.wrapUpCodes.size(), c.codes) << c.text;
    EXPECT_EQ(problems.size(), c.problems) << c.text;
  }
  // Only the first thirty codes are offered.
  std::string many = "[WRAP UP CODES]\n";
  // Codes 1 to 99 are all usable, so only the bound limits the list to kMaxWrapUpCodes.
  for (int i = 1; i <= 99; ++i) many += std::to_string(i) + "=c" + std::to_string(i) + "\n";
  std::vector<std::string> problems;
  EXPECT_EQ(ParseDeskSettings(many, &problems).wrapUpCodes.size(), kMaxWrapUpCodes);
}

// XDG_CONFIG_HOME and XDG_CONFIG_DIRS point the lookup at a temporary tree named by the process
// ID. The dirs list puts a relative entry and a missing folder before the one that will hold a
// file, so the lookup must pass over both.
TEST(DeskSettingsTest, FilesAreFoundAndBoundedAndAMissingOneIsNoProblem) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("desk_settings_" + std::to_string(getpid()));
  // Removed first, so a tree left by an earlier run with the same process ID cannot supply a file.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "user/vantrik");
  std::filesystem::create_directories(dir / "sys/vantrik");
  setenv("XDG_CONFIG_HOME", (dir / "user").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", ("relative:" + (dir / "none").string() + ":" + (dir / "sys").string()).c_str(), 1);
  // No file anywhere: the user's path, and reading it gives the defaults quietly.
  EXPECT_EQ(DeskSettingsPath(), (dir / "user/vantrik/vantrik-agent.ini").string());
  std::vector<std::string> problems;
  // A missing file loads as the defaults and adds no problem.
  EXPECT_EQ(LoadDeskSettings(DeskSettingsPath(), &problems).wrapUpCodes, DefaultWrapUpCodes());
  EXPECT_TRUE(problems.empty());
  // The system's file, until the user has one.
  std::ofstream(dir / "sys/vantrik/vantrik-agent.ini") << "[WRAP UP]\nWRAPUP_SECONDS=20\n";
  EXPECT_EQ(DeskSettingsPath(), (dir / "sys/vantrik/vantrik-agent.ini").string());
  EXPECT_EQ(LoadDeskSettings(DeskSettingsPath(), &problems).wrapUpSeconds, 20);
  // Written after the system's file, the user's file wins: the load gives 30, not 20.
  std::ofstream(dir / "user/vantrik/vantrik-agent.ini") << "[WRAP UP]\nWRAPUP_SECONDS=30\n";
  EXPECT_EQ(LoadDeskSettings(DeskSettingsPath(), &problems).wrapUpSeconds, 30);
  // `problems` is shared by every load here, so this checks that none of the three loads added
  // one.
  EXPECT_TRUE(problems.empty());
  // A file too large, or a folder, is said and not read.
  {
    std::ofstream big(dir / "big.ini");
    // kMaxDeskSettingsBytes semicolons after a usable key put the file over the limit. The whole
    // file is refused, so its WRAPUP_SECONDS=30 is not taken and the seconds stay at 0.
    big << "[WRAP UP]\nWRAPUP_SECONDS=30\n" << std::string(kMaxDeskSettingsBytes, ';');
  }
  EXPECT_EQ(LoadDeskSettings((dir / "big.ini").string(), &problems).wrapUpSeconds, 0);
  EXPECT_EQ(LoadDeskSettings(dir.string(), &problems).wrapUpSeconds, 0);
  // Exactly the oversize file and the folder added one problem each, since the loads before them
  // added none.
  EXPECT_EQ(problems.size(), 2u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace desk

namespace desk {
namespace {

// Field labels come from [CALLER DATA] for fields 1 to 16. An unlabelled field gets a numbered
// label, and so does 17, whose line is passed over without a problem. [SCREEN POP] takes its ON
// value in any case.
TEST(DeskSettingsTest, CallerDataLabelsScreenPopAndHistoryDays) {
  std::vector<std::string> problems;
  const DeskSettings s = ParseDeskSettings(
      "[CALLER DATA]\n1=고객명\n3=등급\n17=넘침\n"
      "[SCREEN POP]\nURL=https://crm.example/customer?tel={ANI}&id={CALLID}&d1={DATA1}\non=ring\n"
      "[HISTORY]\nDAYS=30\n",
      &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(CallerDataLabel(s, 1), "고객명");
  EXPECT_EQ(CallerDataLabel(s, 2), "정보 2");
  EXPECT_EQ(CallerDataLabel(s, 3), "등급");
  EXPECT_EQ(CallerDataLabel(s, 4), "정보 4");
  EXPECT_EQ(CallerDataLabel(s, 17), "정보 17") << "only the ring's sixteen fields are labelled";
  EXPECT_EQ(s.screenPopUrl, "https://crm.example/customer?tel={ANI}&id={CALLID}&d1={DATA1}");
  EXPECT_EQ(s.screenPopWhen, ScreenPopWhen::kRing);
  EXPECT_EQ(s.historyDays, 30);

  // With an empty text come the defaults: no URL, a pop at the answer, 365 days of history, and
  // numbered labels.
  const DeskSettings d = ParseDeskSettings("", &problems);
  EXPECT_TRUE(d.screenPopUrl.empty()) << "no screen pop unless asked for";
  EXPECT_EQ(d.screenPopWhen, ScreenPopWhen::kAnswer);
  EXPECT_EQ(d.historyDays, 365);
  EXPECT_EQ(CallerDataLabel(d, 1), "정보 1");
}

// Each case holds one unusable value: a tab, a label over 20 characters, a URL without http or
// https, an unknown ON, or days of 0, over 3650, or not a number. Each must give exactly one
// problem and leave every other value at its default.
TEST(DeskSettingsTest, UnusableCallerDataScreenPopAndHistoryValuesAreSaid) {
  struct Case {
    const char* text;
    std::size_t problems;
  } cases[] = {
      {"[CALLER DATA]\n1=a\tb\n", 1},
      {"[CALLER DATA]\n2=123456789012345678901\n", 1},
      {"[SCREEN POP]\nURL=javascript:alert(1)\n", 1},
      {"[SCREEN POP]\nURL=https://crm.example/\nON=HANGUP\n", 1},
      {"[HISTORY]\nDAYS=0\n", 1},
      {"[HISTORY]\nDAYS=3651\n", 1},
      {"[HISTORY]\nDAYS=year\n", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    const DeskSettings s = ParseDeskSettings(c.text, &problems);
    EXPECT_EQ(problems.size(), c.problems) << c.text;
    EXPECT_EQ(s.historyDays, 365) << c.text;
    EXPECT_EQ(s.screenPopWhen, ScreenPopWhen::kAnswer) << c.text;
    // Only the HANGUP case has a usable URL, and it is kept, because only its ON value is refused.
    EXPECT_TRUE(s.screenPopUrl.empty() || std::string(c.text).find("HANGUP") != std::string::npos) << c.text;
    EXPECT_EQ(CallerDataLabel(s, 1), "정보 1") << c.text;
    EXPECT_EQ(CallerDataLabel(s, 2), "정보 2") << c.text;
  }
}

}  // namespace
}  // namespace desk
