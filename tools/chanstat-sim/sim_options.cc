/*
 * Turns the command line into ServerOptions. Two endpoint defaults, CTI on 59401 with 240 channels
 * and IVR on 59402 with 120, are edited option by option, then copied in CTI, IVR order into
 * endpoints for each port left on. Every numeric value passes through ToInt with its own range.
 * *out is written only after parsing and the cross checks have all passed, so a failed parse
 * leaves the caller's options untouched.
 */
#include "sim_options.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace chanstat {

namespace {

constexpr int kMaxChannels = 2000;  // keeps a body within what the five-digit header declares

// Accepts only a whole decimal integer within [low, high]. Empty text, trailing characters such as
// "12x", overflow and out-of-range values all fail; strtoll itself allows leading blanks and a
// sign, and the range check rejects "-1" where low is 0.
bool ToInt(const std::string& text, long long low, long long high, long long* out) {
  if (text.empty()) return false;
  // Cleared first because strtoll sets ERANGE on overflow but never resets errno on success.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

const char* HelpText() {
  return
      "usage: chanstat-sim [OPTIONS]\n"
      "\n"
      "A channel-status server for the console's channel polls. Each poll is one connection:\n"
      "the console sends a 10-byte request, the simulator answers with a 10-byte header (five\n"
      "bytes, then the body length right-aligned in five characters) and a body of five\n"
      "\"~\"-separated items per channel (number, state 0-3, seconds in the state, state text,\n"
      "information text) in CP949, then closes. Channels change state on a seeded random\n"
      "schedule; one seed always plays the same day.\n"
      "\n"
      "  --cti-port N        port answering \"S910210000\" (default 59401; 0 = any free port,\n"
      "                      off = not served)\n"
      "  --ivr-port N        port answering \"S900210000\" (default 59402; 0 or off as above)\n"
      "  --cti-channels N    CTI channels (default 240, at most 2000; more than the console's\n"
      "                      241 table entries, or about 800 for a body over its 20240-byte\n"
      "                      buffer, test how it copes with a reply too big for it)\n"
      "  --ivr-channels N    IVR channels (default 120, at most 2000)\n"
      "  --bind ADDR         numeric address to listen on (default 127.0.0.1)\n"
      "  --seed N            seed of the schedule (default 1)\n"
      "  --mean-hold SEC     average seconds a channel stays in a state (default 20)\n"
      "  --fault MODE        misbehave on both ports, MODE one of:\n"
      "                        none       answer normally (default)\n"
      "                        no-reply   read the request, never answer, keep the connection\n"
      "                        no-length  send a header whose length field is blank, close\n"
      "                        split      send the header and half the body, pause, the rest\n"
      "                        close      close each connection as soon as it is accepted\n"
      "                        short      declare the whole body, send half of it, close\n"
      "                        stall      declare the whole body, send half of it, then\n"
      "                                   nothing for the no-reply hold, then close\n"
      "                        trickle    send the header, then the body one byte at a time\n"
      "                        trickle-header  send the whole reply one byte at a time,\n"
      "                                   its header included\n"
      "  --cti-fault MODE    the same for the CTI port alone\n"
      "  --ivr-fault MODE    the same for the IVR port alone\n"
      "  --split-delay MS    pause of the split fault (default 200)\n"
      "  --no-reply-hold MS  how long no-reply and stall keep a connection open (default\n"
      "                      30000)\n"
      "  --trickle-delay MS  pause after each byte of the trickle faults (default 200)\n"
      "  --silent-every SEC  both ports go silent once in every SEC seconds (polls get no\n"
      "                      answer, as from a server that hangs), for the last\n"
      "  --silent-for SEC    SEC seconds of each period\n"
      "  --verbose           one line per exchange on standard error\n"
      "  --help              this text\n"
      "\n"
      "On start it prints one line per port, \"chanstat-sim: cti 127.0.0.1:59401 ...\", then\n"
      "\"chanstat-sim: ready\"; it runs until SIGINT or SIGTERM.\n";
}

int ParseOptions(const std::vector<std::string>& args, ServerOptions* out, std::string* error) {
  ServerOptions o;
  Endpoint cti{"cti", kCtiRequest, 59401, 240, ChannelKind::kCti, Fault::kNone};
  Endpoint ivr{"ivr", kIvrRequest, 59402, 120, ChannelKind::kIvr, Fault::kNone};
  bool ctiOn = true, ivrOn = true;

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // --help returns at once, even when it follows other options and before any of their values is
    // checked.
    if (a == "--help" || a == "-h") return 1;
    if (a == "--verbose") {
      o.verbose = true;
      continue;
    }
    // Every option except --verbose and --help takes a value, so an option given last fails here,
    // as does a lone empty argument.
    if (i + 1 >= args.size()) {
      *error = a == "" ? "empty argument" : "unknown option or missing value: " + a;
      return 2;
    }
    // The next argument is taken as the value even if it looks like an option: "--bind --verbose"
    // binds to "--verbose".
    const std::string& v = args[++i];
    long long n = 0;
    Fault f = Fault::kNone;
    auto bad = [&] {
      *error = "bad value for " + a + ": " + v;
      return 2;
    };
    if (a == "--cti-port" || a == "--ivr-port") {
      // "off" drops the endpoint and a later number turns it back on, so the last value given for
      // a port wins.
      bool& on = a == "--cti-port" ? ctiOn : ivrOn;
      Endpoint& e = a == "--cti-port" ? cti : ivr;
      if (v == "off") {
        on = false;
      } else if (ToInt(v, 0, 65535, &n)) {
        on = true;
        e.port = static_cast<int>(n);
      } else {
        return bad();
      }
    } else if (a == "--cti-channels" || a == "--ivr-channels") {
      if (!ToInt(v, 0, kMaxChannels, &n)) return bad();
      (a == "--cti-channels" ? cti : ivr).channels = static_cast<int>(n);
    } else if (a == "--bind") {
      o.bindAddress = v;
    } else if (a == "--seed") {
      // Parsing is signed, so seeds stop at INT64_MAX even though the field is unsigned.
      if (!ToInt(v, 0, INT64_MAX, &n)) return bad();
      o.seed = static_cast<std::uint64_t>(n);
    } else if (a == "--mean-hold") {
      if (!ToInt(v, 1, 86400, &n)) return bad();
      o.meanHoldSec = static_cast<int>(n);
    } else if (a == "--fault" || a == "--cti-fault" || a == "--ivr-fault") {
      if (!ParseFault(v, &f)) return bad();
      // --fault sets both ports, and each port-specific option sets only its own. Order matters:
      // "--fault no-reply --ivr-fault none" leaves CTI on no-reply and IVR on none.
      if (a != "--ivr-fault") cti.fault = f;
      if (a != "--cti-fault") ivr.fault = f;
    } else if (a == "--split-delay") {
      if (!ToInt(v, 0, 60000, &n)) return bad();
      o.splitDelayMs = static_cast<int>(n);
    } else if (a == "--no-reply-hold") {
      if (!ToInt(v, 0, 3600000, &n)) return bad();
      o.holdMs = static_cast<int>(n);
    } else if (a == "--silent-every" || a == "--silent-for") {
      // Both silent options start at 1, so an explicit 0 is rejected; only leaving them out keeps
      // the spell off.
      if (!ToInt(v, 1, 86400, &n)) return bad();
      (a == "--silent-every" ? o.silentEverySec : o.silentForSec) = static_cast<int>(n);
    } else if (a == "--trickle-delay") {
      if (!ToInt(v, 0, 60000, &n)) return bad();
      o.trickleDelayMs = static_cast<int>(n);
    } else {
      *error = "unknown option: " + a;
      return 2;
    }
  }
  // Either both silent options are set or neither, with the spell shorter than the period: 120 and
  // 30 pass, 30 and 30 fail, and 120 alone fails.
  if ((o.silentEverySec > 0) != (o.silentForSec > 0) || (o.silentEverySec > 0 && o.silentForSec >= o.silentEverySec)) {
    *error = "--silent-every and --silent-for go together, the spell shorter than its period";
    return 2;
  }
  // Endpoints always come out CTI first, then IVR, whatever the argument order; Server::Port(i)
  // and main's listing follow this order.
  if (ctiOn) o.endpoints.push_back(cti);
  if (ivrOn) o.endpoints.push_back(ivr);
  if (o.endpoints.empty()) {
    *error = "both ports are off";
    return 2;
  }
  *out = o;
  return 0;
}

}  // namespace chanstat
