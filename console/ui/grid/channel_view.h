// What the CTI grid and the IVR grid share: the column-count items, the tile colour rule, the
// redraw of a channel table into a grid. The polls' requests, log lines and the table's initial
// texts are the floor's (session/poll_lines.h).
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <string>

#include "chanstat/chanstat_exchange.h"
#include "chanstat/chanstat_reply.h"
#include "session/poll_lines.h"

class QComboBox;

namespace vantrik {

class AdvGrid;

// "2", "4", … "30" (index = number / 2 - 1).
void FillColumnCountItems(QComboBox* box);
// "1", "2", "3" for row heights 38, 48, 64.
void FillRowHeightItems(QComboBox* box);
int RowHeightForItem(int index);
// The column count of a stored item index: 0 (nothing stored) and indexes beyond the items
// give item 3 ("8"). Returns the item index to select.
int ColumnItemFor(int storedChoice);

// Pair colours of a tile text from the current colour tables; false for the grid's own.
bool ChannelTileColours(const QString& text, QColor* back, QColor* font);


// Writes entries 1..min(limit, shown) row by row into a grid of `cols` x `rows`; later cells
// keep their texts.
void RedrawChannelGrid(AdvGrid* grid, int cols, int rows, const ChannelTable& table, int shown,
                       int limit);


}  // namespace vantrik
