// Fuzzes the control's reading of the CTI server's answers: agent lists, two monitoring
// cycles with their merge, the queue figures, and the events that fill the call ID and the
// ring item store.
//
// The first byte picks the answer; the rest is a run of data items in the wire's encoding
// (libRPC_Message_UnpackData), so a value may come with any type, length or declared count.
// Beyond surviving, the reader must take whole records only and never more than declared,
// copy them byte for byte, read text fields only up to their ends, keep the cut lengths of
// the call ID (32) and the item store (1025), and the hashed monitoring merge must give the
// very list the pairwise merge gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cti_logic.h"
#include "cti_monitor_merge.h"
#include "cti_quiet_owner.h"
#include "cti_records.h"
#include "cti_replies.h"
#include "libRPC.h"
#include "liblog.h"

namespace {

void Check(bool bHolds, const char* lpWhat) {
  if (!bHolds) {
    std::fprintf(stderr, "cti_records_fuzz: broken: %s\n", lpWhat);
    std::abort();
  }
}

// The data items of the input, each unpacked into its own Data (owned here until handed on).
class Items {
 public:
  Items(const char* p, std::size_t n) : m_p(p), m_n(n) {}
  // The next item, or an unset Data when the input has no well-formed item left.
  bool Next(Data* psOut) {
    libRPC_InitData(psOut);
    if (m_n == 0) return false;
    int nUsed = libRPC_Message_UnpackData(m_p, static_cast<int>(m_n), psOut);
    if (nUsed <= 0) {
      libRPC_FreeData(psOut);
      libRPC_InitData(psOut);
      m_n = 0;
      return false;
    }
    m_p += nUsed;
    m_n -= static_cast<std::size_t>(nUsed);
    return true;
  }

 private:
  const char* m_p;
  std::size_t m_n;
};

// An answer's OUT parameters: "iNumOfList" and "varAgentList" from the next two items.
struct Answer {
  Params sOut{};
  Answer() { libRPC_InitParams(&sOut); }
  ~Answer() { libRPC_FreeParams(&sOut); }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  void Fill(Items* pItems) {
    static const char* const kNames[] = {"iNumOfList", "varAgentList"};
    for (const char* lpName : kNames) {
      Data sData;
      if (!pItems->Next(&sData)) return;
      libRPC_AddParam(&sOut, lpName, &sData);
    }
  }
  // What the answer really carries: the declared count (0 when none) and the block.
  int Declared() {
    int nStatus = 0;
    int n = 0;
    libRPC_GetParam(&sOut, "iNumOfList", &n, &nStatus);
    return nStatus == RPC_OK ? n : 0;
  }
  std::string_view Block() {
    ParamInfo sInfo;
    if (libRPC_FindParam(&sOut, "varAgentList", &sInfo) != RPC_OK) return {};
    int nSize = 0;
    const void* p = libRPC_GetDataVariant(&sInfo.sData, &nSize, nullptr);
    return p != nullptr ? std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(nSize))
                        : std::string_view();
  }
};

// Whole records only, no more than declared, as many as both allow, each a byte copy.
template <typename Record>
void CheckRecords(const std::vector<Record>& records, Answer* pAnswer) {
  const int nDeclared = pAnswer->Declared();
  const std::string_view block = pAnswer->Block();
  const std::size_t nExpected =
      nDeclared <= 0 ? 0 : std::min(static_cast<std::size_t>(nDeclared), block.size() / sizeof(Record));
  Check(records.size() == nExpected, "record count is min(declared, whole records)");
  for (std::size_t i = 0; i < records.size(); ++i)
    Check(std::memcmp(&records[i], block.data() + i * sizeof(Record), sizeof(Record)) == 0,
          "record copied byte for byte");
}

// A text field without a terminator is read to the field's end and no further.
void CheckText(const char* lpField, std::size_t nSize) {
  const std::string strText = cti::GetText(lpField, nSize);
  Check(strText.size() <= nSize, "text within its field");
  Check(strText.find('\0') == std::string::npos, "text stops at the terminator");
  Check(std::memcmp(strText.data(), lpField, strText.size()) == 0, "text is the field's bytes");
}

void FuzzAgentList(Items* pItems) {
  Answer answer;
  answer.Fill(pItems);
  const auto records = cti::ReadAgentList("cti_records_fuzz", &answer.sOut);
  CheckRecords(records, &answer);
  for (const auto& r : records) {
    for (const char* lpField : {r.szAgentID, r.szAgentName, r.szGroupID, r.szGroupName, r.szExtension})
      CheckText(lpField, 64);
    (void)cti::GetLE16(r.acState);
  }
}

bool SameList(const cti::MonitorList& a, const cti::MonitorList& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

// Two or three cycles: each fresh answer merged with the list before it, both ways.
void FuzzMonitoring(Items* pItems) {
  cti::MonitorList previous;
  for (int nCycle = 0; nCycle < 3; ++nCycle) {
    Answer answer;
    answer.Fill(pItems);
    cti::MonitorList fresh = cti::ReadMonitorList("cti_records_fuzz", &answer.sOut, previous.size());
    CheckRecords(fresh, &answer);
    Check(fresh.empty() || fresh.capacity() >= fresh.size() + previous.size(),
          "a list read with records has room for the previous list");
    cti::MonitorList hashed = fresh;
    cti::MonitorList pairwise = fresh;
    cti::MergeMonitorList(previous, &hashed);
    cti::MergeMonitorListPairwise(previous, &pairwise);
    Check(SameList(hashed, pairwise), "hashed merge equals the pairwise merge");
    Check(hashed.size() >= fresh.size() && hashed.size() <= fresh.size() + previous.size(),
          "merge keeps the fresh records and adds at most the previous ones");
    Check(fresh.empty() || std::memcmp(hashed.data(), fresh.data(), fresh.size() * sizeof(fresh[0])) == 0,
          "merge leaves the fresh records first and as they were");
    for (const auto& r : hashed) {
      CheckText(r.szAgentID, sizeof r.szAgentID);
      CheckText(r.szExtension, sizeof r.szExtension);
    }
    previous = std::move(hashed);
  }
}

void FuzzQueue(Items* pItems) {
  Data sValue;
  pItems->Next(&sValue);
  std::int32_t anFigures[15];
  for (auto& n : anFigures) n = 0x5A5A5A5A;
  int nSize = 0;
  const void* p = libRPC_GetDataVariant(&sValue, &nSize, nullptr);
  const bool bRead = cti::ReadQueueFigures(&sValue, anFigures);
  Check(bRead == (p != nullptr), "figures read exactly from a variant");
  if (bRead) {
    char acPadded[60] = {};
    std::memcpy(acPadded, p, std::min<std::size_t>(static_cast<std::size_t>(nSize), sizeof acPadded));
    for (int i = 0; i < 15; ++i) Check(anFigures[i] == cti::GetLE32(acPadded + 4 * i), "figure i from bytes 4i");
  } else {
    for (auto n : anFigures) Check(n == 0x5A5A5A5A, "failed read leaves the figures alone");
  }
  libRPC_FreeData(&sValue);
}

CCTILogic& Logic() {
  static CTIQuietOwner owner;  // the event side of the control is not under test here
  static CCTILogic* pLogic = new CCTILogic(&owner);  // parsing the script once is enough
  return *pLogic;
}

// The text a string parameter carries, as the control sees it (up to its terminator).
std::string TextOf(Params* psParams, const char* lpName) {
  const char* p = libRPC_GetParamString(psParams, lpName, nullptr, nullptr);
  return p != nullptr ? std::string(p) : std::string();
}

void FuzzEvent(Items* pItems, std::uint8_t uWhich) {
  static const char* const kEvents[] = {"OnRing", "OnRing", "OnChangeState", "OnLoginFail", "OnCTIUserData"};
  const char* lpEvent = kEvents[uWhich % (sizeof kEvents / sizeof kEvents[0])];
  static const char* const kNames[] = {"strCallID", "strUserData", "strStateCode", "iErrorCode"};
  Params sParams;
  libRPC_InitParams(&sParams);
  for (const char* lpName : kNames) {
    Data sData;
    if (!pItems->Next(&sData)) break;
    libRPC_AddParam(&sParams, lpName, &sData);
  }
  CCTILogic& logic = Logic();
  logic.OnServerEvent(lpEvent, &sParams);

  const std::string strCallID = logic.GetCallID();
  Check(strCallID.size() <= 32, "call ID cut at 32");
  const std::string strSent = TextOf(&sParams, "strUserData");
  // Each read splits the store again, so a store of many fields is read whole only up to
  // kWholeRead fields; beyond that its first and last fields stand for it.
  constexpr std::int16_t kWholeRead = 64;
  const std::int16_t nFields = logic.GetItemCount(CTI_EVENT_RING);
  Check(nFields >= 0 && nFields <= 1026, "no more fields than the store's bytes allow");
  std::string strStore;
  std::size_t nStoreBytes = 0;
  for (std::int16_t i = 1; i <= nFields; ++i) {
    if (nFields > kWholeRead && i > 4 && i <= nFields - 4) continue;
    const std::string strField = logic.GetField(CTI_EVENT_RING, i);
    Check(strField.find('~') == std::string::npos, "a field holds no separator");
    Check(logic.GetFieldLength(CTI_EVENT_RING, i) == static_cast<std::int16_t>(strField.size()),
          "field length is the field's size");
    if (i > 1) strStore += '~';
    strStore += strField;
    nStoreBytes += strField.size() + (i > 1 ? 1 : 0);
  }
  Check(nStoreBytes <= 1025, "item store cut at 1025");
  Check(logic.GetField(CTI_EVENT_RING, 0).empty() &&
            logic.GetField(CTI_EVENT_RING, static_cast<std::int16_t>(nFields + 1)).empty(),
        "positions outside the store give nothing");
  if (std::strcmp(lpEvent, "OnRing") == 0 && nFields <= kWholeRead) {
    // The store is the sent text cut at 1025, less any separators that end it.
    const std::string strCut = strSent.substr(0, 1025);
    Check(strCut.compare(0, strStore.size(), strStore) == 0, "fields are the sent text in order");
    Check(strCut.find_first_not_of('~', strStore.size()) == std::string::npos, "only separators dropped at the end");
  }
  if (std::strcmp(lpEvent, "OnRing") == 0) {
    const std::string strSentID = TextOf(&sParams, "strCallID");
    Check(strCallID.empty() || strSentID.find(strCallID) != std::string::npos, "call ID from the sent text");
  }
  libRPC_FreeParams(&sParams);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  liblog::SetLogFlags(0);  // no file, console or viewer: the lines are formatted and dropped
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Items items(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] & 3) {
    case 0: FuzzAgentList(&items); break;
    case 1: FuzzMonitoring(&items); break;
    case 2: FuzzQueue(&items); break;
    default: FuzzEvent(&items, static_cast<std::uint8_t>(data[0] >> 2)); break;
  }
  return 0;
}
