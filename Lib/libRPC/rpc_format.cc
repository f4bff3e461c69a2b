// Creation, deep copy and release of interface formats, and lookups in their tables.
#include "rpc_format.h"

#include <cstdlib>
#include <cstring>

#include "rpc_internal.h"

namespace rpc {

// Frees the Data and Params of each entry first, then the arrays that hold them. The counts must
// therefore never exceed the entries that were really set up in each array.
void ClearFormat(IFFormat* psIFFormat) {
  for (int i = 0; i < psIFFormat->nPropertyCount; ++i)
    libRPC_FreeData(&psIFFormat->psPropertyList[i].sData);
  for (int i = 0; i < psIFFormat->nMethodCount; ++i) {
    libRPC_FreeData(&psIFFormat->psMethodList[i].sReturn);
    libRPC_FreeParams(&psIFFormat->psMethodList[i].sInParams);
    libRPC_FreeParams(&psIFFormat->psMethodList[i].sOutParams);
  }
  for (int i = 0; i < psIFFormat->nEventCount; ++i)
    libRPC_FreeParams(&psIFFormat->psEventList[i].sInParams);
  // std::free ignores null, so a format that is empty or only partly built can be cleared.
  std::free(psIFFormat->psPropertyList);
  std::free(psIFFormat->psMethodList);
  std::free(psIFFormat->psEventList);
  std::free(psIFFormat->lpScript);
  std::free(psIFFormat->lpTokenBuffer);
  // Zeroing sets every count to 0 and every pointer to null. A second ClearFormat or a later
  // libRPC_DestroyIFFormat then frees nothing twice.
  std::memset(psIFFormat, 0, sizeof *psIFFormat);
}

IFFormat* CopyFormat(const IFFormat* psSource) {
  // calloc zeroes the new format, so any table or script left unallocated is null with a count of
  // 0, and ClearFormat can always release it.
  auto* psCopy = static_cast<IFFormat*>(std::calloc(1, sizeof(IFFormat)));
  if (psCopy == nullptr) return nullptr;
  // Copies the whole name array, terminator included, because the name is a fixed buffer and not a
  // pointer.
  std::memcpy(psCopy->szName, psSource->szName, sizeof psCopy->szName);
  bool bOk = true;
  if (psSource->lpScript != nullptr) {
    size_t nLength = std::strlen(psSource->lpScript) + 1;
    psCopy->lpScript = static_cast<char*>(std::malloc(nLength));
    bOk = psCopy->lpScript != nullptr;
    if (bOk) std::memcpy(psCopy->lpScript, psSource->lpScript, nLength);
    // The length is copied even when the malloc fails. That case sets bOk false and ends in the
    // cleanup below.
    psCopy->nScriptLength = psSource->nScriptLength;
  }
  // Tracks failures in bOk: once one allocation fails, later ones are skipped. A count of zero or
  // less gives null without counting as a failure, since an empty table needs no array.
  auto allocate = [&bOk](int nCount, size_t nSize) -> void* {
    if (nCount <= 0 || !bOk) return nullptr;
    void* p = std::calloc(static_cast<size_t>(nCount), nSize);
    bOk = p != nullptr;
    return p;
  };
  // The counts stay 0 here, so a cleanup at this point frees only the arrays and the script, not
  // any entries.
  psCopy->psPropertyList = static_cast<PropertyInfo*>(allocate(psSource->nPropertyCount, sizeof(PropertyInfo)));
  psCopy->psMethodList = static_cast<MethodInfo*>(allocate(psSource->nMethodCount, sizeof(MethodInfo)));
  psCopy->psEventList = static_cast<EventInfo*>(allocate(psSource->nEventCount, sizeof(EventInfo)));
  if (!bOk) {
    ClearFormat(psCopy);
    std::free(psCopy);
    return nullptr;
  }
  // Counts are set entry by entry so that a failed copy releases exactly what was made.
  for (int i = 0; i < psSource->nPropertyCount; ++i) {
    const PropertyInfo& src = psSource->psPropertyList[i];
    PropertyInfo& dst = psCopy->psPropertyList[i];
    std::memcpy(dst.szName, src.szName, sizeof dst.szName);
    // Handlers are copied as pointers; only the Data and Params are deep-copied.
    dst.pfnHandler = src.pfnHandler;
    bOk &= libRPC_CopyData(&dst.sData, &src.sData) == RPC_OK;
    psCopy->nPropertyCount = i + 1;
  }
  for (int i = 0; i < psSource->nMethodCount; ++i) {
    const MethodInfo& src = psSource->psMethodList[i];
    MethodInfo& dst = psCopy->psMethodList[i];
    std::memcpy(dst.szName, src.szName, sizeof dst.szName);
    dst.pfnHandler = src.pfnHandler;
    bOk &= libRPC_CopyData(&dst.sReturn, &src.sReturn) == RPC_OK;
    bOk &= libRPC_CopyParams(&dst.sInParams, &src.sInParams) == RPC_OK;
    bOk &= libRPC_CopyParams(&dst.sOutParams, &src.sOutParams) == RPC_OK;
    psCopy->nMethodCount = i + 1;
  }
  for (int i = 0; i < psSource->nEventCount; ++i) {
    const EventInfo& src = psSource->psEventList[i];
    EventInfo& dst = psCopy->psEventList[i];
    std::memcpy(dst.szName, src.szName, sizeof dst.szName);
    dst.pfnEventHandler = src.pfnEventHandler;
    bOk &= libRPC_CopyParams(&dst.sInParams, &src.sInParams) == RPC_OK;
    psCopy->nEventCount = i + 1;
  }
  // The loops above run to the end even after a failed copy. Each attempted entry is then covered
  // by its count, and the whole copy is released at once.
  if (!bOk) {
    ClearFormat(psCopy);
    std::free(psCopy);
    return nullptr;
  }
  return psCopy;
}

// Linear strcmp search. With duplicate names, the earliest entry wins. Returns null when the name
// is absent.
const PropertyInfo* FindProperty(const IFFormat* psIFFormat, const char* lpName) {
  for (int i = 0; i < psIFFormat->nPropertyCount; ++i)
    if (std::strcmp(psIFFormat->psPropertyList[i].szName, lpName) == 0) return &psIFFormat->psPropertyList[i];
  return nullptr;
}

const MethodInfo* FindMethod(const IFFormat* psIFFormat, const char* lpName) {
  for (int i = 0; i < psIFFormat->nMethodCount; ++i)
    if (std::strcmp(psIFFormat->psMethodList[i].szName, lpName) == 0) return &psIFFormat->psMethodList[i];
  return nullptr;
}

// Unlike FindProperty and FindMethod, returns a mutable entry, so a caller can write into it, for
// example into its pfnEventHandler.
EventInfo* FindEvent(IFFormat* psIFFormat, const char* lpName) {
  for (int i = 0; i < psIFFormat->nEventCount; ++i)
    if (std::strcmp(psIFFormat->psEventList[i].szName, lpName) == 0) return &psIFFormat->psEventList[i];
  return nullptr;
}

}  // namespace rpc

// calloc gives counts of 0 and null tables, which is already a valid empty format for ClearFormat
// and libRPC_DestroyIFFormat. Returns null if allocation fails.
IFFormat* libRPC_CreateIFFormat() { return static_cast<IFFormat*>(std::calloc(1, sizeof(IFFormat))); }

// Releases the contents through rpc::ClearFormat before freeing the struct itself.
void libRPC_DestroyIFFormat(IFFormat* psIFFormat) {
  RPC_ASSERT(psIFFormat != NULL);
  rpc::ClearFormat(psIFFormat);
  std::free(psIFFormat);
}

// Returns the number of entries in the table, which after rpc::CopyFormat equals the source's
// count.
int libRPC_GetPropertyCount(const IFFormat* psIFFormat) {
  RPC_ASSERT(psIFFormat != NULL);
  return psIFFormat->nPropertyCount;
}

int libRPC_GetMethodCount(const IFFormat* psIFFormat) {
  RPC_ASSERT(psIFFormat != NULL);
  return psIFFormat->nMethodCount;
}

int libRPC_GetEventCount(const IFFormat* psIFFormat) {
  RPC_ASSERT(psIFFormat != NULL);
  return psIFFormat->nEventCount;
}
