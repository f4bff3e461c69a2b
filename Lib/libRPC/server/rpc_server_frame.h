// Cuts the byte stream of one client into whole messages.
//
// Bytes arrive in any pieces; a message is handed out only once its 24-byte header and its whole
// body are in. A header whose STX is not 3 is skipped (its 24 bytes only, as the client session
// does) and reported; a body length that is negative or above rpc::kMaxBodyLength means the
// stream can no longer be framed, and the reader refuses everything after it.
#pragma once

#include <string>

namespace rpcserver {

class FrameReader {
 public:
  enum Outcome {
    kMessage = 1,    // *psMessage holds one whole message, header included
    kNeedMore = 0,   // nothing whole yet
    kBadSTX = 2,     // 24 bytes with a wrong STX were skipped; call again
    kBadLength = -1, // the stream is broken; the connection must go
  };

  void Feed(const char* lpBytes, int nLength) { m_strBuffer.append(lpBytes, static_cast<size_t>(nLength)); }
  Outcome Next(std::string* psMessage);
  // The body length of the header that broke the stream (for the log line).
  int BadLength() const { return m_nBadLength; }
  size_t Buffered() const { return m_strBuffer.size() - m_nStart; }

 private:
  std::string m_strBuffer;
  size_t m_nStart = 0;   // first byte not yet handed out
  bool m_bBroken = false;
  int m_nBadLength = 0;
};

}  // namespace rpcserver
