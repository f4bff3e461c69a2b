// Firing events, collecting their acknowledgements, raw bytes and closing clients.
#include <chrono>
#include <cstdlib>

#include "rpc_internal.h"
#include "rpc_server_impl.h"

namespace rpcserver {

// Returns the new transaction id, which is greater than 0, or an error code. One packed message
// with one transaction id goes to each targeted client. Each target records the event's name under
// that id, so the matching ack can report the name.
int CLibRPC_Server::FireEvent(int nClientId, const char* lpEventName, Params* psIn, int nResult,
                              bool bAheadOfReply) {
  RPC_ASSERT(lpEventName != NULL);
  Impl* p = m_pImpl.get();
  if (p->psFormat == nullptr || rpc::FindEvent(p->psFormat, lpEventName) == nullptr) return RPC_ERR_NO_EVENT;
  std::unique_lock<std::mutex> lock(p->mutex);
  // kAllClients needs at least one client in the table; any other id must be present in it.
  if (nClientId == kAllClients ? p->clients.empty() : p->clients.count(nClientId) == 0) return RPC_ERR_NO_CLIENT_SOCKET;
  // Incremented under the mutex, so ids strictly increase across threads and the first event gets
  // 1.
  int nTransactionId = ++p->nEventTransaction;
  int nLength = 0;
  char* lpMessage = libRPC_Message_PackEvent(nullptr, 'F', lpEventName, psIn, nTransactionId, nResult, &nLength);
  if (lpMessage == nullptr) return RPC_ERR_TOO_BIG;
  // The handler's reply is queued when the handler returns: what is queued now goes before it.
  bool bStage = !bAheadOfReply && p->bInHandler && std::this_thread::get_id() == p->loopThread;
  for (auto& entry : p->clients) {
    Client* psClient = entry.second.get();
    if (nClientId != kAllClients && entry.first != nClientId) continue;
    psClient->pendingEvents[nTransactionId] = lpEventName;
    if (bStage)
      p->staged.emplace_back(entry.first, std::string(lpMessage, static_cast<size_t>(nLength)));
    else
      p->QueueLocked(psClient, lpMessage, nLength);
  }
  lock.unlock();
  std::free(lpMessage);
  // Staged messages are queued by HandleRequest on the loop thread itself, so no wake is needed
  // for them.
  if (!bStage) p->Wake();
  return nTransactionId;
}

// Does not block. It returns 1 with the oldest ack, or 0 when the queue is empty.
int CLibRPC_Server::TakeAck(EventAck* psAck) {
  RPC_ASSERT(psAck != NULL);
  std::lock_guard<std::mutex> lock(m_pImpl->mutex);
  if (m_pImpl->acks.empty()) return 0;
  *psAck = m_pImpl->acks.front();
  m_pImpl->acks.pop_front();
  return 1;
}

// Without a running loop thread, this drives Pump on the calling thread until an ack arrives or
// time runs out. With a loop thread, it waits on cvAck instead. It returns 1 with an ack or 0 on
// timeout.
int CLibRPC_Server::WaitAck(EventAck* psAck, int nTimeoutMs) {
  RPC_ASSERT(psAck != NULL);
  auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
  if (!m_pImpl->bRunning) {
    while (TakeAck(psAck) == 0) {
      auto tNow = std::chrono::steady_clock::now();
      if (tNow >= tEnd) return 0;
      // The + 1 keeps a remainder under 1 ms from rounding down to a 0 ms Pump; for example, 0.4
      // ms left becomes 0 + 1 = 1.
      Pump(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - tNow).count()) + 1);
    }
    return 1;
  }
  std::unique_lock<std::mutex> lock(m_pImpl->mutex);
  // The predicate covers spurious wakeups and also an ack that was queued before the wait began.
  if (!m_pImpl->cvAck.wait_until(lock, tEnd, [this] { return !m_pImpl->acks.empty(); })) return 0;
  *psAck = m_pImpl->acks.front();
  m_pImpl->acks.pop_front();
  return 1;
}

int CLibRPC_Server::SendRaw(int nClientId, const char* lpBytes, int nLength) {
  RPC_ASSERT(lpBytes != NULL);
  Impl* p = m_pImpl.get();
  {
    std::lock_guard<std::mutex> lock(p->mutex);
    auto it = p->clients.find(nClientId);
    if (it == p->clients.end()) return RPC_ERR_NO_CLIENT_SOCKET;
    // Staged under the same rule as FireEvent, but with no option to go ahead, so raw bytes sent
    // from a handler always follow its reply.
    bool bStage = p->bInHandler && std::this_thread::get_id() == p->loopThread;
    if (bStage)
      p->staged.emplace_back(nClientId, std::string(lpBytes, static_cast<size_t>(nLength)));
    else
      p->QueueLocked(it->second.get(), lpBytes, nLength);
  }
  p->Wake();
  return RPC_OK;
}

int CLibRPC_Server::CloseClient(int nClientId) {
  Impl* p = m_pImpl.get();
  {
    std::lock_guard<std::mutex> lock(p->mutex);
    auto it = p->clients.find(nClientId);
    if (it == p->clients.end()) return RPC_ERR_NO_CLIENT_SOCKET;
    // Only marks the client and returns at once. The socket is closed later by the loop thread.
    it->second->bClosing = true;
  }
  p->Wake();
  return RPC_OK;
}

std::vector<int> CLibRPC_Server::GetClients() const {
  std::vector<int> ids;
  std::lock_guard<std::mutex> lock(m_pImpl->mutex);
  for (auto& entry : m_pImpl->clients)
    if (!entry.second->bClosing) ids.push_back(entry.first);
  return ids;
}

}  // namespace rpcserver
