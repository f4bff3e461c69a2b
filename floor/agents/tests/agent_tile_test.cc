// Agent tiles: the state texts, the tile's mini-HTML and the colour rule.
#include <gtest/gtest.h>

#include "agents/agent_tile.h"
#include "codepage.h"

namespace vantrik {
namespace {

// Converts a UTF-8 literal to CP949 and fails the test if the conversion fails.
std::string Cp(const char* utf8) {
  std::string out;
  EXPECT_TRUE(platform::Utf8ToCp949(utf8, &out));
  return out;
}

// The reverse of Cp, so expected values can be written as UTF-8 literals.
std::string Utf8(const std::string& cp949) {
  std::string out;
  EXPECT_TRUE(platform::Cp949ToUtf8(cp949, &out));
  return out;
}

TEST(AgentTileTest, EveryStateCodeHasItsText) {
  const struct {
    int code;
    const char* text;
  } table[] = {
      {0, "로그아웃"},  {1, "로그인"},     {2, "로그인"},     {3, "상담대기"},   {4, "상담중"},
      {5, "통화중"},    {6, "통화중"},     {7, "링울림"},     {8, "OB상담중"},   {11, "휴식"},
      {12, "식사"},     {13, "화장실"},    {14, "부재중"},    {15, "업무처리"},  {16, "상담기록"},
      {17, "OB상담모드"}, {18, "업무처리"}, {21, "내선통화중"}, {22, "OB상담중"}, {23, "OB상담중"},
      {24, "OB상담중"}, {31, "폰연결끊김"},
  };
  // Codes 2, 6, 18 and 22 to 24 share their text with another code.
  for (const auto& row : table) EXPECT_EQ(Utf8(CTIStateCodeToString(row.code)), row.text) << row.code;
  // These cover gaps inside 0..31, codes past 31 and negative codes, all of which land in the
  // unknown slot.
  for (int code : {9, 10, 19, 20, 25, 30, 32, 1000, -1, -32768, 2147483647}) {
    EXPECT_EQ(Utf8(CTIStateCodeToString(code)), "알수없는상태값") << code;
  }
}

TEST(AgentTileTest, TheTileTextAsTheGridShowsIt) {
  RAgentState a;
  a.AgentId = "a100";
  a.AgentName = Cp("김민준");
  a.GroupName = Cp("고객상담팀");
  a.Extension = "3101";
  a.State = 11;
  a.KeepTime = 75;
  // A keep time of 75 seconds shows as 00:01:15, and the plain-ASCII ID and extension pass through
  // unchanged.
  EXPECT_EQ(Utf8(AgentCellText(a)),
            "<BR>    <B>그룹[고객상담팀]</B><BR><BR>    상담원[<B>a100 (김민준)</B>]<BR>    내    선[3101]"
            "<BR>    상    태[<B>휴식</B>]<BR>                 [00:01:15]");
}

TEST(AgentTileTest, TextsFromOutsideAreNeverMarkup) {
  RAgentState a;
  a.AgentId = "<B>x";
  a.AgentName = "<img src=x onerror=alert(1)>";
  a.GroupName = "R&D";
  a.Extension = "</B><BR>";
  const std::string text = AgentCellText(a);
  // Every < and > from the ID and the name becomes an entity, while the space and parentheses
  // between them come from the template.
  EXPECT_NE(text.find("&lt;B&gt;x (&lt;img src=x onerror=alert(1)&gt;)"), std::string::npos) << text;
  EXPECT_NE(text.find("R&amp;D"), std::string::npos);
  EXPECT_NE(text.find("[&lt;/B&gt;&lt;BR&gt;]"), std::string::npos);
  // The Korean text around the markup characters is left as it was.
  EXPECT_EQ(EscapeMiniHtml(Cp("한글<&>")), Cp("한글&lt;&amp;&gt;"));
}

// States such as 링울림 and 상담기록 contain no listed word and get -1. In the last two cases 휴식 (4) is
// tested before 통화중 (8), and 로그인 (1) before 휴식.
TEST(AgentTileTest, ColourPairByTheFirstStateWordInTheWholeText) {
  const struct {
    const char* text;
    int pair;
  } cases[] = {
      {"상태[로그아웃]", 0}, {"상태[로그인]", 1},   {"상태[업무처리]", 2}, {"상태[상담대기]", 3},
      {"상태[휴식]", 4},     {"상태[식사]", 5},     {"상태[화장실]", 6},   {"상태[부재중]", 7},
      {"상태[통화중]", 8},   {"상태[상담중]", 8},   {"상태[OB상담중]", 8}, {"상태[내선통화중]", 8},
      {"상태[링울림]", -1},  {"상태[상담기록]", -1}, {"상태[OB상담모드]", -1}, {"상태[폰연결끊김]", -1},
      {"상태[알수없는상태값]", -1},
      // A name holding a state word selects its pair, and the list order decides.
      {"상담원[a1 (휴식왕)] 상태[통화중]", 4},
      {"그룹[로그인팀] 상태[휴식]", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentCellPair(c.text), c.pair) << c.text;
}

}  // namespace
}  // namespace vantrik
