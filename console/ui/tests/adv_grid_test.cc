// The grid's drawing of tiles from kept glyphs: runs in their weight and where one paragraph
// of the whole tile would place them, entity characters drawn as those characters, a changed
// or cleared cell drawn anew, long texts cut at the cell's edge, scroll bar pictures that
// follow the bar's state, and a store of shaped runs that does not grow with every new text.
#include <gtest/gtest.h>

#include <QImage>
#include <QRawFont>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/grid/adv_grid.h"
#include "ui/grid/scroll_bar_pictures.h"
#include "ui/tests/console_fixture.h"
#include "ui/grid/tile_glyphs.h"
#include "tiles/tile_markup.h"

namespace vantrik {
namespace {

QFont GridFont() {
  TestApp();
  AdvGrid grid(nullptr);
  return grid.font();
}

// Where one paragraph of the whole tile puts the runs, as the grid laid its cells out before
// it kept glyphs: lines broken at the breaks, bold stretches in the bold font.
struct Paragraph {
  Paragraph(const std::vector<TileLine>& lines, const QFont& font) {
    QString text;
    QList<QTextLayout::FormatRange> bold;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      if (l > 0) text += QChar(QChar::LineSeparator);
      for (const TileRun& run : lines[l].runs) {
        starts.push_back(static_cast<int>(text.size()));
        if (run.bold) {
          QTextLayout::FormatRange range;
          range.start = static_cast<int>(text.size());
          range.length = static_cast<int>(run.text.size());
          range.format.setFontWeight(QFont::Bold);
          bold.append(range);
        }
        text += run.text;
      }
    }
    layout.setText(text);
    layout.setFont(font);
    layout.setFormats(bold);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLeadingIncluded(true);
      line.setLineWidth(100000);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
  }
  QTextLayout layout;
  std::vector<int> starts;  // where each run starts in the paragraph's text
};

TEST(AdvGridTest, RunsAreShapedInTheirWeightAndPlacedAsOneParagraphPlacesThem) {
  TileShaper shaper;
  const QFont font = GridFont();
  shaper.SetFont(font);
  const struct {
    const char* text;
    // The runs in order: bold or not, first character.
    std::vector<std::pair<bool, char16_t>> runs;
  } table[] = {
      {"<BR>  <B>001</B>. 대기중<BR>       [00:00:12]<BR>       -",
       {{false, u' '}, {true, u'0'}, {false, u'.'}, {false, u' '}, {false, u' '}}},
      // A bold stretch whose last glyph reaches past its advance, then more text.
      {"<BR>    상    태[<B>로그아웃</B>]<BR>                 [00:00:00]",
       {{false, u' '}, {true, u'로'}, {false, u']'}, {false, u' '}}},
      {"상담원[<B>&lt;B&gt;a1 (&lt;img&gt;)</B>]<BR>R&amp;D", {{false, u'상'}, {true, u'<'}, {false, u']'}, {false, u'R'}}},
      {"<B>a<BR><BR>b</B>", {{true, u'a'}, {true, u'b'}}},
      {"<B>W</B>f<B>j</B>.", {{true, u'W'}, {false, u'f'}, {true, u'j'}, {false, u'.'}}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.text);
    const std::vector<TileLine> lines = ParseTileMarkup(QString::fromUtf8(row.text));
    const TileGlyphs tile = shaper.Shape(lines);
    const Paragraph paragraph(lines, font);
    ASSERT_EQ(tile.runs.size(), row.runs.size());
    ASSERT_EQ(paragraph.starts.size(), row.runs.size());
    for (std::size_t i = 0; i < tile.runs.size(); ++i) {
      const TileGlyphs::Placed& placed = tile.runs[i];
      const QTextLine line = paragraph.layout.lineForTextPosition(paragraph.starts[i]);
      ASSERT_TRUE(line.isValid());
      EXPECT_DOUBLE_EQ(placed.at.x(), line.cursorToX(paragraph.starts[i])) << "run " << i;
      EXPECT_DOUBLE_EQ(placed.at.y() + placed.run->ascent, line.y() + line.ascent()) << "run " << i;
      ASSERT_FALSE(placed.run->glyphs.isEmpty()) << "run " << i;
      const QGlyphRun& glyphs = placed.run->glyphs.front();
      EXPECT_EQ(glyphs.rawFont().weight() >= QFont::DemiBold, row.runs[i].first) << "run " << i;
      const QList<quint32> first = glyphs.rawFont().glyphIndexesForString(QString(QChar(row.runs[i].second)));
      ASSERT_EQ(first.size(), 1);
      EXPECT_EQ(glyphs.glyphIndexes().front(), first.front()) << "run " << i;
    }
    const QTextLine last = paragraph.layout.lineAt(paragraph.layout.lineCount() - 1);
    EXPECT_DOUBLE_EQ(tile.size.height(), last.y() + last.height());
  }
}

// A grid of `cols` x `rows` cells of 100 x 64 with green tiles and red text for texts that
// hold "tile", the grid's own colours for the rest.
class GridPicture {
 public:
  GridPicture(int cols, int rows) : grid_(nullptr) {
    grid_.SetCellColourRule([](const QString& text, QColor* back, QColor* font) {
      if (!text.contains(QLatin1String("tile"))) return false;
      *back = QColor(0, 255, 0);
      *font = QColor(255, 0, 0);
      return true;
    });
    grid_.SetColCount(cols);
    grid_.SetRowCount(rows);
    grid_.SetDefaultColWidth(100);
    grid_.SetDefaultRowHeight(64);
    grid_.resize(cols * 100 + 40, rows * 64 + 40);
    grid_.show();
  }
  AdvGrid& grid() { return grid_; }
  QImage Grab() { return grid_.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QRect Cell(int col, int row) { return grid_.visualRect(grid_.model()->index(row, col)); }

 private:
  AdvGrid grid_;
};

TEST(AdvGridTest, AChangedOrClearedCellIsDrawnAnew) {
  TestApp();
  GridPicture changed(2, 1), fresh(2, 1), empty(2, 1);
  changed.grid().SetCell(0, 0, "<BR>  <B>001</B>. tile one<BR>       [00:00:01]");
  changed.grid().SetCell(1, 0, "<BR>  <B>002</B>. tile two");
  changed.grid().EndUpdate();
  const QImage before = changed.Grab();
  changed.grid().SetCell(0, 0, "<BR>  <B>009</B>. tile nine<BR>       [00:09:09]");
  changed.grid().EndUpdate();
  fresh.grid().SetCell(0, 0, "<BR>  <B>009</B>. tile nine<BR>       [00:09:09]");
  fresh.grid().SetCell(1, 0, "<BR>  <B>002</B>. tile two");
  fresh.grid().EndUpdate();
  const QImage after = changed.Grab();
  EXPECT_NE(after, before);
  EXPECT_EQ(after, fresh.Grab());

  changed.grid().ClearCells();
  EXPECT_EQ(changed.Grab(), empty.Grab());
  EXPECT_EQ(changed.grid().ShownText(0, 0), QString());
}

// Counts the pixels inside `r` that are mostly red (text in the font colour).
int RedPixels(const QImage& img, const QRect& r) {
  int red = 0;
  for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), img.height() - 1); ++y) {
    for (int x = std::max(r.left(), 0); x <= std::min(r.right(), img.width() - 1); ++x) {
      const QColor px(img.pixel(x, y));
      if (px.red() > 150 && px.green() < 120 && px.blue() < 120) ++red;
    }
  }
  return red;
}

TEST(AdvGridTest, LongTextsAreCutAtTheCellsEdge) {
  TestApp();
  // The last cell of a row or column: nothing painted after it would cover what spills out.
  const struct {
    const char* what;
    bool wide;
    std::string text;
  } table[] = {
      {"too wide", true, "<BR>  <B>001</B>. tile " + std::string(80, 'W')},
      {"too tall", false, "tile" + [] {
         std::string s;
         for (int i = 0; i < 12; ++i) s += "<BR>WWWWWW";
         return s;
       }()},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    GridPicture picture(1, 1);
    picture.grid().SetCell(0, 0, row.text);
    picture.grid().EndUpdate();
    const QImage img = picture.Grab();
    const QRect cell = picture.Cell(0, 0);
    // The text runs up to the cell's white border and not one pixel beyond the cell.
    const QRect nearEdge = row.wide ? QRect(cell.right() - 12, cell.top(), 10, cell.height())
                                    : QRect(cell.left(), cell.bottom() - 12, cell.width(), 10);
    const QRect beyond = row.wide ? QRect(cell.right() + 1, cell.top(), 20, cell.height())
                                  : QRect(cell.left(), cell.bottom() + 1, cell.width(), 20);
    ASSERT_TRUE(img.rect().contains(beyond));
    EXPECT_GT(RedPixels(img, nearEdge), 5);
    EXPECT_EQ(RedPixels(img, beyond), 0);
    // The borders stay white where the text runs into them.
    const QPoint border = row.wide ? QPoint(cell.right() - 1, cell.top() + 30)
                                   : QPoint(cell.left() + 20, cell.bottom() - 1);
    EXPECT_EQ(QColor(img.pixel(border)), QColor(Qt::white));
  }
}

// A kept picture of a scroll bar is the picture the style draws, in whatever state the bar is
// now: none of what a bar shows may be missing from what the picture is kept under.
TEST(AdvGridTest, ScrollBarsLookAsTheStyleDrawsThemInEveryState) {
  TestApp();
  for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
    QScrollBar kept(orientation), drawn(orientation);
    kept.setStyle(ScrollBarPictures::Instance());
    const QSize size = orientation == Qt::Vertical ? QSize(16, 300) : QSize(300, 16);
    const struct {
      const char* what;
      std::function<void(QScrollBar*)> change;
    } steps[] = {
        {"range and value", [](QScrollBar* b) { b->setRange(0, 100); b->setValue(10); }},
        {"value", [](QScrollBar* b) { b->setValue(90); }},
        {"page step", [](QScrollBar* b) { b->setPageStep(60); }},
        {"range", [](QScrollBar* b) { b->setRange(0, 1000); }},
        {"nothing to scroll", [](QScrollBar* b) { b->setRange(0, 0); }},
        {"disabled", [](QScrollBar* b) { b->setRange(0, 50); b->setEnabled(false); }},
        {"enabled", [](QScrollBar* b) { b->setEnabled(true); }},
        {"inverted", [](QScrollBar* b) { b->setInvertedAppearance(true); }},
        {"palette", [](QScrollBar* b) {
           QPalette pal = b->palette();
           pal.setColor(QPalette::Button, QColor(200, 40, 40));
           b->setPalette(pal);
         }},
        {"size", [size](QScrollBar* b) { b->resize(size + QSize(4, 4)); }},
    };
    for (QScrollBar* b : {&kept, &drawn}) b->resize(size);
    QImage before = kept.grab().toImage();
    EXPECT_EQ(before, drawn.grab().toImage()) << "at first";
    for (const auto& step : steps) {
      step.change(&kept);
      step.change(&drawn);
      const QImage now = kept.grab().toImage();
      EXPECT_EQ(now, drawn.grab().toImage()) << step.what;
      EXPECT_NE(now, before) << step.what << " changed nothing a test can see";
      before = now;
    }
  }
}

// A day of polls brings a new time text into every tile every few seconds; runs no tile
// shows any more must not pile up.
TEST(AdvGridTest, TheStoreOfShapedRunsKeepsWhatTilesHoldAndLittleMore) {
  TileShaper shaper;
  shaper.SetFont(GridFont());
  std::vector<TileGlyphs> tiles(240);
  for (int round = 0; round < 60; ++round) {
    for (int n = 0; n < 240; ++n) {
      const QString text = QStringLiteral("<BR>  <B>%1</B>. busy<BR>       [%2]")
                               .arg(n, 3, 10, QLatin1Char('0'))
                               .arg(round * 1000 + n);
      tiles[static_cast<std::size_t>(n)] = shaper.Shape(ParseTileMarkup(text));
    }
  }
  // Each tile holds three runs of its own (its number, its time, its leading blanks are
  // shared), 481 in all; 60 rounds brought 14,400 time texts.
  EXPECT_LT(shaper.Kept(), 2000);
  // A tile shaped before the store let go of its runs still has them.
  EXPECT_FALSE(tiles.front().runs.front().run->glyphs.isEmpty());
}

}  // namespace
}  // namespace vantrik
