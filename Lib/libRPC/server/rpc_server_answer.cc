// Answering what a client sends: property reads and sets, method calls, heartbeats and event
// acknowledgements.
#include <cstdlib>
#include <cstring>

#include "rpc_internal.h"
#include "rpc_server_impl.h"
#include "rpc_wire.h"

namespace rpcserver {

namespace {

// The message's name, for the observer: the bytes after the header when the kind carries one.
void PeekName(const RPCHeader& sHeader, const std::string& strMessage, char* lpName) {
  // Starts empty, so the observer always gets a terminated string, even for kinds without a name
  // and for messages too short to hold one.
  lpName[0] = '\0';
  // These class and kind letters are the ones whose body begins with a name: property get, set and
  // reply, method call and reply, and event fire.
  bool bNamed = (sHeader.cClass == 'P' && (sHeader.cKind == 'G' || sHeader.cKind == 'S' || sHeader.cKind == 'R')) ||
                (sHeader.cClass == 'M' && (sHeader.cKind == 'C' || sHeader.cKind == 'R')) ||
                (sHeader.cClass == 'E' && sHeader.cKind == 'F');
  // The name is stored as a 2-byte length followed by that many bytes, so a message shorter than
  // the header plus 2 bytes leaves the name empty.
  if (!bNamed || strMessage.size() < static_cast<size_t>(rpc::kHeaderSize) + 2) return;
  size_t n = rpc::GetU16(strMessage.data() + rpc::kHeaderSize);
  // For example, n = 5 needs the message to be at least header + 7 bytes. A length above
  // RPC_MAX_NAME is refused, so the copy and its terminator always fit the caller's RPC_MAX_NAME +
  // 1 buffer.
  if (n > static_cast<size_t>(RPC_MAX_NAME) || strMessage.size() < rpc::kHeaderSize + 2 + n) return;
  std::memcpy(lpName, strMessage.data() + rpc::kHeaderSize + 2, n);
  lpName[n] = '\0';
}

// Holds a reply buffer returned by the pack calls and frees it when HandleRequest's scope ends, on
// every path, after the reply has been handed to QueueLocked.
struct Packed {
  char* lpBuffer = nullptr;
  int nLength = 0;
  ~Packed() { std::free(lpBuffer); }
};

}  // namespace

// The observer sees every message first, heartbeats and acks included. kDrop makes this return
// false, so the client is dropped; kIgnore swallows the message but keeps the client. Otherwise
// the message is dispatched on its class and kind letters.
bool CLibRPC_Server::Impl::HandleMessage(Client* psClient, const std::string& strMessage) {
  RPCHeader sHeader;
  libRPC_Message_UnpackHeader(strMessage.data(), &sHeader);
  if (pfnObserver) {
    char szName[RPC_MAX_NAME + 1];
    PeekName(sHeader, strMessage, szName);
    Verdict eVerdict = pfnObserver(psClient->nId, sHeader, szName);
    if (eVerdict == Verdict::kDrop) return false;
    if (eVerdict == Verdict::kIgnore) return true;
  }
  if (sHeader.cClass == 'H' && sHeader.cKind == 'H') return true;  // heartbeats need no answer
  // An event acknowledgement from the client. It never gets an answer of its own.
  if (sHeader.cClass == 'E' && sHeader.cKind == 'A') {
    HandleAck(psClient, sHeader);
    return true;
  }
  // Only property get, property set and method call are requests. Any other kind, such as a reply
  // letter sent by a client, falls through to the log below.
  if ((sHeader.cClass == 'P' && (sHeader.cKind == 'G' || sHeader.cKind == 'S')) ||
      (sHeader.cClass == 'M' && sHeader.cKind == 'C')) {
    HandleRequest(psClient, sHeader, strMessage);
    return true;
  }
  // An unknown kind is logged but the client is kept, because this returns true. A zero letter is
  // printed as '?'.
  rpc::LogError("%s::%s Unexpected message [%c/%c] ClientIP=[%s], ClientID=[%d]", "libRPC_DispatchEvent_ForServer",
                rpc::ErrorText(RPC_ERR_PROTOCOL), sHeader.cClass != '\0' ? sHeader.cClass : '?',
                sHeader.cKind != '\0' ? sHeader.cKind : '?', psClient->szAddress, psClient->nId);
  return true;
}

// Turns a client's ack into an EventAck and queues it for TakeAck and WaitAck. If the transaction
// matches an event fired to this client, its name is copied and its pending entry erased, so a
// second ack for the same id arrives without a name.
void CLibRPC_Server::Impl::HandleAck(Client* psClient, const RPCHeader& sHeader) {
  EventAck sAck{};
  sAck.nClientId = psClient->nId;
  sAck.nTransactionId = sHeader.nTransactionId;
  sAck.nResult = sHeader.nResult;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = psClient->pendingEvents.find(sHeader.nTransactionId);
    if (it != psClient->pendingEvents.end()) {
      // snprintf truncates a name that is longer than the field.
      std::snprintf(sAck.szEventName, sizeof sAck.szEventName, "%s", it->second.c_str());
      psClient->pendingEvents.erase(it);
    }
    // Pushed even when no pending event matched, so an unknown or repeated transaction id still
    // reaches TakeAck with an empty name, since sAck was zero-initialised.
    acks.push_back(sAck);
  }
  // Notified after the lock is released. This wakes WaitAck callers that are blocked on the ack
  // queue.
  cvAck.notify_all();
  // Called with no lock held, after the ack is already queued.
  if (pfnAck) pfnAck(sAck);
}

// Unpacks the request, looks its name up in the loaded format, and starts from a default result. A
// registered handler can override that result. The reply is then packed, and finally the reply and
// any events staged during the handler are queued under a single hold of the mutex.
void CLibRPC_Server::Impl::HandleRequest(Client* psClient, const RPCHeader& sHeader, const std::string& strMessage) {
  const char* kFunction = "libRPC_DispatchEvent_ForServer";
  char szName[RPC_MAX_NAME + 1];
  Packed sReply;
  int nUnpack;
  // lpName points at szName, which the unpack below fills in, so handlers see the request's name.
  Request sRequest{psClient->nId, sHeader.nTransactionId, sHeader.nResult, szName};
  // While this is set, FireEvent and SendRaw called on the loop thread stage their messages
  // instead of queuing them, so those messages follow this reply.
  bInHandler = true;
  if (sHeader.cClass == 'P') {
    Data sValue;
    RPCHeader sIgnored;
    nUnpack = libRPC_Message_UnpackProperty(strMessage.data(), static_cast<int>(strMessage.size()), &sIgnored, szName,
                                            &sValue);
    if (nUnpack != RPC_ERR_PROTOCOL) {
      // With no format loaded, every name counts as undeclared.
      const PropertyInfo* psProperty = psFormat != nullptr ? rpc::FindProperty(psFormat, szName) : nullptr;
      if (sHeader.cKind == 'G') {
        Data sReplyValue;
        libRPC_InitData(&sReplyValue);
        // A get reply carries the request's own result field unless a handler returns another one;
        // the wire test echoes 12345 this way.
        int nResult = sHeader.nResult;
        if (psProperty == nullptr) {
          nResult = RPC_ERR_NO_PROPERTY;
        } else {
          // The reply value starts as the declared value. With no handler the client reads that
          // value; a handler may overwrite it, and its return value becomes the result.
          libRPC_CopyData(&sReplyValue, &psProperty->sData);
          auto it = propertyGet.find(szName);
          if (it != propertyGet.end()) nResult = it->second(sRequest, &sReplyValue);
        }
        sReply.lpBuffer = libRPC_Message_PackProperty(nullptr, 'R', szName, &sReplyValue, sHeader.nTransactionId,
                                                      nResult, &sReply.nLength);
        libRPC_FreeData(&sReplyValue);
      } else {
        // An undeclared name gives NO_PROPERTY, a declared name with no set handler gives
        // NO_ACCESS, and otherwise the handler's return is used; for example, transaction 8 + 100
        // gives 108 in the test.
        int nResult = psProperty == nullptr ? RPC_ERR_NO_PROPERTY : RPC_ERR_NO_ACCESS;
        auto it = propertySet.find(szName);
        if (psProperty != nullptr && it != propertySet.end()) nResult = it->second(sRequest, &sValue);
        sReply.lpBuffer = libRPC_Message_PackProperty(nullptr, 'A', szName, nullptr, sHeader.nTransactionId, nResult,
                                                      &sReply.nLength);
      }
    }
    // Freed whether or not the unpack succeeded.
    libRPC_FreeData(&sValue);
  } else {
    // Only the name and the in-params of a call are used. The return value and out-params the
    // client sent are unpacked and then discarded.
    Data sIgnoredReturn;
    Params sIn, sIgnoredOut;
    RPCHeader sIgnored;
    nUnpack = libRPC_Message_UnpackMethod(strMessage.data(), static_cast<int>(strMessage.size()), &sIgnored, szName,
                                          &sIgnoredReturn, &sIn, &sIgnoredOut);
    if (nUnpack != RPC_ERR_PROTOCOL) {
      const MethodInfo* psMethod = psFormat != nullptr ? rpc::FindMethod(psFormat, szName) : nullptr;
      Data sReturn;
      Params sOut;
      libRPC_InitData(&sReturn);
      libRPC_InitParams(&sOut);
      // An undeclared method gives NO_METHOD, a declared method with no handler gives NO_ACCESS,
      // and otherwise the handler's result is used. The return value starts as the declared
      // return, so the handler sees its declared type.
      int nResult = RPC_ERR_NO_METHOD;
      if (psMethod != nullptr) {
        libRPC_CopyData(&sReturn, &psMethod->sReturn);
        nResult = RPC_ERR_NO_ACCESS;
        auto it = methods.find(szName);
        if (it != methods.end()) nResult = it->second(sRequest, &sIn, &sReturn, &sOut);
      }
      // The reply carries the return value and the out-params; the in-params are passed as nullptr
      // and are not sent back.
      sReply.lpBuffer = libRPC_Message_PackMethod(nullptr, 'R', szName, &sReturn, nullptr, &sOut,
                                                  sHeader.nTransactionId, nResult, &sReply.nLength);
      libRPC_FreeData(&sReturn);
      libRPC_FreeParams(&sOut);
    }
    libRPC_FreeData(&sIgnoredReturn);
    libRPC_FreeParams(&sIn);
    libRPC_FreeParams(&sIgnoredOut);
  }
  // Cleared before queuing, so events fired from here on are queued directly rather than staged.
  bInHandler = false;
  if (nUnpack == RPC_ERR_PROTOCOL) {
    // A request whose elements cannot be read is not answered: its name may not even be known.
    rpc::LogError("%s::%s Malformed request [%c/%c] ClientIP=[%s], ClientID=[%d]", kFunction,
                  rpc::ErrorText(RPC_ERR_PROTOCOL), sHeader.cClass, sHeader.cKind, psClient->szAddress,
                  psClient->nId);
  } else if (sReply.lpBuffer == nullptr) {
    // When packing fails, no reply goes out and the client's request is left without an answer.
    rpc::LogError("%s::%s Reply not packed [%s] ClientIP=[%s], ClientID=[%d]", kFunction,
                  rpc::ErrorText(RPC_ERR_REPLY_SEND), szName, psClient->szAddress, psClient->nId);
  }
  // Taken out before the mutex is locked, which also leaves staged empty for the next request.
  std::vector<std::pair<int, std::string>> events;
  events.swap(staged);
  std::lock_guard<std::mutex> lock(mutex);
  // The reply is queued first, then the staged events in the order they were fired. All of this
  // happens in one hold of the mutex, so no message queued by another thread can get in between.
  if (sReply.lpBuffer != nullptr) QueueLocked(psClient, sReply.lpBuffer, sReply.nLength);
  for (auto& entry : events) {
    // A staged event whose client has gone since it was fired is dropped.
    auto it = clients.find(entry.first);
    if (it != clients.end()) QueueLocked(it->second.get(), entry.second.data(), static_cast<int>(entry.second.size()));
  }
}

}  // namespace rpcserver
