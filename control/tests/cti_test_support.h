// What the session-logic tests share: an owner that records what the logic posts and fires,
// a private log directory and registry directory per test, and a serving end of the ITXCTI
// interface on a free loopback port whose handlers the test writes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "CLibRPC_Server.h"
#include "codepage.h"
#include "cti_logic.h"
#include "itxcti_script.h"
#include "liblog.h"
#include "message_window.h"

namespace ctitest {

inline std::string Cp949(const char* lpUtf8) {
  std::string strOut;
  platform::Utf8ToCp949(lpUtf8, &strOut);
  return strOut;
}

struct Posted {
  std::uint32_t uMsg, wParam, lParam;
};

// An owner without a real window: posted messages wait in a queue until Deliver hands them to
// the logic's window procedure, as a host's message loop would; fired events are recorded as
// text ("onLoginFail(-3)").
class RecordingOwner : public CTIOwner {
 public:
  bool PostToWindow(std::uint32_t uMsg, std::uint32_t wParam, std::uint32_t lParam) override {
    posted.push_back({uMsg, wParam, lParam});
    return true;
  }
  bool SetWindowTimer(std::uint32_t uId, std::uint32_t uMs) override {
    timers[uId] = uMs;
    return true;
  }
  bool KillWindowTimer(std::uint32_t uId) override { return timers.erase(uId) == 1; }

  void FireRingBegin(std::int16_t si) override { Fired("RingBegin(" + std::to_string(si) + ")"); }
  void FireRingStop() override { Fired("RingStop()"); }
  void FireIVRData(std::int16_t si) override { Fired("IVRData(" + std::to_string(si) + ")"); }
  void FireQueueAlarm(std::int16_t a, std::int16_t b) override {
    Fired("QueueAlarm(" + std::to_string(a) + "," + std::to_string(b) + ")");
  }
  void FireAgentState(std::int16_t a, std::int16_t b, std::int16_t c) override {
    Fired("AgentState(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ")");
  }
  void FireStatusUpdate() override { Fired("StatusUpdate()"); }
  void FireRefreshComponent() override { Fired("RefreshComponent()"); }
  void FireLocalOffhook() override { Fired("LocalOffhook()"); }
  void FireLocalOnhook() override { Fired("LocalOnhook()"); }
  void FireOnInitializeEvent() override { Fired("onInitializeEvent()"); }
  void FireOnLoginOk() override { Fired("onLoginOk()"); }
  void FireOnLoginFail(std::int16_t si) override { Fired("onLoginFail(" + std::to_string(si) + ")"); }
  void FireOnAgentMonitoringData(const char* lpID, const char* lpExt, std::int16_t siState,
                                 std::int32_t lKeep) override {
    Fired("onAgentMonitoringData(" + std::string(lpID) + "," + lpExt + "," + std::to_string(siState) + "," +
          std::to_string(lKeep) + ")");
  }

  // Hands every queued message to the logic, including those posted meanwhile.
  void Deliver() {
    while (pLogic != nullptr && !posted.empty()) {
      Posted p = posted.front();
      posted.pop_front();
      pLogic->WindowProc(p.uMsg, p.wParam, p.lParam);
    }
  }
  // Ticks timer 1 (one dispatch of the session) and delivers, until `done` or five seconds.
  bool TickUntil(const std::function<bool()>& done) {
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > tEnd) return false;
      pLogic->WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
      Deliver();
      usleep(1000);
    }
    return true;
  }
  bool WaitFired(const std::string& strEvent) {
    return TickUntil([&] {
      for (auto& e : fired)
        if (e == strEvent) return true;
      return false;
    });
  }
  bool HasPosted(std::uint32_t uMsg) const {
    for (auto& p : posted)
      if (p.uMsg == uMsg) return true;
    return false;
  }

  virtual void Fired(const std::string& strEvent) { fired.push_back(strEvent); }

  CCTILogic* pLogic = nullptr;
  std::deque<Posted> posted;
  std::map<std::uint32_t, std::uint32_t> timers;
  std::vector<std::string> fired;
};

// A fresh log directory and registry directory per test; the log is written synchronously at
// TRACE, as the control configures it.
class LogAndRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cti-logic-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/log");
    std::filesystem::create_directories(dir_ + "/reg");
    setenv("VANTRIK_REGISTRY_DIR", (dir_ + "/reg").c_str(), 1);
    liblog::SetLogPath((dir_ + "/log").c_str());
    liblog::SetLogName("Telvoq");
    liblog::SetLogFlags(LOG_FILE | LOG_TIME | LOG_NO_CLEANUP | LOG_TRACE);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // Every line written so far, all files together.
  std::string LogText() const {
    std::string strAll;
    for (auto& entry : std::filesystem::directory_iterator(dir_ + "/log")) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      strAll += ss.str();
    }
    return strAll;
  }
  std::string dir_;
};

// One method call as the serving end received it: its IN parameters as text.
struct SeenCall {
  std::string strMethod;
  std::map<std::string, std::string> params;
};

// A serving end of the ITXCTI script on a free loopback port, run by its own thread. Methods
// answer 1 unless the test registers its own handler before Start.
class ItxctiServer {
 public:
  ItxctiServer() {
    EXPECT_EQ(server.SetScript(kItxctiScript), 1);
    EXPECT_EQ(server.Listen("127.0.0.1", 0), 1);
  }
  ~ItxctiServer() { server.Stop(); }

  // Answers `lpMethod` with nResult and records the call.
  void Answer(const char* lpMethod, int nResult) {
    server.OnMethod(lpMethod, [this, lpMethod, nResult](const rpcserver::Request&, Params* psIn, Data* psReturn,
                                                        Params*) {
      Record(lpMethod, psIn);
      libRPC_SetDataInt(psReturn, nResult);
      return 1;
    });
  }
  void Start() { EXPECT_EQ(server.Start(), 1); }
  int Port() const { return server.GetPort(); }

  void Record(const char* lpMethod, Params* psIn) {
    SeenCall c;
    c.strMethod = lpMethod;
    for (int i = 0; i < psIn->nCount; ++i) {
      Data* d = &psIn->psParamList[i].sData;
      std::string strValue;
      if (d->nType == RPC_TYPE_STRING)
        strValue = d->value.p != nullptr ? std::string(static_cast<char*>(d->value.p), static_cast<size_t>(d->nSize)) : "";
      else if (d->nType == RPC_TYPE_INT)
        strValue = "int:" + std::to_string(d->value.i);
      c.params[psIn->psParamList[i].szName] = strValue;
    }
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(c);
  }
  std::vector<SeenCall> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  // Fires an event with text and int parameters to every client.
  int Fire(const char* lpEvent, std::vector<std::pair<const char*, std::string>> texts = {},
           std::vector<std::pair<const char*, int>> ints = {}) {
    Params sIn;
    libRPC_InitParams(&sIn);
    for (auto& t : texts) libRPC_SetParam(&sIn, t.first, t.second.c_str());
    for (auto& n : ints) libRPC_SetParam(&sIn, n.first, n.second);
    int nId = server.FireEvent(rpcserver::kAllClients, lpEvent, &sIn, 0);
    libRPC_FreeParams(&sIn);
    return nId;
  }
  // Waits until a client is connected.
  bool WaitClient() {
    for (int i = 0; i < 500; ++i) {
      if (!server.GetClients().empty()) return true;
      usleep(10000);
    }
    return false;
  }

  rpcserver::CLibRPC_Server server;
  std::mutex mutex;
  std::vector<SeenCall> calls;
};

// A logic with a recording owner, pointed at a local port, with an administrator's settings so
// that no extension is needed.
struct LogicUnderTest {
  explicit LogicUnderTest(int nPort) : logic(&owner) {
    owner.pLogic = &logic;
    logic.SetServerIP("127.0.0.1");
    logic.SetServerPort(nPort);
  }
  ~LogicUnderTest() { owner.pLogic = nullptr; }
  RecordingOwner owner;
  CCTILogic logic;
};

}  // namespace ctitest
