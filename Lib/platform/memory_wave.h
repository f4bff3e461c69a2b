// A WAVE file held in memory, decoded to 16-bit samples through libsndfile's virtual I/O.
//
// The sound layer plays from it; tests read resources with it. The bytes are not copied: the
// caller keeps them alive and unchanged for as long as the MemoryWave is open. Accepts the
// RIFF WAVE containers (PCM, Microsoft ADPCM and the other codings libsndfile decodes) and
// nothing else, so that arbitrary bytes are never taken for some other audio format.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>

namespace platform {

class MemoryWave {
 public:
  // Read position in the caller's bytes; libsndfile reaches it through the virtual I/O hooks.
  struct Cursor {
    const unsigned char* data = nullptr;
    sf_count_t size = 0;
    sf_count_t pos = 0;
  };

  MemoryWave() = default;
  ~MemoryWave();
  MemoryWave(const MemoryWave&) = delete;  // libsndfile keeps a pointer to cursor_
  MemoryWave& operator=(const MemoryWave&) = delete;

  // False (and nothing open) when the bytes are not a WAVE file libsndfile can decode.
  bool Open(const void* data, std::size_t size);
  void Close();
  bool is_open() const { return file_ != nullptr; }

  int sample_rate() const { return info_.samplerate; }
  int channels() const { return info_.channels; }
  long long frames() const { return info_.frames; }
  int format() const { return info_.format; }  // SF_FORMAT_* container | coding

  // Reads up to `max_frames` interleaved frames into `out` (max_frames * channels() samples).
  // Returns the frames read, 0 at the end of the data, -1 when the data turn out corrupt.
  long ReadFrames(std::int16_t* out, long max_frames);
  bool Rewind();

 private:
  Cursor cursor_;
  SNDFILE* file_ = nullptr;
  SF_INFO info_{};
};

}  // namespace platform
