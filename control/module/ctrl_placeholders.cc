// Members the control declares but has nothing behind: they answer their fixed value for any
// argument, at any time, and write no log line.
#include "ctrl_class.h"

namespace telvoq {

std::u16string CKavlonClientCtrl::NoText(std::int16_t) { return std::u16string(); }

std::int16_t CKavlonClientCtrl::NoState(std::int16_t) { return 0; }

std::int16_t CKavlonClientCtrl::NotSupported() { return KLC_NOT_SUPPORTED; }

std::int16_t CKavlonClientCtrl::NotSupportedFor(std::int16_t) { return KLC_NOT_SUPPORTED; }

std::int16_t CKavlonClientCtrl::NotSupportedText(const std::u16string&) { return KLC_NOT_SUPPORTED; }

std::int16_t CKavlonClientCtrl::NotSupportedFlag(std::int32_t) { return KLC_NOT_SUPPORTED; }

std::u16string CKavlonClientCtrl::EmptyText() { return std::u16string(); }

}  // namespace telvoq
