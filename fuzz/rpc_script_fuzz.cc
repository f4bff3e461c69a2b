// Interface scripts: any text parses to a code without reading or writing outside its buffers,
// and a format that parsed can be copied into a session and released without a leak.
#include <cstdint>
#include <string>

#include "libRPC.h"
#include "liblog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  liblog::SetLogFlags(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);  // stops at the first NUL
  IFFormat* format = libRPC_CreateIFFormat();
  int result = libRPC_SetScript(format, script.c_str());
  if (result != 1 && result > -10000) __builtin_trap();
  IFSession* session = libRPC_CreateSession(format);
  libRPC_DestroySession(session);
  libRPC_DestroyIFFormat(format);
  return 0;
}
