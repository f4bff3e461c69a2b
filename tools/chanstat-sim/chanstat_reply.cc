/*
 * Builds the bytes of one channel-status reply: a ten-byte header made of the request's first five
 * bytes and a five-character length field, then the body. It also maps fault names to the Fault
 * values and back. Reply cuts the body first and then asks ReplyHeader for the length of what it
 * will actually send, so the declared length always equals the body bytes that follow.
 */
#include "chanstat_reply.h"

#include <cstdio>

namespace chanstat {

namespace {
constexpr size_t kMaxBody = 99999;  // what five digits can declare

// Pads a request shorter than five bytes with blanks so the header stays ten bytes wide; "S91"
// becomes "S91  ".
std::string Prefix(const std::string& request) {
  std::string p = request.substr(0, 5);
  p.resize(5, ' ');
  return p;
}
}  // namespace

bool ParseFault(const std::string& name, Fault* out) {
  static const struct {
    const char* name;
    Fault fault;
  } kNames[] = {{"none", Fault::kNone},       {"no-reply", Fault::kNoReply},
                {"no-length", Fault::kNoLength}, {"split", Fault::kSplit},
                {"close", Fault::kClose},     {"short", Fault::kShort},
                {"stall", Fault::kStall},     {"trickle", Fault::kTrickle},
                {"trickle-header", Fault::kTrickleHeader}};
  for (const auto& n : kNames) {
    if (name == n.name) {
      *out = n.fault;
      return true;
    }
  }
  return false;
}

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kNone: return "none";
    case Fault::kNoReply: return "no-reply";
    case Fault::kNoLength: return "no-length";
    case Fault::kSplit: return "split";
    case Fault::kClose: return "close";
    case Fault::kShort: return "short";
    case Fault::kStall: return "stall";
    case Fault::kTrickle: return "trickle";
    case Fault::kTrickleHeader: return "trickle-header";
  }
  // Reached only for a value outside the listed enumerators.
  return "none";
}

std::string ReplyHeader(const std::string& request, size_t bodySize) {
  // Clamping keeps the snprintf output to five digits; 123456 would otherwise print six characters
  // and stretch the header to eleven bytes.
  if (bodySize > kMaxBody) bodySize = kMaxBody;
  char len[8];
  std::snprintf(len, sizeof len, "%5zu", bodySize);
  return Prefix(request) + len;
}

std::string NumberlessHeader(const std::string& request) { return Prefix(request) + "     "; }

std::string Reply(const std::string& request, const std::string& body) {
  std::string cut = body.size() > kMaxBody ? body.substr(0, kMaxBody) : body;
  return ReplyHeader(request, cut.size()) + cut;
}

}  // namespace chanstat
