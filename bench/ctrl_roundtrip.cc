// ctrl_roundtrip: the control's Offhook as a host calls it (Telvoq.so registered into a
// scratch registry, the control created by ProgID, an agent logged in, then Invoke by the
// DISPID the control's table gives "Offhook"), against a local server answering "Answer"
// with 1, printed beside a raw TCP ping-pong of the same message sizes in the same run.
//
//   ctrl_roundtrip [CALLS] [ROUNDS]     defaults 10000 calls, 9 rounds; medians of the rounds
//
// The server and the floor are those of roundtrip_floor.h (shared with rpc_roundtrip). The
// control logs as it always does: two TRACE lines per command, both in the file when the
// command returns (appended together, in one write, to the file it holds open in the scratch
// Windows directory under $TMPDIR, default /tmp, whose name is looked up again every 10 ms),
// so the file system there shows in the figure. A bare
// libRPC_CallMethod of the same request against a server answering the same way is printed
// too, so the control's own share is visible.
//
// Every round measures the three clients twice: against the server as a thread of this
// process, and against the same server forked into a process of its own, as a peer runs it.
// Two controls are created for that, each logged in to a server of its own kind.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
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
using benchrt::Series;
using benchrt::Where;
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

const char kUsage[] =
    "usage: ctrl_roundtrip [CALLS] [ROUNDS]     defaults 10000 calls, 9 rounds\n"
    "\n"
    "The control's Offhook as a host calls it (Telvoq.so registered in a scratch registry, an\n"
    "agent logged in, Invoke by the DISPID of \"Offhook\"), with its two log lines written to\n"
    "its hourly file under $TMPDIR (default /tmp), beside a bare libRPC_CallMethod of the same\n"
    "request and the raw TCP floor: a plain socket sending the same request bytes and reading\n"
    "the same reply bytes from the same answering server. All three are measured against that\n"
    "server twice: as a thread of this program (the in-process floor) and forked into a process\n"
    "of its own, as a real server runs (the separate-process floor). Rounds are interleaved;\n"
    "printed are the medians over the rounds of each round's median and p99, and each client /\n"
    "floor: the median of the rounds' ratios, the lowest and highest round, and the goal\n"
    "(Offhook 1.3x of either floor; bare libRPC 1.3x in process, 1.2x in a separate process).\n";

int main(int argc, char** argv) {
  int calls = 0;
  int rounds = 0;
  benchrt::CountsFromArgs(argc, argv, kUsage, &calls, &rounds);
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
  const std::map<std::string, std::vector<char>> login = {
      {"Login", MethodReply("Login", 1)},
      {"SATTR_AGENT_NAME", TextPropertyReply("SATTR_AGENT_NAME", "Agent")},
      {"SATTR_GROUP_ID", TextPropertyReply("SATTR_GROUP_ID", "G01")},
      {"SATTR_GROUP_NAME", TextPropertyReply("SATTR_GROUP_NAME", "Group")},
      {"SATTR_LAST_LOGIN_TIME", TextPropertyReply("SATTR_LAST_LOGIN_TIME", "20261212000000")},
  };

  // One control per kind of server, each logged in as an agent to a server of its own.
  const Where kWhere[] = {Where::kThread, Where::kProcess};
  std::unique_ptr<benchrt::EchoServer> servers[2];
  component::Ref<component::Object> controls[2];
  for (int w = 0; w < 2; ++w) {
    servers[w] = std::make_unique<benchrt::EchoServer>(answer, login, kWhere[w]);
    component::Ref<component::Object>& ctl = controls[w];
    if (component::CreateInstance(telvoq::kCtrlProgId, &ctl, &error) != component::S_OK) Fail(error.c_str());
    component::PutProperty(ctl.get(), "ServerPort", Variant::I4(servers[w]->port()));
    component::PutProperty(ctl.get(), "MSIID", Variant::I2(1));
    component::PutProperty(ctl.get(), "AgentID", Variant::Text(u"1001"));
    component::PutProperty(ctl.get(), "AgentPassword", Variant::Text(u"1001"));
    Variant result;
    if (component::CallMethod(ctl.get(), "Login", {}, &result) != component::S_OK || result.i4_value() != 1)
      Fail("the agent login failed");
  }

  component::DispId offhook = 0;
  if (controls[0]->GetIDsOfNames("Offhook", &offhook) != component::S_OK) Fail("no Offhook in the control's table");

  std::printf("Offhook (DISPID %d) through Invoke on Telvoq.so, %d calls x %d rounds (medians of the rounds)\n",
              offhook, calls, rounds);
  Series ctl[2], rpc[2], raw[2];
  auto offhookRound = [&](int w) {
    component::Object* pCtl = controls[w].get();
    ctl[w].Add(benchrt::Measure(calls, [&] {
      Variant v;
      std::size_t bad = 0;
      return pCtl->Invoke(offhook, component::InvokeKind::kMethod, {}, &v, &bad) == component::S_OK &&
             v.i2_value() == 1;
    }));
    pCtl->PumpMessages();  // whatever the calls posted, so the queue stays short
  };
  auto bareRound = [&](int w) {
    // The server answers one connection at a time: the bare session gets one of its own.
    benchrt::EchoServer bareServer(answer, {}, kWhere[w]);
    BareSession bare(bareServer.port());
    rpc[w].Add(benchrt::Measure(calls, [&] { return bare.Answer(); }));
  };
  for (int r = 0; r < rounds; ++r) {  // interleaved, so drift hits every figure alike
    for (int w = 0; w < 2; ++w) {
      if (r % 2 == 0) {
        raw[w].Add(benchrt::RawRound(request, answer, calls, kWhere[w]));
        offhookRound(w);
        bareRound(w);
      } else {
        bareRound(w);
        offhookRound(w);
        raw[w].Add(benchrt::RawRound(request, answer, calls, kWhere[w]));
      }
    }
  }
  std::printf("request %zu bytes, reply %zu bytes\n", request.size(), answer.size());
  for (int w = 0; w < 2; ++w) {
    std::printf("  %s:\n", benchrt::Describe(kWhere[w]));
    ctl[w].Print("Offhook via Invoke");
    rpc[w].Print("bare libRPC_CallMethod");
    raw[w].Print("raw TCP floor");
    // The goals: the command within 1.3x of either floor; libRPC within 1.3x of the floor in
    // this process and 1.2x of a peer's.
    benchrt::PrintRatio("Offhook / floor", ctl[w], raw[w], 1.3);
    benchrt::PrintRatio("bare libRPC / floor", rpc[w], raw[w], kWhere[w] == Where::kThread ? 1.3 : 1.2);
  }
  std::printf("  control log directory  %s\n", (scratch.dir + "/windows").c_str());

  for (component::Ref<component::Object>& c : controls) {
    Variant result;
    component::CallMethod(c.get(), "Logout", {}, &result);
    c = {};
  }
  libRPC_FreeParams(&none);
  return 0;
}
