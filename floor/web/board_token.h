// Whether a request of the web board carries its token: in the URL's query ("?token=…"), in
// the header "X-Board-Token", or as "Authorization: Bearer …". Plain C++ over the bytes a
// browser or script sent; nothing here trusts their length or content.
#pragma once

#include <string>
#include <string_view>

namespace vantrik {

// The first value of `name` in a query ("a=1&token=x%2Dy"), percent-decoded ("+" is a
// blank); empty when absent. A broken escape stays as it was written.
std::string QueryValue(std::string_view query, std::string_view name);

// "Bearer abc" (the word in any letter case, blanks around) gives "abc"; anything else "".
std::string BearerToken(std::string_view authorization);

// The token a request presents: the query's, else the header's, else the bearer's.
std::string PresentedToken(std::string_view query, std::string_view boardHeader, std::string_view authorization);

// True when `presented` is `expected`, which must not be empty. Takes as long for every
// presented token of one length, so the time of an answer tells nothing of the token.
bool TokenMatches(std::string_view expected, std::string_view presented);

}  // namespace vantrik
