/*
 * Turns the session's health board and floor figures into a status key and a metrics text.
 * SourceDown is the single rule for what counts as down; FirstDownSource and the
 * `vantrik_source_up` gauge both use it, in the fixed order of kSources. MetricsText builds the
 * text in the Prometheus exposition format: a HELP and TYPE header for each family, followed by
 * its samples. Families with nothing to report, such as call counts not yet known or a source that
 * has never answered well, leave out their samples or the whole family.
 */
#include "session/session_health.h"


namespace vantrik {
namespace {

// The order sets which source FirstDownSource names when more than one is down.
constexpr HealthSource kSources[] = {HealthSource::kCtiPoll, HealthSource::kIvrPoll, HealthSource::kDatabase,
                                     HealthSource::kCtiSession};

void Family(std::string* out, const char* name, const char* type, const char* help) {
  *out += "# HELP ";
  *out += name;
  *out += ' ';
  *out += help;
  *out += "\n# TYPE ";
  *out += name;
  *out += ' ';
  *out += type;
  *out += '\n';
}

void Sample(std::string* out, const char* name, const std::string& labels, long long value) {
  *out += name;
  // Braces are written only when there are labels, so an unlabelled sample is just the name and
  // the value.
  if (!labels.empty()) *out += '{' + labels + '}';
  *out += ' ' + std::to_string(value) + '\n';
}

}  // namespace

const char* SourceKey(HealthSource source) {
  switch (source) {
    case HealthSource::kCtiPoll: return "cti_poll";
    case HealthSource::kIvrPoll: return "ivr_poll";
    case HealthSource::kDatabase: return "database";
    case HealthSource::kCtiSession: return "cti_session";
  }
  // Reached only for a value outside the four listed sources.
  return "unknown";
}

bool SourceDown(const HealthBoard& health, HealthSource source) {
  const SourceHealth& h = health.Get(source);
  // A source that has never been asked is not down, so a fresh start shows every source as up.
  if (!h.asked) return false;
  if (health.Level(source) == HealthLevel::kRed) return true;
  // The database is stricter than the other sources: a single failure in a row counts as down
  // before its level turns red.
  return source == HealthSource::kDatabase && h.failuresInRow > 0;
}

std::string FirstDownSource(const HealthBoard& health) {
  for (const HealthSource s : kSources) {
    if (SourceDown(health, s)) return SourceKey(s);
  }
  // An empty string means every source is up.
  return {};
}

std::string MetricsText(const FloorFigures& f) {
  std::string out;
  out.reserve(2048);
  Family(&out, "vantrik_source_up", "gauge", "Whether the source answers (1) or is down (0); a source not yet asked counts as up.");
  for (const HealthSource s : kSources) {
    Sample(&out, "vantrik_source_up", std::string("source=\"") + SourceKey(s) + '"', SourceDown(*f.health, s) ? 0 : 1);
  }
  Family(&out, "vantrik_source_last_good_age_seconds", "gauge", "Seconds since the source's last good answer.");
  for (const HealthSource s : kSources) {
    const SourceHealth& h = f.health->Get(s);
    // A source with no good answer yet gets no age sample, rather than an age counted from time
    // zero.
    if (h.lastGood == 0) continue;
    Sample(&out, "vantrik_source_last_good_age_seconds", std::string("source=\"") + SourceKey(s) + '"',
           static_cast<long long>(f.now >= h.lastGood ? f.now - h.lastGood : 0));
  }
  Family(&out, "vantrik_waiting_customers", "gauge", "Customers waiting in the queue.");
  Sample(&out, "vantrik_waiting_customers", {}, f.waiting);
  Family(&out, "vantrik_agents_ready", "gauge", "Agents ready for a call.");
  Sample(&out, "vantrik_agents_ready", {}, f.ready);
  Family(&out, "vantrik_agents_logged_in", "gauge", "Agents logged in.");
  Sample(&out, "vantrik_agents_logged_in", {}, f.loggedIn);
  // The calls family is left out until the statistics have answered once.
  if (f.callsKnown) {
    Family(&out, "vantrik_calls_today", "gauge", "Today's calls since the work-start hour, by kind.");
    Sample(&out, "vantrik_calls_today", "kind=\"total\"", f.callsTotal);
    Sample(&out, "vantrik_calls_today", "kind=\"inbound\"", f.callsInbound);
    Sample(&out, "vantrik_calls_today", "kind=\"outbound\"", f.callsOutbound);
    Sample(&out, "vantrik_calls_today", "kind=\"missed\"", f.callsMissed);
  }
  Family(&out, "vantrik_board_viewers", "gauge", "Screens watching the web board.");
  Sample(&out, "vantrik_board_viewers", {}, f.viewers);
  Family(&out, "vantrik_board_sent_bytes_total", "counter", "Bytes the web board has sent.");
  Sample(&out, "vantrik_board_sent_bytes_total", {}, static_cast<long long>(f.bytesSent));
  Family(&out, "vantrik_board_viewers_dropped_total", "counter", "Viewers dropped for not reading.");
  Sample(&out, "vantrik_board_viewers_dropped_total", {}, static_cast<long long>(f.viewersDropped));
  return out;
}

}  // namespace vantrik
