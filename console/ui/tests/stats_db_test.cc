// The statistics timer with the real data module against the private MariaDB server and its
// fixture: the header shows what the stored procedure counts for the company and the window.
#include <QLabel>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "clock.h"
#include "loopback_listener.h"
#include "ui/tests/console_fixture.h"

namespace vantrik {
namespace {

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

}  // namespace
}  // namespace vantrik
