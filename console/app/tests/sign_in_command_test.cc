// `vantrik --sign-in --server HOST --company ID --user ID --password-stdin` as an installation
// script runs it: no display, any umask. What it writes is compared with encodings made
// apart from the console's code, the user's registry file must be private, refused input
// must leave nothing behind, and the password must appear in no output.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class SignInCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantrik-sign-in-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Runs the program with `args`, `input` on standard input, umask 000 and no display.
  int Run(const std::vector<std::string>& args, const std::string& input) {
    std::ofstream(dir_ + "/in", std::ios::binary) << input;
    std::string cmd = "cd " + Quote(dir_) +
                      " && umask 000 && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"
                      " VANTRIK_REGISTRY_DIR=" + Quote(dir_ + "/registry") +
                      " XDG_STATE_HOME=" + Quote(dir_ + "/state") + " " + Quote(VANTRIK_PATH);
    for (const std::string& a : args) cmd += " " + Quote(a);
    cmd += " <in >out 2>err";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string UserFile() const { return dir_ + "/registry/HKEY_CURRENT_USER.reg"; }

  std::string dir_;
};

std::vector<std::string> Args(const std::string& server, const std::string& company,
                              const std::string& user) {
  return {"--sign-in", "--server", server, "--company", company, "--user", user, "--password-stdin"};
}

TEST_F(SignInCommandTest, WritesTheHandOverWithoutADisplayIntoAPrivateFile) {
  ASSERT_EQ(Run(Args("127.0.0.1", "VT1001", "admin"), "S3cr3t-pw!\n"), 0) << Read("err");
  // printf 'admin' | base64 | base64 | base64, and the same for the password.
  const std::string file = Read("registry/HKEY_CURRENT_USER.reg");
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\SOFTWARE\\VX260\\MANAGER]\n"
                      "\"CTI_SERVER_IP_ADDRESS\"=\"127.0.0.1\"\n\"Com_ID\"=\"VT1001\"\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("\"app\"=\"V1ZkU2RHRlhORDA9\""), std::string::npos) << file;
  EXPECT_NE(file.find("\"app1\"=\"VlhwT2FtTnFUakJNV0VJelNWRTlQUT09\""), std::string::npos) << file;
  struct stat st;
  ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Read("out").find("S3cr3t"), std::string::npos);
  EXPECT_EQ(Read("err").find("S3cr3t"), std::string::npos);
  EXPECT_NE(Read("out").find("127.0.0.1"), std::string::npos);
  // Nothing else was made: no log anywhere, no other registry file.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/state"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Log"));

  // A second sign-in replaces the first, and a file made readable by others becomes private.
  ASSERT_EQ(chmod(UserFile().c_str(), 0644), 0);
  ASSERT_EQ(Run(Args("cti.example.com", "C2", "admin"), "admin1234"), 0) << Read("err");
  const std::string second = Read("registry/HKEY_CURRENT_USER.reg");
  EXPECT_NE(second.find("\"app1\"=\"V1ZkU2RHRlhOSGhOYWswdw==\""), std::string::npos) << second;
  EXPECT_NE(second.find("\"CTI_SERVER_IP_ADDRESS\"=\"cti.example.com\""), std::string::npos);
  ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SignInCommandTest, RefusedInputWritesNothingAndExitsTwo) {
  const std::string tenKb(10 * 1024, 'a');
  struct Case {
    std::vector<std::string> args;
    std::string input;
    const char* says;
  } cases[] = {
      {Args("127.0.0.1", "VT1001", "admin"), "\n", "password is empty"},
      {Args("127.0.0.1", "VT1001", "admin"), "", "password is empty"},
      {Args("127.0.0.1 10.0.0.1", "VT1001", "admin"), "pw\n", "server address"},
      {Args("127.0.0.1", "VT1001", tenKb), "pw\n", "login ID is longer"},
      {Args("127.0.0.1", tenKb, "admin"), "pw\n", "company ID is longer"},
      {Args("127.0.0.1", "VT1001", "admin"), std::string(5000, 'p'), "password line is longer"},
      {Args("", "VT1001", "admin"), "pw\n", "server address is empty"},
      {{"--sign-in", "--server", "h", "--company", "c", "--user", "u", "--password", "pw"}, "",
       "standard input only"},
      {{"--sign-in", "--server", "h", "--company", "c", "--user", "u"}, "pw\n",
       "needs --password-stdin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    EXPECT_EQ(Run(c.args, c.input), 2);
    EXPECT_NE(Read("err").find(c.says), std::string::npos) << Read("err");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/registry")) << "something was written";
    EXPECT_EQ((Read("out") + Read("err")).find("pw"), std::string::npos);
  }
}

TEST_F(SignInCommandTest, HelpPrintsTheUsage) {
  EXPECT_EQ(Run({"--help"}, ""), 0);
  EXPECT_NE(Read("out").find("--password-stdin"), std::string::npos);
  EXPECT_NE(Read("out").find("--version"), std::string::npos);
}

// Without a display a console that started would fail in Qt, not exit 0 or 2: these answers
// come before any window.
TEST_F(SignInCommandTest, VersionAndUnknownOptionsOpenNoWindow) {
  EXPECT_EQ(Run({"--version"}, ""), 0);
  EXPECT_EQ(Read("out"), std::string("vantrik ") + VANTRIK_VERSION + "\n");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--verison"}, "unknown option: --verison"},
      {{"-v"}, "unknown option: -v"},
      {{"--sign-in", "--fullscreen"}, "unknown option: --fullscreen"},
      {{"-platform", "offscreen", "extra"}, "unknown option: extra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    EXPECT_EQ(Run(c.args, ""), 2);
    const std::string err = Read("err");
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_NE(err.find("usage: vantrik"), std::string::npos) << err;
    EXPECT_EQ(Read("out"), "");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/registry")) << "nothing written";
  }
}

}  // namespace
