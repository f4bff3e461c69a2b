/*
 * Turns the server's reply bytes into channel-table entries. ChanstatBodyLength reads the body
 * size from the header, and SplitChanstatBody cuts the body into views that point into the
 * caller's bytes, so the body must outlive them. ParseChanstatBody then feeds those views through
 * ChanstatNumber into five fields per entry, copying the texts into the table before it returns.
 */
#include "chanstat/chanstat_reply.h"

#include <climits>

namespace vantrik {
namespace {

std::string_view UpToNul(std::string_view text) {
  std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

bool IsSeparator(char c) { return c == '~' || c == '\r' || c == '\n'; }

}  // namespace

int ChanstatBodyLength(std::string_view header) {
  header = UpToNul(header);
  if (header.size() <= 5) return 0;
  std::string digits;
  for (char c : header.substr(5, 5)) {
    if (c != ' ') digits.push_back(c);
  }
  int value = ChanstatNumber(digits);
  return value < 0 ? 0 : value;
}

int ChanstatNumber(std::string_view item) {
  std::size_t i = 0;
  bool negative = false;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) {
    negative = item[i] == '-';
    ++i;
  }
  if (i == item.size()) return 0;
  long long value = 0;
  for (; i < item.size(); ++i) {
    char c = item[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // The cap is INT_MAX + 1 so that "-2147483648" still fits after negation; it also keeps the
    // long long from overflowing on long digit runs, so eleven nines give 0.
    if (value > static_cast<long long>(INT_MAX) + 1) return 0;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return 0;
  return static_cast<int>(value);
}

std::vector<std::string_view> SplitChanstatBody(std::string_view body) {
  body = UpToNul(body);
  std::vector<std::string_view> items;
  std::size_t i = 0;
  const std::size_t n = body.size();
  while (i < n) {
    while (i < n && body[i] == ' ') ++i;
    std::size_t start = i;
    while (i < n && !IsSeparator(body[i])) {
      if (body[i] == '\'' || body[i] == '"') {
        char quote = body[i];
        ++i;
        while (i < n && body[i] != quote) ++i;
        // With no closing quote, i reaches n and the item takes the rest of the body.
        if (i < n) ++i;  // the closing quote belongs to the item
      } else {
        ++i;
      }
    }
    if (i > start) items.push_back(body.substr(start, i - start));
    if (i < n) ++i;  // past the separator
  }
  return items;
}

int ParseChanstatBody(std::string_view body, ChannelTable* table, ChannelCounts* counts,
                      int* shown_count) {
  *counts = ChannelCounts{};
  const std::vector<std::string_view> items = SplitChanstatBody(body);
  // An empty table gives last_entry 0, so the first group (n = 1) breaks at once and nothing is
  // written.
  const std::size_t last_entry = table->empty() ? 0 : table->size() - 1;
  for (std::size_t k = 0; k < items.size(); ++k) {
    // For example, item 7 goes to entry 7 / 5 + 1 = 2, field 7 % 5 = 2, its Seconds.
    const std::size_t n = k / 5 + 1;
    if (n > last_entry) break;  // more groups than the table holds: the rest is ignored
    RecReadData& entry = (*table)[n];
    const std::string_view item = items[k];
    switch (k % 5) {
      case 0:
        entry.ChannelNo = ChanstatNumber(item);
        break;
      case 1:
        entry.State = ChanstatNumber(item);
        switch (entry.State) {
          case kStateIdle: ++counts->idle; break;
          case kStateReady: ++counts->ready; break;
          case kStateBlock: ++counts->block; break;
          case kStateBusy: ++counts->busy; break;
          default: break;
        }
        // Groups come in order, so the value left is one past the highest non-idle entry: non-idle
        // entry 5 leaves 6. An all-idle body leaves it as it was.
        if (entry.State != kStateIdle) *shown_count = static_cast<int>(n) + 1;
        break;
      case 2:
        entry.Seconds = ChanstatNumber(item);
        break;
      case 3:
        entry.StateText.assign(item);
        break;
      default:
        entry.InfoText.assign(item);
        break;
    }
  }
  return static_cast<int>(items.size());
}

}  // namespace vantrik
