// The server's record arrays and queue figures, read without a session.
#include "cti_replies.h"

#include <algorithm>
#include <cstring>

#include "cti_log.h"
#include "libRPC.h"

namespace cti {

namespace {

template <typename Record>
std::vector<Record> ReadRecords(const char* lpWho, Params* psOut, std::size_t nRoom) {
  std::vector<Record> records;
  int nStatus = 0;
  int nDeclared = 0;
  libRPC_GetParam(psOut, "iNumOfList", &nDeclared, &nStatus);
  if (nStatus != RPC_OK || nDeclared <= 0) {
    if (nDeclared < 0) ctilog::Line(LOG_ERROR, "%s - negative record count %d dropped", lpWho, nDeclared);
    return records;
  }
  ParamInfo sInfo;
  int nSize = 0;
  const void* pBlock = nullptr;
  if (libRPC_FindParam(psOut, "varAgentList", &sInfo) == RPC_OK)
    pBlock = libRPC_GetDataVariant(&sInfo.sData, &nSize, nullptr);
  // Only whole records count: 300 bytes of 136-byte records back 2, so a declared count of 5 is
  // logged and cut to 2.
  std::size_t nWhole = pBlock != nullptr && nSize > 0 ? static_cast<std::size_t>(nSize) / sizeof(Record) : 0;
  std::size_t nCount = static_cast<std::size_t>(nDeclared);
  if (nWhole < nCount) {
    ctilog::Line(LOG_ERROR, "%s - %d records declared, %zu in the data", lpWho, nDeclared, nWhole);
    nCount = nWhole;
  }
  // The extra capacity is reserved here, so a later append of up to nRoom records keeps the data
  // in place.
  records.reserve(nCount + nRoom);
  records.resize(nCount);
  // A plain byte copy is enough because the records are built of byte arrays only.
  if (nCount > 0) std::memcpy(records.data(), pBlock, nCount * sizeof(Record));
  return records;
}

}  // namespace

std::vector<S_AGENT_INFO_V1> ReadAgentList(const char* lpWho, Params* psOut) {
  return ReadRecords<S_AGENT_INFO_V1>(lpWho, psOut, 0);
}

MonitorList ReadMonitorList(const char* lpWho, Params* psOut, std::size_t nRoom) {
  return ReadRecords<S_ADMIN_GET_AGENT_STATE_V1>(lpWho, psOut, nRoom);
}

bool ReadQueueFigures(Data* psValue, std::int32_t (&anFigures)[15]) {
  int nSize = 0;
  const void* pBlock = libRPC_GetDataVariant(psValue, &nSize, nullptr);
  if (pBlock == nullptr) return false;
  VATTR_QUEUE_SIMPLE_INFO_V1 sInfo{};
  // The struct is zeroed first, so an 8-byte variant fills figures 0 and 1 and leaves the other
  // thirteen at 0; bytes past 60 are ignored.
  const std::size_t nTake = nSize <= 0 ? 0 : std::min(static_cast<std::size_t>(nSize), sizeof(sInfo));
  std::memcpy(&sInfo, pBlock, nTake);
  for (int i = 0; i < 15; ++i) anFigures[i] = GetLE32(sInfo.acFigures[i]);
  return true;
}

}  // namespace cti
