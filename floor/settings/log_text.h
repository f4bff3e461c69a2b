// Texts from outside on their way into a log line: a peer's bytes (a channel server's
// header, a browser's path) must never start a line of their own, and a cut must never leave
// half a character behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrik {

// Control characters (below 0x20, and 0x7F) written as "\xHH"; every other byte as it is.
// CP949 and UTF-8 never use those bytes inside a character, so a text of either stays whole.
std::string EscapeControls(std::string_view text);

// At most `maxBytes` bytes of UTF-8 text, cut before a character that would not fit whole.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

}  // namespace vantrik
