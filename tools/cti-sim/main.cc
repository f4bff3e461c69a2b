// cti-sim: a CTI server simulator serving the ITXCTI interface, for the control, the console
// demo and tests. Usage in kUsage below and in README.md.
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cti_simulator.h"
#include "liblog.h"

namespace {

const char kUsage[] =
    "usage: cti-sim [options]\n"
    "  Serves the ITXCTI interface on a TCP port as a CTI server would.\n"
    "\n"
    "  --port N            port to listen on (default 49700; 0 picks a free one)\n"
    "  --address A         127.0.0.1, ::1, 0.0.0.0, :: or any (default any)\n"
    "  --scenario FILE     accounts, agents, answers and calls (default: a built-in one)\n"
    "  --live N            N agents log in, take calls, take breaks on a random schedule\n"
    "  --seed S            seed of that schedule (default 1); the same seed plays the same day\n"
    "  --silent METHOD     never answer METHOD (repeatable)\n"
    "  --drop-after N      close each connection when its Nth message arrives, unanswered\n"
    "  --bad-stx METHOD    send a header with STX 2 before each answer to METHOD (repeatable)\n"
    "  --log-dir DIR       also write the log to DIR/cti-sim.YYYYMMDD_HH.Log\n"
    "  --quiet             no line per received message (the listening line stays)\n"
    "\n"
    "Scenario file: UTF-8 text, one statement per line, fields separated by blanks, \"double\n"
    "quotes\" around a field with blanks (\"\" is empty), # starts a comment. Texts go on the\n"
    "wire in CP949; record texts hold at most 64 bytes.\n"
    "  admin ID PASSWORD NAME GROUP_ID GROUP_NAME         an AdminLogin account\n"
    "  agent ID PASSWORD NAME GROUP_ID GROUP_NAME EXT     an agent (Login, lists, monitoring)\n"
    "  last-login ID TEXT        SATTR_LAST_LOGIN_TIME of the account's next login\n"
    "  login-fail ID CODE        every login of ID is answered with CODE (negative) and\n"
    "                            OnLoginFail(CODE)\n"
    "  result METHOD CODE        the command METHOD is answered with CODE instead of 1\n"
    "  waiting N                 waiting customers (ADMIN record, queue figures)\n"
    "  queue HIGH L1 ... L10     high-priority count and the ten time-level counts\n"
    "  ring AGENT MS CALLID ANI DNIS USERDATA [TIMEOUT_MS]\n"
    "                            OnRing to the agent MS after its login, with the caller's\n"
    "                            number ANI and the number dialled DNIS; withdrawn (OnHangup)\n"
    "                            when not answered within TIMEOUT_MS\n"
    "  ring-timeout MS           a ring's time to be answered (default 20000; 0: no limit)\n"
    "  hangup AGENT MS           the caller hangs up MS after the agent's login (OnHangup)\n"
    "  state AGENT MS CODE       the agent's state becomes CODE, with OnChangeState\n"
    "  after-call [AGENT] STATE  the state after a call ends (default 3; 15: after-call work)\n"
    "\n"
    "An agent logged in from a connection is never moved by --live: from its login it is\n"
    "logged in (1) until its own command. README.md says how calls ring, end and change\n"
    "the agent's state.\n";

// Set from the signal handler and read by the serving loop in main; it is atomic so the handler's
// write reaches the loop.
std::atomic<bool> g_bStop{false};

void OnSignal(int) { g_bStop = true; }

// Accepts only a whole decimal number within [nMin, nMax] and writes *pnOut only then, so a
// rejected value leaves the option's default untouched. For example, "" fails because nothing is
// consumed, "12x" fails on the trailing character, and "70000" fails the 0..65535 port range.
bool ToInt(const char* lpText, int nMin, int nMax, int* pnOut) {
  char* lpEnd = nullptr;
  // strtol sets errno only on failure, so it is cleared first; a stale value would reject a good
  // number, and ERANGE catches values beyond long.
  errno = 0;
  long n = std::strtol(lpText, &lpEnd, 10);
  if (errno != 0 || lpEnd == lpText || *lpEnd != '\0' || n < nMin || n > nMax) return false;
  *pnOut = static_cast<int>(n);
  return true;
}

// Reports to stderr and yields exit status 2, which main returns directly.
int Fail(const std::string& strWhy) {
  std::fprintf(stderr, "cti-sim: %s\n", strWhy.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ctisim::Options sOptions;
  std::string strLogDir;
  for (int i = 1; i < argc; ++i) {
    std::string strArg = argv[i];
    // Consumes the next argument by advancing i, or gives null at the end. Every option except
    // --help and --quiet calls it before being recognised, so an unknown option takes the
    // following argument with it.
    auto Value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (strArg == "--help" || strArg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (strArg == "--quiet") {
      sOptions.bLogMessages = false;
      continue;
    }
    const char* lpValue = Value();
    if (lpValue == nullptr) return Fail(strArg + " needs a value\n" + kUsage);
    int nValue = 0;
    if (strArg == "--port") {
      if (!ToInt(lpValue, 0, 65535, &sOptions.nPort)) return Fail("--port takes 0 to 65535");
    } else if (strArg == "--address") {
      sOptions.strAddress = lpValue;
    } else if (strArg == "--scenario") {
      // Read as raw bytes so the file's UTF-8 reaches ParseScenario unchanged.
      std::ifstream file(lpValue, std::ios::binary);
      if (!file) return Fail(std::string("cannot read ") + lpValue + ": " + std::strerror(errno));
      std::stringstream text;
      text << file.rdbuf();
      std::string strError;
      // Parses into sOptions.scenario, which starts as DefaultScenario(), and stops with status 2
      // on the first error.
      if (!ctisim::ParseScenario(text.str(), &sOptions.scenario, &strError))
        return Fail(std::string(lpValue) + ": " + strError);
    } else if (strArg == "--live") {
      // 0 stays the default and means no live mode, so an explicit value must be at least 1.
      if (!ToInt(lpValue, 1, 1000, &sOptions.nLiveAgents)) return Fail("--live takes 1 to 1000");
    } else if (strArg == "--seed") {
      // Parsed as int and cast to unsigned, so only 0..2147483647 can be given.
      if (!ToInt(lpValue, 0, INT_MAX, &nValue)) return Fail("--seed takes 0 to 2147483647");
      sOptions.nSeed = static_cast<unsigned int>(nValue);
    } else if (strArg == "--silent") {
      // A set, so repeating the option adds methods and duplicates collapse.
      sOptions.silentMethods.insert(lpValue);
    } else if (strArg == "--drop-after") {
      // 0 is the default and means never drop, so a given count starts at 1.
      if (!ToInt(lpValue, 1, INT_MAX, &sOptions.nDropAfter)) return Fail("--drop-after takes a count of 1 or more");
    } else if (strArg == "--bad-stx") {
      sOptions.badStxMethods.insert(lpValue);
    } else if (strArg == "--log-dir") {
      strLogDir = lpValue;
    } else {
      return Fail("unknown option " + strArg + "\n" + kUsage);
    }
  }

  // The console log is always on; file logging is added only when --log-dir names a directory that
  // can be created.
  unsigned int uFlags = LOG_CONSOLE | LOG_TRACE | LOG_TIME_MSEC | LOG_NO_CLEANUP;
  if (!strLogDir.empty()) {
    if (liblog::MakeLogDirectory(strLogDir.c_str()) != 1) return Fail("cannot create " + strLogDir);
    liblog::SetLogPath(strLogDir.c_str());
    liblog::SetLogName("cti-sim");
    uFlags |= LOG_FILE;
  }
  liblog::SetLogFlags(uFlags);

  // Ctrl-C or SIGTERM only raises the flag, so the loop finishes its round and main returns
  // normally, destroying the simulator.
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  // Ignored so that writing to a connection the client has already closed returns an error instead
  // of ending the process.
  signal(SIGPIPE, SIG_IGN);
  ctisim::CtiSimulator simulator(std::move(sOptions));
  int nResult = simulator.Open();
  // Open returns 1 on success, otherwise a libRPC code, which is shown in the message.
  if (nResult != 1) return Fail("cannot serve (code " + std::to_string(nResult) + ")");
  while (!g_bStop) simulator.RunOnce(50);
  return 0;
}
