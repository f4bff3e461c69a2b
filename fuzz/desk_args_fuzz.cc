// Fuzzes the agent desk's command line and the password line it reads from standard input:
// the argument parser (arguments split at NUL bytes), the server address "HOST[:PORT]" and
// the password reader.
//
// Beyond surviving: an accepted sign-in has a host of 1 to 63 bytes without blanks or control
// characters, a port from 1 to 65535, an agent ID that passes its own check and an extension
// from 0 to 32767; an accepted address written back as HOST:PORT (IPv6 in brackets) parses to
// the same host and port; an accepted password is the input's first line without its line
// end, at most 127 bytes and free of control characters; a refusal always says why.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "session/desk_args.h"

namespace {

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "desk_args_fuzz: broken: %s\n", what);
    std::abort();
  }
}

bool Clean(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i)
    if (i == bytes.size() || bytes[i] == '\0') {
      args.emplace_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  desk::DeskArgs parsed;
  std::string why;
  if (desk::ParseDeskArgs(args, &parsed, &why)) {
    if (parsed.signInAtStart) {
      Check(!parsed.host.empty() && parsed.host.size() <= desk::kMaxHostBytes, "host length");
      Check(Clean(parsed.host) && parsed.host.find(' ') == std::string::npos, "host characters");
      Check(parsed.port >= 1 && parsed.port <= 65535, "port range");
      Check(parsed.extension >= 0 && parsed.extension <= desk::kMaxExtension, "extension range");
      std::string again;
      Check(desk::CheckAgentId(parsed.agentId, &again), "agent ID passes its own check");
    }
  } else {
    Check(!why.empty(), "a refusal says why");
  }

  std::string host, whyAddress;
  int port = 0;
  if (desk::ParseServerAddress(bytes, &host, &port, &whyAddress)) {
    const std::string written =
        (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    std::string host2, why2;
    int port2 = 0;
    Check(desk::ParseServerAddress(written, &host2, &port2, &why2), "written address parses");
    Check(host2 == host && port2 == port, "written address reads back the same");
  } else {
    Check(!whyAddress.empty(), "a refused address says why");
  }

  std::FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
  if (in == nullptr) return 0;
  std::string password, whyPassword;
  if (desk::ReadPasswordLine(in, &password, &whyPassword)) {
    Check(password.size() <= desk::kMaxPasswordBytes, "password length");
    Check(Clean(password), "password characters");
    std::string_view line = bytes.substr(0, bytes.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Check(line == password, "password is the first line");
  } else {
    Check(!whyPassword.empty(), "a refused password says why");
  }
  std::fclose(in);
  return 0;
}
