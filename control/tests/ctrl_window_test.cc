// The control's window as a host shows and pumps it, on the real clock: onInitializeEvent
// after the first WM_SIZE, a login against the CTI server simulator with its events through
// the sink, and a control released by its host from inside an event handler.
#include <unistd.h>

#include <map>

#include "cti_test_support.h"
#include "ctrl_host_support.h"
#include "sim_test_util.h"

namespace {

using ctrltest::Args;
using ctrltest::DispId;
using ctrltest::Ref;
using ctrltest::Variant;

using telvoq::kEvOnAgentMonitoringData;
using telvoq::kEvOnInitializeEvent;
using telvoq::kEvOnLoginOk;

// Adds two helpers to ControlHostTest for tests that show the control and log it in.
class CtrlWindow : public ctrltest::ControlHostTest {
 protected:
  // A shown control pointed at `port`, pumped until its initial event.
  Ref<component::Object> ShownControl(int port) {
    // The helper uses EXPECT rather than ASSERT: gtest's ASSERT macros can only return from
    // functions returning void, and this one returns the control.
    Ref<component::Object> o = Create();
    EXPECT_EQ(component::PutProperty(o.get(), "ServerPort", Variant::I4(port)), component::S_OK);
    EXPECT_EQ(o->Activate(200, 40), component::S_OK);
    // Activating shows the control and starts its first size handling. Pumping then delivers the
    // initial event.
    EXPECT_TRUE(PumpUntil(o, [&] { return HasFired(kEvOnInitializeEvent); }));
    return o;
  }

  // The account a login sends; an MSIID below zero leaves that property as it is.
  void SetAccount(const Ref<component::Object>& o, const char16_t* id, const char16_t* password, int msiid = -1) {
    EXPECT_EQ(component::PutProperty(o.get(), "AgentID", Variant::Text(id)), component::S_OK);
    EXPECT_EQ(component::PutProperty(o.get(), "AgentPassword", Variant::Text(password)), component::S_OK);
    if (msiid < 0) return;
    // The cast narrows to the short type of MSIID; callers pass small IDs such as 3001.
    EXPECT_EQ(component::PutProperty(o.get(), "MSIID", Variant::I2(static_cast<std::int16_t>(msiid))), component::S_OK);
  }
};

TEST_F(CtrlWindow, OnInitializeEventFiresOnceAfterTheControlIsShown) {
  Ref<component::Object> o = Create();
  // The window exists from creation on, before it is shown.
  ASSERT_GE(o->WindowFd(), 0);
  // Three pumps of an unshown control must fire nothing.
  for (int i = 0; i < 3; ++i) o->PumpMessages();
  EXPECT_TRUE(fired_.empty()) << "no timer before the host shows the control";
  ASSERT_EQ(o->Activate(200, 40), component::S_OK);
  ASSERT_TRUE(PumpUntil(o, [&] { return HasFired(kEvOnInitializeEvent); }));
  ASSERT_EQ(fired_.size(), 1u);
  EXPECT_TRUE(fired_[0].args.empty());
  // A second Activate with a new size.
  ASSERT_EQ(o->Activate(300, 60), component::S_OK) << "a later resize starts nothing new";
  // A predicate that is never true makes PumpUntil run to its limit, here 1. A second initial
  // event would have that long to arrive.
  PumpUntil(o, [] { return false; }, 1);
  EXPECT_EQ(fired_.size(), 1u);
}

TEST_F(CtrlWindow, AgentLoginAgainstTheSimulatorFiresOnLoginOkThroughTheSink) {
  auto sim = simtest::StartSimulator(simtest::kScenario);
  Ref<component::Object> o = ShownControl(sim->GetPort());
  SetAccount(o, u"a1001", u"1234", 3001);
  // Counted before the call so that events fired during it would show up.
  const std::size_t before = fired_.size();
  // Login returns 1 at once. The login result itself arrives later as an event.
  EXPECT_EQ(Call(o.get(), "Login"), Variant::I4(1));
  EXPECT_EQ(fired_.size(), before) << "events arrive only through the host's pump";
  ASSERT_TRUE(PumpUntil(o, [&] { return HasFired(kEvOnLoginOk); }));
  // StatusUpdate follows onLoginOk, and the agent details below are read only after it.
  ASSERT_TRUE(PumpUntil(o, [&] { return HasFired(telvoq::kEvStatusUpdate); }));
  EXPECT_EQ(Call(o.get(), "GetAgentName"), Variant::Text(u"\uAE40\uBBFC\uC218"));  // 김민수
  EXPECT_EQ(Call(o.get(), "GetGroupName"), Variant::Text(u"\uC0C1\uB2F41\uD300"));  // 상담1팀
  EXPECT_EQ(Call(o.get(), "GetLastLoginDate"), Variant::Text(u"2026-12-11 18:02:03"));
  // The simulator's own state for the agent confirms the login reached it.
  EXPECT_EQ(sim->AgentState("a1001"), ctisim::kStateLogin);
  EXPECT_EQ(Call(o.get(), "Logout"), Variant::I2(1));
}

TEST_F(CtrlWindow, OnLoginFailCarriesTheServersCodeAndTheHostMayLogOutInsideIt) {
  ctitest::ItxctiServer server;
  server.Answer("AdminLogin", 1);
  // Hold is answered with 1, so the 0 at the end comes from the control, not from the server.
  server.Answer("Hold", 1);
  server.Start();
  Ref<component::Object> o = ShownControl(server.Port());
  // Logout is called from inside the onLoginFail handler, while the control is still delivering
  // the event.
  on_event_ = [&](const ctrltest::Fired& f) {
    if (f.id == telvoq::kEvOnLoginFail) {
      EXPECT_EQ(Call(o.get(), "Logout"), Variant::I2(1));
    }
  };
  ASSERT_EQ(Call(o.get(), "AdminLogin"), Variant::I4(1));
  // Waits until the control has connected, so that the fired event has a client to reach.
  ASSERT_TRUE(server.WaitClient());
  // The server sends OnLoginFail with code -6; the positive result confirms something was sent.
  ASSERT_GT(server.Fire("OnLoginFail", {}, {{"iErrorCode", -6}}), 0);
  ASSERT_TRUE(PumpUntil(o, [&] { return HasFired(telvoq::kEvOnLoginFail); }));
  for (const ctrltest::Fired& f : fired_) {
    if (f.id == telvoq::kEvOnLoginFail) {
      // The server's code reaches the sink as a single short argument.
      EXPECT_EQ(f.args, (Args{Variant::I2(-6)}));
    }
  }
  // One more pump so that anything queued after the handler's Logout is processed.
  PumpUntil(o, [] { return false; }, 1);
  EXPECT_EQ(Call(o.get(), "Hold"), Variant::I2(0)) << "the handler's Logout closed the session";
}

TEST_F(CtrlWindow, CallEventsReachTheSinkWithTheirArguments) {
  // The scenario gains a ring with two user-data fields separated by "~", a state change to 11 and
  // a hang-up, all for agent a1001.
  auto sim = simtest::StartSimulator(std::string(simtest::kScenario) +
                                     "ring a1001 0 C0007 0212345678 1588 \"\uD64D\uAE38\uB3D9~VIP\"\n"
                                     "state a1001 0 11\n"
                                     "hangup a1001 0\n");
  Ref<component::Object> o = ShownControl(sim->GetPort());
  SetAccount(o, u"a1001", u"1234", 3001);
  ASSERT_EQ(Call(o.get(), "Login"), Variant::I4(1));
  // RingStop comes from the scripted hang-up, the last scripted step, so every earlier event has
  // been delivered by then.
  ASSERT_TRUE(PumpUntil(o, [&] { return HasFired(telvoq::kEvRingStop); }));
  std::map<DispId, Args> last;
  // Keeps the last arguments of each event id; later firings overwrite earlier ones.
  for (const ctrltest::Fired& f : fired_) last[f.id] = f.args;
  EXPECT_EQ(last[telvoq::kEvRingBegin], (Args{Variant::I2(1030)}));
  EXPECT_EQ(last[telvoq::kEvAgentState], (Args{Variant::I2(0), Variant::I2(0), Variant::I2(11)}));
  EXPECT_EQ(last[telvoq::kEvRingStop], Args{});
  EXPECT_EQ(Call(o.get(), "GetCallID"), Variant::Text(u"C0007"));
  EXPECT_EQ(Call(o.get(), "GetAgentState"), Variant::I2(11));
  // The ring's user data, CP949 inside, comes out as UTF-16; lengths stay CP949 bytes.
  EXPECT_EQ(Call(o.get(), "GetItemCount", {Variant::I2(1030)}), Variant::I2(2));
  EXPECT_EQ(Call(o.get(), "GetField", {Variant::I2(1030), Variant::I2(1)}), Variant::Text(u"\uD64D\uAE38\uB3D9"));
  // Three Hangul syllables take 2 CP949 bytes each: 3 × 2 = 6.
  EXPECT_EQ(Call(o.get(), "GetFieldLength", {Variant::I2(1030), Variant::I2(1)}), Variant::I2(6));
  EXPECT_EQ(Call(o.get(), "GetField", {Variant::I2(1030), Variant::I2(2)}), Variant::Text(u"VIP"));
}

TEST_F(CtrlWindow, MonitoringRecordsReachTheSinkAsTextsAndNumbers) {
  auto sim = simtest::StartSimulator(simtest::kScenario);
  Ref<component::Object> o = ShownControl(sim->GetPort());
  // No MSIID is set for this login.
  SetAccount(o, u"boss", u"pw");
  ASSERT_EQ(Call(o.get(), "AdminLogin"), Variant::I4(1));
  // Both arguments are empty texts.
  ASSERT_EQ(Call(o.get(), "StartAgentMonitoring", {Variant::Text(u""), Variant::Text(u"")}), Variant::I2(1));
  std::vector<Args> records;
  on_event_ = [&](const ctrltest::Fired& f) {
    if (f.id == kEvOnAgentMonitoringData) records.push_back(f.args);
  };
  // Waits for at least four records, with a limit of 8.
  ASSERT_TRUE(PumpUntil(o, [&] { return records.size() >= 4; }, 8));
  EXPECT_EQ(records[0], (Args{Variant::Text(u"ADMIN"), Variant::Text(u"0"), Variant::I2(0), Variant::I4(4)}))
      << "the summary: logged-in agents, ready agents, waiting customers";
  bool agent_seen = false;
  for (const Args& r : records) {
    ASSERT_EQ(r.size(), 4u);
    // Only agent a1002's record is checked field by field: its extension text and the short and
    // long types of the last two arguments.
    if (r[0] == Variant::Text(u"a1002")) {
      agent_seen = true;
      EXPECT_EQ(r[1], Variant::Text(u"3002"));
      EXPECT_EQ(r[2].type(), component::VarType::kI2);
      EXPECT_EQ(r[3].type(), component::VarType::kI4);
    }
  }
  EXPECT_TRUE(agent_seen);
}

TEST_F(CtrlWindow, AControlReleasedInsideAMonitoringEventDeliversNothingMore) {
  auto sim = simtest::StartSimulator(simtest::kScenario);
  Ref<component::Object> o = ShownControl(sim->GetPort());
  SetAccount(o, u"boss", u"pw");
  ASSERT_EQ(Call(o.get(), "AdminLogin"), Variant::I4(1));
  ASSERT_EQ(Call(o.get(), "StartAgentMonitoring", {Variant::Text(u""), Variant::Text(u"")}), Variant::I2(1));
  // Counts any monitoring record delivered after the release; the expected count is 0.
  int records_after_release = 0;
  bool released = false;
  on_event_ = [&](const ctrltest::Fired& f) {
    if (f.id != kEvOnAgentMonitoringData) return;
    if (released) {
      ++records_after_release;
      return;
    }
    released = true;
    // Drops the last reference while the control is still firing the cycle's records.
    o.reset();  // the host's last reference, from inside the event
  };
  ASSERT_TRUE(PumpUntil(o, [&] { return released; }, 8)) << "one monitoring cycle runs every 3 s";
  // The handler reset the host's reference.
  EXPECT_FALSE(o);
  EXPECT_EQ(records_after_release, 0) << "the cycle holds four records; none follows the release";
  // After the release from inside the event, FreeUnusedModules must report 1.
  EXPECT_EQ(component::FreeUnusedModules(), 1) << "nothing of the control is left alive";
}

TEST_F(CtrlWindow, AControlReleasedWithEventsQueuedDeliversNoneOfThem) {
  // The scripted ring, state change and hang-up reach the control right after the login.
  auto sim = simtest::StartSimulator(std::string(simtest::kScenario) +
                                     "ring a1001 0 C1 0212345678 1588 \"x~y\"\n"
                                     "state a1001 0 3\n"
                                     "hangup a1001 0\n");
  Ref<component::Object> o = ShownControl(sim->GetPort());
  SetAccount(o, u"a1001", u"1234", 3001);
  const std::size_t before = fired_.size();
  ASSERT_EQ(Call(o.get(), "Login"), Variant::I4(1));
  // Waits 300 ms so that the scripted events are already queued before the next pump.
  usleep(300 * 1000);  // every event is on its way before the host pumps again
  // Releases the control on the first event it fires.
  on_event_ = [&](const ctrltest::Fired&) {
    if (o) o.reset();
  };
  // Pumps until anything has fired after the login.
  ASSERT_TRUE(PumpUntil(o, [&] { return fired_.size() > before; }));
  EXPECT_FALSE(o);
  // Left alive, the control fires five events from that one pump (onLoginOk, StatusUpdate,
  // RingBegin, AgentState, RingStop); released inside the first, it fires no other.
  EXPECT_EQ(fired_.size(), before + 1) << "only the event the host released the control in";
  // The module is free to unload after the release, as in the previous test.
  EXPECT_EQ(component::FreeUnusedModules(), 1);
}

}  // namespace
