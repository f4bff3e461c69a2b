// What the CTI grid and the IVR grid share: the column-count items, the tile colour rule, the
// redraw of a channel table into a grid, the table's initial texts and the poll's log lines.
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <string>

#include "chanstat/chanstat_exchange.h"
#include "chanstat/chanstat_reply.h"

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

// Entries 1..count := (n, 0, 0, "대기중 ...", "--No Information--").
void InitChannelTable(ChannelTable* table, int count);

// Writes entries 1..min(limit, shown) row by row into a grid of `cols` x `rows`; later cells
// keep their texts.
void RedrawChannelGrid(AdvGrid* grid, int cols, int rows, const ChannelTable& table, int shown,
                       int limit);

// What the CTI poll and the IVR poll send and how they log.
struct PollVariant {
  bool logConnectError;      // CTI only: "@@오류1:" + error
  const char* timeoutLine;   // "@@오류1:5,QDN Read Time out" / "MON @@오류1:5,QDN Read Time out"
  const char* readErrorHead; // "@@ 오류2:" / "MON @@ 오류2:"
  bool logHeader;            // IVR only: "[회송] HEAD count : %d, Read : %s"
  const char* request;       // "S910210000" / "S900210000"
  int pauseAfterSendMs;      // 500 / 0
  int bodyLimit;             // 20240 / 10240
};
extern const PollVariant kCtiPollVariant;
extern const PollVariant kIvrPollVariant;

// The request of one poll to `port` of the server host; the poll time-out starts again at
// 5000 ms with every poll.
ChanstatRequest PollRequestFor(const PollVariant& variant, int port);

// Writes the log lines an exchange's outcome calls for (CP949 text to `log`); true when the
// body should be parsed: a whole reply, and a short body after its read-error line.
bool LogPollOutcome(const PollVariant& variant, const ChanstatResult& result,
                    const std::function<void(const std::string&)>& log);

}  // namespace vantrik
