/*
 * Tests MemoryWave, the decoder over a buffer of WAVE bytes, against files built by test_wave.h.
 * Each coding in the parameter list must report its rate, channel count and coding, and must yield
 * exactly the frames it declares. A rewind must reproduce the first pass sample for sample. Bytes
 * that are not a RIFF WAVE file, a null pointer or a zero size must be refused, and data cut short
 * must end reading early without touching memory past the cut.
 */
#include "memory_wave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_wave.h"

namespace {

using platform::MemoryWave;
using sound_test::MakeFile;
using sound_test::MakeWave;

// Reads to the end; -1 when a read reports corrupt data.
long ReadAll(MemoryWave& wave, std::vector<std::int16_t>* out) {
  // ReadFrames counts frames, so the buffer holds 333 interleaved samples per channel, 666 for
  // stereo; after a read of n frames only the first n times channels of them are valid.
  std::vector<std::int16_t> chunk(static_cast<std::size_t>(333 * wave.channels()));
  long total = 0;
  for (;;) {
    const long n = wave.ReadFrames(chunk.data(), 333);
    if (n < 0) return -1;
    if (n == 0) return total;
    if (out != nullptr) out->insert(out->end(), chunk.begin(), chunk.begin() + n * wave.channels());
    total += n;
  }
}

struct CodingCase {
  const char* name;
  int coding;
  int rate;
  int channels;
  long frames;
  bool exact;  // lossless: samples come back unchanged and the frame count is exact
};

class MemoryWaveCodingTest : public testing::TestWithParam<CodingCase> {};

TEST_P(MemoryWaveCodingTest, DecodesWhatWasWritten) {
  const CodingCase& c = GetParam();
  const std::vector<unsigned char> bytes = MakeWave(c.coding, c.rate, c.channels, c.frames);
  ASSERT_FALSE(bytes.empty());
  MemoryWave wave;
  ASSERT_TRUE(wave.Open(bytes.data(), bytes.size()));
  EXPECT_EQ(wave.sample_rate(), c.rate);
  EXPECT_EQ(wave.channels(), c.channels);
  EXPECT_EQ(wave.format() & SF_FORMAT_SUBMASK, c.coding);

  std::vector<std::int16_t> samples;
  // The frames read to the end must match the count the decoder declared on Open, whether or not
  // the coding is exact.
  EXPECT_EQ(ReadAll(wave, &samples), wave.frames());
  if (c.exact) {
    EXPECT_EQ(wave.frames(), c.frames);
    EXPECT_EQ(samples, sound_test::ToneSamples(c.frames, c.channels));
  } else {
    // Block codings pad the last block with silence.
    EXPECT_GE(wave.frames(), c.frames);
    // For the 9000-frame ADPCM case, a declared length anywhere from 9000 to 13095 frames passes.
    EXPECT_LT(wave.frames(), c.frames + 4096);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codings, MemoryWaveCodingTest,
    testing::Values(CodingCase{"Pcm16Stereo", SF_FORMAT_PCM_16, 44100, 2, 5000, true},
                    CodingCase{"Pcm8Mono", SF_FORMAT_PCM_U8, 11025, 1, 3000, false},
                    CodingCase{"MsAdpcmMono", SF_FORMAT_MS_ADPCM, 48000, 1, 9000, false},
                    CodingCase{"MsAdpcmStereo", SF_FORMAT_MS_ADPCM, 22050, 2, 4000, false}),
    [](const testing::TestParamInfo<CodingCase>& p) { return std::string(p.param.name); });

TEST(MemoryWaveTest, RewindPlaysTheSameFramesAgain) {
  const std::vector<unsigned char> bytes = MakeWave(SF_FORMAT_MS_ADPCM, 48000, 1, 7000);
  MemoryWave wave;
  ASSERT_TRUE(wave.Open(bytes.data(), bytes.size()));
  std::vector<std::int16_t> first, second;
  ASSERT_GT(ReadAll(wave, &first), 0);
  ASSERT_TRUE(wave.Rewind());
  ASSERT_GT(ReadAll(wave, &second), 0);
  EXPECT_EQ(first, second);
}

struct RefusedCase {
  const char* name;
  std::vector<unsigned char> bytes;
};

std::vector<RefusedCase> RefusedCases() {
  const std::vector<unsigned char> wav = MakeWave(SF_FORMAT_PCM_16, 8000, 1, 800);
  std::vector<unsigned char> garbage(4000);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<unsigned char>(i * 7919 % 251);
  std::vector<unsigned char> bad_magic = wav;
  // Only the four-byte magic differs from a valid file, so the refusal rests on that alone.
  std::memcpy(bad_magic.data(), "RIFX", 4);
  return {
      {"Garbage", garbage},
      {"HeaderOnlyPart", std::vector<unsigned char>(wav.begin(), wav.begin() + 20)},
      {"NotRiff", bad_magic},
      {"Aiff", MakeFile(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 8000, 1, 800)},
      {"Flac", MakeFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 1, 800)},
  };
}

TEST(MemoryWaveTest, RefusesWhatIsNotAWaveFile) {
  for (const RefusedCase& c : RefusedCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    MemoryWave wave;
    EXPECT_FALSE(wave.Open(c.bytes.data(), c.bytes.size()));
    EXPECT_FALSE(wave.is_open());
  }
  MemoryWave wave;
  // A null pointer with a nonzero size and a valid pointer with a zero size are both refused.
  EXPECT_FALSE(wave.Open(nullptr, 100));
  const unsigned char one = 0;
  EXPECT_FALSE(wave.Open(&one, 0));
}

TEST(MemoryWaveTest, DataCutShortEndsEarlyWithoutReadingPastTheBytes) {
  const std::vector<unsigned char> whole = MakeWave(SF_FORMAT_MS_ADPCM, 48000, 1, 20000);
  for (std::size_t keep : {whole.size() / 2, whole.size() - 1, whole.size() - 700}) {
    SCOPED_TRACE(keep);
    // A copy of exactly `keep` bytes, so that AddressSanitizer sees any read beyond them.
    const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(keep));
    MemoryWave wave;
    ASSERT_TRUE(wave.Open(cut.data(), cut.size()));
    const long got = ReadAll(wave, nullptr);
    // ReadAll's -1 for corrupt data also satisfies this; the test requires only that fewer frames
    // than were written come out.
    EXPECT_LT(got, 20000);
  }
}

}  // namespace
