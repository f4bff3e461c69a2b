// The scratch world a test of Telvoq.so runs in: a fresh registry directory (RegTestDir), a
// Windows directory of its own under it for the control's log, the null sound device, and the
// module's absolute path as registration writes it.
#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "reg_test_dir.h"

class ModuleTestDir : public RegTestDir {
 protected:
  void SetUp() override {
    RegTestDir::SetUp();
    windir_ = dir_ + "/windows";
    std::filesystem::create_directories(windir_);
    setenv("WINDIR", windir_.c_str(), 1);
    setenv("TELVOQ_SOUND_DEVICE", "null", 1);
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(TELVOQ_MODULE_PATH, resolved), nullptr);
    module_path_ = resolved;
  }

  std::string LogDir() const { return windir_ + "/Tirvex/Telvoq/LOG"; }

  std::string windir_;
  std::string module_path_;
};
