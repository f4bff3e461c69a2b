// The binary records that the CTI server packs into the ITXCTI variants, and the helpers that
// read and write their fields. The control reads them; the CTI server simulator writes them.
//
// Numbers inside the records are little-endian whatever the host; texts are 8-bit (CP949)
// texts in fixed fields, zero-terminated unless they fill the field. The structs are byte
// arrays only, so their size is the record size on every compiler and they may be copied
// straight out of a received variant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace cti {

// A text field: the text cut to the field and zero-padded.
inline void PutText(char* lpField, size_t nSize, std::string_view text) {
  std::memset(lpField, 0, nSize);
  std::memcpy(lpField, text.data(), text.size() < nSize ? text.size() : nSize);
}
// The text of a field: up to its first zero byte, or the whole field when it has none.
inline std::string GetText(const char* lpField, size_t nSize) { return std::string(lpField, strnlen(lpField, nSize)); }

inline void PutLE16(char* p, std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<char>(u);
  p[1] = static_cast<char>(u >> 8);
}
inline std::int16_t GetLE16(const char* p) {
  auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::int16_t>(u[0] | u[1] << 8);
}
inline void PutLE32(char* p, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i, u >>= 8) p[i] = static_cast<char>(u);
}
inline std::int32_t GetLE32(const char* p) {
  auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::int32_t>(std::uint32_t{u[0]} | std::uint32_t{u[1]} << 8 | std::uint32_t{u[2]} << 16 |
                                   std::uint32_t{u[3]} << 24);
}

// One agent of the GetAgentList answer (OUT "varAgentList"), 336 bytes.
struct S_AGENT_INFO_V1 {
  char szAgentID[64];
  char szAgentName[64];
  char szGroupID[64];
  char szGroupName[64];
  char szExtension[64];
  char acReserved1[8];
  char acState[2];       // 16-bit signed, little-endian
  char acReserved2[6];
};
static_assert(sizeof(S_AGENT_INFO_V1) == 336);
static_assert(offsetof(S_AGENT_INFO_V1, acState) == 328);

// One agent of the AdminGetAgentStateAll answer (OUT "varAgentList"), 136 bytes. The record
// whose agent ID is "ADMIN" is the summary: logged-in agents as decimal text in the extension,
// ready agents in the state, waiting customers in the keep time.
struct S_ADMIN_GET_AGENT_STATE_V1 {
  char szAgentID[64];
  char szExtension[64];
  char acCurrentState[4];   // 32-bit signed, little-endian
  char acStateKeepTime[4];  // seconds, 32-bit signed, little-endian
};
static_assert(sizeof(S_ADMIN_GET_AGENT_STATE_V1) == 136);

inline constexpr char kAdminSummaryID[] = "ADMIN";

// The value of the property VATTR_QUEUE_SIMPLE_INFO_V1: fifteen 32-bit little-endian figures.
struct VATTR_QUEUE_SIMPLE_INFO_V1 {
  char acFigures[15][4];
};
static_assert(sizeof(VATTR_QUEUE_SIMPLE_INFO_V1) == 60);

enum QueueFigure {
  kQueueAgentCount = 0,
  kQueueLoginCount = 1,
  kQueueReadyCount = 2,
  kQueueCount = 3,
  kQueueHighPriorityCount = 4,
  kQueueTimeLevel1 = 5,  // time levels 1 to 10 follow in order
};

}  // namespace cti
