/*
 * Runs `vantrikd --check`: it copies the file's settings into the shared ConsoleState from
 * Globals(), reads the sign-in from the registry, then tries the CTI port, the two channel-status
 * polls and the statistics query one after another, printing one line per source through Say. A
 * missing sign-in stops it before any network call. Otherwise every source is tried even after one
 * fails, and the result is 0 only if all of them answered. Reachable bounds each TCP attempt with
 * a non-blocking connect and a poll of kConnectWaitMs.
 */
#include "source_check.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "clock.h"
#include "db/call_stats.h"
#include "db/console_db_settings.h"
#include "session/poll_lines.h"
#include "settings/app_texts.h"
#include "settings/base64.h"
#include "settings/console_state.h"
#include "settings/reg_util.h"

namespace vantrik {
namespace {

constexpr int kConnectWaitMs = 5000;

// Whether a TCP connection to host:port can be made within the wait; *why when not.
bool Reachable(const std::string& host, int port, std::string* why) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int r = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (r != 0) {
    *why = gai_strerror(r);
    return false;
  }
  bool ok = false;
  // Tries each resolved address until one connects. *why keeps the reason from the last address
  // that failed, and the caller prints it only when none succeeded.
  for (addrinfo* a = found; a != nullptr && !ok; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      // A poll result of 1 only says the socket is writable or in error. SO_ERROR holds the
      // connect's own result, so a refused port still ends as a failure with its strerror text.
      if (poll(&p, 1, kConnectWaitMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0) {
        if (error == 0) ok = true;
        else *why = std::strerror(error);
      } else {
        *why = "no answer in 5 s";
      }
    } else {
      *why = std::strerror(errno);
    }
    close(fd);
  }
  freeaddrinfo(found);
  return ok;
}

void Say(std::FILE* out, const char* source, bool ok, const std::string& why) {
  if (ok) std::fprintf(out, "%s: ok\n", source);
  else std::fprintf(out, "%s: failed (%s)\n", source, why.c_str());
}

}  // namespace

int CheckSources(const ServiceSettings& settings, std::FILE* out) {
  ConsoleState& g = Globals();
  // This must run before the query below, because it sets g.WorkStartHour, which
  // ComputeStatsWindow reads.
  ApplyServiceSettings(settings, &g);
  g.ServerHost = RegReadString(kManagerKey, "CTI_SERVER_IP_ADDRESS");
  g.DbHost = g.ServerHost;
  g.CompanyId = RegReadString(kManagerKey, "Com_ID");
  const std::string login = Decode3(RegReadString(kLoginKey, "app"));
  bool all = true;
  Say(out, "sign-in", !login.empty() && !g.ServerHost.empty(), "none in the registry: vantrikd --sign-in");
  // Without a sign-in or host there is nothing to connect to, so no other source is tried or
  // printed.
  if (login.empty() || g.ServerHost.empty()) return 1;

  std::string why;
  bool ok = Reachable(g.ServerHost, settings.ctiPort, &why);
  Say(out, "cti_session", ok, g.ServerHost + ":" + std::to_string(settings.ctiPort) + ": " + why);
  all = all && ok;
  const struct {
    const char* name;
    const PollVariant* variant;
    int port;
  } polls[] = {{"cti_poll", &kCtiPollVariant, settings.chanstatCtiPort}, {"ivr_poll", &kIvrPollVariant, settings.chanstatIvrPort}};
  for (const auto& p : polls) {
    const ChanstatResult r = ChanstatExchange(PollRequestFor(*p.variant, p.port), nullptr);
    // Only a reply counts. Any other outcome is a failure, named by its error text, or by "no
    // reply" when that text is empty.
    ok = r.outcome == ChanstatOutcome::kReply;
    Say(out, p.name, ok, g.ServerHost + ":" + std::to_string(p.port) + ": " + (r.error.empty() ? "no reply" : r.error));
    all = all && ok;
  }
  const vdb::DbSettings db = vdb::ConsoleDbSettings(g);
  vdb::CallStats stats;
  const int code = vdb::SelectTotCallLog(db, vdb::ComputeStatsWindow(platform::LocalNow().tm, g.WorkStartHour),
                                         g.CompanyId, &stats);
  ok = code == vdb::kStatsOk;
  Say(out, "database", ok, g.DbHost + ":" + std::to_string(g.DbPort) + ": code " + std::to_string(code));
  all = all && ok;
  return all ? 0 : 1;
}

}  // namespace vantrik
