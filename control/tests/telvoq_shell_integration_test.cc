// Telvoq.so end to end: registered with regsvr, created and driven by telvoq-shell, talking to
// cti-sim over loopback. Logins and their texts, ring data and state changes, commands and the
// inputs the server received, lists and queue figures, monitoring across cycles, the re-login
// after the server comes back, sounds, the log file, and what unregistration leaves behind.
#include <time.h>

#include <cstdio>
#include <filesystem>

#include "shell_integration_support.h"

namespace {

using integ::Child;
using integ::Joined;
using integ::Outcome;
using integ::Split;
using integ::Transcript;

const std::string kScenario =
    "admin  boss   boss-pw  관리자     G01  상담1팀\n"
    "agent  a1001  pw1001   김민수     G01  상담1팀  3001\n"
    "agent  a1002  pw1002   \"이 서연\"  G01  상담1팀  3002\n"
    "agent  a1003  pw1003   박지훈     G02  상담2팀  3101\n"
    "last-login a1001 \"2026-12-11 18:02:03\"\n"
    "login-fail a1003 -5\n"
    "result Hold -14\n"
    "waiting 4\n"
    "queue 2 1 2 3 4 5 6 7 8 9 10\n";

class TelvoqShellIntegration : public integ::ShellIntegrationTest {};

TEST_F(TelvoqShellIntegration, AgentLoginFiresLoginOkAndReadsTheLoginTexts) {
  auto sim = StartSim(kScenario);
  const Outcome r = RunScript(Account("a1001", "pw1001", 3001) +
                              "call Login\n"
                              "wait onLoginOk\n"
                              "wait StatusUpdate\n"
                              "call GetAgentName\n"
                              "call GetGroupID\n"
                              "call GetGroupName\n"
                              "call GetLastLoginDate\n"
                              "call GetAgentExtentionNo\n"
                              "call GetStatusInfo AN\n"
                              "call GetStatusInfo GN\n"
                              "call GetStatusInfo LL\n"
                              "call Logout\n");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const Transcript t = Split(r.out);
  EXPECT_EQ(Joined(t.results),
            "Login = 1\n"
            "GetAgentName = \"김민수\"\n"
            "GetGroupID = \"G01\"\n"
            "GetGroupName = \"상담1팀\"\n"
            "GetLastLoginDate = \"2026-12-11 18:02:03\"\n"
            "GetAgentExtentionNo = \"\"\n"
            "GetStatusInfo = \"김민수\"\n"
            "GetStatusInfo = \"상담1팀\"\n"
            "GetStatusInfo = \"2026-12-11 18:02:03\"\n"
            "Logout = 1\n");
  EXPECT_EQ(Joined(t.events), "event onLoginOk()\nevent StatusUpdate()\n");
  EXPECT_TRUE(sim->WaitFor("Login id=[a1001] extension=[3001] -> 1", 5)) << sim->Out();
  EXPECT_TRUE(sim->WaitFor("CLOSE client=1", 5)) << "Logout closes the connection\n" << sim->Out();
}

// Each refused login: the server's code as the result and in onLoginFail, and its Korean text.
// A login refused by the control itself sends nothing and fires nothing.
TEST_F(TelvoqShellIntegration, FailedLoginsFireLoginFailWithTheTextOfTheirCode) {
  struct Case {
    const char* method;
    const char* id;
    const char* password;
    int code;
    const char* text;
  } const cases[] = {
      {"Login", "a1003", "pw1003", -5,
       "CTI 로그인을 위한 내선전화가 이미 사용중입니다. 내선전화가 전화를 받을 수 있는 상태인지 확인하여 주십시오."},
      {"Login", "a1001", "wrong", -3, "로그인에 실패하였습니다. 계정정보를 확인하여 주십시오."},
      {"Login", "boss", "boss-pw", -3, "로그인에 실패하였습니다. 계정정보를 확인하여 주십시오."},
      {"AdminLogin", "a1002", "pw1002", -3, "로그인에 실패하였습니다. 계정정보를 확인하여 주십시오."},
  };
  auto sim = StartSim(kScenario);
  std::string script, results, events;
  for (const Case& c : cases) {
    script += Account(c.id, c.password, 3001) + "call " + c.method + "\nwait onLoginFail\ncall ErrorCodeToText " +
              std::to_string(c.code) + "\n";
    results += std::string(c.method) + " = " + std::to_string(c.code) + "\nErrorCodeToText = \"" + c.text + "\"\n";
    events += "event onLoginFail(" + std::to_string(c.code) + ")\n";
  }
  // Refused before anything is sent: no extension for an agent.
  script += "set MSIID -1\ncall Login\ncall ErrorCodeToText -1007\n";
  results += "Login = -1007\nErrorCodeToText = \"알수 없는 에러코드\"\n";
  // A wait that times out ends a script with exit code 3; nothing after it runs.
  script += "wait onLoginFail 0.5\ncall ErrorCodeToText 1\n";
  results += "timeout onLoginFail\n";

  const Outcome r = RunScript(script);
  EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
  const Transcript t = Split(r.out);
  EXPECT_EQ(Joined(t.results), results);
  EXPECT_EQ(Joined(t.events), events);
  const std::string log = sim->Out();
  EXPECT_EQ(Child::Count(log, "name=[Login]") + Child::Count(log, "name=[AdminLogin]"), 4) << log;
  EXPECT_NE(log.find("Login id=[a1003] extension=[3001] -> -5"), std::string::npos) << log;
}

// A call the scenario rings in: RingBegin and the ring's data through the item store, the
// state the server reports, the hang-up; then a state the host sets comes back as an event.
TEST_F(TelvoqShellIntegration, ScriptedRingStateAndHangupReachTheHost) {
  auto sim = StartSim(kScenario +
                      "ring   a1001 600  \"  C0001  \" 0212345678 1588 \"홍길동~~VIP~\"\n"
                      "state  a1001 900  1180\n"
                      "hangup a1001 1200\n");
  const Outcome r = RunScript(Account("a1001", "pw1001", 3001) +
                              "call Login\n"
                              "wait RingBegin 5\n"
                              "call GetCallID\n"
                              "call GetItemCount 1030\n"
                              "call GetField 1030 1\n"
                              "call GetFieldLength 1030 1\n"
                              "call GetField 1030 2\n"
                              "call GetField 1030 3\n"
                              "call GetField 1030 4\n"
                              "call GetItemCount 1130\n"
                              "wait AgentState 5\n"
                              "call GetAgentState\n"
                              "call GetStatusInfo AS\n"
                              "wait RingStop 5\n"
                              "call SetAgentState 3\n"
                              "wait AgentState 5\n"
                              "call GetAgentState\n");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const Transcript t = Split(r.out);
  EXPECT_EQ(Joined(t.results),
            "Login = 1\n"
            "GetCallID = \"C0001\"\n"  // blanks trimmed
            "GetItemCount = 3\n"       // the empty field at the end ends the list
            "GetField = \"홍길동\"\n"
            "GetFieldLength = 6\n"  // bytes of the control's own text
            "GetField = \"\"\n"
            "GetField = \"VIP\"\n"
            "GetField = \"\"\n"
            "GetItemCount = 0\n"
            "GetAgentState = 1180\n"
            "GetStatusInfo = \"1180\"\n"
            "SetAgentState = 1\n"
            "GetAgentState = 3\n");
  EXPECT_EQ(Joined(t.events),
            "event onLoginOk()\n"
            "event StatusUpdate()\n"
            "event RingBegin(1030)\n"
            "event AgentState(0, 0, 1180)\n"
            "event RingStop()\n"
            "event AgentState(0, 0, 3)\n");
  EXPECT_NE(sim->Out().find("ChangeState strStateCode=[3] -> 1"), std::string::npos) << sim->Out();
}

// Every command as the host calls it, the result it prints and the request cti-sim logged, in
// the same order. Before a login nothing is sent; the unsupported ones send nothing either.
TEST_F(TelvoqShellIntegration, CommandsReachTheServerWithTheirInputs) {
  struct Case {
    const char* line;
    const char* result;
    const char* received;  // cti-sim's line for the request, or nullptr for none
  } const cases[] = {
      {"call Offhook", "Offhook = 1", "Answer -> 1"},
      {"call Hookflush", "Hookflush = -14", "Hold -> -14"},
      {"call Hold", "Hold = -14", "Hold -> -14"},
      {"call Mute", "Mute = 1", "Mute -> 1"},
      {"call Digit \"02-123 (4567)*#\"", "Digit = 1", "PlayDTMF strDigits=[021234567*#] -> 1"},
      {"call Digit --", "Digit = 1", "PlayDTMF strDigits=[] -> 1"},
      {"call CallTransfer 3002 1 0", "CallTransfer = 1", "TransferEx strTarget=[3002] iMode=[1] -> 1"},
      {"call CallTransfer 3002 -3 2", "CallTransfer = 1", "ConferenceEx strTarget=[3002] iMode=[-3] -> 1"},
      {"call MakeCall 0101234 2 1 -7", "MakeCall = 1",
       "MakeCallEx strTarget=[0101234] iMode=[2] iDoRecord=[1] iOutboundType=[-7] -> 1"},
      {"call SetCallerID \"대표 1588\"", "SetCallerID = 1", "SetCallerID strCallerID=[대표 1588] -> 1"},
      {"call SetAgentState -1", "SetAgentState = 1", "ChangeState strStateCode=[-1] -> 1"},
      {"call Onhook", "Onhook = 1", "Hangup -> 1"},
      {"call ChangeAgentPassword n3w", "ChangeAgentPassword = -99", nullptr},
      {"call StartRecord", "StartRecord = -99", nullptr},
      {"call CallLog a b c d e", "CallLog = -99", nullptr},
      {"call GetScreenPhoneState", "GetScreenPhoneState = true", nullptr},
  };
  auto sim = StartSim(kScenario);
  std::string script = Account("a1001", "pw1001", 3001) + "call Offhook\ncall Login\nwait onLoginOk\n";
  std::string results = "Offhook = 0\nLogin = 1\n";  // no session yet: 0, and nothing sent
  for (const Case& c : cases) {
    script += std::string(c.line) + "\n";
    results += std::string(c.result) + "\n";
  }
  const Outcome r = RunScript(script + "call Logout\n");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Joined(Split(r.out).results), results + "Logout = 1\n");

  ASSERT_TRUE(sim->WaitFor("CLOSE client=1", 5)) << sim->Out();
  const std::string log = sim->Out();
  std::size_t at = log.find("Login id=[a1001]");
  ASSERT_NE(at, std::string::npos) << log;
  int requests = 0;
  for (const Case& c : cases) {
    if (c.received == nullptr) continue;
    ++requests;
    at = log.find(c.received, at);
    ASSERT_NE(at, std::string::npos) << c.line << ": expected \"" << c.received << "\" in order\n" << log;
  }
  EXPECT_EQ(Child::Count(log, "RECV client=1 M/C"), requests + 1) << "one request per command, and the login";
}

TEST_F(TelvoqShellIntegration, AgentListAndQueueFigures) {
  auto sim = StartSim(kScenario);
  const Outcome r = RunScript(Account("a1001", "pw1001", 3001) +
                              "call Login\n"
                              "call SetAgentState 3\n"
                              "call AgentListRequest G01\n"
                              "call AgentListGetCount\n"
                              "call AgentListGetAgentID 1\n"
                              "call AgentListGetAgentName 2\n"
                              "call AgentListGetGroupID 2\n"
                              "call AgentListGetGroupName 1\n"
                              "call AgentListGetAgentExtentionNo 2\n"
                              "call AgentListGetAgentState 1\n"
                              "call AgentListGetAgentState 2\n"
                              "call AgentListGetAgentState 3\n"
                              "call AgentListGetAgentID 0\n"
                              "call AgentListGetAssignedAgentSkill 1\n"
                              "call AgentListRequest \"\"\n"
                              "call AgentListGetCount\n"
                              "call AgentListGetAgentName 3\n"
                              "call QueueSimpleInfoRequest\n"
                              "call QueueSimpleInfoGetAgentCount\n"
                              "call QueueSimpleInfoGetLoginCount\n"
                              "call QueueSimpleInfoGetReadyCount\n"
                              "call QueueSimpleInfoGetQueueCount\n"
                              "call QueueSimpleInfoGetHPriorityCnt\n"
                              "call QueueSimpleInfoGetTimeLevelCnt 1\n"
                              "call QueueSimpleInfoGetTimeLevelCnt 10\n"
                              "call QueueSimpleInfoGetTimeLevelCnt 11\n"
                              "call GetStatusInfo QN\n"
                              "call GetStatusInfo QE\n"
                              "call GetStatusInfo LA\n"
                              "call GetStatusInfo RA\n"
                              "call GetStatusInfo gn\n"
                              "wait StatusUpdate\n"
                              "call SetStatusUpdateTimer 1\n"
                              "wait StatusUpdate 5\n");  // the periodic query, 2 s later
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Joined(Split(r.out).results),
            "Login = 1\n"
            "SetAgentState = 1\n"
            "AgentListRequest = 1\n"
            "AgentListGetCount = 2\n"
            "AgentListGetAgentID = \"a1001\"\n"
            "AgentListGetAgentName = \"이 서연\"\n"
            "AgentListGetGroupID = \"G01\"\n"
            "AgentListGetGroupName = \"상담1팀\"\n"
            "AgentListGetAgentExtentionNo = \"3002\"\n"
            "AgentListGetAgentState = 3\n"
            "AgentListGetAgentState = 0\n"
            "AgentListGetAgentState = -1010\n"
            "AgentListGetAgentID = \"\"\n"
            "AgentListGetAssignedAgentSkill = \"\"\n"
            "AgentListRequest = 1\n"
            "AgentListGetCount = 3\n"
            "AgentListGetAgentName = \"박지훈\"\n"
            "QueueSimpleInfoRequest = 1\n"
            "QueueSimpleInfoGetAgentCount = 3\n"
            "QueueSimpleInfoGetLoginCount = 1\n"
            "QueueSimpleInfoGetReadyCount = 1\n"
            "QueueSimpleInfoGetQueueCount = 4\n"
            "QueueSimpleInfoGetHPriorityCnt = 2\n"
            "QueueSimpleInfoGetTimeLevelCnt = 1\n"
            "QueueSimpleInfoGetTimeLevelCnt = 10\n"
            "QueueSimpleInfoGetTimeLevelCnt = 0\n"
            "GetStatusInfo = \"2\"\n"
            "GetStatusInfo = \"2\"\n"
            "GetStatusInfo = \"1\"\n"
            "GetStatusInfo = \"1\"\n"
            "GetStatusInfo = \"(항목값입력에러)\"\n"
            "SetStatusUpdateTimer = 1\n");
  const std::string log = sim->Out();
  EXPECT_NE(log.find("GetAgentList strGroupID=[G01] strACDGroupDN=[] iIsLogined=[0] -> 1 (2 records)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("GetAgentList strGroupID=[] strACDGroupDN=[] iIsLogined=[0] -> 1 (3 records)"),
            std::string::npos)
      << log;
  EXPECT_EQ(Child::Count(log, "name=[VATTR_QUEUE_SIMPLE_INFO_V1]"), 2) << "the host's request and the periodic one";
}

struct MonitoringRecord {
  std::string id, extension;
  int state = 0, keep = 0;
};

// "event onAgentMonitoringData(\"ID\", \"EXT\", STATE, KEEP)" in the order printed.
std::vector<MonitoringRecord> MonitoringRecords(const std::vector<std::string>& events) {
  std::vector<MonitoringRecord> records;
  const std::string head = "event onAgentMonitoringData(\"";
  for (const std::string& e : events) {
    if (e.rfind(head, 0) != 0) continue;
    MonitoringRecord m;
    const std::size_t id_end = e.find('"', head.size());
    const std::size_t ext_start = e.find('"', id_end + 1) + 1;
    const std::size_t ext_end = e.find('"', ext_start);
    m.id = e.substr(head.size(), id_end - head.size());
    m.extension = e.substr(ext_start, ext_end - ext_start);
    EXPECT_EQ(std::sscanf(e.c_str() + ext_end + 1, ", %d, %d)", &m.state, &m.keep), 2) << e;
    records.push_back(m);
  }
  return records;
}

// An agent is logged in and ready on a shell of its own; the administrator monitors G01, then
// G02. Each cycle starts with the "ADMIN" summary (logged-in agents as text, ready agents,
// waiting customers); agents of the first cycle that the second does not report follow its
// records with state 0 and keep time 0.
TEST_F(TelvoqShellIntegration, AdministratorMonitoringAcrossTwoCycles) {
  auto sim = StartSim(kScenario);
  auto agent = StartShell("agent");
  agent->Send(Account("a1001", "pw1001", 3001) + "call Login\ncall SetAgentState 3\n");
  ASSERT_TRUE(agent->WaitFor("SetAgentState = 1", 10)) << agent->Out() << agent->Err();

  const Outcome r = RunScript(Account("boss", "boss-pw") +
                              "call AdminLogin\n"
                              "wait onLoginOk\n"
                              "call StartAgentMonitoring G01 \"\"\n"
                              "wait onAgentMonitoringData 6\n"
                              "call StartAgentMonitoring G02 \"\"\n"
                              "wait onAgentMonitoringData 6\n"
                              "call StopAgentMonitoring\n"
                              "pump 3.5\n");  // no third cycle
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Joined(Split(r.out).results),
            "AdminLogin = 1\nStartAgentMonitoring = 1\nStartAgentMonitoring = 1\nStopAgentMonitoring = 1\n");
  const std::vector<MonitoringRecord> records = MonitoringRecords(Split(r.out).events);
  const struct {
    const char* id;
    const char* extension;
    int state;
    int keep;  // -1: any, the seconds the simulator counts
  } expected[] = {
      {"ADMIN", "1", 1, 4},  {"a1001", "3001", 3, -1}, {"a1002", "3002", 0, -1},  // G01
      {"ADMIN", "0", 0, 4},  {"a1003", "3101", 0, -1},                            // G02
      {"a1001", "3001", 0, 0}, {"a1002", "3002", 0, 0},                           // kept from G01
  };
  ASSERT_EQ(records.size(), std::size(expected)) << r.out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].id, expected[i].id) << i;
    EXPECT_EQ(records[i].extension, expected[i].extension) << i;
    EXPECT_EQ(records[i].state, expected[i].state) << i;
    if (expected[i].keep >= 0) {
      EXPECT_EQ(records[i].keep, expected[i].keep) << i;
    }
  }
  const std::string log = sim->Out();
  EXPECT_NE(log.find("AdminLogin id=[boss] extension=[] -> 1"), std::string::npos) << log;
  const std::size_t first = log.find("AdminGetAgentStateAll strGroupID=[G01] strACDGroupDN=[] -> 1 (3 records)");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("AdminGetAgentStateAll strGroupID=[G02] strACDGroupDN=[] -> 1 (2 records)", first),
            std::string::npos)
      << log;
  EXPECT_EQ(Child::Count(log, "AdminGetAgentStateAll "), 2) << log;
}

// cti-sim goes away and comes back on the same port. The session reconnects 30 s after its
// last message and logs in again by itself, sending the last state. The shell runs under the
// time-faking preload library at ten times the speed, so the test waits about three seconds;
// without that library it waits the real 30 s.
TEST_F(TelvoqShellIntegration, LogsInAgainAfterTheServerRestarts) {
  std::vector<std::string> env;
#ifdef FAKETIME_LIBRARY
  if (std::filesystem::exists(FAKETIME_LIBRARY)) {
    const char* asan = getenv("ASAN_OPTIONS");
    env = {std::string("LD_PRELOAD=") + FAKETIME_LIBRARY, "FAKETIME=+0 x10", "DONT_FAKE_MONOTONIC=0",
           // the sanitizer's runtime is then not the first library; that is expected here
           std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
               "verify_asan_link_order=0"};
  }
#endif
  auto sim = StartSim(kScenario);
  const int port = sim_port_;
  auto shell = StartShell("agent", env);
  shell->Send(Account("a1001", "pw1001", 3001) + "call Login\nwait onLoginOk\ncall SetAgentState 3\nwait AgentState\n");
  ASSERT_TRUE(shell->WaitFor("event AgentState(0, 0, 3)", 10)) << shell->Out() << shell->Err();

  sim->Stop(SIGTERM);
  sim = StartSim(kScenario, port, "sim2");
  ASSERT_EQ(sim_port_, port);
  // Up to 300 s of the shell's clock (30 s at ten times the speed): the reconnect comes 30 s
  // after the last message, and again every 30 s should an attempt find no server yet; on a
  // busy machine (a sanitizer build beside a full suite) the new server has missed four.
  shell->Send("wait onLoginOk 300\ncall GetAgentState\ncall GetAgentName\nquit\n");
  EXPECT_EQ(shell->Wait(), 0);
  const Transcript t = Split(shell->Out());
  EXPECT_EQ(Joined(t.results),
            "Login = 1\nSetAgentState = 1\nGetAgentState = 3\nGetAgentName = \"김민수\"\n")
      << shell->Err() << "\nfirst server:\n" << integ::ReadAll(PathOf("sim.out")) << "\nsecond server:\n" << sim->Out();
  EXPECT_EQ(Child::Count(Joined(t.events), "event onLoginOk()"), 2) << Joined(t.events);
  // The socket library's own console lines went to standard error, not among the results.
  EXPECT_NE(shell->Err().find("[LIBSOCKET] client reconnected : host-ip=127.0.0.1, port=" + std::to_string(port)),
            std::string::npos)
      << shell->Err();
  const std::string log = sim->Out();
  const std::size_t login = log.find("Login id=[a1001] extension=[3001] -> 1");
  ASSERT_NE(login, std::string::npos) << "the second server saw the login\n" << log;
  EXPECT_NE(log.find("ChangeState strStateCode=[3] -> 1", login), std::string::npos)
      << "the state before the loss is sent again\n"
      << log;
}

// Sounds on ALSA's null device play; on a device that cannot be opened they are refused. A
// mode that is no 16-bit number is a bad line, which ends a script with exit code 2.
TEST_F(TelvoqShellIntegration, SoundsPlayOnTheNullDeviceAndAreRefusedWithout) {
  const struct {
    const char* device;
    const char* line;
    const char* result;
    int exit_code;
  } cases[] = {
      {"null", "call PlaySound 3", "PlaySound = 1", 0},
      {"null", "call PlaySound 1", "PlaySound = 1", 0},
      {"null", "call PlaySound 2", "PlaySound = 1", 0},
      {"null", "call PlaySound 0", "PlaySound = 1", 0},
      {"null", "call PlaySound 4", "PlaySound = -97", 0},
      {"no-such-device", "call PlaySound 3", "PlaySound = -99", 0},
      {"no-such-device", "call PlaySound 0", "PlaySound = 1", 0},  // stopping nothing is harmless
      {"null", "call PlaySound 40000",
       "error: PlaySound argument 1 (siMode): short out of range (-32768 to 32767): 40000", 2},
  };
  for (const auto& c : cases) {
    const Outcome r =
        RunScript(std::string(c.line) + "\ncall PlaySound 0\n", {std::string("TELVOQ_SOUND_DEVICE=") + c.device});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.device << " " << c.line << ": " << r.err;
    EXPECT_EQ(Joined(Split(r.out).results), std::string(c.result) + "\n" + (c.exit_code == 0 ? "PlaySound = 1\n" : ""))
        << c.device << " " << c.line;
  }
}

std::string HourStamp(time_t t) {
  struct tm local;
  localtime_r(&t, &local);
  char name[64];
  std::snprintf(name, sizeof name, "Telvoq.%04d%02d%02d_%02d.Log", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour);
  return name;
}

// The control logs into $WINDIR/Tirvex/Telvoq/LOG, one file per hour; the password the host
// sets, and a new one it asks for, reach the server (the login succeeds) but never the log.
TEST_F(TelvoqShellIntegration, LogFileIsHourlyUnderTheWindowsDirectoryAndHoldsNoPassword) {
  auto sim = StartSim(kScenario + "agent  a1009  Zq7-secret-81  최수아  G01  상담1팀  3009\n");
  const time_t before = time(nullptr);
  const Outcome r = RunScript(Account("a1009", "Zq7-secret-81", 3009) +
                              "call Login\n"
                              "wait onLoginOk\n"
                              "call ChangeAgentPassword Nw5-other-19\n"
                              "call Logout\n");
  const time_t after = time(nullptr);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Joined(Split(r.out).results), "Login = 1\nChangeAgentPassword = -99\nLogout = 1\n");

  std::vector<std::string> names;
  std::string text;
  ASSERT_TRUE(std::filesystem::is_directory(LogDir()));
  for (const auto& entry : std::filesystem::directory_iterator(LogDir())) {
    names.push_back(entry.path().filename().string());
    text += integ::ReadAll(entry.path().string());
  }
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names)
    EXPECT_TRUE(name == HourStamp(before) || name == HourStamp(after)) << name;
  EXPECT_NE(text.find("CCTILogic::SetAgentPassword(****)"), std::string::npos) << text;
  EXPECT_NE(text.find("CCTILogic::ChangeAgentPassword(****)"), std::string::npos) << text;
  EXPECT_NE(text.find("CCTILogic::SetAgentID(a1009)"), std::string::npos) << text;
  EXPECT_NE(text.find("CKavlonClientCtrl::OnEventLoginOk"), std::string::npos) << text;
  EXPECT_EQ(text.find("Zq7-secret-81"), std::string::npos) << text;
  EXPECT_EQ(text.find("Nw5-other-19"), std::string::npos) << text;
  EXPECT_EQ(r.out.find("Zq7-secret-81"), std::string::npos);
  EXPECT_EQ(r.err.find("Zq7-secret-81"), std::string::npos) << r.err;
  EXPECT_NE(sim->Out().find("Login id=[a1009] extension=[3009] -> 1"), std::string::npos);
}

// regsvr /u takes away every class, ProgID, interface and type library entry of the control and
// its property page, and keeps the two component categories; the shell then finds no control.
TEST_F(TelvoqShellIntegration, UnregistrationLeavesNoEntryButTheCategories) {
  const char* const gone[] = {
      "{6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857}",  // the control
      "{B5E8C1D4-2F67-4390-8A1B-93C4D7E6F025}",  // its property page
      "{5A1C7E20-3B94-4D6F-8E21-6C0F9B47D2A8}",  // the type library
      "{8E4D2B71-90C3-4A5E-B7F6-2D1E3C5A9F04}",  // the dispatch interface
      "{C27B9E53-1D48-4F0A-A6C3-7E85B2D0F916}",  // the event interface
      "KAVLONCLIENT.",                           // the ProgIDs
  };
  const char* const kept[] = {
      "[HKEY_CLASSES_ROOT\\Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}]",
      "[HKEY_CLASSES_ROOT\\Component Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}]",
      "\"409\"=\"Controls that are safely scriptable\"",
      "\"409\"=\"Controls safely initializable from persistent data\"",
  };
  const std::string registered = ReadFile("HKEY_CLASSES_ROOT.reg");
  for (const char* id : gone) EXPECT_NE(registered.find(id), std::string::npos) << "registered: " << id;

  const Outcome u = Regsvr({"/u", module_path_});
  EXPECT_EQ(u.exit_code, 0) << u.out << u.err;
  EXPECT_NE(u.out.find("DllUnregisterServer"), std::string::npos) << u.out;
  const std::string left = ReadFile("HKEY_CLASSES_ROOT.reg");
  std::string upper = left;
  for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  for (const char* id : gone) EXPECT_EQ(upper.find(id), std::string::npos) << id << " left in\n" << left;
  for (const char* line : kept) EXPECT_NE(left.find(line), std::string::npos) << line << " gone from\n" << left;

  const Outcome r = RunScript("get ServerPort\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("KAVLONCLIENT.KavlonClientCtrl.1"), std::string::npos) << r.err;
}

}  // namespace
