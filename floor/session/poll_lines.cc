/*
 * Builds the two channel polls' requests and turns each poll outcome into operation-log lines plus
 * a decision whether to parse the body. The two PollVariant constants carry everything in which
 * the CTI and IVR polls differ, so both callers share one code path. PollRequestFor also writes
 * the poll time-out into the process-wide state. InitChannelTable sets a table's rows to their
 * waiting texts before any reply arrives.
 */
#include "session/poll_lines.h"

#include <QString>
#include <cstdio>

#include "settings/app_texts.h"
#include "settings/console_state.h"
#include "settings/text_cp949.h"

namespace vantrik {

const PollVariant kCtiPollVariant = {true, "@@오류1:5,QDN Read Time out", "@@ 오류2:", false,
                                     "S910210000", 500, 20240};
const PollVariant kIvrPollVariant = {false, "MON @@오류1:5,QDN Read Time out", "MON @@ 오류2:", true,
                                     "S900210000", 0, 10240};

ChanstatRequest PollRequestFor(const PollVariant& variant, int port) {
  ConsoleState& g = Globals();
  // The global time-out is reset on every poll, and the request then takes its value from there.
  g.PollTimeout = kPollTimeoutMs;
  ChanstatRequest req;
  req.host = g.ServerHost;
  req.port = port;
  req.request = variant.request;
  req.pauseAfterSendMs = variant.pauseAfterSendMs;
  req.bodyLimit = variant.bodyLimit;
  req.timeoutMs = g.PollTimeout;
  return req;
}

void InitChannelTable(ChannelTable* table, int count) {
  // Converted once on the first call and reused for every table after that.
  static const std::string state = ToCp949(QString::fromUtf8(kInitialStateText));
  // Row 0 is never written, and rows stop short of the table's size. Example: a count of 5 with a
  // table of size 4 fills rows 1 to 3.
  for (int n = 1; n <= count && n < static_cast<int>(table->size()); ++n) {
    RecReadData& e = (*table)[static_cast<std::size_t>(n)];
    e.ChannelNo = n;
    e.State = 0;
    e.Seconds = 0;
    e.StateText = state;
    e.InfoText = kInitialInfoText;
  }
}

bool LogPollOutcome(const PollVariant& variant, const ChanstatResult& result,
                    const std::function<void(const std::string&)>& log) {
  auto cp = [](const char* utf8) { return ToCp949(QString::fromUtf8(utf8)); };
  if (variant.logHeader && !result.header.empty() &&
      (result.outcome == ChanstatOutcome::kReply || result.outcome == ChanstatOutcome::kReadError ||
       result.outcome == ChanstatOutcome::kShortBody)) {
    // The logged text stops at the first NUL, while the count is the header's full size including
    // anything after it.
    std::string header = result.header.substr(0, result.header.find('\0'));
    char count[32];
    std::snprintf(count, sizeof count, "%d", static_cast<int>(result.header.size()));
    log(cp("[회송] HEAD count : ") + count + ", Read : " + header);
  }
  switch (result.outcome) {
    case ChanstatOutcome::kConnectFailed:
      if (variant.logConnectError) log(cp("@@오류1:") + result.error);
      return false;
    case ChanstatOutcome::kNotConnected:
      return false;
    case ChanstatOutcome::kTimeout:
      log(cp(variant.timeoutLine));
      return false;
    case ChanstatOutcome::kReadError:
      log(cp(variant.readErrorHead) + result.error);
      return false;
    case ChanstatOutcome::kShortBody:
      // The poll's single read shows whatever it was given; the line still tells that the
      // server sent less than it announced.
      log(cp(variant.readErrorHead) + result.error);
      // Unlike a read error, a short body is still parsed, so the channel rows the server did send
      // are shown.
      return true;
    case ChanstatOutcome::kReply:
      return true;
  }
  // Reached only for a value outside the listed outcomes, which is then treated as nothing to
  // parse.
  return false;
}

}  // namespace vantrik
