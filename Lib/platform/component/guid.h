// Class, interface, library and category identifiers, written as automation writes them:
// "{6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857}" (braces, upper-case hexadecimal). Plain values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace component {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  friend bool operator==(const Guid&, const Guid&) = default;
  bool IsNull() const { return *this == Guid{}; }
};

// Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", either case; the braces are required and
// nothing may follow. False, leaving *out unchanged, for anything else.
bool ParseGuid(std::string_view text, Guid* out);
// The same for a text known at compile time to be well formed (identifiers in a module's
// tables); a malformed text gives the null identifier, which registration refuses.
Guid GuidOf(std::string_view text);
std::string FormatGuid(const Guid& guid);

}  // namespace component
