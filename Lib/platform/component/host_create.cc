/*
 * Resolves a ProgID or braced class ID to a class ID, that to a module path, then loads the module
 * through the shared table, gets a factory from its DllGetClassObject and has it make the object;
 * each failing step fills the optional error text and returns its own code.
 */
#include "host_create.h"

#include "codepage.h"
#include "entry_points.h"
#include "module_loader.h"
#include "reg_keys.h"

namespace component {
namespace {

bool ClsidNamedBy(const std::string& prog_id, Guid* clsid) {
  std::string text;
  // Reads the default value of <ProgID>\CLSID; a value that is not a well-formed braced class ID
  // counts as no class.
  return RegReadClassString(prog_id + "\\CLSID", "", &text) && ParseGuid(text, clsid);
}

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

HRESULT ClassIdFromProgId(std::string_view prog_id, Guid* clsid) {
  std::string id(prog_id);
  if (clsid == nullptr) return E_POINTER;
  // A backslash would let the name reach into another key path, so it is refused like an
  // unregistered name.
  if (id.empty() || id.find('\\') != std::string::npos) return REGDB_E_CLASSNOTREG;
  if (ClsidNamedBy(id, clsid)) return S_OK;
  std::string current;
  // Only one CurVer hop is followed, and the versioned name it gives passes the same backslash
  // check.
  if (RegReadClassString(id + "\\CurVer", "", &current) && !current.empty() &&
      current.find('\\') == std::string::npos && ClsidNamedBy(current, clsid))
    return S_OK;
  return REGDB_E_CLASSNOTREG;
}

HRESULT InprocServerPath(const Guid& clsid, std::string* path) {
  std::string stored;
  if (!RegReadClassString("CLSID\\" + FormatGuid(clsid) + "\\InprocServer32", "", &stored) ||
      stored.empty())
    return REGDB_E_CLASSNOTREG;
  // The registry keeps the path in CP949; text that will not convert counts as no registration.
  if (!platform::Cp949ToUtf8(stored, path)) return REGDB_E_CLASSNOTREG;
  return S_OK;
}

HRESULT GetClassObject(const Guid& clsid, Ref<ClassFactory>* factory, std::string* error) {
  if (factory == nullptr) return E_POINTER;
  std::string path;
  if (HRESULT hr = InprocServerPath(clsid, &path); Failed(hr)) {
    SetError(error, FormatGuid(clsid) + " is not registered");
    return hr;
  }
  const Library* library = nullptr;
  if (HRESULT hr = LoadModuleForObjects(path, &library, error); Failed(hr)) return hr;
  auto get = reinterpret_cast<DllGetClassObjectFn>(library->Symbol(kDllGetClassObject));
  if (get == nullptr) {
    SetError(error, path + " has no " + kDllGetClassObject);
    return CO_E_ERRORINDLL;
  }
  ClassFactory* raw = nullptr;
  HRESULT hr = get(&clsid, &raw);
  if (Failed(hr) || raw == nullptr) {
    SetError(error, path + " does not serve " + FormatGuid(clsid));
    // A success code with a null factory is still a failure, reported as
    // CLASS_E_CLASSNOTAVAILABLE.
    return Failed(hr) ? hr : CLASS_E_CLASSNOTAVAILABLE;
  }
  *factory = Ref<ClassFactory>::Adopt(raw);
  return S_OK;
}

HRESULT CreateInstance(const Guid& clsid, Ref<Object>* object, std::string* error) {
  if (object == nullptr) return E_POINTER;
  Ref<ClassFactory> factory;
  if (HRESULT hr = GetClassObject(clsid, &factory, error); Failed(hr)) return hr;
  Object* raw = nullptr;
  HRESULT hr = factory->CreateInstance(&raw);
  if (Failed(hr) || raw == nullptr) {
    SetError(error, "the class factory of " + FormatGuid(clsid) + " made no object");
    return Failed(hr) ? hr : E_FAIL;
  }
  *object = Ref<Object>::Adopt(raw);
  return S_OK;
}

HRESULT CreateInstance(std::string_view name, Ref<Object>* object, std::string* error) {
  Guid clsid;
  // A leading brace alone picks the class ID form; a malformed one fails without any registry
  // lookup.
  if (!name.empty() && name.front() == '{') {
    if (!ParseGuid(name, &clsid)) {
      SetError(error, std::string(name) + " is not a class ID");
      return REGDB_E_CLASSNOTREG;
    }
  } else if (HRESULT hr = ClassIdFromProgId(name, &clsid); Failed(hr)) {
    SetError(error, std::string(name) + " is not registered");
    return hr;
  }
  return CreateInstance(clsid, object, error);
}

}  // namespace component
