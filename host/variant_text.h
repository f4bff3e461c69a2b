// Conversions between the control's automation values and what its hosts hold: integers, and
// texts as CP949 bytes (the control speaks UTF-16 at its boundary).
#pragma once

#include <QByteArray>

#include "variant.h"

namespace host {

// The value as a 32-bit integer; -1 for one that does not convert, as the control's own
// failure would read.
int VariantInt(const component::Variant& v);
// A text value as CP949 bytes; empty for any other value.
QByteArray VariantBytes(const component::Variant& v);
component::Variant BytesVariant(const QByteArray& cp949);

}  // namespace host
