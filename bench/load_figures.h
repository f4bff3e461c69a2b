// CPU and memory figures of the running process, for the console's load benchmark and its
// floor: CPU seconds from getrusage, resident memory from /proc/self/status.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

// Start must run before Report: Report divides the CPU seconds used since Start by the wall
// seconds since Start, so 0.15 s of CPU over 30 s prints 0.500%.
struct LoadFigures {
  double cpuSeconds() const {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds are summed apart, so carries need no handling: 1 s 600000 us user
    // plus 0 s 500000 us system gives 1 + 1.1 = 2.1 s.
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  static long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line)) {
      // The value starts one character after the field name; stol skips the padding and stops at "
      // kB". A missing field returns -1.
      if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
    }
    return -1;
  }
  void Start() {
    cpu0 = cpuSeconds();
    wall0 = std::chrono::steady_clock::now();
  }
  void Report(const char* who) const {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = cpuSeconds() - cpu0;
    std::printf("%s: cpu %.3f%% of one core over %.1f s, rss %ld kB (peak %ld kB)\n", who,
                100.0 * cpu / wall, wall, statusKb("VmRSS:"), statusKb("VmHWM:"));
    std::fflush(stdout);
  }
  double cpu0 = 0;
  std::chrono::steady_clock::time_point wall0;
};
