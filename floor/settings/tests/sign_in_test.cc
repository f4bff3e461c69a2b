// The sign-in's side of the login hand-over: the three-fold base64 it writes against known
// encodings and the reader, the registry values the console's start-up reads back, and the
// refusal of bad command lines, passwords and fields before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reg_test_dir.h"
#include "registry.h"
#include "settings/app_texts.h"
#include "settings/base64.h"
#include "settings/login_handover.h"
#include "settings/reg_util.h"
#include "settings/sign_in_request.h"

namespace vantrik {
namespace {

// Each row gives the single base64 of the bytes and, where not null, base64 applied three times.
// The "+/+/" row checks the last two symbols of the standard alphabet.
TEST(Base64Encode, KnownEncodings) {
  struct Case {
    std::string plain;
    const char* once;
    const char* thrice;
  } cases[] = {
      {"", "", ""},
      {"f", "Zg==", nullptr},
      {"fo", "Zm8=", nullptr},
      {"foo", "Zm9v", nullptr},
      {"foobar", "Zm9vYmFy", nullptr},
      {"\xfb\xff\xbf", "+/+/", nullptr},
      {"admin", "YWRtaW4=", "V1ZkU2RHRlhORDA9"},
      {"admin1234", "YWRtaW4xMjM0", "V1ZkU2RHRlhOSGhOYWswdw=="},
      {"\xb0\xfc\xb8\xae", "sPy4rg==", "YzFCNU5ISm5QVDA9"},  // "관리" in CP949
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(c.plain), c.once) << c.plain;
    if (c.thrice != nullptr) {
      EXPECT_EQ(Encode3(c.plain), c.thrice) << c.plain;
    }
  }
}

// Lengths 0 to 599 cover all three padding cases. The pattern (n*37+11)&0xFF has an odd step, so
// its first 256 bytes include every byte value. Each length is checked both once and three-fold.
TEST(Base64Encode, EveryByteAndLengthDecodesBack) {
  std::string bytes;
  for (int n = 0; n < 600; ++n) {
    EXPECT_EQ(Decode3(Encode3(bytes)), bytes) << "length " << n;
    std::string once;
    ASSERT_TRUE(Base64Decode(Base64Encode(bytes), &once));
    EXPECT_EQ(once, bytes);
    bytes.push_back(static_cast<char>((n * 37 + 11) & 0xFF));
  }
}

class LoginHandoverTest : public RegTestDir {};

// Server and company ID are stored as plain strings under kManagerKey. Login ID and password are
// stored three-fold encoded under kLoginKey, as "app" and "app1".
TEST_F(LoginHandoverTest, WritesWhatTheStartUpReads) {
  const LoginHandover written{"127.0.0.1", "VT1001", "admin", "admin1234"};
  ASSERT_EQ(WriteLoginHandover(written), 0);
  // The values and encoding the manager application leaves, read as the console reads them.
  EXPECT_EQ(RegReadString(kManagerKey, "CTI_SERVER_IP_ADDRESS"), "127.0.0.1");
  EXPECT_EQ(RegReadString(kManagerKey, "Com_ID"), "VT1001");
  EXPECT_EQ(RegReadString(kLoginKey, "app"), "V1ZkU2RHRlhORDA9");
  EXPECT_EQ(RegReadString(kLoginKey, "app1"), "V1ZkU2RHRlhOSGhOYWswdw==");
  const LoginHandover read = ReadLoginHandover();
  EXPECT_EQ(read.server, written.server);
  EXPECT_EQ(read.companyId, written.companyId);
  EXPECT_EQ(read.loginId, written.loginId);
  EXPECT_EQ(read.password, written.password);
  // Strings with their terminator, as the system registry holds them.
  HKEY key;
  // The key is opened by its path directly, rather than through the helper, so the stored type and
  // byte size can be inspected.
  ASSERT_EQ(platform::RegOpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\RUVO", &key), 0);
  unsigned long type = 0, size = 0;
  EXPECT_EQ(platform::RegQueryValue(key, "app", &type, nullptr, &size), 0);
  EXPECT_EQ(type, platform::kRegSz);
  // 17 is the 16-character three-fold encoding of "admin" plus its terminating zero.
  EXPECT_EQ(size, 17u);
  platform::RegCloseKey(key);
}

// All four values of the first write are replaced. The CP949 login ID comes back byte for byte,
// and its stored form matches the three-fold encoding in the table above.
TEST_F(LoginHandoverTest, ASecondSignInReplacesTheFirstAndKoreanSurvives) {
  ASSERT_EQ(WriteLoginHandover({"10.0.0.1", "C01", "old", "old-pw"}), 0);
  const LoginHandover second{"cti.example.com", "C02", "\xb0\xfc\xb8\xae", "p w \xb0\xfc"};
  ASSERT_EQ(WriteLoginHandover(second), 0);
  const LoginHandover read = ReadLoginHandover();
  EXPECT_EQ(read.server, second.server);
  EXPECT_EQ(read.companyId, second.companyId);
  EXPECT_EQ(read.loginId, second.loginId);
  EXPECT_EQ(read.password, second.password);
  EXPECT_EQ(RegReadString(kLoginKey, "app"), "YzFCNU5ISm5QVDA9");
}

// With no --sign-in the mode is kConsole, and sign-in fields given without it are refused. A
// scripted sign-in needs server, company, user and --password-stdin, each given at most once, in
// either "--opt value" or "--opt=value" form. A password on the command line is refused in both
// forms.
TEST(SignInCommand, ModesAndRefusals) {
  struct Case {
    std::vector<std::string> args;
    int rc;
    SignInMode mode;
    const char* error_part;
  } cases[] = {
      {{}, kSignInDone, SignInMode::kConsole, ""},
      {{"-platform", "offscreen"}, kSignInDone, SignInMode::kConsole, ""},
      {{"--sign-in"}, kSignInDone, SignInMode::kDialog, ""},
      {{"--help"}, kSignInDone, SignInMode::kHelp, ""},
      {{"--sign-in", "--server", "h", "--company", "c", "--user", "u", "--password-stdin"},
       kSignInDone, SignInMode::kScripted, ""},
      {{"--sign-in", "--server=h", "--company=c", "--user=u", "--password-stdin"}, kSignInDone,
       SignInMode::kScripted, ""},
      {{"--server", "h", "--company", "c", "--user", "u", "--password-stdin"}, kSignInRefused,
       SignInMode::kConsole, "go with --sign-in"},
      {{"--sign-in", "--server", "h", "--company", "c", "--password-stdin"}, kSignInRefused,
       SignInMode::kConsole, "needs --user"},
      {{"--sign-in", "--server", "h", "--company", "c", "--user", "u"}, kSignInRefused,
       SignInMode::kConsole, "needs --password-stdin"},
      {{"--sign-in", "--server", "h", "--company", "c", "--user"}, kSignInRefused,
       SignInMode::kConsole, "--user needs a value"},
      {{"--sign-in", "--server", "h", "--server", "i", "--company", "c", "--user", "u",
        "--password-stdin"},
       kSignInRefused, SignInMode::kConsole, "twice"},
      {{"--sign-in", "--server", "h", "--company", "c", "--user", "u", "--password-stdin",
        "extra"},
       kSignInRefused, SignInMode::kConsole, "unknown argument: extra"},
      {{"--sign-in", "--password", "hunter2"}, kSignInRefused, SignInMode::kConsole,
       "standard input only"},
      {{"--sign-in", "--password=hunter2"}, kSignInRefused, SignInMode::kConsole,
       "standard input only"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    SignInCommand cmd;
    std::string error;
    EXPECT_EQ(ParseSignInCommand(c.args, &cmd, &error), c.rc);
    // On refusal only the message is checked, not the mode left in cmd.
    if (c.rc == kSignInDone) {
      EXPECT_EQ(cmd.mode, c.mode);
    } else {
      EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
      EXPECT_EQ(error.find("hunter2"), std::string::npos);  // a password is never repeated
    }
  }
  SignInCommand cmd;
  std::string error;
  ASSERT_EQ(ParseSignInCommand({"--sign-in", "--user", "u", "--server", "10.1.2.3", "--company",
                                "VT1001", "--password-stdin"},
                               &cmd, &error),
            kSignInDone);
  EXPECT_EQ(cmd.server, "10.1.2.3");
  EXPECT_EQ(cmd.companyId, "VT1001");
  EXPECT_EQ(cmd.loginId, "u");
  EXPECT_TRUE(cmd.passwordFromStdin);
  // Arguments the parser does not take, such as -platform and its value, are kept in rest in their
  // original order.
  ASSERT_EQ(ParseSignInCommand({"--sign-in", "-platform", "xcb"}, &cmd, &error), kSignInDone);
  EXPECT_EQ(cmd.rest, (std::vector<std::string>{"-platform", "xcb"}));
}

// Only the first line is taken, without its "\n" or "\r\n". An empty line passes here and is left
// for the field check to refuse. Input of kMaxPasswordInput bytes is refused, while one byte fewer
// is accepted whole.
TEST(SignInPassword, FirstLineOfStandardInput) {
  struct Case {
    std::string input;
    int rc;
    std::string password;
  } cases[] = {
      {"admin1234\n", kSignInDone, "admin1234"},
      {"admin1234", kSignInDone, "admin1234"},
      {"pass word\r\nsecond line\n", kSignInDone, "pass word"},
      {"\n", kSignInDone, ""},  // empty: refused by the field check
      {"", kSignInDone, ""},
      {std::string(kMaxPasswordInput - 1, 'x'), kSignInDone, std::string(kMaxPasswordInput - 1, 'x')},
      {std::string(kMaxPasswordInput, 'x'), kSignInRefused, ""},
  };
  for (const Case& c : cases) {
    std::string password = "unset", error;
    EXPECT_EQ(ParsePasswordInput(c.input, &password, &error), c.rc) << c.input.size();
    if (c.rc == kSignInDone) {
      EXPECT_EQ(password, c.password);
    }
  }
}

// out is pre-filled with "unset" to show that a refusal leaves it untouched. The server check
// rejects blanks, a dotted part over 255, a leading hyphen, an empty label, a scheme and 254
// characters, while IPv6 literals pass. Over-long IDs or password, control characters, leading or
// trailing blanks, and text with no CP949 form are refused.
TEST(SignInFields, RefusedBeforeAnythingIsWritten) {
  const std::string longId(10 * 1024, 'a');
  struct Case {
    LoginHandover in;
    const char* error_part;  // null: accepted
  } cases[] = {
      {{"127.0.0.1", "VT1001", "admin", "admin1234"}, nullptr},
      {{"cti-1.example.com", "VT1001", "admin", "pass word"}, nullptr},
      {{"::1", "VT1001", "admin", "x"}, nullptr},
      {{"fe80::1:2", "VT1001", "\xea\xb4\x80\xeb\xa6\xac", "x"}, nullptr},  // "관리"
      {{"127.0.0.1", "VT1001", "admin", ""}, "the password is empty"},
      {{"", "VT1001", "admin", "x"}, "server address is empty"},
      {{"127.0.0.1", "", "admin", "x"}, "company ID is empty"},
      {{"127.0.0.1", "VT1001", "", "x"}, "login ID is empty"},
      {{"127.0.0.1 ", "VT1001", "admin", "x"}, "server address"},
      {{"cti server", "VT1001", "admin", "x"}, "server address"},
      {{"10.0.0.300", "VT1001", "admin", "x"}, "server address"},
      {{"-cti.example", "VT1001", "admin", "x"}, "server address"},
      {{"cti..example", "VT1001", "admin", "x"}, "server address"},
      {{"http://cti", "VT1001", "admin", "x"}, "server address"},
      {{std::string(254, 'a'), "VT1001", "admin", "x"}, "server address"},
      {{"127.0.0.1", "VT1001", longId, "x"}, "login ID is longer"},
      {{"127.0.0.1", longId, "admin", "x"}, "company ID is longer"},
      {{"127.0.0.1", "VT1001", "admin", std::string(256, 'p')}, "password is longer"},
      {{"127.0.0.1", "VT1001", "ad\tmin", "x"}, "control character"},
      {{"127.0.0.1", "VT1001", "admin", std::string("p\0w", 3)}, "control character"},
      {{"127.0.0.1", "VT1001", " admin", "x"}, "blank"},
      {{"127.0.0.1", "VT1001 ", "admin", "x"}, "blank"},
      {{"127.0.0.1", "VT1001", "admin\xf0\x9f\x98\x80", "x"}, "CP949"},  // an emoji
      {{"127.0.0.1", "VT1001", "admin\xff", "x"}, "CP949"},              // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.server.substr(0, 40) + "|" + c.in.companyId.substr(0, 20) + "|" +
                 c.in.loginId.substr(0, 20));
    LoginHandover out{"unset", "unset", "unset", "unset"};
    SignInProblem problem;
    const int rc = CheckSignInFields(c.in, &out, &problem);
    const std::string error = SignInProblemText(problem);
    if (c.error_part == nullptr) {
      EXPECT_EQ(rc, kSignInDone) << error;
      EXPECT_EQ(out.server, c.in.server);
    } else {
      EXPECT_EQ(rc, kSignInRefused);
      EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
      EXPECT_EQ(out.server, "unset");
    }
  }
  // The table rows check only acceptance; this one checks what an accepted UTF-8 login ID becomes
  // in out.
  LoginHandover out;
  SignInProblem problem;
  ASSERT_EQ(CheckSignInFields({"::1", "VT1001", "\xea\xb4\x80\xeb\xa6\xac", "x"}, &out, &problem),
            kSignInDone);
  EXPECT_EQ(out.loginId, "\xb0\xfc\xb8\xae");  // CP949, as the registry holds every text
}

}  // namespace
}  // namespace vantrik
