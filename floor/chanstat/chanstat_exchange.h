// One exchange with the channel-status server: connect, send the 10-byte request, read the
// 10-byte header and the body it announces, close. Runs on a worker thread; it touches no
// console state and writes no log lines, the caller turns the outcome into log lines and a
// parse on the GUI thread.
//
// Every wait is bounded by the time-out: the connect (non-blocking, then poll), the header and
// the body. Header and body each get one deadline, the time-out counted from the start of
// their read, however many pieces they come in, so a server that trickles cannot hold a poll
// longer than that. Header and body are read whole even when TCP
// delivers them in pieces; a body announced longer than the buffer is read up to the buffer
// and the rest left unread.
#pragma once

#include <atomic>
#include <string>

namespace vantrik {

struct ChanstatRequest {
  std::string host;          // CP949/ASCII host name or address
  int port = 0;
  std::string request;       // sent as it is, no terminator
  int pauseAfterSendMs = 0;  // the CTI poll waits 500 ms before looking for the reply
  int bodyLimit = 0;         // largest body the buffer takes (buffer size - 1)
  int timeoutMs = 5000;
};

enum class ChanstatOutcome {
  kConnectFailed,  // connect refused, unreachable, name unknown or not within the time-out
  kNotConnected,   // the connection was gone by the time the request went out
  kTimeout,        // no reply byte within the time-out
  kReadError,      // the header broke off, or the exchange was cancelled
  kShortBody,      // header complete, but the body ended before its declared length: the
                   // deadline passed, the server closed or the connection failed
  kReply,          // header and body complete
};

struct ChanstatResult {
  ChanstatOutcome outcome = ChanstatOutcome::kConnectFailed;
  std::string error;   // words for kConnectFailed, kReadError and kShortBody
  std::string header;  // the header bytes as read (10 for a reply or a short body)
  std::string body;    // kReply: exactly min(declared length, bodyLimit) bytes;
                       // kShortBody: the bytes that arrived before the body ended
};

// `cancel` (may be null) ends the waits early when set, for a program that is closing; the
// outcome is then kReadError or kConnectFailed with the words "cancelled".
ChanstatResult ChanstatExchange(const ChanstatRequest& req, const std::atomic<bool>* cancel);

}  // namespace vantrik
