#include "module_loader.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "entry_points.h"

namespace component {
namespace {

struct LoadedModules {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<Library>> by_path;
};

LoadedModules& Table() {
  static LoadedModules* table = new LoadedModules;  // never destroyed: modules may outlive statics
  return *table;
}

}  // namespace

Library::Library(Library&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}

Library& Library::operator=(Library&& o) noexcept {
  if (this != &o) {
    Close();
    handle_ = std::exchange(o.handle_, nullptr);
  }
  return *this;
}

HRESULT Library::Open(const std::string& path, std::string* error) {
  Close();
  dlerror();
  // RTLD_NODELETE: the libraries linked into a module keep process-lifetime tables (registry
  // handles, named mutexes) that unmapping the module would leak, and a module is loaded at
  // most once per process anyway; closing the handle still balances the count.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle_ != nullptr) return S_OK;
  if (error != nullptr) {
    const char* why = dlerror();
    *error = why != nullptr ? why : path + ": cannot be loaded";
  }
  return CO_E_DLLNOTFOUND;
}

void Library::Close() {
  if (handle_ != nullptr) dlclose(std::exchange(handle_, nullptr));
}

void* Library::Symbol(const char* name) const {
  return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

HRESULT LoadModuleForObjects(const std::string& path, const Library** library, std::string* error) {
  LoadedModules& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.by_path.find(path);
  if (it == table.by_path.end()) {
    auto loaded = std::make_unique<Library>();
    if (HRESULT hr = loaded->Open(path, error); Failed(hr)) return hr;
    it = table.by_path.emplace(path, std::move(loaded)).first;
  }
  *library = it->second.get();
  return S_OK;
}

int FreeUnusedModules() {
  LoadedModules& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  int closed = 0;
  for (auto it = table.by_path.begin(); it != table.by_path.end();) {
    auto can_unload = reinterpret_cast<DllCanUnloadNowFn>(it->second->Symbol(kDllCanUnloadNow));
    if (can_unload != nullptr && can_unload() == S_OK) {
      it = table.by_path.erase(it);
      ++closed;
    } else {
      ++it;
    }
  }
  return closed;
}

}  // namespace component
