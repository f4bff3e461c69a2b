// libsndfile picks the Microsoft ADPCM block size from the sample rate alone (2048 bytes at
// 48000 Hz mono) and has no setting for it. The coding itself does not depend on the rate, so
// ADPCM is written at 24000 Hz, which gives 1024-byte blocks (2036 samples each), and the
// rate and byte-rate fields of the fmt chunk are then set to the real rate.
#include "wave_encode.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace wavegen {
namespace {

constexpr int kAdpcmWriteRate = 24000;

// Growing in-memory file for libsndfile's virtual I/O.
struct Sink {
  std::vector<unsigned char> bytes;
  sf_count_t pos = 0;
};

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<Sink*>(user)->bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* s = static_cast<Sink*>(user);
  const sf_count_t base = whence == SEEK_CUR   ? s->pos
                          : whence == SEEK_END ? static_cast<sf_count_t>(s->bytes.size())
                                               : 0;
  if (base + offset < 0) return -1;
  s->pos = base + offset;
  return s->pos;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
  auto* s = static_cast<Sink*>(user);
  const auto size = static_cast<sf_count_t>(s->bytes.size());
  const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - s->pos));
  if (n > 0) std::memcpy(out, s->bytes.data() + s->pos, static_cast<std::size_t>(n));
  s->pos += n;
  return n;
}

sf_count_t Write(const void* data, sf_count_t count, void* user) {
  auto* s = static_cast<Sink*>(user);
  const auto end = static_cast<std::size_t>(s->pos + count);
  if (end > s->bytes.size()) s->bytes.resize(end);
  std::memcpy(s->bytes.data() + s->pos, data, static_cast<std::size_t>(count));
  s->pos += count;
  return count;
}

sf_count_t Tell(void* user) { return static_cast<Sink*>(user)->pos; }

void PutLe32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t GetLe32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

unsigned GetLe16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Sets nSamplesPerSec and nAvgBytesPerSec of the fmt chunk; false when there is none.
bool SetFmtRate(std::vector<unsigned char>& wav, int rate) {
  std::size_t at = 12;  // after "RIFF", size, "WAVE"
  while (at + 8 <= wav.size()) {
    const std::uint32_t size = GetLe32(&wav[at + 4]);
    if (std::memcmp(&wav[at], "fmt ", 4) == 0 && size >= 20 && at + 8 + size <= wav.size()) {
      unsigned char* fmt = &wav[at + 8];
      const unsigned block_align = GetLe16(fmt + 12);
      const unsigned samples_per_block = GetLe16(fmt + 18);
      if (samples_per_block == 0) return false;
      PutLe32(fmt + 4, static_cast<std::uint32_t>(rate));
      PutLe32(fmt + 8, static_cast<std::uint32_t>(rate) * block_align / samples_per_block);
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

}  // namespace

std::vector<unsigned char> EncodeWave(const Tone& tone, Coding coding) {
  Sink sink;
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  SF_INFO info{};
  info.channels = 1;
  info.samplerate = coding == Coding::kMsAdpcm ? kAdpcmWriteRate : tone.sample_rate;
  info.format = SF_FORMAT_WAV | (coding == Coding::kMsAdpcm ? SF_FORMAT_MS_ADPCM : SF_FORMAT_PCM_U8);
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
  if (file == nullptr) return {};
  const auto frames = static_cast<sf_count_t>(tone.samples.size());
  const bool written = sf_writef_float(file, tone.samples.data(), frames) == frames;
  if (sf_close(file) != 0 || !written) return {};
  if (coding == Coding::kMsAdpcm && !SetFmtRate(sink.bytes, tone.sample_rate)) return {};
  return std::move(sink.bytes);
}

}  // namespace wavegen
