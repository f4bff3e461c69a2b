// The simulator is the peer the console's polls are tested against, so its bytes are checked
// here on the wire over loopback: header, body layout, texts, and each fault.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "channel_model.h"
#include "chanstat_reply.h"
#include "chanstat_server.h"
#include "codepage.h"
#include "sim_options.h"

namespace chanstat {
namespace {

using Clock = std::chrono::steady_clock;

// A failed conversion marks the test as failed but still returns whatever was produced.
std::string Cp949(const char* utf8) {
  std::string out;
  EXPECT_TRUE(platform::Utf8ToCp949(utf8, &out));
  return out;
}

// Splits on every '~' and keeps empty items: "a~~b" gives three items and "" gives one empty item,
// so stray separators change the count that ExpectWellFormedBody checks.
std::vector<std::string> SplitItems(const std::string& body) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    size_t end = body.find('~', start);
    items.push_back(body.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return items;
    start = end + 1;
  }
}

// Digits only, with no sign or blanks; an empty string is not a number.
bool IsNumber(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Checks a body the way the console splits it: items must never be empty, start with a blank,
// hold a quote or a line break (each would move later items into the wrong fields), and every
// group must carry the word the console colours its state by.
void ExpectWellFormedBody(const std::string& body, int channels) {
  // words[i] is the word expected for state i: each channel's state and information texts, joined
  // by a blank, must hold exactly its own state's word and none of the other three.
  const std::string words[4] = {Cp949("대기중"), Cp949("상담원"), Cp949("고객"), "Makecall"};
  std::vector<std::string> items = SplitItems(body);
  ASSERT_EQ(items.size(), static_cast<size_t>(channels) * 5);
  for (const std::string& item : items) {
    ASSERT_FALSE(item.empty());
    EXPECT_NE(item[0], ' ');
    // The explicit length 5 puts the NUL byte into the search set; a plain C string would end just
    // before it.
    EXPECT_EQ(item.find_first_of(std::string("'\"\r\n\0", 5)), std::string::npos) << item;
  }
  for (int n = 0; n < channels; ++n) {
    const std::string* g = &items[static_cast<size_t>(n) * 5];
    EXPECT_EQ(g[0], std::to_string(n + 1));
    ASSERT_TRUE(g[1] == "0" || g[1] == "1" || g[1] == "2" || g[1] == "3") << g[1];
    EXPECT_TRUE(IsNumber(g[2])) << g[2];
    int state = g[1][0] - '0';
    const std::string tile = g[3] + " " + g[4];
    for (int w = 0; w < 4; ++w) {
      EXPECT_EQ(tile.find(words[w]) != std::string::npos, w == state)
          << "channel " << n + 1 << " state " << state << " word " << w;
    }
    std::string utf8;
    EXPECT_TRUE(platform::Cp949ToUtf8(g[3], &utf8)) << "state text is CP949";
  }
}

TEST(ChannelModelTest, SameSeedPlaysTheSameDayHoweverOftenItIsAsked) {
  ChannelModel often(ChannelKind::kCti, 240, 42, 0);
  ChannelModel once(ChannelKind::kCti, 240, 42, 0);
  // Asking every 3 seconds and asking once at 900 must give the same body, which shows the state
  // depends only on the moment; seed 43 must give a different one.
  for (int t = 0; t <= 900; t += 3) often.AdvanceTo(t);
  once.AdvanceTo(900);
  EXPECT_TRUE(often.Body(900) == once.Body(900));

  ChannelModel other(ChannelKind::kCti, 240, 43, 0);
  other.AdvanceTo(900);
  EXPECT_FALSE(other.Body(900) == once.Body(900));
}

TEST(ChannelModelTest, ChannelsMoveThroughEveryStateWithTheirTexts) {
  for (ChannelKind kind : {ChannelKind::kCti, ChannelKind::kIvr}) {
    int count = kind == ChannelKind::kCti ? 240 : 120;
    // The per-kind limits are the body sizes that the length check below holds the model to.
    size_t limit = kind == ChannelKind::kCti ? 20240 : 10240;
    ChannelModel model(kind, count, 7, 0);
    std::vector<int> first;
    for (const Channel& ch : model.channels()) first.push_back(ch.state);
    std::set<int> seen;
    std::vector<bool> changed(static_cast<size_t>(count), false);
    // 31 samples, 60 s apart, over 30 minutes. All four states must appear, and more than nine
    // tenths of the channels must leave their first state (more than 216 of 240, or 108 of 120).
    for (int t = 0; t <= 1800; t += 60) {
      model.AdvanceTo(t);
      std::string body = model.Body(t);
      SCOPED_TRACE(t);
      ExpectWellFormedBody(body, count);
      EXPECT_LE(body.size(), limit) << "fits the console's body buffer";
      for (const Channel& ch : model.channels()) {
        seen.insert(ch.state);
        if (ch.state != first[static_cast<size_t>(ch.number - 1)]) changed[static_cast<size_t>(ch.number - 1)] = true;
        EXPECT_LE(ch.since, t);
      }
    }
    EXPECT_EQ(seen.size(), 4u);
    int moved = 0;
    for (bool c : changed) moved += c;
    EXPECT_GT(moved, count * 9 / 10);
  }
}

TEST(ChannelModelTest, SecondsCountFromTheStateChange) {
  ChannelModel model(ChannelKind::kIvr, 3, 1, 100);
  const Channel& ch = model.channels()[0];
  // Channel 1 entered its state at since; asked 65 s later, the third item of its group must read
  // 65.
  std::vector<std::string> items = SplitItems(model.Body(ch.since + 65));
  EXPECT_EQ(items[2], "65");
}

TEST(ReplyTest, HeaderCarriesTheBodyLengthBlankPadded) {
  struct Case {
    const char* request;
    size_t size;
    const char* header;
  };
  // 120 is right-aligned as "  120", 20240 fills all five characters, and 123456 is clamped to
  // 99999.
  const Case cases[] = {
      {kCtiRequest, 120, "S9102  120"},
      {kCtiRequest, 0, "S9102    0"},
      {kCtiRequest, 20240, "S910220240"},
      {kIvrRequest, 7, "S9002    7"},
      {kIvrRequest, 123456, "S900299999"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplyHeader(c.request, c.size), c.header);
  EXPECT_EQ(NumberlessHeader(kCtiRequest), "S9102     ");
  // A 10-byte body declares "   10", so the header "S9102   10" runs straight into the body.
  EXPECT_EQ(Reply(kCtiRequest, "1~0~12~x~-"), "S9102   101~0~12~x~-");
  EXPECT_EQ(Reply(kCtiRequest, std::string(100000, 'a')).size(), 10u + 99999u);
}

// ---- over loopback -------------------------------------------------------------------

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Returns -1 when the connection is refused.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

struct Chunk {
  std::string data;
  double at;  // seconds after the request was sent
};

// Sends `request` (optionally in two pieces) and reads until the peer closes or `limit`
// seconds pass. *closed tells which.
std::vector<Chunk> Exchange(int port, const std::string& request, double limit, bool* closed,
                            bool twoPieces = false) {
  std::vector<Chunk> chunks;
  *closed = false;
  int fd = Connect(port);
  EXPECT_GE(fd, 0);
  if (fd < 0) return chunks;
  // Timestamps run from just after connect, before the request is sent.
  auto t0 = Clock::now();
  if (twoPieces) {
    send(fd, request.data(), 5, MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    send(fd, request.data() + 5, request.size() - 5, MSG_NOSIGNAL);
  } else {
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  }
  for (;;) {
    double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    if (elapsed >= limit) break;
    pollfd p{fd, POLLIN, 0};
    // The extra millisecond keeps the timeout from rounding down to 0; a timeout loops back to the
    // limit check.
    if (poll(&p, 1, static_cast<int>((limit - elapsed) * 1000) + 1) <= 0) continue;
    char buf[65536];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    // Both an orderly close and an error count as closed.
    if (n <= 0) {
      *closed = true;
      break;
    }
    chunks.push_back({std::string(buf, static_cast<size_t>(n)),
                      std::chrono::duration<double>(Clock::now() - t0).count()});
  }
  close(fd);
  return chunks;
}

std::string Joined(const std::vector<Chunk>& chunks) {
  std::string all;
  for (const Chunk& c : chunks) all += c.data;
  return all;
}

class ServerTest : public ::testing::Test {
 protected:
  // Short split, hold and trickle times keep the fault tests fast. Both ports ask for port 0, and
  // Port(0) and Port(1) follow endpoint order.
  void Start(Fault fault = Fault::kNone) {
    ServerOptions o;
    o.splitDelayMs = 400;
    o.holdMs = 1500;
    o.trickleDelayMs = 20;
    o.endpoints = {{"cti", kCtiRequest, 0, 240, ChannelKind::kCti, fault},
                   {"ivr", kIvrRequest, 0, 120, ChannelKind::kIvr, fault}};
    std::string error;
    ASSERT_EQ(server_.Start(o, &error), 0) << error;
    cti_ = server_.Port(0);
    ivr_ = server_.Port(1);
  }
  Server server_;
  int cti_ = 0;
  int ivr_ = 0;
};

// Header, declared length and body of a whole reply.
void ExpectReply(const std::string& reply, const char* prefix, int channels) {
  ASSERT_GE(reply.size(), 10u);
  EXPECT_EQ(reply.substr(0, 5), prefix);
  std::string field = reply.substr(5, 5);
  // The length field is blank-padded: leading blanks are skipped, the rest must be digits, and its
  // value must equal the bytes after the header.
  size_t digits = field.find_first_not_of(' ');
  ASSERT_NE(digits, std::string::npos);
  ASSERT_TRUE(IsNumber(field.substr(digits))) << field;
  EXPECT_EQ(std::stoul(field.substr(digits)), reply.size() - 10) << "declared = sent";
  ExpectWellFormedBody(reply.substr(10), channels);
}

TEST_F(ServerTest, AnswersEachPortItsOwnRequest) {
  Start();
  bool closed = false;
  std::string cti = Joined(Exchange(cti_, kCtiRequest, 5, &closed));
  EXPECT_TRUE(closed) << "one reply per connection";
  ExpectReply(cti, "S9102", 240);

  std::string ivr = Joined(Exchange(ivr_, kIvrRequest, 5, &closed, /*twoPieces=*/true));
  EXPECT_TRUE(closed);
  ExpectReply(ivr, "S9002", 120);

  // The other port's request is not this port's business.
  EXPECT_EQ(Joined(Exchange(ivr_, kCtiRequest, 5, &closed)), "");
  EXPECT_TRUE(closed);
  // Two, not three: a wrong request is never counted.
  EXPECT_EQ(server_.Served(), 2);
}

TEST_F(ServerTest, FaultNoLengthSendsABlankLengthFieldAndCloses) {
  Start(Fault::kNoLength);
  bool closed = false;
  EXPECT_EQ(Joined(Exchange(cti_, kCtiRequest, 5, &closed)), "S9102     ");
  EXPECT_TRUE(closed);
}

TEST_F(ServerTest, FaultCloseEndsTheConnectionWithoutAByte) {
  Start(Fault::kClose);
  bool closed = false;
  auto t0 = Clock::now();
  EXPECT_EQ(Joined(Exchange(ivr_, kIvrRequest, 5, &closed)), "");
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 1.0);
}

TEST_F(ServerTest, FaultSplitSendsTheBodyInTwoPiecesWithAPause) {
  Start(Fault::kSplit);
  bool closed = false;
  std::vector<Chunk> chunks = Exchange(cti_, kCtiRequest, 5, &closed);
  ASSERT_TRUE(closed);
  std::string all = Joined(chunks);
  ExpectReply(all, "S9102", 240);
  // What arrived before the pause is the header and the first half of the body.
  std::string early;
  for (const Chunk& c : chunks) {
    // The pause is 400 ms, so chunks arriving within 0.2 s of the first belong to the first send,
    // which is 10 + half the body; the last chunk comes at least 0.35 s later.
    if (c.at < chunks.front().at + 0.2) early += c.data;
  }
  EXPECT_EQ(early.size(), 10 + (all.size() - 10) / 2);
  EXPECT_GE(chunks.back().at - chunks.front().at, 0.35);
}

TEST_F(ServerTest, FaultNoReplyHoldsTheConnectionSilently) {
  Start(Fault::kNoReply);
  bool closed = false;
  // The 0.8 s limit ends before the 1.5 s hold, so the connection must still be open.
  EXPECT_EQ(Joined(Exchange(cti_, kCtiRequest, 0.8, &closed)), "");
  EXPECT_FALSE(closed) << "still open, still silent";
  // The hold (1.5 s here) ends with a close, still without a byte.
  EXPECT_EQ(Joined(Exchange(ivr_, kIvrRequest, 5, &closed)), "");
  EXPECT_TRUE(closed);
}

// The declared length of a reply's header; -1 when the field holds no number.
long Declared(const std::string& reply) {
  // -1 for a reply shorter than the header or a field that is blank or not all digits.
  if (reply.size() < 10) return -1;
  std::string field = reply.substr(5, 5);
  size_t digits = field.find_first_not_of(' ');
  if (digits == std::string::npos || !IsNumber(field.substr(digits))) return -1;
  return std::stol(field.substr(digits));
}

// Both send the first half of what the header declares; one then closes, the other falls
// silent for the hold (1.5 s here) before it closes.
TEST_F(ServerTest, FaultsShortAndStallSendHalfTheDeclaredBody) {
  for (Fault fault : {Fault::kShort, Fault::kStall}) {
    SCOPED_TRACE(FaultName(fault));
    // A server of its own per fault, with one endpoint and a 1.5 s hold.
    Server server;
    ServerOptions o;
    o.holdMs = 1500;
    o.endpoints = {{"cti", kCtiRequest, 0, 240, ChannelKind::kCti, fault}};
    std::string error;
    ASSERT_EQ(server.Start(o, &error), 0) << error;
    bool closed = false;
    std::string got = Joined(Exchange(server.Port(0), kCtiRequest, 0.8, &closed));
    EXPECT_EQ(closed, fault == Fault::kShort);
    ASSERT_GE(got.size(), 10u);
    EXPECT_EQ(got.substr(0, 5), "S9102");
    const long declared = Declared(got);
    ASSERT_GT(declared, 240 * 5);
    // Serve sends 10 + (reply - 10) / 2 bytes, which is 10 + declared / 2 with integer division.
    EXPECT_EQ(got.size(), 10u + static_cast<size_t>(declared) / 2);
    EXPECT_EQ(got[10], '1') << "the body starts with the first channel";
    if (fault == Fault::kStall) {
      // The second exchange waits out the hold and gets the same half, then the close.
      EXPECT_EQ(Joined(Exchange(server.Port(0), kCtiRequest, 5, &closed)).size(), got.size());
      EXPECT_TRUE(closed) << "the hold ends with a close";
    }
  }
}

// One byte per pause (20 ms here) after the header: within a second far less than the body
// comes, and what comes is the start of a whole reply.
TEST_F(ServerTest, FaultTrickleSendsTheBodyAByteAtATime) {
  Start(Fault::kTrickle);
  bool closed = false;
  std::string got = Joined(Exchange(ivr_, kIvrRequest, 1.0, &closed));
  EXPECT_FALSE(closed);
  ASSERT_GT(got.size(), 10u);
  EXPECT_EQ(got.substr(0, 5), "S9002");
  const long declared = Declared(got);
  ASSERT_GT(declared, 120 * 5);
  // Never faster than the pauses allow: 50 in a second, and a few for a slow clock tick.
  EXPECT_LE(got.size() - 10, 60u);
  EXPECT_EQ(got.substr(10, 2), "1~");
  // The server notices the poller has gone and stops; Stop does not wait for the trickle.
  auto t0 = Clock::now();
  server_.Stop();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 1.0);
}

// The header too comes a byte per pause (20 ms here): in a tenth of a second only part of it.
TEST_F(ServerTest, FaultTrickleHeaderSendsTheHeaderAByteAtATime) {
  Start(Fault::kTrickleHeader);
  bool closed = false;
  // 0.1 s at 20 ms per byte allows about five bytes: at least one, fewer than the ten in the
  // header.
  std::string got = Joined(Exchange(ivr_, kIvrRequest, 0.1, &closed));
  EXPECT_FALSE(closed);
  ASSERT_GE(got.size(), 1u);
  EXPECT_LT(got.size(), 10u) << got;
  // Whatever did arrive must be the start of "S9002".
  EXPECT_EQ(std::string("S9002").compare(0, std::min<size_t>(got.size(), 5), got.substr(0, 5)), 0) << got;
}

TEST_F(ServerTest, StopEndsHeldConnections) {
  Start(Fault::kNoReply);
  int fd = Connect(cti_);
  ASSERT_GE(fd, 0);
  send(fd, kCtiRequest, 10, MSG_NOSIGNAL);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto t0 = Clock::now();
  // Stop wakes HoldSilently through the stop pipe; Serve returns and the connection thread closes
  // the descriptor.
  server_.Stop();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 1.0);
  char b;
  // recv returning 0 shows the server closed the connection.
  EXPECT_EQ(recv(fd, &b, 1, 0), 0);
  close(fd);
}

TEST(SimOptionsTest, ParsesPortsChannelsAndFaults) {
  ServerOptions o;
  std::string error;
  // Without arguments, the defaults apply.
  ASSERT_EQ(ParseOptions({}, &o, &error), 0);
  ASSERT_EQ(o.endpoints.size(), 2u);
  EXPECT_EQ(o.endpoints[0].port, 59401);
  EXPECT_EQ(o.endpoints[0].request, "S910210000");
  EXPECT_EQ(o.endpoints[0].channels, 240);
  EXPECT_EQ(o.endpoints[1].port, 59402);
  EXPECT_EQ(o.endpoints[1].request, "S900210000");
  EXPECT_EQ(o.endpoints[1].channels, 120);
  EXPECT_EQ(o.bindAddress, "127.0.0.1");

  // o is reused, but every successful call overwrites it completely.
  ASSERT_EQ(ParseOptions({"--cti-port", "off", "--ivr-port", "0", "--fault", "split",
                          "--ivr-channels", "300", "--seed", "9"},
                         &o, &error), 0);
  ASSERT_EQ(o.endpoints.size(), 1u);
  EXPECT_EQ(o.endpoints[0].name, "ivr");
  EXPECT_EQ(o.endpoints[0].port, 0);
  EXPECT_EQ(o.endpoints[0].channels, 300);
  EXPECT_EQ(o.endpoints[0].fault, Fault::kSplit);
  EXPECT_EQ(o.seed, 9u);

  // --fault sets both ports, then --ivr-fault overrides IVR alone.
  ASSERT_EQ(ParseOptions({"--fault", "no-reply", "--ivr-fault", "none"}, &o, &error), 0);
  EXPECT_EQ(o.endpoints[0].fault, Fault::kNoReply);
  EXPECT_EQ(o.endpoints[1].fault, Fault::kNone);

  ASSERT_EQ(ParseOptions({"--cti-fault", "trickle", "--ivr-fault", "stall", "--trickle-delay", "50"},
                         &o, &error), 0);
  EXPECT_EQ(o.endpoints[0].fault, Fault::kTrickle);
  EXPECT_EQ(o.endpoints[1].fault, Fault::kStall);
  EXPECT_EQ(o.trickleDelayMs, 50);
  ASSERT_EQ(ParseOptions({"--fault", "short"}, &o, &error), 0);
  // With both ports on, endpoints[1] is IVR.
  EXPECT_EQ(o.endpoints[1].fault, Fault::kShort);

  EXPECT_EQ(ParseOptions({"--help"}, &o, &error), 1);
  // In order: a port above 65535, a non-number, an unknown mode, too many channels, a missing
  // value, an unknown option, both ports off, a hold below 1, and a negative delay.
  const std::vector<std::vector<std::string>> bad = {
      {"--cti-port", "65536"}, {"--cti-port", "x"}, {"--fault", "sometimes"},
      {"--cti-channels", "2001"}, {"--cti-port"}, {"--bogus", "1"},
      {"--cti-port", "off", "--ivr-port", "off"}, {"--mean-hold", "0"},
      {"--trickle-delay", "-1"}};
  for (const auto& args : bad) {
    EXPECT_EQ(ParseOptions(args, &o, &error), 2) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(SimProcessTest, PrintsItsPortsServesAndStopsOnSigterm) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // The child sends its stdout into the pipe and runs the built binary with both ports on any free
  // port; the parent reads until "ready", waiting at most 10 s for each read.
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl(CHANSTAT_SIM_BINARY, "chanstat-sim", "--cti-port", "0", "--ivr-port", "0", "--seed",
          "5", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[512];
  while (text.find("ready\n") == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 10000), 0) << text;
    ssize_t n = read(out[0], buf, sizeof buf);
    ASSERT_GT(n, 0) << text;
    text.append(buf, static_cast<size_t>(n));
  }
  int ctiPort = 0, ivrPort = 0;
  size_t at = text.find("cti 127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << text;
  ctiPort = std::atoi(text.c_str() + at + 14);
  at = text.find("ivr 127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << text;
  ivrPort = std::atoi(text.c_str() + at + 14);
  EXPECT_NE(text.find("request S910210000, 240 channels"), std::string::npos) << text;

  bool closed = false;
  ExpectReply(Joined(Exchange(ctiPort, kCtiRequest, 5, &closed)), "S9102", 240);
  ExpectReply(Joined(Exchange(ivrPort, kIvrRequest, 5, &closed)), "S9002", 120);

  // The simulator takes SIGTERM through sigwait and must exit with status 0.
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  EXPECT_NE(text.find("stopped after 2 exchanges"), std::string::npos) << text;
}

TEST(SimProcessTest, HelpAndBadOptions) {
  struct Case {
    std::vector<const char*> args;
    int exit;
    const char* says;  // on stdout for --help, stderr otherwise
  };
  const Case cases[] = {
      {{"--help"}, 0, "--fault MODE"},
      {{"--fault", "sometimes"}, 2, "bad value for --fault"},
      {{"--cti-port", "1", "--bind", "not-an-address"}, 1, "cannot listen"},
  };
  for (const Case& c : cases) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      // execv needs a mutable argv that starts with the program name and ends with a null pointer.
      std::vector<char*> argv{const_cast<char*>("chanstat-sim")};
      for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
      argv.push_back(nullptr);
      execv(CHANSTAT_SIM_BINARY, argv.data());
      _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit) << c.args[0];
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace chanstat

TEST(SilentSpellTest, TheLastSecondsOfEveryPeriod) {
  const struct {
    std::int64_t ms;
    int every, forSec;
    bool silent;
  } cases[] = {
      {0, 60, 20, false},      {39999, 60, 20, false}, {40000, 60, 20, true},  {59999, 60, 20, true},
      {60000, 60, 20, false},  {100000, 60, 20, true}, {100000, 0, 20, false}, {100000, 60, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chanstat::SilentAt(c.ms, c.every, c.forSec), c.silent) << c.ms << " " << c.every << "/" << c.forSec;
  }
}

TEST(SilentSpellTest, OptionsGoTogetherAndTheSpellIsShorterThanItsPeriod) {
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"--silent-every", "120", "--silent-for", "30"}, 0},
      {{"--silent-every", "120"}, 2},
      {{"--silent-for", "30"}, 2},
      {{"--silent-every", "30", "--silent-for", "30"}, 2},
      {{"--silent-every", "0", "--silent-for", "0"}, 2},
  };
  for (const auto& c : cases) {
    chanstat::ServerOptions o;
    std::string error;
    EXPECT_EQ(chanstat::ParseOptions(c.args, &o, &error), c.code) << c.args[0] << " " << error;
    if (c.code == 0) {
      EXPECT_EQ(o.silentEverySec, 120);
      EXPECT_EQ(o.silentForSec, 30);
    }
  }
}
