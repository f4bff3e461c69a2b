// Values between the shell's words and the control's variants, by the type the control's type
// information gives a property or parameter:
//   bool   true / false / 1 / 0 (true and false in any letter case);
//   short  decimal -32768..32767, long decimal -2147483648..2147483647 (an optional sign,
//          digits only: no spaces, hexadecimal or fractions);
//   text   the word as typed, UTF-8 turned into UTF-16.
// Printing is the same for results and events: text in double quotes (tokenizer.h escapes),
// true/false, numbers in decimal, and nothing at all for an empty value.
#pragma once

#include <string>
#include <string_view>

#include "variant.h"

namespace shell {

// True with *out of type `type`; false with a one-line reason in *error (*out unchanged).
bool ParseValue(std::string_view word, component::VarType type, component::Variant* out, std::string* error);

std::string FormatValue(const component::Variant& value);

}  // namespace shell
