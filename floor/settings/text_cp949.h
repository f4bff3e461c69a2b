// The console shows, logs and stores CP949 bytes; Qt widgets speak Unicode. These two
// functions are the only crossing.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vantrik {

// Bytes that are not CP949 show as U+FFFD each, so a damaged server text still shows the rest.
QString FromCp949(std::string_view bytes);
// Characters without a CP949 form become "?".
std::string ToCp949(const QString& text);

}  // namespace vantrik
