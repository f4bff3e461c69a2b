/*
 * Implements what the exported entry points delegate to: finding the module's own file for
 * registration, and handing out a new Factory per DllGetClassObject call. Each Factory is counted
 * in module_state from construction to destruction, and LockServer moves the lock count there, so
 * DllCanUnloadNow sees both.
 */
#include "module_entry.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "module_state.h"
#include "registration.h"

namespace component {
namespace {

// One class's factory. It counts as a live object: a host holding it holds code of the module.
class Factory final : public ClassFactory {
 public:
  explicit Factory(Object* (*create)()) : create_(create) { ModuleObjectCreated(); }

  std::uint32_t AddRef() override { return refs_.Increment(); }
  std::uint32_t Release() override {
    std::uint32_t left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
  }
  HRESULT CreateInstance(Object** out) override {
    if (out == nullptr) return E_POINTER;
    *out = create_();
    // A null from the class's create function is reported as E_OUTOFMEMORY.
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  HRESULT LockServer(bool lock) override {
    if (lock)
      ModuleLock();
    else
      ModuleUnlock();
    return S_OK;
  }

 private:
  ~Factory() override { ModuleObjectDestroyed(); }
  RefCount refs_;
  Object* (*create_)();
};

}  // namespace

bool ModulePathOf(const void* address, std::string* path) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0')
    return false;
  char resolved[PATH_MAX];
  // realpath turns the dladdr name into an absolute path with links resolved, so registration
  // records the canonical file.
  if (realpath(info.dli_fname, resolved) == nullptr) return false;
  *path = resolved;
  return true;
}

HRESULT ModuleRegisterServer(const ModuleInfo& module, const void* anchor) {
  std::string path;
  if (!ModulePathOf(anchor, &path)) return SELFREG_E_TYPELIB;  // the first step needs the path
  return RegisterModule(module, path);
}

HRESULT ModuleUnregisterServer(const ModuleInfo& module) { return UnregisterModule(module); }

HRESULT ModuleGetClassObject(const ModuleInfo& module, const Guid* clsid, ClassFactory** factory) {
  if (clsid == nullptr || factory == nullptr) return E_POINTER;
  *factory = nullptr;
  for (const ClassInfo& c : module.classes) {
    // The first entry with a matching class ID and a create function wins; an entry with no create
    // function is not served.
    if (c.clsid == *clsid && c.create != nullptr) {
      *factory = new Factory(c.create);
      return S_OK;
    }
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace component
