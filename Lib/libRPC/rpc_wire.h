// Big-endian reads and writes of the message format, on unaligned byte positions.
#pragma once

#include <cstdint>
#include <cstring>

namespace rpc {

inline void PutU16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v >> 8);
  p[1] = static_cast<char>(v);
}
inline void PutU32(char* p, std::uint32_t v) {
  // The loop fills from the last byte back while shifting v, so the most significant byte lands
  // first: 0x01020304 becomes 01 02 03 04.
  for (int i = 3; i >= 0; --i, v >>= 8) p[i] = static_cast<char>(v);
}
inline void PutU64(char* p, std::uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<char>(v);
}
inline std::uint16_t GetU16(const char* p) {
  // Reading through unsigned char keeps a byte such as 0x80 from sign-extending into the upper
  // bits of the result.
  auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(u[0] << 8 | u[1]);
}
inline std::uint32_t GetU32(const char* p) {
  auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t{u[0]} << 24 | std::uint32_t{u[1]} << 16 | std::uint32_t{u[2]} << 8 | u[3];
}
// The high 32 bits come from the first four bytes, the low from the next four.
inline std::uint64_t GetU64(const char* p) { return std::uint64_t{GetU32(p)} << 32 | GetU32(p + 4); }

inline constexpr int kHeaderSize = 24;
inline constexpr unsigned short kSTX = 3;
inline constexpr int kVersion = 1001000;

}  // namespace rpc
