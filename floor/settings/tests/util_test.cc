// The console's small routines: base64 and the three-fold login decoding, durations, and the
// registry reads and writes by path.
#include <gtest/gtest.h>

#include <climits>

#include "reg_test_dir.h"
#include "registry.h"
#include "settings/base64.h"
#include "settings/log_text.h"
#include "settings/reg_util.h"
#include "settings/seconds_hms.h"

namespace vantrik {
namespace {

// Padding may be left off ("YWRtaW4"). A single leftover character, a lone "=" where two are due,
// three "=", non-zero leftover bits ("Zh==") and any character outside the alphabet, a blank
// included, all fail. On failure out is emptied rather than left as "junk".
TEST(Base64Decode, StandardAlphabetAndPadding) {
  struct Case {
    const char* in;
    bool ok;
    const char* out;
  } cases[] = {
      {"YWRtaW4=", true, "admin"}, {"YWRtaW4", true, "admin"}, {"", true, ""},
      {"Zm9vYmFy", true, "foobar"}, {"Zg==", true, "f"},        {"+/+/", true, "\xfb\xff\xbf"},
      {"YW*t", false, ""},          {"Y", false, ""},             {"Zg=", false, ""},
      {"Z===", false, ""},          {"Zh==", false, ""},          {"YW Rt", false, ""},
  };
  for (const Case& c : cases) {
    std::string out = "junk";
    EXPECT_EQ(Base64Decode(c.in, &out), c.ok) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
}

// An empty string comes back unless all three rounds decode.
TEST(Decode3, ThreeRoundsOrNothing) {
  // base64(base64(base64("admin")))
  EXPECT_EQ(Decode3("V1ZkU2RHRlhORDA9"), "admin");
  EXPECT_EQ(Decode3(""), "");
  EXPECT_EQ(Decode3("YWRtaW4="), "");           // one round only: not base64 below
  EXPECT_EQ(Decode3("not base64!"), "");
  // Korean text in CP949 survives byte for byte: "관리" = B0 FC B8 AE.
  EXPECT_EQ(Decode3("YzFCNU5ISm5QVDA9"), "\xb0\xfc\xb8\xae");
}

// Hours grow past 99 without wrapping (INT_MAX gives 596523:14:07), and every negative input,
// INT_MIN included, prints zeros.
TEST(SecondsToHMS, HoursAreNotLimitedAndNegativeTimesReadZero) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {
      {0, "00:00:00"},
      {86399, "23:59:59"},
      {3725, "01:02:05"},
      {360000, "100:00:00"},
      {359999, "99:59:59"},
      {INT_MAX, "596523:14:07"},
      {-1, "00:00:00"},
      {-75, "00:00:00"},
      {-3600, "00:00:00"},
      {INT_MIN, "00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(SecondsToHMS(c.seconds), c.text) << c.seconds;
}

class RegUtilTest : public RegTestDir {};

// A missing value reads as "" or 0. Key and value names match regardless of case, and a path
// without a backslash reads "". A DWORD read as a string gives "Error", and a string read as an
// integer gives 0.
TEST_F(RegUtilTest, StringsIntegersAndTheirFailures) {
  const std::string key = "HKEY_CURRENT_USER\\SOFTWARE\\VX260\\MANAGER";
  EXPECT_EQ(RegReadString(key, "CTI_SERVER_IP_ADDRESS"), "");
  EXPECT_EQ(RegReadInteger(key + "\\Monitor", "CTI"), 0);

  HKEY h;
  ASSERT_EQ(platform::RegCreateKey(HKEY_CURRENT_USER, "SOFTWARE\\VX260\\MANAGER", &h, nullptr), 0);
  // The size 10 counts the nine characters plus the terminating zero.
  platform::RegSetValue(h, "CTI_SERVER_IP_ADDRESS", platform::kRegSz, "127.0.0.1", 10);
  std::uint32_t dw = 7;
  platform::RegSetValue(h, "Com_ID", platform::kRegDword, &dw, 4);
  platform::RegCloseKey(h);

  EXPECT_EQ(RegReadString(key, "CTI_SERVER_IP_ADDRESS"), "127.0.0.1");
  EXPECT_EQ(RegReadString("hkey_current_user\\software\\vx260\\manager", "cti_server_ip_address"), "127.0.0.1");
  EXPECT_EQ(RegReadString(key, "Com_ID"), "Error");    // wrong type
  EXPECT_EQ(RegReadInteger(key, "CTI_SERVER_IP_ADDRESS"), 0);
  EXPECT_EQ(RegReadString("no-backslash", "x"), "");
  // Any other root name is the current user.
  EXPECT_EQ(RegReadString("HKCU\\SOFTWARE\\VX260\\MANAGER", "CTI_SERVER_IP_ADDRESS"), "127.0.0.1");

  RegWriteInteger(key + "\\Monitor", "CTI", 6);
  EXPECT_EQ(RegReadInteger(key + "\\Monitor", "CTI"), 6);
  // The current user's values are kept in HKEY_CURRENT_USER.reg, where a DWORD is written as eight
  // hex digits.
  EXPECT_NE(ReadFile("HKEY_CURRENT_USER.reg").find("\"CTI\"=dword:00000006"), std::string::npos);
  // -1 round-trips under the local-machine root, while the same path under the current user stays
  // at 0, so the two roots are kept apart.
  RegWriteInteger("HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "V", -1);
  EXPECT_EQ(RegReadInteger("HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "V"), -1);
  EXPECT_EQ(RegReadInteger("HKEY_CURRENT_USER\\SOFTWARE\\X", "V"), 0);
}

}  // namespace
}  // namespace vantrik

namespace vantrik {
namespace {

// Each byte below 0x20, and 0x7f, becomes \x with two lowercase hex digits, so an embedded CR/LF
// cannot fake a new log line. Bytes from 0x80 upward pass through unchanged.
TEST(LogText, ControlCharactersCannotStartALineOfTheirOwn) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"/inj\r\n[00:00:00.000] : FAKE LINE", "/inj\\x0d\\x0a[00:00:00.000] : FAKE LINE"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\x7f", "tab\\x09here\\x7f"},
      {"\xb0\xa1 \xea\xb0\x80", "\xb0\xa1 \xea\xb0\x80"},  // CP949 and UTF-8 characters stay whole
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string escaped = EscapeControls(c.in);
    EXPECT_EQ(escaped, c.out);
    EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos);
  }
}

// At most max bytes are kept, and a character that would not fit whole is dropped. With three-byte
// characters, a max of 8 keeps two characters, which is 6 bytes.
TEST(LogText, AUtf8CutNeverSplitsACharacter) {
  const std::string korean = "가나다";  // three bytes each
  const struct {
    std::size_t max;
    std::string out;
  } cases[] = {{0, ""}, {1, ""}, {2, ""}, {3, "가"}, {4, "가"}, {8, "가나"}, {9, "가나다"}, {80, "가나다"}};
  for (const auto& c : cases) EXPECT_EQ(CutUtf8(korean, c.max), c.out) << c.max;
  EXPECT_EQ(CutUtf8("abc\xf0\x9f\x98\x80", 6), "abc");  // a four-byte character cut at any byte
  EXPECT_EQ(CutUtf8("abc\xf0\x9f\x98\x80", 7), "abc\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace vantrik
