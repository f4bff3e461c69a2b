// Fuzzes what a viewer may say about compression (RFC 7692): the Sec-WebSocket-Extensions
// offers of its handshake, and its frames once compression is agreed. The input is read as
// offers, as frames with compression agreed, and as a compressed payload.
//
// Beyond surviving: an offer is taken only with the one answer the board gives; the same
// offers twice over are taken alike; a frame marked compressed is a text or binary one, and
// without compression agreed no frame so marked reads; a payload that inflates does so
// within the limit, and what the board compresses inflates back to the very message.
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
    std::fprintf(stderr, "board_deflate_fuzz: broken: %s\n", what);
    std::abort();
  }
}

void Offers(std::string_view in) {
  std::string response;
  const bool taken = vantrik::AcceptDeflate(in, &response);
  if (taken) Check(response == "permessage-deflate; server_no_context_takeover", "the board's one answer");
  std::string again;
  const std::string twice = std::string(in) + ", " + std::string(in);
  // (A quote left open in the offers could close in their copy: such input is left out.)
  if (!in.empty() && in.find_first_of("\"\\") == std::string_view::npos && in.back() != ',' && in.back() != ' ' &&
      in.back() != '\t') {
    Check(vantrik::AcceptDeflate(twice, &again) == taken, "the same offers twice over");
  }
}

void Frames(std::string_view in) {
  constexpr std::size_t kMax = 4096;
  for (int i = 0; i < 64 && !in.empty(); ++i) {
    vantrik::WsFrame f;
    const long used = vantrik::ReadFrame(in, kMax, true, &f, true);
    if (used <= 0) return;
    if (f.compressed) {
      Check(f.opcode == vantrik::kWsText || f.opcode == vantrik::kWsBinary, "only data frames compressed");
      vantrik::WsFrame plain;
      Check(vantrik::ReadFrame(in, kMax, true, &plain, false) == vantrik::kFrameProtocol,
            "no compressed frame without the agreement");
    }
    Check(vantrik::WriteFrame(f) == in.substr(0, static_cast<std::size_t>(used)), "written back as read");
    in.remove_prefix(static_cast<std::size_t>(used));
  }
}

void Payloads(std::string_view in) {
  constexpr std::size_t kLimit = 64 * 1024;
  std::string message;
  if (vantrik::InflateMessage(in, kLimit, &message)) Check(message.size() <= kLimit, "within the limit");
  const std::string z = vantrik::DeflateMessage(in);
  std::string back;
  Check(vantrik::InflateMessage(z, in.size() + 1, &back) && back == in, "compressed and back is the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  Offers(in);
  Frames(in);
  Payloads(in);
  return 0;
}
