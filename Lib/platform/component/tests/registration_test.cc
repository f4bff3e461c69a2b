// Registration of the test module into a scratch registry: every key written, what
// unregistration takes away and what it leaves, and descriptions that are refused.
#include "registration.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "entry_points.h"
#include "gadget_module.h"
#include "module_loader.h"
#include "reg_keys.h"
#include "reg_test_dir.h"

namespace component {
namespace {

// Reads the default value (empty name) or a named value of a key under HKEY_CLASSES_ROOT. A key or
// value that cannot be read comes back as "<missing>", so a failed expectation shows that marker
// instead of an empty string.
std::string Read(const std::string& path, const std::string& name = "") {
  std::string text;
  if (!RegReadString(HKEY_CLASSES_ROOT, path, name, &text)) return "<missing>";
  return text;
}

// Tests only that the key exists, whatever values it holds, for keys such as Control and
// Insertable whose presence is the whole check.
bool Exists(const std::string& path) { return RegKeyExists(HKEY_CLASSES_ROOT, path); }

class GadgetRegistrationTest : public RegTestDir {
 protected:
  void SetUp() override {
    RegTestDir::SetUp();
    char resolved[PATH_MAX];
    // realpath makes the path absolute and resolves its parts. The path is then compared as a
    // plain string with the InprocServer32, win32 and HELPDIR entries the module writes.
    ASSERT_NE(realpath(GADGET_MODULE_PATH, resolved), nullptr);
    module_path_ = resolved;
    std::string error;
    ASSERT_EQ(library_.Open(module_path_, &error), S_OK) << error;
    // A symbol that is not found leaves its pointer null, and the ASSERT_NEs below stop the test
    // before any TEST_F calls through it.
    register_ = reinterpret_cast<DllRegisterServerFn>(library_.Symbol(kDllRegisterServer));
    unregister_ = reinterpret_cast<DllUnregisterServerFn>(library_.Symbol(kDllUnregisterServer));
    ASSERT_NE(register_, nullptr);
    ASSERT_NE(unregister_, nullptr);
  }

  // The absolute module path that every server and type library path entry is expected to equal.
  std::string module_path_;
  // Keeps the module loaded for the whole test, so register_ and unregister_ stay callable.
  Library library_;
  DllRegisterServerFn register_ = nullptr;
  DllUnregisterServerFn unregister_ = nullptr;
};

TEST_F(GadgetRegistrationTest, WritesTheControlClass) {
  ASSERT_EQ(register_(), S_OK);
  const std::string clsid = std::string("CLSID\\") + gadget::kClsid;
  EXPECT_EQ(Read(clsid), gadget::kTypeName);
  EXPECT_EQ(Read(clsid + "\\InprocServer32"), module_path_);
  EXPECT_EQ(Read(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(Read(clsid + "\\ProgID"), gadget::kProgId);
  // The version-independent ProgID is checked as a literal. Its CurVer, checked below, must name
  // kProgId.
  EXPECT_EQ(Read(clsid + "\\VersionIndependentProgID"), "VTEST.GadgetCtrl");
  EXPECT_TRUE(Exists(clsid + "\\Control"));
  EXPECT_TRUE(Exists(clsid + "\\Insertable"));
  EXPECT_EQ(Read(clsid + "\\MiscStatus"), "0");
  EXPECT_EQ(Read(clsid + "\\MiscStatus\\1"), "197009");  // 0x30191
  // The bitmap entry is the module path followed by ", 1", not the bare path.
  EXPECT_EQ(Read(clsid + "\\ToolboxBitmap32"), module_path_ + ", 1");
  EXPECT_EQ(Read(clsid + "\\TypeLib"), gadget::kLibid);
  EXPECT_EQ(Read(clsid + "\\Version"), "1.0");
  EXPECT_TRUE(Exists(clsid + "\\Implemented Categories\\" + gadget::kSafeScripting));
  EXPECT_TRUE(Exists(clsid + "\\Implemented Categories\\" + gadget::kSafeInit));

  EXPECT_EQ(Read(gadget::kProgId), gadget::kTypeName);
  EXPECT_EQ(Read(std::string(gadget::kProgId) + "\\CLSID"), gadget::kClsid);
  EXPECT_TRUE(Exists(std::string(gadget::kProgId) + "\\Insertable"));
  EXPECT_EQ(Read("VTEST.GadgetCtrl"), gadget::kTypeName);
  EXPECT_EQ(Read("VTEST.GadgetCtrl\\CLSID"), gadget::kClsid);
  EXPECT_EQ(Read("VTEST.GadgetCtrl\\CurVer"), gadget::kProgId);
}

TEST_F(GadgetRegistrationTest, WritesThePropertyPageAsAPlainClass) {
  ASSERT_EQ(register_(), S_OK);
  const std::string page = std::string("CLSID\\") + gadget::kPageClsid;
  EXPECT_EQ(Read(page), gadget::kPageTypeName);
  EXPECT_EQ(Read(page + "\\InprocServer32"), module_path_);
  EXPECT_EQ(Read(page + "\\ProgID"), gadget::kPageProgId);
  // The property page gets the plain class entries but neither of the control-only keys Control
  // and MiscStatus.
  EXPECT_FALSE(Exists(page + "\\Control"));
  EXPECT_FALSE(Exists(page + "\\MiscStatus"));
  EXPECT_EQ(Read(std::string(gadget::kPageProgId) + "\\CLSID"), gadget::kPageClsid);
}

TEST_F(GadgetRegistrationTest, WritesTypeLibraryInterfacesAndCategories) {
  ASSERT_EQ(register_(), S_OK);
  const std::string lib = std::string("TypeLib\\") + gadget::kLibid + "\\1.0";
  EXPECT_EQ(Read(lib), gadget::kHelpText);
  EXPECT_EQ(Read(lib + "\\0\\win32"), module_path_);
  EXPECT_EQ(Read(lib + "\\FLAGS"), "0");
  // HELPDIR is the module's directory: everything before the last '/', so "/a/b/gadget.so" gives
  // "/a/b". module_path_ is absolute, so a '/' is always found.
  EXPECT_EQ(Read(lib + "\\HELPDIR"), module_path_.substr(0, module_path_.rfind('/')));
  const std::string dispatch = std::string("Interface\\") + gadget::kDispatchIid;
  EXPECT_EQ(Read(dispatch), "_DGadget");
  EXPECT_EQ(Read(dispatch + "\\TypeLib"), gadget::kLibid);
  EXPECT_EQ(Read(dispatch + "\\TypeLib", "Version"), "1.0");
  EXPECT_EQ(Read(dispatch + "\\ProxyStubClsid32"), "{00020420-0000-0000-C000-000000000046}");
  EXPECT_EQ(Read(std::string("Interface\\") + gadget::kEventsIid), "_DGadgetEvents");
  EXPECT_EQ(Read(std::string("Component Categories\\") + gadget::kSafeScripting, "409"),
            "Controls that are safely scriptable");
  EXPECT_EQ(Read(std::string("Component Categories\\") + gadget::kSafeInit, "409"),
            "Controls safely initializable from persistent data");
}

TEST_F(GadgetRegistrationTest, UnregisterLeavesOnlyTheCategories) {
  ASSERT_EQ(register_(), S_OK);
  // A second registration over the first must still succeed, and one unregister must then remove
  // everything.
  ASSERT_EQ(register_(), S_OK) << "registering again is harmless";
  ASSERT_EQ(unregister_(), S_OK);
  const std::string gone[] = {
      std::string("CLSID\\") + gadget::kClsid,       std::string("CLSID\\") + gadget::kPageClsid,
      gadget::kProgId,                               "VTEST.GadgetCtrl",
      gadget::kPageProgId,                           "VTEST.GadgetPropPage",
      std::string("TypeLib\\") + gadget::kLibid,     std::string("Interface\\") + gadget::kDispatchIid,
      std::string("Interface\\") + gadget::kEventsIid,
  };
  for (const std::string& key : gone) EXPECT_FALSE(Exists(key)) << key;
  // No class key of any kind remains under CLSID.
  EXPECT_TRUE(RegSubKeys(HKEY_CLASSES_ROOT, "CLSID").empty());
  // The category descriptions survive unregistration, while the classes' Implemented Categories
  // entries go with their CLSID keys.
  EXPECT_EQ(Read(std::string("Component Categories\\") + gadget::kSafeScripting, "409"),
            "Controls that are safely scriptable");
  EXPECT_EQ(Read(std::string("Component Categories\\") + gadget::kSafeInit, "409"),
            "Controls safely initializable from persistent data");
  // Unlike registering, unregistering twice is not harmless: with nothing left, it fails with
  // SELFREG_E_TYPELIB.
  EXPECT_EQ(unregister_(), SELFREG_E_TYPELIB) << "nothing registered any more";
}

TEST_F(GadgetRegistrationTest, UnregisterKeepsAProgIdAnotherClassHasTaken) {
  ASSERT_EQ(register_(), S_OK);
  const char kOther[] = "{0A0B0C0D-0000-0000-0000-000000000001}";
  // Points the version-independent ProgID at another CLSID, so it no longer belongs to the gadget.
  ASSERT_TRUE(RegWriteString(HKEY_CLASSES_ROOT, "VTEST.GadgetCtrl\\CLSID", "", kOther));
  ASSERT_EQ(unregister_(), S_OK);
  // Unregistration leaves a ProgID that names a different CLSID in place, yet still removes the
  // versioned ProgID.
  EXPECT_EQ(Read("VTEST.GadgetCtrl\\CLSID"), kOther);
  EXPECT_FALSE(Exists(gadget::kProgId));
}

TEST_F(GadgetRegistrationTest, AStoreThatCannotBeWrittenFailsTheFirstStep) {
  // A directory created where the HKEY_CLASSES_ROOT store file would go makes every write fail.
  // Registration then stops at its first step with SELFREG_E_TYPELIB.
  ASSERT_EQ(mkdir(PathOf("HKEY_CLASSES_ROOT.reg").c_str(), 0700), 0);  // not a file
  EXPECT_EQ(register_(), SELFREG_E_TYPELIB);
}

// Only needs to be a non-null create function, so that the "no create function" case is the one
// that lacks it.
Object* MakeNothing() { return nullptr; }

// A minimal sound description with one class. Each case below spoils exactly one field, and the
// final RegisterModule shows it is accepted unspoiled.
ModuleInfo GoodModule() {
  ModuleInfo m;
  m.typelib.libid = GuidOf("{0A0B0C0D-0000-0000-0000-0000000000AA}");
  m.typelib.help_text = "probe";
  ClassInfo c;
  c.clsid = GuidOf("{0A0B0C0D-0000-0000-0000-0000000000BB}");
  c.prog_id = "Probe.Thing.1";
  c.type_name = "Probe Thing";
  c.create = &MakeNothing;
  m.classes = {c};
  return m;
}

class ComponentRefusedRegistrationTest : public RegTestDir {};

TEST_F(ComponentRefusedRegistrationTest, BadDescriptionsWriteNothing) {
  struct Case {
    const char* what;
    void (*spoil)(ModuleInfo*, std::string* path);
    HRESULT hr;
  } const cases[] = {
      {"no library ID", [](ModuleInfo* m, std::string*) { m->typelib.libid = Guid{}; }, SELFREG_E_TYPELIB},
      {"relative module path", [](ModuleInfo*, std::string* p) { *p = "lib/x.so"; }, SELFREG_E_TYPELIB},
      {"no class ID", [](ModuleInfo* m, std::string*) { m->classes[0].clsid = Guid{}; }, SELFREG_E_CLASS},
      {"empty ProgID", [](ModuleInfo* m, std::string*) { m->classes[0].prog_id = ""; }, SELFREG_E_CLASS},
      {"ProgID with a backslash", [](ModuleInfo* m, std::string*) { m->classes[0].prog_id = "A\\B.1"; },
       SELFREG_E_CLASS},
      {"ProgID starting with a digit", [](ModuleInfo* m, std::string*) { m->classes[0].prog_id = "1A.B"; },
       SELFREG_E_CLASS},
      {"ProgID of 40 characters",
       [](ModuleInfo* m, std::string*) { m->classes[0].prog_id = std::string(40, 'A'); }, SELFREG_E_CLASS},
      {"no type name", [](ModuleInfo* m, std::string*) { m->classes[0].type_name = ""; }, SELFREG_E_CLASS},
      {"no create function", [](ModuleInfo* m, std::string*) { m->classes[0].create = nullptr; },
       SELFREG_E_CLASS},
      {"class twice", [](ModuleInfo* m, std::string*) { m->classes.push_back(m->classes[0]); },
       SELFREG_E_CLASS},
  };
  // Each case starts from a fresh description and an absolute path. After a refusal the whole root
  // must be empty, so every check has to come before the first write. Faults in the library ID or
  // the path give SELFREG_E_TYPELIB; faults in a class give SELFREG_E_CLASS.
  for (const Case& c : cases) {
    ModuleInfo m = GoodModule();
    std::string path = "/opt/probe/probe.so";
    c.spoil(&m, &path);
    EXPECT_EQ(RegisterModule(m, path), c.hr) << c.what;
    EXPECT_TRUE(RegSubKeys(HKEY_CLASSES_ROOT, "").empty()) << c.what << ": something was written";
  }
  EXPECT_EQ(RegisterModule(GoodModule(), "/opt/probe/probe.so"), S_OK);
  // "Probe.Thing.1" yields the version-independent "Probe.Thing", whose CurVer names the versioned
  // ProgID.
  EXPECT_EQ(Read("Probe.Thing\\CurVer"), "Probe.Thing.1");
}

TEST(ComponentProgIdTest, VersionIndependentName) {
  // Only a final "." followed by nothing but digits is dropped, so "A.B.12" becomes "A.B". Without
  // such a suffix, as in "A.B", "A.B.1x" or "A.", the result is empty.
  EXPECT_EQ(VersionIndependentProgId("KAVLONCLIENT.KavlonClientCtrl.1"), "KAVLONCLIENT.KavlonClientCtrl");
  EXPECT_EQ(VersionIndependentProgId("A.B.12"), "A.B");
  EXPECT_EQ(VersionIndependentProgId("A.B"), "");
  EXPECT_EQ(VersionIndependentProgId("A.B.1x"), "");
  EXPECT_EQ(VersionIndependentProgId("A."), "");
}

}  // namespace
}  // namespace component
