// Data: one typed value, its buffer, typed reads and deep copies.
#include <cstdlib>
#include <cstring>

#include "libRPC.h"
#include "rpc_data.h"
#include "rpc_internal.h"

namespace {

// Frees only for the variable type codes, since a fixed type keeps its value in the union and p
// would alias it. Resetting p to null makes a second free harmless.
void ReleaseBuffer(Data* psData) {
  if (rpc::IsVariableType(psData->nType) && psData->value.p != nullptr) {
    std::free(psData->value.p);
    psData->value.p = nullptr;
  }
}

int Fail(const char* lpFunction, int nCode, int* pnStatus) {
  if (pnStatus != nullptr) *pnStatus = nCode;
  rpc::LogError("%s::%s", lpFunction, rpc::ErrorText(nCode));
  return nCode;
}

}  // namespace

// Zeroing gives type 0, which reads as unset. On a Data that already owns a buffer, this drops the
// pointer without freeing it.
int libRPC_InitData(Data* psData) {
  RPC_ASSERT(psData != NULL);
  std::memset(psData, 0, sizeof *psData);
  return RPC_OK;
}

// Only the buffer goes; nType, nSize and nCount stay, and the nulled pointer makes a later text or
// variant read report no value.
int libRPC_FreeData(Data* psData) {
  RPC_ASSERT(psData != NULL);
  ReleaseBuffer(psData);
  return RPC_OK;
}

// The old buffer is released before the zeroing, so a Data that held a string can be reused as an
// int.
int libRPC_SetDataInt(Data* psData, int nValue) {
  RPC_ASSERT(psData != NULL);
  ReleaseBuffer(psData);
  std::memset(psData, 0, sizeof *psData);
  psData->nType = RPC_TYPE_INT;
  psData->nCount = 1;
  psData->nSize = 4;
  psData->value.i = nValue;
  return RPC_OK;
}

// The copy is made before the old buffer is released. On a failed malloc psData is left as it was,
// and lpText may point into psData's own buffer. For "abc", nCount and nSize are 3 and the buffer
// holds 4 bytes with the terminator.
int libRPC_SetDataString(Data* psData, const char* lpText) {
  RPC_ASSERT(psData != NULL);
  RPC_ASSERT(lpText != NULL);
  size_t nLength = std::strlen(lpText);
  char* lpCopy = static_cast<char*>(std::malloc(nLength + 1));
  if (lpCopy == nullptr) return RPC_ERR_ALLOC;
  std::memcpy(lpCopy, lpText, nLength + 1);
  ReleaseBuffer(psData);
  std::memset(psData, 0, sizeof *psData);
  psData->nType = RPC_TYPE_STRING;
  psData->nCount = static_cast<int>(nLength);
  psData->nSize = static_cast<int>(nLength);
  psData->value.p = lpCopy;
  return RPC_OK;
}

// nCount stays 0, which the variant read requires. The extra calloc byte gives a size-0 block a
// non-null buffer, so it reads as a value rather than none.
int libRPC_SetDataVariant(Data* psData, const void* pBlock, int nSize) {
  RPC_ASSERT(psData != NULL);
  RPC_ASSERT(pBlock != NULL || nSize == 0);
  if (nSize < 0) return RPC_ERR_EMPTY;
  char* lpCopy = static_cast<char*>(std::calloc(static_cast<size_t>(nSize) + 1, 1));
  if (lpCopy == nullptr) return RPC_ERR_ALLOC;
  if (nSize > 0) std::memcpy(lpCopy, pBlock, static_cast<size_t>(nSize));
  ReleaseBuffer(psData);
  std::memset(psData, 0, sizeof *psData);
  psData->nType = RPC_TYPE_VARIANT;
  psData->nSize = nSize;
  psData->value.p = lpCopy;
  return RPC_OK;
}

// An int type whose size is not 4 counts as no value. On failure the result is 0, so only
// *pnStatus tells it from a real 0.
int libRPC_GetDataInt(Data* psData, int* pnStatus) {
  RPC_ASSERT(psData != NULL);
  int nType = psData->nType;
  if (nType == RPC_TYPE_INT && psData->nSize == 4) {
    if (pnStatus != nullptr) *pnStatus = RPC_OK;
    return psData->value.i;
  }
  Fail("libRPC_GetDataInt",
       rpc::IsUnsetType(nType) || nType == RPC_TYPE_INT ? RPC_ERR_NO_VALUE : RPC_ERR_TYPE_MISMATCH,
       pnStatus);
  return 0;
}

// Here nSize must equal nCount, as libRPC_SetDataString leaves them.
char* libRPC_GetDataString(Data* psData, int* pnLength, int* pnStatus) {
  RPC_ASSERT(psData != NULL);
  int nType = psData->nType;
  if (rpc::IsTextType(nType)) {
    // A declared text without a value has no buffer: that is "no value", not an empty text.
    if (psData->nSize == psData->nCount && psData->value.p != nullptr) {
      if (pnLength != nullptr) *pnLength = psData->nSize;
      if (pnStatus != nullptr) *pnStatus = RPC_OK;
      return static_cast<char*>(psData->value.p);
    }
    Fail("libRPC_GetDataString", RPC_ERR_NO_VALUE, pnStatus);
    return nullptr;
  }
  Fail("libRPC_GetDataString", rpc::IsUnsetType(nType) ? RPC_ERR_NO_VALUE : RPC_ERR_TYPE_MISMATCH,
       pnStatus);
  return nullptr;
}

void* libRPC_GetDataVariant(Data* psData, int* pnSize, int* pnStatus) {
  RPC_ASSERT(psData != NULL);
  int nType = psData->nType;
  if (nType == RPC_TYPE_VARIANT) {
    if (psData->nCount == 0 && psData->value.p != nullptr) {
      if (pnSize != nullptr) *pnSize = psData->nSize;
      if (pnStatus != nullptr) *pnStatus = RPC_OK;
      return psData->value.p;
    }
    Fail("libRPC_GetDataVariant", RPC_ERR_NO_VALUE, pnStatus);
    return nullptr;
  }
  Fail("libRPC_GetDataVariant", rpc::IsUnsetType(nType) ? RPC_ERR_NO_VALUE : RPC_ERR_TYPE_MISMATCH,
       pnStatus);
  return nullptr;
}

// The struct copy shares the source buffer until lpCopy replaces it. On a failed calloc the
// pointer is nulled so the two Data never own one buffer; a negative nSize copies nothing.
int libRPC_CopyData(Data* psDest, const Data* psSource) {
  RPC_ASSERT(psDest != NULL);
  RPC_ASSERT(psSource != NULL);
  *psDest = *psSource;
  if (!rpc::IsVariableType(psSource->nType) || psSource->value.p == nullptr) return RPC_OK;
  size_t nSize = psSource->nSize > 0 ? static_cast<size_t>(psSource->nSize) : 0;
  // calloc: the byte after the data is the terminator of the text codes, and the other codes
  // get a zero-filled buffer as well.
  char* lpCopy = static_cast<char*>(std::calloc(nSize + 1, 1));
  if (lpCopy == nullptr) {
    psDest->value.p = nullptr;
    return RPC_ERR_ALLOC;
  }
  std::memcpy(lpCopy, psSource->value.p, nSize);
  psDest->value.p = lpCopy;
  return RPC_OK;
}
