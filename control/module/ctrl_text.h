// Automation text at the control's boundary: hosts pass UTF-16, everything inside the control
// is CP949. A text that would reach the CTI server, the registry or a setting is checked by the
// member that takes it (a text with no CP949 form is refused, never guessed at); text going out
// never fails, since what the CTI server sent may hold bytes that are not CP949.
#pragma once

#include <string>
#include <string_view>

namespace telvoq {

// True when every character of `text` has a CP949 form.
bool FitsCp949(std::u16string_view text);

// The CP949 form of `text`. Characters without one (which a checked call never passes)
// become '?', as the system's own conversion substitutes them.
std::string ToCp949(std::u16string_view text);

// The CP949 form of `text` into *out, for a member that passes it on. A text without one is
// refused: false, and an ERROR line that names the member and the argument (never the text,
// which may be a password). The member then answers as it does for any failure; the host's
// call itself still succeeds, as no member of the control raises an automation error.
bool TextIn(const char* lpMember, const char* lpArgument, std::u16string_view text, std::string* out);

// The UTF-16 form of CP949 `text`; a byte that starts no valid CP949 character becomes
// U+FFFD and the rest is still converted.
std::u16string FromCp949(std::string_view text);

}  // namespace telvoq
