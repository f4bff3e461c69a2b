// rpc_roundtrip: synchronous libRPC_CallMethod round trips against a local server, printed
// beside a raw TCP ping-pong of the same message sizes measured in the same run; then packing
// and unpacking of a reply carrying a 3,360-byte variant, beside memcpy of the same bytes.
//
//   rpc_roundtrip [CALLS] [ROUNDS]     defaults 10000 calls, 9 rounds; medians of the rounds
//
// The server and the floor are those of roundtrip_floor.h, shared with ctrl_roundtrip. Every
// round measures both clients twice: against the server as a thread of this process, and
// against the same server forked into a process of its own, as a peer runs it; the figures
// and ratios of the two are printed apart.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "itxcti_script.h"
#include "libRPC.h"
#include "liblog.h"
#include "roundtrip_floor.h"

namespace {

using benchrt::Clock;
using benchrt::EchoServer;
using benchrt::Figures;
using benchrt::Measure;
using benchrt::Median;
using benchrt::Packed;
using benchrt::Series;
using benchrt::Where;

// One case: a method, its IN parameters and the reply the server gives.
struct Case {
  const char* label;
  const char* method;
  Params in;
  std::vector<char> request;
  std::vector<char> reply;
};

Case MakeCase(const char* label, const char* method, int variantBytes) {
  Case c{label, method, {0, nullptr}, {}, {}};
  libRPC_InitParams(&c.in);
  Params out;
  libRPC_InitParams(&out);
  if (variantBytes > 0) {
    libRPC_SetParam(&c.in, "strGroupID", "G01");
    libRPC_SetParam(&c.in, "strACDGroupDN", "5000");
    libRPC_SetParam(&out, "iNumOfList", variantBytes / 136);
    std::string block(static_cast<size_t>(variantBytes), 'r');
    Data v;
    libRPC_InitData(&v);
    libRPC_SetDataVariant(&v, block.data(), variantBytes);
    libRPC_AddParam(&out, "varAgentList", &v);
  }
  Data ret;
  libRPC_InitData(&ret);
  libRPC_SetDataInt(&ret, 1);
  int n = 0;
  c.request = Packed(libRPC_Message_PackMethod(nullptr, 'C', method, nullptr, &c.in, nullptr, 1, 0, &n), &n);
  c.reply = Packed(libRPC_Message_PackMethod(nullptr, 'R', method, &ret, nullptr, &out, 1, 1, &n), &n);
  libRPC_FreeParams(&out);
  return c;
}

Figures RpcRound(const Case& c, int calls, Where where) {
  EchoServer server(c.reply, {}, where);
  IFFormat* format = libRPC_CreateIFFormat();
  libRPC_SetScript(format, kItxctiScript);
  IFSession* session = libRPC_CreateSession(format);
  libRPC_RemoteConnect(session, "127.0.0.1", server.port(), 0, 2, 1500);
  libRPC_DispatchEvent(session, -1, -1);  // the first heartbeat
  Params in = c.in;
  Figures f = Measure(calls, [&] {
    Data ret;
    Params out;
    int result = libRPC_CallMethod(session, c.method, &ret, &in, &out);
    libRPC_FreeData(&ret);
    libRPC_FreeParams(&out);
    return result == 1;
  });
  libRPC_RemoteClose(session);
  libRPC_DestroySession(session);
  libRPC_DestroyIFFormat(format);
  return f;
}

Figures RawRound(const Case& c, int calls, Where where) {
  return benchrt::RawRound(c.request, c.reply, calls, where);
}

void PackUnpack(int rounds) {
  Case c = MakeCase("", "AdminGetAgentStateAll", 3360);
  RPCHeader h;
  char name[129];
  Data ret;
  Params in, out;
  libRPC_Message_UnpackMethod(c.reply.data(), static_cast<int>(c.reply.size()), &h, name, &ret, &in, &out);
  const int kIterations = 200000;
  std::vector<double> lib_gbs, floor_gbs;
  std::vector<char> copy(c.reply.size());
  for (int r = 0; r < rounds; ++r) {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < kIterations; ++i) {
      int n = 0;
      char* msg = libRPC_Message_PackMethod(nullptr, 'R', name, &ret, nullptr, &out, i, 1, &n);
      Data r2;
      Params i2, o2;
      libRPC_Message_UnpackMethod(msg, n, &h, name, &r2, &i2, &o2);
      libRPC_FreeParams(&o2);
      std::free(msg);
    }
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    lib_gbs.push_back(2.0 * static_cast<double>(c.reply.size()) * kIterations / s / 1e9);
    start = Clock::now();
    for (int i = 0; i < kIterations; ++i) {
      std::memcpy(copy.data(), c.reply.data(), copy.size());
      std::memcpy(const_cast<char*>(c.reply.data()), copy.data(), copy.size());
      asm volatile("" : : "r"(copy.data()) : "memory");
    }
    s = std::chrono::duration<double>(Clock::now() - start).count();
    floor_gbs.push_back(2.0 * static_cast<double>(c.reply.size()) * kIterations / s / 1e9);
  }
  std::printf("\npack + unpack of a %zu-byte reply (3,360-byte variant), median of %d rounds:\n", c.reply.size(), rounds);
  std::printf("  libRPC           %7.2f GB/s\n", Median(lib_gbs));
  std::printf("  memcpy floor     %7.2f GB/s\n", Median(floor_gbs));
  libRPC_FreeParams(&out);
}

}  // namespace

const char kUsage[] =
    "usage: rpc_roundtrip [CALLS] [ROUNDS]     defaults 10000 calls, 9 rounds\n"
    "\n"
    "Synchronous libRPC_CallMethod round trips over loopback (Answer, and AdminGetAgentStateAll\n"
    "with a 3,360-byte variant in its reply) beside the raw TCP floor: a plain socket sending the\n"
    "same request bytes and reading the same reply bytes from the same answering server. Both\n"
    "are measured against that server twice: as a thread of this program (the in-process\n"
    "floor) and forked into a process of its own, as a real server runs (the separate-process\n"
    "floor). Rounds are interleaved; printed are the medians over the rounds of each round's\n"
    "median and p99, and libRPC / floor: the median of the rounds' ratios, the lowest and\n"
    "highest round, and the goal (1.3x in process, 1.2x in a separate process). Then packing\n"
    "and unpacking that reply beside memcpy of its bytes.\n";

int main(int argc, char** argv) {
  int calls = 0;
  int rounds = 0;
  benchrt::CountsFromArgs(argc, argv, kUsage, &calls, &rounds);
  // Connection lines go to a scratch directory: the figures are the point.
  liblog::SetLogPath("/tmp");
  liblog::SetLogFlags(LOG_NO_CLEANUP);
  Case cases[] = {MakeCase("Answer (small)", "Answer", 0),
                  MakeCase("AdminGetAgentStateAll (3,360-byte variant)", "AdminGetAgentStateAll", 3360)};
  std::printf("synchronous round trips over loopback, %d calls x %d rounds (medians of the rounds)\n", calls, rounds);
  const Where kWhere[] = {Where::kThread, Where::kProcess};
  for (Case& c : cases) {
    Series rpc[2], raw[2];
    for (int r = 0; r < rounds; ++r) {  // interleaved, so drift hits every figure alike
      for (int w = 0; w < 2; ++w) {
        if (r % 2 == 0) {
          raw[w].Add(RawRound(c, calls, kWhere[w]));
          rpc[w].Add(RpcRound(c, calls, kWhere[w]));
        } else {
          rpc[w].Add(RpcRound(c, calls, kWhere[w]));
          raw[w].Add(RawRound(c, calls, kWhere[w]));
        }
      }
    }
    std::printf("\n%s: request %zu bytes, reply %zu bytes\n", c.label, c.request.size(), c.reply.size());
    for (int w = 0; w < 2; ++w) {
      std::printf("  %s:\n", benchrt::Describe(kWhere[w]));
      rpc[w].Print("libRPC_CallMethod");
      raw[w].Print("raw TCP floor");
      // The goals: 1.3x of the floor in this process, 1.2x of a peer's.
      benchrt::PrintRatio("libRPC / floor", rpc[w], raw[w], kWhere[w] == Where::kThread ? 1.3 : 1.2);
    }
    libRPC_FreeParams(&c.in);
  }
  PackUnpack(rounds);
  return 0;
}
