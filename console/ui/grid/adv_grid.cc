#include "ui/grid/adv_grid.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include "settings/text_cp949.h"
#include "ui/grid/scroll_bar_pictures.h"
#include "tiles/tile_markup.h"

namespace vantrik {

int AdvGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int AdvGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant AdvGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  const Cell* cell = At(index.column(), index.row());
  return cell == nullptr ? QVariant() : QVariant(cell->shown);
}

const AdvGridModel::Cell* AdvGridModel::At(int col, int row) const {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return nullptr;
  return &cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col)];
}

void AdvGridModel::SetSize(int cols, int rows) {
  if (cols < 0) cols = 0;
  if (rows < 0) rows = 0;
  if (cols == cols_ && rows == rows_) return;
  // Cells keep their texts where both the old and the new geometry have them.
  std::vector<Cell> next(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
  for (int r = 0; r < rows && r < rows_; ++r) {
    for (int c = 0; c < cols && c < cols_; ++c) {
      next[static_cast<std::size_t>(r * cols + c)] = std::move(cells_[static_cast<std::size_t>(r * cols_ + c)]);
    }
  }
  beginResetModel();
  cells_ = std::move(next);
  cols_ = cols;
  rows_ = rows;
  endResetModel();
}

void AdvGridModel::SetCell(int col, int row, const std::string& cp949) {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
  Cell& cell = cells_[static_cast<std::size_t>(row * cols_ + col)];
  if (cell.text == cp949) return;
  cell.text = cp949;
  cell.shown = FromCp949(cp949);
  // The old glyphs stay until the next paint shapes the new text, so that runs both texts
  // have are still kept then; an empty cell is never shaped and lets them go now.
  if (cell.shown.isEmpty()) cell.glyphs = TileGlyphs();
  cell.stale = true;
  dirty_ = true;
}

void AdvGridModel::SetAlarm(int col, int row, bool alarm) {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
  Cell& cell = cells_[static_cast<std::size_t>(row * cols_ + col)];
  if (cell.alarm == alarm) return;
  cell.alarm = alarm;
  dirty_ = true;
}

void AdvGridModel::Reshape() {
  for (Cell& cell : cells_) cell.stale = true;
  dirty_ = true;
}

void AdvGridModel::ClearCells() {
  for (Cell& cell : cells_) {
    cell.text.clear();
    cell.shown.clear();
    cell.glyphs = TileGlyphs();
    cell.stale = true;
    cell.alarm = false;
  }
  dirty_ = true;
  Flush();
}

void AdvGridModel::Flush() {
  if (!dirty_ || cols_ == 0 || rows_ == 0) return;
  dirty_ = false;
  emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1), {Qt::DisplayRole});
}

namespace {

// The text starts this far in from the cell's top-left corner, where a document's margin put
// it.
constexpr int kTextMargin = 2;

}  // namespace

void AdvGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  const AdvGridModel::Cell* cell = model_->At(index.column(), index.row());
  QColor back = gridBack, fore = gridFont;
  if (cell != nullptr && getCellColor) {
    QColor b, f;
    if (getCellColor(cell->shown, &b, &f)) {
      back = b;
      fore = f;
    }
  }
  const QRect rect = option.rect;
  painter->fillRect(rect, back);
  if (cell != nullptr && !cell->shown.isEmpty()) {
    if (cell->stale) {
      cell->glyphs = shaper_.Shape(ParseTileMarkup(cell->shown));
      cell->stale = false;
    }
    // Most tiles fit inside their borders and need no clip; a longer text is cut at the cell's
    // edge. The margin of two pixels right and below takes a glyph's overhang, which the
    // borders then cover, as they cover it in a clipped tile.
    const QSizeF size = cell->glyphs.size;
    const bool clip = kTextMargin + size.width() + 2 > rect.width() ||
                      kTextMargin + size.height() + 2 > rect.height();
    if (clip) {
      painter->save();
      painter->setClipRect(rect, Qt::IntersectClip);
    }
    const QPen pen = painter->pen();
    painter->setPen(fore);
    cell->glyphs.Draw(painter, QPointF(rect.x() + kTextMargin, rect.y() + kTextMargin));
    painter->setPen(pen);
    if (clip) painter->restore();
  }
  // White borders of width 5 on every side, as a 5-pixel pen on the cell's edges draws
  // them: half inside each cell, so neighbouring tiles are separated by white 5-pixel gaps.
  // Filled as bands, which costs a fraction of stroking a wide pen.
  const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
  painter->fillRect(QRect(x, y, w, 3), Qt::white);
  painter->fillRect(QRect(x, y + h - 2, w, 2), Qt::white);
  painter->fillRect(QRect(x, y, 3, h), Qt::white);
  painter->fillRect(QRect(x + w - 2, y, 2, h), Qt::white);
  if (cell != nullptr && cell->alarm) {
    const QColor alarm(0xFF, 0x17, 0x44);
    painter->fillRect(QRect(x + 3, y + 3, w - 5, 4), alarm);
    painter->fillRect(QRect(x + 3, y + h - 6, w - 5, 4), alarm);
    painter->fillRect(QRect(x + 3, y + 3, 4, h - 5), alarm);
    painter->fillRect(QRect(x + w - 6, y + 3, 4, h - 5), alarm);
  }
}

AdvGrid::AdvGrid(QWidget* parent) : QTableView(parent) {
  model_ = new AdvGridModel(this);
  delegate_ = new AdvGridDelegate(model_, this);
  setModel(model_);
  setItemDelegate(delegate_);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The white borders of the cells are the grid's lines; a line of another colour would run
  // down the middle of each white gap.
  setShowGrid(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  horizontalScrollBar()->setStyle(ScrollBarPictures::Instance());
  verticalScrollBar()->setStyle(ScrollBarPictures::Instance());
  setWordWrap(false);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, delegate_->gridBack);
  pal.setColor(QPalette::Window, delegate_->gridBack);
  setPalette(pal);
  // Tahoma where it exists; otherwise a face that has Hangul and a bold weight, so that the
  // tile's number is bold whatever script the line around it is in.
  QFont f;
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("NanumGothic"), QStringLiteral("NanumBarunGothic"),
                 QStringLiteral("Noto Sans CJK KR")});
  f.setPixelSize(11);
  delegate_->SetFont(f);
  setFont(f);
  SetColCount(8);
  SetDefaultColWidth(96);
  SetDefaultRowHeight(64);
}

void AdvGrid::SetTilePixelSize(int pixels) {
  if (pixels < 1 || pixels == font().pixelSize()) return;
  QFont f = font();
  f.setPixelSize(pixels);
  delegate_->SetFont(f);
  setFont(f);
  model_->Reshape();
  model_->Flush();
}

void AdvGrid::SetColCount(int cols) {
  cols_ = cols;
  model_->SetSize(cols_, rows_);
  Resize();
}

void AdvGrid::SetRowCount(int rows) {
  rows_ = rows;
  model_->SetSize(cols_, rows_);
  Resize();
}

void AdvGrid::SetDefaultColWidth(int width) {
  colWidth_ = width < 1 ? 1 : width;
  Resize();
}

void AdvGrid::SetDefaultRowHeight(int height) {
  rowHeight_ = height < 1 ? 1 : height;
  Resize();
}

void AdvGrid::Resize() {
  horizontalHeader()->setDefaultSectionSize(colWidth_);
  verticalHeader()->setDefaultSectionSize(rowHeight_);
  horizontalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setMinimumSectionSize(1);
}

std::string AdvGrid::CellText(int col, int row) const {
  const AdvGridModel::Cell* cell = model_->At(col, row);
  return cell == nullptr ? std::string() : cell->text;
}

bool AdvGrid::Alarm(int col, int row) const {
  const AdvGridModel::Cell* cell = model_->At(col, row);
  return cell != nullptr && cell->alarm;
}

QString AdvGrid::ShownText(int col, int row) const {
  const AdvGridModel::Cell* cell = model_->At(col, row);
  if (cell == nullptr || cell->shown.isEmpty()) return QString();
  return TilePlainText(ParseTileMarkup(cell->shown));
}

QSizeF AdvGrid::TextSize(int col, int row) const {
  const AdvGridModel::Cell* cell = model_->At(col, row);
  if (cell == nullptr || cell->shown.isEmpty()) return {};
  TileShaper shaper;
  shaper.SetFont(font());
  return shaper.Shape(ParseTileMarkup(cell->shown)).size;
}

void AdvGrid::CellColours(int col, int row, QColor* back, QColor* font) const {
  *back = delegate_->gridBack;
  *font = delegate_->gridFont;
  const AdvGridModel::Cell* cell = model_->At(col, row);
  if (cell != nullptr && delegate_->getCellColor) {
    QColor b, f;
    if (delegate_->getCellColor(cell->shown, &b, &f)) {
      *back = b;
      *font = f;
    }
  }
}

}  // namespace vantrik
