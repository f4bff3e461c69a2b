// The agent window's message boxes: an informing box closes by itself and lets the next one
// open, a failure waits for OK, and while held (the wallboard is up) nothing opens.
#include <QMessageBox>
#include <QWidget>

#include "ui/dialogs/message_box.h"
#include "ui/dialogs/message_queue.h"
#include "ui/tests/console_fixture.h"

namespace vantrik {
namespace {

class MessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApp(); }
  static void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
};

TEST_F(MessageQueueTest, AnInformingBoxClosesByItselfAFailureWaitsForOk) {
  MessageQueue q(nullptr);
  q.autoCloseMs = 50;
  std::vector<std::string> opened;
  int closed = 0;
  q.open = [&](const QString& text) { opened.push_back(text.toStdString()); };
  q.close = [&] { ++closed; };
  q.Post("ok", "... 로그인...OK", true);
  q.Post("1:", "1:no answer");
  ASSERT_EQ(opened.size(), 1u);
  Spin(300);
  EXPECT_EQ(closed, 1);
  ASSERT_EQ(opened.size(), 2u) << "the next box opens once the first has gone";
  EXPECT_EQ(opened[1], "1:no answer");
  Spin(300);
  EXPECT_EQ(closed, 1) << "a failure stays until someone presses OK";
  EXPECT_TRUE(q.Showing());
  q.Closed();
  EXPECT_FALSE(q.Showing());
}

TEST_F(MessageQueueTest, TheRealBoxIsModalAndClosesByItself) {
  MessageQueue q(nullptr);
  q.autoCloseMs = 50;
  q.Post("1:", "1:refused");
  ASSERT_NE(q.Box(), nullptr);
  EXPECT_NE(q.Box()->windowModality(), Qt::NonModal);
  const_cast<QMessageBox*>(q.Box())->done(QMessageBox::Ok);
  Spin(20);
  EXPECT_FALSE(q.Showing());

  q.Post("ok", "... 로그인...OK", true);
  ASSERT_NE(q.Box(), nullptr);
  Spin(300);
  EXPECT_FALSE(q.Showing()) << "nobody had to press OK";
  EXPECT_EQ(q.Box(), nullptr);
}

// Nobody may be at the wall to press OK: while held, failures wait (a repeat taking the
// latest text) and what only informs is dropped; released, they open one at a time.
TEST_F(MessageQueueTest, AHeldQueueOpensNothingUntilReleased) {
  MessageQueue q(nullptr);
  std::vector<std::string> opened;
  q.open = [&](const QString& text) { opened.push_back(text.toStdString()); };
  q.Hold(true);
  q.Post("db", "DB 연결 ERROR......");
  q.Post("db", "DB 연결 ERROR...... (2)");
  q.Post("ok", "... 로그인...OK", true);
  q.Post("1:", "1:refused");
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(q.Showing());
  EXPECT_EQ(q.Waiting(), 2u);
  q.Hold(false);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "DB 연결 ERROR...... (2)");
  q.Closed();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], "1:refused");
}

}  // namespace
}  // namespace vantrik
