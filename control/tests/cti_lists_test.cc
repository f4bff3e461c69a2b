// Agent lists, queue figures, status texts and monitoring against a serving end whose answers
// the test makes up, well-formed and malformed.
#include <atomic>
#include <cctype>

#include "cti_records.h"
#include "cti_test_support.h"

namespace {

using ctitest::Cp949;
using ctitest::ItxctiServer;
using ctitest::LogicUnderTest;

// Each inner vector holds the ID, name, group ID, group name, extension and state. The texts go
// into 64-byte fields and the state into a 16-bit little-endian field. The records are
// concatenated into one list variant.
std::string AgentRecords(std::vector<std::vector<std::string>> agents) {
  std::string strOut;
  for (auto& a : agents) {
    cti::S_AGENT_INFO_V1 r{};
    cti::PutText(r.szAgentID, 64, a[0]);
    cti::PutText(r.szAgentName, 64, a[1]);
    cti::PutText(r.szGroupID, 64, a[2]);
    cti::PutText(r.szGroupName, 64, a[3]);
    cti::PutText(r.szExtension, 64, a[4]);
    cti::PutLE16(r.acState, static_cast<std::int16_t>(std::stoi(a[5])));
    strOut.append(reinterpret_cast<const char*>(&r), sizeof(r));
  }
  return strOut;
}

// Builds one raw record per tuple: ID, extension, then state and keep time as 32-bit little-endian
// values.
std::string MonitorRecords(std::vector<std::tuple<std::string, std::string, int, int>> agents) {
  std::string strOut;
  for (auto& [id, ext, state, keep] : agents) {
    cti::S_ADMIN_GET_AGENT_STATE_V1 r{};
    cti::PutText(r.szAgentID, 64, id);
    cti::PutText(r.szExtension, 64, ext);
    cti::PutLE32(r.acCurrentState, state);
    cti::PutLE32(r.acStateKeepTime, keep);
    strOut.append(reinterpret_cast<const char*>(&r), sizeof(r));
  }
  return strOut;
}

// True when the text has the pattern's length, a digit wherever the pattern has 9 and the
// pattern's character elsewhere.
bool MatchesPattern(const std::string& strText, const std::string& strPattern) {
  // A length mismatch fails at once, before any character is compared.
  if (strText.size() != strPattern.size()) return false;
  for (size_t i = 0; i < strText.size(); ++i) {
    bool bOk = strPattern[i] == '9' ? std::isdigit(static_cast<unsigned char>(strText[i])) != 0
                                    : strText[i] == strPattern[i];
    if (!bOk) return false;
  }
  return true;
}

// One answer of a list method: the result, the declared count and the variant's bytes (no
// variant at all when bVariant is false).
struct ListAnswer {
  // The defaults describe a successful but empty answer, and the handler also uses them when
  // nothing is queued.
  int nResult = 1;
  int nCount = 0;
  std::string strBytes;
  bool bVariant = true;
  bool bTextReturn = false;  // a reply of the wrong type
};

// List handlers run on the server thread. They take the queued answers in order, under the
// server's mutex, which Queue also locks.
class CtiLists : public ctitest::LogAndRegistry {
 protected:
  // Both list methods put their records into the same "varAgentList" parameter, next to
  // "iNumOfList".
  void ServeList(const char* lpMethod) {
    server_.server.OnMethod(lpMethod, [this, lpMethod](const rpcserver::Request&, Params* psIn, Data* psReturn,
                                                       Params* psOut) {
      server_.Record(lpMethod, psIn);
      ListAnswer a;
      {
        // The lock is held only long enough to take one answer.
        std::lock_guard<std::mutex> lock(server_.mutex);
        if (!answers_.empty()) {
          a = answers_.front();
          answers_.pop_front();
        }
      }
      if (a.bTextReturn) {
        libRPC_FreeData(psReturn);
        libRPC_SetDataString(psReturn, "1");
      } else {
        libRPC_SetDataInt(psReturn, a.nResult);
      }
      libRPC_SetParam(psOut, "iNumOfList", a.nCount);
      if (a.bVariant) {
        Data d;
        libRPC_InitData(&d);
        libRPC_SetDataVariant(&d, a.strBytes.data(), static_cast<int>(a.strBytes.size()));
        libRPC_AddParam(psOut, "varAgentList", &d);
      }
      return 1;
    });
  }
  // Every handler is registered before the server starts. After login, posted and fired are
  // cleared so that the tests see only their own messages.
  void Start() {
    server_.Answer("AdminLogin", 1);
    ServeList("GetAgentList");
    ServeList("AdminGetAgentStateAll");
    // Each read hands out the current figures and counts itself. The periodic test uses that count
    // to tell when a query ran.
    server_.server.OnPropertyGet("VATTR_QUEUE_SIMPLE_INFO_V1", [this](const rpcserver::Request&, Data* psValue) {
      std::lock_guard<std::mutex> lock(server_.mutex);
      libRPC_FreeData(psValue);
      libRPC_SetDataVariant(psValue, queue_.data(), static_cast<int>(queue_.size()));
      ++queueReads_;
      return 1;
    });
    server_.Start();
    t_ = std::make_unique<LogicUnderTest>(server_.Port());
    ASSERT_EQ(t_->logic.HostLogin(true), 1);
    t_->owner.Deliver();
    t_->owner.posted.clear();
    t_->owner.fired.clear();
  }
  void Queue(ListAnswer a) {
    std::lock_guard<std::mutex> lock(server_.mutex);
    answers_.push_back(a);
  }
  // Each figure takes 4 bytes. With 15 figures, time level 10 is figure 14, at offset 56.
  void SetQueueFigures(std::vector<int> figures) {
    std::string strBytes(figures.size() * 4, '\0');
    for (size_t i = 0; i < figures.size(); ++i) cti::PutLE32(strBytes.data() + 4 * i, figures[i]);
    std::lock_guard<std::mutex> lock(server_.mutex);
    queue_ = strBytes;
  }
  CCTILogic& Logic() { return t_->logic; }

  ItxctiServer server_;
  std::unique_ptr<LogicUnderTest> t_;
  // The answers still queued, in the order they will be used.
  std::deque<ListAnswer> answers_;
  std::string queue_;
  // Incremented on the server thread and read on the test thread, so it is atomic.
  std::atomic<int> queueReads_{0};
};

// The Korean name and group name come back byte for byte in CP949. The request always carries an
// empty strACDGroupDN and iIsLogined 0. Positions start at 1, and positions outside the list give
// "" or the state -1010.
TEST_F(CtiLists, AgentListOfThreeRecords) {
  Start();
  std::string strLongID(64, 'L');
  Queue({1, 3,
         AgentRecords({{"a1001", Cp949("김민수"), "G01", Cp949("상담1팀"), "3001", "3"},
                       {"a1002", "Lee", "G01", "T1", "3002", "-2"},
                       {strLongID, "N", "G02", "T2", "3003", "15"}})});
  EXPECT_EQ(Logic().AgentList_Request("G01"), 1);
  auto call = server_.Calls().back();
  EXPECT_EQ(call.strMethod, "GetAgentList");
  EXPECT_EQ(call.params, (std::map<std::string, std::string>{
                             {"strGroupID", "G01"}, {"strACDGroupDN", ""}, {"iIsLogined", "int:0"}}));
  EXPECT_EQ(Logic().AgentListGetCount(), 3);
  EXPECT_EQ(Logic().AgentListGetAgentID(1), "a1001");
  EXPECT_EQ(Logic().AgentListGetAgentName(1), Cp949("김민수"));
  EXPECT_EQ(Logic().AgentListGetGroupName(1), Cp949("상담1팀"));
  EXPECT_EQ(Logic().AgentListGetGroupID(2), "G01");
  EXPECT_EQ(Logic().AgentListGetAgentExtentionNo(2), "3002");
  EXPECT_EQ(Logic().AgentListGetAgentState(2), -2);
  EXPECT_EQ(Logic().AgentListGetAgentID(3), strLongID) << "a full field is read to its end, no further";
  EXPECT_EQ(Logic().AgentListGetAgentName(3), "N");
  EXPECT_EQ(Logic().AgentListGetAgentID(0), "");
  EXPECT_EQ(Logic().AgentListGetAgentID(4), "");
  EXPECT_EQ(Logic().AgentListGetAgentState(4), -1010);
  EXPECT_EQ(Logic().AgentListGetAgentState(0), -1010);
  EXPECT_EQ(Logic().AgentListGetAssignedAgentSkill(1), "");
  EXPECT_NE(LogText().find("CCTILogic::AgentList_Request(G01)"), std::string::npos);
  EXPECT_NE(LogText().find("CCTILogic::AgentList_Request::CTI_AGENT_LIST_RESULT_SUCCESS"), std::string::npos);

  // A result of -8 without a variant empties the earlier list.
  Queue({-8, 0, "", false});
  EXPECT_EQ(Logic().AgentList_Request("G01"), -8);
  EXPECT_EQ(Logic().AgentListGetCount(), 0) << "a failed request leaves an empty list";
  EXPECT_EQ(Logic().AgentListGetAgentState(1), -1010);
  EXPECT_NE(LogText().find("CCTILogic::AgentList_Request::CTI_AGENT_LIST_RESULT_FAIL"), std::string::npos);
}

// The list keeps the smaller of the declared count and the number of whole records in the data. In
// the half-record case, 336 * 2 + 168 bytes give 2 records. A negative count gives 0, and a text
// reply gives the result 0 and an empty list. In every case the session stays logged in.
TEST_F(CtiLists, MalformedListAnswersYieldOnlyTheWholeRecordsThere) {
  Start();
  std::string strThree = AgentRecords({{"x1", "", "", "", "", "1"}, {"x2", "", "", "", "", "2"}, {"x3", "", "", "", "", "3"}});
  struct Case {
    const char* lpWhat;
    ListAnswer answer;
    int nResult;
    int nCount;
  } kCases[] = {
      {"count above the data", {1, 5, strThree}, 1, 3},
      {"huge count", {1, 2000000000, strThree}, 1, 3},
      {"negative count", {1, -4, strThree}, 1, 0},
      {"half a record more", {1, 3, strThree.substr(0, 336 * 2 + 168)}, 1, 2},
      {"no variant", {1, 3, "", false}, 1, 0},
      {"count below the data", {1, 2, strThree}, 1, 2},
      {"text instead of an integer", {1, 3, strThree, true, true}, 0, 0},
  };
  for (const Case& c : kCases) {
    Queue(c.answer);
    EXPECT_EQ(Logic().AgentList_Request(""), c.nResult) << c.lpWhat;
    EXPECT_EQ(Logic().AgentListGetCount(), c.nCount) << c.lpWhat;
    if (c.nCount > 0) {
      // Record N was built with state N, so this checks that the last kept record is the right
      // one.
      EXPECT_EQ(Logic().AgentListGetAgentState(static_cast<std::int16_t>(c.nCount)), c.nCount);
    }
    EXPECT_TRUE(Logic().IsLoggedIn()) << c.lpWhat << ": the session is kept";
  }
  std::string strLog = LogText();
  EXPECT_NE(strLog.find("5 records declared, 3 in the data"), std::string::npos);
  EXPECT_NE(strLog.find("negative record count -4 dropped"), std::string::npos);
  EXPECT_NE(strLog.find("GetAgentList - reply of type 8 dropped"), std::string::npos);
}

// Before any login the query returns -1033. The figures are read in this order: agents, logins,
// ready, queued, high priority, then time levels 1 to 10. Time level 0 or 11 reads as 0.
TEST_F(CtiLists, QueueFiguresAndStatusTexts) {
  ctitest::RecordingOwner owner;
  {
    CCTILogic fresh(&owner);
    EXPECT_EQ(fresh.QueueSimpleInfo_Request(), -1033) << "before any login";
  }
  Start();
  SetQueueFigures({9, 7, 4, 5, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
  EXPECT_EQ(Logic().QueueSimpleInfo_Request(), 1);
  EXPECT_EQ(Logic().QueueSimpleInfoGetAgentCount(), 9);
  EXPECT_EQ(Logic().QueueSimpleInfoGetLoginCount(), 7);
  EXPECT_EQ(Logic().QueueSimpleInfoGetReadyCount(), 4);
  EXPECT_EQ(Logic().QueueSimpleInfoGetQueueCount(), 5);
  EXPECT_EQ(Logic().QueueSimpleInfoGetHPriorityCnt(), 2);
  EXPECT_EQ(Logic().QueueSimpleInfoGetTimeLevelCnt(1), 11);
  EXPECT_EQ(Logic().QueueSimpleInfoGetTimeLevelCnt(10), 20) << "the figure at offset 56";
  EXPECT_EQ(Logic().QueueSimpleInfoGetTimeLevelCnt(0), 0);
  EXPECT_EQ(Logic().QueueSimpleInfoGetTimeLevelCnt(11), 0);

  // LA and RA report the login and ready figures. An unknown code, a lower-case code or an empty
  // one gives the error text.
  const std::pair<const char*, std::string> kItems[] = {
      {"QN", "3"}, {"QE", "2"}, {"LA", "7"}, {"RA", "4"}, {"AS", "0"},
      {"GN", ""},  {"AN", ""},  {"LL", ""},  {"gn", Cp949("(항목값입력에러)")}, {"", Cp949("(항목값입력에러)")},
  };
  for (const auto& item : kItems) EXPECT_EQ(Logic().GetStatusInfo(item.first), item.second) << item.first;
  EXPECT_TRUE(MatchesPattern(Logic().GetStatusInfo("GT"), "9999/99/99 99:99:99")) << Logic().GetStatusInfo("GT");

  // A block of only 2 figures leaves every later figure at 0.
  SetQueueFigures({1, 2});
  EXPECT_EQ(Logic().QueueSimpleInfo_Request(), 1);
  EXPECT_EQ(Logic().QueueSimpleInfoGetLoginCount(), 2);
  EXPECT_EQ(Logic().QueueSimpleInfoGetQueueCount(), 0) << "a short block leaves the rest 0";
  EXPECT_EQ(Logic().QueueSimpleInfoGetTimeLevelCnt(10), 0);
}

// With an interval of 1, nineteen ticks make no query and the twentieth reads the figures once. It
// then posts WM_CTI_STATUS_UPDATE, which fires only after Deliver.
TEST_F(CtiLists, PeriodicQueueQueryRunsEveryIntervalWhileLoggedIn) {
  Start();
  SetQueueFigures({1, 2, 3, 4, 5});
  EXPECT_EQ(Logic().SetStatusUpdateTimer(1), 1);
  for (int i = 0; i < 19; ++i) Logic().WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
  EXPECT_EQ(queueReads_.load(), 0);
  Logic().WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
  EXPECT_EQ(queueReads_.load(), 1) << "1 second becomes 2: the 20th tick";
  ASSERT_TRUE(t_->owner.HasPosted(WM_CTI_STATUS_UPDATE));
  t_->owner.Deliver();
  EXPECT_EQ(t_->owner.fired, std::vector<std::string>{"StatusUpdate()"});

  // Both 0 and a negative interval stop the queries; fifty ticks add no read.
  for (int nOff : {0, -5}) {
    Logic().SetStatusUpdateTimer(static_cast<std::int16_t>(nOff));
    for (int i = 0; i < 50; ++i) Logic().WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
    EXPECT_EQ(queueReads_.load(), 1) << nOff << " switches it off";
  }
  EXPECT_NE(LogText().find("CCTILogic::SetStatusUpdateTimer(-5)"), std::string::npos);
}

// The first query is made on the 30th tick, and each returned record fires one event in order. On
// the next query B is updated and C added. A, which is missing from that answer, is reported last
// with state 0 and keep time 0 and stays in the list.
TEST_F(CtiLists, MonitoringMergesKeepsGoneAgentsAndFiresOncePerRecord) {
  Start();
  Queue({1, 2, MonitorRecords({{"A", "3001", 3, 10}, {"B", "3002", 4, 20}})});
  Queue({1, 2, MonitorRecords({{"B", "3002", 7, 21}, {"C", "3003", 3, 5}})});
  EXPECT_EQ(Logic().StartAgentMonitoring("", ""), 1);
  for (int i = 0; i < 29; ++i) Logic().WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
  EXPECT_EQ(server_.Calls().size(), 1u) << "only the login so far";
  Logic().WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
  auto calls = server_.Calls();
  ASSERT_EQ(calls.size(), 2u) << "the 30th tick queries";
  EXPECT_EQ(calls[1].strMethod, "AdminGetAgentStateAll");
  EXPECT_EQ(calls[1].params, (std::map<std::string, std::string>{{"strGroupID", ""}, {"strACDGroupDN", ""}}));
  t_->owner.Deliver();
  EXPECT_EQ(t_->owner.fired, (std::vector<std::string>{"onAgentMonitoringData(A,3001,3,10)",
                                                       "onAgentMonitoringData(B,3002,4,20)"}));
  t_->owner.fired.clear();
  for (int i = 0; i < 30; ++i) Logic().WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
  t_->owner.Deliver();
  EXPECT_EQ(t_->owner.fired, (std::vector<std::string>{"onAgentMonitoringData(B,3002,7,21)",
                                                       "onAgentMonitoringData(C,3003,3,5)",
                                                       "onAgentMonitoringData(A,3001,0,0)"}));
  EXPECT_EQ(Logic().GetMonitorList().size(), 3u);
}

// The 200-character group ID is cut to 127. A query that fails with -8 posts nothing and keeps the
// list. Stopping, or a failed login, ends the queries, and the list stays filled.
TEST_F(CtiLists, FailedMonitoringQueryChangesNothingAndStopsWithTheLogin) {
  Start();
  Queue({1, 1, MonitorRecords({{"A", "3001", 3, 10}})});
  Queue({-8, 0, "", false});
  std::string strLongGroup(200, 'g');
  Logic().StartAgentMonitoring(strLongGroup.c_str(), "DN1");
  EXPECT_EQ(Logic().GetAgentMonitoringData(), 1);
  EXPECT_EQ(server_.Calls().back().params["strGroupID"], std::string(127, 'g')) << "cut to its field";
  EXPECT_EQ(server_.Calls().back().params["strACDGroupDN"], "DN1");
  t_->owner.posted.clear();
  EXPECT_EQ(Logic().GetAgentMonitoringData(), 1);
  EXPECT_TRUE(t_->owner.posted.empty());
  EXPECT_EQ(Logic().GetMonitorList().size(), 1u);
  EXPECT_NE(LogText().find("CCTILogic::GetAgentMonitoringData::GetAgentMonitoringData () Result [-8]"),
            std::string::npos);

  EXPECT_EQ(Logic().StopAgentMonitoring(), 1);
  size_t nCalls = server_.Calls().size();
  for (int i = 0; i < 60; ++i) Logic().WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
  EXPECT_EQ(server_.Calls().size(), nCalls) << "stopped";
  EXPECT_EQ(Logic().GetMonitorList().size(), 1u) << "the list outlives the stop";

  Logic().StartAgentMonitoring("", "");
  ASSERT_GT(server_.Fire("OnLoginFail", {}, {{"iErrorCode", -3}}), 0);
  // TickUntil keeps the timer going until the login failure has been handled.
  ASSERT_TRUE(t_->owner.TickUntil([&] { return !Logic().IsLoggedIn(); }));
  nCalls = server_.Calls().size();
  for (int i = 0; i < 60; ++i) Logic().WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
  EXPECT_EQ(server_.Calls().size(), nCalls) << "no queries while not logged in";
}

// Fields that fill all 64 bytes are read to the end of the field and no further. Although 2
// records are declared, the trailing 100 bytes are not a whole record and fire no event.
TEST_F(CtiLists, MonitoringTextsThatFillTheirFieldsAreReadToTheFieldsEnd) {
  Start();
  std::string strId(64, 'I'), strExt(64, 'E');
  std::string strBytes = MonitorRecords({{strId, strExt, -2, 99}});
  strBytes += std::string(100, 'Z');  // a torn second record: not a record
  Queue({1, 2, strBytes});
  Logic().StartAgentMonitoring("", "");
  EXPECT_EQ(Logic().GetAgentMonitoringData(), 1);
  t_->owner.Deliver();
  EXPECT_EQ(t_->owner.fired,
            std::vector<std::string>{"onAgentMonitoringData(" + strId + "," + strExt + ",-2,99)"});
}

// Even without a login, the request answers -99 and the list stays at 0.
TEST_F(CtiLists, TransferListIsAlwaysEmpty) {
  ctitest::RecordingOwner owner;
  CCTILogic logic(&owner);
  EXPECT_EQ(logic.TransferList_Request(), -99);
  EXPECT_EQ(logic.TransferListGetCount(), 0);
  EXPECT_NE(LogText().find("CCTILogic::TransferList_Request"), std::string::npos);
}

}  // namespace
