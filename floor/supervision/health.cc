/*
 * Keeps one failure record per source, which Level turns into idle, green, amber or red. Failed,
 * Down and SetMissed stamp failingSince only at the start of a failing run, so it keeps the first
 * failure's time. Only Succeeded ends the run and clears the down flag.
 */
#include "supervision/health.h"

namespace vantrik {

void HealthBoard::Succeeded(HealthSource source, std::time_t now) {
  SourceHealth& h = sources_[Index(source)];
  h.asked = true;
  h.failuresInRow = 0;
  h.down = false;
  h.lastGood = now;
  h.failingSince = 0;
}

void HealthBoard::Failed(HealthSource source, std::time_t now) {
  SourceHealth& h = sources_[Index(source)];
  h.asked = true;
  if (h.failuresInRow == 0 && !h.down) h.failingSince = now;
  ++h.failuresInRow;
}

void HealthBoard::Down(HealthSource source, std::time_t now) {
  SourceHealth& h = sources_[Index(source)];
  h.asked = true;
  if (h.failuresInRow == 0 && !h.down) h.failingSince = now;
  h.down = true;
}

void HealthBoard::SetMissed(HealthSource source, int missed, std::time_t now) {
  SourceHealth& h = sources_[Index(source)];
  // A count of zero or less changes nothing, so it never turns a red source green.
  if (missed <= 0) return;
  h.asked = true;
  if (h.failuresInRow == 0 && !h.down) h.failingSince = now;
  h.failuresInRow = missed;
}

HealthLevel HealthBoard::Level(HealthSource source) const {
  const SourceHealth& h = sources_[Index(source)];
  if (!h.asked) return HealthLevel::kIdle;
  if (h.down || h.failuresInRow >= kRedAfter) return HealthLevel::kRed;
  if (h.failuresInRow > 0) return HealthLevel::kAmber;
  return HealthLevel::kGreen;
}

}  // namespace vantrik
