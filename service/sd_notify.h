// systemd's notification protocol, spoken directly: a datagram of "KEY=VALUE" lines to the
// AF_UNIX socket named by NOTIFY_SOCKET ("/path" or "@abstract"), and the watchdog's interval
// from WATCHDOG_USEC (for this process only when WATCHDOG_PID names it).
#pragma once

#include <string>

namespace vantrik {

constexpr int kNotifySent = 0;
constexpr int kNotifyNoSocket = 1;  // NOTIFY_SOCKET unset: not run by systemd, nothing to do
constexpr int kNotifyFailed = -1;   // set but unusable, or the send failed

// Sends `state` (e.g. "READY=1\nSTATUS=...") to the socket NOTIFY_SOCKET names.
int Notify(const std::string& state);
// Sends to the socket at `address` ("/path" or "@abstract").
int NotifyTo(const std::string& address, const std::string& state);
// The watchdog's interval in microseconds, 0 when there is none for this process.
long long WatchdogUsec();

}  // namespace vantrik
