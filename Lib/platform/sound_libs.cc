/*
 * Opens libsndfile and alsa-lib with dlopen on first request and fills a table of function
 * pointers for each by looking up its call names with dlsym. SndFile and Alsa each run their load
 * once under std::call_once and hand out the table only when every name was found. The Loaded
 * flags record that a load was attempted, whether or not it succeeded.
 */
#include "sound_libs.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {

// Fills `table` with the named calls from `library`; false (and a line on stderr) when the
// library or a call is missing. The handle is kept open for the life of the process.
template <typename Table, std::size_t N>
bool Load(const char* library, const char* const (&names)[N], Table* table) {
  static_assert(sizeof(Table) == N * sizeof(void*), "one name per call");
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "sound: %s\n", dlerror());
    return false;
  }
  // The table is treated as an array of pointer slots filled in order, so each names array must
  // list the calls in the order the struct declares its members; the static_assert checks only the
  // count.
  auto* slots = reinterpret_cast<void**>(table);
  for (std::size_t i = 0; i < N; ++i) {
    slots[i] = dlsym(handle, names[i]);
    if (slots[i] == nullptr) {
      std::fprintf(stderr, "sound: %s has no %s\n", library, names[i]);
      return false;
    }
  }
  return true;
}

constexpr const char* kSndFileNames[] = {"sf_open_virtual", "sf_close", "sf_readf_short", "sf_error",
                                         "sf_seek"};
constexpr const char* kAlsaNames[] = {"snd_pcm_open",    "snd_pcm_set_params", "snd_pcm_writei",
                                      "snd_pcm_recover", "snd_pcm_wait",       "snd_pcm_drain",
                                      "snd_pcm_drop",    "snd_pcm_close",      "snd_strerror",
                                      "snd_lib_error_set_handler"};

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

std::atomic<bool> sndfileLoaded{false};
std::atomic<bool> alsaLoaded{false};

}  // namespace

const SndFileCalls* SndFile() {
  static SndFileCalls calls{};
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = Load("libsndfile.so.1", kSndFileNames, &calls);
    // Set even when Load failed: it reports that loading was attempted, not that it worked.
    sndfileLoaded = true;
  });
  return ok ? &calls : nullptr;
}

const AlsaCalls* Alsa() {
  static AlsaCalls calls{};
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = Load("libasound.so.2", kAlsaNames, &calls);
    if (ok) calls.set_error_handler(&IgnoreAlsaError);
    alsaLoaded = true;
  });
  return ok ? &calls : nullptr;
}

bool SndFileLoaded() { return sndfileLoaded; }
bool AlsaLoaded() { return alsaLoaded; }

}  // namespace platform
