// The registry calls: argument checks, the table of open handles, and one load or change of
// a root's file per call.
#include "registry.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "reg_document.h"
#include "reg_names.h"
#include "reg_store.h"

// What a table handle names: the root index, the key path with its stored case, and the rights it
// was opened with. Resolve copies these out under the table lock.
struct RegistryKeyObject {
  int root = -1;
  std::string path;  // as stored, relative to the root
  unsigned long access = KEY_ALL_ACCESS;
};

namespace platform {
namespace {

// Every handle given out and not yet closed. A handle is a number, never reused, that names
// its heap object in this table: a closed or made-up handle is simply not found and gives
// kRegInvalidHandle, even when a newer key object sits at the old address. The table is
// never destroyed: handles may be closed from static destructors.
struct HandleTable {
  // Guards both live and last. It is held only for lookups and updates, never across file reads or
  // writes.
  std::mutex lock;
  std::unordered_map<HKEY, std::unique_ptr<RegistryKeyObject>> live;
  // The last number handed out. It only grows, in steps of four, so a closed handle's number is
  // not given out again.
  std::uintptr_t last = 0;
};

HandleTable& Handles() {
  // A function-local static is initialised once, even when the first calls race.
  static HandleTable* table = new HandleTable;
  return *table;
}

// A snapshot of a handle that calls work from, without holding the table lock.
struct KeyRef {
  int root = -1;
  std::string path;
  unsigned long access = KEY_ALL_ACCESS;

  // kRegAccessDenied unless the handle was opened with every right in `rights`.
  long Allows(unsigned long rights) const {
    // Every requested bit must be present. KEY_READ (0x20019) passes a KEY_QUERY_VALUE (0x1) check
    // but fails a KEY_SET_VALUE (0x2) check.
    return (access & rights) == rights ? kRegOk : kRegAccessDenied;
  }
};

// Copies what the handle names, so a concurrent close cannot pull it away mid-call.
long Resolve(HKEY key, KeyRef* ref) {
  // Predefined root handles are not in the table: they resolve to their root with an empty path
  // and full rights.
  int root = RegRootIndex(key);
  if (root >= 0) {
    ref->root = root;
    ref->path.clear();
    ref->access = KEY_ALL_ACCESS;
    return kRegOk;
  }
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.live.find(key);
  // Closed, made-up and null handles all end here, since null is never inserted.
  if (it == table.live.end()) return kRegInvalidHandle;
  ref->root = it->second->root;
  ref->path = it->second->path;
  ref->access = it->second->access;
  return kRegOk;
}

long NewHandle(int root, std::string path, unsigned long access, HKEY* result) {
  std::unique_ptr<RegistryKeyObject> object(new (std::nothrow) RegistryKeyObject);
  // nothrow new keeps the call from throwing; an allocation failure becomes a result code.
  if (object == nullptr) return kRegAccessDenied;  // the nearest the system has to "no memory"
  object->root = root;
  object->path = std::move(path);
  object->access = access;
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  // Multiples of four like the system's handles; zero and the roots are never handed out.
  HKEY key;
  // The loop skips null, which comes after the counter wraps to zero, and any number RegRootIndex
  // takes for a root, such as 0x80000000. A table handle is then never mistaken for a root.
  do {
    table.last += 4;
    key = reinterpret_cast<HKEY>(table.last);
  } while (key == nullptr || RegRootIndex(key) >= 0);
  table.live.emplace(key, std::move(object));
  *result = key;
  return kRegOk;
}

long CheckSubKey(const char* sub_key, std::string* normalized) {
  // A null sub-key counts as empty and means the parent itself; the check also returns the
  // normalised path.
  return RegCheckKeyPath(sub_key == nullptr ? "" : sub_key, normalized);
}

const char* OrEmpty(const char* name) { return name == nullptr ? "" : name; }

// The section of an open key, or kRegKeyDeleted when it went away after it was opened.
long FindOpenKey(RegDocument* doc, const KeyRef& ref, bool create_root, RegSection** section) {
  // Setting a value on a root that has no section yet creates that section to hold it.
  if (ref.path.empty() && create_root) {
    bool created = false;
    *section = &doc->sections[RegEnsureKey(doc, ref.root, "", &created)];
    return kRegOk;
  }
  int index = RegFindKey(*doc, ref.root, ref.path);
  if (index < 0) {
    *section = nullptr;
    // A root with no section exists implicitly and has no values, so it gives a null section with
    // kRegOk. A missing non-root key was deleted after it was opened.
    return ref.path.empty() ? kRegOk : kRegKeyDeleted;
  }
  *section = &doc->sections[index];
  return kRegOk;
}

}  // namespace

long RegCreateKey(HKEY parent, const char* sub_key, HKEY* result, unsigned long* disposition) {
  return RegCreateKeyEx(parent, sub_key, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, result,
                        disposition);
}

long RegCreateKeyEx(HKEY parent, const char* sub_key, unsigned long options,
                    unsigned long access, HKEY* result, unsigned long* disposition) {
  KeyRef ref;
  // Resolve comes first, so a bad parent reports kRegInvalidHandle ahead of any parameter error.
  if (long rc = Resolve(parent, &ref); rc != kRegOk) return rc;
  std::string sub;
  if (result == nullptr) return kRegInvalidParameter;
  *result = nullptr;
  if (options != REG_OPTION_NON_VOLATILE) return kRegInvalidParameter;
  if (long rc = CheckSubKey(sub_key, &sub); rc != kRegOk) return rc;
  std::string full = RegJoinPath(ref.path, sub);
  // The depth is checked on the joined path before any lock or file access, so a refused key
  // writes nothing.
  if (RegKeyDepth(full) > kRegMaxKeyDepth) return kRegInvalidParameter;
  std::string stored;
  bool created = false;
  // The existence check, the creation and the reading of the stored path all happen in one locked
  // change, so the key cannot vanish in between.
  long rc = RegChangeRoot(ref.root, [&](RegDocument* doc, bool* changed) {
    if (!RegKeyExists(*doc, ref.root, ref.path)) return kRegKeyDeleted;
    // Reopening a root itself: nothing to create, and the stored path stays empty.
    if (full.empty()) return kRegOk;
    int found = RegFindKey(*doc, ref.root, full);
    if (found < 0) {
      // The create right is asked for only when the key is missing; opening an existing key this
      // way needs no such right.
      if (long denied = ref.Allows(KEY_CREATE_SUB_KEY); denied != kRegOk) return denied;
      found = RegEnsureKey(doc, ref.root, full, &created);
      if (found < 0) return kRegInvalidParameter;
    }
    // The handle keeps the section's stored spelling, not the caller's.
    stored = doc->sections[found].path;
    *changed = created;
    return kRegOk;
  });
  if (rc != kRegOk) return rc;
  // The disposition and handle are set only after the change has been written.
  if (disposition != nullptr) *disposition = created ? kRegCreatedNewKey : kRegOpenedExistingKey;
  return NewHandle(ref.root, std::move(stored), access, result);
}

long RegOpenKey(HKEY parent, const char* sub_key, HKEY* result) {
  return RegOpenKeyEx(parent, sub_key, KEY_ALL_ACCESS, result);
}

long RegOpenKeyEx(HKEY parent, const char* sub_key, unsigned long access, HKEY* result) {
  KeyRef ref;
  if (long rc = Resolve(parent, &ref); rc != kRegOk) return rc;
  if (result == nullptr) return kRegInvalidParameter;
  *result = nullptr;
  std::string sub;
  if (long rc = CheckSubKey(sub_key, &sub); rc != kRegOk) return rc;
  RegDocument doc;
  // Opening only reads a snapshot under the shared lock and never writes the file.
  if (long rc = RegLoadRoot(ref.root, &doc); rc != kRegOk) return rc;
  if (!RegKeyExists(doc, ref.root, ref.path)) return kRegKeyDeleted;
  std::string full = RegJoinPath(ref.path, sub);
  int index = RegFindKey(doc, ref.root, full);
  // A root with no section still opens, with an empty path; any other missing key gives
  // kRegNotFound.
  if (index < 0 && !full.empty()) return kRegNotFound;
  return NewHandle(ref.root, index < 0 ? std::string() : doc.sections[index].path, access,
                   result);
}

long RegCloseKey(HKEY key) {
  // Closing a root is a successful no-op. Erasing the entry destroys the key object, so a second
  // close finds nothing and gives kRegInvalidHandle.
  if (RegRootIndex(key) >= 0) return kRegOk;
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.live.erase(key) == 0 ? kRegInvalidHandle : kRegOk;
}

long RegSetValue(HKEY key, const char* name, unsigned long type, const void* data,
                 unsigned long size) {
  KeyRef ref;
  if (long rc = Resolve(key, &ref); rc != kRegOk) return rc;
  if (long rc = ref.Allows(KEY_SET_VALUE); rc != kRegOk) return rc;
  // Null data with size 0 stores an empty value.
  if (data == nullptr && size != 0) return kRegInvalidParameter;
  // unsigned long may be 64 bits wide; a type number beyond 32 bits is refused.
  if (type > 0xFFFFFFFFul) return kRegInvalidParameter;
  RegValue value;
  value.name = OrEmpty(name);
  if (long rc = RegCheckValueName(value.name); rc != kRegOk) return rc;
  value.type = type;
  // The bytes are copied before the change runs, so the caller's buffer is not needed after this
  // line.
  if (size != 0) value.data.assign(static_cast<const char*>(data), size);
  return RegChangeRoot(ref.root, [&](RegDocument* doc, bool* changed) {
    RegSection* section = nullptr;
    if (long rc = FindOpenKey(doc, ref, true, &section); rc != kRegOk) return rc;
    RegPutValue(section, std::move(value));
    *changed = true;
    return kRegOk;
  });
}

long RegQueryValue(HKEY key, const char* name, unsigned long* type, void* data,
                   unsigned long* size) {
  KeyRef ref;
  if (long rc = Resolve(key, &ref); rc != kRegOk) return rc;
  if (long rc = ref.Allows(KEY_QUERY_VALUE); rc != kRegOk) return rc;
  // A buffer without a size is refused; a size without a buffer is a size query.
  if (data != nullptr && size == nullptr) return kRegInvalidParameter;
  RegDocument doc;
  if (long rc = RegLoadRoot(ref.root, &doc); rc != kRegOk) return rc;
  RegSection* section = nullptr;
  if (long rc = FindOpenKey(&doc, ref, false, &section); rc != kRegOk) return rc;
  const RegValue* value = section == nullptr ? nullptr : RegFindValue(section, OrEmpty(name));
  if (value == nullptr) return kRegNotFound;
  if (type != nullptr) *type = value->type;
  unsigned long needed = static_cast<unsigned long>(value->data.size());
  if (data == nullptr) {
    if (size != nullptr) *size = needed;
    return kRegOk;
  }
  // The size is written back either way. A 10-byte value with *size 8 gives kRegMoreData and sets
  // *size to 10, with nothing copied.
  bool fits = *size >= needed;
  *size = needed;
  if (!fits) return kRegMoreData;
  if (needed != 0) std::memcpy(data, value->data.data(), needed);
  return kRegOk;
}

long RegQueryValueIn(const std::string& directory, HKEY root, const char* sub_key,
                     const char* name, unsigned long* type, std::string* data) {
  int index = RegRootIndex(root);
  // Only predefined root handles are accepted here. A missing file loads as empty and so ends in
  // kRegNotFound.
  if (index < 0 || data == nullptr) return kRegInvalidParameter;
  std::string path;
  if (long rc = CheckSubKey(sub_key, &path); rc != kRegOk) return rc;
  RegDocument doc;
  if (long rc = RegLoadRootFile(index, RegRootFilePathIn(directory, index), &doc); rc != kRegOk)
    return rc;
  int found = RegFindKey(doc, index, path);
  const RegValue* value = found < 0 ? nullptr : RegFindValue(&doc.sections[found], OrEmpty(name));
  if (value == nullptr) return kRegNotFound;
  if (type != nullptr) *type = value->type;
  *data = value->data;
  return kRegOk;
}

long RegDeleteValue(HKEY key, const char* name) {
  KeyRef ref;
  if (long rc = Resolve(key, &ref); rc != kRegOk) return rc;
  if (long rc = ref.Allows(KEY_SET_VALUE); rc != kRegOk) return rc;
  return RegChangeRoot(ref.root, [&](RegDocument* doc, bool* changed) {
    RegSection* section = nullptr;
    if (long rc = FindOpenKey(doc, ref, false, &section); rc != kRegOk) return rc;
    // Deleting a missing value, or one on a root with no section, gives kRegNotFound and leaves
    // the file untouched.
    if (section == nullptr || !RegRemoveValue(section, OrEmpty(name))) return kRegNotFound;
    *changed = true;
    return kRegOk;
  });
}

long RegDeleteTree(HKEY key, const char* sub_key) {
  KeyRef ref;
  if (long rc = Resolve(key, &ref); rc != kRegOk) return rc;
  std::string sub;
  if (long rc = CheckSubKey(sub_key, &sub); rc != kRegOk) return rc;
  // Emptying the key itself removes its values as well.
  unsigned long rights = kRegDeleteAccess | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
  if (sub.empty()) rights |= KEY_SET_VALUE;
  if (long rc = ref.Allows(rights); rc != kRegOk) return rc;
  std::string full = RegJoinPath(ref.path, sub);
  return RegChangeRoot(ref.root, [&](RegDocument* doc, bool* changed) {
    // The key may have been deleted through another handle since this one was opened.
    if (!RegKeyExists(*doc, ref.root, ref.path)) return kRegKeyDeleted;
    if (!sub.empty()) {
      if (!RegRemoveTree(doc, ref.root, full)) return kRegNotFound;
      *changed = true;
      return kRegOk;
    }
    // Everything below the key goes, the key itself stays.
    std::vector<std::string> children = RegChildKeys(*doc, ref.root, ref.path);
    for (const std::string& child : children)
      RegRemoveTree(doc, ref.root, RegJoinPath(ref.path, child));
    int index = RegFindKey(*doc, ref.root, ref.path);
    if (index >= 0) {
      std::vector<RegEntry>& entries = doc->sections[index].entries;
      std::vector<RegEntry> kept;
      for (RegEntry& e : entries)
        if (e.kind != RegEntry::kValue) kept.push_back(std::move(e));
      entries = std::move(kept);
    }
    *changed = true;
    return kRegOk;
  });
}

long RegEnumKeys(HKEY key, std::vector<std::string>* names) {
  KeyRef ref;
  if (long rc = Resolve(key, &ref); rc != kRegOk) return rc;
  if (long rc = ref.Allows(KEY_ENUMERATE_SUB_KEYS); rc != kRegOk) return rc;
  if (names == nullptr) return kRegInvalidParameter;
  names->clear();
  RegDocument doc;
  if (long rc = RegLoadRoot(ref.root, &doc); rc != kRegOk) return rc;
  if (!RegKeyExists(doc, ref.root, ref.path)) return kRegKeyDeleted;
  *names = RegChildKeys(doc, ref.root, ref.path);
  return kRegOk;
}

long RegEnumValues(HKEY key, std::vector<RegValue>* values) {
  KeyRef ref;
  if (long rc = Resolve(key, &ref); rc != kRegOk) return rc;
  if (long rc = ref.Allows(KEY_QUERY_VALUE); rc != kRegOk) return rc;
  if (values == nullptr) return kRegInvalidParameter;
  values->clear();
  RegDocument doc;
  if (long rc = RegLoadRoot(ref.root, &doc); rc != kRegOk) return rc;
  RegSection* section = nullptr;
  if (long rc = FindOpenKey(&doc, ref, false, &section); rc != kRegOk) return rc;
  // A root with no section has no values: an empty list with kRegOk.
  if (section == nullptr) return kRegOk;
  for (const RegEntry& e : section->entries)
    if (e.kind == RegEntry::kValue) values->push_back(e.value);
  return kRegOk;
}

long RegKeyPath(HKEY key, std::string* path) {
  KeyRef ref;
  if (long rc = Resolve(key, &ref); rc != kRegOk) return rc;
  if (path == nullptr) return kRegInvalidParameter;
  *path = RegRootName(ref.root);
  if (!ref.path.empty()) *path += "\\" + ref.path;
  return kRegOk;
}

}  // namespace platform
