// UTF-8 <-> UTF-16 for the shell's automation boundary: commands and printed values are
// UTF-8, the control's texts are UTF-16.
//
// Reading is strict (a malformed, overlong or surrogate-encoding UTF-8 sequence is refused, so
// nothing the user typed is silently changed); writing replaces a lone surrogate coming from
// the control with U+FFFD, since a printed line must stay valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// False, leaving *out empty, when `utf8` is not well-formed UTF-8.
bool Utf8ToUtf16(std::string_view utf8, std::u16string* out);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace shell
