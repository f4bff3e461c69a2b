// The floor session: the sources a call centre's picture is made of, run on their timers with
// no window. The CTI and IVR channel polls (every 3 s), the statistics query, the agent
// directory and the administrator's monitoring session through the hosted control; and the
// models they fill: the channel tables and counts (in the process-wide state, as the console
// keeps them), the agent table, the health of each source, the alarms and the trend. What the
// web board shows is read from here (Inputs()).
//
// The session owns its sources and models and lives on the thread whose event loop runs it.
// Whatever the sources say goes to the log callback, with the operation log's texts and a
// priority; the texts a console shows in a message box go to `failed` as well.
#pragma once

#include <QObject>
#include <QTimer>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agents/agent_state.h"
#include "chanstat/chanstat_reply.h"
#include "db/agent_directory.h"
#include "supervision/alarms.h"
#include "supervision/health.h"
#include "supervision/trend.h"
#include "web/board_model.h"

namespace vantrik {

class AgentControl;
class ChannelPoll;
class TdmMySql;

// The log's priorities, as the journal reads them.
constexpr int kFloorError = 3;
constexpr int kFloorWarning = 4;
constexpr int kFloorInfo = 6;

class FloorSession : public QObject {
  Q_OBJECT
 public:
  using DirectoryFn = std::function<int(const vdb::DbSettings&, const std::string& companyId, size_t maxRows,
                                        std::vector<vdb::AgentRow>* rows, size_t* rowsRead)>;
  struct Options {
    int ctiPort = 59401;       // the channel-status server's CTI port
    int ivrPort = 59402;       // and its IVR port
    int controlPort = 49700;   // the CTI server
    std::string controlName;   // the control's class ID unless set
    bool hostControl = true;   // false: no administrator session (tests of the polls alone)
    int adminRetryMs = 30000;
    int directoryRetryMs = 30000;
    int statsEveryMs = 300000;  // the statistics query, after its first run 4 s after the start
    DirectoryFn directory;       // vdb::SelectAgentDirectory unless set
    std::function<void(int priority, const std::string& cp949)> log;
    std::function<void(HealthSource source, const std::string& cp949)> failed;
  };

  explicit FloorSession(const Options& options, QObject* parent = nullptr);
  ~FloorSession() override;

  // Reads the sign-in hand-over from the registry and starts every source. False, with a log
  // line, when there is no login to sign in with (nothing is started then).
  bool Start();
  // New alarm limits (settings read again).
  void SetAlarms(const AlarmSettings& alarms);
  const AlarmSettings& Alarms() const { return alarms_; }

  BoardInputs Inputs() const;
  const HealthBoard& Health() const { return health_; }
  const AgentTable& Agents() const { return agents_; }
  const BoardCalls& Calls() const { return calls_; }
  // Every source has been tried once: each poll and the statistics query ended, the directory
  // was read, the control answered its login (or could not be made).
  bool Tried() const;

  // Told (on this thread) which board sections (BoardModel::Section) may have changed.
  std::function<void(int sections)> changed;
  // Told once, when Tried() first holds.
  std::function<void()> tried;

 private:
  enum Trial { kTriedCti = 1, kTriedIvr = 2, kTriedStats = 4, kTriedDirectory = 8, kTriedControl = 16, kTriedAll = 31 };
  void Log(int priority, const std::string& cp949) const;
  void Fail(int priority, HealthSource source, const std::string& cp949) const;
  void MarkTried(int what);
  void Changed(int sections);
  void PollCti();
  void PollIvr();
  void QueryStats();
  void ReadDirectory();
  void StartControl();
  void Supervise();
  void LoginRefused(const QByteArray& text);

  Options options_;
  HealthBoard health_;
  AlarmSettings alarms_;
  TrendSeries trend_;
  AgentTable agents_;
  ChannelCounts ctiCounts_, ivrCounts_;
  BoardCalls calls_;
  bool queueAlarm_ = false;
  int tried_ = 0;
  bool started_ = false;

  std::unique_ptr<TdmMySql> dm_;
  ChannelPoll* ctiPoll_;
  ChannelPoll* ivrPoll_;
  QTimer ctiTimer_, ivrTimer_, statsTimer_, superviseTimer_, directoryRetry_;
  std::unique_ptr<AgentControl> control_;
  // The session: the last monitoring round, whether the control logged in again since.
  std::time_t lastRound_ = 0;
  bool awaitingRound_ = false;
  bool refusalSaid_ = false;  // the refusal of a logged-in account, until a login succeeds
  std::time_t unreachableLogged_ = 0;
  bool directoryLoaded_ = false;
  bool directoryReading_ = false;
  std::string directoryLogged_;
  std::time_t directoryLoggedAt_ = 0;
};

}  // namespace vantrik
