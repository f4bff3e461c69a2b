// The seam between the session logic and the sound layer: the ring sounds are WAVE resources
// of the control's module, played asynchronously. The control hands CCTILogic a player; the
// logic does not own it.
#pragma once

class CTISoundPlayer {
 public:
  virtual ~CTISoundPlayer() = default;
  // Plays resource `nResourceId` (201, 202 or 203), once or looping until stopped, replacing
  // whatever plays. False when the request is refused (no device, no such resource).
  virtual bool PlaySoundResource(int nResourceId, bool bLoop) = 0;
  // Stops whatever plays; harmless when nothing does. False when the request is refused.
  virtual bool StopSound() = 0;
};
