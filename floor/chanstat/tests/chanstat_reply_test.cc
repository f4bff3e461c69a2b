// The channel-status reply: header length, item splitting and the parse into a channel table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chanstat/chanstat_reply.h"
#include "codepage.h"

namespace vantrik {
namespace {

std::string Cp(const char* utf8) {
  std::string out;
  EXPECT_TRUE(platform::Utf8ToCp949(utf8, &out));
  return out;
}

TEST(ChanstatBodyLength, ReadsOffsetsFiveToNine) {
  struct Case {
    std::string header;
    int want;
  } cases[] = {
      {"ABCDE00120", 120},
      {"ABCDE  120", 120},    // blanks before the digits
      {"ABCDE120  ", 120},    // and after
      {"ABCDE 1 2 ", 12},     // blanks anywhere are removed
      {"ABCDEabcde", 0},      // no number
      {"ABCDE     ", 0},
      {"ABCDE-0005", 0},      // a negative length reads nothing
      {std::string("ABCDE12\0" "99", 10), 12},  // the header ends at its NUL
      {"ABC", 0},
      {"ABCDE2024099999", 20240},  // only five characters count
  };
  for (const Case& c : cases) EXPECT_EQ(ChanstatBodyLength(c.header), c.want) << c.header;
}

TEST(ChanstatSplit, FollowsTheSeparatorRules) {
  struct Case {
    std::string body;
    std::vector<std::string> items;
  } cases[] = {
      {"a~b~c", {"a", "b", "c"}},
      {"a~~b", {"a", "b"}},                 // empty item: nothing
      {"~a~b~", {"a", "b"}},                // separators at both ends
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"  a  ~ b", {"a  ", "b"}},           // leading blanks go, trailing stay
      {"'x~y'~z", {"'x~y'", "z"}},          // quotes keep separators and themselves
      {"\"p~'q\"~r", {"\"p~'q\"", "r"}},
      {"'open~to~end", {"'open~to~end"}},   // an unclosed quote runs to the end
      {std::string("a~b\0~c", 6), {"a", "b"}},  // the body ends at NUL
      {"   ~  ~", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> got = SplitChanstatBody(c.body);
    std::vector<std::string> strs(got.begin(), got.end());
    EXPECT_EQ(strs, c.items) << c.body;
  }
}

TEST(ChanstatNumber, DecimalOrZero) {
  EXPECT_EQ(ChanstatNumber("65"), 65);
  EXPECT_EQ(ChanstatNumber("-3"), -3);
  EXPECT_EQ(ChanstatNumber("+7"), 7);
  EXPECT_EQ(ChanstatNumber("12 "), 0);
  EXPECT_EQ(ChanstatNumber("x1"), 0);
  EXPECT_EQ(ChanstatNumber("-"), 0);
  EXPECT_EQ(ChanstatNumber("99999999999"), 0);
  EXPECT_EQ(ChanstatNumber("2147483647"), 2147483647);
  EXPECT_EQ(ChanstatNumber("-2147483648"), -2147483647 - 1);
}

class ParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.resize(242);
    for (int n = 1; n <= 240; ++n) {
      table_[static_cast<std::size_t>(n)] = {n, 0, 0, "init", "info"};
    }
  }
  ChannelTable table_;
  ChannelCounts counts_;
  int shown_ = 240;
};

TEST_F(ParseTest, TwoChannels) {
  const std::string body = Cp("1~0~12~대기중~-~2~3~65~Makecall~x");
  EXPECT_EQ(ParseChanstatBody(body, &table_, &counts_, &shown_), 10);
  EXPECT_EQ(table_[1].ChannelNo, 1);
  EXPECT_EQ(table_[1].State, 0);
  EXPECT_EQ(table_[1].Seconds, 12);
  EXPECT_EQ(table_[1].StateText, Cp("대기중"));
  EXPECT_EQ(table_[1].InfoText, "-");
  EXPECT_EQ(table_[2].ChannelNo, 2);
  EXPECT_EQ(table_[2].State, 3);
  EXPECT_EQ(table_[2].Seconds, 65);
  EXPECT_EQ(table_[2].StateText, "Makecall");
  EXPECT_EQ(table_[2].InfoText, "x");
  EXPECT_EQ(counts_.idle, 1);
  EXPECT_EQ(counts_.busy, 1);
  EXPECT_EQ(counts_.ready + counts_.block, 0);
  EXPECT_EQ(shown_, 3);
  // Entries the reply does not reach keep what they had.
  EXPECT_EQ(table_[3].StateText, "init");
}

TEST_F(ParseTest, EmptyItemShiftsTheRestLeft) {
  const std::string body = Cp("1~0~~대기중~-~2~3~65~Makecall~x");
  ParseChanstatBody(body, &table_, &counts_, &shown_);
  EXPECT_EQ(table_[1].Seconds, 0);  // "대기중" is not a number
  EXPECT_EQ(table_[1].StateText, "-");
  EXPECT_EQ(table_[1].InfoText, "2");
  EXPECT_EQ(table_[2].ChannelNo, 3);
  EXPECT_EQ(table_[2].State, 65);   // stored, counted nowhere
  EXPECT_EQ(counts_.idle, 1);
  EXPECT_EQ(counts_.busy, 0);
  EXPECT_EQ(shown_, 3);
}

TEST_F(ParseTest, AllIdleKeepsTheShownCount) {
  shown_ = 17;
  ParseChanstatBody("1~0~1~a~b~2~0~1~c~d", &table_, &counts_, &shown_);
  EXPECT_EQ(shown_, 17);
  EXPECT_EQ(counts_.idle, 2);
}

TEST_F(ParseTest, CountsEachStateAndTheLastNonIdleEntry) {
  ParseChanstatBody("1~1~0~a~b~2~2~0~a~b~3~3~0~a~b~4~0~0~a~b~5~7~0~a~b~6~0~0~a~b", &table_, &counts_, &shown_);
  EXPECT_EQ(counts_.ready, 1);
  EXPECT_EQ(counts_.block, 1);
  EXPECT_EQ(counts_.busy, 1);
  EXPECT_EQ(counts_.idle, 2);
  EXPECT_EQ(shown_, 6);  // entry 5 (state 7) is the last non-idle one
}

TEST_F(ParseTest, GroupsBeyondTheTableAreIgnored) {
  std::string body;
  for (int n = 1; n <= 300; ++n) body += std::to_string(n) + "~1~5~s~i~";
  ChannelTable small(122);  // an IVR table: entries 1..121
  int shown = 120;
  EXPECT_EQ(ParseChanstatBody(body, &small, &counts_, &shown), 1500);
  EXPECT_EQ(small.size(), 122u);
  EXPECT_EQ(small[121].ChannelNo, 121);
  EXPECT_EQ(counts_.ready, 121);
  EXPECT_EQ(shown, 122);
}

TEST_F(ParseTest, TruncatedGroupFillsWhatItHas) {
  ParseChanstatBody("9~2~30", &table_, &counts_, &shown_);
  EXPECT_EQ(table_[1].ChannelNo, 9);
  EXPECT_EQ(table_[1].Seconds, 30);
  EXPECT_EQ(table_[1].StateText, "init");
  EXPECT_EQ(counts_.block, 1);
}

}  // namespace
}  // namespace vantrik
