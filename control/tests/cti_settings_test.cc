// The settings of the session logic: defaults, setters and their log lines (no password ever
// in the log), the two registry values, and the checks a login makes before any network work.
#include "cti_test_support.h"

namespace {

using ctitest::LogAndRegistry;
using ctitest::RecordingOwner;

// Each test gets its own log and registry directories, so log searches and registry reads see only
// this test's writes.
class CtiSettings : public LogAndRegistry {};

// A freshly constructed logic has all three system ids set to 1, all three addresses set to
// loopback on port 49700, and an MSIID of -1. Construction alone writes the start banner, padded
// by 84 dots and ending in CRLF, and the creation line.
TEST_F(CtiSettings, DefaultsAreThoseOfAFreshControl) {
  RecordingOwner owner;
  CCTILogic logic(&owner);
  EXPECT_EQ(logic.GetServerSystemID(), 1);
  EXPECT_EQ(logic.GetMasterServerSystemID(), 1);
  EXPECT_EQ(logic.GetSubServerSystemID(), 1);
  EXPECT_EQ(logic.GetServerIP(), "127.0.0.1");
  EXPECT_EQ(logic.GetMasterServerIP(), "127.0.0.1");
  EXPECT_EQ(logic.GetSubServerIP(), "127.0.0.1");
  EXPECT_EQ(logic.GetServerPort(), 49700);
  EXPECT_EQ(logic.GetMasterServerPort(), 49700);
  EXPECT_EQ(logic.GetSubServerPort(), 49700);
  EXPECT_EQ(logic.GetMSIID(), -1);
  EXPECT_EQ(logic.GetAgentID(), "");
  EXPECT_EQ(logic.GetAgentExtentionNo(), "");
  EXPECT_FALSE(logic.IsLoggedIn());
  EXPECT_TRUE(logic.GetScreenPhoneState());
  std::string strLog = LogText();
  EXPECT_NE(strLog.find("Telvoq OCX Component Logging Start" + std::string(84, '.') + "\r\n"), std::string::npos);
  EXPECT_NE(strLog.find("Telvoq OCX Component - CCTILogic Created !!!"), std::string::npos);
}

// The logic lives in an inner scope so its destructor has written its line before LogText reads
// the files. Each setter logs its name and value at TRACE level.
TEST_F(CtiSettings, SettersStoreAndLogTheirLines) {
  {
    RecordingOwner owner;
    CCTILogic logic(&owner);
    logic.SetSubServerSystemID(7);
    logic.SetServerIP("10.1.2.3");
    logic.SetMasterServerPort(1234);
    logic.SetMSIID(3001);
    logic.SetAgentID("a1001");
    logic.SetLogPath("/x/y");
    EXPECT_EQ(logic.GetSubServerSystemID(), 7);
    EXPECT_EQ(logic.GetServerIP(), "10.1.2.3");
    EXPECT_EQ(logic.GetMasterServerPort(), 1234);
    EXPECT_EQ(logic.GetMSIID(), 3001);
    EXPECT_EQ(logic.GetAgentID(), "a1001");
    EXPECT_EQ(logic.GetLogPath(), "/x/y");
  }
  std::string strLog = LogText();
  for (const char* lpLine : {"TRACE", "CCTILogic::SetSubServerSystemID(7)", "CCTILogic::SetServerIP(10.1.2.3)",
                             "CCTILogic::SetMasterServerPort(1234)", "CCTILogic::SetMSIID(3001)",
                             "CCTILogic::SetAgentID(a1001)", "CCTILogic::SetLogPath(/x/y)",
                             "Telvoq OCX Component - CCTILogic Destoryed !!!"})
    EXPECT_NE(strLog.find(lpLine), std::string::npos) << lpLine;
}

// The password is kept verbatim for the server but logged only as ****. ChangeAgentPassword
// without a session returns -99 and masks the new password in the log the same way.
TEST_F(CtiSettings, PasswordsNeverReachTheLog) {
  const std::string strSecret = "s3cr3t-PW";
  {
    RecordingOwner owner;
    CCTILogic logic(&owner);
    logic.SetAgentPassword(strSecret.c_str());
    EXPECT_EQ(logic.GetAgentPassword(), strSecret) << "the password itself is kept for the server";
    EXPECT_EQ(logic.ChangeAgentPassword("n3w-S3cret"), -99);
  }
  std::string strLog = LogText();
  EXPECT_EQ(strLog.find(strSecret), std::string::npos);
  EXPECT_EQ(strLog.find("n3w-S3cret"), std::string::npos);
  EXPECT_NE(strLog.find("CCTILogic::SetAgentPassword(****)"), std::string::npos);
  EXPECT_NE(strLog.find("CCTILogic::ChangeAgentPassword(****)"), std::string::npos);
}

// The registry values are separate from the properties. A missing MSIID reads as 0 while the
// property stays -1. A second logic reads the stored agent id, so the value lives in the per-test
// registry directory. An id of 199 characters round-trips, while 210 reads back empty.
TEST_F(CtiSettings, RegistryValuesRoundTripIndependentOfTheProperties) {
  RecordingOwner owner;
  CCTILogic logic(&owner);
  EXPECT_EQ(logic.GetMSIID_FromRegistry(), 0) << "a missing value reads as 0";
  EXPECT_EQ(logic.GetAgentID_FromRegistry(), "");
  logic.SetMSIID_ToRegistry(-1);
  EXPECT_EQ(logic.GetMSIID_FromRegistry(), -1);
  logic.SetMSIID_ToRegistry(3005);
  logic.SetAgentID_ToRegistry("a1002");
  EXPECT_EQ(logic.GetMSIID_FromRegistry(), 3005);
  EXPECT_EQ(logic.GetAgentID_FromRegistry(), "a1002");
  EXPECT_EQ(logic.GetMSIID(), -1) << "the property is not the registry value";
  EXPECT_EQ(logic.GetAgentID(), "");

  CCTILogic other(&owner);
  EXPECT_EQ(other.GetAgentID_FromRegistry(), "a1002") << "kept in the store, not in the object";

  logic.SetAgentID_ToRegistry(std::string(210, 'x').c_str());
  EXPECT_EQ(logic.GetAgentID_FromRegistry(), "") << "a value over 199 characters reads as empty";
  logic.SetAgentID_ToRegistry(std::string(199, 'y').c_str());
  EXPECT_EQ(logic.GetAgentID_FromRegistry(), std::string(199, 'y'));
  std::string strLog = LogText();
  EXPECT_NE(strLog.find("CCTILogic::SetMSIID_ToRegistry(3005)"), std::string::npos);
  EXPECT_NE(strLog.find("CCTILogic::SetAgentID_ToRegistry(a1002)"), std::string::npos);
}

// One refused setting: the setter that breaks it, whether the login is an administrator's, the
// code expected and the name the log line carries.
struct CheckCase {
  const char* lpWhat;
  std::function<void(CCTILogic&)> set;
  bool bAdmin;
  int nExpected;
  const char* lpLogName;
};

// Each case starts from defaults and changes one or two settings. The agent row fails on MSIID -1,
// so the other rows use administrator logins to get past that check. System ids are checked before
// addresses, and the main address before the master's.
TEST_F(CtiSettings, LoginChecksRefuseBadSettingsBeforeAnyNetworkWork) {
  const CheckCase kCases[] = {
      {"defaults, agent", [](CCTILogic&) {}, false, KLC_INVALID_MSIID, "KLC_INVALID_MSIID"},
      {"system id 100", [](CCTILogic& l) { l.SetServerSystemID(100); }, true, KLC_INVALID_SYSTEM_ID,
       "KLC_INVALID_SYSTEM_ID"},
      {"master id -1", [](CCTILogic& l) { l.SetMasterServerSystemID(-1); }, true, KLC_INVALID_MASTER_SYSTEM_ID,
       "KLC_INVALID_MASTER_SYSTEM_ID"},
      {"sub id 100", [](CCTILogic& l) { l.SetSubServerSystemID(100); }, true, KLC_INVALID_SUB_SYSTEM_ID,
       "KLC_INVALID_SUB_SYSTEM_ID"},
      {"ip .256", [](CCTILogic& l) { l.SetServerIP("192.168.0.256"); }, true, KLC_INVALID_SERVER_IP,
       "KLC_INVALID_SERVER_IP"},
      {"ip -1", [](CCTILogic& l) { l.SetServerIP("-1.0.0.0"); }, true, KLC_INVALID_SERVER_IP, "KLC_INVALID_SERVER_IP"},
      {"master 300", [](CCTILogic& l) { l.SetMasterServerIP("300.1.1.1"); }, true, KLC_INVALID_MASTER_SERVER_IP,
       "KLC_INVALID_MASTER_SERVER_IP"},
      {"main and master bad",
       [](CCTILogic& l) {
         l.SetServerIP("1.1.1.999");
         l.SetMasterServerIP("300.1.1.1");
       },
       true, KLC_INVALID_SERVER_IP, "KLC_INVALID_SERVER_IP"},
      {"sub 256", [](CCTILogic& l) { l.SetSubServerIP("256"); }, true, KLC_INVALID_SUB_SERVER_IP,
       "KLC_INVALID_SUB_SERVER_IP"},
      {"ids first", [](CCTILogic& l) {
         l.SetSubServerSystemID(100);
         l.SetServerIP("999.1.1.1");
       }, true, KLC_INVALID_SUB_SYSTEM_ID, "KLC_INVALID_SUB_SYSTEM_ID"},
  };
  for (const CheckCase& c : kCases) {
    RecordingOwner owner;
    CCTILogic logic(&owner);
    c.set(logic);
    // The refused login returns the check's code, leaves IsLoggedIn false, posts nothing and logs
    // "CCTILogic::Login - " followed by the code's name.
    EXPECT_EQ(logic.HostLogin(c.bAdmin), c.nExpected) << c.lpWhat;
    EXPECT_FALSE(logic.IsLoggedIn()) << c.lpWhat;
    EXPECT_TRUE(owner.posted.empty()) << c.lpWhat;
    EXPECT_NE(LogText().find(std::string("CCTILogic::Login - ") + c.lpLogName), std::string::npos) << c.lpWhat;
  }
}

// 63 good characters ("127.0.0.1" and 27 times ".0"), then a bad piece the check never sees.
std::string LongAddressFaultyAfter63() {
  std::string strAddress = "127.0.0.1";
  for (int i = 0; i < 27; ++i) strAddress += ".0";
  return strAddress + ".999";
}

// All these master and sub addresses pass the check: names, empty pieces, five pieces and an empty
// text. Each login goes on to connect to port 1 on loopback and fails there.
TEST_F(CtiSettings, AddressesThatPassTheCheckReachTheConnectionStep) {
  // Port 1 on loopback refuses: a passing address ends in the connection failure, not in a
  // check's code.
  const std::vector<std::string> kPassing = {"10.0.0.255", "1..2",      "cti-server",
                                             "",           ".1.2.3",    "1.2.3.4.5",
                                             LongAddressFaultyAfter63()};
  for (const std::string& strAddress : kPassing) {
    RecordingOwner owner;
    CCTILogic logic(&owner);
    logic.SetMasterServerIP(strAddress.c_str());
    logic.SetSubServerIP(strAddress.c_str());
    // The main address stays at its loopback default, and port 1 makes the connection attempt fail
    // fast.
    logic.SetServerPort(1);
    // The login is an administrator's so the default MSIID of -1 does not stop it first.
    EXPECT_EQ(logic.HostLogin(true), KLC_CONNECT_TO_SERVER_FAIL) << strAddress;
  }
  EXPECT_NE(LogText().find("CCTILogic::Login - KLC_CONNECT_TO_SERVER_FAIL"), std::string::npos);
}

}  // namespace
