// libsndfile reads the caller's bytes through these hooks; writing is never asked for (the
// file is opened for reading) and is refused.
#include "memory_wave.h"

#include "sound_libs.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

using CursorView = MemoryWave::Cursor;

sf_count_t GetLength(void* user) { return static_cast<CursorView*>(user)->size; }

// Moves the cursor from the start, the current position or the end. Any other whence, or a target
// outside 0..size, returns -1 and leaves pos unchanged. For example, size 100, pos 40 and SEEK_CUR
// -50 give -10, which is refused.
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* c = static_cast<CursorView*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = c->pos;
  else if (whence == SEEK_END) base = c->size;
  else if (whence != SEEK_SET) return -1;
  const sf_count_t target = base + offset;
  if (target < 0 || target > c->size) return -1;
  c->pos = target;
  return c->pos;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
  auto* c = static_cast<CursorView*>(user);
  if (count <= 0) return 0;
  // Clamped to the bytes left: size 100, pos 90 and count 64 read 10. At the end n is 0, the end
  // of the data for the reader.
  const sf_count_t n = std::min(count, c->size - c->pos);
  std::memcpy(out, c->data + c->pos, static_cast<std::size_t>(n));
  c->pos += n;
  return n;
}

// Reports 0 bytes written for every request.
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* user) { return static_cast<CursorView*>(user)->pos; }

bool IsWaveContainer(int format) {
  // The mask keeps the container and drops the coding, so a WAV holding ADPCM still passes.
  const int major = format & SF_FORMAT_TYPEMASK;
  return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
}

}  // namespace

MemoryWave::~MemoryWave() { Close(); }

bool MemoryWave::Open(const void* data, std::size_t size) {
  Close();
  if (data == nullptr || size == 0) return false;
  // libsndfile reads the header through this cursor inside open_virtual, so it must be set first.
  cursor_ = Cursor{static_cast<const unsigned char*>(data), static_cast<sf_count_t>(size), 0};
  const SndFileCalls* sf = SndFile();
  if (sf == nullptr) return false;
  SF_VIRTUAL_IO io{GetLength, Seek, Read, Write, Tell};
  info_ = SF_INFO{};
  file_ = sf->open_virtual(&io, SFM_READ, &info_, &cursor_);
  if (file_ == nullptr) return false;
  // Close also resets info_ and cursor_, so a refused file leaves the object as if never opened.
  if (!IsWaveContainer(info_.format) || info_.channels < 1 || info_.samplerate < 1) {
    Close();
    return false;
  }
  return true;
}

void MemoryWave::Close() {
  if (file_ != nullptr) SndFile()->close(file_);  // open, so the calls are there
  file_ = nullptr;
  info_ = SF_INFO{};
  cursor_ = Cursor{};
}

long MemoryWave::ReadFrames(std::int16_t* out, long max_frames) {
  if (file_ == nullptr || max_frames <= 0) return -1;
  const SndFileCalls* sf = SndFile();
  const sf_count_t n = sf->readf_short(file_, out, max_frames);
  // A short read counts as corrupt only when libsndfile reports an error; otherwise it is the end
  // of the data.
  if (n < max_frames && sf->error(file_) != SF_ERR_NO_ERROR) return -1;
  return static_cast<long>(n);
}

bool MemoryWave::Rewind() {
  // True only when a file is open and the seek lands on frame 0.
  return file_ != nullptr && SndFile()->seek(file_, 0, SEEK_SET) == 0;
}

}  // namespace platform
