// What the files of libRPC share: the assertion for programming errors, the error-level log
// line, and the system's CP949 form of the texts that are written here in UTF-8.
#pragma once

#include <cstdarg>

namespace rpc {

// Writes "ASSERT-DEBUGGING: FILE=[..], LINE=[..], EXP=[..]" and stops the process: a null
// pointer handed to the library is a bug of the caller, not a condition to recover from.
[[noreturn]] void AssertFailed(const char* lpFile, int nLine, const char* lpExpression);

// One line at the log writer's error level, with the global flags of the moment.
void LogError(const char* lpFormat, ...) __attribute__((format(printf, 1, 2)));

// The CP949 bytes of a UTF-8 text with static storage (a literal), converted once and kept for
// the life of the process; the Korean texts of the library are written to logs as CP949.
const char* Cp949(const char* lpUtf8Literal);

// A message of the header alone (heartbeats, acknowledgements), malloc'ed, or null.
char* PackHeaderOnly(char cClass, char cKind, int nTransactionId, int nResult, int* pnLength);

// The composed error text of a code (this thread's buffer), for "%s" fields of log lines.
const char* ErrorText(int nCode);

}  // namespace rpc

#define RPC_ASSERT(expr) \
  do { \
    if (!(expr)) ::rpc::AssertFailed(__FILE__, __LINE__, #expr); \
  } while (0)
