// The simulator's command line.
#pragma once

#include <string>
#include <vector>

#include "chanstat_server.h"

namespace chanstat {

// 0: options parsed into *out; 1: --help asked (usage is in HelpText); 2: bad option, *error
// says which.
int ParseOptions(const std::vector<std::string>& args, ServerOptions* out, std::string* error);
const char* HelpText();

}  // namespace chanstat
