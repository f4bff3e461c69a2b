/*
 * Prints a result code's 32-bit pattern as hexadecimal text.
 */
#include "result.h"

#include <cstdio>

namespace component {

std::string FormatResult(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(static_cast<std::uint32_t>(hr)));
  return buf;
}

}  // namespace component
