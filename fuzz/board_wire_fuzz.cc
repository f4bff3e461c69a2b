// Fuzzes what the web board's network thread reads from a client: the request head (request
// line and header fields, within the 8 KiB limit) and the WebSocket frames a viewer sends.
// The same input goes to both readers.
//
// Beyond surviving: a head read is read again the same from what WriteRequestHead makes of it,
// taking all of those bytes; every shorter part of a head read asks for more, never refuses;
// a limit of exactly the head's bytes still reads it. A frame read is written back as the very
// bytes it was read from (the reader takes only the shortest length form), every shorter part
// of it asks for more, and a payload over the limit is refused before it is read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/board_wire.h"

namespace {

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "board_wire_fuzz: broken: %s\n", what);
    std::abort();
  }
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
  Check(!head.method.empty() && !head.target.empty() && head.target[0] == '/', "a request line");
  Check(head.fields.size() <= vantrik::kHeadMaxFields, "fields within their count");
  Check(std::string(head.Path()) + (head.Query().empty() && head.target.find('?') == std::string::npos
                                        ? std::string()
                                        : "?" + std::string(head.Query())) ==
            head.target,
        "path and query make the target");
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
  return 0;
}
