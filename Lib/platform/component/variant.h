// The values that cross the dispatch boundary: empty, true/false, 16-bit and 32-bit signed
// integers, and UTF-16 text (what a BSTR carries).
//
// A Variant owns its value outright: copying copies the text, and nothing refers back to the
// caller's storage, so either side may keep what it received. Text is UTF-16 code units in a
// std::u16string; the control converts it to and from CP949 at its own boundary.
//
// ChangeType follows the automation rules a dispatch call applies to its arguments: numbers
// widen and narrow with an overflow check, true is -1 as a number, numbers and true/false
// become decimal and "True"/"False" text, empty becomes zero or empty text. Text never turns
// into a number or a true/false here: a caller that has text for a numeric parameter gets a
// type mismatch instead of a guess.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "result.h"

namespace component {

enum class VarType : std::uint8_t {
  kEmpty,  // no value; as a return type, "returns nothing"
  kBool,
  kI2,     // 16-bit signed
  kI4,     // 32-bit signed
  kText,   // UTF-16 text
};

// "empty", "bool", "short", "long", "text": how type information prints a type.
const char* VarTypeName(VarType type);

class Variant {
 public:
  Variant() = default;
  // Explicit factories make the width of a number visible at the call site.
  static Variant Bool(bool v) { return Make<1>(v); }
  static Variant I2(std::int16_t v) { return Make<2>(v); }
  static Variant I4(std::int32_t v) { return Make<3>(v); }
  static Variant Text(std::u16string v) { return Make<4>(std::move(v)); }

  VarType type() const { return static_cast<VarType>(value_.index()); }
  bool is_empty() const { return type() == VarType::kEmpty; }

  // The value of the matching type; the zero value when the type differs (check type() or
  // use ChangeType first).
  bool bool_value() const;
  std::int16_t i2_value() const;
  std::int32_t i4_value() const;
  const std::u16string& text_value() const;

  friend bool operator==(const Variant&, const Variant&) = default;

 private:
  using Storage = std::variant<std::monostate, bool, std::int16_t, std::int32_t, std::u16string>;
  // Built in place: moving a whole std::variant temporary trips GCC's flow analysis.
  template <std::size_t I, class V>
  static Variant Make(V&& v) {
    Variant r;
    r.value_.template emplace<I>(std::forward<V>(v));
    return r;
  }
  Storage value_;
};

using Args = std::vector<Variant>;

// Converts `in` to `to` into *out. S_OK, DISP_E_OVERFLOW (a number out of range),
// DISP_E_TYPEMISMATCH (text to a number or true/false; anything to empty except empty).
// *out is left unchanged on failure.
HRESULT ChangeType(const Variant& in, VarType to, Variant* out);

}  // namespace component
