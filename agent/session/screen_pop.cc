/*
 * Turns a URL template into the address that opens the customer's record. FillScreenPop walks the
 * template from brace to brace and asks Value for each name; a known name is replaced by its value
 * after PercentEncode, and anything else is copied as it stands. For example, "tel={ANI}" with the
 * number "02 1" becomes "tel=02%201". ScreenPopTemplateAllowed is a separate check on the
 * template's scheme and host, and FillScreenPop does not call it.
 */
#include "session/screen_pop.h"

#include <cstdio>

namespace desk {
namespace {

// Only `s` is lowered, so `prefix` must already be lower case for a match.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The value a placeholder's name stands for; false for a name that is none of them.
bool Value(std::string_view name, const ScreenPopValues& v, std::string_view* out) {
  if (name == "ANI") return *out = v.ani, true;
  if (name == "DNIS") return *out = v.dnis, true;
  if (name == "CALLID") return *out = v.callId, true;
  if (name == "AGENT") return *out = v.agentId, true;
  // Only "DATA" followed by one or two characters can name a field; the loop below rejects any
  // that are not digits.
  if (name.size() < 5 || name.size() > 6 || name.substr(0, 4) != "DATA") return false;
  int n = 0;
  for (char c : name.substr(4)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  // A leading zero such as "DATA05" is not a name. A field number the ring did not send, such as
  // {DATA3} with two fields, still counts and fills in empty.
  if (n < 1 || n > kMaxScreenPopFields || (name.size() == 6 && name[4] == '0')) return false;
  *out = static_cast<std::size_t>(n) <= v.data.size() ? std::string_view(v.data[static_cast<std::size_t>(n) - 1])
                                                      : std::string_view();
  return true;
}

}  // namespace

bool ScreenPopTemplateAllowed(std::string_view tmpl) {
  std::size_t rest = 0;
  if (StartsWithNoCase(tmpl, "https://")) rest = 8;
  else if (StartsWithNoCase(tmpl, "http://")) rest = 7;
  else return false;
  // A host must follow; a placeholder there could send the caller's number anywhere.
  if (rest >= tmpl.size()) return false;
  // The first character after the scheme must be able to begin a host, so a path, query, fragment,
  // placeholder or blank there refuses the template.
  const char c = tmpl[rest];
  return c != '/' && c != '?' && c != '#' && c != '{' && c != ' ';
}

std::string PercentEncode(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 3);
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += ch;
    } else {
      char hex[4];
      // Four bytes hold "%", two hex digits and the terminator. Each UTF-8 byte is encoded on its
      // own, so a space becomes "%20".
      std::snprintf(hex, sizeof(hex), "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string FillScreenPop(std::string_view tmpl, const ScreenPopValues& values) {
  std::string out;
  std::size_t at = 0;
  while (at < tmpl.size()) {
    // A "{" with no "}" after it ends the scan, and the rest is appended as it is.
    const std::size_t open = tmpl.find('{', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = tmpl.find('}', open + 1);
    if (close == std::string_view::npos) break;
    out.append(tmpl.substr(at, open - at));
    std::string_view value;
    if (Value(tmpl.substr(open + 1, close - open - 1), values, &value)) {
      out += PercentEncode(value);
      at = close + 1;
    } else {
      // Only the brace is copied and the scan resumes just past it, so "{X{ANI}" still fills
      // {ANI}.
      out += '{';
      at = open + 1;
    }
  }
  out.append(tmpl.substr(at));
  return out;
}

}  // namespace desk
