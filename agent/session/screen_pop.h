// The screen pop: the customer's record in the agent's browser, from a URL template in the
// desk's settings ([SCREEN POP] URL=https://crm.example/customer?tel={ANI}&id={CALLID}).
// The template names the ring's values in braces: {ANI}, {DNIS}, {CALLID}, {AGENT} and
// {DATA1} to {DATA16} (the ring's data fields); each is put in percent-encoded, so that no
// value from a caller can end the parameter, add one, or leave the address. A brace that
// names none of them stays as it is. Only http and https templates are taken.
//
// Plain C++, UTF-8 in and out; the desk converts the control's CP949 texts before.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace desk {

inline constexpr int kMaxScreenPopFields = 16;

struct ScreenPopValues {
  std::string ani, dnis, callId, agentId;  // UTF-8
  std::vector<std::string> data;           // UTF-8, the ring's fields in order
};

// True for a template that begins with "http://" or "https://" (in any case) and a host.
bool ScreenPopTemplateAllowed(std::string_view tmpl);

// Every byte but the unreserved letters, digits, "-", ".", "_" and "~" as %XX.
std::string PercentEncode(std::string_view utf8);

// The template with its named values put in.
std::string FillScreenPop(std::string_view tmpl, const ScreenPopValues& values);

}  // namespace desk
