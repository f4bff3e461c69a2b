/*
 * Splits a tile's text into lines of bold and normal runs. One pass gathers characters in
 * `pending`. Tags, line ends and the end of the text flush it into the current line, joining the
 * last run when the weight matches. Tags match in any letter case, the three entities only in
 * lower case, and anything else stays text.
 */
#include "tiles/tile_markup.h"

namespace vantrik {
namespace {

// An ASCII tag at `at`, in any letter case.
bool TagAt(QStringView text, qsizetype at, QLatin1StringView tag) {
  return text.size() - at >= tag.size() &&
         text.sliced(at, tag.size()).compare(tag, Qt::CaseInsensitive) == 0;
}

}  // namespace

std::vector<TileLine> ParseTileMarkup(QStringView text) {
  std::vector<TileLine> lines(1);
  bool bold = false;
  QString pending;
  // Text of one weight is kept together until the weight or the line changes, so that it
  // is shaped as one stretch, as a run of the same format always was.
  auto flush = [&] {
    if (pending.isEmpty()) return;
    std::vector<TileRun>& runs = lines.back().runs;
    // In "</B>a<B></B>b", "a" and "b" are flushed apart but are both normal, so they end as one
    // run "ab".
    if (!runs.empty() && runs.back().bold == bold) runs.back().text += pending;
    else runs.push_back({pending, bold});
    pending.clear();
  };
  auto breakLine = [&] {
    flush();
    // The weight in force at the break is kept even for a line with no runs.
    lines.back().breakBold = bold;
    lines.emplace_back();
  };
  static const struct {
    QLatin1StringView name;
    char16_t ch;
  } kEntities[] = {{QLatin1StringView("&lt;"), u'<'}, {QLatin1StringView("&gt;"), u'>'},
                   {QLatin1StringView("&amp;"), u'&'}};

  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const char16_t ch = text[i].unicode();
    if (ch == u'<') {
      if (TagAt(text, i, QLatin1StringView("<BR>"))) {
        breakLine();
        i += 4;
        continue;
      }
      if (TagAt(text, i, QLatin1StringView("<B>"))) {
        flush();
        bold = true;
        i += 3;
        continue;
      }
      if (TagAt(text, i, QLatin1StringView("</B>"))) {
        flush();
        bold = false;
        i += 4;
        continue;
      }
    } else if (ch == u'&') {
      bool matched = false;
      for (const auto& e : kEntities) {
        if (text.sliced(i).startsWith(e.name)) {
          pending += QChar(e.ch);
          i += e.name.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    } else if (ch == u'\r' || ch == u'\n' || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator) {
      breakLine();
      i += (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
      continue;
    }
    // A '<' or '&' that starts no known tag or entity falls through to here and is kept as text.
    pending += QChar(ch);
    ++i;
  }
  flush();
  return lines;
}

QString TilePlainText(const std::vector<TileLine>& lines) {
  QString out;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    if (l > 0) out += QLatin1Char('\n');
    for (const TileRun& run : lines[l].runs) out += run.text;
  }
  return out;
}

}  // namespace vantrik
