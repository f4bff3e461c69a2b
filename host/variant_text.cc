/*
 * Converts between automation variants and the CP949 byte arrays the wrapper hands to callers, in
 * both directions.
 */
#include "variant_text.h"

#include <string>

#include "codepage.h"

namespace host {

int VariantInt(const component::Variant& v) {
  component::Variant n;
  // Coerces any convertible type, so an I2 of 3101 reads as 3101; anything that will not coerce
  // gives -1, the same as a refused call.
  if (component::Failed(component::ChangeType(v, component::VarType::kI4, &n))) return -1;
  return n.i4_value();
}

QByteArray VariantBytes(const component::Variant& v) {
  std::string out;
  // Any value that is not text, including the -1 from a failed call, yields an empty array.
  if (v.type() == component::VarType::kText) platform::Utf16ToCp949(v.text_value(), &out);
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

component::Variant BytesVariant(const QByteArray& cp949) {
  std::u16string utf16;
  platform::Cp949ToUtf16(std::string_view(cp949.constData(), static_cast<std::size_t>(cp949.size())), &utf16);
  return component::Variant::Text(std::move(utf16));
}

}  // namespace host
