// Fuzzes the grid's reading of a tile's mini-HTML, whose texts carry a channel-status server's
// state and information texts as they came. The input's bytes are UTF-16 code units, any of
// them. Nothing may read outside the text; runs are never empty and neighbours differ in
// weight; a text from outside, escaped as the agent tiles escape it and placed inside a tile's
// markup, reads back as that text, in one run of the weight around it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QString>

#include "tiles/tile_markup.h"

namespace {

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "tile_markup_fuzz: broken: %s\n", what);
    std::abort();
  }
}

void CheckShape(const std::vector<vantrik::TileLine>& lines, qsizetype textSize) {
  Check(!lines.empty(), "at least one line");
  Check(!lines.back().breakBold, "no break ends the last line");
  qsizetype chars = 0;
  for (const vantrik::TileLine& line : lines) {
    for (std::size_t i = 0; i < line.runs.size(); ++i) {
      Check(!line.runs[i].text.isEmpty(), "runs are never empty");
      Check(i == 0 || line.runs[i].bold != line.runs[i - 1].bold, "neighbouring runs differ in weight");
      chars += line.runs[i].text.size();
    }
  }
  Check(chars <= textSize, "no more characters than the text has");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    text[static_cast<qsizetype>(i / 2)] = QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  CheckShape(vantrik::ParseTileMarkup(text), text.size());

  // The same units as a text from outside: line ends taken out (they break the line by
  // design), "<", ">" and "&" escaped, inside a bold stretch between two lines.
  QString outside = text;
  outside.remove(QLatin1Char('\r'));
  outside.remove(QLatin1Char('\n'));
  outside.remove(QChar(QChar::LineSeparator));
  outside.remove(QChar(QChar::ParagraphSeparator));
  QString escaped = outside;
  escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  const QString tile = QLatin1String("<BR>[<B>") + escaped + QLatin1String("</B>]<BR>x");
  const std::vector<vantrik::TileLine> lines = vantrik::ParseTileMarkup(tile);
  CheckShape(lines, tile.size());
  Check(lines.size() == 3, "an escaped text never breaks the line");
  const std::vector<vantrik::TileRun>& runs = lines[1].runs;
  if (outside.isEmpty()) {
    Check(runs.size() == 1 && runs[0].text == QLatin1String("[]") && !runs[0].bold, "an empty bold stretch is nothing");
  } else {
    Check(runs.size() == 3, "an escaped text is one run");
    Check(runs[0].text == QLatin1String("[") && !runs[0].bold, "the text before it stays plain");
    Check(runs[1].text == outside && runs[1].bold, "an escaped text reads back as itself, bold");
    Check(runs[2].text == QLatin1String("]") && !runs[2].bold, "the text after it is plain again");
  }
  return 0;
}
