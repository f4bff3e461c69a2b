// The login hand-over the console reads at start: the CTI server's address and the company in
// HKEY_CURRENT_USER\SOFTWARE\VX260\MANAGER, the administrator's ID and password in
// HKEY_CURRENT_USER\SOFTWARE\Microsoft\RUVO, each of the last two base64-encoded three times.
// On Windows the manager application writes them; here the console's sign-in does, in the
// same values and encoding, so the start-up reads them unchanged. No widgets.
//
// Every text is CP949 bytes. The store keeps HKEY_CURRENT_USER readable by its owner only, and
// nothing here logs a value.
#pragma once

#include <string>

namespace vantrik {

struct LoginHandover {
  std::string server;     // CTI_SERVER_IP_ADDRESS
  std::string companyId;  // Com_ID
  std::string loginId;    // app, plain
  std::string password;   // app1, plain
};

// Writes the four values, the login ID last, so a console started while this runs finds the
// old login or the whole new one's ID. 0, or the registry store's error number (the values
// written before it stay). Check the fields first (sign_in_request.h): this writes any bytes.
long WriteLoginHandover(const LoginHandover& handover);

// The hand-over as the console's start-up reads it: the IDs decoded three times, "" where a
// value is missing or not base64.
LoginHandover ReadLoginHandover();

}  // namespace vantrik
