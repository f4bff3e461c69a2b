// ALSA calls behind PcmOutput, reached through the table loaded on first use (sound_libs.h).
// Blocking writes pace the playing thread to the device clock.
#include "pcm_output.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "sound_libs.h"

namespace platform {
namespace {
constexpr unsigned kLatencyMicroseconds = 100000;  // bounds how long a stop or drain waits

// A machine without a sound device fails every sound the same way: one line per device says so.
void SayNoDeviceOnce(const char* device, const char* reason) {
  static std::mutex mutex;
  static std::set<std::string> said;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!said.insert(device).second) return;
  }
  std::fprintf(stderr, "sound: cannot open the sound device \"%s\" (%s); sounds are not played\n",
               device, reason);
}
}  // namespace

PcmOutput::~PcmOutput() { Close(); }

bool PcmOutput::Open(const char* device, int rate, int channels) {
  Close();
  if (device == nullptr || rate < 1 || channels < 1) return false;
  const AlsaCalls* alsa = Alsa();
  if (alsa == nullptr) return false;
  snd_pcm_t* pcm = nullptr;
  if (const int rc = alsa->open(&pcm, device, SND_PCM_STREAM_PLAYBACK, 0); rc < 0) {
    SayNoDeviceOnce(device, alsa->strerror(rc));
    return false;
  }
  if (alsa->set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                         static_cast<unsigned>(channels), static_cast<unsigned>(rate),
                         1 /* soft resample */, kLatencyMicroseconds) < 0) {
    alsa->close(pcm);
    return false;
  }
  pcm_ = pcm;
  channels_ = channels;
  return true;
}

bool PcmOutput::Write(const std::int16_t* samples, long frames) {
  if (pcm_ == nullptr) return false;
  const AlsaCalls* alsa = Alsa();  // open, so the calls are there
  while (frames > 0) {
    snd_pcm_sframes_t n = alsa->writei(pcm_, samples, static_cast<snd_pcm_uframes_t>(frames));
    if (n < 0) {
      // -EPIPE (underrun), -ESTRPIPE (suspend) and -EINTR are recoverable; others are not.
      if (alsa->recover(pcm_, static_cast<int>(n), 1 /* silent */) < 0) return false;
      continue;
    }
    if (n == 0) {  // no room yet although the write should have waited for it
      if (alsa->wait(pcm_, 1000) < 0) return false;
      continue;
    }
    samples += n * channels_;
    frames -= n;
  }
  return true;
}

void PcmOutput::Drain() {
  if (pcm_ == nullptr) return;
  Alsa()->drain(pcm_);
  Alsa()->close(pcm_);
  pcm_ = nullptr;
}

void PcmOutput::Close() {
  if (pcm_ == nullptr) return;
  Alsa()->drop(pcm_);
  Alsa()->close(pcm_);
  pcm_ = nullptr;
}

}  // namespace platform
