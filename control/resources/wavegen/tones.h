// The control's three sounds, synthesised as mono samples in [-1, 1]: a ring cadence (201), a
// bell-like ring melody (202) and a short two-note chime (203). Loops of 201 and 202 join
// without a click because every sound starts and ends in silence.
#pragma once

#include <vector>

namespace wavegen {

struct Tone {
  int sample_rate = 0;
  std::vector<float> samples;
};

Tone RingCadence();  // 11025 Hz, 4.1 s: two warbling bursts, then rest
Tone RingMelody();   // 48000 Hz, 14.8 s: four rising bell arpeggios, each followed by rest
Tone Chime();        // 48000 Hz, 0.9 s: two bell notes, the second a fourth above

}  // namespace wavegen
