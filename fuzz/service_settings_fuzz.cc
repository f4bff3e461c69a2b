// Fuzzes vantrikd's settings file, which administrators edit by hand, and its command line.
//
// Beyond surviving: settings that are accepted hold values in their ranges (ports 1 to 65535,
// the statistics period 10 to 3600 s, the work-start hour 0 to 23, the queue alarm 0 to 999),
// a refused file names a section, and the same bytes give the same answer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "daemon_args.h"
#include "service_settings.h"

namespace {

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "service_settings_fuzz: broken: %s\n", what);
    std::abort();
  }
}

bool Port(int p) { return p >= 1 && p <= 65535; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vantrik::ServiceSettings s;
  std::string error;
  const int r = vantrik::ParseServiceSettings(text, &s, &error);
  if (r == vantrik::kServiceSettingsOk) {
    Check(Port(s.chanstatCtiPort) && Port(s.chanstatIvrPort) && Port(s.ctiPort) && Port(s.dbPort), "ports");
    Check(s.statsSeconds >= 10 && s.statsSeconds <= 3600, "statistics period");
    Check(s.workStartHour >= 0 && s.workStartHour <= 23, "work-start hour");
    Check(s.alarms.queueThreshold >= 0 && s.alarms.queueThreshold <= 999, "queue alarm");
    Check(Port(s.board.port), "board port");
  } else {
    Check(r == vantrik::kServiceSettingsBad && !error.empty() && error[0] == '[', "a refusal names its section");
  }
  vantrik::ServiceSettings again;
  std::string error2;
  Check(vantrik::ParseServiceSettings(text, &again, &error2) == r && error2 == error, "the same answer");

  // The same bytes as a command line, one argument a line.
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos && args.size() < 32; start = nl + 1) {
    args.push_back(text.substr(start, nl - start));
  }
  vantrik::DaemonCommand command;
  std::string why;
  const int a = vantrik::ParseDaemonArgs(args, &command, &why);
  Check(a == vantrik::kDaemonArgsOk ? !command.configFile.empty() : !why.empty(), "arguments");
  return 0;
}
