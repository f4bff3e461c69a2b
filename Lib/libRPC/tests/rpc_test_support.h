// Shared by the libRPC tests: the error lines in the system's code page, and the ITXCTI format.
#pragma once

#include <string>

#include "codepage.h"
#include "itxcti_script.h"
#include "libRPC.h"

namespace rpctest {

// The CP949 bytes of a UTF-8 text, as the library writes its Korean texts.
inline std::string Cp949(const std::string& utf8) {
  std::string out;
  platform::Utf8ToCp949(utf8, &out);
  return out;
}

// The composed error text of a code, as log lines quote it.
inline std::string ErrorText(int nCode) { return libRPC_GetErrorMessage(nCode, nullptr, 0); }

// A format holding the ITXCTI interface; destroyed with libRPC_DestroyIFFormat.
inline IFFormat* ItxctiFormat() {
  IFFormat* psFormat = libRPC_CreateIFFormat();
  libRPC_SetScript(psFormat, kItxctiScript);
  return psFormat;
}

}  // namespace rpctest
