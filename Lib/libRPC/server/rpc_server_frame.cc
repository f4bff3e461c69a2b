// Framing of received bytes into messages.
#include "rpc_server_frame.h"

#include "rpc_session.h"
#include "rpc_wire.h"

namespace rpcserver {

FrameReader::Outcome FrameReader::Next(std::string* psMessage) {
  if (m_bBroken) return kBadLength;
  // Handed-out bytes are dropped in bulk, not per message, so that a burst of small messages
  // is not copied over and over.
  if (m_nStart > 0 && (m_nStart >= m_strBuffer.size() || m_nStart > 65536)) {
    m_strBuffer.erase(0, m_nStart);
    m_nStart = 0;
  }
  size_t nAvailable = m_strBuffer.size() - m_nStart;
  if (nAvailable < static_cast<size_t>(rpc::kHeaderSize)) return kNeedMore;
  const char* p = m_strBuffer.data() + m_nStart;
  if (rpc::GetU16(p) != rpc::kSTX) {
    m_nStart += rpc::kHeaderSize;
    return kBadSTX;
  }
  int nBody = static_cast<int>(rpc::GetU32(p + 20));
  if (nBody < 0 || nBody > rpc::kMaxBodyLength) {
    m_bBroken = true;
    m_nBadLength = nBody;
    m_strBuffer.clear();
    m_nStart = 0;
    return kBadLength;
  }
  size_t nTotal = static_cast<size_t>(rpc::kHeaderSize) + static_cast<size_t>(nBody);
  if (nAvailable < nTotal) return kNeedMore;
  psMessage->assign(p, nTotal);
  m_nStart += nTotal;
  return kMessage;
}

}  // namespace rpcserver
