// A tile's text shaped once and drawn many times: the grid repaints every tile every few
// seconds, and laying rich text out per paint costs more than all the rest of the paint.
//
// TileShaper turns parsed tile lines (tile_markup.h) into TileGlyphs: every run shaped with
// QTextLayout in the grid's font or its bold form, placed on its line as one paragraph of the
// whole tile would place it (lines as tall as their tallest run, runs one after the other on
// a shared baseline). Shaped runs are shared between tiles and kept by text, so that texts
// every tile has ("[00:00:00]", the state words) are shaped once; the shaper owns that store
// and drops what no tile holds any more once it has grown. TileGlyphs hold shares of their
// runs and nothing else, and draw with the painter's pen.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

#include "tiles/tile_markup.h"

class QPainter;

namespace vantrik {

// One run shaped: its glyphs from the run's top-left corner (baseline at `ascent`), its
// advance and its line metrics.
struct ShapedRun {
  QList<QGlyphRun> glyphs;
  qreal width = 0, ascent = 0, descent = 0, leading = 0;
};

struct TileGlyphs {
  struct Placed {
    std::shared_ptr<const ShapedRun> run;
    QPointF at;  // from the tile's text origin
  };
  std::vector<Placed> runs;
  // The laid-out lines' extent from the text origin: the widest line, all lines' heights.
  QSizeF size;

  bool empty() const { return runs.empty(); }
  void Draw(QPainter* painter, const QPointF& origin) const;
};

class TileShaper {
 public:
  // Another font drops every shaped run; tiles shaped before keep theirs until reshaped.
  void SetFont(const QFont& font);
  TileGlyphs Shape(const std::vector<TileLine>& lines);
  // Runs the shaper keeps, held by tiles or not (for checks of its upkeep).
  qsizetype Kept() const { return runs_[0].size() + runs_[1].size(); }

 private:
  struct Metrics {
    qreal ascent = 0, descent = 0, leading = 0;
  };
  std::shared_ptr<const ShapedRun> Run(const QString& text, bool bold);
  void Sweep();

  QFont font_[2];            // plain, bold
  Metrics breakMetrics_[2];  // a line break counts as a character of its weight's font
  QHash<QString, std::shared_ptr<const ShapedRun>> runs_[2];
  qsizetype sweepAt_ = kMinSweep;
  static constexpr qsizetype kMinSweep = 512;
};

}  // namespace vantrik
