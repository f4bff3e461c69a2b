// An owner that ignores what the session logic asks of it: every post and timer request
// succeeds and every event goes nowhere. Benches and fuzz targets derive from it and override
// only what they watch.
#pragma once

#include "cti_owner.h"

class CTIQuietOwner : public CTIOwner {
 public:
  bool PostToWindow(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
  bool SetWindowTimer(std::uint32_t, std::uint32_t) override { return true; }
  bool KillWindowTimer(std::uint32_t) override { return true; }
  void FireRingBegin(std::int16_t) override {}
  void FireRingStop() override {}
  void FireIVRData(std::int16_t) override {}
  void FireQueueAlarm(std::int16_t, std::int16_t) override {}
  void FireAgentState(std::int16_t, std::int16_t, std::int16_t) override {}
  void FireStatusUpdate() override {}
  void FireRefreshComponent() override {}
  void FireLocalOffhook() override {}
  void FireLocalOnhook() override {}
  void FireOnInitializeEvent() override {}
  void FireOnLoginOk() override {}
  void FireOnLoginFail(std::int16_t) override {}
  void FireOnAgentMonitoringData(const char*, const char*, std::int16_t, std::int32_t) override {}
};
