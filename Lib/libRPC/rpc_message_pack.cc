// Packing messages: the 24-byte big-endian header, names, data items and parameter lists.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "libRPC.h"
#include "rpc_data.h"
#include "rpc_internal.h"
#include "rpc_wire.h"

namespace {

// Elements an array item really carries: never more than its buffer holds, whatever a
// hand-filled count says.
int ArrayElements(const Data* psData) {
  // Size of one array element for this type. For type 18 the packer below writes 2 bytes per
  // element.
  int nElement = rpc::ElementSize(psData->nType);
  // The whole elements the buffer holds. For type 18 with nSize 10, nBySize is 5.
  int nBySize = psData->nSize > 0 ? psData->nSize / nElement : 0;
  // Returns the smaller of nCount (taken as 0 when negative) and nBySize. With nBySize 5: nCount 7
  // gives 5, nCount 3 gives 3, and nCount 0 or -1 gives 0.
  return psData->nCount < nBySize ? (psData->nCount > 0 ? psData->nCount : 0) : nBySize;
}

// Bytes of value a variable item sends: its size, or nothing when it has no buffer.
int VariableLength(const Data* psData) {
  // A null buffer or a non-positive size sends a zero-length value instead of reading through the
  // pointer.
  if (psData->value.p == nullptr || psData->nSize <= 0) return 0;
  // Array types are cut to whole elements. For example, type 19 with nSize 10 and nCount 2 sends 8
  // bytes.
  if (psData->nType >= 18) return ArrayElements(psData) * rpc::ElementSize(psData->nType);
  return psData->nSize;
}

// Gives the value sizes of scalar types 1 to 5. Any other type gives 0, so a non-variable unknown
// type is encoded as its type byte alone.
int ScalarSize(int nType) {
  static const int kSizes[] = {0, 1, 2, 4, 8, 8};
  return nType >= 1 && nType <= 5 ? kSizes[nType] : 0;
}

// Name bytes, or -1 for a name that does not fit the wire's 128 bytes.
long long NameLength(const char* lpName) {
  // strnlen never scans more than RPC_MAX_NAME + 1 bytes, so an unterminated or overlong name is
  // still measured within bounds.
  size_t n = strnlen(lpName, RPC_MAX_NAME + 1);
  return n > static_cast<size_t>(RPC_MAX_NAME) ? -1 : static_cast<long long>(n);
}

// Writes the 2-byte length and the name bytes with no terminator, then returns the next write
// position. Callers check NameLength first, because strlen and the 16-bit cast here trust the
// length.
char* PutName(char* p, const char* lpName) {
  size_t n = std::strlen(lpName);
  rpc::PutU16(p, static_cast<std::uint16_t>(n));
  std::memcpy(p + 2, lpName, n);
  return p + 2 + n;
}

// Bytes of a parameter list on the wire, or -1 when it cannot be encoded.
long long ListLength(const Params* psParams) {
  // A null list is encoded as a count of 0 with no entries, the same 2 bytes PutList writes for
  // it.
  if (psParams == nullptr) return 2;
  // The receiver reads the count as a signed 16-bit value, so a count above SHRT_MAX could not be
  // read back.
  if (psParams->nCount > SHRT_MAX) return -1;
  long long nTotal = 2;
  for (int i = 0; i < psParams->nCount; ++i) {
    const ParamInfo& entry = psParams->psParamList[i];
    long long nName = NameLength(entry.szName);
    if (nName < 0) return -1;
    // Each entry takes 2 length bytes, its name and its data. For example, a parameter "ab"
    // holding a type-3 value adds 2 + 2 + 5 = 9, so that list totals 11 bytes.
    nTotal += 2 + nName + libRPC_Message_DataLength(&entry.sData);
  }
  return nTotal;
}

// Must write exactly the bytes ListLength counted for the same list, because the message was
// allocated from that count.
char* PutList(char* p, Params* psParams) {
  // A null list writes count 0, matching the 2 bytes ListLength gave it.
  int nCount = psParams != nullptr ? psParams->nCount : 0;
  rpc::PutU16(p, static_cast<std::uint16_t>(nCount));
  p += 2;
  for (int i = 0; i < nCount; ++i) {
    p = PutName(p, psParams->psParamList[i].szName);
    p += libRPC_Message_PackData(p, &psParams->psParamList[i].sData);
  }
  return p;
}

// Allocates a message of nTotal bytes and writes its header; null when nTotal cannot be.
char* StartMessage(long long nTotal, char cClass, char cKind, int nTransactionId, int nResult) {
  // Rejects totals below the header size. The INT_MAX - 1 limit keeps both the extra byte of the
  // allocation and the int cast of the body length inside int.
  if (nTotal < rpc::kHeaderSize || nTotal > INT_MAX - 1) return nullptr;
  // Allocates one byte beyond nTotal. The length reported to the caller stays nTotal.
  char* lpBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(nTotal) + 1));
  if (lpBuffer == nullptr) return nullptr;
  RPCHeader sHeader;
  libRPC_Message_InitHeader(&sHeader, cClass, cKind, nTransactionId, nResult,
                            static_cast<int>(nTotal) - rpc::kHeaderSize);
  // Header layout: STX at 0, reserved at 2, version at 6, class at 10, kind at 11, transaction id
  // at 12, result at 16 and body length at 20, 24 bytes in all. libRPC_Message_UnpackHeader reads
  // these same offsets.
  rpc::PutU16(lpBuffer, sHeader.usSTX);
  rpc::PutU32(lpBuffer + 2, static_cast<std::uint32_t>(sHeader.nReserved));
  rpc::PutU32(lpBuffer + 6, static_cast<std::uint32_t>(sHeader.nVersion));
  lpBuffer[10] = sHeader.cClass;
  lpBuffer[11] = sHeader.cKind;
  rpc::PutU32(lpBuffer + 12, static_cast<std::uint32_t>(sHeader.nTransactionId));
  rpc::PutU32(lpBuffer + 16, static_cast<std::uint32_t>(sHeader.nResult));
  rpc::PutU32(lpBuffer + 20, static_cast<std::uint32_t>(sHeader.nBodyLength));
  return lpBuffer;
}

// Sets *pnLength only on success. When packing fails, the caller's length is left untouched and
// null is returned.
char* Finish(char* lpBuffer, long long nTotal, int* pnLength) {
  if (lpBuffer != nullptr) *pnLength = static_cast<int>(nTotal);
  return lpBuffer;
}

}  // namespace

char* rpc::PackHeaderOnly(char cClass, char cKind, int nTransactionId, int nResult, int* pnLength) {
  // Builds a 24-byte message with a body length of 0.
  return Finish(StartMessage(rpc::kHeaderSize, cClass, cKind, nTransactionId, nResult), rpc::kHeaderSize, pnLength);
}

// Fills in the header fields in memory only; StartMessage serialises them. Always returns RPC_OK.
int libRPC_Message_InitHeader(RPCHeader* psHeader, char cClass, char cKind, int nTransactionId,
                              int nResult, int nBodyLength) {
  RPC_ASSERT(psHeader != NULL);
  psHeader->usSTX = rpc::kSTX;
  psHeader->nReserved = 0;
  psHeader->nVersion = rpc::kVersion;
  psHeader->cClass = cClass;
  psHeader->cKind = cKind;
  psHeader->nTransactionId = nTransactionId;
  psHeader->nResult = nResult;
  psHeader->nBodyLength = nBodyLength;
  return RPC_OK;
}

// Encoded size: a variable type takes 1 type byte, 4 length bytes and its value; a scalar takes 1
// type byte and its value. For example, a type-3 value takes 5 bytes, and a type-18 value with 3
// elements takes 5 + 6 = 11.
int libRPC_Message_DataLength(const Data* psData) {
  RPC_ASSERT(psData != NULL);
  if (rpc::IsVariableType(psData->nType)) return 5 + VariableLength(psData);
  return 1 + ScalarSize(psData->nType);
}

// The caller must size lpDest with libRPC_Message_DataLength for the same Data. The return value
// is the number of bytes written, which equals that length.
int libRPC_Message_PackData(char* lpDest, Data* psData) {
  RPC_ASSERT(lpDest != NULL);
  RPC_ASSERT(psData != NULL);
  int nType = psData->nType;
  // The type byte goes first for every type, so libRPC_Message_UnpackData can pick the decoding
  // before reading anything else.
  lpDest[0] = static_cast<char>(nType);
  switch (nType) {
    case 1: lpDest[1] = psData->value.c; return 2;
    case 2: rpc::PutU16(lpDest + 1, static_cast<std::uint16_t>(psData->value.s)); return 3;
    case 3: rpc::PutU32(lpDest + 1, static_cast<std::uint32_t>(psData->value.i)); return 5;
    case 4: rpc::PutU64(lpDest + 1, static_cast<std::uint64_t>(psData->value.l)); return 9;
    case 5: {
      std::uint64_t bits;
      // Copies the double's bits into an integer so they go through PutU64 like a type-4 value.
      std::memcpy(&bits, &psData->value.d, 8);
      rpc::PutU64(lpDest + 1, bits);
      return 9;
    }
    default: break;
  }
  // An unknown non-variable type sends only its type byte, as libRPC_Message_DataLength counted.
  if (!rpc::IsVariableType(nType)) return 1;
  int nLength = VariableLength(psData);
  rpc::PutU32(lpDest + 1, static_cast<std::uint32_t>(nLength));
  char* p = lpDest + 5;
  const char* lpSource = static_cast<const char*>(psData->value.p);
  // Types below 18 are sent as raw bytes. Array types are converted element by element below.
  if (nType < 18) {
    if (nLength > 0) std::memcpy(p, lpSource, static_cast<size_t>(nLength));
    return 5 + nLength;
  }
  // VariableLength already cut nLength to whole elements, so this division leaves no remainder.
  int nElements = nLength / rpc::ElementSize(nType);
  for (int i = 0; i < nElements; ++i) {
    // Reads each source element with memcpy, so the Data buffer needs no particular alignment.
    // Type 18 uses 2-byte elements, type 19 uses 4-byte elements, and other array types use 8-byte
    // elements.
    if (nType == 18) {
      std::uint16_t v;
      std::memcpy(&v, lpSource + 2 * i, 2);
      rpc::PutU16(p + 2 * i, v);
    } else if (nType == 19) {
      std::uint32_t v;
      std::memcpy(&v, lpSource + 4 * i, 4);
      rpc::PutU32(p + 4 * i, v);
    } else {
      std::uint64_t v;
      std::memcpy(&v, lpSource + 8 * i, 8);
      rpc::PutU64(p + 8 * i, v);
    }
  }
  return 5 + nLength;
}

// Returns null with *pnLength unchanged when the name is too long or the allocation fails. The
// session argument is not used.
char* libRPC_Message_PackProperty(IFSession*, char cKind, const char* lpName, Data* psData,
                                  int nTransactionId, int nResult, int* pnLength) {
  RPC_ASSERT(pnLength != NULL);
  long long nTotal = rpc::kHeaderSize;
  // Kinds G, S and R carry the name, and S and R also carry the data. Any other kind is sent as a
  // bare 'P' header. For example, S with name "x" and a type-3 value totals 24 + 3 + 5 = 32 bytes.
  bool bName = cKind == 'G' || cKind == 'S' || cKind == 'R';
  bool bData = cKind == 'S' || cKind == 'R';
  if (bName) {
    RPC_ASSERT(lpName != NULL);
    long long nName = NameLength(lpName);
    if (nName < 0) return nullptr;
    nTotal += 2 + nName;
  }
  if (bData) {
    RPC_ASSERT(psData != NULL);
    nTotal += libRPC_Message_DataLength(psData);
  }
  // Allocates the whole message in one block from the total counted above, and the body is filled
  // in place.
  char* lpBuffer = StartMessage(nTotal, 'P', cKind, nTransactionId, nResult);
  if (lpBuffer != nullptr && bName) {
    char* p = PutName(lpBuffer + rpc::kHeaderSize, lpName);
    if (bData) libRPC_Message_PackData(p, psData);
  }
  return Finish(lpBuffer, nTotal, pnLength);
}

// Returns null with *pnLength unchanged when the name is too long, the list cannot be encoded or
// the allocation fails. The session argument is not used.
char* libRPC_Message_PackMethod(IFSession*, char cKind, const char* lpName, Data* psReturn,
                                Params* psIn, Params* psOut, int nTransactionId, int nResult,
                                int* pnLength) {
  RPC_ASSERT(pnLength != NULL);
  long long nTotal = rpc::kHeaderSize;
  // Kind C carries the name and the in list. Kind R carries the name, the return data and the out
  // list. Other kinds are a bare 'M' header.
  if (cKind == 'C' || cKind == 'R') {
    RPC_ASSERT(lpName != NULL);
    long long nName = NameLength(lpName);
    long long nList = ListLength(cKind == 'C' ? psIn : psOut);
    if (nName < 0 || nList < 0) return nullptr;
    nTotal += 2 + nName + nList;
    if (cKind == 'R') {
      RPC_ASSERT(psReturn != NULL);
      nTotal += libRPC_Message_DataLength(psReturn);
    }
  }
  char* lpBuffer = StartMessage(nTotal, 'M', cKind, nTransactionId, nResult);
  if (lpBuffer != nullptr && (cKind == 'C' || cKind == 'R')) {
    char* p = PutName(lpBuffer + rpc::kHeaderSize, lpName);
    // Writes the name, then the return data, then the list, the same order
    // libRPC_Message_UnpackMethod reads.
    if (cKind == 'R') p += libRPC_Message_PackData(p, psReturn);
    PutList(p, cKind == 'C' ? psIn : psOut);
  }
  return Finish(lpBuffer, nTotal, pnLength);
}

char* libRPC_Message_PackEvent(IFSession*, char cKind, const char* lpName, Params* psIn,
                               int nTransactionId, int nResult, int* pnLength) {
  RPC_ASSERT(pnLength != NULL);
  long long nTotal = rpc::kHeaderSize;
  // Only kind F carries a body, made of the name and then the in list. Other kinds are a bare 'E'
  // header.
  if (cKind == 'F') {
    RPC_ASSERT(lpName != NULL);
    long long nName = NameLength(lpName);
    long long nList = ListLength(psIn);
    if (nName < 0 || nList < 0) return nullptr;
    nTotal += 2 + nName + nList;
  }
  char* lpBuffer = StartMessage(nTotal, 'E', cKind, nTransactionId, nResult);
  // PutName returns the position just after the name, which is where the list begins.
  if (lpBuffer != nullptr && cKind == 'F') PutList(PutName(lpBuffer + rpc::kHeaderSize, lpName), psIn);
  return Finish(lpBuffer, nTotal, pnLength);
}
