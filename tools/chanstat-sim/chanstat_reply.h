// The bytes of one channel-status reply and the ways the simulator can misbehave on purpose,
// so that the console's poll can be tested against every failure it must survive.
#pragma once

#include <string>

namespace chanstat {

// The two request texts the console sends, each on its own port.
inline constexpr char kCtiRequest[] = "S910210000";
inline constexpr char kIvrRequest[] = "S900210000";
inline constexpr int kRequestSize = 10;
inline constexpr int kHeaderSize = 10;

enum class Fault {
  kNone,      // header and body in one send
  kNoReply,   // read the request, answer nothing, keep the connection open
  kNoLength,  // a header whose length field holds no number, then close
  kSplit,     // header and the first half of the body, a pause, then the rest
  kClose,     // close as soon as the connection is accepted
  kShort,     // a header declaring the whole body, the first half of the body, then close
  kStall,     // a header declaring the whole body, the first half, then silence for the hold
  kTrickle,   // the header, then the body one byte at a time, a pause after each
  kTrickleHeader,  // the whole reply one byte at a time from its first byte, a pause after each
};

// "none", "no-reply", "no-length", "split", "close", "short", "stall", "trickle", "trickle-header"; false for
// anything else.
bool ParseFault(const std::string& name, Fault* out);
const char* FaultName(Fault fault);

// The 10-byte header: the first five bytes of the request, then the body length right-aligned
// in five characters (blank-padded). Bodies longer than 99999 bytes are cut to fit.
std::string ReplyHeader(const std::string& request, size_t bodySize);
// The header of the no-length fault: the length field is five blanks.
std::string NumberlessHeader(const std::string& request);

// Header and body of a normal reply; the body is cut to 99999 bytes.
std::string Reply(const std::string& request, const std::string& body);

}  // namespace chanstat
