// The grid's mini-HTML read into what a tile draws: lines of runs, each run one stretch of
// text in one weight. "<BR>" ends a line, "<B>" and "</B>" switch bold on and off (tags in
// any letter case), "&lt;" "&gt;" "&amp;" are the characters they name; every other
// character, markup-like or not, is text. A line feed, a carriage return (or the pair) and
// the Unicode line and paragraph separators in a text from outside end a line too, as they
// always have in these tiles. Qt Core only; the caller owns what it gets back.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace vantrik {

struct TileRun {
  QString text;  // never empty
  bool bold = false;
};

struct TileLine {
  // In order; neighbouring runs differ in weight.
  std::vector<TileRun> runs;
  // The weight in force at the break that ends the line: an empty line is as tall as that
  // weight's font. False on the last line, which no break ends.
  bool breakBold = false;
};

// At least one line, even for an empty text.
std::vector<TileLine> ParseTileMarkup(QStringView text);

// The lines' texts joined by "\n": the tile as it reads.
QString TilePlainText(const std::vector<TileLine>& lines);

}  // namespace vantrik
