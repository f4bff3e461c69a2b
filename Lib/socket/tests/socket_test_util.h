// What the socket tests share: a private log directory read back line by line, and loopback
// TCP listeners that accept on a thread of their own.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "liblog.h"

namespace sockettest {

class CapturedLog {
 public:
  CapturedLog() {
    char pattern[] = "/tmp/libsocket-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    liblog::SetLogPath(dir_.c_str());
    liblog::SetLogName("socket");
    liblog::SetLogFlags(LOG_FILE | LOG_NO_CLEANUP | LOG_FILE_DAILY | LOG_TRACE);
  }

  // Every line written so far, without CR LF.
  std::vector<std::string> Lines() const {
    std::string all;
    if (DIR* d = opendir(dir_.c_str())) {
      while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(dir_ + "/" + e->d_name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        all += s.str();
      }
      closedir(d);
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find("\r\n", start);
      if (end == std::string::npos) end = all.size();
      lines.push_back(all.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // The line as the log writes it: level label right-aligned in 5, then the prefixed text.
  static std::string Expected(const std::string& level, const std::string& text) {
    return std::string(5 - level.size(), ' ') + level + " [LIBSOCKET] " + text;
  }

  bool Has(const std::string& level, const std::string& text) const {
    for (const std::string& line : Lines()) {
      if (line == Expected(level, text)) return true;
    }
    return false;
  }

  // The lines that contain `part`, to show in a failure message.
  std::string Dump() const {
    std::string out;
    for (const std::string& line : Lines()) out += line + "\n";
    return out;
  }

  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

// A listening TCP socket on 127.0.0.1 or ::1 with a kernel-chosen port.
class Listener {
 public:
  explicit Listener(int family = AF_INET, int backlog = 8) : family_(family) {
    fd_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address{};
    socklen_t length;
    if (family == AF_INET) {
      auto* sin = reinterpret_cast<sockaddr_in*>(&address);
      sin->sin_family = AF_INET;
      sin->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof *sin;
    } else {
      auto* sin6 = reinterpret_cast<sockaddr_in6*>(&address);
      sin6->sin6_family = AF_INET6;
      sin6->sin6_addr = in6addr_loopback;
      length = sizeof *sin6;
    }
    bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    listen(fd_, backlog);
    length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  }
  ~Listener() {
    if (fd_ >= 0) close(fd_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int Port() const { return port_; }
  int Fd() const { return fd_; }
  const char* Host() const { return family_ == AF_INET ? "127.0.0.1" : "::1"; }

  // The next connection, waiting at most `ms`; -1 when none came.
  int Accept(int ms = 5000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int family_;
  int fd_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 that is bound but not listening: connects to it are refused, and no one
// else can take it while the object lives.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    socklen_t length = sizeof sin;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sin), &length);
    port_ = ntohs(sin.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int Port() const { return port_; }

 private:
  int fd_;
  int port_;
};

// Brings the loopback interface of the current network namespace up or down.
inline bool SetLoopback(bool up) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  if (ok) {
    if (up) {
      request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    } else {
      request.ifr_flags = static_cast<short>(request.ifr_flags & ~IFF_UP);
    }
    ok = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  }
  close(fd);
  return ok;
}

inline bool WriteProcFile(const char* path, const char* text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write(fd, text, strlen(text)) == static_cast<ssize_t>(strlen(text));
  close(fd);
  return ok;
}

// Runs `body` in a child process that has a network namespace of its own with loopback up, so
// a test may change the kernel's network settings (or take loopback down) without touching
// the machine's. Returns what `body` returned ("" when every check held), or a text starting
// with "skip:" when this process may not make a namespace.
inline std::string InPrivateNetwork(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    std::string report;
    if (unshare(CLONE_NEWNET) != 0) {
      report = std::string("skip: no network namespace: ") + strerror(errno);
    } else if (!SetLoopback(true)) {
      report = "skip: cannot bring loopback up";
    } else {
      report = body();
    }
    ssize_t ignored = write(pipeFds[1], report.data(), report.size());
    (void)ignored;
    _exit(0);
  }
  close(pipeFds[1]);
  std::string report;
  char chunk[512];
  ssize_t got;
  while ((got = read(pipeFds[0], chunk, sizeof chunk)) > 0)
    report.append(chunk, static_cast<size_t>(got));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " [child did not end cleanly]";
  return report;
}

// Appends a failure text unless the condition holds, for checks inside InPrivateNetwork.
inline void Check(std::string& failures, bool condition, const std::string& what) {
  if (!condition) failures += what + "; ";
}

}  // namespace sockettest
