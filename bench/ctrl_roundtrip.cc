// ctrl_roundtrip: the control's Offhook as a host calls it (Telvoq.so registered into a
// scratch registry, the control created by ProgID, an agent logged in, then Invoke by the
// DISPID the control's table gives "Offhook"), against a local server answering "Answer"
// with 1, printed beside a raw TCP ping-pong of the same message sizes in the same run.
//
//   ctrl_roundtrip [CALLS] [ROUNDS]     defaults 20000 calls, 5 rounds; medians of the rounds
//
// The server and the floor are those of roundtrip_floor.h (shared with rpc_roundtrip). The
// control logs as it always does: two TRACE lines per command, each appended to the file it
// holds open in the scratch Windows directory (under $TMPDIR, default /tmp), whose name is
// looked up again every 10 ms, so the file system there shows in the figure. A bare
// libRPC_CallMethod of the same request against a server answering the same way is printed
// too, so the control's own share is visible.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "component.h"
#include "ctrl_ids.h"
#include "itxcti_script.h"
#include "libRPC.h"
#include "liblog.h"
#include "roundtrip_floor.h"

namespace {

using benchrt::Figures;
using benchrt::Median;
using benchrt::Packed;
using component::Variant;

std::vector<char> MethodReply(const char* lpMethod, int nReturn) {
  Data ret;
  libRPC_InitData(&ret);
  libRPC_SetDataInt(&ret, nReturn);
  Params out;
  libRPC_InitParams(&out);
  int n = 0;
  std::vector<char> bytes = Packed(libRPC_Message_PackMethod(nullptr, 'R', lpMethod, &ret, nullptr, &out, 1, 1, &n), &n);
  libRPC_FreeParams(&out);
  libRPC_FreeData(&ret);
  return bytes;
}

std::vector<char> TextPropertyReply(const char* lpName, const char* lpText) {
  Data value;
  libRPC_InitData(&value);
  libRPC_SetDataString(&value, lpText);
  int n = 0;
  std::vector<char> bytes = Packed(libRPC_Message_PackProperty(nullptr, 'R', lpName, &value, 1, 1, &n), &n);
  libRPC_FreeData(&value);
  return bytes;
}

// A bare client session on a server like the control's: Answer by libRPC_CallMethod, nothing around it.
class BareSession {
 public:
  explicit BareSession(int nPort) {
    libRPC_SetScript(m_psFormat, kItxctiScript);
    m_psSession = libRPC_CreateSession(m_psFormat);  // takes its own copy of the parsed script
    libRPC_RemoteConnect(m_psSession, "127.0.0.1", nPort, 0, 2, 1500);
    libRPC_DispatchEvent(m_psSession, -1, -1);
  }
  ~BareSession() {
    libRPC_RemoteClose(m_psSession);
    libRPC_DestroySession(m_psSession);
    libRPC_DestroyIFFormat(m_psFormat);
  }
  BareSession(const BareSession&) = delete;
  BareSession& operator=(const BareSession&) = delete;
  bool Answer() {
    Data ret;
    Params in;
    Params out;
    libRPC_InitParams(&in);
    int nResult = libRPC_CallMethod(m_psSession, "Answer", &ret, &in, &out);
    bool bOne = nResult == 1 && libRPC_GetDataInt(&ret, nullptr) == 1;
    libRPC_FreeData(&ret);
    libRPC_FreeParams(&out);
    return bOne;
  }

 private:
  IFFormat* m_psFormat = libRPC_CreateIFFormat();
  IFSession* m_psSession = nullptr;
};

[[noreturn]] void Fail(const char* lpWhat) {
  std::fprintf(stderr, "ctrl_roundtrip: %s\n", lpWhat);
  std::exit(1);
}

// A scratch registry and Windows directory for the run, removed at the end.
struct Scratch {
  std::string dir;
  Scratch() {
    const char* lpBase = getenv("TMPDIR");
    std::string pattern = std::string(lpBase != nullptr && *lpBase != '\0' ? lpBase : "/tmp") + "/ctrl-roundtrip-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Fail("no scratch directory");
    dir = pattern;
    std::filesystem::create_directories(dir + "/windows");
    setenv("VANTRIK_REGISTRY_DIR", dir.c_str(), 1);
    setenv("WINDIR", (dir + "/windows").c_str(), 1);
    setenv("TELVOQ_SOUND_DEVICE", "null", 1);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  Scratch scratch;
  // The bench's own libRPC (the module has its copy) logs into the scratch directory: the
  // figures are the point.
  liblog::SetLogPath(scratch.dir.c_str());
  liblog::SetLogFlags(LOG_NO_CLEANUP);

  component::Library module;
  std::string error;
  if (module.Open(TELVOQ_MODULE_PATH, &error) != component::S_OK) Fail(error.c_str());
  auto reg = reinterpret_cast<component::DllRegisterServerFn>(module.Symbol(component::kDllRegisterServer));
  if (reg == nullptr || reg() != component::S_OK) Fail("the module does not register");

  // What the raw floor sends and receives: Offhook's request and the server's answer to it.
  Params none;
  libRPC_InitParams(&none);
  int n = 0;
  const std::vector<char> request =
      Packed(libRPC_Message_PackMethod(nullptr, 'C', "Answer", nullptr, &none, nullptr, 1, 0, &n), &n);
  const std::vector<char> answer = MethodReply("Answer", 1);
  std::map<std::string, std::vector<char>> login = {
      {"Login", MethodReply("Login", 1)},
      {"SATTR_AGENT_NAME", TextPropertyReply("SATTR_AGENT_NAME", "Agent")},
      {"SATTR_GROUP_ID", TextPropertyReply("SATTR_GROUP_ID", "G01")},
      {"SATTR_GROUP_NAME", TextPropertyReply("SATTR_GROUP_NAME", "Group")},
      {"SATTR_LAST_LOGIN_TIME", TextPropertyReply("SATTR_LAST_LOGIN_TIME", "20261212000000")},
  };
  benchrt::EchoServer server(answer, login);

  component::Ref<component::Object> ctl;
  if (component::CreateInstance(telvoq::kCtrlProgId, &ctl, &error) != component::S_OK) Fail(error.c_str());
  component::PutProperty(ctl.get(), "ServerPort", Variant::I4(server.port()));
  component::PutProperty(ctl.get(), "MSIID", Variant::I2(1));
  component::PutProperty(ctl.get(), "AgentID", Variant::Text(u"1001"));
  component::PutProperty(ctl.get(), "AgentPassword", Variant::Text(u"1001"));
  Variant result;
  if (component::CallMethod(ctl.get(), "Login", {}, &result) != component::S_OK || result.i4_value() != 1)
    Fail("the agent login failed");

  component::DispId offhook = 0;
  if (ctl->GetIDsOfNames("Offhook", &offhook) != component::S_OK) Fail("no Offhook in the control's table");

  std::printf("Offhook (DISPID %d) through Invoke on Telvoq.so, %d calls x %d rounds (medians of the rounds)\n",
              offhook, calls, rounds);
  std::vector<double> ctl_med, ctl_p99, ctl_cps, raw_med, raw_p99, raw_cps, rpc_med, rpc_p99, rpc_cps;
  for (int r = 0; r < rounds; ++r) {  // interleaved, so drift hits both alike
    Figures raw = benchrt::RawRound(request, answer, calls);
    Figures f = benchrt::Measure(calls, [&] {
      Variant v;
      std::size_t bad = 0;
      return ctl->Invoke(offhook, component::InvokeKind::kMethod, {}, &v, &bad) == component::S_OK &&
             v.i2_value() == 1;
    });
    ctl->PumpMessages();  // whatever the calls posted, so the queue stays short
    // The server answers one connection at a time: the bare session gets one of its own.
    benchrt::EchoServer bareServer(answer);
    BareSession bare(bareServer.port());
    Figures rpc = benchrt::Measure(calls, [&] { return bare.Answer(); });
    rpc_med.push_back(rpc.median_us), rpc_p99.push_back(rpc.p99_us), rpc_cps.push_back(rpc.calls_per_s);
    raw_med.push_back(raw.median_us), raw_p99.push_back(raw.p99_us), raw_cps.push_back(raw.calls_per_s);
    ctl_med.push_back(f.median_us), ctl_p99.push_back(f.p99_us), ctl_cps.push_back(f.calls_per_s);
  }
  std::printf("request %zu bytes, reply %zu bytes\n", request.size(), answer.size());
  std::printf("  %-22s median %7.1f us   p99 %7.1f us   %9.0f calls/s\n", "Offhook via Invoke", Median(ctl_med),
              Median(ctl_p99), Median(ctl_cps));
  std::printf("  %-22s median %7.1f us   p99 %7.1f us   %9.0f calls/s\n", "bare libRPC_CallMethod",
              Median(rpc_med), Median(rpc_p99), Median(rpc_cps));
  std::printf("  %-22s median %7.1f us   p99 %7.1f us   %9.0f calls/s\n", "raw TCP ping-pong", Median(raw_med),
              Median(raw_p99), Median(raw_cps));
  std::printf("  ratio (median)         %.2fx   (goal: under 1.6x; bare libRPC %.2fx)\n",
              Median(ctl_med) / Median(raw_med), Median(rpc_med) / Median(raw_med));
  std::printf("  control log directory  %s\n", (scratch.dir + "/windows").c_str());

  component::CallMethod(ctl.get(), "Logout", {}, &result);
  libRPC_FreeParams(&none);
  return 0;
}
