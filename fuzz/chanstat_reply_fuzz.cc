// Fuzzes the console's reading of a channel-status reply: the header's length field and the
// body's items stored into a full-size CTI table and a short IVR table. Nothing may read or
// write outside the input or the tables, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chanstat/chanstat_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view header = bytes.substr(0, size < 10 ? size : 10);
  int length = vantrik::ChanstatBodyLength(header);
  std::string_view body = size > 10 ? bytes.substr(10) : std::string_view();
  if (static_cast<std::size_t>(length) < body.size()) body = body.substr(0, static_cast<std::size_t>(length));

  vantrik::ChannelTable cti(242);
  vantrik::ChannelTable ivr(122);
  vantrik::ChannelCounts counts;
  int shown = 240;
  vantrik::ParseChanstatBody(body, &cti, &counts, &shown);
  shown = 120;
  vantrik::ParseChanstatBody(bytes, &ivr, &counts, &shown);
  // The whole input as one body, with an empty table too.
  vantrik::ChannelTable none;
  vantrik::ParseChanstatBody(bytes, &none, &counts, &shown);
  return 0;
}
