// Command lines (as words) to commands: forms, counts and seconds.
#include "command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

// One table row. The parsed fields are compared only when ok is true; a command kind that does not
// use a field expects it empty or zero.
struct CommandCase {
  std::vector<std::string> words;
  bool ok;
  CommandKind kind;
  std::string name;
  std::vector<std::string> args;
  double seconds;
  std::string error;  // part of the reason when not ok
};

// The keyword matches regardless of case ("SET", "Pump"). An empty quoted word stays an argument.
// Wait without seconds takes kDefaultWaitSeconds. Seconds must be a plain non-negative decimal:
// ".5" passes, while "-1", "1e3", "inf", "nan", ".", "1.2.3" and the too-large "1000001" fail.
TEST(ShellCommandTest, ParsesEachForm) {
  const CommandCase cases[] = {
      {{}, true, CommandKind::kNone, "", {}, 0, ""},
      {{"set", "ServerIP", "10.0.0.1"}, true, CommandKind::kSet, "ServerIP", {"10.0.0.1"}, 0, ""},
      {{"SET", "x", ""}, true, CommandKind::kSet, "x", {""}, 0, ""},
      {{"get", "AgentID"}, true, CommandKind::kGet, "AgentID", {}, 0, ""},
      {{"call", "Login"}, true, CommandKind::kCall, "Login", {}, 0, ""},
      {{"call", "Add", "1", "two words"}, true, CommandKind::kCall, "Add", {"1", "two words"}, 0, ""},
      {{"wait", "onLoginOk"}, true, CommandKind::kWait, "onLoginOk", {}, kDefaultWaitSeconds, ""},
      {{"wait", "onLoginOk", "2.5"}, true, CommandKind::kWait, "onLoginOk", {}, 2.5, ""},
      {{"wait", "e", "0"}, true, CommandKind::kWait, "e", {}, 0, ""},
      {{"Pump", ".5"}, true, CommandKind::kPump, "", {}, 0.5, ""},
      {{"pump", "3"}, true, CommandKind::kPump, "", {}, 3, ""},
      {{"members"}, true, CommandKind::kMembers, "", {}, 0, ""},
      {{"quit"}, true, CommandKind::kQuit, "", {}, 0, ""},
      {{"frob"}, false, CommandKind::kNone, "", {}, 0, "unknown command \"frob\""},
      {{"set", "x"}, false, CommandKind::kNone, "", {}, 0, "usage: set NAME VALUE"},
      {{"set", "x", "1", "2"}, false, CommandKind::kNone, "", {}, 0, "usage: set NAME VALUE"},
      {{"get"}, false, CommandKind::kNone, "", {}, 0, "usage: get NAME"},
      {{"call"}, false, CommandKind::kNone, "", {}, 0, "usage: call NAME"},
      {{"wait"}, false, CommandKind::kNone, "", {}, 0, "usage: wait EVENT"},
      {{"wait", "e", "1", "2"}, false, CommandKind::kNone, "", {}, 0, "usage: wait EVENT"},
      {{"wait", "e", "-1"}, false, CommandKind::kNone, "", {}, 0, "not a number of seconds"},
      {{"wait", "e", "1e3"}, false, CommandKind::kNone, "", {}, 0, "not a number of seconds"},
      {{"pump"}, false, CommandKind::kNone, "", {}, 0, "usage: pump SECONDS"},
      {{"pump", "inf"}, false, CommandKind::kNone, "", {}, 0, "not a number of seconds"},
      {{"pump", "nan"}, false, CommandKind::kNone, "", {}, 0, "not a number of seconds"},
      {{"pump", "."}, false, CommandKind::kNone, "", {}, 0, "not a number of seconds"},
      {{"pump", "1.2.3"}, false, CommandKind::kNone, "", {}, 0, "not a number of seconds"},
      {{"pump", "1000001"}, false, CommandKind::kNone, "", {}, 0, "not a number of seconds"},
      {{"members", "x"}, false, CommandKind::kNone, "", {}, 0, "usage: members"},
      {{"quit", "now"}, false, CommandKind::kNone, "", {}, 0, "usage: quit"},
  };
  for (const CommandCase& c : cases) {
    // Keyword plus word count, for example "wait/3", tells failure messages which row failed.
    const std::string label = c.words.empty() ? "(empty)" : c.words[0] + "/" + std::to_string(c.words.size());
    Command cmd;
    std::string error;
    const bool ok = ParseCommand(c.words, &cmd, &error);
    // Stops at the first wrong verdict, since the remaining fields would mean nothing for that
    // row.
    ASSERT_EQ(ok, c.ok) << label << ": " << error;
    if (!ok) {
      // The reason is matched as a substring, so the message may carry more, such as the offending
      // word.
      EXPECT_NE(error.find(c.error), std::string::npos) << label << ": " << error;
      continue;
    }
    EXPECT_EQ(cmd.kind, c.kind) << label;
    EXPECT_EQ(cmd.name, c.name) << label;
    EXPECT_EQ(cmd.args, c.args) << label;
    // ".5" is checked against 0.5 with a tolerance of a few units in the last place rather than
    // exact equality.
    EXPECT_DOUBLE_EQ(cmd.seconds, c.seconds) << label;
  }
}

}  // namespace
}  // namespace shell
