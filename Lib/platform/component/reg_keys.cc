/*
 * Wraps the registry's C-style calls in small helpers that each open or create one key, act on it
 * and close it again. The anonymous Key class holds the handle and closes it in its destructor, so
 * every early return releases it. Reads accept both plain and expandable string values and strip
 * trailing NULs. RegReadClassString falls back from the user's store to the machine's.
 */
#include "reg_keys.h"

#include <utility>

namespace component {
namespace {

// Closes the handle on every path out.
class Key {
 public:
  ~Key() {
    if (key_ != nullptr) platform::RegCloseKey(key_);
  }
  long Create(HKEY root, const std::string& path) {
    return platform::RegCreateKey(root, path.c_str(), &key_, nullptr);
  }
  long Open(HKEY root, const std::string& path) {
    return platform::RegOpenKeyEx(root, path.c_str(), KEY_READ, &key_);
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

bool RegWriteString(HKEY root, const std::string& path, const std::string& name, const std::string& text) {
  Key key;
  if (key.Create(root, path) != platform::kRegOk) return false;
  // The terminating NUL is stored, as the system's string values carry it.
  return platform::RegSetValue(key.get(), name.c_str(), platform::kRegSz, text.c_str(),
                               static_cast<unsigned long>(text.size() + 1)) == platform::kRegOk;
}

bool RegCreatePath(HKEY root, const std::string& path) {
  Key key;
  return key.Create(root, path) == platform::kRegOk;
}

bool RegReadString(HKEY root, const std::string& path, const std::string& name, std::string* text) {
  Key key;
  if (key.Open(root, path) != platform::kRegOk) return false;
  unsigned long type = 0;
  // The first query passes no buffer; it only learns the value's type and its size in bytes.
  unsigned long size = 0;
  if (platform::RegQueryValue(key.get(), name.c_str(), &type, nullptr, &size) != platform::kRegOk)
    return false;
  if (type != platform::kRegSz && type != platform::kRegExpandSz) return false;
  std::string data(size, '\0');
  // A zero-size value skips the second query and yields an empty string.
  if (size > 0 &&
      platform::RegQueryValue(key.get(), name.c_str(), nullptr, data.data(), &size) != platform::kRegOk)
    return false;
  // The second query may report a smaller size, so the buffer is cut to it before trailing NULs
  // go; e.g. "abc" stored with its NUL reports size 4 and ends as "abc".
  data.resize(size);
  while (!data.empty() && data.back() == '\0') data.pop_back();
  *text = std::move(data);
  return true;
}

bool RegReadClassString(const std::string& path, const std::string& name, std::string* text) {
  // The machine's store is consulted only when this read fails, which includes a user value that
  // exists but is not a string.
  if (RegReadString(HKEY_CLASSES_ROOT, path, name, text)) return true;
  unsigned long type = 0;
  std::string data;
  if (platform::RegQueryValueIn(platform::SystemRegistryDirectory(), HKEY_CLASSES_ROOT, path.c_str(),
                                name.c_str(), &type, &data) != platform::kRegOk ||
      (type != platform::kRegSz && type != platform::kRegExpandSz))
    return false;
  while (!data.empty() && data.back() == '\0') data.pop_back();
  *text = std::move(data);
  return true;
}

bool RegKeyExists(HKEY root, const std::string& path) {
  Key key;
  return key.Open(root, path) == platform::kRegOk;
}

std::vector<std::string> RegSubKeys(HKEY root, const std::string& path) {
  std::vector<std::string> names;
  Key key;
  // A key that cannot be opened simply yields the empty list.
  if (key.Open(root, path) == platform::kRegOk) platform::RegEnumKeys(key.get(), &names);
  return names;
}

bool RegRemoveTree(HKEY root, const std::string& path) {
  long rc = platform::RegDeleteTree(root, path.c_str());
  // A key that is already gone counts as success, so removing the same tree twice answers true
  // both times.
  return rc == platform::kRegOk || rc == platform::kRegNotFound;
}

}  // namespace component
