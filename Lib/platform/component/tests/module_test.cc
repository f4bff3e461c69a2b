// A host's view of the test module: creating it through the registry and dlopen, calling it
// by name and DISPID, its events, its site and drawing, and honest unloading.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "component.h"
#include "gadget_module.h"
#include "reg_keys.h"
#include "reg_test_dir.h"

namespace component {
namespace {

// A site that counts references without ever deleting itself and records each dialog as a title
// followed by its text, so tests can check both what was shown and whether the control still holds
// it.
class FakeSite final : public HostSite {
 public:
  std::uint32_t AddRef() override { return refs_.Increment(); }
  std::uint32_t Release() override { return refs_.Decrement(); }  // lives on the test's stack
  HRESULT ShowModalDialog(std::u16string_view title, std::u16string_view text) override {
    dialogs.emplace_back(title);
    dialogs.emplace_back(text);
    return S_OK;
  }
  void Invalidate() override {}
  std::uint32_t refs() const { return refs_.value(); }

  std::vector<std::u16string> dialogs;

 private:
  RefCount refs_;
};

// Records every fill and text call in order so a test can check exactly what Draw painted.
class FakeContext final : public DrawContext {
 public:
  void FillRect(const Rect& r, Color c) override { fills.push_back({r, c}); }
  void DrawText(int x, int y, std::u16string_view t) override { texts.push_back({x, y, std::u16string(t)}); }
  struct Fill {
    Rect rect;
    Color color;
  };
  struct Text {
    int x, y;
    std::u16string text;
  };
  std::vector<Fill> fills;
  std::vector<Text> texts;
};

class GadgetHostTest : public RegTestDir {
 protected:
  // Each test starts by running the module's own DllRegisterServer into the fresh registry
  // directory from RegTestDir, so creation goes through the registry as it would for a host.
  void SetUp() override {
    RegTestDir::SetUp();
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(GADGET_MODULE_PATH, resolved), nullptr);
    path_ = resolved;
    Library lib;
    std::string error;
    ASSERT_EQ(lib.Open(path_, &error), S_OK) << error;
    auto reg = reinterpret_cast<DllRegisterServerFn>(lib.Symbol(kDllRegisterServer));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }

  // The module's own answer, through a handle of the test's.
  HRESULT CanUnloadNow() {
    Library lib;
    EXPECT_EQ(lib.Open(path_, nullptr), S_OK);
    auto fn = reinterpret_cast<DllCanUnloadNowFn>(lib.Symbol(kDllCanUnloadNow));
    return fn == nullptr ? E_FAIL : fn();
  }

  // Creates by the versioned ProgID; on failure the test is marked failed with the error text and
  // a null reference comes back.
  Ref<Object> Create() {
    Ref<Object> o;
    std::string error;
    EXPECT_EQ(CreateInstance(gadget::kProgId, &o, &error), S_OK) << error;
    return o;
  }

  std::string path_;
};

TEST_F(GadgetHostTest, CreatesByProgIdAndByClassId) {
  // The lowercase entry shows ProgID lookup ignores case; every name must yield a fresh control
  // whose caption is the default "Gadget".
  const char* const kNames[] = {gadget::kProgId, "VTEST.GadgetCtrl", "vtest.gadgetctrl.1", gadget::kClsid};
  for (const char* name : kNames) {
    Ref<Object> o;
    std::string error;
    ASSERT_EQ(CreateInstance(name, &o, &error), S_OK) << name << ": " << error;
    Variant v;
    ASSERT_EQ(GetProperty(o.get(), "Caption", &v), S_OK) << name;
    EXPECT_EQ(v, Variant::Text(u"Gadget"));
  }
  Ref<Object> by_guid;
  ASSERT_EQ(CreateInstance(GuidOf(gadget::kClsid), &by_guid), S_OK);
  EXPECT_EQ(by_guid->GetTypeInfo()->name(), "_DGadget");
  Ref<Object> page;
  ASSERT_EQ(CreateInstance(gadget::kPageProgId, &page), S_OK);
  EXPECT_TRUE(page->GetTypeInfo()->members().empty());
}

TEST_F(GadgetHostTest, AVersionIndependentProgIdFollowsCurVer) {
  // With the version-independent ProgID's own CLSID key removed, the class ID must still be found,
  // which the test name ties to its CurVer entry.
  ASSERT_TRUE(RegRemoveTree(HKEY_CLASSES_ROOT, "VTEST.GadgetCtrl\\CLSID"));
  Guid clsid;
  ASSERT_EQ(ClassIdFromProgId("VTEST.GadgetCtrl", &clsid), S_OK);
  EXPECT_EQ(clsid, GuidOf(gadget::kClsid));
}

TEST_F(GadgetHostTest, ReportsWhatCannotBeCreated) {
  const char kStray[] = "{0A0B0C0D-0000-0000-0000-0000000000CC}";
  Dl_info libc{};
  // dladdr on abort yields the path of the loaded C library, a real shared object without the
  // module entry points, used for the "not a module" case.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&abort), &libc), 0);
  struct Case {
    const char* what;
    std::string server;  // InprocServer32 written for kStray; empty: none
    const char* name;
    HRESULT hr;
  } const cases[] = {
      {"unknown ProgID", "", "VTEST.Nothing.1", REGDB_E_CLASSNOTREG},
      {"unknown class ID", "", kStray, REGDB_E_CLASSNOTREG},
      {"malformed class ID", "", "{0A0B0C0D}", REGDB_E_CLASSNOTREG},
      {"file missing", "/nonexistent/gadget.so", kStray, CO_E_DLLNOTFOUND},
      {"not a module", libc.dli_fname, kStray, CO_E_ERRORINDLL},
      {"module without that class", path_, kStray, CLASS_E_CLASSNOTAVAILABLE},
  };
  for (const Case& c : cases) {
    // The stray class's key is cleared for every case, so one case's InprocServer32 never leaks
    // into the next; the last case points at the gadget module itself, which does not provide that
    // class.
    ASSERT_TRUE(RegRemoveTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kStray));
    if (!c.server.empty()) {
      ASSERT_TRUE(RegWriteString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kStray + "\\InprocServer32", "",
                                 c.server));
    }
    Ref<Object> o;
    std::string error;
    EXPECT_EQ(CreateInstance(c.name, &o, &error), c.hr) << c.what;
    // Every failure must leave the output empty and give a reason.
    EXPECT_FALSE(o) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST_F(GadgetHostTest, CallsByNameAndByDispId) {
  Ref<Object> o = Create();
  Variant v;
  // Names match regardless of case, as "ADD", "caption" and "VERSION" show.
  ASSERT_EQ(CallMethod(o.get(), "ADD", {Variant::I2(2), Variant::I4(40)}, &v), S_OK);
  EXPECT_EQ(v, Variant::I4(42));
  // By DISPID the arguments are converted to the declared types: -2 becomes a short and true
  // becomes -1 as a long, so Add returns -2 + -1 = -3.
  ASSERT_EQ(o->Invoke(gadget::kAdd, InvokeKind::kMethod, {Variant::I4(-2), Variant::Bool(true)}, &v, nullptr), S_OK);
  EXPECT_EQ(v, Variant::I4(-3));
  ASSERT_EQ(PutProperty(o.get(), "caption", Variant::Text(u"\uC0C1\uB2F4")), S_OK);
  ASSERT_EQ(o->Invoke(gadget::kCaption, InvokeKind::kPropertyGet, {}, &v, nullptr), S_OK);
  EXPECT_EQ(v, Variant::Text(u"\uC0C1\uB2F4"));
  ASSERT_EQ(GetProperty(o.get(), "VERSION", &v), S_OK);
  EXPECT_EQ(v, Variant::I4(2));

  // bad starts at 99 so the test sees it overwritten with 0, the index of the text argument that
  // could not be converted to a short.
  std::size_t bad = 99;
  EXPECT_EQ(CallMethod(o.get(), "Add", {Variant::Text(u"2"), Variant::I4(1)}, &v, &bad), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(bad, 0u);
  // A missing argument is a count error, an unknown name and an unknown DISPID report different
  // codes, and putting the read-only Version is refused as a member not found.
  EXPECT_EQ(CallMethod(o.get(), "Add", {Variant::I2(2)}, &v), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(CallMethod(o.get(), "Subtract", {}, &v), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(o->Invoke(999, InvokeKind::kMethod, {}, &v, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(PutProperty(o.get(), "Version", Variant::I4(3)), DISP_E_MEMBERNOTFOUND);
}

// Verbs and the modified state are the class's to give: the base offers none and stays clean.
TEST_F(GadgetHostTest, AClassWithoutVerbsOrModifiedStateSaysSo) {
  Ref<Object> o = Create();
  // The vector is seeded with a stale entry to show that GetVerbs clears its output instead of
  // appending to it.
  std::vector<Verb> verbs{{1, u"stale"}};
  ASSERT_EQ(o->GetVerbs(&verbs), S_OK);
  EXPECT_TRUE(verbs.empty());
  EXPECT_EQ(o->GetVerbs(nullptr), E_POINTER);
  EXPECT_EQ(o->DoVerb(kVerbPrimary, Rect{0, 0, 10, 10}), OLEOBJ_E_NOVERBS);
  // Changing a property does not mark the object modified.
  ASSERT_EQ(PutProperty(o.get(), "Count", Variant::I2(3)), S_OK);
  EXPECT_EQ(o->IsDirty(), S_FALSE);
}

TEST_F(GadgetHostTest, TypeInformationCrossesTheBoundary) {
  Ref<Object> o = Create();
  std::vector<std::string> lines;
  // Members come out in the order the dispatch table added them, each with its DISPID in front.
  for (const MemberInfo& m : o->GetTypeInfo()->members())
    lines.push_back(std::to_string(m.id) + " " + DescribeMember(m));
  EXPECT_EQ(lines, (std::vector<std::string>{"1 property short Count", "2 property text Caption",
                                             "3 long Add(short a, long b)", "4 short Ring(text bstrWho)",
                                             "5 readonly property long Version", "-552 void AboutBox()"}));
  const TypeInfo* events = o->GetEventInfo();
  ASSERT_NE(events, nullptr);
  ASSERT_EQ(events->members().size(), 1u);
  EXPECT_EQ(DescribeMember(events->members()[0]), "void Rung(text bstrWho, short siCount)");
  EXPECT_EQ(events->iid(), GuidOf(gadget::kEventsIid));
}

TEST_F(GadgetHostTest, EventsReachAnAdvisedSinkOnly) {
  Ref<Object> o = Create();
  std::vector<std::pair<DispId, Args>> got;
  Ref<EventSink> sink = MakeEventSink([&](DispId id, const Args& a) { got.emplace_back(id, a); });
  std::uint32_t cookie = 0;
  Variant v;
  // This Ring runs before any sink is advised: the count becomes 1 with no delivery, which is why
  // the advised call below returns 2.
  ASSERT_EQ(CallMethod(o.get(), "Ring", {Variant::Text(u"before")}, &v), S_OK);
  EXPECT_TRUE(got.empty());
  ASSERT_EQ(o->Advise(sink.get(), &cookie), S_OK);
  ASSERT_EQ(CallMethod(o.get(), "Ring", {Variant::Text(u"kim")}, &v), S_OK);
  EXPECT_EQ(v, Variant::I2(2));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, gadget::kRung);
  EXPECT_EQ(got[0].second, (Args{Variant::Text(u"kim"), Variant::I2(2)}));
  // After Unadvise a third Ring still succeeds, but nothing more arrives.
  ASSERT_EQ(o->Unadvise(cookie), S_OK);
  ASSERT_EQ(CallMethod(o.get(), "Ring", {Variant::Text(u"after")}, &v), S_OK);
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(GadgetHostTest, DrawsAndShowsDialogsThroughTheHost) {
  // The site lives on the stack and outlives the control made in the inner block; the control
  // takes one reference in SetSite and drops it when destroyed, so the count goes from 2 back to
  // 1.
  FakeSite site;
  {
    Ref<Object> o = Create();
    ASSERT_EQ(o->SetSite(&site), S_OK);
    EXPECT_EQ(site.refs(), 2u) << "the control keeps the site";
    ASSERT_EQ(PutProperty(o.get(), "Caption", Variant::Text(u"Hello")), S_OK);
    // AboutBox goes through the site, which records the fixed title and the caption just set.
    ASSERT_EQ(o->Invoke(gadget::kAboutBox, InvokeKind::kMethod, {}, nullptr, nullptr), S_OK);
    EXPECT_EQ(site.dialogs, (std::vector<std::u16string>{u"About Gadget", u"Hello"}));

    FakeContext dc;
    ASSERT_EQ(o->Draw(&dc, Rect{5, 6, 105, 56}), S_OK);
    ASSERT_EQ(dc.fills.size(), 1u);
    EXPECT_EQ(dc.fills[0].rect, (Rect{5, 6, 105, 56}));
    EXPECT_EQ(dc.fills[0].color, kColorWhite);
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0].x, 15);
    EXPECT_EQ(dc.texts[0].y, 16);
    EXPECT_EQ(dc.texts[0].text, u"Gadget Control");
    // Gadget defines neither in-place activation nor a window, so these answer E_NOTIMPL and -1.
    EXPECT_EQ(o->Activate(100, 50), E_NOTIMPL);
    EXPECT_EQ(o->WindowFd(), -1);
  }
  EXPECT_EQ(site.refs(), 1u) << "released with the control";
}

TEST_F(GadgetHostTest, CanUnloadNowOnlyWhenNothingLives) {
  // Expected S_FALSE while a factory, an object or a server lock is alive, and S_OK once all of
  // them are gone.
  EXPECT_EQ(CanUnloadNow(), S_OK);
  Ref<ClassFactory> factory;
  ASSERT_EQ(GetClassObject(GuidOf(gadget::kClsid), &factory), S_OK);
  EXPECT_EQ(CanUnloadNow(), S_FALSE) << "a factory is held";
  Object* raw = nullptr;
  ASSERT_EQ(factory->CreateInstance(&raw), S_OK);
  // Adopt takes over the reference CreateInstance handed out, so resetting o and then second
  // releases the object for good.
  Ref<Object> o = Ref<Object>::Adopt(raw);
  factory.reset();
  EXPECT_EQ(CanUnloadNow(), S_FALSE) << "an object lives";
  Ref<Object> second = o;
  o.reset();
  EXPECT_EQ(CanUnloadNow(), S_FALSE) << "a second reference keeps it";
  second.reset();
  EXPECT_EQ(CanUnloadNow(), S_OK);

  ASSERT_EQ(GetClassObject(GuidOf(gadget::kClsid), &factory), S_OK);
  ASSERT_EQ(factory->LockServer(true), S_OK);
  factory.reset();
  EXPECT_EQ(CanUnloadNow(), S_FALSE) << "a server lock is held";
  ASSERT_EQ(GetClassObject(GuidOf(gadget::kClsid), &factory), S_OK);
  // The lock taken above makes the count 1; two unlocks must stop at 0, not -1, so the single lock
  // further down raises it to 1 and refuses unloading, where -1 would have reached 0 and allowed
  // it.
  ASSERT_EQ(factory->LockServer(false), S_OK);
  ASSERT_EQ(factory->LockServer(false), S_OK) << "an extra unlock must not go below zero";
  factory.reset();
  EXPECT_EQ(CanUnloadNow(), S_OK);
  ASSERT_EQ(GetClassObject(GuidOf(gadget::kClsid), &factory), S_OK);
  ASSERT_EQ(factory->LockServer(true), S_OK);
  factory.reset();
  EXPECT_EQ(CanUnloadNow(), S_FALSE) << "a lock after the extra unlock still counts";
  ASSERT_EQ(GetClassObject(GuidOf(gadget::kClsid), &factory), S_OK);
  ASSERT_EQ(factory->LockServer(false), S_OK);
  factory.reset();
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(GadgetHostTest, TheModuleStaysOpenWhileAnObjectLives) {
  Ref<Object> o = Create();
  Ref<Object> page;
  ASSERT_EQ(CreateInstance(gadget::kPageProgId, &page), S_OK);
  // FreeUnusedModules returns how many modules it closed, here none while the control and the page
  // live.
  EXPECT_EQ(FreeUnusedModules(), 0);
  Variant v;
  ASSERT_EQ(CallMethod(o.get(), "Add", {Variant::I2(1), Variant::I4(1)}, &v), S_OK);
  o.reset();
  EXPECT_EQ(FreeUnusedModules(), 0) << "the property page still lives";
  page.reset();
  // The page was the last live object, so the module closes once, and the next call finds nothing
  // to close.
  EXPECT_EQ(FreeUnusedModules(), 1);
  EXPECT_EQ(FreeUnusedModules(), 0) << "closed once";
  o = Create();  // and it is opened again on demand
  ASSERT_EQ(CallMethod(o.get(), "Add", {Variant::I2(1), Variant::I4(1)}, &v), S_OK);
  EXPECT_EQ(v, Variant::I4(2));
}

TEST_F(GadgetHostTest, OnlyTheEntryPointsAreVisible) {
  Library lib;
  ASSERT_EQ(lib.Open(path_, nullptr), S_OK);
  // The four entry points must be visible through dlsym, while the two probes below must not be.
  for (const char* name : {kDllRegisterServer, kDllUnregisterServer, kDllGetClassObject, kDllCanUnloadNow})
    EXPECT_NE(lib.Symbol(name), nullptr) << name;
  EXPECT_EQ(lib.Symbol("GadgetHiddenProbe"), nullptr);
  EXPECT_EQ(lib.Symbol("_ZN9component17ModuleCanUnloadNowEv"), nullptr) << "the module's copy of the layer is private";
}

}  // namespace
}  // namespace component
