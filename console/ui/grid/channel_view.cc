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

const PollVariant kCtiPollVariant = {true, "@@오류1:5,QDN Read Time out", "@@ 오류2:", false,
                                     "S910210000", 500, 20240};
const PollVariant kIvrPollVariant = {false, "MON @@오류1:5,QDN Read Time out", "MON @@ 오류2:", true,
                                     "S900210000", 0, 10240};

ChanstatRequest PollRequestFor(const PollVariant& variant, int port) {
  ConsoleState& g = Globals();
  g.PollTimeout = kPollTimeoutMs;
  ChanstatRequest req;
  req.host = g.ServerHost;
  req.port = port;
  req.request = variant.request;
  req.pauseAfterSendMs = variant.pauseAfterSendMs;
  req.bodyLimit = variant.bodyLimit;
  req.timeoutMs = g.PollTimeout;
  return req;
}

void FillColumnCountItems(QComboBox* box) {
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

void InitChannelTable(ChannelTable* table, int count) {
  static const std::string state = ToCp949(QString::fromUtf8(kInitialStateText));
  for (int n = 1; n <= count && n < static_cast<int>(table->size()); ++n) {
    RecReadData& e = (*table)[static_cast<std::size_t>(n)];
    e.ChannelNo = n;
    e.State = 0;
    e.Seconds = 0;
    e.StateText = state;
    e.InfoText = kInitialInfoText;
  }
}

void RedrawChannelGrid(AdvGrid* grid, int cols, int rows, const ChannelTable& table, int shown,
                       int limit) {
  grid->SetColCount(cols);
  grid->SetRowCount(rows);
  int n = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      ++n;
      if (n > limit || n > shown || n >= static_cast<int>(table.size())) {
        grid->EndUpdate();
        return;
      }
      grid->SetCell(c, r, ChannelCellText(table[static_cast<std::size_t>(n)]));
    }
  }
  grid->EndUpdate();
}

bool LogPollOutcome(const PollVariant& variant, const ChanstatResult& result,
                    const std::function<void(const std::string&)>& log) {
  auto cp = [](const char* utf8) { return ToCp949(QString::fromUtf8(utf8)); };
  if (variant.logHeader && !result.header.empty() &&
      (result.outcome == ChanstatOutcome::kReply || result.outcome == ChanstatOutcome::kReadError ||
       result.outcome == ChanstatOutcome::kShortBody)) {
    std::string header = result.header.substr(0, result.header.find('\0'));
    char count[32];
    std::snprintf(count, sizeof count, "%d", static_cast<int>(result.header.size()));
    log(cp("[회송] HEAD count : ") + count + ", Read : " + header);
  }
  switch (result.outcome) {
    case ChanstatOutcome::kConnectFailed:
      if (variant.logConnectError) log(cp("@@오류1:") + result.error);
      return false;
    case ChanstatOutcome::kNotConnected:
      return false;
    case ChanstatOutcome::kTimeout:
      log(cp(variant.timeoutLine));
      return false;
    case ChanstatOutcome::kReadError:
      log(cp(variant.readErrorHead) + result.error);
      return false;
    case ChanstatOutcome::kShortBody:
      // The poll's single read shows whatever it was given; the line still tells that the
      // server sent less than it announced.
      log(cp(variant.readErrorHead) + result.error);
      return true;
    case ChanstatOutcome::kReply:
      return true;
  }
  return false;
}

}  // namespace vantrik
