/*
 * Writes and reads the login hand-over through the platform registry calls. The server and company
 * are plain strings under the manager key, and the password and login ID go through Encode3 on
 * writing and Decode3 on reading. Writes go value by value in a fixed order and stop at the first
 * registry error.
 */
#include "settings/login_handover.h"

#include "registry.h"
#include "settings/app_texts.h"
#include "settings/base64.h"
#include "settings/reg_util.h"

namespace vantrik {
namespace {

constexpr const char* kManagerSubKey = "SOFTWARE\\VX260\\MANAGER";
constexpr const char* kLoginSubKey = "SOFTWARE\\Microsoft\\RUVO";

// Creates or opens the subkey under HKEY_CURRENT_USER, writes one string value and closes the key
// again. Returns the code of the create or the set.
long SetString(const char* subKey, const char* name, const std::string& value) {
  HKEY key = nullptr;
  long rc = platform::RegCreateKey(HKEY_CURRENT_USER, subKey, &key, nullptr);
  if (rc != platform::kRegOk) return rc;
  // With its terminator, as the system registry stores a string.
  rc = platform::RegSetValue(key, name, platform::kRegSz, value.c_str(),
                             static_cast<unsigned long>(value.size() + 1));
  platform::RegCloseKey(key);
  return rc;
}

}  // namespace

long WriteLoginHandover(const LoginHandover& handover) {
  long rc = SetString(kManagerSubKey, "CTI_SERVER_IP_ADDRESS", handover.server);
  // Each write runs only while the previous one succeeded, so rc ends as the first failure's code.
  if (rc == platform::kRegOk) rc = SetString(kManagerSubKey, "Com_ID", handover.companyId);
  if (rc == platform::kRegOk) rc = SetString(kLoginSubKey, "app1", Encode3(handover.password));
  if (rc == platform::kRegOk) rc = SetString(kLoginSubKey, "app", Encode3(handover.loginId));
  return rc;
}

LoginHandover ReadLoginHandover() {
  LoginHandover h;
  // The full key paths from app_texts.h name the same places as kManagerSubKey and kLoginSubKey.
  h.server = RegReadString(kManagerKey, "CTI_SERVER_IP_ADDRESS");
  h.companyId = RegReadString(kManagerKey, "Com_ID");
  h.loginId = Decode3(RegReadString(kLoginKey, "app"));
  h.password = Decode3(RegReadString(kLoginKey, "app1"));
  return h;
}

}  // namespace vantrik
