/*
 * Implements the store's name rules: the table of the three roots, case folding of ASCII letters
 * that leaves CP949 double-byte characters untouched, a hash that agrees with that comparison, and
 * helpers that split and check '\'-separated key paths. Comparison, hashing and character counting
 * all take a lead byte and the byte after it as one character. As a result, names that compare
 * equal also hash alike.
 */
#include "reg_names.h"

#include <cstdint>

#include "codepage.h"

namespace platform {
namespace {

// Same order as the handles in RegRootHandle, so an index names the same root in both.
constexpr const char* kRootNames[kRegRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                   "HKEY_LOCAL_MACHINE"};
constexpr size_t kMaxKeyNameChars = 255;

// A byte in this range starts a double-byte character when another byte follows it; a lead byte at
// the very end stands alone.
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Characters, counting a double-byte character once.
size_t CharCount(std::string_view text) {
  // Example: two Hangul characters (four bytes) followed by "ab" count as 4, which is the unit of
  // the 255-character limit.
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i, ++count)
    if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
  return count;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

bool IsCp949(std::string_view text) {
  std::string ignored;
  return Cp949ToUtf8(text, &ignored);
}

}  // namespace

int RegRootIndex(HKEY key) {
  for (int i = 0; i < kRegRootCount; ++i)
    if (key == RegRootHandle(i)) return i;
  return -1;
}

HKEY RegRootHandle(int root) {
  switch (root) {
    case 0: return HKEY_CLASSES_ROOT;
    case 1: return HKEY_CURRENT_USER;
    case 2: return HKEY_LOCAL_MACHINE;
    default: return nullptr;
  }
}

const char* RegRootName(int root) {
  return (root >= 0 && root < kRegRootCount) ? kRootNames[root] : "";
}

int RegRootFromName(std::string_view name) {
  for (int i = 0; i < kRegRootCount; ++i)
    if (RegNamesEqual(name, kRootNames[i])) return i;
  return -1;
}

bool RegNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (IsLeadByte(x) && i + 1 < a.size()) {
      // A double-byte character matches only byte for byte, trail byte included.
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    // "Software" equals "SOFTWARE". Only a to z fold, so other bytes outside a double-byte pair
    // must match exactly.
    if (FoldAscii(x) != FoldAscii(y)) return false;
  }
  return true;
}

size_t RegHashName(std::string_view name) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a over the folded bytes
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (IsLeadByte(c) && i + 1 < name.size()) {
      // Lead bytes are never folded by FoldAscii anyway, so hashing them raw agrees with
      // RegNamesEqual.
      h = (h ^ c) * 1099511628211ull;
      c = static_cast<unsigned char>(name[++i]);  // the trail byte is not folded
    } else {
      c = FoldAscii(c);
    }
    h = (h ^ c) * 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

size_t RegKeyDepth(std::string_view path) {
  if (path.empty()) return 0;
  // Separators plus one: "A\B\C" has depth 3.
  size_t depth = 1;
  for (char c : path)
    if (c == '\\') ++depth;
  return depth;
}

bool RegPathWithin(std::string_view path, std::string_view ancestor) {
  // Example: "Software\Foo" lies within "software", but "SoftwareX" does not, because the byte
  // after the prefix must be '\'.
  if (ancestor.empty()) return true;
  if (path.size() < ancestor.size()) return false;
  if (!RegNamesEqual(path.substr(0, ancestor.size()), ancestor)) return false;
  // '\' is never the second byte of a CP949 character, so this test is safe on raw bytes.
  return path.size() == ancestor.size() || path[ancestor.size()] == '\\';
}

std::string_view RegParentPath(std::string_view path) {
  size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string RegJoinPath(std::string_view parent, std::string_view child) {
  if (parent.empty()) return std::string(child);
  if (child.empty()) return std::string(parent);
  std::string joined(parent);
  joined += '\\';
  joined += child;
  return joined;
}

namespace {

long CheckKeyPath(std::string_view path, bool check_cp949, std::string* normalized) {
  // Cleared first, so normalized is empty after every failure.
  normalized->clear();
  if (path.empty()) return kRegOk;
  if (path.front() == '\\') return kRegBadPathname;
  // Only one trailing '\' is allowed: "A\" becomes "A", while a path ending in two backslashes
  // still ends in '\' after this and fails.
  if (path.back() == '\\') path.remove_suffix(1);
  if (path.empty() || path.back() == '\\') return kRegBadPathname;
  // Depth is checked before the walk, so a very deep path fails without visiting each component.
  if (RegKeyDepth(path) > kRegMaxKeyDepth) return kRegInvalidParameter;
  size_t start = 0;
  // The last component ends at path.size(), after which start moves past it and the loop stops.
  // Two backslashes in a row give an empty component and fail.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view component = path.substr(start, end - start);
    if (component.empty()) return kRegBadPathname;
    if (CharCount(component) > kMaxKeyNameChars) return kRegInvalidParameter;
    start = end + 1;
  }
  // With check_cp949 false only the code-page test is skipped; line breaks are refused either way.
  if (HasLineBreak(path) || (check_cp949 && !IsCp949(path))) return kRegInvalidParameter;
  normalized->assign(path);
  return kRegOk;
}

}  // namespace

long RegCheckKeyPath(std::string_view path, std::string* normalized) {
  return CheckKeyPath(path, true, normalized);
}

long RegCheckConvertedKeyPath(std::string_view path, std::string* normalized) {
  return CheckKeyPath(path, false, normalized);
}

long RegCheckValueName(std::string_view name) {
  if (HasLineBreak(name) || !IsCp949(name)) return kRegInvalidParameter;
  return kRegOk;
}

}  // namespace platform
