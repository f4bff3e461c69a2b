// One ALSA playback device opened for interleaved 16-bit samples.
//
// Owned by the sound layer's playing thread; not for use from two threads at once. The
// destructor discards whatever is still queued and closes the device.
#pragma once

#include <cstdint>

struct _snd_pcm;  // alsa-lib's snd_pcm_t; the header stays free of <alsa/asoundlib.h>

namespace platform {

class PcmOutput {
 public:
  PcmOutput() = default;
  ~PcmOutput();
  PcmOutput(const PcmOutput&) = delete;
  PcmOutput& operator=(const PcmOutput&) = delete;

  // Opens `device` (an ALSA PCM name such as "default", "null" or "hw:0") at `rate` Hz with
  // `channels` channels and about 100 ms of queue, resampling when the device needs it. False
  // (and nothing open) when the device cannot be opened or refuses the format.
  bool Open(const char* device, int rate, int channels);

  // Queues all `frames` frames, waiting while the device's queue is full. Underruns and
  // suspends are recovered from; false when the device fails beyond that.
  bool Write(const std::int16_t* samples, long frames);

  void Drain();  // waits until what is queued has been played, then closes
  void Close();  // discards what is queued and closes; harmless when closed
  bool is_open() const { return pcm_ != nullptr; }

 private:
  _snd_pcm* pcm_ = nullptr;
  int channels_ = 0;
};

}  // namespace platform
