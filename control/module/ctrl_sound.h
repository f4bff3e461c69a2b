// The control's sound player: the module's WAVE resources 201 to 203 played through the
// process-wide sound layer. One per control, handed to its CCTILogic, which does not own it.
#pragma once

#include "cti_sound.h"

namespace telvoq {

class WaveResourcePlayer final : public CTISoundPlayer {
 public:
  // False for a resource the module does not carry and for a request the sound layer refused
  // (no device, undecodable data); nothing is left playing then.
  bool PlaySoundResource(int nResourceId, bool bLoop) override;
  bool StopSound() override;
};

}  // namespace telvoq
