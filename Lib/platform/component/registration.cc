/*
 * Writes and removes a module's registry entries under HKEY_CLASSES_ROOT. RegisterModule checks
 * the type library, the module path and every class before writing, then writes the type library
 * with its interfaces, each class with its ProgIDs, and the categories; on a failure it undoes the
 * work through the same removers unregistration uses. Writers stop at the first failing write,
 * while removers keep going and report any failure. Removal of interfaces and ProgIDs first reads
 * back what the key names and leaves keys that now belong to another library or class.
 */
#include "registration.h"

#include <cctype>
#include <string>

#include "codepage.h"
#include "reg_keys.h"

namespace component {
namespace {

// The universal dispatch marshaller, named for every dispatch interface.
const char kDispatchProxyStub[] = "{00020420-0000-0000-C000-000000000046}";
const char kCategoriesLocale[] = "409";  // 1033, English (United States)

std::string ClsidKey(const ClassInfo& c) { return "CLSID\\" + FormatGuid(c.clsid); }
std::string InterfaceKey(const TypeInfo& t) { return "Interface\\" + FormatGuid(t.iid()); }
std::string TypeLibKey(const TypeLibInfo& t) { return "TypeLib\\" + FormatGuid(t.libid); }
// E.g. major 1 and minor 0 give "1.0", so TypeLibVersionKey yields TypeLib\{libid}\1.0.
std::string VersionText(const TypeLibInfo& t) {
  return std::to_string(t.major) + "." + std::to_string(t.minor);
}
std::string TypeLibVersionKey(const TypeLibInfo& t) { return TypeLibKey(t) + "\\" + VersionText(t); }

// ProgIDs as the system accepts them: up to 39 characters, a letter first, then letters,
// digits and dots.
bool ValidProgId(const std::string& id) {
  // "Lib.Class.1" passes; "1Lib" fails on its first character and a 40-character id on its length.
  // Underscores are accepted alongside letters, digits and dots.
  if (id.empty() || id.size() > 39 || !std::isalpha(static_cast<unsigned char>(id[0]))) return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') return false;
  return true;
}

bool ValidTypeLib(const TypeLibInfo& t) {
  // A null libid rejects the library, and so does any null interface pointer, interface with a
  // null IID or unnamed interface.
  if (t.libid.IsNull()) return false;
  for (const TypeInfo* i : t.interfaces)
    if (i == nullptr || i->iid().IsNull() || i->name().empty()) return false;
  return true;
}

bool ValidClasses(const ModuleInfo& m) {
  for (std::size_t i = 0; i < m.classes.size(); ++i) {
    const ClassInfo& c = m.classes[i];
    if (c.clsid.IsNull() || !ValidProgId(c.prog_id) || c.type_name.empty() || c.create == nullptr)
      return false;
    // Each class is compared only with those before it; a repeated CLSID, or ProgIDs that
    // NameEquals matches, reject the module.
    for (std::size_t j = 0; j < i; ++j)
      if (m.classes[j].clsid == c.clsid || NameEquals(m.classes[j].prog_id, c.prog_id)) return false;
  }
  // Categories need only a non-null catid; an empty description is accepted.
  for (const CategoryInfo& cat : m.categories)
    if (cat.catid.IsNull()) return false;
  return true;
}

bool WriteTypeLib(const TypeLibInfo& t, const std::string& path, const std::string& dir) {
  std::string key = TypeLibVersionKey(t);
  // The version key holds the help text; its 0\win32 sub-key holds the stored module path and
  // HELPDIR the module's directory.
  bool ok = RegWriteString(HKEY_CLASSES_ROOT, key, "", t.help_text) &&
            RegWriteString(HKEY_CLASSES_ROOT, key + "\\0\\" + kTypeLibPlatform, "", path) &&
            RegWriteString(HKEY_CLASSES_ROOT, key + "\\FLAGS", "", "0") &&
            RegWriteString(HKEY_CLASSES_ROOT, key + "\\HELPDIR", "", dir);
  // Once ok is false the && skips every later write, though the loop still walks the remaining
  // interfaces.
  for (const TypeInfo* i : t.interfaces) {
    std::string ik = InterfaceKey(*i);
    ok = ok && RegWriteString(HKEY_CLASSES_ROOT, ik, "", i->name()) &&
         RegWriteString(HKEY_CLASSES_ROOT, ik + "\\ProxyStubClsid", "", kDispatchProxyStub) &&
         RegWriteString(HKEY_CLASSES_ROOT, ik + "\\ProxyStubClsid32", "", kDispatchProxyStub) &&
         RegWriteString(HKEY_CLASSES_ROOT, ik + "\\TypeLib", "", FormatGuid(t.libid)) &&
         RegWriteString(HKEY_CLASSES_ROOT, ik + "\\TypeLib", "Version", VersionText(t));
  }
  return ok;
}

// Removes the interfaces and the type library's version key; the library key goes too when no
// other version is left under it.
bool RemoveTypeLib(const TypeLibInfo& t) {
  bool ok = true;
  for (const TypeInfo* i : t.interfaces) {
    std::string lib;
    // An interface whose TypeLib key cannot be read is removed anyway; only one naming a different
    // libid is left in place.
    if (RegReadString(HKEY_CLASSES_ROOT, InterfaceKey(*i) + "\\TypeLib", "", &lib) &&
        lib != FormatGuid(t.libid))
      continue;  // re-registered by another library since
    // The call comes before && ok, so each interface removal runs even after an earlier one
    // failed.
    ok = RegRemoveTree(HKEY_CLASSES_ROOT, InterfaceKey(*i)) && ok;
  }
  ok = RegRemoveTree(HKEY_CLASSES_ROOT, TypeLibVersionKey(t)) && ok;
  // The library key goes only if it exists and holds no other version; e.g. with 1.0 and 2.0
  // registered, removing 1.0 keeps TypeLib\{libid}.
  if (RegKeyExists(HKEY_CLASSES_ROOT, TypeLibKey(t)) && RegSubKeys(HKEY_CLASSES_ROOT, TypeLibKey(t)).empty())
    ok = RegRemoveTree(HKEY_CLASSES_ROOT, TypeLibKey(t)) && ok;
  return ok;
}

bool WriteProgIds(const ClassInfo& c) {
  std::string clsid = FormatGuid(c.clsid);
  bool ok = RegWriteString(HKEY_CLASSES_ROOT, c.prog_id, "", c.type_name) &&
            RegWriteString(HKEY_CLASSES_ROOT, c.prog_id + "\\CLSID", "", clsid);
  // Insertable is written as an empty key, present only for an insertable class.
  if (ok && c.insertable) ok = RegCreatePath(HKEY_CLASSES_ROOT, c.prog_id + "\\Insertable");
  // For "Lib.Class.1" this also writes "Lib.Class" with CurVer naming "Lib.Class.1"; a ProgID
  // without a numeric last part gets no second key.
  std::string independent = VersionIndependentProgId(c.prog_id);
  if (ok && !independent.empty()) {
    ok = RegWriteString(HKEY_CLASSES_ROOT, independent, "", c.type_name) &&
         RegWriteString(HKEY_CLASSES_ROOT, independent + "\\CLSID", "", clsid) &&
         RegWriteString(HKEY_CLASSES_ROOT, independent + "\\CurVer", "", c.prog_id);
  }
  return ok;
}

bool WriteControlKeys(const ClassInfo& c, const TypeLibInfo& t, const std::string& path) {
  std::string key = ClsidKey(c);
  // MiscStatus holds "0" and its sub-key 1 the class's misc_status as a decimal number.
  bool ok = RegCreatePath(HKEY_CLASSES_ROOT, key + "\\Control") &&
            RegWriteString(HKEY_CLASSES_ROOT, key + "\\MiscStatus", "", "0") &&
            RegWriteString(HKEY_CLASSES_ROOT, key + "\\MiscStatus\\1", "", std::to_string(c.misc_status)) &&
            RegWriteString(HKEY_CLASSES_ROOT, key + "\\TypeLib", "", FormatGuid(t.libid)) &&
            RegWriteString(HKEY_CLASSES_ROOT, key + "\\Version", "", VersionText(t));
  if (ok && c.insertable) ok = RegCreatePath(HKEY_CLASSES_ROOT, key + "\\Insertable");
  // A toolbox_bitmap of 0 writes no ToolboxBitmap32; otherwise the value is the module path, a
  // comma, a space and the number.
  if (ok && c.toolbox_bitmap != 0)
    ok = RegWriteString(HKEY_CLASSES_ROOT, key + "\\ToolboxBitmap32", "",
                        path + ", " + std::to_string(c.toolbox_bitmap));
  return ok;
}

bool WriteClass(const ClassInfo& c, const TypeLibInfo& t, const std::string& path) {
  std::string key = ClsidKey(c);
  bool ok = RegWriteString(HKEY_CLASSES_ROOT, key, "", c.type_name) &&
            RegWriteString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "", path) &&
            RegWriteString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel", c.threading_model) &&
            RegWriteString(HKEY_CLASSES_ROOT, key + "\\ProgID", "", c.prog_id);
  std::string independent = VersionIndependentProgId(c.prog_id);
  if (ok && !independent.empty())
    ok = RegWriteString(HKEY_CLASSES_ROOT, key + "\\VersionIndependentProgID", "", independent);
  if (ok && c.control) ok = WriteControlKeys(c, t, path);
  // Each implemented category is an empty key named by its GUID.
  for (const Guid& cat : c.implemented_categories)
    ok = ok && RegCreatePath(HKEY_CLASSES_ROOT, key + "\\Implemented Categories\\" + FormatGuid(cat));
  // ProgIDs are written last, so a class whose CLSID keys failed gets no ProgID.
  return ok && WriteProgIds(c);
}

// Removes a ProgID key only while it still names this class, so that unregistering one module
// never takes away a ProgID that another module has claimed since.
bool RemoveProgId(const std::string& prog_id, const Guid& clsid) {
  std::string named;
  // A ProgID whose CLSID cannot be read, does not parse or names another class counts as removed
  // (true) and stays in place.
  if (!RegReadString(HKEY_CLASSES_ROOT, prog_id + "\\CLSID", "", &named)) return true;
  Guid g;
  if (!ParseGuid(named, &g) || g != clsid) return true;
  return RegRemoveTree(HKEY_CLASSES_ROOT, prog_id);
}

bool RemoveClass(const ClassInfo& c) {
  bool ok = RemoveProgId(c.prog_id, c.clsid);
  std::string independent = VersionIndependentProgId(c.prog_id);
  if (!independent.empty()) ok = RemoveProgId(independent, c.clsid) && ok;
  // The CLSID tree is removed whatever the ProgID removals answered, and any failure among them
  // still makes the result false.
  return RegRemoveTree(HKEY_CLASSES_ROOT, ClsidKey(c)) && ok;
}

bool RemoveClasses(const ModuleInfo& m) {
  bool ok = true;
  // RemoveClass runs before && ok, so every class is removed even after one failed.
  for (const ClassInfo& c : m.classes) ok = RemoveClass(c) && ok;
  return ok;
}

bool WriteCategories(const ModuleInfo& m) {
  // The first failing category write stops the rest and answers false.
  for (const CategoryInfo& cat : m.categories)
    if (!RegWriteString(HKEY_CLASSES_ROOT, "Component Categories\\" + FormatGuid(cat.catid),
                        kCategoriesLocale, cat.description))
      return false;
  return true;
}

// The path as the registry interface takes it (CP949), and the directory it is in.
bool StoredPath(const std::string& utf8_path, std::string* path, std::string* dir) {
  // Only an absolute path (leading '/') that converts to CP949 is accepted.
  if (utf8_path.empty() || utf8_path[0] != '/' || !platform::Utf8ToCp949(utf8_path, path)) return false;
  std::size_t slash = path->rfind('/');
  *dir = path->substr(0, slash == 0 ? 1 : slash);
  return true;
}

}  // namespace

std::string VersionIndependentProgId(const std::string& prog_id) {
  // A non-empty run of digits must follow the last dot and something must precede it:
  // "Lib.Class.1" gives "Lib.Class", while "Lib.Class", ".1" and "Lib." give an empty string.
  std::size_t dot = prog_id.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == prog_id.size()) return "";
  for (std::size_t i = dot + 1; i < prog_id.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(prog_id[i]))) return "";
  return prog_id.substr(0, dot);
}

HRESULT RegisterModule(const ModuleInfo& m, const std::string& module_path) {
  std::string path;
  std::string dir;
  // Both checks run before any write, so a bad description leaves the registry untouched.
  if (!ValidTypeLib(m.typelib) || !StoredPath(module_path, &path, &dir)) return SELFREG_E_TYPELIB;
  if (!ValidClasses(m)) return SELFREG_E_CLASS;

  if (!WriteTypeLib(m.typelib, path, dir)) {
    // Only the type library has been written at this point, so removing it undoes everything.
    RemoveTypeLib(m.typelib);
    return SELFREG_E_TYPELIB;
  }
  bool classes_ok = true;
  // The && stops class writes after the first failure; RemoveClasses then runs over every class of
  // the module, written or not, and RemoveProgId leaves ProgIDs that name other classes.
  for (const ClassInfo& c : m.classes) classes_ok = classes_ok && WriteClass(c, m.typelib, path);
  if (!classes_ok || !WriteCategories(m)) {
    RemoveClasses(m);
    RemoveTypeLib(m.typelib);
    return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT UnregisterModule(const ModuleInfo& m) {
  if (!RegKeyExists(HKEY_CLASSES_ROOT, TypeLibVersionKey(m.typelib))) return SELFREG_E_TYPELIB;
  // A failed type library removal returns before any class is touched.
  if (!RemoveTypeLib(m.typelib)) return SELFREG_E_TYPELIB;
  if (!RemoveClasses(m)) return SELFREG_E_CLASS;
  return S_OK;
}

}  // namespace component
