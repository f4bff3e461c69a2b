// Reading scenario files.
#include "cti_scenario.h"
#include "sim_test_util.h"

namespace {

// Appends a comment line, a blank line and a ring line to the shared scenario. The ring's empty
// quoted ANI becomes an empty field, its quoted user data keeps its inner blank, and the trailing
// comment after the fields is dropped.
TEST(ScenarioTest, ReadsAccountsAnswersAndCalls) {
  ctisim::Scenario s;
  std::string strError;
  ASSERT_TRUE(ctisim::ParseScenario(std::string(simtest::kScenario) + "# a comment\n\n"
                                    "ring a1001 1500 C1 \"\" 1588 \"x y\"  # trailing comment\n",
                                    &s, &strError))
      << strError;
  // The four accounts and the figures checked below all come from simtest::kScenario. The appended
  // text adds only the one event, so kScenario itself carries none.
  ASSERT_EQ(s.accounts.size(), 4u);
  EXPECT_TRUE(s.accounts[0].bAdmin);
  EXPECT_EQ(s.accounts[2].strName, simtest::Cp949("이 서연"));
  EXPECT_EQ(s.accounts[1].strLastLogin, "2026-12-11 18:02:03");
  EXPECT_EQ(s.accounts[3].nLoginFailCode, -5);
  EXPECT_EQ(s.methodResults["Hold"], -14);
  EXPECT_EQ(s.nWaiting, 4);
  EXPECT_EQ(s.nHighPriority, 2);
  EXPECT_EQ(s.anTimeLevels[9], 10);
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0].nDelayMs, 1500);
  EXPECT_EQ(s.events[0].strAni, "");
  EXPECT_EQ(s.events[0].strUserData, "x y");
}

// ring-timeout sets the scenario-wide ring time, and a ring's seventh field overrides it for that
// event alone. after-call with one field sets the default state, while with two it sets one
// agent's.
TEST(ScenarioTest, ReadsRingTimesAndAfterCallStates) {
  ctisim::Scenario s;
  std::string strError;
  ASSERT_TRUE(ctisim::ParseScenario("agent a 1 N G GN 3001\nagent b 1 N G GN 3002\n"
                                    "ring a 0 C1 0212345678 1588 U\n"
                                    "ring-timeout 8000\n"
                                    "ring a 0 C2 0212345678 1588 U 0\n"
                                    "after-call b 12\n"
                                    "after-call 15\n",
                                    &s, &strError))
      << strError;
  EXPECT_EQ(s.nRingTimeoutMs, 8000);
  ASSERT_EQ(s.events.size(), 2u);
  // A ring without a seventh field leaves its optional empty even though a ring-timeout line
  // follows it, so the scenario's time applies at run time.
  EXPECT_FALSE(s.events[0].nRingTimeoutMs.has_value()) << "the scenario's ring time";
  EXPECT_EQ(s.events[1].nRingTimeoutMs, 0) << "its own: for ever";
  EXPECT_EQ(s.nAfterCallState, 15);
  EXPECT_FALSE(s.accounts[0].nAfterCallState.has_value());
  EXPECT_EQ(s.accounts[1].nAfterCallState, 12);

  // Parsing into the same Scenario again yields the defaults when no line sets them: 20000 ms of
  // ring time and after-call state 3.
  ASSERT_TRUE(ctisim::ParseScenario("agent a 1 N G GN 3001\n", &s, &strError));
  EXPECT_EQ(s.nRingTimeoutMs, 20000);
  EXPECT_EQ(s.nAfterCallState, 3) << "ready after a call unless a line says otherwise";
}

// Each case pairs a bad text with the start of its expected message, which names the 1-based line.
// In the last case, an admin account named b is not an agent that an after-call line can refer to.
TEST(ScenarioTest, RefusesBadLinesWithTheirNumber) {
  const std::string k65(65, 'x');
  struct Case {
    std::string strText;
    std::string strError;
  } kCases[] = {
      {"agent a 1 N G GN 3001\nphone a\n", "line 2: unknown statement phone"},
      {"agent a 1 N G GN\n", "line 1: agent takes 6 fields"},
      {"agent a 1 \"N G GN 3001\n", "line 1: a quote is not closed"},
      {"agent " + k65 + " 1 N G GN 3001\n", "line 1: ID is longer than 64 bytes"},
      {"agent a 1 N G GN 3001\nagent a 1 N G GN 3001\n", "line 2: account a is declared twice"},
      {"agent ADMIN 1 N G GN 3001\n", "line 1: ADMIN is the summary"},
      {"agent a 1 N G GN 3001\nlogin-fail a 3\n", "line 2: CODE must be a negative number"},
      {"ring b 0 C A D U\n", "line 1: no agent b above this line"},
      {"agent a 1 N G GN 3001\nhangup a -1\n", "line 2: DELAY_MS must be"},
      {"waiting 99999999999\n", "line 1: COUNT must be 0 or more"},
      {"agent a 1 \xFF G GN 3001\n", "line 1: NAME is not text CP949 can hold"},
      {"result Hold\n", "line 1: result takes 2 fields"},
      {"agent a 1 N G GN 3001\nring a 0 C A D U 1 2\n", "line 2: ring takes 6 or 7 fields"},
      {"agent a 1 N G GN 3001\nring a 0 C A D U -1\n", "line 2: TIMEOUT_MS must be 0 to 86400000"},
      {"ring-timeout 86400001\n", "line 1: MS must be 0 to 86400000"},
      {"ring-timeout\n", "line 1: ring-timeout takes 1 fields"},
      {"after-call\n", "line 1: after-call takes 1 or 2 fields"},
      {"after-call 70000\n", "line 1: STATE must be a 16-bit number"},
      {"admin b 1 N G GN\nafter-call b 15\n", "line 2: no agent b above this line"},
  };
  // A fresh Scenario per case, so accounts read by an earlier case cannot turn a later one's error
  // into a duplicate or a found agent.
  for (const Case& c : kCases) {
    ctisim::Scenario s;
    std::string strError;
    EXPECT_FALSE(ctisim::ParseScenario(c.strText, &s, &strError)) << c.strText;
    // Only the expected prefix is compared, so the message may go on after it, as with "DELAY_MS
    // must be".
    EXPECT_EQ(strError.substr(0, c.strError.size()), c.strError) << strError;
  }
}

// The built-in scenario is what the program runs without --scenario; the program test logs in to
// it as admin.
TEST(ScenarioTest, BuiltInScenarioHasAnAdministratorAndFiveAgents) {
  ctisim::Scenario s = ctisim::DefaultScenario();
  ASSERT_EQ(s.accounts.size(), 6u);
  EXPECT_TRUE(s.accounts[0].bAdmin);
  EXPECT_EQ(s.accounts[5].strId, "a1005");
}

}  // namespace
