// What a channel tile says and which colour pair paints it. Plain C++: the texts are the
// grid's mini-HTML ("<BR>" line break, "<B>".."</B>" bold).
#pragma once

#include <string>
#include <string_view>

#include "chanstat/chanstat_reply.h"

namespace vantrik {

// "<BR>  <B>%3.3d</B>. %s<BR>       [%s]<BR>       %s" with the channel number, the state
// text, the time in the state and the information text. CP949 in, CP949 out.
std::string ChannelCellText(const RecReadData& entry);

// The channel colour pair (0 to 3) of a tile whose text (UTF-8, markup and number included)
// contains "대기중" or "회선대기" (0), "상담원" (1), "고객" (2), "Makecall" (3), the first that
// matches; -1 when none does and the grid's own colours apply. Case-sensitive.
int ChannelCellPair(std::string_view utf8Text);

// Rows needed for 240 tiles in `columns` columns.
int RowsFor(int columns);

}  // namespace vantrik
