/*
 * Reads, edits and atomically writes INI-style profile files while keeping every line as read.
 * Parse splits the text into Line records, each holding its text, the section it falls under and,
 * for key lines, the trimmed key and value. Find and ReadInteger scan these records in order with
 * ASCII case-insensitive names, and WriteString edits a matching line or inserts a new one. Save
 * joins the lines' texts with CR LF, so untouched lines go back out as they came in.
 */
#include "settings/profile_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vantrik {
namespace {

// Trims only spaces and tabs; a string holding nothing else gives "".
std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Folds ASCII letters only, so other bytes, such as CP949 ones, must match exactly.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool ParseProfileInteger(const std::string& raw, int* value) {
  std::string text = Trim(raw);
  if (text.empty()) return false;
  bool negative = false;
  std::size_t i = 0;
  if (text[i] == '-' || text[i] == '+') {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  // The "0x" prefix is read after the sign, so "-0x10" gives -16.
  if (text.size() >= i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or prefix alone, such as "-" or "0x", is not a number.
  if (i == text.size()) return false;
  unsigned long long acc = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // Stopping once the value passes 32 bits keeps acc from overflowing, however many digits
    // follow.
    if (acc > 0xFFFFFFFFull) return false;
  }
  long long v;
  // For example, 0xFFFFFFFF becomes -1, so "-0xFFFFFFFF" then gives 1.
  if (base == 16) {
    // Hexadecimal spells the 32 bits of the value: 0xFF00000F is the system colour.
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(acc));
  } else {
    // Decimal allows up to INT_MAX, or INT_MAX + 1 when negative, so "-2147483648" parses and
    // "2147483648" does not.
    if (acc > static_cast<unsigned long long>(INT_MAX) + (negative ? 1 : 0)) return false;
    v = static_cast<long long>(acc);
  }
  if (negative) v = -v;
  // Negating a hexadecimal INT_MIN, as "-0x80000000" asks, lands above INT_MAX and is refused
  // here.
  if (v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

bool ProfileFile::Load(const std::string& path) {
  lines_.clear();
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened counts as success only when it does not exist, and the profile is
  // then left empty.
  if (!in) return access(path.c_str(), F_OK) != 0;
  std::ostringstream all;
  all << in.rdbuf();
  Parse(all.str());
  return true;
}

void ProfileFile::Parse(std::string_view text) {
  lines_.clear();
  std::string section;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    // The last line needs no "\n", and a final "\n" adds no empty line, since the loop stops once
    // text is empty.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Line l;
    l.text = line;
    std::string t = Trim(line);
    // The section name is taken inside the brackets untrimmed, so "[ A ]" gives " A ". A header
    // keeps an empty key, so Find never matches it.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      section = t.substr(1, t.size() - 2);
      l.section = section;
    } else {
      l.section = section;
      std::size_t eq = line.find('=');
      // A line whose trimmed text starts with ";" is a comment and gets no key, even when it holds
      // "=".
      if (eq != std::string::npos && !t.empty() && t[0] != ';') {
        l.key = Trim(line.substr(0, eq));
        l.value = Trim(line.substr(eq + 1));
      }
    }
    lines_.push_back(std::move(l));
  }
}

const std::string* ProfileFile::Find(const std::string& section, const std::string& key) const {
  for (const Line& l : lines_) {
    // When a key appears twice, the first line wins.
    if (!l.key.empty() && SameName(l.section, section) && SameName(l.key, key)) return &l.value;
  }
  return nullptr;
}

int ProfileFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const std::string* v = Find(section, key);
  int out;
  if (v == nullptr || !ParseProfileInteger(*v, &out)) return def;
  return out;
}

void ProfileFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void ProfileFile::WriteString(const std::string& section, const std::string& key,
                              const std::string& value) {
  // Tracks the section's last nonblank line, so a new key lands after it and not after trailing
  // blank lines.
  std::size_t last_in_section = std::string::npos;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Line& l = lines_[i];
    // A section that appears in several blocks is scanned in all of them, and a new key goes after
    // the last block's last nonblank line.
    if (!SameName(l.section, section)) continue;
    if (!l.key.empty() && SameName(l.key, key)) {
      l.value = value;
      // The rebuilt line drops any spacing the original had around "=".
      l.text = l.key + "=" + value;
      return;
    }
    if (!Trim(l.text).empty()) last_in_section = i;
  }
  Line added;
  added.section = section;
  added.key = key;
  added.value = value;
  added.text = key + "=" + value;
  if (last_in_section == std::string::npos) {
    // When the profile's last line is not blank, a blank line that belongs to the previous section
    // goes in before the new header.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) {
      Line blank;
      blank.section = lines_.back().section;
      lines_.push_back(blank);
    }
    Line header;
    header.section = section;
    header.text = "[" + section + "]";
    lines_.push_back(header);
    lines_.push_back(added);
  } else {
    // The new line goes just after the section's last nonblank line, which may be the header
    // itself.
    lines_.insert(lines_.begin() + static_cast<long>(last_in_section) + 1, added);
  }
}

bool ProfileFile::Save(const std::string& path, std::string* error) const {
  std::string data;
  for (const Line& l : lines_) {
    data += l.text;
    data += "\r\n";
  }
  // mkstemp replaces the XXXXXX in place, hence tmp.data(). The temporary file sits next to the
  // target, so the rename below swaps the file in a single step.
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp creates the file with mode 0600, and this widens it to 0644.
  fchmod(fd, 0644);
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = path + ": " + std::strerror(errno);
      close(fd);
      unlink(tmp.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // fsync runs before the rename so the data is on disk before the name points to it. Each failure
  // path unlinks the temporary file.
  if (fsync(fd) != 0 || close(fd) != 0) {
    *error = path + ": " + std::strerror(errno);
    unlink(tmp.c_str());
    return false;
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    *error = path + ": " + std::strerror(errno);
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace vantrik
