// Plays on ALSA's "null" device, which takes frames as fast as they come, so that sounds end
// at once and loops turn over quickly.
#include "sound.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "memory_wave.h"
#include "test_wave.h"

namespace {

using platform::GetSoundStatus;
using platform::PlaySoundMemory;
using platform::SoundStatus;
using platform::StopSound;
using platform::WaitForSoundEnd;
using sound_test::MakeWave;

constexpr int kWaitMs = 20000;  // generous: only a fault makes a wait run out

// Entries of a /proc/self directory: the process's threads or its open descriptors.
int CountEntries(const char* dir) {
  int n = 0;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

int ThreadCount() { return CountEntries("/proc/self/task"); }
int DescriptorCount() { return CountEntries("/proc/self/fd"); }

long FramesOf(const std::vector<unsigned char>& wav) {
  platform::MemoryWave wave;
  return wave.Open(wav.data(), wav.size()) ? static_cast<long>(wave.frames()) : -1;
}

// Waits until the playing sound has completed `passes` passes; false when it ended or the
// wait ran out first.
bool WaitForPasses(unsigned passes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    const SoundStatus s = GetSoundStatus();
    if (s.passes >= passes) return true;
    if (!s.playing) return false;
    std::this_thread::yield();
  }
  return false;
}

class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TELVOQ_SOUND_DEVICE", "null", 1);
    threads_before_ = ThreadCount();
    descriptors_before_ = DescriptorCount();
  }
  void TearDown() override { StopSound(); }

  // No sound thread running and no device left open.
  void ExpectNoSoundThread() {
    EXPECT_FALSE(GetSoundStatus().playing);
    EXPECT_EQ(ThreadCount(), threads_before_);
    EXPECT_EQ(DescriptorCount(), descriptors_before_);
  }

  const std::vector<unsigned char> pcm_ = MakeWave(SF_FORMAT_PCM_U8, 11025, 1, 4000);
  const std::vector<unsigned char> adpcm_ = MakeWave(SF_FORMAT_MS_ADPCM, 48000, 1, 9000);
  int threads_before_ = 0;
  int descriptors_before_ = 0;
};

TEST_F(SoundTest, PlayOnceDeliversEveryFrameAndEnds) {
  for (const auto* wav : {&pcm_, &adpcm_}) {
    ASSERT_FALSE(wav->empty());
    ASSERT_TRUE(PlaySoundMemory(wav->data(), wav->size(), false));
    ASSERT_TRUE(WaitForSoundEnd(kWaitMs));
    const SoundStatus s = GetSoundStatus();
    EXPECT_EQ(s.frames, static_cast<unsigned long long>(FramesOf(*wav)));
    EXPECT_EQ(s.passes, 1u);
    EXPECT_FALSE(s.failed);
    ExpectNoSoundThread();
  }
}

TEST_F(SoundTest, LoopPlaysUntilStopped) {
  ASSERT_TRUE(PlaySoundMemory(adpcm_.data(), adpcm_.size(), true));
  ASSERT_TRUE(WaitForPasses(3));
  EXPECT_TRUE(GetSoundStatus().playing);
  EXPECT_FALSE(WaitForSoundEnd(0));
  StopSound();
  const SoundStatus s = GetSoundStatus();
  EXPECT_GE(s.frames, 3ull * static_cast<unsigned long long>(FramesOf(adpcm_)));
  EXPECT_FALSE(s.failed);
  ExpectNoSoundThread();
}

TEST_F(SoundTest, NewSoundReplacesThePlayingOne) {
  ASSERT_TRUE(PlaySoundMemory(pcm_.data(), pcm_.size(), true));
  ASSERT_TRUE(WaitForPasses(2));
  ASSERT_TRUE(PlaySoundMemory(adpcm_.data(), adpcm_.size(), false));
  ASSERT_TRUE(WaitForSoundEnd(kWaitMs));
  // Only the new sound counted: the loop stopped before it started.
  const SoundStatus s = GetSoundStatus();
  EXPECT_EQ(s.frames, static_cast<unsigned long long>(FramesOf(adpcm_)));
  EXPECT_EQ(s.passes, 1u);
  ExpectNoSoundThread();
}

TEST_F(SoundTest, StopWhenIdleIsHarmless) {
  StopSound();
  StopSound();
  ExpectNoSoundThread();
  ASSERT_TRUE(PlaySoundMemory(pcm_.data(), pcm_.size(), false));
  ASSERT_TRUE(WaitForSoundEnd(kWaitMs));
  StopSound();  // after a sound ended by itself
  EXPECT_EQ(GetSoundStatus().passes, 1u);
  ExpectNoSoundThread();
}

TEST_F(SoundTest, CallerMayFreeTheBytesAtOnce) {
  auto wav = std::make_unique<std::vector<unsigned char>>(adpcm_);
  ASSERT_TRUE(PlaySoundMemory(wav->data(), wav->size(), true));
  std::fill(wav->begin(), wav->end(), 0xEE);
  wav.reset();
  ASSERT_TRUE(WaitForPasses(2));
  StopSound();
  const SoundStatus s = GetSoundStatus();
  EXPECT_FALSE(s.failed);
  EXPECT_GE(s.frames, 2ull * static_cast<unsigned long long>(FramesOf(adpcm_)));
}

struct RefusalCase {
  const char* name;
  const char* device;
  std::vector<unsigned char> bytes;
};

TEST_F(SoundTest, RefusedRequestsLeaveNothingPlayingOrOpen) {
  std::vector<unsigned char> garbage(5000);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<unsigned char>(i * 31 % 253);
  const std::vector<RefusalCase> cases = {
      {"DeviceMissing", "nonexistent_pcm_device", adpcm_},
      {"Garbage", "null", garbage},
      {"HeaderCut", "null", std::vector<unsigned char>(pcm_.begin(), pcm_.begin() + 30)},
      {"NotWave", "null", sound_test::MakeFile(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 8000, 1, 800)},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("TELVOQ_SOUND_DEVICE", "null", 1);
    ASSERT_TRUE(PlaySoundMemory(pcm_.data(), pcm_.size(), true));  // a refusal stops it too
    setenv("TELVOQ_SOUND_DEVICE", c.device, 1);
    EXPECT_FALSE(PlaySoundMemory(c.bytes.data(), c.bytes.size(), false));
    EXPECT_FALSE(PlaySoundMemory(c.bytes.data(), c.bytes.size(), true));
    ExpectNoSoundThread();
  }
  EXPECT_FALSE(PlaySoundMemory(nullptr, 100, false));
  EXPECT_FALSE(PlaySoundMemory(pcm_.data(), 0, false));
  ExpectNoSoundThread();
}

// Without a device every sound fails alike: the log gets one line of ours, not alsa-lib's own
// complaint at every ring.
TEST_F(SoundTest, AMissingDeviceIsSaidOnceInWordsOfOurOwn) {
  setenv("TELVOQ_SOUND_DEVICE", "no_device_here", 1);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(PlaySoundMemory(pcm_.data(), pcm_.size(), i % 2 == 0));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  const std::string line = "sound: cannot open the sound device \"no_device_here\"";
  ASSERT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << "said once: " << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(SoundTest, DataCutShortPlaysWhatThereIsAndEnds) {
  const std::vector<unsigned char> cut(adpcm_.begin(), adpcm_.begin() + static_cast<long>(adpcm_.size() / 2));
  for (bool loop : {false, true}) {
    ASSERT_TRUE(PlaySoundMemory(cut.data(), cut.size(), loop));
    if (loop) {
      ASSERT_TRUE(WaitForPasses(2));
      StopSound();
    } else {
      ASSERT_TRUE(WaitForSoundEnd(kWaitMs));
    }
    EXPECT_GT(GetSoundStatus().frames, 0u);
    ExpectNoSoundThread();
  }
}

// ALSA's file plugin writing to /dev/full accepts the first period, then fails for good.
TEST_F(SoundTest, DeviceFailingMidStreamEndsTheSoundCleanly) {
  setenv("TELVOQ_SOUND_DEVICE", "file:'/dev/full',raw", 1);
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    ASSERT_TRUE(PlaySoundMemory(adpcm_.data(), adpcm_.size(), loop));
    ASSERT_TRUE(WaitForSoundEnd(kWaitMs));
    const SoundStatus s = GetSoundStatus();
    EXPECT_TRUE(s.failed);
    EXPECT_LT(s.frames, static_cast<unsigned long long>(FramesOf(adpcm_)));
    EXPECT_EQ(s.passes, 0u);
    ExpectNoSoundThread();
  }
}

TEST_F(SoundTest, EmptyDataEndsEvenWhenLooping) {
  const std::vector<unsigned char> empty = MakeWave(SF_FORMAT_PCM_16, 8000, 1, 0);
  ASSERT_TRUE(PlaySoundMemory(empty.data(), empty.size(), true));
  ASSERT_TRUE(WaitForSoundEnd(kWaitMs));
  EXPECT_EQ(GetSoundStatus().frames, 0u);
  ExpectNoSoundThread();
}

TEST_F(SoundTest, RequestsFromManyThreadsLeaveOneSoundAtMost) {
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([this, t] {
      for (int i = 0; i < 40; ++i) {
        if ((i + t) % 3 == 0) StopSound();
        else EXPECT_TRUE(PlaySoundMemory(adpcm_.data(), adpcm_.size(), i % 2 == 0));
      }
    });
  }
  for (std::thread& c : callers) c.join();
  StopSound();
  ExpectNoSoundThread();
}

// Exit handlers registered before the sound layer's run after it: the late one finds it shut
// down, so a call from there neither crashes nor starts a sound.
void LateExitHandler() {
  StopSound();
  const std::vector<unsigned char> wav = MakeWave(SF_FORMAT_PCM_U8, 8000, 1, 800);
  if (PlaySoundMemory(wav.data(), wav.size(), true)) _exit(3);
}

TEST_F(SoundTest, ExitWhilePlayingStopsCleanly) {
  // A fresh process, so that the late handler is registered before the sound layer exists even
  // when earlier tests of this binary have used it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(LateExitHandler);
        if (!PlaySoundMemory(adpcm_.data(), adpcm_.size(), true)) _exit(4);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
