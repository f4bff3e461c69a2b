// The channel-status server's reply: the 10-byte header with the body length, and the body of
// "~"-separated items, five per channel, stored into a channel table and counted by state.
//
// Plain C++ without Qt, so that the fuzz target and the tests link it alone. The bytes come
// from outside the program: nothing here reads past the given length or writes past the table.
// Texts stay CP949 bytes as they arrive.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrik {

// One polled channel. State 0 IDLE, 1 READY, 2 BLOCK, 3 BUSY; other values are kept but
// counted nowhere.
struct RecReadData {
  int ChannelNo = 0;
  int State = 0;
  int Seconds = 0;
  std::string StateText;
  std::string InfoText;
};

constexpr int kStateIdle = 0;
constexpr int kStateReady = 1;
constexpr int kStateBlock = 2;
constexpr int kStateBusy = 3;

constexpr std::size_t kChanstatHeaderSize = 10;

struct ChannelCounts {
  int idle = 0;
  int ready = 0;
  int block = 0;
  int busy = 0;
};

// Entries are numbered from 1; entries[0] is never written. A table for N channels therefore
// holds N + 1 elements, the last entry being the server's surplus room.
using ChannelTable = std::vector<RecReadData>;

// The body length declared at offsets 5 to 9 of the header: blanks removed, read as a decimal
// number. The header ends at its first NUL. 0 when the characters do not form a number or
// the number is negative.
int ChanstatBodyLength(std::string_view header);

// Splits a body into its items: separators "~", CR and LF; blanks at the start of an item are
// skipped; an empty item yields nothing; a quote (' or ") runs to the next quote of the same
// kind and separators inside it do not split (the quotes stay in the item). The body ends at
// its first NUL.
std::vector<std::string_view> SplitChanstatBody(std::string_view body);

// A decimal integer with an optional sign; 0 for anything else (including overflow).
int ChanstatNumber(std::string_view item);

// Stores the body's items into `table` (item k into field k mod 5 of entry k div 5 + 1),
// counts the states it stores and, for each non-idle state, sets *shown_count to the entry's
// number + 1. Groups beyond the table are ignored. `counts` is zeroed first. Returns the number
// of items the body held.
int ParseChanstatBody(std::string_view body, ChannelTable* table, ChannelCounts* counts,
                      int* shown_count);

}  // namespace vantrik
