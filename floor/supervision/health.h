// How current each source of the console's figures is: the CTI and IVR channel polls, the
// database, and the CTI server session of the hosted control. Every exchange reports its
// outcome here; the status bar and the banners over the grids read the verdict.
//
// Green: the last exchange succeeded. Amber: one or two failures in a row. Red: three or more
// in a row, or the source is down (the session refused or lost). Idle: nothing asked yet (the
// IVR poll before the user starts it). Plain C++; times are the wall clock's seconds.
#pragma once

#include <array>
#include <ctime>

namespace vantrik {

enum class HealthSource { kCtiPoll, kIvrPoll, kDatabase, kCtiSession };
constexpr int kHealthSources = 4;

enum class HealthLevel { kIdle, kGreen, kAmber, kRed };

struct SourceHealth {
  bool asked = false;           // any exchange reported yet
  int failuresInRow = 0;
  bool down = false;            // red whatever the count, until the next success
  std::time_t lastGood = 0;     // 0: never
  std::time_t failingSince = 0; // first failure of the current run; 0 while succeeding
};

class HealthBoard {
 public:
  void Succeeded(HealthSource source, std::time_t now);
  void Failed(HealthSource source, std::time_t now);
  // The source is gone (a refused login, no control): red at once.
  void Down(HealthSource source, std::time_t now);
  // Sets the failure count outright, for a source whose failures are missed deadlines.
  void SetMissed(HealthSource source, int missed, std::time_t now);

  const SourceHealth& Get(HealthSource source) const { return sources_[Index(source)]; }
  HealthLevel Level(HealthSource source) const;
  // Red: what the grid of this source shows is no longer current.
  bool Stale(HealthSource source) const { return Level(source) == HealthLevel::kRed; }

  static constexpr int kRedAfter = 3;

 private:
  static std::size_t Index(HealthSource s) { return static_cast<std::size_t>(s); }
  std::array<SourceHealth, kHealthSources> sources_{};
};

}  // namespace vantrik
