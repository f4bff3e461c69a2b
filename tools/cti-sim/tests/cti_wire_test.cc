// The simulator as bytes on the wire, read by a client of its own with nothing of the RPC
// library: OnRing carries the five parameters the interface declares, in their order, with the
// caller's number and the number dialled the scenario (or the live caller) gave; the events a
// command causes follow its answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "clock.h"
#include "sim_test_util.h"

namespace {

struct WireParam {
  std::string strName;
  int nType = 0;
  std::string strValue;
  bool operator==(const WireParam&) const = default;
};
std::ostream& operator<<(std::ostream& out, const WireParam& p) {
  return out << p.strName << "/" << p.nType << "/[" << p.strValue << "]";
}

void PutU16(std::string* ps, unsigned n) {
  ps->push_back(static_cast<char>(n >> 8));
  ps->push_back(static_cast<char>(n));
}
void PutU32(std::string* ps, std::uint32_t n) {
  for (int nShift = 24; nShift >= 0; nShift -= 8) ps->push_back(static_cast<char>(n >> nShift));
}
std::uint32_t GetU32(const std::string& s, size_t nAt) {
  std::uint32_t n = 0;
  for (size_t i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(s[nAt + i]);
  return n;
}
unsigned GetU16(const std::string& s, size_t nAt) {
  return (static_cast<unsigned char>(s[nAt]) << 8) | static_cast<unsigned char>(s[nAt + 1]);
}

// A method call with text inputs, as the message format lays it out.
std::string MethodCall(int nTransaction, const std::string& strMethod,
                       const std::vector<std::pair<std::string, std::string>>& inputs) {
  std::string strBody;
  PutU16(&strBody, static_cast<unsigned>(strMethod.size()));
  strBody += strMethod;
  PutU16(&strBody, static_cast<unsigned>(inputs.size()));
  for (const auto& p : inputs) {
    PutU16(&strBody, static_cast<unsigned>(p.first.size()));
    strBody += p.first;
    strBody.push_back(8);  // string
    PutU32(&strBody, static_cast<std::uint32_t>(p.second.size()));
    strBody += p.second;
  }
  std::string strMessage;
  PutU16(&strMessage, 3);
  PutU32(&strMessage, 0);
  PutU32(&strMessage, 1001000);
  strMessage += "MC";
  PutU32(&strMessage, static_cast<std::uint32_t>(nTransaction));
  PutU32(&strMessage, 0);
  PutU32(&strMessage, static_cast<std::uint32_t>(strBody.size()));
  return strMessage + strBody;
}

class RawClient {
 public:
  explicit RawClient(int nPort) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sAddress{};
    sAddress.sin_family = AF_INET;
    sAddress.sin_port = htons(static_cast<std::uint16_t>(nPort));
    sAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_bConnected = connect(m_fd, reinterpret_cast<sockaddr*>(&sAddress), sizeof sAddress) == 0;
  }
  ~RawClient() { close(m_fd); }
  bool Send(const std::string& strBytes) {
    return send(m_fd, strBytes.data(), strBytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(strBytes.size());
  }
  // The next message as its class and kind and its name ("MR Answer", "EF OnHangup"); empty
  // when none came within a few seconds.
  std::string NextMessage() {
    std::string strMessage;
    if (!ReadMessage(&strMessage) || strMessage.size() < 26) return "";
    unsigned nName = GetU16(strMessage, 24);
    return strMessage.substr(10, 2) + " " + strMessage.substr(26, nName);
  }
  // The parameters of the next event of that name, read from the bytes; false when none came
  // within a few seconds or its body does not add up.
  bool NextEvent(const std::string& strEvent, std::vector<WireParam>* psParams) {
    for (;;) {
      std::string strMessage;
      if (!ReadMessage(&strMessage)) return false;
      if (strMessage.substr(10, 2) != "EF") continue;
      size_t nAt = 24;
      unsigned nName = GetU16(strMessage, nAt);
      if (strMessage.compare(nAt + 2, nName, strEvent) != 0 || nName != strEvent.size()) continue;
      nAt += 2 + nName;
      unsigned nCount = GetU16(strMessage, nAt);
      nAt += 2;
      psParams->clear();
      for (unsigned i = 0; i < nCount; ++i) {
        if (nAt + 2 > strMessage.size()) return false;
        WireParam p;
        unsigned nLength = GetU16(strMessage, nAt);
        p.strName = strMessage.substr(nAt + 2, nLength);
        nAt += 2 + nLength;
        if (nAt + 5 > strMessage.size()) return false;
        p.nType = static_cast<unsigned char>(strMessage[nAt]);
        std::uint32_t nValue = GetU32(strMessage, nAt + 1);
        nAt += 5;
        if (nAt + nValue > strMessage.size()) return false;
        p.strValue = strMessage.substr(nAt, nValue);
        nAt += nValue;
        psParams->push_back(p);
      }
      return nAt == strMessage.size();
    }
  }
  bool m_bConnected = false;

 private:
  bool ReadMessage(std::string* psMessage) {
    while (m_strBuffer.size() < 24 || m_strBuffer.size() < 24 + GetU32(m_strBuffer, 20)) {
      pollfd sPoll{m_fd, POLLIN, 0};
      if (poll(&sPoll, 1, 5000) <= 0) return false;
      char szBuffer[4096];
      ssize_t n = recv(m_fd, szBuffer, sizeof szBuffer, 0);
      if (n <= 0) return false;
      m_strBuffer.append(szBuffer, static_cast<size_t>(n));
    }
    size_t nLength = 24 + GetU32(m_strBuffer, 20);
    *psMessage = m_strBuffer.substr(0, nLength);
    m_strBuffer.erase(0, nLength);
    return true;
  }
  int m_fd = -1;
  std::string m_strBuffer;
};

std::vector<WireParam> Ring(const std::string& strCallId, const std::string& strAni, const std::string& strDnis,
                            const std::string& strUserData) {
  return {{"strCallID", 8, strCallId},
          {"strANI", 8, strAni},
          {"strDNIS", 8, strDnis},
          {"strUserData", 8, strUserData},
          {"vCallAttachedData", 9, ""}};
}

TEST(RingBytesTest, AScriptedRingCarriesTheCallersNumberAndTheNumberDialled) {
  auto sim = simtest::StartSimulator(
      "agent a1 1 A G1 N 3001\n"
      "ring a1 0 C-9 0212345678 080-1588 \"홍길동~VIP\"\n");
  RawClient client(sim->GetPort());
  ASSERT_TRUE(client.m_bConnected);
  ASSERT_TRUE(client.Send(MethodCall(1, "Login", {{"strID", "a1"}, {"strPassword", "1"}, {"strExtension", ""}})));
  std::vector<WireParam> params;
  ASSERT_TRUE(client.NextEvent("OnRing", &params));
  EXPECT_EQ(params, Ring("C-9", "0212345678", "080-1588", simtest::Cp949("홍길동~VIP")));
}

TEST(RingBytesTest, ALiveCallOfferedToAPersonCarriesItsCallersNumber) {
  simtest::FakeClockGuard guard;
  ctisim::Options sOptions;
  sOptions.nLiveAgents = 1;
  auto sim = simtest::StartSimulator("agent a1 1 A G1 N 3001\n", sOptions);
  {
    RawClient client(sim->GetPort());
    ASSERT_TRUE(client.m_bConnected);
    ASSERT_TRUE(client.Send(MethodCall(1, "Login", {{"strID", "a1"}, {"strPassword", "1"}, {"strExtension", "3101"}})));
    ASSERT_TRUE(client.Send(MethodCall(2, "ChangeState", {{"strStateCode", "3"}})));
    std::vector<WireParam> params;
    ASSERT_TRUE(client.NextEvent("OnChangeState", &params));
    guard.clock.Advance(4000);
    ASSERT_TRUE(client.NextEvent("OnRing", &params));
    ASSERT_EQ(params.size(), 5u);
    const std::string strAni = params[1].strValue;
    EXPECT_GE(strAni.size(), 10u);
    EXPECT_EQ(strAni.find_first_not_of("0123456789"), std::string::npos) << strAni;
    // The caller's data ends with the same number: "name~grade~number".
    const std::string strData = params[3].strValue;
    ASSERT_GT(strData.size(), strAni.size());
    EXPECT_EQ(strData.substr(strData.size() - strAni.size() - 1), "~" + strAni);
    EXPECT_EQ(params, Ring("P3101-0001", strAni, "1588", strData));
  }
  sim->Stop();
}

// The events a command causes come ahead of its answer: the control reads them while it waits
// for the answer and hands them to its host with it, not a timer tick later.
TEST(WireOrderTest, TheEventsACommandCausesComeAheadOfItsAnswer) {
  auto sim = simtest::StartSimulator(
      "agent a1 1 A G1 N 3001\n"
      "ring a1 0 C1 0212345678 1588 x\n");
  RawClient client(sim->GetPort());
  ASSERT_TRUE(client.m_bConnected);
  ASSERT_TRUE(client.Send(MethodCall(1, "Login", {{"strID", "a1"}, {"strPassword", "1"}, {"strExtension", ""}})));
  std::vector<WireParam> params;
  ASSERT_TRUE(client.NextEvent("OnRing", &params));
  struct Step {
    std::string strMethod;
    std::vector<std::pair<std::string, std::string>> inputs;
    std::vector<std::string> messages;
  } kSteps[] = {
      {"Answer", {}, {"EF OnChangeState", "MR Answer"}},
      {"Hangup", {}, {"EF OnHangup", "EF OnChangeState", "MR Hangup"}},
      {"MakeCallEx", {{"strTarget", "0212345678"}}, {"EF OnChangeState", "MR MakeCallEx"}},
      {"ChangeState", {{"strStateCode", "11"}}, {"EF OnChangeState", "MR ChangeState"}},
      {"TransferEx", {{"strTarget", "3002"}}, {"EF OnHangup", "MR TransferEx"}},  // the break stays
      {"Mute", {}, {"MR Mute"}},
  };
  int nTransaction = 2;
  for (const Step& step : kSteps) {
    ASSERT_TRUE(client.Send(MethodCall(nTransaction++, step.strMethod, step.inputs)));
    std::vector<std::string> seen;
    for (size_t i = 0; i < step.messages.size(); ++i) seen.push_back(client.NextMessage());
    EXPECT_EQ(seen, step.messages) << step.strMethod;
  }
}

}  // namespace
