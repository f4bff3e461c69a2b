// The serving end's set-up, listener and poll loop.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "rpc_internal.h"
#include "rpc_server_impl.h"

namespace rpcserver {

namespace {

// A failed F_GETFL leaves the socket's flags untouched rather than writing bad ones; callers go on
// either way.
void SetNonBlocking(int nSocket) {
  int nFlags = fcntl(nSocket, F_GETFL, 0);
  if (nFlags >= 0) fcntl(nSocket, F_SETFL, nFlags | O_NONBLOCK);
}

// Leaves the text empty for families other than IPv4 and IPv6.
void AddressText(const sockaddr_storage& sAddress, char* lpText, size_t nSize) {
  lpText[0] = '\0';
  if (sAddress.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(sAddress).sin_addr, lpText, static_cast<socklen_t>(nSize));
  } else if (sAddress.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(sAddress).sin6_addr, lpText,
              static_cast<socklen_t>(nSize));
  }
}

// Returns a bound, listening, non-blocking socket for the first getaddrinfo result that binds, or
// -1. A null address with AI_PASSIVE means the wildcard of the requested family.
int OpenListener(const char* lpAddress, int nPort, int nFamily) {
  addrinfo sHints{};
  sHints.ai_family = nFamily;
  sHints.ai_socktype = SOCK_STREAM;
  // The numeric flags keep getaddrinfo from doing any name lookup, so a host name fails instead of
  // being resolved.
  sHints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  char szPort[16];
  std::snprintf(szPort, sizeof szPort, "%d", nPort);
  addrinfo* psFound = nullptr;
  if (getaddrinfo(lpAddress, szPort, &sHints, &psFound) != 0) return -1;
  int nSocket = -1;
  // The loop stops at the first socket that survives bind and listen; a failed one is closed and
  // reset to -1, so the next result is tried.
  for (addrinfo* a = psFound; a != nullptr && nSocket < 0; a = a->ai_next) {
    nSocket = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (nSocket < 0) continue;
    int nOn = 1;
    // Lets a restarted server bind a port whose earlier connections are still in TIME_WAIT.
    setsockopt(nSocket, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
    if (a->ai_family == AF_INET6 && lpAddress == nullptr) {
      int nOff = 0;  // the wildcard serves both families
      setsockopt(nSocket, IPPROTO_IPV6, IPV6_V6ONLY, &nOff, sizeof nOff);
    }
    // Up to 64 connections may wait in the backlog for Accept.
    if (bind(nSocket, a->ai_addr, a->ai_addrlen) != 0 || listen(nSocket, 64) != 0) {
      close(nSocket);
      nSocket = -1;
    }
  }
  freeaddrinfo(psFound);
  if (nSocket >= 0) SetNonBlocking(nSocket);
  return nSocket;
}

}  // namespace

CLibRPC_Server::Impl::~Impl() {
  for (auto& entry : clients) close(entry.second->nSocket);
  if (nListenSocket >= 0) close(nListenSocket);
  if (nWakeSocket >= 0) close(nWakeSocket);
  if (psFormat != nullptr) libRPC_DestroyIFFormat(psFormat);
}

CLibRPC_Server::CLibRPC_Server() : m_pImpl(std::make_unique<Impl>()) {
  // If eventfd fails, nWakeSocket becomes -1. Wake then does nothing and poll ignores the negative
  // entry, so the loop notices changes only at its timeout.
  m_pImpl->nWakeSocket = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

// Stop joins the loop thread, and m_pImpl is destroyed only after this body, so no round runs
// while Impl's destructor closes the descriptors.
CLibRPC_Server::~CLibRPC_Server() { Stop(); }

int CLibRPC_Server::SetScript(const char* lpScriptSource) {
  RPC_ASSERT(lpScriptSource != NULL);
  // The format is created once; a later call parses into the same one.
  if (m_pImpl->psFormat == nullptr) m_pImpl->psFormat = libRPC_CreateIFFormat();
  if (m_pImpl->psFormat == nullptr) return RPC_ERR_ALLOC;
  return libRPC_SetScript(m_pImpl->psFormat, lpScriptSource);
}

int CLibRPC_Server::OnPropertyGet(const char* lpName, PropertyGetHandler pfnHandler) {
  RPC_ASSERT(lpName != NULL);
  // Handlers need the script first, since a name is accepted only when the parsed format declares
  // it. A second registration for the same name replaces the first.
  if (m_pImpl->psFormat == nullptr || rpc::FindProperty(m_pImpl->psFormat, lpName) == nullptr)
    return RPC_ERR_NO_PROPERTY;
  m_pImpl->propertyGet[lpName] = std::move(pfnHandler);
  return RPC_OK;
}

int CLibRPC_Server::OnPropertySet(const char* lpName, PropertySetHandler pfnHandler) {
  RPC_ASSERT(lpName != NULL);
  if (m_pImpl->psFormat == nullptr || rpc::FindProperty(m_pImpl->psFormat, lpName) == nullptr)
    return RPC_ERR_NO_PROPERTY;
  m_pImpl->propertySet[lpName] = std::move(pfnHandler);
  return RPC_OK;
}

int CLibRPC_Server::OnMethod(const char* lpName, MethodHandler pfnHandler) {
  RPC_ASSERT(lpName != NULL);
  if (m_pImpl->psFormat == nullptr || rpc::FindMethod(m_pImpl->psFormat, lpName) == nullptr)
    return RPC_ERR_NO_METHOD;
  m_pImpl->methods[lpName] = std::move(pfnHandler);
  return RPC_OK;
}

void CLibRPC_Server::SetMessageObserver(MessageObserver pfnObserver) { m_pImpl->pfnObserver = std::move(pfnObserver); }

void CLibRPC_Server::SetClientHandlers(ClientHandler pfnConnected, ClientHandler pfnClosed) {
  m_pImpl->pfnConnected = std::move(pfnConnected);
  m_pImpl->pfnClosed = std::move(pfnClosed);
}

void CLibRPC_Server::SetAckHandler(AckHandler pfnHandler) { m_pImpl->pfnAck = std::move(pfnHandler); }

int CLibRPC_Server::Listen(const char* lpAddress, int nPort) {
  // The existing listener is closed first, so a failed call leaves the server without one, and
  // Start then refuses with RPC_ERR_NO_SERVER_SOCKET.
  if (m_pImpl->nListenSocket >= 0) {
    close(m_pImpl->nListenSocket);
    m_pImpl->nListenSocket = -1;
  }
  bool bAny = lpAddress == nullptr || lpAddress[0] == '\0' || std::strcmp(lpAddress, "any") == 0;
  int nSocket = bAny ? OpenListener(nullptr, nPort, AF_INET6) : OpenListener(lpAddress, nPort, AF_UNSPEC);
  // When the IPv6 wildcard cannot be opened, the IPv4 wildcard is tried for the same port.
  if (nSocket < 0 && bAny) nSocket = OpenListener(nullptr, nPort, AF_INET);
  if (nSocket < 0) {
    rpc::LogError("%s::%s Address=[%s], ServicePort=[%d], errno=[%d]", "CLibRPC_Server::Listen",
                  rpc::ErrorText(RPC_ERR_SERVER_SOCKET), bAny ? "any" : lpAddress, nPort, errno);
    return RPC_ERR_SERVER_SOCKET;
  }
  sockaddr_storage sAddress{};
  socklen_t nSize = sizeof sAddress;
  // With port 0 the system picked the port; it is read back here, converted from network order,
  // and that is what GetPort reports.
  getsockname(nSocket, reinterpret_cast<sockaddr*>(&sAddress), &nSize);
  m_pImpl->nPort = ntohs(sAddress.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(sAddress).sin6_port
                                                        : reinterpret_cast<sockaddr_in&>(sAddress).sin_port);
  m_pImpl->nListenSocket = nSocket;
  return RPC_OK;
}

int CLibRPC_Server::GetPort() const { return m_pImpl->nPort; }

int CLibRPC_Server::Start() {
  if (m_pImpl->bRunning) return RPC_ERR_ROLE;
  if (m_pImpl->nListenSocket < 0) return RPC_ERR_NO_SERVER_SOCKET;
  m_pImpl->bStop = false;
  m_pImpl->bRunning = true;
  m_pImpl->cThread = std::thread([this] {
    // The thread records itself as the loop thread. Rounds of 100 ms bound how long a set bStop
    // can go unseen if no wake arrives.
    m_pImpl->loopThread = std::this_thread::get_id();
    while (!m_pImpl->bStop) m_pImpl->Round(100);
  });
  return RPC_OK;
}

void CLibRPC_Server::Stop() {
  if (!m_pImpl->bRunning) return;
  m_pImpl->bStop = true;
  // The wake ends the thread's poll at once instead of after its 100 ms timeout, so join returns
  // promptly.
  m_pImpl->Wake();
  m_pImpl->cThread.join();
  m_pImpl->bRunning = false;
}

int CLibRPC_Server::Pump(int nTimeoutMs) {
  // Refused while the server's own thread runs, so two threads never run rounds at once.
  if (m_pImpl->bRunning) return RPC_ERR_ROLE;
  m_pImpl->loopThread = std::this_thread::get_id();
  return m_pImpl->Round(nTimeoutMs);
}

int CLibRPC_Server::AdoptSocket(int nSocket) {
  if (nSocket < 0) return RPC_ERR_NO_CLIENT_SOCKET;
  SetNonBlocking(nSocket);
  int nId = m_pImpl->AddClient(nSocket, "adopted");
  // A running loop sits in poll on its old descriptor set; the wake makes it rebuild the set with
  // the adopted socket.
  m_pImpl->Wake();
  return nId;
}

void CLibRPC_Server::Impl::Wake() {
  if (nWakeSocket < 0) return;
  // Each write adds one to the eventfd counter and makes it readable. Round's read resets it to
  // zero, so several wakes before one round cost a single wakeup.
  std::uint64_t nOne = 1;
  ssize_t nIgnored = write(nWakeSocket, &nOne, sizeof nOne);
  (void)nIgnored;
}

int CLibRPC_Server::Impl::AddClient(int nSocket, const char* lpAddress) {
  auto psClient = std::make_unique<Client>();
  psClient->nSocket = nSocket;
  std::snprintf(psClient->szAddress, sizeof psClient->szAddress, "%s", lpAddress);
  int nId;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Ids come from a counter that only increases, so no id is handed out twice by one server.
    nId = nNextClientId++;
    psClient->nId = nId;
    clients[nId] = std::move(psClient);
  }
  // Called after the lock is released, so the handler may call back into the server.
  if (pfnConnected) pfnConnected(nId, lpAddress);
  return nId;
}

int CLibRPC_Server::Impl::Accept() {
  int nAccepted = 0;
  while (true) {
    sockaddr_storage sAddress{};
    socklen_t nSize = sizeof sAddress;
    // The listener is non-blocking, so the loop takes every pending connection and ends at the
    // first failed accept4, whether nothing more waits or another error occurred.
    int nSocket = accept4(nListenSocket, reinterpret_cast<sockaddr*>(&sAddress), &nSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (nSocket < 0) break;
    // Answers and events go out whole; Nagle would only hold one behind the client's
    // delayed ACK.
    int nOn = 1;
    setsockopt(nSocket, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof nOn);
    char szAddress[64];
    AddressText(sAddress, szAddress, sizeof szAddress);
    AddClient(nSocket, szAddress);
    ++nAccepted;
  }
  return nAccepted;
}

// Reads what the socket holds and handles every whole message. False when the client must go.
bool CLibRPC_Server::Impl::ReadClient(Client* psClient) {
  bool bOpen = true;
  char szChunk[65536];
  // Bounded per round, so one busy client cannot starve the others.
  for (int nReads = 0; nReads < 16; ++nReads) {
    ssize_t nRead = recv(psClient->nSocket, szChunk, sizeof szChunk, MSG_DONTWAIT);
    if (nRead > 0) {
      psClient->cReader.Feed(szChunk, static_cast<int>(nRead));
      // A read shorter than the chunk means the socket is drained for now, so no further recv is
      // tried.
      if (static_cast<size_t>(nRead) < sizeof szChunk) break;
      continue;
    }
    // Would-block or an interrupt ends reading with the connection still open; a zero read (the
    // peer closed) or any other error marks it for closing.
    if (nRead < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    bOpen = false;  // closed by the peer, or broken
    break;
  }
  // Messages that arrived whole before a close are still answered (the answer may be lost).
  std::string strMessage;
  while (true) {
    FrameReader::Outcome eOutcome = psClient->cReader.Next(&strMessage);
    if (eOutcome == FrameReader::kNeedMore) break;
    // A bad STX is logged and the reader is asked for its next message; the client stays
    // connected.
    if (eOutcome == FrameReader::kBadSTX) {
      rpc::LogError("%s::%s Invalid STX !!! ClientIP=[%s], ClientID=[%d]", "libRPC_DispatchEvent_ForServer",
                    rpc::ErrorText(RPC_ERR_PROTOCOL), psClient->szAddress, psClient->nId);
      continue;
    }
    // An untrusted body length ends the client at once, and messages behind it are not handled.
    if (eOutcome == FrameReader::kBadLength) {
      rpc::LogError("%s::%s Invalid body length [%d] ! ClientIP=[%s], ClientID=[%d]",
                    "libRPC_DispatchEvent_ForServer", rpc::ErrorText(RPC_ERR_PROTOCOL),
                    psClient->cReader.BadLength(), psClient->szAddress, psClient->nId);
      return false;
    }
    if (!HandleMessage(psClient, strMessage)) return false;
  }
  return bOpen;
}

int CLibRPC_Server::Impl::Round(int nTimeoutMs) {
  // The wake descriptor is always entry 0 and the listener entry 1 when present. Client entries
  // start at nFirstClient, and ids lists their ids in the same order.
  std::vector<pollfd> polls;
  std::vector<int> ids;
  polls.push_back({nWakeSocket, POLLIN, 0});
  if (nListenSocket >= 0) polls.push_back({nListenSocket, POLLIN, 0});
  size_t nFirstClient = polls.size();
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& entry : clients) {
      Client* psClient = entry.second.get();
      short nEvents = POLLIN;
      // POLLOUT is asked for only while output waits, since an idle socket is almost always
      // writable and would wake poll at once every round.
      if (!psClient->strOut.empty()) nEvents |= POLLOUT;
      polls.push_back({psClient->nSocket, nEvents, 0});
      ids.push_back(entry.first);
    }
  }
  // On timeout or error nReady is 0 or less and nothing is read, but pending output is still
  // flushed and marked clients closed below.
  int nReady = poll(polls.data(), polls.size(), nTimeoutMs);
  int nHandled = 0;
  if (nReady > 0) {
    if (polls[0].revents & POLLIN) {
      std::uint64_t nCount;
      ssize_t nIgnored = read(nWakeSocket, &nCount, sizeof nCount);
      (void)nIgnored;
    }
    if (nListenSocket >= 0 && (polls[1].revents & POLLIN)) Accept();
    for (size_t i = nFirstClient; i < polls.size(); ++i) {
      if (polls[i].revents == 0) continue;
      Client* psClient;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // The client is looked up again by id under the lock rather than taken from the snapshot,
        // and is skipped if it is no longer listed.
        auto it = clients.find(ids[i - nFirstClient]);
        if (it == clients.end()) continue;
        psClient = it->second.get();  // only this thread removes clients
      }
      if (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        // Read without the lock held, so the handlers it reaches may take it.
        bool bKeep = ReadClient(psClient);
        if (!bKeep) {
          std::lock_guard<std::mutex> lock(mutex);
          // Closing is only marked here; CloseMarked closes the socket after this round's flush.
          psClient->bClosing = true;
        }
        ++nHandled;
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Every client is flushed each round, not only those reported writable, so bytes queued from
    // other threads go out without waiting for POLLOUT.
    for (auto& entry : clients) FlushLocked(entry.second.get());
  }
  CloseMarked();
  // Counts clients whose input was read, not messages handled.
  return nHandled;
}

void CLibRPC_Server::Impl::CloseMarked() {
  // Sockets are closed and entries erased under the lock; pfnClosed runs after the lock is
  // released, with the id and a copied address, since the entry is already gone.
  std::vector<std::pair<int, std::string>> closed;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = clients.begin(); it != clients.end();) {
      if (it->second->bClosing) {
        close(it->second->nSocket);
        closed.emplace_back(it->first, it->second->szAddress);
        it = clients.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (pfnClosed)
    for (auto& entry : closed) pfnClosed(entry.first, entry.second.c_str());
}

void CLibRPC_Server::Impl::FlushLocked(Client* psClient) {
  // The caller holds the mutex. A partial send drops only the bytes sent, and a client marked for
  // closing sends nothing more.
  while (!psClient->strOut.empty() && !psClient->bClosing) {
    // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE.
    ssize_t nSent = send(psClient->nSocket, psClient->strOut.data(), psClient->strOut.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (nSent > 0) {
      psClient->strOut.erase(0, static_cast<size_t>(nSent));
      continue;
    }
    if (nSent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    // A send that neither moves bytes nor would block marks the client for closing and discards
    // its pending output.
    psClient->bClosing = true;  // the peer is gone
    psClient->strOut.clear();
  }
}

void CLibRPC_Server::Impl::QueueLocked(Client* psClient, const char* lpBytes, int nLength) {
  // Bytes for a client being closed are dropped without notice.
  if (psClient->bClosing) return;
  // Going past kMaxPendingOutput closes the client instead of growing its buffer; these bytes are
  // not queued.
  if (psClient->strOut.size() + static_cast<size_t>(nLength) > kMaxPendingOutput) {
    rpc::LogError("%s::%s ClientIP=[%s], ClientID=[%d]", "CLibRPC_Server::Send", rpc::ErrorText(RPC_ERR_REPLY_SEND),
                  psClient->szAddress, psClient->nId);
    psClient->bClosing = true;
    return;
  }
  psClient->strOut.append(lpBytes, static_cast<size_t>(nLength));
  // An immediate flush often sends the bytes before the loop's next poll.
  FlushLocked(psClient);
}

// An unknown or already removed client id is ignored.
void CLibRPC_Server::Impl::Queue(int nClientId, const char* lpBytes, int nLength) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = clients.find(nClientId);
  if (it != clients.end()) QueueLocked(it->second.get(), lpBytes, nLength);
}

}  // namespace rpcserver
