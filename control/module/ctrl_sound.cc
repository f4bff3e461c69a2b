// Sound requests of the session logic, served from the WAVE data linked into the module.
#include "ctrl_sound.h"

#include <cstddef>

#include "sound.h"
#include "wave_resources.h"

namespace telvoq {

bool WaveResourcePlayer::PlaySoundResource(int nResourceId, bool bLoop) {
  std::size_t nSize = 0;
  const unsigned char* pData = WaveResource(nResourceId, &nSize);
  if (pData == nullptr) return false;
  return platform::PlaySoundMemory(pData, nSize, bLoop);
}

bool WaveResourcePlayer::StopSound() {
  platform::StopSound();
  return true;
}

}  // namespace telvoq
