// The regsvr program on the test module, in a scratch registry: what it writes and removes,
// what it says, and its exit codes.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

#include "gadget_module.h"
#include "reg_keys.h"
#include "reg_test_dir.h"

namespace {

// exit_code stays -1 when popen fails or the child did not exit normally.
struct Outcome {
  int exit_code = -1;
  std::string out;  // standard output and error together
};

// Runs a shell command line, standard error folded into the output.
Outcome Shell(const std::string& command) {
  Outcome r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int status = pclose(pipe);
  // A child killed by a signal reports -1, which no test expects.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Runs regsvr with `args` (already shell-safe).
Outcome Regsvr(const std::string& args) { return Shell(std::string(REGSVR_PATH) + " " + args + " 2>&1"); }

// Each test works in the scratch registry that RegTestDir sets up. module_ is the test module's
// resolved absolute path, the form that regsvr prints and stores.
class RegsvrTest : public RegTestDir {
 protected:
  void SetUp() override {
    RegTestDir::SetUp();
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(GADGET_MODULE_PATH, resolved), nullptr);
    module_ = resolved;
  }
  bool Registered() const {
    // The class counts as registered while its CLSID key exists under HKEY_CLASSES_ROOT.
    return component::RegKeyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + gadget::kClsid);
  }
  std::string module_;
};

TEST_F(RegsvrTest, RegistersAndUnregisters) {
  Outcome r = Regsvr(module_);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "DllRegisterServer in " + module_ + " succeeded.\n");
  std::string path;
  // The default value of InprocServer32 is the module path that registration wrote, and it must
  // equal the absolute path.
  ASSERT_TRUE(component::RegReadString(HKEY_CLASSES_ROOT,
                                       std::string("CLSID\\") + gadget::kClsid + "\\InprocServer32", "", &path));
  EXPECT_EQ(path, module_);

  r = Regsvr("/u " + module_);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "DllUnregisterServer in " + module_ + " succeeded.\n");
  EXPECT_FALSE(Registered());
  EXPECT_FALSE(component::RegKeyExists(HKEY_CLASSES_ROOT, gadget::kProgId));
  // The component category key is expected to remain after unregistering.
  EXPECT_TRUE(component::RegKeyExists(HKEY_CLASSES_ROOT, std::string("Component Categories\\") + gadget::kSafeInit));
}

TEST_F(RegsvrTest, ARelativeNameIsRegisteredWithItsAbsolutePath) {
  // Splits the absolute path at its last slash into a directory and a bare file name.
  std::string dir = module_.substr(0, module_.rfind('/'));
  std::string file = module_.substr(module_.rfind('/') + 1);
  // Runs from the module's own directory with the bare name, so the name must be resolved against
  // the current directory to match module_.
  Outcome r = Shell("cd " + dir + " && " + REGSVR_PATH + " " + file + " 2>&1");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "DllRegisterServer in " + module_ + " succeeded.\n");
  std::string path;
  ASSERT_TRUE(component::RegReadString(HKEY_CLASSES_ROOT,
                                       std::string("CLSID\\") + gadget::kClsid + "\\InprocServer32", "", &path));
  EXPECT_EQ(path, module_);
}

TEST_F(RegsvrTest, SilentSaysNothingEitherWay) {
  Outcome r = Regsvr("/s " + module_);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Registered());
  r = Regsvr("/u /s " + module_);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  // Unregistering a second time fails with exit code 1, and /s silences that failure message too.
  r = Regsvr("/s /u " + module_);  // nothing registered any more
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
}

TEST_F(RegsvrTest, HelpPrintsTheUsageAndRegistersNothing) {
  // Help with a module named after it still only prints the usage.
  for (const std::string& args : {std::string("/?"), std::string("-?"), std::string("--help"), "--help " + module_}) {
    Outcome r = Regsvr(args);
    EXPECT_EQ(r.exit_code, 0) << args;
    EXPECT_EQ(r.out.rfind("Usage: regsvr", 0), 0u) << args << ": " << r.out;
  }
  EXPECT_FALSE(Registered());
}

TEST_F(RegsvrTest, FailuresSayWhyAndExitWithOne) {
  Dl_info libc{};
  // dladdr on abort yields the C library's file, a module that loads but has no DllRegisterServer.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&abort), &libc), 0);
  struct Case {
    std::string args;
    std::string says;
  } const cases[] = {
      {"/u " + module_, "failed with error code 0x80040200"},  // not registered
      {"/nonexistent/gadget.so", "failed to load"},
      {libc.dli_fname, "entry point DllRegisterServer was not found"},
      {"", "Usage: regsvr"},
      {"/x " + module_, "Usage: regsvr"},
      {module_ + " " + module_, "Usage: regsvr"},
  };
  // Each case must exit with 1 and print its expected fragment somewhere in the output.
  for (const Case& c : cases) {
    Outcome r = Regsvr(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
  }
  // None of the failing runs may leave the class registered.
  EXPECT_FALSE(Registered());
}

}  // namespace
