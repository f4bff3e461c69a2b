// The web board's settings section and the token a request presents: what is accepted, what
// is refused with which words, and that a token is found wherever a client may put it.
#include <gtest/gtest.h>

#include "web/board_settings.h"
#include "web/board_token.h"

namespace vantrik {
namespace {

// Query first, then the header, then Bearer. Values are trimmed, the scheme ignores case but needs
// a space after it, and an empty query value falls through to the next source.
TEST(BoardTokenTest, FoundInQueryHeaderOrBearer) {
  const struct {
    const char* query;
    const char* header;
    const char* authorization;
    const char* token;
  } cases[] = {
      {"token=abc", "", "", "abc"},
      {"x=1&token=a%2Db+c&token=second", "", "", "a-b c"},  // decoded, the first one wins
      {"tokens=abc&xtoken=d", "", "", ""},                  // names match whole
      {"token=%zz%4", "", "", "%zz%4"},                     // a broken escape stays as written
      {"token", "", "", ""},
      {"", "  hdr-token ", "", "hdr-token"},
      {"", "", "Bearer  bear.er ", "bear.er"},
      {"", "", "bEaReR x", "x"},
      {"", "", "Bearerx", ""},
      {"", "", "Basic abc", ""},
      {"token=q", "h", "Bearer b", "q"},  // the query first
      {"token=", "h", "", "h"},          // an empty one counts as none
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PresentedToken(c.query, c.header, c.authorization), c.token)
        << c.query << " | " << c.header << " | " << c.authorization;
  }
}

TEST(BoardTokenTest, MatchesOnlyTheWholeToken) {
  const std::string t = "0123456789abcdef0123";
  EXPECT_TRUE(TokenMatches(t, t));
  // A one-character-short token, a one-character-long token and a token with its first character
  // changed are each refused.
  EXPECT_FALSE(TokenMatches(t, t.substr(0, t.size() - 1)));
  EXPECT_FALSE(TokenMatches(t, t + "0"));
  EXPECT_FALSE(TokenMatches(t, "1123456789abcdef0123"));
  EXPECT_FALSE(TokenMatches(t, ""));
  EXPECT_FALSE(TokenMatches("", "")) << "no token set lets nobody in";
}

// Writes each pair into kBoardSection of a fresh ProfileFile.
ProfileFile Section(std::initializer_list<std::pair<const char*, const char*>> values) {
  ProfileFile p;
  for (const auto& [k, v] : values) p.WriteString(kBoardSection, k, v);
  return p;
}

TEST(BoardSettingsTest, DefaultsWithoutTheSectionAndValuesRead) {
  BoardSettings s;
  std::string error;
  // An empty profile still counts as Ok and leaves every default in place.
  ASSERT_EQ(ReadBoardSettings(ProfileFile(), &s, &error), kBoardSettingsOk);
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.address, "127.0.0.1") << "loopback unless an address is given";
  EXPECT_EQ(s.port, kBoardDefaultPort);
  EXPECT_EQ(s.maxViewers, 50);
  EXPECT_TRUE(s.token.empty());

  // Surrounding spaces are trimmed from ADDRESS and CERT; each value is read as given otherwise.
  ASSERT_EQ(ReadBoardSettings(Section({{"ENABLED", "1"}, {"ADDRESS", " ::1 "}, {"PORT", "9000"},
                                       {"TOKEN", "abcdefghijklmnop-_.~"}, {"VIEWERS", "3"},
                                       {"CERT", " board.crt "}, {"KEY", "/etc/vantrik/board.key"}}),
                              &s, &error),
            kBoardSettingsOk);
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.address, "::1");
  EXPECT_EQ(s.port, 9000);
  EXPECT_EQ(s.token, "abcdefghijklmnop-_.~");
  EXPECT_EQ(s.maxViewers, 3);
  EXPECT_EQ(s.certFile, "board.crt");
  EXPECT_EQ(s.keyFile, "/etc/vantrik/board.key");
}

TEST(BoardSettingsTest, WrongValuesAreRefusedByName) {
  const struct {
    const char* key;
    const char* value;
    const char* words;
  } cases[] = {
      {"ENABLED", "yes", "ENABLED=yes: 0부터 1까지의 숫자여야 합니다"},
      {"PORT", "0", "PORT=0: 1부터 65535까지의 숫자여야 합니다"},
      {"PORT", "70000", "PORT=70000: 1부터 65535까지의 숫자여야 합니다"},
      {"PORT", "80x", "PORT=80x: 1부터 65535까지의 숫자여야 합니다"},
      {"VIEWERS", "0", "VIEWERS=0: 1부터 1000까지의 숫자여야 합니다"},
      {"ADDRESS", "localhost", "ADDRESS=localhost: IPv4 또는 IPv6 주소여야 합니다"},
      {"ADDRESS", "127.0.0.1:80", "ADDRESS=127.0.0.1:80: IPv4 또는 IPv6 주소여야 합니다"},
      {"TOKEN", "short", "TOKEN: 영문자, 숫자와 . _ ~ - 로 된 16자에서 128자여야 합니다"},
      {"TOKEN", "abcdefghijklmnop&x=1", "TOKEN: 영문자, 숫자와 . _ ~ - 로 된 16자에서 128자여야 합니다"},
      {"CERT", "board.crt", "CERT=, KEY=: 인증서와 키는 함께 있어야 합니다"},
      {"KEY", "board.key", "CERT=, KEY=: 인증서와 키는 함께 있어야 합니다"},
  };
  for (const auto& c : cases) {
    BoardSettings s;
    std::string error;
    // ENABLED=1 goes with each bad value. The words name the key and, except for TOKEN, the value.
    // CERT alone and KEY alone get the same words.
    EXPECT_EQ(ReadBoardSettings(Section({{"ENABLED", "1"}, {c.key, c.value}}), &s, &error), kBoardSettingsBad)
        << c.key << "=" << c.value;
    EXPECT_EQ(error, c.words);
  }
}

TEST(BoardSettingsTest, AnAddressHoldingANulIsRefused) {
  // The address is read by a C function that stops at the NUL; the rest would reach the URL.
  ProfileFile p;
  p.WriteString(kBoardSection, "ENABLED", "1");
  // Five bytes: "::", two NULs, then "x".
  p.WriteString(kBoardSection, "ADDRESS", std::string("::\0\0x", 5));
  BoardSettings s;
  std::string error;
  EXPECT_EQ(ReadBoardSettings(p, &s, &error), kBoardSettingsBad);
  // A refused address leaves the loopback default in place.
  EXPECT_EQ(s.address, "127.0.0.1");
}

TEST(BoardSettingsTest, MadeTokensAreValidAndDiffer) {
  const std::string a = MakeBoardToken(), b = MakeBoardToken();
  // A made token is 32 characters, within the 16 to 128 that ValidBoardToken allows.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_TRUE(ValidBoardToken(a));
  EXPECT_NE(a, b);
}

TEST(BoardSettingsTest, AddressABrowserCanOpen) {
  BoardSettings s;
  s.port = 8470;
  // An empty token adds no query.
  EXPECT_EQ(BoardAddress(s, ""), "http://127.0.0.1:8470/");
  s.address = "0.0.0.0";
  EXPECT_EQ(BoardAddress(s, "t0k"), "http://127.0.0.1:8470/?token=t0k");
  s.address = "::";
  // The IPv6 wildcard opens as [::1], and IPv6 hosts go in brackets.
  EXPECT_EQ(BoardAddress(s, ""), "http://[::1]:8470/");
  s.address = "fe80::1";
  EXPECT_EQ(BoardAddress(s, ""), "http://[fe80::1]:8470/");
  s.certFile = "board.crt";
  // A certificate switches the scheme to https.
  EXPECT_EQ(BoardAddress(s, "t0k"), "https://[fe80::1]:8470/?token=t0k") << "with a certificate";
}

TEST(BoardSettingsTest, OnlyLoopbackAddressesAreLocal) {
  for (const char* local : {"127.0.0.1", "127.1.2.3", "::1"}) EXPECT_TRUE(LoopbackBoardAddress(local)) << local;
  for (const char* open : {"0.0.0.0", "::", "192.168.0.10", "fe80::1", "128.0.0.1"}) {
    EXPECT_FALSE(LoopbackBoardAddress(open)) << open;
  }
}

}  // namespace
}  // namespace vantrik
