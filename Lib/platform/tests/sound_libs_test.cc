// The sound libraries stay out of a process until it plays its first sound, and are there
// (and play) once it does.
#include "sound_libs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sound.h"

namespace {

bool Mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(library) != std::string::npos) return true;
  return false;
}

void Put(std::vector<unsigned char>* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A RIFF WAVE of `frames` frames of 8-bit mono PCM at 8000 Hz, written by hand: this test
// links no library that could write one.
std::vector<unsigned char> PcmWave(std::uint32_t frames) {
  std::vector<unsigned char> w;
  for (char c : std::string("RIFF")) w.push_back(static_cast<unsigned char>(c));
  Put(&w, 36 + frames, 4);
  for (char c : std::string("WAVEfmt ")) w.push_back(static_cast<unsigned char>(c));
  Put(&w, 16, 4);
  Put(&w, 1, 2);     // PCM
  Put(&w, 1, 2);     // mono
  Put(&w, 8000, 4);  // frames per second
  Put(&w, 8000, 4);  // bytes per second
  Put(&w, 1, 2);     // block
  Put(&w, 8, 2);     // bits
  for (char c : std::string("data")) w.push_back(static_cast<unsigned char>(c));
  Put(&w, frames, 4);
  for (std::uint32_t i = 0; i < frames; ++i) w.push_back(static_cast<unsigned char>(128 + (i % 16)));
  return w;
}

TEST(SoundLibsTest, LoadedByTheFirstSoundNotBefore) {
  setenv("TELVOQ_SOUND_DEVICE", "null", 1);
  EXPECT_FALSE(platform::SndFileLoaded());
  EXPECT_FALSE(platform::AlsaLoaded());
  EXPECT_FALSE(Mapped("libsndfile.so"));
  EXPECT_FALSE(Mapped("libasound.so"));

  const std::vector<unsigned char> wave = PcmWave(800);
  ASSERT_TRUE(platform::PlaySoundMemory(wave.data(), wave.size(), false));
  ASSERT_TRUE(platform::WaitForSoundEnd(20000));
  EXPECT_FALSE(platform::GetSoundStatus().failed);
  EXPECT_EQ(platform::GetSoundStatus().passes, 1u);

  ASSERT_NE(platform::SndFile(), nullptr);
  ASSERT_NE(platform::Alsa(), nullptr);
  EXPECT_TRUE(Mapped("libsndfile.so"));
  EXPECT_TRUE(Mapped("libasound.so"));
}

}  // namespace
