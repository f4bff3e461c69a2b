#include "ui/grid/tile_glyphs.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace vantrik {

void TileGlyphs::Draw(QPainter* painter, const QPointF& origin) const {
  for (const Placed& placed : runs) {
    const QPointF at = origin + placed.at;
    for (const QGlyphRun& glyphs : placed.run->glyphs) painter->drawGlyphRun(at, glyphs);
  }
}

void TileShaper::SetFont(const QFont& font) {
  font_[0] = font;
  font_[1] = font;
  font_[1].setWeight(QFont::Bold);
  for (int b = 0; b < 2; ++b) {
    const QFontMetricsF fm(font_[b]);
    breakMetrics_[b] = {fm.ascent(), fm.descent(), fm.leading()};
    runs_[b].clear();
  }
  sweepAt_ = kMinSweep;
}

std::shared_ptr<const ShapedRun> TileShaper::Run(const QString& text, bool bold) {
  QHash<QString, std::shared_ptr<const ShapedRun>>& store = runs_[bold ? 1 : 0];
  const auto found = store.constFind(text);
  if (found != store.cend()) return *found;

  // One line that never wraps: the run is as wide as its text, as it was inside the tile's
  // paragraph, whose runs were shaped apart wherever the weight changed. (A tab steps to the
  // next stop counted from the run's start, not the line's.)
  QTextLayout layout(text, font_[bold ? 1 : 0]);
  // Keeps the glyphs the line was laid out with, which glyphRuns() would otherwise shape anew.
  layout.setCacheEnabled(true);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLeadingIncluded(true);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  auto run = std::make_shared<ShapedRun>();
  run->glyphs = layout.glyphRuns();
  // Where the pen stops, not the natural width, which takes in the last glyph's overhang: the
  // next run of the line starts there.
  run->width = line.horizontalAdvance();
  run->ascent = line.ascent();
  run->descent = line.descent();
  run->leading = line.leading();

  if (store.size() + runs_[bold ? 0 : 1].size() >= sweepAt_) Sweep();
  store.insert(text, run);
  return run;
}

void TileShaper::Sweep() {
  for (auto& store : runs_) {
    for (auto it = store.begin(); it != store.end();) {
      if (it->use_count() == 1) it = store.erase(it);
      else ++it;
    }
  }
  sweepAt_ = std::max(kMinSweep, 2 * Kept());
}

TileGlyphs TileShaper::Shape(const std::vector<TileLine>& lines) {
  TileGlyphs tile;
  qreal top = 0, widest = 0;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const TileLine& line = lines[l];
    Metrics m;
    const std::size_t first = tile.runs.size();
    qreal x = 0;
    for (const TileRun& r : line.runs) {
      std::shared_ptr<const ShapedRun> run = Run(r.text, r.bold);
      m.ascent = std::max(m.ascent, run->ascent);
      m.descent = std::max(m.descent, run->descent);
      m.leading = std::max(m.leading, run->leading);
      const qreal width = run->width;
      tile.runs.push_back({std::move(run), QPointF(x, 0)});
      x += width;
    }
    if (l + 1 < lines.size() || line.runs.empty()) {
      const Metrics& b = breakMetrics_[line.breakBold ? 1 : 0];
      m.ascent = std::max(m.ascent, b.ascent);
      m.descent = std::max(m.descent, b.descent);
      m.leading = std::max(m.leading, b.leading);
    }
    // Runs share the line's baseline; the line is as tall as a laid-out text line, rounded up
    // to whole pixels.
    for (std::size_t i = first; i < tile.runs.size(); ++i) {
      tile.runs[i].at.setY(top + m.ascent - tile.runs[i].run->ascent);
    }
    top += std::ceil(m.ascent + m.descent + std::max<qreal>(0, m.leading));
    widest = std::max(widest, x);
  }
  tile.size = QSizeF(widest, top);
  return tile;
}

}  // namespace vantrik
