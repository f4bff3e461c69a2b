// The script parser's inner pieces: the tokenizer and the three declaration parsers. The
// scanner (rpc_script_scan.cc) cuts the script into statements; these turn one statement into
// a table entry. Each returns 1 or the negative code of the first error, having released
// whatever the failing declaration had allocated.
#pragma once

#include "rpc_format.h"

namespace rpc {

// Which characters stand as tokens of their own, and how many tokens a statement may hold.
enum class TokenSet { kWhitespaceOnly, kProperty, kMethod };

struct Tokens {
  char (*lpSlots)[RPC_TOKEN_SIZE];  // the format's token buffer
  int nCount;
  TokenSet eSet = TokenSet::kWhitespaceOnly;  // the set the statement was split with
};

// Splits lpStatement into the token buffer. Returns 1, RPC_ERR_EMPTY for no token at all,
// RPC_ERR_SCRIPT_LONG_NAME for a token over 128 characters, or nTooManyCode when more than
// nMaxTokens tokens would be needed.
int Tokenize(const char* lpStatement, TokenSet eSet, int nMaxTokens, int nTooManyCode, Tokens* psTokens);

int ParseProperty(IFFormat* psIFFormat, const char* lpStatement);
int ParseMethod(IFFormat* psIFFormat, const char* lpStatement);
int ParseEvent(IFFormat* psIFFormat, const char* lpStatement);

}  // namespace rpc
