// Standard base64 (RFC 4648) for the login hand-over, which the manager application stores
// encoded three times over: the console decodes it, the sign-in writes it.
#pragma once

#include <string>
#include <string_view>

namespace vantrik {

// False (and *out empty) when the text is not base64: a character outside the alphabet, a
// misplaced "=", or a length that no encoding produces. Padding may be left off.
bool Base64Decode(std::string_view text, std::string* out);

// Base64Decode applied three times; an input that is not base64 at any stage gives "", which
// the console treats as no login.
std::string Decode3(std::string_view text);

// With "=" padding, as the manager application writes it; any bytes.
std::string Base64Encode(std::string_view bytes);
// Base64Encode applied three times: Decode3(Encode3(x)) == x for every x.
std::string Encode3(std::string_view bytes);

}  // namespace vantrik
