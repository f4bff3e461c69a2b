// Splitting command lines into words, and quoting texts so that they split back unchanged.
#include "tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

// Each case is one line for SplitWords. An empty error means the line must split into exactly
// these words; otherwise error is a fragment that the reported reason must contain.
struct SplitCase {
  std::string line;
  std::vector<std::string> words;  // when it splits
  std::string error;               // part of the reason when it does not
};

// The cases cover blank and comment lines, empty quoted words, every escape, backslashes kept as
// they are outside quotes, and each kind of misplaced quote; for example, R"(x "\x4")" fails
// because only one hex digit follows \x.
TEST(ShellTokenizerTest, SplitsLines) {
  const SplitCase cases[] = {
      {"", {}, ""},
      {"   \t ", {}, ""},
      {"get Count", {"get", "Count"}, ""},
      {"  set\tCaption   x  ", {"set", "Caption", "x"}, ""},
      {"set Caption \"two words\"", {"set", "Caption", "two words"}, ""},
      {"call Echo \"\"", {"call", "Echo", ""}, ""},
      {"call Echo \"\" \"\"", {"call", "Echo", "", ""}, ""},
      {"\"quoted command\"", {"quoted command"}, ""},
      {R"(x "a \"q\" b")", {"x", "a \"q\" b"}, ""},
      {R"(x "back\\slash")", {"x", "back\\slash"}, ""},
      {R"(x "\n\r\t")", {"x", "\n\r\t"}, ""},
      {R"(x "\x41\x7f\x00")", {"x", std::string("A\x7f\0", 3)}, ""},
      {R"(set LogPath C:\log\dir)", {"set", "LogPath", "C:\\log\\dir"}, ""},
      {"call Digit 12#", {"call", "Digit", "12#"}, ""},
      {"# a comment", {}, ""},
      {"   # indented comment \"unbalanced", {}, ""},
      {"get \"\xea\xb0\x80 \xeb\x82\x98\"", {"get", "\xea\xb0\x80 \xeb\x82\x98"}, ""},
      {"x \"open", {}, "unterminated quote"},
      {"x \"ends in backslash\\", {}, "unterminated quote"},
      {"x \"", {}, "unterminated quote"},
      {"x ab\"c\"", {}, "double quote inside a word"},
      {"x abc\"", {}, "double quote inside a word"},
      {"x \"ab\"cd", {}, "right after a closing quote"},
      {"x \"ab\"\"cd\"", {}, "right after a closing quote"},
      {R"(x "\q")", {}, "unknown escape \\q"},
      {R"(x "\x8A")", {}, "\\x needs"},
      {R"(x "\x4")", {}, "\\x needs"},
      {R"(x "\xZZ")", {}, "\\x needs"},
  };
  for (const SplitCase& c : cases) {
    // Seeding the vector with "stale" checks that SplitWords replaces its contents, leaving
    // exactly the words on success and nothing on failure.
    std::vector<std::string> words = {"stale"};
    std::string error;
    const bool ok = SplitWords(c.line, &words, &error);
    if (c.error.empty()) {
      EXPECT_TRUE(ok) << c.line << ": " << error;
      EXPECT_EQ(words, c.words) << c.line;
    } else {
      EXPECT_FALSE(ok) << c.line;
      EXPECT_TRUE(words.empty()) << c.line;
      // Only a fragment of each reason is matched, so the full wording can change without
      // rewriting the cases.
      EXPECT_NE(error.find(c.error), std::string::npos) << c.line << ": " << error;
    }
  }
}

// Quote must produce the exact expected spelling, with control bytes as upper-case \xHH. The
// quoted form, placed after a leading word, must then split back to the original text, so the
// printer and the reader agree on every escape.
TEST(ShellTokenizerTest, QuotesWithTheEscapesItReads) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"two words", "\"two words\""},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir", R"("C:\\dir")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("\x01\x1f\x7f\0", 4), R"("\x01\x1F\x7F\x00")"},
      {"\xea\xb0\x80", "\"\xea\xb0\x80\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quote(c.text), c.quoted);
    std::vector<std::string> words;
    std::string error;
    ASSERT_TRUE(SplitWords("x " + Quote(c.text), &words, &error)) << error;
    EXPECT_EQ(words, (std::vector<std::string>{"x", c.text}));
  }
}

}  // namespace
}  // namespace shell
