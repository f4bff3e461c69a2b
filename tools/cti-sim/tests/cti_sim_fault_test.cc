// The simulator's fault modes, as a client of the control's kind meets them.
#include <atomic>
#include <thread>

#include "clock.h"
#include "sim_test_util.h"

namespace {

using simtest::Client;

// With Hold listed in silentMethods the simulator never answers it. Call returns 0 only once the
// client gives up by its own reply time-out, which runs on the fake clock.
TEST(SimFaultTest, SilentMethodLeavesTheCallerToTimeOut) {
  simtest::FakeClockGuard guard;
  platform::FakeClock& fake = guard.clock;
  {
    ctisim::Options sOptions;
    sOptions.silentMethods = {"Hold"};
    auto sim = simtest::StartSimulator(simtest::kScenario, sOptions);
    Client client(sim->GetPort());
    ASSERT_EQ(client.Login("Login", "a1001", "1234", ""), 1);

    // Time passes for the waiting caller only while it waits: ten seconds per step.
    std::atomic<bool> bDone{false};
    std::atomic<long long> nAdvanced{0};
    // The fake clock stands still unless advanced, so this thread steps it 10 s every 5 ms of real
    // time until Call returns. The client's time-out is thus reached in milliseconds, after at
    // least 18 steps.
    std::thread cTime([&] {
      while (!bDone) {
        usleep(5000);
        fake.Advance(10000);
        nAdvanced += 10000;
      }
    });
    EXPECT_EQ(client.Call("Hold"), 0);
    bDone = true;
    cTime.join();
    EXPECT_EQ(client.nLastResult, RPC_ERR_TIMEOUT);
    EXPECT_GE(nAdvanced.load(), 180000) << "not before the reply time-out";
    EXPECT_EQ(client.Call("Mute"), 1) << "other methods are still answered";
    // Stopped inside the block, before the guard that installed the fake clock is destroyed.
    sim->Stop();
  }
}

TEST(SimFaultTest, DroppedConnectionFailsThePendingCallOnce) {
  ctisim::Options sOptions;
  sOptions.nDropAfter = 2;
  auto sim = simtest::StartSimulator(simtest::kScenario, sOptions);
  Client client(sim->GetPort());
  EXPECT_EQ(client.Login("Login", "a1001", "1234", ""), 1) << "the first message is answered";
  EXPECT_EQ(client.Text("SATTR_AGENT_NAME"), "<none>");
  EXPECT_EQ(client.nLastResult, RPC_ERR_CLOSED) << "the second closes the connection unanswered";
  EXPECT_EQ(client.nTermCalls, 1);
  EXPECT_EQ(libRPC_IsConnected(client.psSession), 0);
}

// A bad STX header is written ahead of the Login answer. The client skips it and reads the answer,
// and the session goes on with no termination callback.
TEST(SimFaultTest, BadStxHeaderBeforeTheAnswerIsSkippedByTheClient) {
  ctisim::Options sOptions;
  sOptions.badStxMethods = {"Login"};
  auto sim = simtest::StartSimulator(simtest::kScenario, sOptions);
  Client client(sim->GetPort());
  EXPECT_EQ(client.Login("Login", "a1001", "1234", ""), 1);
  EXPECT_EQ(client.Text("SATTR_GROUP_ID"), "G01") << "the connection goes on";
  EXPECT_EQ(client.nTermCalls, 0);
}

}  // namespace
