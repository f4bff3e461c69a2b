/*
 * Reads and checks the board section of a ProfileFile into BoardSettings, checks tokens and
 * listening addresses, makes and stores a random token, and builds the URL a browser opens.
 * ReadBoardSettings checks keys in a fixed order and stops at the first bad value, so fields after
 * it keep their defaults; a missing key also keeps its default. LoadOrMakeTokenFile reuses a valid
 * token from its file, or makes one with MakeBoardToken and writes it through a temporary file.
 * BoardAddress then joins the settings with whichever token is in use.
 */
#include "web/board_settings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vantrik {
namespace {

// A missing key returns true and leaves *value as it was, so the caller's default stands. A value
// that does not parse or lies outside min..max sets *error and returns false, e.g. PORT=70000
// against 1..65535.
bool Integer(const ProfileFile& profile, const char* key, int min, int max, int* value, std::string* error) {
  const std::string* text = profile.Find(kBoardSection, key);
  if (text == nullptr) return true;
  int v = 0;
  if (!ParseProfileInteger(*text, &v) || v < min || v > max) {
    *error = std::string(key) + "=" + *text + ": " + std::to_string(min) + "부터 " + std::to_string(max) +
             "까지의 숫자여야 합니다";
    return false;
  }
  *value = v;
  return true;
}

// Strips blanks and tabs at both ends: for "  abc \t" first is 2 and the last kept index is 4, so
// substr(2, 3) gives "abc"; all-blank text gives an empty string.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// Only characters unreserved in URLs are allowed, so a token can follow "?token=" without
// escaping.
bool ValidBoardToken(std::string_view token) {
  if (token.size() < kBoardTokenMin || token.size() > kBoardTokenMax) return false;
  for (const char c : token) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '~' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool ValidBoardAddress(const std::string& address) {
  // inet_pton reads up to the first NUL, so a value holding one would pass with its tail;
  // only the characters of an address literal are taken at all.
  if (address.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) return false;
  unsigned char buf[16];
  return inet_pton(AF_INET, address.c_str(), buf) == 1 || inet_pton(AF_INET6, address.c_str(), buf) == 1;
}

// Any 127.x.y.z literal counts; for IPv6 only the exact text "::1" does.
bool LoopbackBoardAddress(const std::string& address) {
  unsigned char buf[16];
  if (inet_pton(AF_INET, address.c_str(), buf) == 1) return buf[0] == 127;
  return address == "::1";
}

// Keys are read as ENABLED, ADDRESS, PORT, TOKEN, VIEWERS, then CERT and KEY; a blank ADDRESS
// keeps the default address.
int ReadBoardSettings(const ProfileFile& profile, BoardSettings* settings, std::string* error) {
  int enabled = 0;
  if (!Integer(profile, "ENABLED", 0, 1, &enabled, error)) return kBoardSettingsBad;
  settings->enabled = enabled == 1;
  if (const std::string* address = profile.Find(kBoardSection, "ADDRESS")) {
    const std::string a = Trimmed(*address);
    if (!a.empty()) {
      if (!ValidBoardAddress(a)) {
        *error = "ADDRESS=" + *address + ": IPv4 또는 IPv6 주소여야 합니다";
        return kBoardSettingsBad;
      }
      settings->address = a;
    }
  }
  if (!Integer(profile, "PORT", 1, 65535, &settings->port, error)) return kBoardSettingsBad;
  // A blank TOKEN is stored as empty, the header's "none stored yet".
  if (const std::string* token = profile.Find(kBoardSection, "TOKEN")) {
    const std::string t = Trimmed(*token);
    if (!t.empty() && !ValidBoardToken(t)) {
      // The value itself stays out of the message: it may be most of a secret.
      *error = "TOKEN: 영문자, 숫자와 . _ ~ - 로 된 16자에서 128자여야 합니다";
      return kBoardSettingsBad;
    }
    settings->token = t;
  }
  if (!Integer(profile, "VIEWERS", 1, kBoardMaxViewers, &settings->maxViewers, error)) return kBoardSettingsBad;
  if (const std::string* cert = profile.Find(kBoardSection, "CERT")) settings->certFile = Trimmed(*cert);
  if (const std::string* key = profile.Find(kBoardSection, "KEY")) settings->keyFile = Trimmed(*key);
  if (settings->certFile.empty() != settings->keyFile.empty()) {
    // Half a TLS set-up is not served in clear on a guess.
    *error = "CERT=, KEY=: 인증서와 키는 함께 있어야 합니다";
    return kBoardSettingsBad;
  }
  return kBoardSettingsOk;
}

// Sixteen random bytes, each written as two lowercase hex digits, give 32 characters, within a
// token's 16 to 128. getrandom may return fewer bytes than asked, hence the loop; an error or zero
// return gives an empty string.
std::string MakeBoardToken() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return std::string();
    got += static_cast<std::size_t>(n);
  }
  std::string token;
  char hex[3];
  for (const unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    token += hex;
  }
  return token;
}

std::string BoardAddress(const BoardSettings& settings, const std::string& token) {
  std::string host = settings.address;
  if (host == "0.0.0.0") host = "127.0.0.1";
  if (host == "::") host = "::1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  std::string url = (settings.certFile.empty() ? "http://" : "https://") + host + ":" + std::to_string(settings.port) + "/";
  if (!token.empty()) url += "?token=" + token;
  return url;
}

int LoadOrMakeTokenFile(const std::string& path, std::string* token, bool* made, std::string* error) {
  *made = false;
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in >= 0) {
    // Two bytes past the longest token leave room for a trailing CR LF. Only one read is taken, so
    // a longer file reads as more than kBoardTokenMax characters, fails the check and is replaced.
    char buf[kBoardTokenMax + 2];
    const ssize_t n = read(in, buf, sizeof buf);
    close(in);
    std::string text(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (ValidBoardToken(text)) {
      *token = text;
      return 0;
    }
  }
  // Reached when the file is missing, unreadable or holds no valid token.
  const std::string fresh = MakeBoardToken();
  if (fresh.empty()) {
    *error = "토큰을 만들 수 없습니다";
    return -1;
  }
  // Written beside and renamed over, so a reader never sees half a token.
  const std::string temp = path + ".new";
  const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    *error = path + ": " + std::strerror(errno);
    return -1;
  }
  const std::string line = fresh + "\n";
  const bool wrote = write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // close is checked as well, since it can report a failed write; on any failure the temporary
  // file is removed and path keeps what it held.
  if (close(out) != 0 || !wrote || rename(temp.c_str(), path.c_str()) != 0) {
    *error = path + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return -1;
  }
  *token = fresh;
  *made = true;
  return 0;
}

}  // namespace vantrik
