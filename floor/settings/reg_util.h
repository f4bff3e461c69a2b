// The console's registry routines. A path names its root as the first component
// ("HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER", case-insensitive; anything else is the
// current user). Texts are CP949 bytes.
#pragma once

#include <string>

namespace vantrik {

// "" when the path has no backslash, the key or the value is missing; "Error" when the value
// exists but is not a string.
std::string RegReadString(const std::string& path, const std::string& name);
// 0 when the path has no backslash or on any failure (missing, not a 32-bit value).
int RegReadInteger(const std::string& path, const std::string& name);
// Creates the key as needed; failures are ignored.
void RegWriteInteger(const std::string& path, const std::string& name, int value);

}  // namespace vantrik
