/*
 * Wraps the platform registry calls behind text paths. SplitPath turns "ROOT\sub\key" into a root
 * handle and a subkey, and Key closes whatever handle an open or create call stored once it leaves
 * scope. The three public routines each open or create one key, then query or set one value
 * through these helpers. Failures end in a fixed return value or are ignored.
 */
#include "settings/reg_util.h"

#include <cstdint>
#include <cstring>

#include "registry.h"

namespace vantrik {
namespace {

// Only the first component is upper-cased and compared. "hkey_local_machine\Software" picks
// HKEY_LOCAL_MACHINE with sub "Software"; any other head, "HKLM" included, falls to the current
// user.
bool SplitPath(const std::string& path, HKEY* root, std::string* sub) {
  std::size_t slash = path.find('\\');
  if (slash == std::string::npos) return false;
  std::string head = path.substr(0, slash);
  for (char& c : head) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  *root = head == "HKEY_LOCAL_MACHINE" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  *sub = path.substr(slash + 1);
  return true;
}

class Key {
 public:
  // Closes only when an open or create call stored a handle, so an early return after a failed
  // open closes nothing.
  ~Key() {
    if (key_ != nullptr) platform::RegCloseKey(key_);
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::string RegReadString(const std::string& path, const std::string& name) {
  HKEY root;
  std::string sub;
  if (!SplitPath(path, &root, &sub)) return "";
  Key key;
  if (platform::RegOpenKey(root, sub.c_str(), key.out()) != platform::kRegOk) return "";
  unsigned long type = 0, size = 0;
  // The first query passes no buffer, to learn the type and byte size; the second fills a buffer
  // of that size.
  long rc = platform::RegQueryValue(key.get(), name.c_str(), &type, nullptr, &size);
  if (rc == platform::kRegNotFound) return "";
  if (rc != platform::kRegOk) return "Error";
  if (type != platform::kRegSz && type != platform::kRegExpandSz) return "Error";
  std::string data(size, '\0');
  if (size > 0 &&
      platform::RegQueryValue(key.get(), name.c_str(), &type, data.data(), &size) != platform::kRegOk) {
    return "Error";
  }
  // The second query may report a different size. Cutting at the first NUL drops a terminator and
  // anything after it.
  data.resize(size);
  std::size_t nul = data.find('\0');
  if (nul != std::string::npos) data.resize(nul);
  return data;
}

int RegReadInteger(const std::string& path, const std::string& name) {
  HKEY root;
  std::string sub;
  if (!SplitPath(path, &root, &sub)) return 0;
  Key key;
  if (platform::RegOpenKey(root, sub.c_str(), key.out()) != platform::kRegOk) return 0;
  unsigned long type = 0;
  std::uint32_t value = 0;
  // The value must be a DWORD of exactly four bytes. Any other type or size gives 0, as a missing
  // value does.
  unsigned long size = sizeof value;
  if (platform::RegQueryValue(key.get(), name.c_str(), &type, &value, &size) != platform::kRegOk ||
      type != platform::kRegDword || size != sizeof value) {
    return 0;
  }
  return static_cast<int>(value);
}

void RegWriteInteger(const std::string& path, const std::string& name, int value) {
  HKEY root;
  std::string sub;
  if (!SplitPath(path, &root, &sub)) return;
  Key key;
  if (platform::RegCreateKey(root, sub.c_str(), key.out(), nullptr) != platform::kRegOk) return;
  // A negative int is stored as its modular 32-bit pattern, so -1 becomes 0xFFFFFFFF.
  std::uint32_t raw = static_cast<std::uint32_t>(value);
  platform::RegSetValue(key.get(), name.c_str(), platform::kRegDword, &raw, sizeof raw);
}

}  // namespace vantrik
