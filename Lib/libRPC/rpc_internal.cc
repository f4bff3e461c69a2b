// Assertion, error-level logging and the CP949 text cache of libRPC.
#include "rpc_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "codepage.h"
#include "libRPC.h"
#include "liblog.h"

namespace rpc {

void AssertFailed(const char* lpFile, int nLine, const char* lpExpression) {
  const char* lpBase = std::strrchr(lpFile, '/');
  liblog::PrintEx(liblog::GetLogFlags() | LOG_ERROR, "ASSERT-DEBUGGING: FILE=[%s], LINE=[%d], EXP=[%s]",
                  lpBase != nullptr ? lpBase + 1 : lpFile, nLine, lpExpression);
  std::fprintf(stderr, "ASSERT-DEBUGGING: FILE=[%s], LINE=[%d], EXP=[%s]\n", lpFile, nLine,
               lpExpression);
  std::abort();
}

void LogError(const char* lpFormat, ...) {
  va_list args;
  va_start(args, lpFormat);
  liblog::WriteLog(liblog::GetLogPath(), liblog::GetLogFlags() | LOG_ERROR, lpFormat, args);
  va_end(args);
}

const char* Cp949(const char* lpUtf8Literal) {
  // Keyed by address: every caller passes a literal, so the set of keys is small and fixed.
  static std::mutex mutex;
  static std::unordered_map<const char*, std::string> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(lpUtf8Literal);
  if (it == cache.end()) {
    std::string converted;
    if (!platform::Utf8ToCp949(lpUtf8Literal, &converted)) converted = lpUtf8Literal;
    it = cache.emplace(lpUtf8Literal, std::move(converted)).first;
  }
  return it->second.c_str();
}

const char* ErrorText(int nCode) { return libRPC_GetErrorMessage(nCode, nullptr, 0); }

}  // namespace rpc
