// libsndfile and alsa-lib, opened when the first sound is played rather than when the process
// starts.
//
// Most processes that carry the sound layer never play anything (a console without alarms, an
// agent program that never rings), yet linking the two libraries maps them and the codec
// libraries libsndfile brings along (FLAC, Vorbis, Opus, MPEG) into every one of them: about a
// megabyte of resident memory each. The tables below are filled once, on first use, from the
// libraries' run-time names; they live for the rest of the process.
#pragma once

#include <alsa/asoundlib.h>
#include <sndfile.h>

namespace platform {

struct SndFileCalls {
  decltype(&::sf_open_virtual) open_virtual;
  decltype(&::sf_close) close;
  decltype(&::sf_readf_short) readf_short;
  decltype(&::sf_error) error;
  decltype(&::sf_seek) seek;
};

struct AlsaCalls {
  decltype(&::snd_pcm_open) open;
  decltype(&::snd_pcm_set_params) set_params;
  decltype(&::snd_pcm_writei) writei;
  decltype(&::snd_pcm_recover) recover;
  decltype(&::snd_pcm_wait) wait;
  decltype(&::snd_pcm_drain) drain;
  decltype(&::snd_pcm_drop) drop;
  decltype(&::snd_pcm_close) close;
  decltype(&::snd_strerror) strerror;
  decltype(&::snd_lib_error_set_handler) set_error_handler;
};

// The calls, or nullptr when the library or one of its calls cannot be found (then no sound
// is played; the reason goes to stderr once). Thread-safe. Loading alsa-lib silences its own
// error printing, which would put a line on stderr at every sound a machine without a sound
// device cannot play; PcmOutput says that once, in words of its own.
const SndFileCalls* SndFile();
const AlsaCalls* Alsa();

// Whether SndFile() or Alsa() has loaded its library yet (for checks of the lazy loading).
bool SndFileLoaded();
bool AlsaLoaded();

}  // namespace platform
