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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agents/agent_state.h"
#include "db/agent_directory.h"
#include "ui/message_queue.h"

class QComboBox;
class QLabel;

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
    std::function<void(const std::string& cp949)> log;
    // The message boxes (message_queue.h); the defaults open real ones.
    std::function<void(const QString& text)> openBox;
    std::function<void(const QString& text)> retextBox;
  };

  TfrmAgent_State(const Options& options, QWidget* parent);
  ~TfrmAgent_State() override;

  void FormCreate();
  void Panel_AgentStateResize();
  void cbColCountChange(int index);
  void Init_Screen_Grid();
  void SELECT_CTI_Agent_Log(std::function<void()> done);
  void ZEPA_MON_Init();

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
  QLabel* lAgentNotice;
  AdvGrid* advAgentState;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Message(const char* kind, const QString& text);
  void SetNotice(const QString& text);

  Options options_;
  AgentTable agents_;
  MessageQueue messages_;
  std::unique_ptr<AgentControl> zepa_mon;
  bool started_ = false;
  int gridBuilds_ = 0;
};

// The agent pair colours of a tile text from the current colour tables; false for the grid's.
bool AgentTileColours(const QString& text, QColor* back, QColor* font);

}  // namespace vantrik
