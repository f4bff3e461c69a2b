/*
 * Converts variants and reads their values. ChangeType copies an input whose type already matches
 * the target. For a text target it goes through ToText, and for any other target it first reduces
 * the input to a 32-bit number with AsNumber, then builds the target from that number. Text input
 * never reaches a number, so asking for a number or a true/false from text fails with a type
 * mismatch. Every write to *out happens only once the conversion has succeeded, so a failure
 * leaves it untouched. The accessors read the stored alternative with std::get_if and fall back to
 * a zero value.
 */
#include "variant.h"

#include <limits>
#include <string>

namespace component {
namespace {

// Widens each byte to one UTF-16 unit. That is correct here because its only inputs are
// std::to_string results, which hold just digits and '-'.
std::u16string AsciiToUtf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The value of an empty, true/false or numeric variant as a 32-bit number.
bool AsNumber(const Variant& in, std::int32_t* n) {
  switch (in.type()) {
    case VarType::kEmpty: *n = 0; return true;
    // True becomes -1 as a number, so true converted to a long gives -1.
    case VarType::kBool: *n = in.bool_value() ? -1 : 0; return true;
    case VarType::kI2: *n = in.i2_value(); return true;
    case VarType::kI4: *n = in.i4_value(); return true;
    case VarType::kText: return false;
  }
  return false;
}

HRESULT ToText(const Variant& in, Variant* out) {
  switch (in.type()) {
    case VarType::kEmpty: *out = Variant::Text(u""); return S_OK;
    case VarType::kBool: *out = Variant::Text(in.bool_value() ? u"True" : u"False"); return S_OK;
    case VarType::kI2: *out = Variant::Text(AsciiToUtf16(std::to_string(in.i2_value()))); return S_OK;
    case VarType::kI4: *out = Variant::Text(AsciiToUtf16(std::to_string(in.i4_value()))); return S_OK;
    case VarType::kText: *out = in; return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

}  // namespace

const char* VarTypeName(VarType type) {
  switch (type) {
    case VarType::kEmpty: return "empty";
    case VarType::kBool: return "bool";
    case VarType::kI2: return "short";
    case VarType::kI4: return "long";
    case VarType::kText: return "text";
  }
  return "?";
}

bool Variant::bool_value() const {
  const bool* v = std::get_if<bool>(&value_);
  return v != nullptr && *v;
}
std::int16_t Variant::i2_value() const {
  const std::int16_t* v = std::get_if<std::int16_t>(&value_);
  return v == nullptr ? 0 : *v;
}
std::int32_t Variant::i4_value() const {
  const std::int32_t* v = std::get_if<std::int32_t>(&value_);
  return v == nullptr ? 0 : *v;
}
const std::u16string& Variant::text_value() const {
  // A static empty string lets a reference be returned even when the variant holds no text.
  static const std::u16string kEmptyText;
  const std::u16string* v = std::get_if<std::u16string>(&value_);
  return v == nullptr ? kEmptyText : *v;
}

HRESULT ChangeType(const Variant& in, VarType to, Variant* out) {
  if (out == nullptr) return E_POINTER;
  // A matching type is copied unchanged. This is the only way to reach kEmpty, because the switch
  // below refuses an empty target.
  if (in.type() == to) {
    *out = in;
    return S_OK;
  }
  // Text targets are handled before AsNumber, which refuses text input and would otherwise turn
  // every conversion to text into a mismatch.
  if (to == VarType::kText) return ToText(in, out);
  std::int32_t n = 0;
  if (!AsNumber(in, &n)) return DISP_E_TYPEMISMATCH;
  switch (to) {
    case VarType::kBool: *out = Variant::Bool(n != 0); return S_OK;
    case VarType::kI4: *out = Variant::I4(n); return S_OK;
    case VarType::kI2:
      // The range check uses the 32-bit value, so 32767 and -32768 narrow while 32768 and -32769
      // give DISP_E_OVERFLOW.
      if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max())
        return DISP_E_OVERFLOW;
      *out = Variant::I2(static_cast<std::int16_t>(n));
      return S_OK;
    // kText cannot arrive here because it was handled above. kEmpty from any other type falls
    // through to the type mismatch.
    case VarType::kEmpty:
    case VarType::kText: break;
  }
  return DISP_E_TYPEMISMATCH;
}

}  // namespace component
