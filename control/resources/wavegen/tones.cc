// Additive synthesis: bells are a few decaying partials, the ring a two-tone warble with soft
// edges. Levels stay well below full scale so that the 8-bit and ADPCM codings do not clip.
#include "tones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wavegen {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

Tone Silence(int rate, double seconds) {
  Tone t;
  t.sample_rate = rate;
  t.samples.assign(static_cast<std::size_t>(std::lround(rate * seconds)), 0.0f);
  return t;
}

// A bell note of `freq` Hz starting at `start` seconds: a 4 ms attack, then partials that die
// away with time constant `decay` seconds (upper partials faster).
void AddBell(Tone& t, double start, double freq, double decay, double level) {
  static constexpr double kPartials[][2] = {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.12}, {4.2, 0.05}};
  const auto first = static_cast<std::size_t>(std::lround(start * t.sample_rate));
  const auto ring = static_cast<std::size_t>(std::lround(8.0 * decay * t.sample_rate));
  const std::size_t end = std::min(t.samples.size(), first + ring);  // beyond: below -60 dB
  for (std::size_t i = first; i < end; ++i) {
    const double s = static_cast<double>(i - first) / t.sample_rate;
    const double attack = std::min(1.0, s / 0.004);
    double v = 0.0;
    for (const auto& p : kPartials) {
      if (freq * p[0] * 2.0 >= t.sample_rate) continue;
      v += p[1] * std::exp(-s * p[0] / decay) * std::sin(kTwoPi * freq * p[0] * s);
    }
    t.samples[i] += static_cast<float>(level * attack * v);
  }
}

// A ringer burst from `start` lasting `length` seconds: two tones a minor third apart,
// alternating 20 times a second, with 15 ms raised-cosine edges.
void AddRingBurst(Tone& t, double start, double length, double level) {
  const auto first = static_cast<std::size_t>(std::lround(start * t.sample_rate));
  const auto count = static_cast<std::size_t>(std::lround(length * t.sample_rate));
  constexpr double kEdge = 0.015;
  for (std::size_t k = 0; k < count && first + k < t.samples.size(); ++k) {
    const double s = static_cast<double>(k) / t.sample_rate;
    const double edge = std::min({1.0, s / kEdge, (length - s) / kEdge});
    const double shaped = 0.5 - 0.5 * std::cos(std::numbers::pi * std::max(0.0, edge));
    const double warble = 0.5 + 0.5 * std::sin(kTwoPi * 20.0 * s);
    const double v = warble * std::sin(kTwoPi * 784.0 * s) +
                     (1.0 - warble) * std::sin(kTwoPi * 932.3 * s);
    t.samples[first + k] += static_cast<float>(level * shaped * v);
  }
}

// Fades the last `seconds` to silence so that a loop restarts without a click.
void FadeOut(Tone& t, double seconds) {
  const auto n = std::min(t.samples.size(),
                          static_cast<std::size_t>(std::lround(seconds * t.sample_rate)));
  for (std::size_t k = 0; k < n; ++k) {
    t.samples[t.samples.size() - 1 - k] *= static_cast<float>(k) / static_cast<float>(n);
  }
}

}  // namespace

Tone RingCadence() {
  Tone t = Silence(11025, 4.1);
  AddRingBurst(t, 0.05, 0.8, 0.45);
  AddRingBurst(t, 1.15, 0.8, 0.45);
  return t;
}

Tone RingMelody() {
  Tone t = Silence(48000, 14.8);
  static constexpr double kArpeggio[] = {523.25, 659.25, 783.99, 1046.5};  // C5 E5 G5 C6
  for (int phrase = 0; phrase < 4; ++phrase) {
    const double base = phrase * 3.7;
    for (int note = 0; note < 4; ++note) {
      AddBell(t, base + 0.05 + note * 0.22, kArpeggio[note], 0.45, 0.18);
    }
  }
  FadeOut(t, 0.05);
  return t;
}

Tone Chime() {
  Tone t = Silence(48000, 0.9);
  AddBell(t, 0.0, 783.99, 0.18, 0.3);   // G5
  AddBell(t, 0.16, 1046.5, 0.16, 0.3);  // C6
  FadeOut(t, 0.05);
  return t;
}

}  // namespace wavegen
