// Unpacking received messages. Every element is bounds-checked against the buffer: a name over
// 128 bytes or holding a zero byte, a length running past the end or an array length that is not a whole number of
// elements makes the message malformed (-10019); elements that do not use up the buffer
// exactly give -10999 with the "Buffer size not matched" line.
#include <cstdlib>
#include <cstring>

#include "libRPC.h"
#include "rpc_data.h"
#include "rpc_internal.h"
#include "rpc_wire.h"

namespace {

// A read position inside one received message.
struct Cursor {
  // The next unread byte. Each successful read moves p forward past what it consumed.
  const char* p;
  const char* end;
  // Returns the bytes still unread. A message is at most INT_MAX bytes, so the int result cannot
  // overflow.
  int Left() const { return static_cast<int>(end - p); }
};

// lpName must hold RPC_MAX_NAME + 1 bytes. On any error the cursor does not move.
int ReadName(Cursor* c, char* lpName) {
  // The 2-byte length must be present before it can be read.
  if (c->Left() < 2) return RPC_ERR_PROTOCOL;
  int n = rpc::GetU16(c->p);
  // Accepts the length only if it is within the name limit and the name bytes lie inside the
  // message.
  if (n > RPC_MAX_NAME || c->Left() - 2 < n) return RPC_ERR_PROTOCOL;
  // A name is looked up as a C string: a zero byte inside would make it another name.
  if (std::memchr(c->p + 2, '\0', static_cast<size_t>(n)) != nullptr) return RPC_ERR_PROTOCOL;
  std::memcpy(lpName, c->p + 2, static_cast<size_t>(n));
  lpName[n] = '\0';
  // Skips the length field and the name together.
  c->p += 2 + n;
  return RPC_OK;
}

// Advances the cursor by the bytes the item used. On a negative result (malformed or out of
// memory) the cursor stays where it was.
int ReadData(Cursor* c, Data* psData) {
  // Passes the remaining bytes as the bound, so a length inside the item cannot reach past this
  // message.
  int nUsed = libRPC_Message_UnpackData(c->p, c->Left(), psData);
  if (nUsed < 0) return nUsed;
  c->p += nUsed;
  return RPC_OK;
}

// Appends each entry to psParams. When an entry fails, the entries read before it stay in psParams
// for the caller to free.
int ReadList(Cursor* c, Params* psParams, const char* lpFunction, const char* lpOwner) {
  if (c->Left() < 2) return RPC_ERR_PROTOCOL;
  // Reads the count as signed, so 0x8000 and above become negative. This matches the SHRT_MAX
  // limit the packer applies.
  int nCount = static_cast<short>(rpc::GetU16(c->p));
  if (nCount < 0) return RPC_ERR_PROTOCOL;
  c->p += 2;
  for (int i = 0; i < nCount; ++i) {
    char szName[RPC_MAX_NAME + 1];
    Data sData;
    // An entry is its name followed by its data. The first error ends the list.
    int nResult = ReadName(c, szName);
    if (nResult == RPC_OK) nResult = ReadData(c, &sData);
    if (nResult != RPC_OK) return nResult;
    // When libRPC_AddParam refuses an entry, a line is logged, the value is freed and the entry is
    // dropped. The list still returns RPC_OK.
    if (libRPC_AddParam(psParams, szName, &sData) != RPC_OK) {
      rpc::LogError("%s::%s METHOD=[%s]", lpFunction, rpc::ErrorText(RPC_ERR_DUP_PARAM), lpOwner);
      libRPC_FreeData(&sData);
    }
  }
  return RPC_OK;
}

// The cursor end comes from nLength, not from the header's nBodyLength field.
int ReadHeader(const char* lpBuffer, int nLength, RPCHeader* psHeader, Cursor* c) {
  // Zeroes the header first, so a buffer shorter than the header returns with every field at 0.
  std::memset(psHeader, 0, sizeof *psHeader);
  if (nLength < rpc::kHeaderSize) return RPC_ERR_PROTOCOL;
  libRPC_Message_UnpackHeader(lpBuffer, psHeader);
  c->p = lpBuffer + rpc::kHeaderSize;
  c->end = lpBuffer + nLength;
  return RPC_OK;
}

// An earlier error is returned unchanged. Otherwise every byte must have been consumed; leftover
// bytes give RPC_ERR_OTHER and a log line naming the item.
int CheckEnd(const Cursor& c, int nResult, const char* lpFunction, const char* lpWhat, const char* lpName) {
  if (nResult != RPC_OK) return nResult;
  if (c.p != c.end) {
    rpc::LogError("%s::Buffer size not matched ! %s=[%s]", lpFunction, lpWhat, lpName);
    return RPC_ERR_OTHER;
  }
  return RPC_OK;
}

}  // namespace

// Reads the same offsets StartMessage writes. It does not check the length itself, so lpBuffer
// must hold at least 24 bytes, which ReadHeader ensures.
int libRPC_Message_UnpackHeader(const char* lpBuffer, RPCHeader* psHeader) {
  RPC_ASSERT(lpBuffer != NULL);
  RPC_ASSERT(psHeader != NULL);
  psHeader->usSTX = rpc::GetU16(lpBuffer);
  psHeader->nReserved = static_cast<int>(rpc::GetU32(lpBuffer + 2));
  psHeader->nVersion = static_cast<int>(rpc::GetU32(lpBuffer + 6));
  psHeader->cClass = lpBuffer[10];
  psHeader->cKind = lpBuffer[11];
  psHeader->nTransactionId = static_cast<int>(rpc::GetU32(lpBuffer + 12));
  psHeader->nResult = static_cast<int>(rpc::GetU32(lpBuffer + 16));
  psHeader->nBodyLength = static_cast<int>(rpc::GetU32(lpBuffer + 20));
  return RPC_OK;
}

int libRPC_Message_UnpackData(const char* lpSource, int nAvailable, Data* psData) {
  RPC_ASSERT(lpSource != NULL);
  RPC_ASSERT(psData != NULL);
  // Initialises first, so that on any error psData is an empty item the caller can free without
  // harm.
  libRPC_InitData(psData);
  if (nAvailable < 1) return RPC_ERR_PROTOCOL;
  // Reads the type byte as unsigned, so types 128 to 255 are never negative.
  int nType = static_cast<unsigned char>(lpSource[0]);
  psData->nType = nType;
  const char* p = lpSource + 1;
  int nLeft = nAvailable - 1;
  static const int kScalarSize[] = {0, 1, 2, 4, 8, 8};
  // Scalar types 1 to 5 have no length field; the value is sized from the table and must fit in
  // what is left.
  if (nType >= 1 && nType <= 5) {
    int nSize = kScalarSize[nType];
    if (nLeft < nSize) return RPC_ERR_PROTOCOL;
    psData->nCount = 1;
    psData->nSize = nSize;
    switch (nType) {
      case 1: psData->value.c = p[0]; break;
      case 2: psData->value.s = static_cast<short>(rpc::GetU16(p)); break;
      case 3: psData->value.i = static_cast<int>(rpc::GetU32(p)); break;
      case 4: psData->value.l = static_cast<long long>(rpc::GetU64(p)); break;
      default: {
        std::uint64_t bits = rpc::GetU64(p);
        std::memcpy(&psData->value.d, &bits, 8);
      }
    }
    return 1 + nSize;
  }
  // An unknown non-variable type uses only its type byte, leaving psData with that type and no
  // value, as the packer sends it.
  if (!rpc::IsVariableType(nType)) return 1;
  if (nLeft < 4) return RPC_ERR_PROTOCOL;
  // A length at or above 2^31 becomes negative here and is rejected on the next line.
  int nLength = static_cast<int>(rpc::GetU32(p));
  int nElement = rpc::ElementSize(nType);
  // The value must fit after the 4-byte length and be a whole number of elements. For example,
  // type 19 with length 12 holds 3 elements, while length 10 is malformed.
  if (nLength < 0 || nLength > nLeft - 4 || nLength % nElement != 0) return RPC_ERR_PROTOCOL;
  // Allocates one byte more than the value, so even a zero-length value gets a buffer, holding
  // only the terminator.
  char* lpBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(nLength) + 1));
  if (lpBuffer == nullptr) return RPC_ERR_ALLOC;
  // Terminates the buffer, so a byte value can also be read as a C string.
  lpBuffer[nLength] = '\0';
  p += 4;
  if (nType < 18) {
    std::memcpy(lpBuffer, p, static_cast<size_t>(nLength));
  } else {
    // Converts each wire element into the host's form, the reverse of libRPC_Message_PackData.
    for (int i = 0; i < nLength; i += nElement) {
      if (nElement == 2) {
        std::uint16_t v = rpc::GetU16(p + i);
        std::memcpy(lpBuffer + i, &v, 2);
      } else if (nElement == 4) {
        std::uint32_t v = rpc::GetU32(p + i);
        std::memcpy(lpBuffer + i, &v, 4);
      } else {
        std::uint64_t v = rpc::GetU64(p + i);
        std::memcpy(lpBuffer + i, &v, 8);
      }
    }
  }
  psData->nSize = nLength;
  // A VARIANT gets nCount 0; any other variable type gets its element count. For example, type 18
  // with length 6 gives 3.
  psData->nCount = nType == RPC_TYPE_VARIANT ? 0 : nLength / nElement;
  psData->value.p = lpBuffer;
  return 5 + nLength;
}

// Outputs are cleared before reading. After a size mismatch psData still holds what was read, so
// the caller frees it whatever the result.
int libRPC_Message_UnpackProperty(const char* lpBuffer, int nLength, RPCHeader* psHeader,
                                  char* lpName, Data* psData) {
  RPC_ASSERT(lpBuffer != NULL);
  RPC_ASSERT(psHeader != NULL);
  RPC_ASSERT(lpName != NULL);
  RPC_ASSERT(psData != NULL);
  libRPC_InitData(psData);
  lpName[0] = '\0';
  Cursor c;
  int nResult = ReadHeader(lpBuffer, nLength, psHeader, &c);
  if (nResult != RPC_OK) return nResult;
  char cKind = psHeader->cKind;
  // Reads the same kinds the packer writes: G, S and R carry a name, S and R also carry data, and
  // any other kind must have an empty body.
  if (cKind == 'G' || cKind == 'S' || cKind == 'R') nResult = ReadName(&c, lpName);
  if (nResult == RPC_OK && (cKind == 'S' || cKind == 'R')) nResult = ReadData(&c, psData);
  return CheckEnd(c, nResult, "libRPC_Message_UnpackProperty", "PROPERTY", lpName);
}

// Outputs are cleared before reading. After any failure past the name, psReturn, psIn and psOut
// may still hold items for the caller to free.
int libRPC_Message_UnpackMethod(const char* lpBuffer, int nLength, RPCHeader* psHeader,
                                char* lpName, Data* psReturn, Params* psIn, Params* psOut) {
  RPC_ASSERT(lpBuffer != NULL);
  RPC_ASSERT(psHeader != NULL);
  RPC_ASSERT(lpName != NULL);
  RPC_ASSERT(psReturn != NULL);
  RPC_ASSERT(psIn != NULL);
  RPC_ASSERT(psOut != NULL);
  libRPC_InitData(psReturn);
  libRPC_InitParams(psIn);
  libRPC_InitParams(psOut);
  lpName[0] = '\0';
  Cursor c;
  int nResult = ReadHeader(lpBuffer, nLength, psHeader, &c);
  if (nResult != RPC_OK) return nResult;
  char cKind = psHeader->cKind;
  // Kind C reads the name and then the in list. Kind R reads the name, then the return data, then
  // the out list, the order libRPC_Message_PackMethod writes. Any other kind must have an empty
  // body.
  if (cKind == 'C' || cKind == 'R') nResult = ReadName(&c, lpName);
  if (nResult == RPC_OK && cKind == 'C')
    nResult = ReadList(&c, psIn, "libRPC_Message_UnpackMethod", lpName);
  if (nResult == RPC_OK && cKind == 'R') {
    nResult = ReadData(&c, psReturn);
    if (nResult == RPC_OK) nResult = ReadList(&c, psOut, "libRPC_Message_UnpackMethod", lpName);
  }
  return CheckEnd(c, nResult, "libRPC_Message_UnpackMethod", "METHOD", lpName);
}

// Outputs are cleared before reading. Entries read before a failure stay in psIn for the caller to
// free.
int libRPC_Message_UnpackEvent(const char* lpBuffer, int nLength, RPCHeader* psHeader,
                               char* lpName, Params* psIn) {
  RPC_ASSERT(lpBuffer != NULL);
  RPC_ASSERT(psHeader != NULL);
  RPC_ASSERT(lpName != NULL);
  RPC_ASSERT(psIn != NULL);
  libRPC_InitParams(psIn);
  lpName[0] = '\0';
  Cursor c;
  int nResult = ReadHeader(lpBuffer, nLength, psHeader, &c);
  if (nResult != RPC_OK) return nResult;
  // Only kind F has a body. For any other kind, CheckEnd requires the body to be empty.
  if (psHeader->cKind == 'F') {
    nResult = ReadName(&c, lpName);
    if (nResult == RPC_OK) nResult = ReadList(&c, psIn, "libRPC_Message_UnpackEvent", lpName);
  }
  return CheckEnd(c, nResult, "libRPC_Message_UnpackEvent", "EVENT", lpName);
}
