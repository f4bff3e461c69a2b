/*
 * Turns an INI-style profile text, read through vantrik::ProfileFile, into a DeskSettings holding
 * the wrap-up time and state, wrap-up codes, caller data labels, screen pop and history days.
 * ParseDeskSettings starts from a default-constructed DeskSettings and runs one reader per
 * section; a reader overwrites a field only when the value passes its checks, and otherwise
 * appends a line to problems and leaves that field's default. LoadDeskSettings checks and reads
 * the file, and on any failure parses empty text, so a full set of defaults still comes back.
 * DeskSettingsPath picks the user's config file, or else the first existing one in the system
 * config directories.
 */
#include "session/desk_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "session/screen_pop.h"
#include "settings/profile_file.h"

namespace desk {
namespace {

// Well-formed UTF-8 without control characters; counts the characters in *chars.
bool PlainUtf8(std::string_view s, std::size_t* chars) {
  std::size_t n = 0;
  // n goes up once per decoded character, not per byte, so "한글" (six bytes) counts 2 against the
  // character limits.
  for (std::size_t i = 0; i < s.size(); ++n) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is
    // 4; a stray continuation byte or a lead of 0xF8 and up gives 0 and fails. For example, C3 A9
    // has 2 lengths, and cp = (0x03 << 6) | 0x29 = 0xE9.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    // Tab, newline and DEL are refused here too, so no value can carry a line break.
    if (len == 1 && (c < 0x20 || c == 0x7F)) return false;
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 0x2) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates, beyond Unicode, and the C1 controls.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
    // 0x80 to 0x9F are the C1 controls, which are refused like the one-byte controls.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || (cp >= 0x80 && cp < 0xA0)) return false;
    i += len;
  }
  *chars = n;
  return true;
}

void ReadWrapUp(const vantrik::ProfileFile& f, DeskSettings* out, std::vector<std::string>* problems) {
  // An absent key gives nullptr and keeps the default without a problem; only a present but bad
  // value is reported.
  if (const std::string* v = f.Find("WRAP UP", "WRAPUP_SECONDS")) {
    int n = 0;
    if (vantrik::ParseProfileInteger(*v, &n) && n >= 0 && n <= kMaxWrapUpSeconds)
      out->wrapUpSeconds = n;
    else
      problems->push_back("WRAPUP_SECONDS=" + *v + " is not 0 to " + std::to_string(kMaxWrapUpSeconds) +
                          " seconds; wrap-up time is off");
  }
  if (const std::string* v = f.Find("WRAP UP", "STATE")) {
    int n = 0;
    if (vantrik::ParseProfileInteger(*v, &n) && n >= 11 && n <= 18)
      out->wrapUpState = n;
    else
      problems->push_back("STATE=" + *v + " is not a not-ready code from 11 to 18; " +
                          std::to_string(kDefaultWrapUpState) + " is used");
  }
}

void ReadCodes(const vantrik::ProfileFile& f, DeskSettings* out, std::vector<std::string>* problems) {
  std::map<int, std::string> byNumber;
  // Keys 1 to 99 are tried in order, gaps and empty values are skipped silently, and the scan
  // stops once kMaxWrapUpCodes codes are accepted.
  for (int i = 1; i <= 99 && byNumber.size() < kMaxWrapUpCodes; ++i) {
    const std::string* v = f.Find("WRAP UP CODES", std::to_string(i));
    if (v == nullptr || v->empty()) continue;
    std::size_t chars = 0;
    if (!PlainUtf8(*v, &chars) || chars > kMaxWrapUpCodeChars) {
      problems->push_back("wrap-up code " + std::to_string(i) + " is not text of at most " +
                          std::to_string(kMaxWrapUpCodeChars) + " characters; left out");
      continue;
    }
    byNumber[i] = *v;
  }
  // The codes come out in key order with gaps closed, so keys 3 and 7 become the first and second
  // codes.
  for (auto& [number, text] : byNumber) out->wrapUpCodes.push_back(text);
  // Only when no code at all was accepted are the default codes used, so a file cannot leave the
  // list empty.
  if (out->wrapUpCodes.empty()) out->wrapUpCodes = DefaultWrapUpCodes();
}

void ReadCallerData(const vantrik::ProfileFile& f, DeskSettings* out, std::vector<std::string>* problems) {
  for (std::size_t i = 1; i <= kMaxCallerDataLabels; ++i) {
    const std::string* v = f.Find("CALLER DATA", std::to_string(i));
    if (v == nullptr || v->empty()) continue;
    std::size_t chars = 0;
    if (!PlainUtf8(*v, &chars) || chars > kMaxCallerDataLabelChars) {
      problems->push_back("caller data label " + std::to_string(i) + " is not text of at most " +
                          std::to_string(kMaxCallerDataLabelChars) + " characters; its default is used");
      continue;
    }
    // Labels keep their numbers: a lone label 5 grows the vector to 5, and entries 1 to 4 stay
    // empty, which CallerDataLabel treats as unset.
    out->callerDataLabels.resize(i);
    out->callerDataLabels[i - 1] = *v;
  }
}

void ReadScreenPop(const vantrik::ProfileFile& f, DeskSettings* out, std::vector<std::string>* problems) {
  // A refused URL leaves screenPopUrl at its default.
  if (const std::string* v = f.Find("SCREEN POP", "URL"); v != nullptr && !v->empty()) {
    std::size_t chars = 0;
    if (!PlainUtf8(*v, &chars) || chars > kMaxScreenPopChars)
      problems->push_back("screen pop URL is not text of at most " + std::to_string(kMaxScreenPopChars) +
                          " characters; screen pop is off");
    else if (!ScreenPopTemplateAllowed(*v))
      problems->push_back("screen pop URL must begin with http:// or https://; screen pop is off");
    else
      out->screenPopUrl = *v;
  }
  if (const std::string* v = f.Find("SCREEN POP", "ON"); v != nullptr && !v->empty()) {
    std::string upper;
    // The comparison ignores ASCII case, so "ring" matches; "ANSWER" changes nothing, because it
    // is the default.
    for (char c : *v) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (upper == "RING")
      out->screenPopWhen = ScreenPopWhen::kRing;
    else if (upper != "ANSWER")
      problems->push_back("screen pop ON=" + *v + " is neither ANSWER nor RING; ANSWER is used");
  }
}

void ReadHistory(const vantrik::ProfileFile& f, DeskSettings* out, std::vector<std::string>* problems) {
  if (const std::string* v = f.Find("HISTORY", "DAYS")) {
    int n = 0;
    if (vantrik::ParseProfileInteger(*v, &n) && n >= 1 && n <= kMaxHistoryDays)
      out->historyDays = n;
    else
      problems->push_back("history DAYS=" + *v + " is not 1 to " + std::to_string(kMaxHistoryDays) + "; " +
                          std::to_string(kDefaultHistoryDays) + " days are kept");
  }
}

}  // namespace

std::string CallerDataLabel(const DeskSettings& settings, int number) {
  // number is 1-based; a number out of range, or a label left empty, falls back to a label built
  // from the number.
  if (number >= 1 && static_cast<std::size_t>(number) <= settings.callerDataLabels.size() &&
      !settings.callerDataLabels[static_cast<std::size_t>(number) - 1].empty())
    return settings.callerDataLabels[static_cast<std::size_t>(number) - 1];
  return "정보 " + std::to_string(number);
}

std::vector<std::string> DefaultWrapUpCodes() {
  return {"상담 완료", "재통화 필요", "담당 부서 이관", "불만 접수", "기타"};
}

DeskSettings ParseDeskSettings(std::string_view text, std::vector<std::string>* problems) {
  vantrik::ProfileFile f;
  f.Parse(text);
  DeskSettings out;
  ReadWrapUp(f, &out, problems);
  ReadCodes(f, &out, problems);
  ReadCallerData(f, &out, problems);
  ReadScreenPop(f, &out, problems);
  ReadHistory(f, &out, problems);
  return out;
}

DeskSettings LoadDeskSettings(const std::string& path, std::vector<std::string>* problems) {
  struct stat st {};
  // A missing file is the normal case and is not reported; any other stat failure is reported, and
  // both fall back to the defaults.
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) problems->push_back(path + ": cannot be read; defaults are used");
    return ParseDeskSettings({}, problems);
  }
  // Directories, devices, FIFOs and oversized files are refused before opening, so nothing but a
  // regular file is read.
  if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxDeskSettingsBytes) {
    problems->push_back(path + ": not a file of at most " + std::to_string(kMaxDeskSettingsBytes / 1024) +
                        " KiB; defaults are used");
    return ParseDeskSettings({}, problems);
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  if (!in || !(all << in.rdbuf())) {
    problems->push_back(path + ": cannot be read; defaults are used");
    return ParseDeskSettings({}, problems);
  }
  std::string text = all.str();
  // The file can grow between stat and the read, so the text is cut back to the same limit.
  if (text.size() > kMaxDeskSettingsBytes) text.resize(kMaxDeskSettingsBytes);
  return ParseDeskSettings(text, problems);
}

std::string DeskSettingsPath() {
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only when absolute; with HOME unset as well, the path becomes
  // "/.config/vantrik/vantrik-agent.ini".
  std::string user = xdg != nullptr && xdg[0] == '/' ? std::string(xdg)
                                                      : std::string(home != nullptr ? home : "") + "/.config";
  user += "/vantrik/vantrik-agent.ini";
  // F_OK tests existence only; an existing user file wins over every system one, even when it
  // cannot be read.
  if (access(user.c_str(), F_OK) == 0) return user;
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::string list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/etc/xdg";
  std::size_t from = 0;
  // Entries are split on colons and empty or relative ones are skipped, so "/etc/a::b:/etc/c"
  // tries /etc/a and then /etc/c.
  while (from <= list.size()) {
    const std::size_t colon = list.find(':', from);
    const std::string dir = list.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    if (!dir.empty() && dir[0] == '/') {
      const std::string system = dir + "/vantrik/vantrik-agent.ini";
      if (access(system.c_str(), F_OK) == 0) return system;
    }
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  // When no file exists anywhere, the user path is still returned, and LoadDeskSettings then
  // silently uses the defaults.
  return user;
}

}  // namespace desk
