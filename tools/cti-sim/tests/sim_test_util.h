// What the simulator tests share: a simulator on a free loopback port, run by its own thread,
// and a client session of libRPC with the control's script that records the events it gets.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "codepage.h"
#include "cti_simulator.h"
#include "itxcti_script.h"
#include "libRPC.h"

namespace simtest {

inline std::string Cp949(const char* lpUtf8) {
  std::string strOut;
  platform::Utf8ToCp949(lpUtf8, &strOut);
  return strOut;
}

// One event as the client's handler saw it, with its parameters as text ("" for non-text).
struct SeenEvent {
  std::string strName;
  std::vector<std::pair<std::string, std::string>> params;
  int nErrorCode = 0;  // OnLoginFail's iErrorCode
  std::string Param(const std::string& strParam) const {
    for (auto& p : params)
      if (p.first == strParam) return p.second;
    return "<missing>";
  }
  // "OnRing C1", "OnChangeState 3", "OnHangup": the event with what tells it apart.
  std::string Brief() const {
    if (strName == "OnRing") return strName + " " + Param("strCallID");
    if (strName == "OnChangeState") return strName + " " + Param("strStateCode");
    return strName;
  }
};

class Client {
 public:
  explicit Client(int nPort) {
    psFormat = libRPC_CreateIFFormat();
    EXPECT_EQ(libRPC_SetScript(psFormat, kItxctiScript), 1);
    psSession = libRPC_CreateSession(psFormat);
    libRPC_SetUserData(psSession, this);
    libRPC_SetEventHandler(psSession, nullptr, &Client::OnEvent);
    libRPC_SetSocketHandler(psSession, nullptr, &Client::OnTerm);
    nConnect = libRPC_RemoteConnect(psSession, "127.0.0.1", nPort, 0, 2, 1500);
  }
  ~Client() {
    libRPC_FreeParams(&sOut);
    if (nConnect == 1) libRPC_RemoteClose(psSession);
    libRPC_DestroySession(psSession);
    libRPC_DestroyIFFormat(psFormat);
  }

  // A method with text and int inputs; returns the integer the server answered (0 for none)
  // and leaves the call's own result in nLastResult and the outputs in sOut.
  int Call(const char* lpMethod, std::vector<std::pair<const char*, std::string>> texts = {},
           std::vector<std::pair<const char*, int>> ints = {}) {
    Params sIn;
    libRPC_InitParams(&sIn);
    for (auto& t : texts) libRPC_SetParam(&sIn, t.first, t.second.c_str());
    for (auto& n : ints) libRPC_SetParam(&sIn, n.first, n.second);
    libRPC_FreeParams(&sOut);
    Data sReturn;
    nLastResult = libRPC_CallMethod(psSession, lpMethod, &sReturn, &sIn, &sOut);
    libRPC_FreeParams(&sIn);
    int nValue = libRPC_GetDataInt(&sReturn, nullptr);
    libRPC_FreeData(&sReturn);
    return nValue;
  }
  int Login(const char* lpMethod, const std::string& strId, const std::string& strPassword,
            const std::string& strExtension) {
    return Call(lpMethod, {{"strID", strId}, {"strPassword", strPassword}, {"strExtension", strExtension}});
  }
  std::string Text(const char* lpProperty) {
    Data sValue;
    nLastResult = libRPC_GetProperty(psSession, lpProperty, &sValue);
    char* lpText = libRPC_GetDataString(&sValue, nullptr, nullptr);
    std::string strOut = lpText != nullptr ? lpText : "<none>";
    libRPC_FreeData(&sValue);
    return strOut;
  }
  std::string Variant(const char* lpProperty) {
    Data sValue;
    nLastResult = libRPC_GetProperty(psSession, lpProperty, &sValue);
    int nSize = 0;
    void* p = libRPC_GetDataVariant(&sValue, &nSize, nullptr);
    std::string strOut = p != nullptr ? std::string(static_cast<char*>(p), static_cast<size_t>(nSize)) : "";
    libRPC_FreeData(&sValue);
    return strOut;
  }
  std::string OutVariant(const char* lpName) {
    ParamInfo sInfo;
    if (libRPC_FindParam(&sOut, lpName, &sInfo) != 1) return "<missing>";
    int nSize = 0;
    void* p = libRPC_GetDataVariant(&sInfo.sData, &nSize, nullptr);
    return p != nullptr ? std::string(static_cast<char*>(p), static_cast<size_t>(nSize)) : "";
  }
  // Pumps until n events in all have been seen, or a few seconds pass.
  bool WaitEvents(size_t n) {
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (events.size() < n) {
      if (std::chrono::steady_clock::now() > tEnd) return false;
      libRPC_DispatchEvent(psSession, -1, -1);
      usleep(1000);
    }
    return true;
  }

  // The events from index `from` on, each as SeenEvent::Brief says.
  std::vector<std::string> Since(size_t from) const {
    std::vector<std::string> out;
    for (size_t i = from; i < events.size(); ++i) out.push_back(events[i].Brief());
    return out;
  }
  // Since(from) once n events from there have come (or a few seconds passed) and any that
  // follow at once have had their time too.
  std::vector<std::string> Await(size_t from, size_t n) {
    WaitEvents(from + n);
    Settle();
    return Since(from);
  }
  // Lets events that are due arrive: the simulator's loop runs every 20 ms.
  void Settle() {
    for (int i = 0; i < 15; ++i) {
      libRPC_DispatchEvent(psSession, -1, -1);
      usleep(10000);
    }
  }

  IFFormat* psFormat = nullptr;
  IFSession* psSession = nullptr;
  int nConnect = 0;
  int nLastResult = 0;
  int nTermCalls = 0;
  Params sOut{0, nullptr};
  std::vector<SeenEvent> events;

 private:
  static int OnEvent(IFSession* psSession, const char* lpName, Params* psParams) {
    auto* self = static_cast<Client*>(libRPC_GetUserData(psSession));
    SeenEvent e;
    e.strName = lpName;
    for (int i = 0; i < psParams->nCount; ++i) {
      Data* d = &psParams->psParamList[i].sData;
      std::string strValue;
      if (d->nType == RPC_TYPE_STRING && d->value.p != nullptr) strValue = static_cast<char*>(d->value.p);
      e.params.emplace_back(psParams->psParamList[i].szName, strValue);
    }
    e.nErrorCode = libRPC_GetParamInt(psParams, "iErrorCode", nullptr);
    self->events.push_back(e);
    return 1;
  }
  static int OnTerm(IFSession* psSession, void*, void*) {
    ++static_cast<Client*>(libRPC_GetUserData(psSession))->nTermCalls;
    return 1;
  }
};

// A fake clock installed for the guard's life; declared before the simulator and the clients,
// so that they are gone before the clock is.
struct FakeClockGuard {
  FakeClockGuard() { platform::SetClockForTesting(&clock); }
  ~FakeClockGuard() { platform::SetClockForTesting(nullptr); }
  platform::FakeClock clock;
};

// Runs a simulator with the given scenario text on a free loopback port.
inline std::unique_ptr<ctisim::CtiSimulator> StartSimulator(const std::string& strScenario,
                                                            ctisim::Options sOptions = {}) {
  sOptions.strAddress = "127.0.0.1";
  sOptions.nPort = 0;
  sOptions.bLogMessages = false;
  std::string strError;
  EXPECT_TRUE(ctisim::ParseScenario(strScenario, &sOptions.scenario, &strError)) << strError;
  auto p = std::make_unique<ctisim::CtiSimulator>(std::move(sOptions));
  EXPECT_EQ(p->Open(), 1);
  p->Start();
  return p;
}

inline const char kScenario[] =
    "admin  boss  pw  관리자  G01  상담1팀\n"
    "agent  a1001  1234  김민수  G01  상담1팀  3001\n"
    "agent  a1002  1234  \"이 서연\"  G01  상담1팀  3002\n"
    "agent  a1003  1234  박지훈  G02  상담2팀  3003\n"
    "last-login a1001 \"2026-12-11 18:02:03\"\n"
    "login-fail a1003 -5\n"
    "waiting 4\n"
    "queue 2 1 2 3 4 5 6 7 8 9 10\n"
    "result Hold -14\n";

}  // namespace simtest
