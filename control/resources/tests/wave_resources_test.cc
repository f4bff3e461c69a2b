/*
 * Checks the three embedded WAVE resources in three ways. A small RIFF walker reads each fmt chunk
 * straight from the raw bytes, with no decoder involved. platform::MemoryWave then decodes each
 * one, and must report the same coding, one channel, the stated rate and length, and give back
 * every frame with an audible, unclipped peak. A lookup test confirms that only ids 201 to 203
 * exist. A last test plays the sounds the way the control uses them, two looping and the chime
 * once, on the platform sound layer.
 */
#include "wave_resources.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "memory_wave.h"
#include "sound.h"

namespace {

struct Fmt {
  unsigned format_tag = 0, channels = 0, rate = 0, block_align = 0, bits = 0;
};

// Little-endian readers for the RIFF fields; Le32 joins two 16-bit halves, the upper one shifted
// by 16.
unsigned Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned Le32(const unsigned char* p) { return Le16(p) | (Le16(p + 2) << 16); }

// The fmt chunk of a RIFF WAVE file as the bytes state it.
bool ReadFmt(const unsigned char* wav, std::size_t size, Fmt* fmt) {
  // Requires the 12-byte RIFF header ("RIFF", size, "WAVE") before walking chunks from offset 12.
  if (size < 12 || std::memcmp(wav, "RIFF", 4) != 0 || std::memcmp(wav + 8, "WAVE", 4) != 0) return false;
  for (std::size_t at = 12; at + 8 <= size;) {
    const std::size_t len = Le32(wav + at + 4);
    // Only a fmt chunk of at least 16 bytes that lies wholly inside the buffer is read; the field
    // offsets 0, 2, 4, 12 and 14 give tag, channels, rate, block align and bits.
    if (std::memcmp(wav + at, "fmt ", 4) == 0 && len >= 16 && at + 8 + len <= size) {
      const unsigned char* f = wav + at + 8;
      *fmt = Fmt{Le16(f), Le16(f + 2), Le32(f + 4), Le16(f + 12), Le16(f + 14)};
      return true;
    }
    // RIFF pads odd-length chunks with one byte, so a chunk of length 7 advances the walk by 8 + 7
    // + 1 = 16.
    at += 8 + len + (len & 1);
  }
  return false;
}

struct ResourceCase {
  int id;
  int coding;
  unsigned format_tag;  // 1 PCM, 2 Microsoft ADPCM
  int rate;
  unsigned bits;
  unsigned block_align;
  double seconds;
};

class WaveResourceTest : public testing::TestWithParam<ResourceCase> {};

TEST_P(WaveResourceTest, DecodesWithTheStatedFormatRateAndLength) {
  const ResourceCase& c = GetParam();
  std::size_t size = 0;
  const unsigned char* wav = WaveResource(c.id, &size);
  ASSERT_NE(wav, nullptr);
  // A canonical WAVE header alone takes 44 bytes, so a resource no larger than that carries no
  // audio.
  ASSERT_GT(size, 44u);

  Fmt fmt;
  ASSERT_TRUE(ReadFmt(wav, size, &fmt));
  EXPECT_EQ(fmt.format_tag, c.format_tag);
  EXPECT_EQ(fmt.channels, 1u);
  EXPECT_EQ(fmt.rate, static_cast<unsigned>(c.rate));
  EXPECT_EQ(fmt.bits, c.bits);
  EXPECT_EQ(fmt.block_align, c.block_align);

  platform::MemoryWave wave;
  ASSERT_TRUE(wave.Open(wav, size));
  EXPECT_EQ(wave.format(), SF_FORMAT_WAV | c.coding);
  EXPECT_EQ(wave.channels(), 1);
  EXPECT_EQ(wave.sample_rate(), c.rate);
  const double seconds = static_cast<double>(wave.frames()) / c.rate;
  // The 0.05 s tolerance covers at most one ADPCM block of 2036 samples, about 0.042 s at 48000
  // Hz; for 201, 4.1 s at 11025 Hz is about 45203 frames.
  EXPECT_NEAR(seconds, c.seconds, 0.05);

  // Every frame decodes, and the sound is not silence.
  std::vector<std::int16_t> chunk(4096);
  long total = 0;
  int peak = 0;
  for (long n; (n = wave.ReadFrames(chunk.data(), 4096)) > 0; total += n) {
    for (long i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<int>(chunk[i])));
  }
  EXPECT_EQ(total, wave.frames());
  // A peak above 3000 rules out near-silence; staying below 32767 shows no sample hit full scale.
  EXPECT_GT(peak, 3000);
  EXPECT_LT(peak, 32767);  // no clipping
}

INSTANTIATE_TEST_SUITE_P(Resources, WaveResourceTest,
                         testing::Values(ResourceCase{201, SF_FORMAT_PCM_U8, 1, 11025, 8, 1, 4.1},
                                         ResourceCase{202, SF_FORMAT_MS_ADPCM, 2, 48000, 4, 1024, 14.8},
                                         ResourceCase{203, SF_FORMAT_MS_ADPCM, 2, 48000, 4, 1024, 0.9}),
                         [](const testing::TestParamInfo<ResourceCase>& p) {
                           return "Wave" + std::to_string(p.param.id);
                         });

TEST(WaveResourceLookupTest, OtherNumbersHaveNoResource) {
  for (int id : {0, 1, 200, 204, -201, 1201}) {
    SCOPED_TRACE(id);
    // size starts at 123 so the check proves WaveResource overwrites it with 0 for an unknown id.
    std::size_t size = 123;
    EXPECT_EQ(WaveResource(id, &size), nullptr);
    EXPECT_EQ(size, 0u);
  }
  EXPECT_NE(WaveResource(203, nullptr), nullptr);
}

// The way the control uses them: 202 and 201 looping, 203 once.
TEST(WaveResourcePlayTest, EachResourcePlaysOnTheSoundLayer) {
  // Set before any sound is played; the final 1 replaces any value already in the environment.
  setenv("TELVOQ_SOUND_DEVICE", "null", 1);
  for (int id : {202, 201}) {
    SCOPED_TRACE(id);
    std::size_t size = 0;
    const unsigned char* wav = WaveResource(id, &size);
    ASSERT_TRUE(platform::PlaySoundMemory(wav, size, true));
    EXPECT_TRUE(platform::GetSoundStatus().playing);
  }
  std::size_t size = 0;
  const unsigned char* wav = WaveResource(203, &size);
  ASSERT_TRUE(platform::PlaySoundMemory(wav, size, false));
  ASSERT_TRUE(platform::WaitForSoundEnd(20000));
  const platform::SoundStatus s = platform::GetSoundStatus();
  EXPECT_EQ(s.passes, 1u);
  EXPECT_FALSE(s.failed);
  // The chime lasts 0.9 s at 48000 Hz, about 43200 frames, so one full pass must exceed 40000.
  EXPECT_GT(s.frames, 40000u);
}

}  // namespace
