// `vantrikd --check`: each source tried once, in the order the service uses them, with what
// happened in one line each. Blocking calls; no event loop.
#pragma once

#include <cstdio>

#include "service_settings.h"

namespace vantrik {

// Reads the sign-in from the registry, tries the CTI server's port, the channel-status
// server's two polls and the statistics query, and prints "SOURCE: ok" or "SOURCE: failed
// (why)" to `out`. 0 when every source answered, 1 otherwise.
int CheckSources(const ServiceSettings& settings, std::FILE* out);

}  // namespace vantrik
