/*
 * Shared helpers for the CTI and IVR grids: combo-box items and their mapping to geometry, the
 * colour rule each grid calls for every cell, and the routine that writes a channel table into a
 * grid.
 */
#include "ui/grid/channel_view.h"

#include <QComboBox>
#include <cstdio>

#include "settings/app_texts.h"
#include "settings/console_state.h"
#include "settings/text_cp949.h"
#include "settings/win_colour.h"
#include "ui/grid/adv_grid.h"
#include "tiles/tile_text.h"

namespace vantrik {

void FillColumnCountItems(QComboBox* box) {
  // Fifteen items, 2 to 30 in steps of 2, at indexes 0 to 14.
  for (int n = 2; n <= 30; n += 2) box->addItem(QString::number(n));
}

void FillRowHeightItems(QComboBox* box) {
  box->addItem(QStringLiteral("1"));
  box->addItem(QStringLiteral("2"));
  box->addItem(QStringLiteral("3"));
}

int RowHeightForItem(int index) {
  switch (index) {
    case 0: return 38;
    case 1: return 48;
    default: return 64;
  }
}

int ColumnItemFor(int storedChoice) {
  if (storedChoice <= 0 || storedChoice > 14) return 3;
  return storedChoice;
}

bool ChannelTileColours(const QString& text, QColor* back, QColor* font) {
  const QByteArray utf8 = text.toUtf8();
  const int pair = ChannelCellPair(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  if (pair < 0) return false;
  const ConsoleState& g = Globals();
  *back = ColourFromWin(g.BackColors[pair]);
  *font = ColourFromWin(g.FontColors[pair]);
  return true;
}

void RedrawChannelGrid(AdvGrid* grid, int cols, int rows, const ChannelTable& table, int shown,
                       int limit) {
  grid->SetColCount(cols);
  grid->SetRowCount(rows);
  int n = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      ++n;
      // Entries start at index 1. With 8 columns, 4 rows and 20 shown, entries 1 to 20 fill rows 0
      // and 1 and the first four cells of row 2; at n = 21 the loop ends.
      if (n > limit || n > shown || n >= static_cast<int>(table.size())) {
        grid->EndUpdate();
        return;
      }
      grid->SetCell(c, r, ChannelCellText(table[static_cast<std::size_t>(n)]));
    }
  }
  grid->EndUpdate();
}
}  // namespace vantrik
