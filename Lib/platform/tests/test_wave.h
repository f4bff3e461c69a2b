// WAVE (and other) files built in memory for the sound tests: a sine sweep written through
// libsndfile into an anonymous temporary file and read back.
#pragma once

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace sound_test {

// The samples MakeFile writes: a rising tone, different in every frame and channel.
inline std::vector<std::int16_t> ToneSamples(long frames, int channels) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(frames * channels));
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<std::int16_t>(12000.0 * std::sin(0.001 * static_cast<double>(i * i % 100003)));
  }
  return s;
}

// `format` is an SF_FORMAT_* container | coding; empty when libsndfile refuses it.
inline std::vector<unsigned char> MakeFile(int format, int rate, int channels, long frames) {
  std::vector<unsigned char> bytes;
  std::FILE* tmp = std::tmpfile();
  if (tmp == nullptr) return bytes;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open_fd(fileno(tmp), SFM_WRITE, &info, 0);
  if (f != nullptr) {
    const std::vector<std::int16_t> samples = ToneSamples(frames, channels);
    const bool ok = sf_writef_short(f, samples.data(), frames) == frames;
    if (sf_close(f) == 0 && ok) {
      std::rewind(tmp);
      unsigned char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, tmp)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    }
  }
  std::fclose(tmp);
  return bytes;
}

inline std::vector<unsigned char> MakeWave(int coding, int rate, int channels, long frames) {
  return MakeFile(SF_FORMAT_WAV | coding, rate, channels, frames);
}

}  // namespace sound_test
