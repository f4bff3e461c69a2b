// TfrmAgent_State, the agent window under the CTI grid: a title bar, the column-count box and
// the grid of agent tiles. It loads the agent directory from the database, hosts the CTI
// client control (zepa_mon) on the control's own thread, logs it in as administrator, starts
// monitoring and turns its events into tiles and into the header's three agent counters.
//
// Nothing here waits: the directory query runs on a worker and the control on its thread. The
// window keeps their order all the same: the directory's messages and the grid come before
// the control logs in, the control's messages come in the order of its calls and events.
// If the control cannot be created the window says why, once, and the console runs on.
#pragma once

#include <QWidget>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agents/agent_state.h"
#include "db/agent_directory.h"
#include "supervision/alarms.h"
#include "supervision/health.h"
#include "ui/dialogs/message_queue.h"

class QComboBox;
class QLabel;
class QTimer;

namespace vantrik {

class AdvGrid;
class AgentControl;

class TfrmAgent_State : public QWidget {
  Q_OBJECT
 public:
  // The directory query; replaced by tests.
  using DirectoryFn = std::function<int(const vdb::DbSettings&, const std::string& companyId,
                                        size_t maxRows, std::vector<vdb::AgentRow>* rows,
                                        size_t* rowsRead)>;
  // What the window is created with. `log` writes a line to the operation log.
  struct Options {
    DirectoryFn directory;                // vdb::SelectAgentDirectory unless set
    std::string controlName;              // the control's class ID unless set
    bool hostControl = true;              // false: no control at all (the other windows' tests)
    int ctiPort = 49700;                  // the CTI server's port, unless a test points elsewhere
    int adminRetryMs = 30000;             // AdminLogin again while the server cannot be reached
    int directoryRetryMs = 30000;         // the directory again while it could not be read
    std::function<void(const std::string& cp949)> log;
    // The message boxes (message_queue.h); the defaults open real ones.
    std::function<void(const QString& text)> openBox;
    std::function<void(const QString& text)> retextBox;
    // Where the database and the CTI session report how they fare, and the alarms the tiles
    // are framed by; both owned by the main window, may be null.
    HealthBoard* health = nullptr;
    const AlarmSettings* alarms = nullptr;
    // Told after every build of the grid: the agent table may have changed (the web board).
    std::function<void()> changed;
    // Told after each read of the directory and the grid built from it, `ok` when it succeeded.
    std::function<void(bool ok)> directoryRead;
    // Told of every failure a box shows, with the source it concerns (the wallboard says it).
    std::function<void(HealthSource source, const QString& text)> failed;
  };

  // What the state filter offers, in the box's order.
  enum class StateFamily { kAll, kLoggedIn, kReady, kTalking, kAway, kWork };

  TfrmAgent_State(const Options& options, QWidget* parent);
  ~TfrmAgent_State() override;

  void FormCreate();
  void Panel_AgentStateResize();
  void cbColCountChange(int index);
  void Init_Screen_Grid();
  void SELECT_CTI_Agent_Log(std::function<void()> done);
  // Reads the directory again now when no read has succeeded yet (the database came back);
  // nothing when one has, or one is under way.
  void RetryDirectory();
  // A read of the directory has succeeded; after that it is not read again.
  bool DirectoryLoaded() const { return directoryLoaded_; }
  // The window's height that shows the rows its agents fill (one at least) and no more: the
  // top panel, the banner when it shows, those rows and the grid's frame.
  int FilledRowsHeight() const;
  void ZEPA_MON_Init();
  // Once a second: counts the monitoring rounds that have not come since the last one as
  // failures of the session, and shows the banner over the grid while it is not current.
  void CheckSession(std::time_t now);
  // The tiles that went into alarm since the last call (for the tone at an alarm's onset).
  int TakeAlarmOnsets();
  // The filters change what the grid shows, never the counters.
  void SetFilter(const QString& groupName, StateFamily family);

  // The control's answers and events.
  void zepa_mononLoginOk();
  void zepa_mononLoginFail(int code, const QByteArray& text);
  void zepa_mononAgentMonitoringData(const std::vector<AgentMonitoringEvent>& events);

  const AgentTable& AgentStates() const { return agents_; }
  MessageQueue& Messages() { return messages_; }
  // Why the grid is empty or stays still, or "" when nothing is wrong.
  QString Notice() const;
  // The directory has been read and the control asked to log in.
  bool Started() const { return started_; }
  // Grid builds so far (for the monitoring batches' tests and bench).
  int GridBuilds() const { return gridBuilds_; }

  QWidget* Panel_AgentState;
  QWidget* Panel1;
  QLabel* glMTitle;
  QComboBox* cbColCount;
  QComboBox* cbGroupFilter;  // "전체" and the directory's group names
  QComboBox* cbStateFilter;
  QLabel* lAgentNotice;
  QLabel* staleBanner;
  AdvGrid* advAgentState;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Message(const char* kind, const QString& text, bool log = true);
  void SetNotice(const QString& text);
  bool Shows(const RAgentState& agent) const;
  void FillGroupFilter();
  void RoundArrived();
  void DirectoryFailed(const QString& box, const QString& notice);

  Options options_;
  AgentTable agents_;
  MessageQueue messages_;
  std::unique_ptr<AgentControl> zepa_mon;
  bool started_ = false;
  int gridBuilds_ = 0;
  // The session: the last monitoring round, and whether the control logged in again since.
  std::time_t lastRound_ = 0;
  bool awaitingRound_ = false;
  int logins_ = 0;  // logins so far: the first, then the automatic ones after a reconnect
  std::time_t unreachableLogged_ = 0;  // the last log line of an unreachable server
  // The directory: read once it succeeds; until then again every directoryRetryMs.
  bool directoryLoaded_ = false;
  bool directoryReading_ = false;
  QTimer* directoryRetry_;
  QString directoryLogged_;          // the failure last written to the log, and when
  std::time_t directoryLoggedAt_ = 0;
  std::vector<bool> inAlarm_;  // by table entry
  int alarmOnsets_ = 0;
  QString groupFilter_;         // empty: every group
  StateFamily stateFilter_ = StateFamily::kAll;
};

// The agent pair colours of a tile text from the current colour tables; false for the grid's.
bool AgentTileColours(const QString& text, QColor* back, QColor* font);

}  // namespace vantrik
