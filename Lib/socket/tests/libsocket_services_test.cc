// The services-file fallback: a file under $SystemRoot/system32/drivers/etc written per test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "libsocket.h"
#include "socket_test_util.h"

namespace {

using sockettest::CapturedLog;

// A SystemRoot of its own holding the given services file; restores the variable after.
class ServicesFile {
 public:
  // Builds a fresh directory tree under /tmp and points SystemRoot at it, so the library reads
  // this test's services file and no other.
  explicit ServicesFile(const std::string& content) {
    char pattern[] = "/tmp/libsocket-root-XXXXXX";
    root_ = mkdtemp(pattern);
    std::string dir = root_;
    // mkdir makes one level per call, so the path grows one part at a time and each parent exists
    // before its child is made.
    for (const char* part : {"/system32", "/drivers", "/etc"}) {
      dir += part;
      mkdir(dir.c_str(), 0755);
    }
    // The unnamed ofstream is flushed and closed at the end of this statement, so the whole file
    // is on disk before any lookup. Binary mode writes each newline byte exactly as given.
    std::ofstream(dir + "/services", std::ios::binary) << content;
    const char* old = getenv("SystemRoot");
    // Both assignments happen only when the variable existed, so the destructor can tell a value
    // to restore from one to remove.
    if (old != nullptr) saved_ = old, hadOld_ = true;
    setenv("SystemRoot", root_.c_str(), 1);
  }
  // Puts SystemRoot back as it was, even when a test has changed it in between. The temporary
  // directory itself is left in place.
  ~ServicesFile() {
    if (hadOld_) {
      setenv("SystemRoot", saved_.c_str(), 1);
    } else {
      unsetenv("SystemRoot");
    }
  }

 private:
  std::string root_, saved_;
  bool hadOld_ = false;
};

// The lookup matches on the name alone: the first matching line wins, and the asked-for protocol
// does not filter the lines.
TEST(LibSocketServices, FindsTheFirstLineOfTheNameWhateverItsProtocol) {
  ServicesFile file(
      "# services of the test\n"
      "echo\t\t7/tcp\n"
      "nntp\t\t119/tcp\t\tusenet\t# network news\n"
      "nntp\t\t120/udp\n"
      "vantrik-a\t49001/udp\tva\n");
  LibSocketServEnt entry;
  // On success the call returns the caller's own entry pointer.
  ASSERT_EQ(libsocket_getservbyname_file("nntp", "udp", &entry), &entry);
  // usPort is kept in network byte order. The 119/tcp line is returned even though "udp" was asked
  // for and a 120/udp line follows it.
  EXPECT_EQ(ntohs(entry.usPort), 119);
  EXPECT_STREQ(entry.szName, "nntp");
  EXPECT_STREQ(entry.szAlias, "usenet");
  EXPECT_STREQ(entry.szProto, "tcp");
  // Only a udp line exists for this name, yet a tcp request still finds it and reports its real
  // protocol.
  ASSERT_NE(libsocket_getservbyname_file("vantrik-a", "tcp", &entry), nullptr);
  EXPECT_EQ(ntohs(entry.usPort), 49001);
  EXPECT_STREQ(entry.szProto, "udp");
  ASSERT_NE(libsocket_getservbyname_file("echo", "tcp", &entry), nullptr);
  // With no third word on the line, the alias comes back as an empty string.
  EXPECT_STREQ(entry.szAlias, "") << "a line without an alias";
}

TEST(LibSocketServices, SkipsLinesThatCannotGiveAPort) {
  struct Case {
    const char* content;
    const char* name;
    // 0 can serve as the not-found marker because no line with port 0 is ever accepted.
    int port;  // 0: not found
  };
  const Case cases[] = {
      {"#svc 1/tcp\nsvc 2/tcp\n", "svc", 2},                  // a commented line
      {"svc#x 3/tcp\n", "svc#x", 0},                          // '#' in the name
      {"svc 4#/tcp\nsvc 5/tcp\n", "svc", 5},                  // '#' in the port word
      {"svc 6tcp\nsvc 7/tcp\n", "svc", 7},                    // no '/'
      {"svc /tcp\nsvc x8/tcp\nsvc 9/tcp\n", "svc", 9},        // no digits, or not only digits
      {"svc 0/tcp\nsvc 70000/tcp\nsvc 11/tcp\n", "svc", 11},  // outside 1-65535
      {"SVC 12/tcp\nsvc 13/tcp\n", "svc", 13},                // names compare case-sensitively
      {"svcx 14/tcp\nsv 15/tcp\n", "svc", 0},                 // whole-word match only
      {"svc\n\n   \nsvc 16/tcp", "svc", 16},                  // short lines; no final newline
  };
  for (const Case& c : cases) {
    // Each case gets its own file, and SystemRoot is restored at the end of each pass, so no case
    // sees another case's file.
    ServicesFile file(c.content);
    LibSocketServEnt entry;
    LibSocketServEnt* found = libsocket_getservbyname_file(c.name, "tcp", &entry);
    if (c.port == 0) {
      EXPECT_EQ(found, nullptr) << c.content;
    } else {
      ASSERT_NE(found, nullptr) << c.content;
      EXPECT_EQ(ntohs(entry.usPort), c.port) << c.content;
    }
  }
}

TEST(LibSocketServices, TheRestOfAnOverlongLineIsNoLineOfItsOwn) {
  // Lines keep their first 254 characters; what follows must not be read as a new line.
  std::string head = "filler 1/tcp " + std::string(240, 'x') + " ";
  // 13 characters of "filler 1/tcp ", plus 240 x's, plus one space make exactly 254.
  ASSERT_EQ(head.size(), 254u);
  // If the text after the cut were read as its own line, "svc 21/tcp" would be found first and
  // port 21 returned. Getting 22 shows the tail was dropped.
  std::string longLine = head + "svc 21/tcp\n";  // the cut falls just before "svc"
  ServicesFile file(longLine + "svc 22/tcp\n");
  LibSocketServEnt entry;
  ASSERT_NE(libsocket_getservbyname_file("svc", "tcp", &entry), nullptr);
  EXPECT_EQ(ntohs(entry.usPort), 22);
}

TEST(LibSocketServices, LongWordsAreCutToTheirFields) {
  std::string alias(80, 'a');
  std::string protocol(40, 'p');
  // The protocol word matches nothing like "tcp" but is still accepted, because the protocol is
  // not compared.
  ServicesFile file("svc 23/" + protocol + " " + alias + "\n");
  LibSocketServEnt entry;
  ASSERT_NE(libsocket_getservbyname_file("svc", "tcp", &entry), nullptr);
  // 80 alias characters are cut to 31, and 40 protocol characters to 15.
  EXPECT_EQ(std::string(entry.szAlias), alias.substr(0, 31));
  EXPECT_EQ(std::string(entry.szProto), protocol.substr(0, 15));
}

TEST(LibSocketServices, NoFileGivesNone) {
  ServicesFile file("svc 1/tcp\n");
  // Overrides the variable only after ServicesFile has saved the original, so its destructor still
  // restores that original.
  setenv("SystemRoot", "/nonexistent-libsocket-root", 1);
  LibSocketServEnt entry;
  EXPECT_EQ(libsocket_getservbyname_file("svc", "tcp", &entry), nullptr);
}

TEST(LibSocketServices, WithoutSystemRootTheSystemFileIsRead) {
  // SystemRoot stays unset after this test. Each later test in this file sets its own through
  // ServicesFile.
  unsetenv("SystemRoot");
  std::ifstream system("/etc/services");
  if (!system) GTEST_SKIP() << "this machine has no /etc/services";
  // The first "name port/proto" line of the system's own file must be found again.
  std::string line, name, port;
  // Takes the first line whose first word is not a comment and whose second word has a '/' and no
  // '#'. The name is cleared after each rejected line, so an empty name after the loop means none
  // was found.
  while (std::getline(system, line)) {
    std::istringstream words(line);
    if (words >> name >> port && name[0] != '#' && port.find('/') != std::string::npos &&
        port.find('#') == std::string::npos) {
      break;
    }
    name.clear();
  }
  ASSERT_FALSE(name.empty());
  LibSocketServEnt entry;
  ASSERT_NE(libsocket_getservbyname_file(name.c_str(), "tcp", &entry), nullptr) << name;
  // stoi stops at the '/', so "22/tcp" gives 22. The request asks for "tcp" even when the line is
  // udp, which is fine since the protocol is not compared.
  EXPECT_EQ(ntohs(entry.usPort), std::stoi(port)) << name;
}

TEST(LibSocketServices, GetsockaddrFallsBackToTheFileThenFails) {
  CapturedLog log;
  ServicesFile file("vantrik-only-here 49123/tcp\n");
  sockaddr_in address;
  // The service name is known only to the file, so success here comes from the fallback. It
  // returns 0 and fills the family, port and address.
  ASSERT_EQ(libsocket_getsockaddr_in(&address, "127.0.0.1", "vantrik-only-here", "tcp"), 0);
  EXPECT_EQ(address.sin_family, AF_INET);
  EXPECT_EQ(ntohs(address.sin_port), 49123);
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
  // A null host gives the any-address.
  ASSERT_EQ(libsocket_getsockaddr_in(&address, nullptr, "vantrik-only-here", "tcp"), 0);
  EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_ANY));
  // A successful lookup writes no log line.
  EXPECT_TRUE(log.Lines().empty()) << log.Dump();

  // A name found nowhere gives -1 and one ERROR line.
  EXPECT_EQ(libsocket_getsockaddr_in(&address, "127.0.0.1", "vantrik-nowhere", "tcp"), -1);
  EXPECT_TRUE(log.Has("ERROR",
                      "libsocket_getsockaddr_in: getservbyname failed : service port not found of "
                      "name 'vantrik-nowhere'."))
      << log.Dump();
}

TEST(LibSocketServices, ClientSocketByServiceNameConnects) {
  CapturedLog log;
  sockettest::Listener server;
  // The file maps the name to the listener's real port, so connecting by name reaches that
  // listener.
  ServicesFile file("vantrik-test-svc " + std::to_string(server.Port()) + "/tcp\n");
  int sock = libsocket_clientsocket("127.0.0.1", "vantrik-test-svc", "tcp");
  // Only results above 0 count as a socket here.
  ASSERT_GT(sock, 0) << log.Dump();
  EXPECT_GE(server.Accept(), 0);
  libsocket_closesocket(sock);
}

TEST(LibSocketServices, ClientSocketByServiceReportsARefusedConnect) {
  CapturedLog log;
  sockettest::RefusingPort port;
  ServicesFile file("vantrik-test-svc " + std::to_string(port.Port()) + "/tcp\n");
  // A refused connect gives -1 and is logged at INFO level, not ERROR.
  EXPECT_EQ(libsocket_clientsocket("127.0.0.1", "vantrik-test-svc", "tcp"), -1);
  EXPECT_TRUE(log.Has("INFO",
                      "connect to server failed, hostname=127.0.0.1, service=vantrik-test-svc, "
                      "protocol=tcp"))
      << log.Dump();
}

}  // namespace
