// Declarations of the interface script: the tokenizer, types with their dimensions, initial
// and default values, and the property, method and event declarations with their parameter
// lists.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rpc_data.h"
#include "rpc_internal.h"
#include "rpc_script.h"

namespace rpc {
namespace {

// Data of a declared array or fixed text is allocated when a value is given; a dimension is
// capped so that a script cannot ask for more than any message may carry.
constexpr long long kMaxDeclaredBytes = 8LL * 1024 * 1024;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Delimiters become one-character tokens in Tokenize. A method statement also splits at ",", which
// separates its parameters. A property does not split there, so "," can sit inside a property
// token. Headers and labels split at whitespace only.
bool IsDelimiter(char c, TokenSet eSet) {
  switch (eSet) {
    case TokenSet::kWhitespaceOnly: return false;
    case TokenSet::kProperty: return std::strchr("()[]=\"'", c) != nullptr;
    case TokenSet::kMethod: return std::strchr("()[]=\"',", c) != nullptr;
  }
  return false;
}

// Keywords are accepted only in all-lower or all-upper case: "int" and "INT" match, "Int" does
// not.
bool Is(const char* lpToken, const char* lpLower, const char* lpUpper) {
  return std::strcmp(lpToken, lpLower) == 0 || std::strcmp(lpToken, lpUpper) == 0;
}

// An ASCII identifier: a letter or underscore, then letters, digits or underscores. Bytes of 0x80
// and above are refused even where the locale's classification would accept them.
bool IsIdentifier(const char* lpName) {
  unsigned char c0 = static_cast<unsigned char>(lpName[0]);
  if (!(std::isalpha(c0) || c0 == '_') || c0 >= 0x80) return false;
  for (const char* p = lpName + 1; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x80 || !(std::isalnum(c) || c == '_')) return false;
  }
  return true;
}

// Accepts a non-empty run of digits, plus dots when bDotAllowed. So "1.2.3" passes, and the
// integer conversions then read only up to the first dot.
bool IsDigits(const char* lpToken, bool bDotAllowed) {
  if (*lpToken == '\0') return false;
  for (const char* p = lpToken; *p != '\0'; ++p)
    if (!(std::isdigit(static_cast<unsigned char>(*p)) || (bDotAllowed && *p == '.'))) return false;
  return true;
}

// The decimal conversion of the script's number tokens: 32 bits, wrapping as a C conversion of
// a long value to int would.
int ToInt32(const char* lpToken) {
  // Reads digits up to the first non-digit, so "12.7" gives 12.
  unsigned long long n = 0;
  for (const char* p = lpToken; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    n = n * 10 + static_cast<unsigned>(*p - '0');
  return static_cast<int>(static_cast<unsigned int>(n));
}

// A declared type starting at token *pnAt: on success *psData holds type, count and size and
// *pnAt points at the name token.
int ParseType(const Tokens& t, int* pnAt, Data* psData) {
  // Every table entry is compared and the last match wins. A token that matches none leaves nCode
  // at 0 and gives RPC_ERR_SCRIPT_DATA_TYPE.
  static const struct { const char* lower; const char* upper; int code; } kTypes[] = {
      {"9", "9", 6},           {"x", "X", 7},        {"string", "STRING", 8},
      {"char", "CHAR", 1},     {"short", "SHORT", 2}, {"int", "INT", 3},
      {"long", "LONG", 4},     {"double", "DOUBLE", 5}, {"variant", "VARIANT", 9},
      {"void", "VOID", 16},
  };
  // Bytes per element, indexed by type code 0 to 5; index 0 is unused.
  static const int kScalarSize[] = {0, 1, 2, 4, 8, 8};
  int at = *pnAt;
  int nCode = 0;
  for (const auto& type : kTypes)
    if (Is(t.lpSlots[at], type.lower, type.upper)) nCode = type.code;
  if (nCode == 0) return RPC_ERR_SCRIPT_DATA_TYPE;
  libRPC_InitData(psData);
  psData->nType = nCode;
  bool bDimension = false;
  // A dimension is looked for only on the scalar, "9" and "x" types, and only when three tokens
  // follow the type. "(" must pair with ")" and "[" with "]".
  if (nCode <= 7 && at + 3 < t.nCount) {
    const char* lpOpen = t.lpSlots[at + 1];
    const char* lpClose = t.lpSlots[at + 3];
    bDimension = (std::strcmp(lpOpen, "(") == 0 && std::strcmp(lpClose, ")") == 0) ||
                 (std::strcmp(lpOpen, "[") == 0 && std::strcmp(lpClose, "]") == 0);
  }
  if (bDimension) {
    const char* lpDimension = t.lpSlots[at + 2];
    if (!IsDigits(lpDimension, false)) return RPC_ERR_SCRIPT_DIMENSION;
    long long n = 0;
    // Accumulation stops once n passes the cap, so a long digit string cannot overflow before the
    // size check.
    for (const char* p = lpDimension; *p != '\0' && n <= kMaxDeclaredBytes; ++p) n = n * 10 + (*p - '0');
    int nElement = nCode <= 5 ? kScalarSize[nCode] : 1;
    // Worked: "int[3]" gives code 3, element size 4, type 19, count 3 and size 12.
    // "double(2000000)" needs 16,000,000 bytes, which is over the 8,388,608 cap, so it is refused.
    if (n * nElement > kMaxDeclaredBytes) return RPC_ERR_SCRIPT_DIMENSION;
    // "9" and "x" need a non-zero dimension.
    if ((nCode == 6 || nCode == 7) && n == 0) return RPC_ERR_SCRIPT_DIMENSION;
    // An array of a scalar type takes its code plus 16. "9(n)" and "x(n)" keep their own codes,
    // with count n and size n.
    if (nCode <= 5) psData->nType = nCode + 16;
    psData->nCount = static_cast<int>(n);
    psData->nSize = static_cast<int>(n) * nElement;
    *pnAt = at + 4;
    return RPC_OK;
  }
  // A bare "9" or "x" without a dimension is refused.
  if (nCode == 6 || nCode == 7) return RPC_ERR_SCRIPT_DIMENSION;
  // string, variant and void keep the count and size set by libRPC_InitData.
  if (nCode <= 5) {
    psData->nCount = 1;
    psData->nSize = kScalarSize[nCode];
  }
  *pnAt = at + 1;
  return RPC_OK;
}

// How many tokens the value form of a type takes after "=": 3 for 'c' and "text", 1 for a
// number, 0 when the type takes no value.
int ValueTokenCount(int nType) {
  // Worked: char (1), x(n) (7), string (8) and a char array (1 + 16 = 17) take a quoted text.
  // short, int, long, double and 9(n) take one number. variant, void and arrays of the other
  // scalars take no value.
  switch (nType) {
    case 1: case 7: case 8: case 17: return 3;
    case 2: case 3: case 4: case 5: case 6: return 1;
    default: return 0;
  }
}

// Holds nSize bytes of cFill plus a terminator, nSize + 1 bytes in all.
char* AllocateText(size_t nSize, char cFill) {
  char* lpBuffer = static_cast<char*>(std::malloc(nSize + 1));
  if (lpBuffer == nullptr) return nullptr;
  std::memset(lpBuffer, cFill, nSize);
  lpBuffer[nSize] = '\0';
  return lpBuffer;
}

// The value in tokens [at, at + ValueTokenCount) stored into *psData (whose type is set).
int ParseValue(const Tokens& t, int at, Data* psData) {
  int nType = psData->nType;
  int nNeeded = ValueTokenCount(nType);
  if (nNeeded == 0 || at + nNeeded > t.nCount) return RPC_ERR_SCRIPT_INITIAL;
  if (nNeeded == 1) {
    const char* lpNumber = t.lpSlots[at];
    if (!IsDigits(lpNumber, true)) return RPC_ERR_SCRIPT_INITIAL;
    switch (nType) {
      case 2: {
        unsigned long long n = 0;
        // A fraction is dropped because reading stops at the dot. Reading also stops once n passes
        // 65535, so "70000" gives RPC_ERR_SCRIPT_VALUE_SIZE. 65535 is stored with the same 16
        // bits, which as a short is -1.
        for (const char* p = lpNumber; std::isdigit(static_cast<unsigned char>(*p)) && n <= 65535; ++p)
          n = n * 10 + static_cast<unsigned>(*p - '0');
        if (n > 65535) return RPC_ERR_SCRIPT_VALUE_SIZE;
        psData->value.s = static_cast<short>(static_cast<unsigned short>(n));
        return RPC_OK;
      }
      // int and long are both read through ToInt32, so a long initial value is limited to 32 bits.
      case 3: psData->value.i = ToInt32(lpNumber); return RPC_OK;
      case 4: psData->value.l = ToInt32(lpNumber); return RPC_OK;
      case 5: psData->value.d = std::strtod(lpNumber, nullptr); return RPC_OK;
      default: {  // 9(n): rounded, zero-padded to exactly n digits
        size_t n = static_cast<size_t>(psData->nCount);
        // The token's length, dot included, must fit n before rounding. Worked for 9(5) = 12.6:
        // the length 4 fits, rounding gives 13, and the buffer becomes "00013".
        if (std::strlen(lpNumber) > n) return RPC_ERR_SCRIPT_VALUE_SIZE;
        char szDigits[400];
        int nDigits = std::snprintf(szDigits, sizeof szDigits, "%.0f", std::round(std::strtod(lpNumber, nullptr)));
        if (nDigits < 0 || static_cast<size_t>(nDigits) > n) return RPC_ERR_SCRIPT_VALUE_SIZE;
        char* lpBuffer = AllocateText(n, '0');
        if (lpBuffer == nullptr) return RPC_ERR_ALLOC;
        std::memcpy(lpBuffer + n - static_cast<size_t>(nDigits), szDigits, static_cast<size_t>(nDigits));
        psData->value.p = lpBuffer;
        return RPC_OK;
      }
    }
  }
  // The char type (1) is quoted with single quotes and every other text type with double quotes.
  // Tokenize splits at whitespace, so a text with a blank makes more than three tokens and fails
  // the quote check. An empty "" yields only two tokens and is refused.
  const char* lpQuote = nType == 1 ? "'" : "\"";
  if (std::strcmp(t.lpSlots[at], lpQuote) != 0 || std::strcmp(t.lpSlots[at + 2], lpQuote) != 0)
    return RPC_ERR_SCRIPT_INITIAL;
  const char* lpText = t.lpSlots[at + 1];
  size_t nLength = std::strlen(lpText);
  // The text between the quotes must be one ordinary token: an empty text is no value. What is
  // ordinary depends on the statement: "," separates parameters, so only a property may have
  // it as its whole text.
  if (nLength == 1 && IsDelimiter(lpText[0], t.eSet)) return RPC_ERR_SCRIPT_INITIAL;
  if (nType == 1) {
    if (nLength != 1) return RPC_ERR_SCRIPT_INITIAL;
    psData->value.c = lpText[0];
    return RPC_OK;
  }
  if (nType == 8) {
    // The string takes its count and size from the text. Every byte of the buffer is overwritten,
    // so the fill does not matter.
    char* lpBuffer = AllocateText(nLength, ' ');
    if (lpBuffer == nullptr) return RPC_ERR_ALLOC;
    std::memcpy(lpBuffer, lpText, nLength);
    psData->nCount = psData->nSize = static_cast<int>(nLength);
    psData->value.p = lpBuffer;
    return RPC_OK;
  }
  // For x(n) and a char array the text must fit n bytes, and the rest is filled: blanks for x(n),
  // zero bytes for a char array. For example, x(5) = "ab" stores "ab   ".
  size_t n = static_cast<size_t>(psData->nCount);
  if (nLength > n) return RPC_ERR_SCRIPT_VALUE_SIZE;
  char* lpBuffer = AllocateText(n, nType == 7 ? ' ' : '\0');  // x(n) pads with blanks
  if (lpBuffer == nullptr) return RPC_ERR_ALLOC;
  std::memcpy(lpBuffer, lpText, nLength);
  psData->value.p = lpBuffer;
  return RPC_OK;
}

// Grows the array by one and copies entry into the new last slot. If realloc fails, the list and
// count stay as they were and false is returned, so the caller still owns entry's buffers.
template <typename T>
bool Append(T** ppList, int* pnCount, const T& entry) {
  auto* psList = static_cast<T*>(std::realloc(*ppList, (static_cast<size_t>(*pnCount) + 1) * sizeof(T)));
  if (psList == nullptr) return false;
  psList[*pnCount] = entry;
  *ppList = psList;
  ++*pnCount;
  return true;
}

// Parameters between the "(" at token nOpen and the ")" that is the last token.
int ParseParamList(const Tokens& t, int nOpen, Params* psIn, Params* psOut) {
  // The closing ")" must be the last token of the statement.
  int nLast = t.nCount - 1;
  if (nOpen > nLast || std::strcmp(t.lpSlots[nOpen], "(") != 0 || std::strcmp(t.lpSlots[nLast], ")") != 0)
    return RPC_ERR_SCRIPT_PARAM_LIST;
  if (nLast == nOpen + 1) return RPC_OK;
  // "()" and "(void)" both give an empty list.
  if (nLast == nOpen + 2 && Is(t.lpSlots[nOpen + 1], "void", "VOID")) return RPC_OK;
  int at = nOpen + 1;
  while (true) {
    bool bIn = true, bOut = false;
    // The direction keyword is optional: none or "in" means input only, "out" means output only,
    // and "inout" means both.
    if (at < nLast && Is(t.lpSlots[at], "in", "IN")) {
      ++at;
    } else if (at < nLast && Is(t.lpSlots[at], "out", "OUT")) {
      bIn = false, bOut = true, ++at;
    } else if (at < nLast && Is(t.lpSlots[at], "inout", "INOUT")) {
      bOut = true, ++at;
    }
    if (at >= nLast) return RPC_ERR_SCRIPT_PARAM_LIST;
    Data sData;
    int nResult = ParseType(t, &at, &sData);
    if (nResult != RPC_OK) return nResult;
    if (sData.nType == RPC_TYPE_VOID) return RPC_ERR_SCRIPT_VOID_PARAM;
    if (at >= nLast) return RPC_ERR_SCRIPT_PARAM_LIST;
    const char* lpName = t.lpSlots[at++];
    if (!IsIdentifier(lpName)) return RPC_ERR_SCRIPT_IDENTIFIER;
    if (at < nLast && std::strcmp(t.lpSlots[at], "=") == 0) {
      ++at;
      // "=" must be followed by a value, not by "," or the closing ")".
      if (at >= nLast || std::strcmp(t.lpSlots[at], ",") == 0) return RPC_ERR_SCRIPT_INITIAL;
      int nValueTokens = ValueTokenCount(sData.nType);
      if (nValueTokens == 0 || at + nValueTokens > nLast) return RPC_ERR_SCRIPT_INITIAL;
      nResult = ParseValue(t, at, &sData);
      if (nResult != RPC_OK) {
        libRPC_FreeData(&sData);
        return nResult;
      }
      at += nValueTokens;
    }
    // After a parameter and its optional value, the next token must be "," or the closing ")".
    bool bEnd = at == nLast;
    if (!bEnd && std::strcmp(t.lpSlots[at], ",") != 0) {
      libRPC_FreeData(&sData);
      return RPC_ERR_SCRIPT_PARAM_LIST;
    }
    // An inout parameter goes into both lists, each with its own copy of the data. Worked: "(inout
    // int a = 5, out char c)" puts a with 5 into psIn and psOut, and c only into psOut. A
    // duplicate name gives RPC_ERR_DUP_PARAM, and whichever copy was not taken is freed.
    if (bIn && bOut) {
      Data sCopy;
      if (libRPC_CopyData(&sCopy, &sData) != RPC_OK) {
        libRPC_FreeData(&sData);
        return RPC_ERR_ALLOC;
      }
      nResult = libRPC_AddParam(psIn, lpName, &sData);
      if (nResult != RPC_OK) libRPC_FreeData(&sData);
      if (nResult == RPC_OK) nResult = libRPC_AddParam(psOut, lpName, &sCopy);
      if (nResult != RPC_OK) libRPC_FreeData(&sCopy);
    } else {
      nResult = libRPC_AddParam(bIn ? psIn : psOut, lpName, &sData);
      if (nResult != RPC_OK) libRPC_FreeData(&sData);
    }
    // On error, the parameters added earlier stay in psIn and psOut, and the caller releases them.
    if (nResult != RPC_OK) return nResult;
    if (bEnd) return RPC_OK;
    ++at;  // past ","
  }
}

}  // namespace

// Each delimiter becomes a one-character token, and any other token runs to the next blank or
// delimiter. The tokens overwrite the format's shared buffer, so pointers to an earlier
// statement's tokens are stale after the next call.
int Tokenize(const char* lpStatement, TokenSet eSet, int nMaxTokens, int nTooManyCode, Tokens* psTokens) {
  psTokens->nCount = 0;
  psTokens->eSet = eSet;
  const char* p = lpStatement;
  while (true) {
    while (IsSpace(*p)) ++p;
    if (*p == '\0') break;
    const char* lpStart = p;
    if (IsDelimiter(*p, eSet)) {
      ++p;
    } else {
      while (*p != '\0' && !IsSpace(*p) && !IsDelimiter(*p, eSet)) ++p;
    }
    size_t nLength = static_cast<size_t>(p - lpStart);
    // The length check comes before the count check, so an over-long token reports
    // RPC_ERR_SCRIPT_LONG_NAME even when the slots are already full.
    if (nLength > static_cast<size_t>(RPC_MAX_NAME)) return RPC_ERR_SCRIPT_LONG_NAME;
    if (psTokens->nCount >= nMaxTokens) return nTooManyCode;
    char* lpSlot = psTokens->lpSlots[psTokens->nCount++];
    std::memcpy(lpSlot, lpStart, nLength);
    lpSlot[nLength] = '\0';
  }
  return psTokens->nCount == 0 ? RPC_ERR_EMPTY : RPC_OK;
}

int ParseProperty(IFFormat* psIFFormat, const char* lpStatement) {
  // lpName below points into the shared token buffer, so it is copied into the entry before any
  // later statement is tokenized.
  Tokens t{psIFFormat->lpTokenBuffer, 0};
  // Nine tokens is the longest property: a type with a dimension (4), the name, "=", and a quoted
  // text (3), as in x(5) v = "ab".
  int nResult = Tokenize(lpStatement, TokenSet::kProperty, 9, RPC_ERR_SCRIPT_SYNTAX, &t);
  if (nResult != RPC_OK) return nResult;
  int at = 0;
  PropertyInfo sEntry{};
  nResult = ParseType(t, &at, &sEntry.sData);
  if (nResult != RPC_OK) return nResult;
  if (at >= t.nCount) return RPC_ERR_SCRIPT_PROPERTY_NAME;
  const char* lpName = t.lpSlots[at++];
  if (!IsIdentifier(lpName)) return RPC_ERR_SCRIPT_IDENTIFIER;
  if (at < t.nCount) {
    // Anything after the name must be "=" followed by exactly the value tokens of the type. Every
    // failure here is reported as RPC_ERR_SCRIPT_PROPERTY_VALUE.
    if (std::strcmp(t.lpSlots[at], "=") != 0 || at + 1 + ValueTokenCount(sEntry.sData.nType) != t.nCount ||
        ParseValue(t, at + 1, &sEntry.sData) != RPC_OK) {
      libRPC_FreeData(&sEntry.sData);
      return RPC_ERR_SCRIPT_PROPERTY_VALUE;
    }
  }
  // The duplicate check comes after parsing, so the value already allocated for the refused entry
  // is released.
  if (FindProperty(psIFFormat, lpName) != nullptr) {
    libRPC_FreeData(&sEntry.sData);
    return RPC_ERR_SCRIPT_DUP_PROPERTY;
  }
  std::strcpy(sEntry.szName, lpName);
  if (!Append(&psIFFormat->psPropertyList, &psIFFormat->nPropertyCount, sEntry)) {
    libRPC_FreeData(&sEntry.sData);
    return RPC_ERR_ALLOC;
  }
  return RPC_OK;
}

int ParseMethod(IFFormat* psIFFormat, const char* lpStatement) {
  Tokens t{psIFFormat->lpTokenBuffer, 0};
  int nResult = Tokenize(lpStatement, TokenSet::kMethod, RPC_TOKEN_SLOTS, RPC_ERR_SCRIPT_TOO_MANY, &t);
  if (nResult != RPC_OK) return nResult;
  int at = 0;
  MethodInfo sEntry{};
  // Any declared type may be returned, void included. ParseType allocates nothing, so the early
  // returns need no cleanup.
  nResult = ParseType(t, &at, &sEntry.sReturn);
  if (nResult != RPC_OK) return nResult;
  if (at >= t.nCount) return RPC_ERR_SCRIPT_METHOD_NAME;
  const char* lpName = t.lpSlots[at++];
  if (at >= t.nCount || std::strcmp(t.lpSlots[at], "(") != 0 || std::strcmp(t.lpSlots[t.nCount - 1], ")") != 0)
    return RPC_ERR_SCRIPT_METHOD_PARAMS;
  // Both parameter lists start empty in the zero-initialised entry. On any later failure both are
  // freed, including parameters added before the error.
  nResult = ParseParamList(t, at, &sEntry.sInParams, &sEntry.sOutParams);
  if (nResult == RPC_OK && FindMethod(psIFFormat, lpName) != nullptr) nResult = RPC_ERR_SCRIPT_DUP_METHOD;
  if (nResult == RPC_OK) {
    std::strcpy(sEntry.szName, lpName);
    if (!Append(&psIFFormat->psMethodList, &psIFFormat->nMethodCount, sEntry)) nResult = RPC_ERR_ALLOC;
  }
  if (nResult != RPC_OK) {
    libRPC_FreeParams(&sEntry.sInParams);
    libRPC_FreeParams(&sEntry.sOutParams);
  }
  return nResult;
}

int ParseEvent(IFFormat* psIFFormat, const char* lpStatement) {
  Tokens t{psIFFormat->lpTokenBuffer, 0};
  int nResult = Tokenize(lpStatement, TokenSet::kMethod, RPC_TOKEN_SLOTS, RPC_ERR_SCRIPT_TOO_MANY, &t);
  if (nResult != RPC_OK) return nResult;
  int at = 0;
  Data sReturn;
  nResult = ParseType(t, &at, &sReturn);
  if (nResult != RPC_OK) return nResult;
  // An event must be declared void.
  if (sReturn.nType != RPC_TYPE_VOID) return RPC_ERR_SCRIPT_EVENT_RETURN;
  if (at >= t.nCount) return RPC_ERR_SCRIPT_EVENT_NAME;
  const char* lpName = t.lpSlots[at++];
  if (at >= t.nCount || std::strcmp(t.lpSlots[at], "(") != 0 || std::strcmp(t.lpSlots[t.nCount - 1], ")") != 0)
    return RPC_ERR_SCRIPT_EVENT_PARAMS;
  EventInfo sEntry{};
  // Out parameters are collected into this local list only to detect them. It is always freed,
  // while the in list is freed only on failure.
  Params sOut;
  libRPC_InitParams(&sOut);
  nResult = ParseParamList(t, at, &sEntry.sInParams, &sOut);
  if (nResult == RPC_OK && sOut.nCount > 0) nResult = RPC_ERR_SCRIPT_EVENT_OUT;
  if (nResult == RPC_OK && FindEvent(psIFFormat, lpName) != nullptr) nResult = RPC_ERR_SCRIPT_DUP_EVENT;
  if (nResult == RPC_OK) {
    std::strcpy(sEntry.szName, lpName);
    if (!Append(&psIFFormat->psEventList, &psIFFormat->nEventCount, sEntry)) nResult = RPC_ERR_ALLOC;
  }
  libRPC_FreeParams(&sOut);
  if (nResult != RPC_OK) libRPC_FreeParams(&sEntry.sInParams);
  return nResult;
}

}  // namespace rpc
