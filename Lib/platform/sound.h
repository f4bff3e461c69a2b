// Asynchronous playback of WAVE data held in memory: the process-wide sound of the control.
//
// Behaves like the system call PlaySound with SND_MEMORY | SND_ASYNC (and SND_LOOP): a request
// returns at once and the sound plays on the sound layer's own thread through ALSA, once or
// looping until stopped. At most one sound plays in the process; a new request first stops
// the playing one. The output device is the ALSA PCM named by the environment variable
// TELVOQ_SOUND_DEVICE ("default" when unset or empty).
//
// Ownership: PlaySoundMemory copies the bytes it is given, so the caller may free or reuse
// them as soon as it returns. All functions may be called from any thread and never throw.
// A sound still playing at process exit is stopped and its thread joined by an exit handler.
#pragma once

#include <cstddef>

namespace platform {

// Stops the playing sound, if any, then starts `wav` (a whole RIFF WAVE file: PCM, Microsoft
// ADPCM or another coding libsndfile decodes). True when the request was accepted and the
// sound is playing. False when the bytes cannot be decoded, the device cannot be opened or
// refuses the format, or the process is exiting; no thread and no device are left open then,
// and the sound that was playing has been stopped all the same.
bool PlaySoundMemory(const void* wav, std::size_t bytes, bool loop);

// Stops the playing sound and returns once its device is closed. Harmless when nothing plays.
void StopSound();

// What the sound layer is doing; for diagnostics and tests.
struct SoundStatus {
  bool playing = false;           // a sound thread is still running
  unsigned long long frames = 0;  // frames handed to the device since the last accepted request
  unsigned passes = 0;            // complete passes through the data since that request
  bool failed = false;            // the last sound ended early on a decode or device error
};
SoundStatus GetSoundStatus();

// Waits up to `timeout_ms` milliseconds for the current sound to end on its own. True when no
// sound is playing by then; its thread has then exited as well.
bool WaitForSoundEnd(int timeout_ms);

}  // namespace platform
