// Fuzzes the agent desk's settings file, which agents and administrators edit by hand.
//
// Beyond surviving: whatever the bytes, the wrap-up time is 0 to 3600 seconds, its state a
// not-ready code from 11 to 18, and the codes offered are 1 to 30 texts of 1 to 40 characters
// of well-formed UTF-8 without control characters; the caller data's labels are at most 16
// such texts of at most 20 characters; the history keeps 1 to 3650 days; a screen pop
// template is empty or an http(s) address, and filled with hostile values it stays one, with
// nothing in it that ends or adds a parameter; the same bytes give the same settings.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "session/desk_settings.h"
#include "session/screen_pop.h"

namespace {

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "desk_settings_fuzz: broken: %s\n", what);
    std::abort();
  }
}

// Characters of a well-formed UTF-8 text without C0 or C1 controls; -1 when it is not one.
long PlainChars(const std::string& s) {
  long n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return -1;
    if (len == 1 && (c < 0x20 || c == 0x7F)) return -1;
    if (len == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) return -1;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return -1;
    i += len;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> problems;
  const desk::DeskSettings s = desk::ParseDeskSettings(text, &problems);
  Check(s.wrapUpSeconds >= 0 && s.wrapUpSeconds <= desk::kMaxWrapUpSeconds, "wrap-up time in range");
  Check(s.wrapUpState >= 11 && s.wrapUpState <= 18, "wrap-up state a not-ready code");
  Check(!s.wrapUpCodes.empty() && s.wrapUpCodes.size() <= desk::kMaxWrapUpCodes, "1 to 30 codes");
  for (const std::string& code : s.wrapUpCodes) {
    const long chars = PlainChars(code);
    Check(chars >= 1 && chars <= static_cast<long>(desk::kMaxWrapUpCodeChars), "a code is plain text of 1 to 40 characters");
  }
  Check(s.callerDataLabels.size() <= desk::kMaxCallerDataLabels, "at most 16 labels");
  for (const std::string& label : s.callerDataLabels) {
    const long chars = PlainChars(label);
    Check(chars >= 0 && chars <= static_cast<long>(desk::kMaxCallerDataLabelChars), "a label is plain text of at most 20 characters");
  }
  Check(s.historyDays >= 1 && s.historyDays <= desk::kMaxHistoryDays, "history days in range");
  if (!s.screenPopUrl.empty()) {
    Check(desk::ScreenPopTemplateAllowed(s.screenPopUrl), "a taken template is http(s)");
    desk::ScreenPopValues hostile{"0 & x=1#f\n", "1588\r\n", "C?1/..", "a1{ANI}", {"홍 길동&", std::string("\0%", 2)}};
    const std::string url = desk::FillScreenPop(s.screenPopUrl, hostile);
    Check(desk::ScreenPopTemplateAllowed(url), "a filled address is still http(s) with its host");
    const std::string bare = desk::FillScreenPop(s.screenPopUrl, desk::ScreenPopValues{});
    // Every value went in encoded: the hostile values add none of the characters that end
    // or add a parameter, a fragment, a line or a placeholder.
    for (char c : std::string(" &#=?/\r\n\0{}", 11))
      Check(std::count(url.begin(), url.end(), c) == std::count(bare.begin(), bare.end(), c),
            "values go in percent-encoded");
  }
  for (const std::string& p : problems) Check(!p.empty(), "a problem says something");
  std::vector<std::string> again;
  const desk::DeskSettings t = desk::ParseDeskSettings(text, &again);
  Check(t.wrapUpSeconds == s.wrapUpSeconds && t.wrapUpState == s.wrapUpState && t.wrapUpCodes == s.wrapUpCodes &&
            t.callerDataLabels == s.callerDataLabels && t.screenPopUrl == s.screenPopUrl &&
            t.screenPopWhen == s.screenPopWhen && t.historyDays == s.historyDays,
        "the same bytes give the same settings");
  return 0;
}
