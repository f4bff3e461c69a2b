// A duration in seconds as "hh:mm:ss"; hours are not limited (360000 gives "100:00:00"), and
// a negative duration reads "00:00:00".
#pragma once

#include <string>

namespace vantrik {

std::string SecondsToHMS(int seconds);

}  // namespace vantrik
