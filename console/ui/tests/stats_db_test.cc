// The statistics timer with the real data module against the private MariaDB server and its
// fixture: the header shows what the stored procedure counts for the company and the window.
// And a console started before its database: the agents come once the database does.
#include <QLabel>
#include <QTimer>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "clock.h"
#include "loopback_listener.h"
#include "ui/agent_window/frm_agent_state.h"
#include "ui/grid/adv_grid.h"
#include "ui/tests/console_fixture.h"

namespace vantrik {
namespace {

int DbPort() {
  const char* port = std::getenv("VANTRIK_TEST_DB_PORT");
  return port != nullptr ? std::atoi(port) : 53308;
}

// A database that is not there yet: a port on 127.0.0.1, bound but not listening, so every
// connect is refused; Start() makes it listen and carries each connection to the real server.
class LateDatabase {
 public:
  ~LateDatabase() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();  // then nothing adds a carrier any more
    for (std::thread& t : carriers_) t.join();
  }
  int Port() const { return port_.Port(); }
  void Start() {
    const int fd = port_.Fd();
    listen(fd, 8);
    acceptor_ = std::thread([this, fd] {
      while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) != 1) continue;
        const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        carriers_.emplace_back([this, client] { Carry(client); });
      }
    });
  }

 private:
  void Carry(int client) {
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(static_cast<uint16_t>(DbPort()));
    if (connect(server, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0) {
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      char buf[16384];
      while (!stop_) {
        if (poll(p, 2, 100) <= 0) continue;
        bool closed = false;
        for (int i = 0; i < 2 && !closed; ++i) {
          if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
          const ssize_t n = read(p[i].fd, buf, sizeof buf);
          closed = n <= 0 || send(p[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n;
        }
        if (closed) break;
      }
    }
    close(server);
    close(client);
  }

  testnet::RefusingPort port_;  // refuses until Start makes it listen
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> carriers_;  // the acceptor's own list, joined after it
};

class StatsDbTest : public ConsoleTest {
 protected:
  void TearDown() override {
    platform::SetClockForTesting(nullptr);
    ConsoleTest::TearDown();
  }
  // The window with the data module's own query (not the fixture's stand-in).
  void CreateWithRealQuery(const char* company) {
    SetString("SOFTWARE\\VX260\\MANAGER", "Com_ID", company);
    CreateAndShow();
    win_->Timer_CallLog->stop();
    win_->timer_LTC->stop();
    const TdmMySql fresh;
    dm_->query = fresh.query;
    const char* port = std::getenv("VANTRIK_TEST_DB_PORT");
    dm_->tzConnect.port = port != nullptr ? std::atoi(port) : 53308;
  }
  void RunQuery() {
    win_->Timer_CallLogTimer();
    ASSERT_TRUE(RunUntil([&] { return win_->Timer_CallLog->isActive(); }, 20000));
  }
  platform::FakeClock clock_;
};

TEST_F(StatsDbTest, HeaderShowsTheDaysCounts) {
  CreateWithRealQuery("T-EXAMPLE");
  platform::SetClockForTesting(&clock_);
  clock_.SetLocal(2024, 3, 7, 12, 0, 0);
  RunQuery();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(win_->pTotCall->text(), "21");
  EXPECT_EQ(win_->pConnectCall->text(), "12");
  EXPECT_EQ(win_->pMissCall->text(), "3");
  EXPECT_EQ(win_->pOutbound->text(), "6");
}

TEST_F(StatsDbTest, UnreachableServerShowsTheConnectMessage) {
  CreateWithRealQuery("T-EXAMPLE");
  // A port nobody listens on, held so that nothing else takes it meanwhile.
  testnet::RefusingPort unused;
  dm_->tzConnect.port = unused.Port();
  win_->pTotCall->setText("99");
  RunQuery();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "DB 연결 ERROR......");
  EXPECT_EQ(win_->pTotCall->text(), "0");
  EXPECT_EQ(win_->Timer_CallLog->interval(), 300000);
}

// The supervisor switches the console on before the database: the agent panel says why it is
// empty, and once the database answers the directory's agents are there within 40 s, without
// a restart. One read that succeeded is not repeated.
TEST_F(StatsDbTest, AConsoleStartedBeforeItsDatabaseShowsTheAgentsOnceItIsUp) {
  LateDatabase db;
  SetString("SOFTWARE\\VX260\\MANAGER", "Com_ID", "T-EXAMPLE");
  Globals().DbPort = db.Port();
  Create();
  win_->agentOptions.directory = nullptr;  // the real query
  win_->show();
  ASSERT_TRUE(RunUntil([this] { return win_->frmAgent_State != nullptr && win_->frmAgent_State->Started(); }, 20000));
  win_->timer_LTC->stop();
  win_->Timer_CallLog->stop();
  TfrmAgent_State* w = win_->frmAgent_State;
  EXPECT_EQ(w->AgentStates().AgentCount(), 0);
  EXPECT_NE(w->Notice().indexOf(QString::fromUtf8("DB 연결 오류")), -1) << w->Notice().toStdString();
  ASSERT_EQ(agentBoxes_.size(), 1u);
  EXPECT_EQ(agentBoxes_[0], "DB 연결 ERROR......");

  db.Start();
  QElapsedTimer up;
  up.start();
  ASSERT_TRUE(RunUntil([w] { return w->AgentStates().AgentCount() == 4; }, 40000))
      << "no agents " << up.elapsed() / 1000 << " s after the database came up";
  EXPECT_LE(up.elapsed(), 40000);
  EXPECT_TRUE(w->DirectoryLoaded());
  EXPECT_TRUE(w->Notice().isEmpty()) << w->Notice().toStdString();
  EXPECT_NE(w->advAgentState->ShownText(0, 0).indexOf(QStringLiteral("1001")), -1);
  EXPECT_NE(w->advAgentState->ShownText(3, 0).indexOf(QStringLiteral("3001")), -1);
  EXPECT_EQ(win_->health.Level(HealthSource::kDatabase), HealthLevel::kGreen);
}

}  // namespace
}  // namespace vantrik
