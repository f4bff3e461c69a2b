// Fuzzes what the web board's network thread reads from a client: the request head (request
// line and header fields, within the 8 KiB limit) and the WebSocket frames a viewer sends.
// The same input goes to both readers.
//
// Beyond surviving: a head read is read again the same from what WriteRequestHead makes of it,
// taking all of those bytes; every shorter part of a head read asks for more, never refuses;
// a limit of exactly the head's bytes still reads it. A frame read is written back as the very
// bytes it was read from (the reader takes only the shortest length form), every shorter part
// of it asks for more, and a payload over the limit is refused before it is read. A body's
// length is accepted only when every Content-Length says the same number, and the UTF-8 check
// agrees with a decoder that re-encodes what it decodes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "web/board_wire.h"

namespace {

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "board_wire_fuzz: broken: %s\n", what);
    std::abort();
  }
}

// UTF-8 as a decoder sees it: each sequence decoded by its lead byte, then encoded again in
// the shortest form, which must give the same bytes; no surrogates, nothing past U+10FFFF.
bool Utf8ByRoundTrip(std::string_view in) {
  for (std::size_t i = 0; i < in.size();) {
    const auto b = static_cast<unsigned char>(in[i]);
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > in.size()) return false;
    std::uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(in[i + k]);
      if ((c >> 6) != 2) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    const std::size_t shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (shortest != n) return false;
    i += n;
  }
  return true;
}

// Every Content-Length item a number of digits, and all the same.
bool SameLengths(const vantrik::HttpHead& head, std::uint64_t* length) {
  std::vector<std::string> items;
  for (const auto& [name, value] : head.fields) {
    if (name != "content-length") continue;
    std::string item;
    for (const char c : value + ",") {
      if (c != ',') {
        item += c;
        continue;
      }
      while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
      std::size_t lead = 0;
      while (lead < item.size() && (item[lead] == ' ' || item[lead] == '\t')) ++lead;
      items.push_back(item.substr(lead));
      item.clear();
    }
  }
  *length = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].empty() || items[i].size() > 19 ||
        items[i].find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    const std::uint64_t n = std::stoull(items[i]);
    if (i > 0 && n != *length) return false;
    *length = n;
  }
  return true;
}

bool SameHead(const vantrik::HttpHead& a, const vantrik::HttpHead& b) {
  return a.method == b.method && a.target == b.target && a.minor == b.minor && a.fields == b.fields;
}

void Heads(std::string_view in) {
  constexpr std::size_t kLimit = 8 * 1024;
  vantrik::HttpHead head;
  std::size_t used = 0;
  const int r = vantrik::ReadRequestHead(in, kLimit, &head, &used);
  Check(r == vantrik::kHeadOk || r == vantrik::kHeadMore || r == vantrik::kHeadBad || r == vantrik::kHeadUriTooLong ||
            r == vantrik::kHeadTooLarge || r == vantrik::kHeadVersion,
        "a known answer");
  if (r == vantrik::kHeadMore) Check(in.size() < kLimit, "more asked for past the limit");
  if (r != vantrik::kHeadOk) return;
  Check(used > 0 && used <= in.size() && used <= kLimit, "the head's bytes within the input and the limit");
  Check(!head.method.empty() && !head.target.empty(), "a request line");
  const std::string_view origin = head.Origin();
  Check(!origin.empty() && (origin[0] == '/' || origin[0] == '?'), "a target that names a path");
  // An absolute-form target with nothing after its authority stands for "/".
  Check((origin.size() <= head.target.size() &&
         head.target.compare(head.target.size() - origin.size(), origin.size(), origin) == 0) ||
            (origin == "/" && head.target[0] != '/' && head.target.find_first_of("/?", head.target.find("://") + 3) ==
                                                            std::string::npos),
        "the origin form ends the target");
  Check(head.target[0] == '/' ? origin == head.target : head.target.find("://") != std::string::npos,
        "the origin form, or the absolute form");
  Check(head.fields.size() <= vantrik::kHeadMaxFields, "fields within their count");
  if (origin[0] == '/') {
    Check(std::string(head.Path()) + (head.Query().empty() && origin.find('?') == std::string::npos
                                          ? std::string()
                                          : "?" + std::string(head.Query())) ==
              origin,
          "path and query make the origin form");
  } else {
    Check(head.Path() == "/" && "?" + std::string(head.Query()) == origin, "no path is \"/\"");
  }
  std::uint64_t length = 0, expected = 0;
  const bool same = SameLengths(head, &expected);
  Check((vantrik::BodyLength(head, &length) == vantrik::kHeadOk) == same, "a body's length taken only when all agree");
  if (same) Check(length == expected, "the length they agree on");
  for (const auto& [name, value] : head.fields) {
    for (const char c : name) Check(!(c >= 'A' && c <= 'Z'), "field names in lower case");
    Check(value.empty() || (value.front() != ' ' && value.back() != ' '), "values without blanks around them");
  }
  vantrik::HttpHead again;
  std::size_t usedAgain = 0;
  const std::string written = vantrik::WriteRequestHead(head);
  if (written.size() <= kLimit) {
    Check(vantrik::ReadRequestHead(written, kLimit, &again, &usedAgain) == vantrik::kHeadOk, "a written head reads");
    Check(SameHead(head, again) && usedAgain == written.size(), "read -> write -> read is the same head");
  }
  Check(vantrik::ReadRequestHead(in, used, &again, &usedAgain) == vantrik::kHeadOk && usedAgain == used,
        "a limit of exactly the head's bytes");
  Check(vantrik::ReadRequestHead(in.substr(0, used - 1), kLimit, &again, &usedAgain) == vantrik::kHeadMore,
        "a head cut short asks for more");
}

void Frames(std::string_view in) {
  constexpr std::size_t kMax = 4096;
  for (int i = 0; i < 64 && !in.empty(); ++i) {
    vantrik::WsFrame f;
    const long used = vantrik::ReadFrame(in, kMax, false, &f);
    if (used == vantrik::kFrameMore || used < 0) {
      Check(used == vantrik::kFrameMore || used == vantrik::kFrameProtocol || used == vantrik::kFrameTooBig,
            "a known answer");
      vantrik::WsFrame masked;
      if (used == vantrik::kFrameMore) Check(vantrik::ReadFrame(in, kMax, true, &masked) <= 0, "no frame from a part");
      return;
    }
    Check(static_cast<std::size_t>(used) <= in.size() && f.payload.size() <= kMax, "within the input and the limit");
    Check(vantrik::WriteFrame(f) == in.substr(0, static_cast<std::size_t>(used)), "written back as read");
    vantrik::WsFrame again;
    Check(vantrik::ReadFrame(in.substr(0, static_cast<std::size_t>(used) - 1), kMax, false, &again) == vantrik::kFrameMore,
          "a frame cut short asks for more");
    const long strict = vantrik::ReadFrame(in, kMax, true, &again);
    Check(f.masked ? strict == used : strict == vantrik::kFrameProtocol, "a client's frame must be masked");
    if (f.payload.size() > 0) {
      Check(vantrik::ReadFrame(in, f.payload.size() - 1, false, &again) == vantrik::kFrameTooBig, "over the limit");
    }
    in.remove_prefix(static_cast<std::size_t>(used));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  Heads(in);
  Frames(in);
  Check(vantrik::ValidUtf8(in) == Utf8ByRoundTrip(in), "UTF-8 as a decoder sees it");
  return 0;
}
