// Params: named parameter lists in the order they were added (which is their order on the
// wire), and the named reads over them.
#include <cstdlib>
#include <cstring>

#include "libRPC.h"
#include "rpc_internal.h"

namespace {

// Linear strcmp scan over the list in insertion order. It returns the first entry whose name
// matches exactly, with case counting, or null for an empty list. Names stay unique because
// libRPC_AddParam refuses duplicates.
ParamInfo* Find(Params* psParams, const char* lpParamName) {
  for (int i = 0; i < psParams->nCount; ++i)
    if (std::strcmp(psParams->psParamList[i].szName, lpParamName) == 0)
      return &psParams->psParamList[i];
  return nullptr;
}

// The entry of a named read, or null after the "PARAM=[..]" line and status -10009.
ParamInfo* FindForRead(const char* lpFunction, Params* psParams, const char* lpParamName,
                       int* pnStatus) {
  ParamInfo* psEntry = Find(psParams, lpParamName);
  if (psEntry == nullptr) {
    rpc::LogError("%s::%s PARAM=[%s]", lpFunction, rpc::ErrorText(RPC_ERR_NO_PARAM), lpParamName);
    if (pnStatus != nullptr) *pnStatus = RPC_ERR_NO_PARAM;
  }
  return psEntry;
}

// nBuilt is the status of filling psData, and the value is added only when that succeeded. On any
// failure psData is released here, since it never reached the list, and the error is logged and
// returned. On success the list owns the buffer, so the caller must not free it.
int AddBuilt(Params* psParams, const char* lpParamName, Data* psData, int nBuilt) {
  int nResult = nBuilt == RPC_OK ? libRPC_AddParam(psParams, lpParamName, psData) : nBuilt;
  if (nResult < 0) {
    libRPC_FreeData(psData);
    rpc::LogError("%s::%s PARAM=[%s]", "libRPC_SetParam", rpc::ErrorText(nResult), lpParamName);
    return nResult;
  }
  return RPC_OK;
}

}  // namespace

// Leaves an empty list. It must come before the first libRPC_AddParam on a fresh Params, because
// AddParam reads nCount and reallocs the existing pointer.
int libRPC_InitParams(Params* psParams) {
  RPC_ASSERT(psParams != NULL);
  psParams->nCount = 0;
  psParams->psParamList = nullptr;
  return RPC_OK;
}

// Releases each entry's data and then the array. It then resets to the empty state, so the Params
// can be filled again and a second call finds nothing to free.
int libRPC_FreeParams(Params* psParams) {
  RPC_ASSERT(psParams != NULL);
  for (int i = 0; i < psParams->nCount; ++i) libRPC_FreeData(&psParams->psParamList[i].sData);
  std::free(psParams->psParamList);
  psParams->psParamList = nullptr;
  psParams->nCount = 0;
  return RPC_OK;
}

int libRPC_AddParam(Params* psParams, const char* lpParamName, Data* psData) {
  RPC_ASSERT(psParams != NULL);
  RPC_ASSERT(lpParamName != NULL);
  RPC_ASSERT(psData != NULL);
  // A name that does not fit the 129-byte field is refused rather than cut, so that two
  // different long names can never become one.
  if (strnlen(lpParamName, RPC_MAX_NAME + 1) > RPC_MAX_NAME) return RPC_ERR_TOO_BIG;
  // Checked before the array grows, so a refused duplicate leaves the list untouched.
  if (Find(psParams, lpParamName) != nullptr) return RPC_ERR_DUP_PARAM;
  size_t nNewCount = static_cast<size_t>(psParams->nCount) + 1;
  // The array grows by one entry per add. If realloc fails, the old array and count are kept and
  // psData is not taken, so the caller still owns it.
  auto* psList = static_cast<ParamInfo*>(std::realloc(psParams->psParamList, nNewCount * sizeof(ParamInfo)));
  if (psList == nullptr) return RPC_ERR_ALLOC;
  ParamInfo* psEntry = &psList[nNewCount - 1];
  // Zeroing makes every byte after the name's terminator zero, and libRPC_CopyParams copies the
  // whole name field.
  std::memset(psEntry, 0, sizeof *psEntry);
  std::strcpy(psEntry->szName, lpParamName);
  psEntry->sData = *psData;  // the buffer moves into the list
  psParams->psParamList = psList;
  psParams->nCount = static_cast<int>(nNewCount);
  return RPC_OK;
}

// The entry is copied as a struct into *psOut. The list keeps its own entry and still frees that
// entry's data in libRPC_FreeParams.
int libRPC_FindParam(Params* psParams, const char* lpParamName, ParamInfo* psOut) {
  RPC_ASSERT(psParams != NULL);
  RPC_ASSERT(lpParamName != NULL);
  RPC_ASSERT(psOut != NULL);
  ParamInfo* psEntry = Find(psParams, lpParamName);
  if (psEntry == nullptr) return RPC_ERR_NO_PARAM;
  *psOut = *psEntry;
  return RPC_OK;
}

int libRPC_CopyParams(Params* psDest, const Params* psSource) {
  RPC_ASSERT(psDest != NULL);
  RPC_ASSERT(psSource != NULL);
  // psDest is overwritten without being freed, so it must be empty or already released. An empty
  // source leaves it empty and returns RPC_OK.
  psDest->nCount = 0;
  psDest->psParamList = nullptr;
  if (psSource->nCount <= 0) return RPC_OK;
  // calloc zeroes every entry, so an entry whose data copy fails keeps its zero state.
  auto* psList = static_cast<ParamInfo*>(std::calloc(static_cast<size_t>(psSource->nCount), sizeof(ParamInfo)));
  if (psList == nullptr) return RPC_ERR_ALLOC;
  int nResult = RPC_OK;
  for (int i = 0; i < psSource->nCount; ++i) {
    std::memcpy(psList[i].szName, psSource->psParamList[i].szName, sizeof psList[i].szName);
    // A failed copy does not stop the loop. The list is still installed with the full count, so
    // libRPC_FreeParams can release what was copied, and RPC_ERR_ALLOC is returned.
    if (libRPC_CopyData(&psList[i].sData, &psSource->psParamList[i].sData) != RPC_OK)
      nResult = RPC_ERR_ALLOC;
  }
  psDest->psParamList = psList;
  psDest->nCount = psSource->nCount;
  return nResult;
}

int libRPC_SetParam(Params* psParams, const char* lpParamName, int nValue) {
  RPC_ASSERT(psParams != NULL);
  RPC_ASSERT(lpParamName != NULL);
  Data sData;
  libRPC_InitData(&sData);
  return AddBuilt(psParams, lpParamName, &sData, libRPC_SetDataInt(&sData, nValue));
}

int libRPC_SetParam(Params* psParams, const char* lpParamName, const char* lpText) {
  RPC_ASSERT(psParams != NULL);
  RPC_ASSERT(lpParamName != NULL);
  RPC_ASSERT(lpText != NULL);
  Data sData;
  libRPC_InitData(&sData);
  return AddBuilt(psParams, lpParamName, &sData, libRPC_SetDataString(&sData, lpText));
}

int libRPC_GetParamInt(Params* psParams, const char* lpParamName, int* pnStatus) {
  RPC_ASSERT(psParams != NULL);
  RPC_ASSERT(lpParamName != NULL);
  ParamInfo* psEntry = FindForRead("libRPC_GetParamInt", psParams, lpParamName, pnStatus);
  // A missing name gives 0, with the status set by FindForRead. Otherwise both the value and the
  // status come from libRPC_GetDataInt.
  return psEntry != nullptr ? libRPC_GetDataInt(&psEntry->sData, pnStatus) : 0;
}

int libRPC_GetParam(Params* psParams, const char* lpParamName, int* pnValue, int* pnStatus) {
  RPC_ASSERT(psParams != NULL);
  RPC_ASSERT(lpParamName != NULL);
  ParamInfo* psEntry = FindForRead("libRPC_GetParam", psParams, lpParamName, pnStatus);
  if (psEntry == nullptr) return 0;
  // The read reports into a local status first, so *pnValue is written only when the read
  // succeeded. The value is returned and the status is passed on in every case.
  int nStatus = 0;
  int nValue = libRPC_GetDataInt(&psEntry->sData, &nStatus);
  if (nStatus == RPC_OK && pnValue != nullptr) *pnValue = nValue;
  if (pnStatus != nullptr) *pnStatus = nStatus;
  return nValue;
}

char* libRPC_GetParamString(Params* psParams, const char* lpParamName, int* pnLength, int* pnStatus) {
  RPC_ASSERT(psParams != NULL);
  RPC_ASSERT(lpParamName != NULL);
  ParamInfo* psEntry = FindForRead("libRPC_GetParamString", psParams, lpParamName, pnStatus);
  return psEntry != nullptr ? libRPC_GetDataString(&psEntry->sData, pnLength, pnStatus) : nullptr;
}

void* libRPC_GetParam(Params* psParams, const char* lpParamName, void* pBuffer, int nBufferSize,
                      int* pnStatus) {
  RPC_ASSERT(psParams != NULL);
  RPC_ASSERT(lpParamName != NULL);
  ParamInfo* psEntry = FindForRead("libRPC_GetParam", psParams, lpParamName, pnStatus);
  if (psEntry == nullptr) return nullptr;
  int nStatus = 0;
  int nSize = 0;
  void* pBlock = libRPC_GetDataVariant(&psEntry->sData, &nSize, &nStatus);
  // Copies at most nBufferSize bytes and adds no terminator. For a 20-byte value and an 8-byte
  // buffer, 8 bytes are copied. The pointer returned is the data's own block, not pBuffer.
  if (nStatus == RPC_OK && pBuffer != nullptr && nBufferSize > 0) {
    int nCopy = nBufferSize < nSize ? nBufferSize : nSize;
    if (nCopy > 0) std::memcpy(pBuffer, pBlock, static_cast<size_t>(nCopy));
  }
  if (pnStatus != nullptr) *pnStatus = nStatus;
  return pBlock;
}
