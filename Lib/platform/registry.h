// The registry store: keys and typed values kept in `.reg` text files, one file per root
// (HKEY_CURRENT_USER.reg, HKEY_LOCAL_MACHINE.reg, HKEY_CLASSES_ROOT.reg) in the registry
// directory ($VANTRIK_REGISTRY_DIR, default ~/.local/share/vantrik/registry).
//
// The calls mirror the system registry that callers of this code were written against: they
// return 0 on success and the system's error number otherwise, and they never throw. Names
// and string data at this interface are CP949 bytes; the files hold UTF-8. Key and value
// names compare case-insensitively and keep the case they were created with.
//
// Every call reads the file afresh, and every change rewrites it atomically (temporary file
// and rename) under an exclusive lock, so threads and processes sharing the store never
// corrupt it or lose each other's values. A damaged or hand-edited file is read as far as it
// makes sense; lines that cannot be understood are kept as they stand when the file is
// rewritten.
//
// Ownership: handles returned by RegCreateKey/RegOpenKey belong to the caller and are released
// with RegCloseKey. The three roots are never closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RegistryKeyObject;
using HKEY = RegistryKeyObject*;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000u});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001u});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002u});

// Access rights a key handle is opened with, as callers of the system registry spell them.
// A handle allows only the calls its rights cover; the roots allow everything.
inline constexpr unsigned long KEY_QUERY_VALUE = 0x0001;         // query and list values
inline constexpr unsigned long KEY_SET_VALUE = 0x0002;           // set and delete values
inline constexpr unsigned long KEY_CREATE_SUB_KEY = 0x0004;      // create keys below it
inline constexpr unsigned long KEY_ENUMERATE_SUB_KEYS = 0x0008;  // list the keys below it
inline constexpr unsigned long KEY_NOTIFY = 0x0010;
inline constexpr unsigned long KEY_CREATE_LINK = 0x0020;
inline constexpr unsigned long KEY_READ = 0x20019;
inline constexpr unsigned long KEY_WRITE = 0x20006;
inline constexpr unsigned long KEY_ALL_ACCESS = 0xF003F;
// Key options: the store keeps every key on disk, so this is the one it accepts.
inline constexpr unsigned long REG_OPTION_NON_VOLATILE = 0;

namespace platform {

// The right to delete the key itself, part of KEY_ALL_ACCESS.
constexpr unsigned long kRegDeleteAccess = 0x00010000;

// Result numbers, as the system registry reports them.
constexpr long kRegOk = 0;
constexpr long kRegNotFound = 2;          // key or value missing
constexpr long kRegAccessDenied = 5;      // the file cannot be read, locked or written, or
                                          // the handle lacks the right for the call
constexpr long kRegInvalidHandle = 6;     // closed, unknown or null handle
constexpr long kRegInvalidParameter = 87; // null or malformed argument, text not CP949, a key
                                          // more than kRegMaxKeyDepth (512) levels deep
constexpr long kRegBadPathname = 161;     // key path with an empty component or leading '\'
constexpr long kRegMoreData = 234;        // the buffer is too small; *size says how much
constexpr long kRegKeyDeleted = 1018;     // the key was deleted while this handle was open

// Value types.
constexpr unsigned long kRegNone = 0;
constexpr unsigned long kRegSz = 1;
constexpr unsigned long kRegExpandSz = 2;
constexpr unsigned long kRegBinary = 3;
constexpr unsigned long kRegDword = 4;
constexpr unsigned long kRegMultiSz = 7;
constexpr unsigned long kRegQword = 11;

// Dispositions reported by RegCreateKey.
constexpr unsigned long kRegCreatedNewKey = 1;
constexpr unsigned long kRegOpenedExistingKey = 2;

// Creates `sub_key` (and every missing key above it) under `parent`, or opens it when it
// exists. A null or empty sub-key opens `parent` itself again. `disposition` may be null.
// The handle has all access rights. A key more than 512 levels below its root is refused
// with kRegInvalidParameter and nothing is written.
long RegCreateKey(HKEY parent, const char* sub_key, HKEY* result, unsigned long* disposition);
// The same with options (REG_OPTION_NON_VOLATILE only; others give kRegInvalidParameter) and
// the access rights the handle keeps. Creating a missing key needs KEY_CREATE_SUB_KEY on
// `parent`.
long RegCreateKeyEx(HKEY parent, const char* sub_key, unsigned long options,
                    unsigned long access, HKEY* result, unsigned long* disposition);
// Opens an existing key with all access rights; kRegNotFound when it is missing.
long RegOpenKey(HKEY parent, const char* sub_key, HKEY* result);
long RegOpenKeyEx(HKEY parent, const char* sub_key, unsigned long access, HKEY* result);
long RegCloseKey(HKEY key);

// Calls that change values need KEY_SET_VALUE, those that read them KEY_QUERY_VALUE, listing
// keys KEY_ENUMERATE_SUB_KEYS, RegDeleteTree all three and the delete right; a handle without
// them gets kRegAccessDenied and nothing changes.
//
// `name` null or "" is the key's default value. String data is stored exactly as given,
// terminating NUL included when the caller counts it in `size`.
long RegSetValue(HKEY key, const char* name, unsigned long type, const void* data,
                 unsigned long size);
// Like the system call: `type` and `data` may be null; `size` is in/out. With a null `data`
// only the type and size are reported. A buffer that is too small gives kRegMoreData.
long RegQueryValue(HKEY key, const char* name, unsigned long* type, void* data,
                   unsigned long* size);
long RegDeleteValue(HKEY key, const char* name);
// Deletes `sub_key` with everything under it; a null or empty sub-key deletes the values and
// sub-keys of `key` but not the key itself.
long RegDeleteTree(HKEY key, const char* sub_key);

struct RegValue {
  std::string name;  // CP949; empty for the default value
  unsigned long type = kRegNone;
  std::string data;  // raw bytes
};
// Names of the direct sub-keys, and all values, in the order they appear in the file.
long RegEnumKeys(HKEY key, std::vector<std::string>* names);
long RegEnumValues(HKEY key, std::vector<RegValue>* values);

// Full path of an open key as it is stored, e.g. "HKEY_CURRENT_USER\SOFTWARE\VX260" (CP949).
long RegKeyPath(HKEY key, std::string* path);

// Writes `key` and everything below it to `file` in the `.reg` format (UTF-8). File paths
// go to the operating system as they are, not converted.
long RegExportKey(HKEY key, const char* file);
// Merges a `.reg` file (UTF-8, or UTF-16LE with its byte-order mark) into the store, including
// `[-KEY]` key deletions and `"NAME"=-` value deletions. Lines that cannot be understood are
// skipped and counted in `*skipped_lines` (may be null); `diagnostics` (may be null) gets one
// message per skipped line, plus one for a missing header line, for the caller to show.
// Each root's part of the file is merged in one change of that root's file. A key more than
// 512 levels below its root is not imported: the rest is, the diagnostics name the key, and
// the result is kRegInvalidParameter.
long RegImportFile(const char* file, int* skipped_lines,
                   std::vector<std::string>* diagnostics = nullptr);

// The directory the store lives in, for messages and tests.
std::string RegistryDirectory();

// The machine's store ($VANTRIK_SYSTEM_REGISTRY_DIR, default /var/lib/vantrik/registry): the
// classes a package registers there for every user, as Windows keeps machine-wide classes
// beside each user's own. Nothing here writes it; the installer writes it as its own store,
// with VANTRIK_REGISTRY_DIR pointed at it.
std::string SystemRegistryDirectory();

// One value read like RegQueryValue, without a handle, from the store in `directory` instead
// of the registry directory. kRegNotFound when the file, the key or the value is missing.
long RegQueryValueIn(const std::string& directory, HKEY root, const char* sub_key,
                     const char* name, unsigned long* type, std::string* data);

}  // namespace platform
