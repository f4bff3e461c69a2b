// The process's one sound player. Each accepted request gets a thread of its own that owns
// the decoder and the device; requests are serialised, and a new one joins the previous
// thread before opening the device again, so two sounds never hold the device at once.
//
// The player is created on first use and never destroyed: an exit handler (registered when it
// is created) stops and joins the playing thread, and later calls find it shut down. Static
// destructors of other objects may therefore still call StopSound safely.
#include "sound.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <exception>
#include <thread>
#include <vector>

#include "memory_wave.h"
#include "pcm_output.h"

namespace platform {
namespace {

constexpr int kChunksPerSecond = 50;  // a stop request waits at most one chunk and the queue

// Everything one sound needs, handed to its thread. The decoder points into `bytes`, which
// is declared first so that it goes last.
struct Playback {
  std::vector<unsigned char> bytes;
  MemoryWave wave;
  PcmOutput output;
  bool loop = false;
};

const char* DeviceName() {
  const char* name = std::getenv("TELVOQ_SOUND_DEVICE");
  return (name != nullptr && name[0] != '\0') ? name : "default";
}

// Copies and opens the sound; null when it cannot be decoded or the device refuses it.
std::unique_ptr<Playback> Prepare(const void* wav, std::size_t size, bool loop) {
  if (wav == nullptr || size == 0) return nullptr;
  auto p = std::make_unique<Playback>();
  const auto* first = static_cast<const unsigned char*>(wav);
  p->bytes.assign(first, first + size);
  p->loop = loop;
  if (!p->wave.Open(p->bytes.data(), p->bytes.size())) return nullptr;
  if (!p->output.Open(DeviceName(), p->wave.sample_rate(), p->wave.channels())) return nullptr;
  return p;
}

class Player {
 public:
  bool Play(const void* wav, std::size_t size, bool loop);
  void Stop();
  void Shutdown();
  SoundStatus Status();
  bool WaitForEnd(int timeout_ms);

 private:
  void StopLocked();
  void Run(std::unique_ptr<Playback> playback);
  bool PlayPasses(Playback& p);
  void AddFrames(long frames);
  void AddPass();

  std::mutex request_mutex_;  // serialises Play, Stop and Shutdown
  std::thread thread_;
  bool shut_down_ = false;
  std::atomic<bool> stop_{false};

  std::mutex status_mutex_;  // guards status_; ended_ signals playing -> false
  std::condition_variable ended_;
  SoundStatus status_;
};

bool Player::Play(const void* wav, std::size_t size, bool loop) {
  std::lock_guard<std::mutex> request(request_mutex_);
  StopLocked();
  if (shut_down_) return false;
  try {
    std::unique_ptr<Playback> p = Prepare(wav, size, loop);
    if (!p) return false;
    {
      std::lock_guard<std::mutex> lock(status_mutex_);
      status_ = SoundStatus{};
      status_.playing = true;
    }
    thread_ = std::thread(&Player::Run, this, std::move(p));
    return true;
  } catch (const std::exception&) {  // out of memory or threads: refuse the request
    std::lock_guard<std::mutex> lock(status_mutex_);
    status_.playing = false;
    return false;
  }
}

void Player::Stop() {
  std::lock_guard<std::mutex> request(request_mutex_);
  StopLocked();
}

void Player::Shutdown() {
  std::lock_guard<std::mutex> request(request_mutex_);
  StopLocked();
  shut_down_ = true;
}

void Player::StopLocked() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  stop_ = false;
}

SoundStatus Player::Status() {
  std::lock_guard<std::mutex> lock(status_mutex_);
  return status_;
}

bool Player::WaitForEnd(int timeout_ms) {
  {
    std::unique_lock<std::mutex> lock(status_mutex_);
    if (!ended_.wait_for(lock, std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms),
                         [this] { return !status_.playing; })) {
      return false;
    }
  }
  // The thread has announced its end and is returning; join it so that it is gone too. No
  // request can start another while request_mutex_ is held.
  std::lock_guard<std::mutex> request(request_mutex_);
  if (!Status().playing && thread_.joinable()) thread_.join();
  return true;
}

void Player::Run(std::unique_ptr<Playback> playback) {
  const bool ok = PlayPasses(*playback);
  if (stop_ || !ok) playback->output.Close();
  else playback->output.Drain();
  playback.reset();  // decoder and copy go before the end is announced
  std::lock_guard<std::mutex> lock(status_mutex_);
  status_.playing = false;
  status_.failed = !ok;
  ended_.notify_all();
}

// Plays the data once, or over and over when looping, until the end, a stop request or an
// error (false). A pass that yields no frames ends a loop: it would otherwise spin forever.
bool Player::PlayPasses(Playback& p) {
  const long chunk = p.wave.sample_rate() / kChunksPerSecond + 1;
  std::vector<std::int16_t> buffer(static_cast<std::size_t>(chunk) *
                                   static_cast<std::size_t>(p.wave.channels()));
  long pass_frames = 0;
  while (!stop_) {
    const long n = p.wave.ReadFrames(buffer.data(), chunk);
    if (n < 0) return false;
    if (n == 0) {
      AddPass();
      if (!p.loop || pass_frames == 0) return true;
      if (!p.wave.Rewind()) return false;
      pass_frames = 0;
      continue;
    }
    if (!p.output.Write(buffer.data(), n)) return false;
    pass_frames += n;
    AddFrames(n);
  }
  return true;
}

void Player::AddFrames(long frames) {
  std::lock_guard<std::mutex> lock(status_mutex_);
  status_.frames += static_cast<unsigned long long>(frames);
}

void Player::AddPass() {
  std::lock_guard<std::mutex> lock(status_mutex_);
  ++status_.passes;
}

Player& Instance();

// alsa-lib's cached configuration stays: it is reachable (not a leak to LeakSanitizer), and
// freeing it here would pull it from under any other ALSA user in the process.
void ShutdownAtExit() { Instance().Shutdown(); }

Player& Instance() {
  static Player* const player = [] {
    auto* p = new Player;
    std::atexit(ShutdownAtExit);
    return p;
  }();
  return *player;
}

}  // namespace

bool PlaySoundMemory(const void* wav, std::size_t bytes, bool loop) {
  return Instance().Play(wav, bytes, loop);
}

void StopSound() { Instance().Stop(); }

SoundStatus GetSoundStatus() { return Instance().Status(); }

bool WaitForSoundEnd(int timeout_ms) { return Instance().WaitForEnd(timeout_ms); }

}  // namespace platform
