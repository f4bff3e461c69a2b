// The command line as a script or a user types it: every sign-in part checked before
// anything reaches the control, the password never taken from the arguments.
#include "session/desk_args.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace desk {
namespace {

TEST(DeskArgsTest, ServerAddresses) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } kCases[] = {
      {"127.0.0.1", true, "127.0.0.1", 49700},
      {"127.0.0.1:49701", true, "127.0.0.1", 49701},
      {"cti-server:1", true, "cti-server", 1},
      {"[::1]:5000", true, "::1", 5000},
      {"[::1]", true, "::1", 49700},
      {"fe80::1", true, "fe80::1", 49700},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:", false, "", 0},
      {"host:12a", false, "", 0},
      {"host:-1", false, "", 0},
      {":49700", false, "", 0},
      {"", false, "", 0},
      {"[::1", false, "", 0},
      {"[::1]x", false, "", 0},
      {"a b", false, "", 0},
      {"ho\nst", false, "", 0},
      {"[a]b]:1", false, "", 0},
      {"--x=[--y::1]:500=[:", false, "", 0},
      {"h/st", false, "", 0},
  };
  for (const Case& c : kCases) {
    std::string host, why;
    int port = 0;
    // The `<< c.text` names the failing input, because every case shares this one loop.
    EXPECT_EQ(ParseServerAddress(c.text, &host, &port, &why), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    } else {
      EXPECT_FALSE(why.empty()) << c.text;
    }
  }
  // The bound on a host's length: a host of 63 characters is taken and one of 64 is refused.
  std::string host, why;
  int port = 0;
  EXPECT_TRUE(ParseServerAddress(std::string(63, 'h'), &host, &port, &why));
  EXPECT_FALSE(ParseServerAddress(std::string(64, 'h'), &host, &port, &why));
}

// A start that signs in at once needs --server, --agent, --extension and --password-stdin
// together. The password itself can only come from standard input, never from an argument.
TEST(DeskArgsTest, SignInAtStartNeedsAllFourPartsAndNoPasswordArgument) {
  DeskArgs a;
  std::string why;
  ASSERT_TRUE(ParseDeskArgs({"--server", "127.0.0.1:4000", "--agent", "a1001", "--extension", "3001",
                             "--password-stdin", "--config=/tmp/Config.ini"},
                            &a, &why))
      << why;
  EXPECT_TRUE(a.signInAtStart);
  EXPECT_EQ(a.host, "127.0.0.1");
  EXPECT_EQ(a.port, 4000);
  EXPECT_EQ(a.agentId, "a1001");
  EXPECT_EQ(a.extension, 3001);
  EXPECT_EQ(a.configPath, "/tmp/Config.ini");

  // `a` still holds the first parse here, so this checks that an empty argument list ends with
  // signInAtStart false rather than keeping the earlier true.
  ASSERT_TRUE(ParseDeskArgs({}, &a, &why));
  EXPECT_FALSE(a.signInAtStart);

  const std::vector<std::vector<std::string>> kRefused = {
      {"--server", "h", "--agent", "a"},                                   // only some fields
      {"--password", "secret"},                                            // never an argument
      {"--server", "h", "--agent", "a", "--extension", "32768", "--password-stdin"},
      {"--server", "h", "--agent", "", "--extension", "1", "--password-stdin"},
      {"--server", "h", "--agent", std::string(64, 'a'), "--extension", "1", "--password-stdin"},
      {"--server"},
      {"--frobnicate"},
      {"--password-stdin=x"},
  };
  // Each list must be refused with a reason. The reason must not echo "secret", the value given to
  // --password, so a refusal never prints what was typed as a password.
  for (const auto& args : kRefused) {
    // Cleared first, so a reason left from the list before cannot satisfy the check on this one.
    why.clear();
    EXPECT_FALSE(ParseDeskArgs(args, &a, &why)) << args.front();
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(why.find("secret"), std::string::npos) << why;
  }
}

// ReadPasswordLine takes the first line of a stream. A "\r\n" end is dropped and a missing final
// newline is accepted. A lone "\n" gives an empty password, while an empty stream is refused. The
// cases show that 127 bytes fit and 128 do not, and that a line over the limit is refused whole
// rather than cut. A NUL byte or a tab is refused.
TEST(DeskArgsTest, PasswordLineFromStandardInput) {
  struct Case {
    std::string input;
    bool ok;
    std::string password;
  } kCases[] = {
      {"s3cret\n", true, "s3cret"},
      {"s3cret\r\nsecond line\n", true, "s3cret"},
      {"no newline", true, "no newline"},
      {"\n", true, ""},
      {"", false, ""},
      {std::string(127, 'p') + "\n", true, std::string(127, 'p')},
      {std::string(128, 'p') + "\n", false, ""},
      {std::string(127, 'p') + "\r" + "more\n", false, ""},  // never cut to its first 127 bytes
      {std::string(100000, 'p'), false, ""},
      {std::string("a\0b\n", 4), false, ""},
      {"tab\there\n", false, ""},
  };
  for (const Case& c : kCases) {
    // Each case gets its own temporary file, written and then rewound, so the reader starts at its
    // first byte as it would on standard input.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(c.input.data(), 1, c.input.size(), f);
    std::rewind(f);
    // Starting from "unchanged" lets a refused read be checked to leave the caller's string as it
    // was.
    std::string password = "unchanged", why;
    EXPECT_EQ(ReadPasswordLine(f, &password, &why), c.ok) << c.input.substr(0, 20);
    if (c.ok) {
      EXPECT_EQ(password, c.password);
    } else {
      EXPECT_EQ(password, "unchanged");
      EXPECT_FALSE(why.empty());
    }
    std::fclose(f);
  }
}

}  // namespace
}  // namespace desk
