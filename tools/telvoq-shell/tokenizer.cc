/*
 * Splits a command line into words under the quoting rules in tokenizer.h, and quotes text in a
 * form those rules read back. SplitWords skips blanks and treats a line whose first non-blank
 * character is # as a comment. It hands each word to ReadQuoted or ReadPlain according to the
 * word's first character, and ReadQuoted calls ReadEscape for each backslash. All three readers
 * share one index into the line, and any failure ends the split with a reason. Quote writes only
 * escapes that ReadEscape accepts, so a quoted text splits back to itself.
 */
#include "tokenizer.h"

#include <cstdio>

namespace shell {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the escape after the backslash at line[*i]; *i ends on the escape's last character.
bool ReadEscape(std::string_view line, std::size_t* i, std::string* word, std::string* error) {
  // A backslash as the last character of the line leaves no escape letter, so the quote can never
  // close.
  if (*i + 1 >= line.size()) {
    *error = "unterminated quote";
    return false;
  }
  const char c = line[++*i];
  switch (c) {
    case '"': word->push_back('"'); return true;
    case '\\': word->push_back('\\'); return true;
    case 'n': word->push_back('\n'); return true;
    case 'r': word->push_back('\r'); return true;
    case 't': word->push_back('\t'); return true;
    case 'x': {
      // A digit position past the end of the line counts as missing: "\x4" at the end gives lo =
      // -1 and fails.
      const int hi = *i + 1 < line.size() ? HexDigit(line[*i + 1]) : -1;
      const int lo = *i + 2 < line.size() ? HexDigit(line[*i + 2]) : -1;
      // Requiring hi <= 7 keeps the byte at 7F or below, so "\x8A" is refused even though both
      // characters are hex digits.
      if (hi < 0 || lo < 0 || hi > 7) {
        *error = "\\x needs two hexadecimal digits from 00 to 7F";
        return false;
      }
      // After the push, *i moves two more places onto the second digit, and the caller's loop step
      // then moves past it.
      word->push_back(static_cast<char>(hi * 16 + lo));
      *i += 2;
      return true;
    }
    default: break;
  }
  *error = std::string("unknown escape \\") + c + " in a quoted word";
  return false;
}

// A quoted word starting at the quote line[*i]; *i ends after the closing quote.
bool ReadQuoted(std::string_view line, std::size_t* i, std::string* word, std::string* error) {
  for (++*i; *i < line.size(); ++*i) {
    const char c = line[*i];
    if (c == '"') {
      ++*i;
      // A closing quote must be followed by a blank or the end of the line, so "ab"cd and "ab""cd"
      // fail instead of being joined.
      if (*i < line.size() && !IsBlank(line[*i])) {
        *error = "text right after a closing quote";
        return false;
      }
      return true;
    }
    if (c == '\\') {
      if (!ReadEscape(line, i, word, error)) return false;
    } else {
      word->push_back(c);
    }
  }
  *error = "unterminated quote";
  return false;
}

bool ReadPlain(std::string_view line, std::size_t* i, std::string* word, std::string* error) {
  // The loop stops on a blank without consuming it, and SplitWords skips that blank on its next
  // pass.
  for (; *i < line.size() && !IsBlank(line[*i]); ++*i) {
    // ReadPlain is entered only when the first character is not a quote, so any quote found here
    // is inside the word.
    if (line[*i] == '"') {
      *error = "a double quote inside a word (quote the whole word)";
      return false;
    }
    word->push_back(line[*i]);
  }
  return true;
}

}  // namespace

bool SplitWords(std::string_view line, std::vector<std::string>* words, std::string* error) {
  // *words is cleared first and the result is built in found, so a failure part way through leaves
  // *words empty rather than partly filled.
  words->clear();
  std::vector<std::string> found;
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  // Only the first non-blank character can start a comment, so a # later in the line stays part of
  // a word, as in 12#.
  if (i < line.size() && line[i] == '#') return true;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    std::string word;
    const bool ok = line[i] == '"' ? ReadQuoted(line, &i, &word, error) : ReadPlain(line, &i, &word, error);
    if (!ok) return false;
    found.push_back(std::move(word));
  }
  *words = std::move(found);
  return true;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Casting to unsigned char makes bytes 0x80 and above compare as large whatever the
        // signedness of char, so UTF-8 bytes are copied unchanged; 0x7F needs its own test because
        // it is above 0x1F.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char hex[5];
          // Five bytes hold the backslash, the x, two digits and the terminator, and %02X gives
          // upper case, so byte 1 becomes \x01.
          std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += hex;
        } else {
          out.push_back(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace shell
