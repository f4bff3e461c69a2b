// What the socket tests share: a private log directory read back line by line, the loopback
// listener (loopback_listener.h), and a private network namespace.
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
#include "loopback_listener.h"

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

using Listener = testnet::LoopbackListener;
using testnet::RefusingPort;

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
