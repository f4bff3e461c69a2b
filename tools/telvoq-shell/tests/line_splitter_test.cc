// Input arriving in pieces becomes whole lines; overlong lines are reported once and skipped.
#include "line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

// Every line available after feeding `pieces` (and finishing when `finish`); an overlong line
// shows as "<overlong>".
std::vector<std::string> Split(const std::vector<std::string>& pieces, bool finish) {
  // Draining after every Feed shows lines as soon as they are complete, the way the shell's loop
  // takes them.
  LineSplitter s;
  std::vector<std::string> lines;
  auto drain = [&] {
    while (auto line = s.Next()) lines.push_back(line->overlong ? "<overlong>" : line->text);
  };
  for (const std::string& p : pieces) {
    s.Feed(p);
    drain();
  }
  if (finish) {
    s.Finish();
    drain();
  }
  return lines;
}

TEST(ShellLineSplitterTest, CutsLines) {
  // A line of exactly kMaxLineBytes is accepted. One byte more makes it overlong: it is reported
  // once, whatever pieces it arrives in, even before its newline or without Finish, and the rest
  // up to the newline is dropped. "\r\n" ends a line even when split across feeds, but a lone "\r"
  // stays in the text.
  const std::string big(kMaxLineBytes, 'a');
  const struct {
    std::vector<std::string> pieces;
    bool finish;
    std::vector<std::string> lines;
  } cases[] = {
      {{}, true, {}},
      {{"get x\n"}, false, {"get x"}},
      {{"get x"}, false, {}},
      {{"get x"}, true, {"get x"}},
      {{"ge", "t ", "x\nqu", "it\n"}, false, {"get x", "quit"}},
      {{"a\r\nb\r\n"}, false, {"a", "b"}},
      {{"a\r", "\n"}, false, {"a"}},
      {{"\n\n"}, false, {"", ""}},
      {{"a\rb\n"}, false, {"a\rb"}},
      {{big + "\n"}, false, {big}},
      {{big + "b\nnext\n"}, false, {"<overlong>", "next"}},
      {{big, "b", "more", "\nnext\n"}, false, {"<overlong>", "next"}},
      {{big + "b"}, true, {"<overlong>"}},
      {{big + "b", "c"}, false, {"<overlong>"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Split(c.pieces, c.finish), c.lines) << testing::PrintToString(c.pieces).substr(0, 80);
}

// A second Finish must not produce another line, such as an empty one.
TEST(ShellLineSplitterTest, FinishingTwiceAddsNothing) {
  LineSplitter s;
  s.Feed("last");
  s.Finish();
  s.Finish();
  ASSERT_TRUE(s.Next().has_value());
  EXPECT_FALSE(s.Next().has_value());
}

}  // namespace
}  // namespace shell
