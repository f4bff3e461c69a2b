// The two channel polls as the floor runs them: what the CTI poll and the IVR poll send, the
// operation log lines each outcome calls for, and a channel table's texts before the first
// reply. Shared by the console's channel panels and the floor session. No widgets.
#pragma once

#include <functional>
#include <string>

#include "chanstat/chanstat_exchange.h"
#include "chanstat/chanstat_reply.h"

namespace vantrik {

// Entries 1..count := (n, 0, 0, "대기중 ...", "--No Information--").
void InitChannelTable(ChannelTable* table, int count);

// What the CTI poll and the IVR poll send and how they log.
struct PollVariant {
  bool logConnectError;      // CTI only: "@@오류1:" + error
  const char* timeoutLine;   // "@@오류1:5,QDN Read Time out" / "MON @@오류1:5,QDN Read Time out"
  const char* readErrorHead; // "@@ 오류2:" / "MON @@ 오류2:"
  bool logHeader;            // IVR only: "[회송] HEAD count : %d, Read : %s"
  const char* request;       // "S910210000" / "S900210000"
  int pauseAfterSendMs;      // 500 / 0
  int bodyLimit;             // 20240 / 10240
};
extern const PollVariant kCtiPollVariant;
extern const PollVariant kIvrPollVariant;

// The request of one poll to `port` of the server host; the poll time-out starts again at
// 5000 ms with every poll.
ChanstatRequest PollRequestFor(const PollVariant& variant, int port);

// Writes the log lines an exchange's outcome calls for (CP949 text to `log`); true when the
// body should be parsed: a whole reply, and a short body after its read-error line.
bool LogPollOutcome(const PollVariant& variant, const ChanstatResult& result,
                    const std::function<void(const std::string&)>& log);

}  // namespace vantrik
