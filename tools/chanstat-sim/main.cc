// chanstat-sim: the channel-status server the console polls, for the demo and the tests.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chanstat_server.h"
#include "sim_options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  chanstat::ServerOptions options;
  std::string error;
  // ParseOptions returns 0 to run, 1 for --help (usage on stdout, exit 0) and anything else for an
  // error (exit 2).
  switch (chanstat::ParseOptions(args, &options, &error)) {
    case 0: break;
    case 1: std::fputs(chanstat::HelpText(), stdout); return 0;
    default:
      std::fprintf(stderr, "chanstat-sim: %s (see --help)\n", error.c_str());
      return 2;
  }

  // Signals are taken by sigwait below, never by a handler in some thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  // The signals are blocked before Server::Start creates any thread, and new threads inherit the
  // mask, so SIGINT, SIGTERM and SIGHUP stay pending for sigwait.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  chanstat::Server server;
  if (server.Start(options, &error) != 0) {
    std::fprintf(stderr, "chanstat-sim: cannot listen: %s\n", error.c_str());
    return 1;
  }
  for (size_t i = 0; i < options.endpoints.size(); ++i) {
    const chanstat::Endpoint& e = options.endpoints[i];
    // Port(i) reports the port actually bound, which differs from the option when 0 asked for any
    // free port; the tests parse these lines.
    std::printf("chanstat-sim: %s %s:%d request %s, %d channels, fault %s\n", e.name.c_str(),
                options.bindAddress.c_str(), server.Port(i), e.request.c_str(), e.channels,
                chanstat::FaultName(e.fault));
  }
  std::printf("chanstat-sim: ready\n");
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stopSignals, &sig);
  // Returns only after every connection thread has finished, so Served gives the final count.
  server.Stop();
  std::printf("chanstat-sim: stopped after %d exchanges\n", server.Served());
  return 0;
}
