// Received messages: the three unpackers and UnpackData must never read or write outside the
// input, and a message they accept must pack back into a message that unpacks the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libRPC.h"
#include "liblog.h"

namespace {

void SameData(const Data& a, const Data& b) {
  if (a.nType != b.nType || a.nSize != b.nSize || a.nCount != b.nCount) std::abort();
  bool bBuffer = (a.nType >= 6 && a.nType <= 9) || (a.nType >= 17 && a.nType <= 21);
  if (bBuffer) {
    if (std::memcmp(a.value.p, b.value.p, static_cast<size_t>(a.nSize)) != 0) std::abort();
  } else if (a.nType >= 1 && a.nType <= 5 && std::memcmp(&a.value, &b.value, static_cast<size_t>(a.nSize)) != 0) {
    std::abort();
  }
}

void SameParams(const Params& a, const Params& b) {
  if (a.nCount != b.nCount) std::abort();
  for (int i = 0; i < a.nCount; ++i) {
    if (std::strcmp(a.psParamList[i].szName, b.psParamList[i].szName) != 0) std::abort();
    SameData(a.psParamList[i].sData, b.psParamList[i].sData);
  }
}

void Method(const char* p, int n) {
  RPCHeader h, h2;
  char name[129], name2[129];
  Data ret, ret2;
  Params in, out, in2, out2;
  if (libRPC_Message_UnpackMethod(p, n, &h, name, &ret, &in, &out) == 1 && (h.cKind == 'C' || h.cKind == 'R')) {
    int len = 0;
    char* again = libRPC_Message_PackMethod(nullptr, h.cKind, name, &ret, &in, &out, h.nTransactionId, h.nResult, &len);
    if (again == nullptr) std::abort();
    if (libRPC_Message_UnpackMethod(again, len, &h2, name2, &ret2, &in2, &out2) != 1) std::abort();
    if (std::strcmp(name, name2) != 0 || h2.nResult != h.nResult) std::abort();
    SameParams(h.cKind == 'C' ? in : out, h.cKind == 'C' ? in2 : out2);
    if (h.cKind == 'R') SameData(ret, ret2);
    libRPC_FreeData(&ret2);
    libRPC_FreeParams(&in2);
    libRPC_FreeParams(&out2);
    std::free(again);
  }
  libRPC_FreeData(&ret);
  libRPC_FreeParams(&in);
  libRPC_FreeParams(&out);
}

void Property(const char* p, int n) {
  RPCHeader h, h2;
  char name[129], name2[129];
  Data d, d2;
  if (libRPC_Message_UnpackProperty(p, n, &h, name, &d) == 1 && (h.cKind == 'S' || h.cKind == 'R')) {
    int len = 0;
    char* again = libRPC_Message_PackProperty(nullptr, h.cKind, name, &d, h.nTransactionId, h.nResult, &len);
    if (again == nullptr || len != n) std::abort();  // every accepted item packs to its own length
    if (libRPC_Message_UnpackProperty(again, len, &h2, name2, &d2) != 1) std::abort();
    SameData(d, d2);
    libRPC_FreeData(&d2);
    std::free(again);
  }
  libRPC_FreeData(&d);
}

void Event(const char* p, int n) {
  RPCHeader h;
  char name[129];
  Params in;
  libRPC_Message_UnpackEvent(p, n, &h, name, &in);
  libRPC_FreeParams(&in);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  liblog::SetLogFlags(0);  // no level: the error lines of refused input are not the point here
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  // An exact-size copy, so that any read past the input is caught.
  std::vector<char> copy(data, data + size);
  const char* p = copy.data();
  int n = static_cast<int>(size);
  Method(p, n);
  Property(p, n);
  Event(p, n);
  if (n > 0) {
    Data d;
    if (libRPC_Message_UnpackData(p, n, &d) > n) std::abort();
    libRPC_FreeData(&d);
  }
  return 0;
}
