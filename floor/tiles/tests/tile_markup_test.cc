// The tiles' mini-HTML as the grid reads it: which stretches are bold, where lines break,
// which entities become characters, and that everything else stays text.
#include <gtest/gtest.h>

#include <string>

#include "tiles/tile_markup.h"

namespace vantrik {
namespace {

// The lines one per "\n", each run in order, bold runs in braces: "  {001}. 대기중".
std::string Runs(const std::vector<TileLine>& lines) {
  std::string out;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    if (l > 0) out += '\n';
    for (const TileRun& run : lines[l].runs) {
      EXPECT_FALSE(run.text.isEmpty());
      const std::string text = run.text.toStdString();
      out += run.bold ? "{" + text + "}" : text;
    }
  }
  return out;
}

TEST(TileMarkupTest, RunsAndLinesOfTileTexts) {
  const struct {
    const char* text;
    const char* runs;
  } table[] = {
      // The tiles as the console writes them.
      {"<BR>  <B>001</B>. 대기중 ...<BR>       [00:00:00]<BR>       --No Information--",
       "\n  {001}. 대기중 ...\n       [00:00:00]\n       --No Information--"},
      {"<BR>    <B>그룹[고객상담팀]</B><BR><BR>    상담원[<B>a100 (김민준)</B>]<BR>    내    선[3101]"
       "<BR>    상    태[<B>휴식</B>]<BR>                 [00:01:15]",
       "\n    {그룹[고객상담팀]}\n\n    상담원[{a100 (김민준)}]\n    내    선[3101]\n    상    태[{휴식}]\n"
       "                 [00:01:15]"},
      // Texts from outside, escaped by the agent tile: the characters, never markup.
      {"상담원[<B>&lt;B&gt;a1 (&lt;img src=x onerror=alert(1)&gt;)</B>]",
       "상담원[{<B>a1 (<img src=x onerror=alert(1)>)}]"},
      {"그룹[R&amp;D &lt;BR&gt;]", "그룹[R&D <BR>]"},
      {"[&amp;lt;9]", "[&lt;9]"},
      // Markup-like text that is no tag or entity of the grid's is text.
      {"<img src=x> <b >x <BR <I>i</I> &nbsp; &lt &LT; &#60; R&D", "<img src=x> <b >x <BR <I>i</I> &nbsp; &lt &LT; &#60; R&D"},
      {"x<", "x<"},
      {"&", "&"},
      // Tags in any letter case.
      {"a<br>b<Br>c", "a\nb\nc"},
      {"<b>x</b>y", "{x}y"},
      // Bold switches: a second "<B>", a "</B>" with nothing open, an empty bold stretch.
      {"<B><B>x</B>y</B>z", "{x}yz"},
      {"</B>a<B></B>b", "ab"},
      {"<B>a<BR>b</B>c", "{a}\n{b}c"},
      // Empty lines, a text that ends with a break, and no text at all.
      {"a<BR><BR>b", "a\n\nb"},
      {"a<BR>", "a\n"},
      {"", ""},
      // Line ends inside a text from outside break the line, a CR LF pair once.
      {"a\r\nb\rc\nd", "a\nb\nc\nd"},
      {"a\r\n\r\nb", "a\n\nb"},
      {"a\xe2\x80\xa8" "b\xe2\x80\xa9" "c", "a\nb\nc"},
      // Other control characters stay in the text.
      {"a\tb\x0b" "c", "a\tb\x0b" "c"},
  };
  for (const auto& row : table) {
    const QString text = QString::fromUtf8(row.text);
    const std::vector<TileLine> lines = ParseTileMarkup(text);
    EXPECT_EQ(Runs(lines), row.runs) << row.text;
    // The plain text is the runs without the braces.
    std::string plain = row.runs;
    std::erase(plain, '{');
    std::erase(plain, '}');
    EXPECT_EQ(TilePlainText(lines).toStdString(), plain) << row.text;
  }
}

TEST(TileMarkupTest, ABreakKeepsTheWeightInForceForTheEmptyLinesHeight) {
  const std::vector<TileLine> lines = ParseTileMarkup(u"<B>a<BR><BR></B>b<BR>c");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].breakBold);
  EXPECT_TRUE(lines[1].breakBold);  // the empty line between two bold breaks
  EXPECT_FALSE(lines[2].breakBold);
  EXPECT_FALSE(lines[3].breakBold);  // the last line: no break ends it
}

}  // namespace
}  // namespace vantrik
