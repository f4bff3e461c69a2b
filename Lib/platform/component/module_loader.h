// Loading modules into a host process.
//
// Library: one dlopen of a module file, closed with the object (regsvr uses it for the time of
// one call). The loaded-module table keeps the modules that the host created objects from: a
// module stays open for as long as its DllCanUnloadNow says S_FALSE, and FreeUnusedModules
// (the host calls it when it likes, e.g. after releasing controls) closes the others. The code
// of a module, once loaded, stays mapped until the process ends (see Library::Open), so a
// module opened again finds its own state as it left it.
#pragma once

#include <string>

#include "result.h"

namespace component {

class Library {
 public:
  Library() = default;
  ~Library() { Close(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  Library(Library&& o) noexcept;
  Library& operator=(Library&& o) noexcept;

  // S_OK, or CO_E_DLLNOTFOUND with the loader's message in *error (may be null). The module's
  // symbols stay local to it (RTLD_LOCAL), are bound at once (RTLD_NOW), and its code is never
  // unmapped (RTLD_NODELETE).
  HRESULT Open(const std::string& path, std::string* error);
  void Close();
  bool is_open() const { return handle_ != nullptr; }
  // The exported function `name`, or null.
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

// The module at `path` from the host's table (loaded on first use). The pointer stays valid
// until FreeUnusedModules closes the module.
HRESULT LoadModuleForObjects(const std::string& path, const Library** library, std::string* error);
// Closes every loaded module whose DllCanUnloadNow answers S_OK; returns how many.
int FreeUnusedModules();

}  // namespace component
