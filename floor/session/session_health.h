// What a program of the floor tells a health check and a metrics scraper about its sources:
// which source is down, and the figures in the Prometheus text format. Plain C++ over the
// health board, so the rules are tested without a server or an event loop.
//
// A source is down when its health is red (three failures in a row, a refused or lost CTI
// session, the session's monitoring rounds missing), or, for the database, which is asked far
// less often than the polls, as soon as its last query failed. A source not yet asked is not
// down: the start is not a failure.
#pragma once

#include <ctime>
#include <string>

#include "supervision/health.h"

namespace vantrik {

// "cti_poll", "ivr_poll", "database", "cti_session": the names health checks and metrics use.
const char* SourceKey(HealthSource source);

bool SourceDown(const HealthBoard& health, HealthSource source);
// The key of the first source that is down, or "" when none is.
std::string FirstDownSource(const HealthBoard& health);

struct FloorFigures {
  const HealthBoard* health = nullptr;
  std::time_t now = 0;
  int waiting = 0, ready = 0, loggedIn = 0;
  bool callsKnown = false;
  int callsTotal = 0, callsInbound = 0, callsOutbound = 0, callsMissed = 0;
  int viewers = 0;
  unsigned long long bytesSent = 0, viewersDropped = 0;
};

// The figures as Prometheus text (version 0.0.4): a # HELP and # TYPE line before each
// family, one sample a line, "\n" line ends. A source never answered has no age sample.
std::string MetricsText(const FloorFigures& figures);

}  // namespace vantrik
