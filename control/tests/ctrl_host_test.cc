// What a host sees of the control besides its members: drawing and the about box through the
// host's site, sounds on the null device, the control's log file, and honest unloading.
#include <cctype>

#include "cti_test_support.h"
#include "ctrl_host_support.h"

namespace {

using ctrltest::Args;
using ctrltest::DispId;
using ctrltest::Ref;
using ctrltest::Variant;

class CtrlHost : public ctrltest::ControlHostTest {};

// "Telvoq.YYYYMMDD_HH.Log": one file per hour.
bool IsHourlyLogName(const std::string& name) {
  // Each '#' stands for exactly one digit and every other character must match as written, so a
  // name of another length fails the size check and a letter in place of a digit fails the loop.
  const std::string digits = "Telvoq.########_##.Log";
  if (name.size() != digits.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The cast to unsigned char keeps isdigit defined for bytes above 127, which a plain char may
    // hold as negative values.
    const bool ok = digits[i] == '#' ? std::isdigit(static_cast<unsigned char>(name[i])) != 0 : name[i] == digits[i];
    if (!ok) return false;
  }
  return true;
}

TEST_F(CtrlHost, DrawsAWhiteRectangleWithItsNameAtTenTen) {
  Ref<component::Object> o = Create();
  // One rectangle at the origin and one offset: the fill follows the given bounds while the text
  // stays at 10,10 in both cases.
  const component::Rect cases[] = {{0, 0, 200, 40}, {20, 30, 220, 90}};
  for (const component::Rect& bounds : cases) {
    ctrltest::RecordingContext dc;
    ASSERT_EQ(o->Draw(&dc, bounds), component::S_OK);
    ASSERT_EQ(dc.fills.size(), 1u);
    EXPECT_EQ(dc.fills[0].rect, bounds);
    EXPECT_EQ(dc.fills[0].color, component::kColorWhite);
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0].x, 10);
    EXPECT_EQ(dc.texts[0].y, 10);
    EXPECT_EQ(dc.texts[0].text, u"Telvoq Control");
  }
  // A null drawing context is refused with E_POINTER rather than drawn on.
  EXPECT_EQ(o->Draw(nullptr, cases[0]), component::E_POINTER);
}

TEST_F(CtrlHost, TheAboutBoxIsTheHostsModalDialog) {
  ctrltest::RecordingSite site;
  {
    Ref<component::Object> o = Create();
    // Invoked through its dispatch id before any site is set: it must still succeed, with nothing
    // to record a dialog on.
    EXPECT_EQ(o->Invoke(component::kDispIdAboutBox, component::InvokeKind::kMethod, {}, nullptr, nullptr),
              component::S_OK)
        << "harmless without a site";
    ASSERT_EQ(o->SetSite(&site), component::S_OK);
    Variant v;
    ASSERT_EQ(component::CallMethod(o.get(), "AboutBox", {}, &v), component::S_OK);
    EXPECT_TRUE(v.is_empty());
    ASSERT_EQ(site.dialogs.size(), 1u);
    EXPECT_EQ(site.dialogs[0].title, u"About Telvoq Control");
    EXPECT_NE(site.dialogs[0].text.find(u"2.0.2.0"), std::u16string::npos);
    // The control holds one reference on the site it was given, so the count is one higher than
    // after the control is released at the end of the scope.
    EXPECT_EQ(site.refs(), 2u) << "the control keeps the site";
  }
  EXPECT_EQ(site.refs(), 1u) << "and lets it go with itself";
}

TEST_F(CtrlHost, OffersEditAndPropertiesVerbs) {
  ctrltest::RecordingSite site;
  Ref<component::Object> o = Create();
  std::vector<component::Verb> verbs;
  ASSERT_EQ(o->GetVerbs(&verbs), component::S_OK);
  // Edit is verb 0 and Properties is verb -7, in that order.
  EXPECT_EQ(verbs, (std::vector<component::Verb>{{0, u"&Edit"}, {-7, u"&Properties..."}}));

  const component::Rect where{20, 30, 220, 70};
  // Properties needs a site to show its dialog on, and verb 1 is not offered, so it is refused as
  // an invalid verb.
  EXPECT_EQ(o->DoVerb(component::kVerbProperties, where), component::E_UNEXPECTED) << "no site to show it on";
  EXPECT_EQ(o->DoVerb(1, where), component::OLEOBJ_E_INVALIDVERB);
  ASSERT_EQ(o->SetSite(&site), component::S_OK);
  ASSERT_EQ(o->DoVerb(component::kVerbProperties, where), component::S_OK);
  ASSERT_EQ(site.dialogs.size(), 1u);
  EXPECT_EQ(site.dialogs[0].title, u"General");
  EXPECT_EQ(site.dialogs[0].text, u"TODO: Place controls to manipulate properties of Telvoq Control on this dialog.");

  // Edit shows the control, as the host showing it does: the initial event follows.
  ASSERT_EQ(o->DoVerb(component::kVerbPrimary, where), component::S_OK);
  // Waits in real time on the window's descriptor, five seconds by default.
  EXPECT_TRUE(PumpUntil(o, [&] { return HasFired(telvoq::kEvOnInitializeEvent); }));
}

TEST_F(CtrlHost, PlaysItsSoundsOnTheNullDevice) {
  Ref<component::Object> o = Create();
  // Pairs of mode and expected result: mode 4 gives -97, and the final 0 stops again after the
  // other modes have played.
  const std::pair<std::int16_t, std::int16_t> cases[] = {{3, 1}, {1, 1}, {0, 1}, {2, 1}, {4, -97}, {0, 1}};
  for (const auto& [mode, result] : cases)
    EXPECT_EQ(Call(o.get(), "PlaySound", {Variant::I2(mode)}), Variant::I2(result)) << mode;
}

TEST_F(CtrlHost, RefusedSoundDeviceGivesTheFailureCode) {
  // Set before the control is created, so the device it opens is one that does not exist.
  setenv("TELVOQ_SOUND_DEVICE", "no-such-device-for-tests", 1);
  Ref<component::Object> o = Create();
  EXPECT_EQ(Call(o.get(), "PlaySound", {Variant::I2(3)}), Variant::I2(-99));
  EXPECT_EQ(Call(o.get(), "PlaySound", {Variant::I2(0)}), Variant::I2(1)) << "stopping nothing is harmless";
}

TEST_F(CtrlHost, LogsIntoTheWindowsDirectoryHourlyWithoutThePassword) {
  ctitest::ItxctiServer server;
  server.Answer("AdminLogin", 1);
  server.Start();
  // The same text as the UTF-16 value put on AgentPassword: the server must receive it while the
  // log must not contain it.
  const char kPassword[] = "Pw-unique-4711";
  {
    Ref<component::Object> first = Create();
    Ref<component::Object> second = Create();
    ASSERT_EQ(component::PutProperty(first.get(), "ServerPort", Variant::I4(server.Port())), component::S_OK);
    ASSERT_EQ(component::PutProperty(first.get(), "AgentID", Variant::Text(u"boss")), component::S_OK);
    ASSERT_EQ(component::PutProperty(first.get(), "AgentPassword", Variant::Text(u"Pw-unique-4711")), component::S_OK);
    ASSERT_EQ(Call(first.get(), "AdminLogin"), Variant::I4(1));
    EXPECT_EQ(Call(first.get(), "ChangeAgentPassword", {Variant::Text(u"Pw-unique-4711")}), Variant::I2(-99));
  }
  // The scope has released both controls before the calls and the log files are examined.
  ASSERT_EQ(server.Calls().size(), 1u);
  EXPECT_EQ(server.Calls()[0].params["strPassword"], kPassword) << "the server still gets it";
  const std::string dir = LogDir();
  std::vector<std::string> files;
  for (auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path().filename().string());
  ASSERT_FALSE(files.empty());
  for (const std::string& f : files) EXPECT_TRUE(IsHourlyLogName(f)) << f;
  const std::string log = LogText();
  EXPECT_EQ(log.find(kPassword), std::string::npos);
  // The masked form is what the log carries in place of the password.
  EXPECT_NE(log.find("CCTILogic::SetAgentPassword(****)"), std::string::npos);
  // Both controls of the process write there: two of each construction line.
  std::size_t created = 0;
  // Advancing at past each hit makes the next search start after it, so every occurrence is
  // counted once.
  for (std::size_t at = 0; (at = log.find("CCTILogic Created", at)) != std::string::npos; ++at) ++created;
  EXPECT_EQ(created, 2u);
}

TEST_F(CtrlHost, CanUnloadNowOnlyOnceEveryObjectIsReleased) {
  auto can_unload = reinterpret_cast<component::DllCanUnloadNowFn>(library_.Symbol(component::kDllCanUnloadNow));
  ASSERT_NE(can_unload, nullptr);
  // Before any object exists, nothing holds the module.
  EXPECT_EQ(can_unload(), component::S_OK);
  Ref<component::Object> o = Create();
  Ref<component::Object> page;
  ASSERT_EQ(component::CreateInstance(telvoq::kPageProgId, &page), component::S_OK);
  ASSERT_EQ(o->Activate(100, 20), component::S_OK);
  EXPECT_EQ(can_unload(), component::S_FALSE);
  o.reset();
  // The property page keeps the module in use after the control is gone.
  EXPECT_EQ(can_unload(), component::S_FALSE) << "the property page lives";
  page.reset();
  EXPECT_EQ(can_unload(), component::S_OK);
  // With every object released, one unused module is freed.
  EXPECT_EQ(component::FreeUnusedModules(), 1);
}

}  // namespace
