/*
 * Turns a shell word into a variant of the type the caller asks for, and prints variants back as
 * text. ParseValue dispatches on the type: bools go through ParseBool, shorts and longs through
 * ParseInteger with that type's limits, and text through ParseText, while an empty type is
 * refused. Each parser writes *out only after the word has passed all its checks. FormatValue
 * prints text through Quote, so a printed text can be typed back as a word.
 */
#include "values.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "tokenizer.h"
#include "typeinfo.h"
#include "utf.h"

namespace shell {
namespace {

using component::Variant;
using component::VarType;

// The comparison is left to component::NameEquals; the tests expect TRUE and False to match here.
bool FoldedEquals(std::string_view word, std::string_view lower) { return component::NameEquals(word, lower); }

bool ParseBool(std::string_view word, Variant* out, std::string* error) {
  if (word == "1" || FoldedEquals(word, "true")) {
    *out = Variant::Bool(true);
  } else if (word == "0" || FoldedEquals(word, "false")) {
    *out = Variant::Bool(false);
  } else {
    *error = "not a bool (true, false, 1 or 0): " + Quote(word);
    return false;
  }
  return true;
}

// A decimal number with an optional sign, within [min, max].
bool ParseInteger(std::string_view word, std::int64_t min, std::int64_t max, const char* type_name,
                  std::int64_t* value, std::string* error) {
  std::string_view digits = word;
  // One sign is removed only for the digit check, so +-1 leaves -1, which fails, and a lone -
  // leaves nothing, which also fails.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  bool all_digits = !digits.empty();
  for (char c : digits) all_digits = all_digits && c >= '0' && c <= '9';
  if (!all_digits) {
    *error = std::string("not a decimal ") + type_name + ": " + Quote(word);
    return false;
  }
  // Long runs of digits overflow int64 too: from_chars reports that as out of range.
  if (word.front() == '+') word.remove_prefix(1);
  // The + was removed just above because std::from_chars does not accept a leading plus on
  // integers, while a - stays for it to read.
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value);
  // After the digit check this test mainly enforces the range: 32768 as a short exceeds 32767, and
  // the message gives both limits.
  if (ec != std::errc() || end != word.data() + word.size() || *value < min || *value > max) {
    *error = std::string(type_name) + " out of range (" + std::to_string(min) + " to " + std::to_string(max) +
             "): " + std::string(word);
    return false;
  }
  return true;
}

bool ParseText(std::string_view word, Variant* out, std::string* error) {
  std::u16string text;
  if (!Utf8ToUtf16(word, &text)) {
    *error = "text is not UTF-8";
    return false;
  }
  *out = Variant::Text(std::move(text));
  return true;
}

}  // namespace

bool ParseValue(std::string_view word, VarType type, Variant* out, std::string* error) {
  // n is int64, so the limits of both short and long fit in it, and after the range check the
  // narrowing casts below lose nothing.
  std::int64_t n = 0;
  switch (type) {
    case VarType::kBool: return ParseBool(word, out, error);
    case VarType::kI2:
      if (!ParseInteger(word, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(),
                        "short", &n, error))
        return false;
      *out = Variant::I2(static_cast<std::int16_t>(n));
      return true;
    case VarType::kI4:
      if (!ParseInteger(word, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                        "long", &n, error))
        return false;
      *out = Variant::I4(static_cast<std::int32_t>(n));
      return true;
    case VarType::kText: return ParseText(word, out, error);
    // An empty type has no word form, so it leaves the switch and reaches the refusal below.
    case VarType::kEmpty: break;
  }
  *error = "a value of type empty cannot be given";
  return false;
}

std::string FormatValue(const Variant& value) {
  switch (value.type()) {
    case VarType::kEmpty: return "";
    case VarType::kBool: return value.bool_value() ? "true" : "false";
    case VarType::kI2: return std::to_string(value.i2_value());
    case VarType::kI4: return std::to_string(value.i4_value());
    // The text is converted to UTF-8 with lone surrogates replaced and then escaped; for example,
    // say "hi" followed by a newline prints as "say \"hi\"\n".
    case VarType::kText: return Quote(Utf16ToUtf8(value.text_value()));
  }
  // This line is reached only for a type value outside the enumerators handled above.
  return "";
}

}  // namespace shell
