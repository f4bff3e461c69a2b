/*
 * Implements systemd's readiness and watchdog notification without libsystemd. Notify finds the
 * socket in NOTIFY_SOCKET and passes it to NotifyTo, which sends one nonblocking datagram.
 * WatchdogUsec reads the interval that the daemon's pings are based on.
 */
#include "sd_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace vantrik {

int NotifyTo(const std::string& address, const std::string& state) {
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  // Needs a leading '/' or '@', at least one byte after it, and room for a NUL in sun_path.
  if (address.size() < 2 || address.size() >= sizeof sa.sun_path || (address[0] != '/' && address[0] != '@')) {
    return kNotifyFailed;
  }
  std::memcpy(sa.sun_path, address.data(), address.size());
  // The length counts exactly the name's bytes: "@x" gives offsetof plus 2, and "/run/n" gives
  // offsetof plus 7 after the increment below.
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
  if (address[0] == '@') {
    sa.sun_path[0] = '\0';  // an abstract socket: the name is the bytes after the NUL
  } else {
    ++length;  // the path's terminating NUL
  }
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNotifyFailed;
  ssize_t n;
  do {
    // Never waits: a reader that has stopped reading must not stop the loop that pings it.
    n = sendto(fd, state.data(), state.size(), MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&sa),
               length);
  } while (n < 0 && errno == EINTR);
  close(fd);
  // Only a full datagram counts as sent.
  return n == static_cast<ssize_t>(state.size()) ? kNotifySent : kNotifyFailed;
}

int Notify(const std::string& state) {
  const char* address = std::getenv("NOTIFY_SOCKET");
  // An empty NOTIFY_SOCKET counts as unset.
  if (address == nullptr || *address == '\0') return kNotifyNoSocket;
  return NotifyTo(address, state);
}

long long WatchdogUsec() {
  const char* usec = std::getenv("WATCHDOG_USEC");
  if (usec == nullptr) return 0;
  const char* pid = std::getenv("WATCHDOG_PID");
  // An empty WATCHDOG_PID is taken as naming this process.
  if (pid != nullptr && *pid != '\0' && std::strtoll(pid, nullptr, 10) != static_cast<long long>(getpid())) return 0;
  char* end = nullptr;
  const long long v = std::strtoll(usec, &end, 10);
  // The whole text must be a positive number: "30000000" is accepted, while "30s" or "0" give 0.
  return end != usec && *end == '\0' && v > 0 ? v : 0;
}

}  // namespace vantrik
