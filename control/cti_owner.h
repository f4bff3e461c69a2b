// What the session logic needs from the control that owns it: its window, to post messages,
// run timer 1 on and watch the session's connection with, and one call per automation event
// the control fires.
//
// The control (CKavlonClientCtrl) implements this over its platform::MessageWindow and its
// event sink; tests implement it to watch what the logic posts and fires. Texts are CP949; the
// control converts them to automation text. Every Fire call comes from CCTILogic::WindowProc,
// that is, from the host's message loop, never from inside an RPC callback.
#pragma once

#include <cstdint>

class CTIOwner {
 public:
  virtual ~CTIOwner() = default;

  // The control's own window. Post answers false when the message could not be queued.
  virtual bool PostToWindow(std::uint32_t uMsg, std::uint32_t wParam, std::uint32_t lParam) = 0;
  virtual bool SetWindowTimer(std::uint32_t uId, std::uint32_t uIntervalMs) = 0;
  virtual bool KillWindowTimer(std::uint32_t uId) = 0;
  // Watches the session's connection: once nFd has input (or has closed or failed), the
  // window's next pump hands uMsg (wParam: nFd) to the logic, and the watch rests until it is
  // asked for again. An owner without a window that can watch answers false, and the session
  // is then dispatched by timer 1 alone.
  virtual bool WatchSocket(int nFd, std::uint32_t uMsg) {
    (void)nFd;
    (void)uMsg;
    return false;
  }
  virtual bool UnwatchSocket(int nFd) {
    (void)nFd;
    return false;
  }

  // The event interface, DISPIDs 1 to 13.
  virtual void FireRingBegin(std::int16_t siEvent) = 0;
  virtual void FireRingStop() = 0;
  virtual void FireIVRData(std::int16_t siEvent) = 0;
  virtual void FireQueueAlarm(std::int16_t siMode, std::int16_t siQueueCount) = 0;
  virtual void FireAgentState(std::int16_t siMain, std::int16_t siSub, std::int16_t siState) = 0;
  virtual void FireStatusUpdate() = 0;
  virtual void FireRefreshComponent() = 0;
  virtual void FireLocalOffhook() = 0;
  virtual void FireLocalOnhook() = 0;
  virtual void FireOnInitializeEvent() = 0;
  virtual void FireOnLoginOk() = 0;
  virtual void FireOnLoginFail(std::int16_t siErrorCode) = 0;
  virtual void FireOnAgentMonitoringData(const char* lpAgentID, const char* lpExtension, std::int16_t siCurrentState,
                                         std::int32_t lStateKeepTime) = 0;
};
