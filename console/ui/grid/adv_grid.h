// The string grid of the channel and agent monitors: a table of cells whose texts are the
// tiles' mini-HTML ("<BR>" line break, "<B>".."</B>" bold, "&lt;" "&gt;" "&amp;" for the
// characters; tile_markup.h), each cell coloured by its owner's colour rule and framed by
// white 5-pixel borders. No headers, no selection, both scroll bars.
//
// Texts are kept as CP949 bytes (what the owner wrote) and shown converted. A cell's text is
// read and shaped on the first paint after it changed (tile_glyphs.h), and from then on a
// paint draws the kept glyphs directly: no rich-text layout per cell or per paint.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

#include "ui/grid/tile_glyphs.h"

namespace vantrik {

class AdvGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Cell {
    std::string text;   // CP949, as written
    QString shown;      // the same in Unicode
    mutable TileGlyphs glyphs;  // shaped on the first paint after a change
    mutable bool stale = true;
    bool alarm = false;  // framed in the alarm colour
  };

  explicit AdvGridModel(QObject* parent) : QAbstractTableModel(parent) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void SetSize(int cols, int rows);
  void SetCell(int col, int row, const std::string& cp949);
  void SetAlarm(int col, int row, bool alarm);
  void ClearCells();
  // Every text shaped again at its next paint (the font changed).
  void Reshape();
  const Cell* At(int col, int row) const;
  // Tell the view that cells changed after a series of SetCell calls.
  void Flush();

 private:
  int cols_ = 0, rows_ = 0;
  std::vector<Cell> cells_;
  bool dirty_ = false;
};

// (cell text in Unicode) -> background and font colour; returns false for the grid's own.
using CellColourFn = std::function<bool(const QString& text, QColor* back, QColor* font)>;

class AdvGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  AdvGridDelegate(AdvGridModel* model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  void SetFont(const QFont& font) { shaper_.SetFont(font); }
  CellColourFn getCellColor;
  QColor gridBack = QColor(0xC0, 0xC0, 0xC0);
  QColor gridFont = Qt::black;

 private:
  AdvGridModel* model_;
  mutable TileShaper shaper_;  // shapes on paint, which Qt declares const
};

class AdvGrid : public QTableView {
  Q_OBJECT
 public:
  explicit AdvGrid(QWidget* parent);

  void SetColCount(int cols);
  void SetRowCount(int rows);
  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  void SetCell(int col, int row, const std::string& cp949) { model_->SetCell(col, row, cp949); }
  // A tile in alarm gets a thick frame in the alarm colour inside its white border.
  void SetAlarm(int col, int row, bool alarm) { model_->SetAlarm(col, row, alarm); }
  bool Alarm(int col, int row) const;
  std::string CellText(int col, int row) const;
  // The cell's text as it is drawn: markup applied, entities replaced, "<BR>" as "\n".
  QString ShownText(int col, int row) const;
  // The extent of the cell's text as it is laid out in the grid's font (widest line, all
  // lines); a cell whose text fits in its size less kTextRoom draws it whole.
  QSizeF TextSize(int col, int row) const;
  static constexpr int kTextRoom = 4;
  void ClearCells() { model_->ClearCells(); }
  void EndUpdate() { model_->Flush(); }
  void SetDefaultColWidth(int width);
  void SetDefaultRowHeight(int height);
  // The tiles' text size in pixels (11 unless set; a wall screen wants more).
  void SetTilePixelSize(int pixels);
  int TilePixelSize() const { return font().pixelSize(); }
  int DefaultColWidth() const { return colWidth_; }
  int DefaultRowHeight() const { return rowHeight_; }
  void SetCellColourRule(CellColourFn fn) { delegate_->getCellColor = std::move(fn); }
  // The colours a cell paints in, as the delegate picks them (for checks and tests).
  void CellColours(int col, int row, QColor* back, QColor* font) const;

 private:
  void Resize();
  AdvGridModel* model_;
  AdvGridDelegate* delegate_;
  int cols_ = 0, rows_ = 0;
  int colWidth_ = 96, rowHeight_ = 64;
};

}  // namespace vantrik
