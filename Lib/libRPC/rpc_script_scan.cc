// The interface script: libRPC_SetScript and the scanner that cuts the text into statements at
// the delimiters { } : ; (comments removed), handling the interface header and the section
// labels itself and handing declarations to the declaration parsers.
#include <cstdlib>
#include <cstring>
#include <new>

#include "libRPC.h"
#include "rpc_format.h"
#include "rpc_internal.h"
#include "rpc_script.h"

namespace {

enum Section { kNone = 0, kProperties = 1, kMethods = 2, kEvents = 3 };

// One scanner serves one parse call. szStatement collects characters up to the next delimiter and
// is reset after each one. The open and close counts feed the block error message, nDepth feeds
// the balance check, and szInterface names the object in error logs.
struct Scanner {
  IFFormat* psIFFormat;
  char szStatement[RPC_STATEMENT_SIZE];
  int nLength = 0;
  int nLine = 1;
  int nOpenCount = 0;
  int nCloseCount = 0;
  int nDepth = 0;
  int nState = 0;  // 0 before the interface header, 1 inside the interface
  Section eSection = kNone;
  char szInterface[RPC_MAX_NAME + 1] = "";
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int HandleHeader(Scanner* s) {
  // nOpenCount already includes the "{" being handled, so a second "{" inside the interface gives
  // RPC_ERR_SCRIPT_SECOND_BLOCK.
  if (s->nState == 1 && s->nOpenCount > 1) return RPC_ERR_SCRIPT_SECOND_BLOCK;
  rpc::Tokens tokens{s->psIFFormat->lpTokenBuffer, 0};
  // The header is the text before "{" and must be exactly two words, "interface Name" in lower or
  // upper case. A third word hits the two-token limit and gives RPC_ERR_SCRIPT_SYNTAX.
  int nResult = rpc::Tokenize(s->szStatement, rpc::TokenSet::kWhitespaceOnly, 2, RPC_ERR_SCRIPT_SYNTAX, &tokens);
  if (nResult == RPC_ERR_SCRIPT_LONG_NAME) return nResult;
  if (nResult != RPC_OK || tokens.nCount != 2) return RPC_ERR_SCRIPT_SYNTAX;
  if (std::strcmp(tokens.lpSlots[0], "interface") != 0 && std::strcmp(tokens.lpSlots[0], "INTERFACE") != 0)
    return RPC_ERR_SCRIPT_OBJECT_TYPE;
  std::strcpy(s->szInterface, tokens.lpSlots[1]);
  std::strcpy(s->psIFFormat->szName, tokens.lpSlots[1]);
  s->nState = 1;
  return RPC_OK;
}

// The text before "}" must be blank, so the last declaration of a block needs its ";".
int HandleClose(const Scanner* s) {
  for (int i = 0; i < s->nLength; ++i)
    if (!IsSpace(s->szStatement[i])) return RPC_ERR_SCRIPT_SYNTAX;
  return RPC_OK;
}

int HandleLabel(Scanner* s) {
  rpc::Tokens tokens{s->psIFFormat->lpTokenBuffer, 0};
  // A label is the single word before ":". It picks the parser for the declarations that follow,
  // until the next label.
  int nResult = rpc::Tokenize(s->szStatement, rpc::TokenSet::kWhitespaceOnly, 1, RPC_ERR_SCRIPT_SYNTAX, &tokens);
  if (nResult == RPC_ERR_SCRIPT_LONG_NAME) return nResult;
  if (nResult != RPC_OK || tokens.nCount != 1) return RPC_ERR_SCRIPT_SYNTAX;
  const char* lpLabel = tokens.lpSlots[0];
  if (std::strcmp(lpLabel, "properties") == 0 || std::strcmp(lpLabel, "PROPERTIES") == 0) {
    s->eSection = kProperties;
  } else if (std::strcmp(lpLabel, "methods") == 0 || std::strcmp(lpLabel, "METHODS") == 0) {
    s->eSection = kMethods;
  } else if (std::strcmp(lpLabel, "events") == 0 || std::strcmp(lpLabel, "EVENTS") == 0) {
    s->eSection = kEvents;
  } else {
    return RPC_ERR_SCRIPT_LABEL;
  }
  return RPC_OK;
}

int HandleDeclaration(Scanner* s) {
  // A declaration before the interface header, or before any label, is refused.
  if (s->nState == 0) return RPC_ERR_SCRIPT_NO_OBJECT;
  switch (s->eSection) {
    case kProperties: return rpc::ParseProperty(s->psIFFormat, s->szStatement);
    case kMethods: return rpc::ParseMethod(s->psIFFormat, s->szStatement);
    case kEvents: return rpc::ParseEvent(s->psIFFormat, s->szStatement);
    default: return RPC_ERR_SCRIPT_NO_SECTION;
  }
}

int HandleStatement(Scanner* s, char cDelimiter) {
  s->szStatement[s->nLength] = '\0';
  switch (cDelimiter) {
    case '{': return HandleHeader(s);
    case '}': return HandleClose(s);
    case ':': return HandleLabel(s);
    default: return HandleDeclaration(s);
  }
}

// Logs the interface name, line number and statement text, then the error text. It returns nCode
// so the caller can store it.
int ReportStatementError(const Scanner* s, int nCode) {
  rpc::LogError(rpc::Cp949("%s::오브젝트[%s]의 구문 분석 에러 입니다. Line=[%d], 구문=[%s]"),
                "libRPC_IFDefineScript_Parser", s->szInterface, s->nLine, s->szStatement);
  rpc::LogError(rpc::Cp949("내용=[%s]"), rpc::ErrorText(nCode));
  return nCode;
}

}  // namespace

int libRPC_IFDefineScript_Parser(IFFormat* psIFFormat, const char* lpScriptSource) {
  RPC_ASSERT(psIFFormat != NULL);
  RPC_ASSERT(lpScriptSource != NULL);
  // A token buffer is allocated here only when the format has none; libRPC_SetScript always
  // supplies one.
  if (psIFFormat->lpTokenBuffer == nullptr) {
    psIFFormat->lpTokenBuffer =
        static_cast<char(*)[RPC_TOKEN_SIZE]>(std::calloc(RPC_TOKEN_SLOTS, RPC_TOKEN_SIZE));
    if (psIFFormat->lpTokenBuffer == nullptr) return RPC_ERR_ALLOC;
  }
  // The statement buffer is large (4 kB) and the parser may be called on a small stack.
  auto* s = new (std::nothrow) Scanner();
  if (s == nullptr) return RPC_ERR_ALLOC;
  s->psIFFormat = psIFFormat;
  int nResult = RPC_OK;
  // The loop stops at the first negative result. Quotes are not tracked here, so a delimiter
  // character inside a quoted value also ends the statement.
  for (const char* p = lpScriptSource; *p != '\0' && nResult >= 0; ++p) {
    char c = *p;
    // The skip stops just before the newline, so the next iteration still counts the line.
    if (c == '/' && p[1] == '/') {
      while (p[1] != '\0' && p[1] != '\n') ++p;  // the newline itself is kept below
      continue;
    }
    if (c == '/' && p[1] == '*') {
      // Newlines inside a block comment are counted so that later error lines stay correct.
      p += 2;
      while (*p != '\0' && !(*p == '*' && p[1] == '/')) {
        if (*p == '\n') ++s->nLine;
        ++p;
      }
      if (*p == '\0') break;  // a block comment still open ends with the text
      ++p;                    // onto the '/' of "*/"
      continue;
    }
    // Each delimiter ends the current statement. The statement is handled according to the
    // delimiter's kind and then cleared, whether or not it succeeded.
    if (c == '{' || c == '}' || c == ':' || c == ';') {
      if (c == '{') ++s->nOpenCount, ++s->nDepth;
      if (c == '}') ++s->nCloseCount, --s->nDepth;
      int nCode = HandleStatement(s, c);
      if (nCode < 0) nResult = ReportStatementError(s, nCode);
      s->nLength = 0;
      continue;
    }
    if (c == '\n') ++s->nLine;
    if (s->nLength >= RPC_STATEMENT_SIZE - 1) {
      // A statement longer than the buffer is refused whole; nothing is written past it.
      s->szStatement[s->nLength] = '\0';
      nResult = ReportStatementError(s, RPC_ERR_TOO_BIG);
      break;
    }
    s->szStatement[s->nLength++] = c;
  }
  // Worked: "interface A { properties: int n;" ends with depth 1 and gives RPC_ERR_SCRIPT_BLOCKS.
  if (nResult >= 0 && s->nDepth != 0) {
    rpc::LogError(rpc::Cp949("%s::오브젝트[%s]의 블락 시작 문자의 개수[%d]와 종료 문자의 개수[%d]가 맞지 않습니다."),
                  "libRPC_IFDefineScript_Parser", s->szInterface, s->nOpenCount, s->nCloseCount);
    nResult = RPC_ERR_SCRIPT_BLOCKS;
  }
  delete s;
  return nResult < 0 ? nResult : RPC_OK;
}

int libRPC_SetScript(IFFormat* psIFFormat, const char* lpScriptSource) {
  RPC_ASSERT(psIFFormat != NULL);
  RPC_ASSERT(lpScriptSource != NULL);
  // The format is cleared before the new script is stored and parsed.
  rpc::ClearFormat(psIFFormat);
  psIFFormat->lpTokenBuffer =
      static_cast<char(*)[RPC_TOKEN_SIZE]>(std::calloc(RPC_TOKEN_SLOTS, RPC_TOKEN_SIZE));
  if (psIFFormat->lpTokenBuffer == nullptr) return RPC_ERR_ALLOC;
  // The length includes the terminator and must not exceed RPC_MAX_SCRIPT.
  size_t nLength = std::strlen(lpScriptSource) + 1;
  if (nLength > static_cast<size_t>(RPC_MAX_SCRIPT)) {
    rpc::LogError(rpc::Cp949("%s::%s 버퍼크기=%d"), "libRPC_SetScript", rpc::ErrorText(RPC_ERR_EMPTY),
                  static_cast<int>(nLength));
    return RPC_ERR_EMPTY;
  }
  psIFFormat->lpScript = static_cast<char*>(std::malloc(nLength));
  if (psIFFormat->lpScript == nullptr) return RPC_ERR_ALLOC;
  // The whole script text, terminator included, is kept in the format together with its length.
  std::memcpy(psIFFormat->lpScript, lpScriptSource, nLength);
  psIFFormat->nScriptLength = static_cast<int>(nLength);
  int nResult = libRPC_IFDefineScript_Parser(psIFFormat, lpScriptSource);
  if (nResult < 0) {
    rpc::LogError(rpc::Cp949("%s::스크립트 분석중 에러가 발생하였습니다."), "libRPC_SetScript");
    return nResult;
  }
  return RPC_OK;
}
