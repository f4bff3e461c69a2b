// Classes registered for the whole machine: the test module registered into a "machine" store
// and a host running with a user store of its own, as a package's registration and a user's
// program meet on an installed system.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "component.h"
#include "gadget_module.h"
#include "reg_keys.h"
#include "reg_test_dir.h"

namespace component {
namespace {

// Registers the module into a machine store for each test, then points the user store at a
// separate directory and the system store at the machine one, so each test runs as a user with no
// registration of their own.
class MachineClassesTest : public RegTestDir {
 protected:
  void SetUp() override {
    RegTestDir::SetUp();
    machine_ = dir_ + "/machine";
    user_ = dir_ + "/user";
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(GADGET_MODULE_PATH, resolved), nullptr);
    // The module writes through its own copy of the store, which reads the variable afresh.
    setenv("VANTRIK_REGISTRY_DIR", machine_.c_str(), 1);
    // Registration must run before the variables are switched, or its entries would land in the
    // user store; the saved file text is compared later to show unregistration left it untouched.
    ASSERT_EQ(CallEntry(resolved, kDllRegisterServer), S_OK);
    machine_file_ = ReadFile("machine/HKEY_CLASSES_ROOT.reg");
    ASSERT_NE(machine_file_.find(gadget::kProgId), std::string::npos);
    setenv("VANTRIK_REGISTRY_DIR", user_.c_str(), 1);
    setenv("VANTRIK_SYSTEM_REGISTRY_DIR", machine_.c_str(), 1);
    module_path_ = resolved;
  }

  // Any entry point is called through the DllRegisterServerFn type, so unregistration shares this
  // helper; a module that fails to open or lacks the symbol gives E_FAIL.
  static HRESULT CallEntry(const std::string& module, const char* entry) {
    Library lib;
    std::string error;
    if (lib.Open(module, &error) != S_OK) return E_FAIL;
    auto fn = reinterpret_cast<DllRegisterServerFn>(lib.Symbol(entry));
    return fn == nullptr ? E_FAIL : fn();
  }

  static HRESULT Create(const char* name, std::string* error = nullptr) {
    Ref<Object> o;
    std::string why;
    HRESULT hr = CreateInstance(name, &o, &why);
    if (error != nullptr) *error = why;
    // A success that produced no object is counted as a failure.
    if (hr == S_OK && !o) return E_FAIL;
    return hr;
  }

  std::string machine_, user_, module_path_, machine_file_;
};

TEST_F(MachineClassesTest, AUserCreatesAClassOnlyTheMachineRegistered) {
  // Versioned and version-independent ProgIDs, the class ID and the page ProgID all have to
  // resolve from the machine store alone.
  for (const char* name : {gadget::kProgId, "VTEST.GadgetCtrl", gadget::kClsid, gadget::kPageProgId}) {
    std::string error;
    EXPECT_EQ(Create(name, &error), S_OK) << name << ": " << error;
  }
  std::string text;
  EXPECT_FALSE(RegReadString(HKEY_CLASSES_ROOT, std::string(gadget::kProgId) + "\\CLSID", "", &text))
      << "the user's own store holds no class";
}

TEST_F(MachineClassesTest, WithoutTheMachineStoreTheClassIsNotRegistered) {
  // Pointing the system store at a directory that does not exist leaves no registration anywhere.
  setenv("VANTRIK_SYSTEM_REGISTRY_DIR", (dir_ + "/nowhere").c_str(), 1);
  EXPECT_EQ(Create(gadget::kProgId), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(Create(gadget::kClsid), REGDB_E_CLASSNOTREG);
}

TEST_F(MachineClassesTest, TheUsersOwnEntryTakesPrecedence) {
  struct Case {
    const char* what;
    std::string key;
    std::string value;
    HRESULT hr;
  } const cases[] = {
      {"the user's module path", std::string("CLSID\\") + gadget::kClsid + "\\InprocServer32",
       "/nonexistent/gadget.so", CO_E_DLLNOTFOUND},
      {"the user's ProgID naming another class", std::string(gadget::kProgId) + "\\CLSID",
       "{0A0B0C0D-0000-0000-0000-0000000000CC}", REGDB_E_CLASSNOTREG},
  };
  for (const Case& c : cases) {
    // Both trees are cleared for each case, so only that case's single user entry can shadow the
    // machine's: a missing module path gives CO_E_DLLNOTFOUND, and a ProgID naming an unknown
    // class gives REGDB_E_CLASSNOTREG.
    ASSERT_TRUE(RegRemoveTree(HKEY_CLASSES_ROOT, "CLSID"));
    ASSERT_TRUE(RegRemoveTree(HKEY_CLASSES_ROOT, gadget::kProgId));
    ASSERT_TRUE(RegWriteString(HKEY_CLASSES_ROOT, c.key, "", c.value)) << c.what;
    EXPECT_EQ(Create(gadget::kProgId), c.hr) << c.what;
  }
}

TEST_F(MachineClassesTest, AUsersUnregistrationLeavesTheMachinesClassAlone) {
  // The user-level unregistration reports SELFREG_E_TYPELIB, yet the machine file stays byte for
  // byte the same and the class can still be created.
  EXPECT_EQ(CallEntry(module_path_, kDllUnregisterServer), SELFREG_E_TYPELIB);
  EXPECT_EQ(ReadFile("machine/HKEY_CLASSES_ROOT.reg"), machine_file_);
  EXPECT_EQ(Create(gadget::kProgId), S_OK);
}

}  // namespace
}  // namespace component
