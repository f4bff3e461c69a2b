// The module's side of the four entry points. A module builds with hidden visibility (the
// component_module() CMake function arranges it and a version script) and writes, once:
//
//   static const component::ModuleInfo& DescribeModule() { static const ModuleInfo m = ...; return m; }
//   COMPONENT_MODULE_ENTRY_POINTS(DescribeModule)
//
// which defines DllRegisterServer, DllUnregisterServer, DllGetClassObject and DllCanUnloadNow,
// the only symbols the module exports.
#pragma once

#include <string>

#include "entry_points.h"
#include "module_info.h"
#include "module_state.h"

// Marks a symbol that leaves the module.
#define COMPONENT_EXPORT extern "C" __attribute__((visibility("default")))

namespace component {

// Registers `module` with the absolute path of the shared object that holds `anchor` (an
// address inside the module). See registration.h for what is written.
HRESULT ModuleRegisterServer(const ModuleInfo& module, const void* anchor);
HRESULT ModuleUnregisterServer(const ModuleInfo& module);
// A new class factory for `clsid`, counted as a live object of the module until released.
HRESULT ModuleGetClassObject(const ModuleInfo& module, const Guid* clsid, ClassFactory** factory);

// The absolute path of the shared object holding `address`; false when there is none.
bool ModulePathOf(const void* address, std::string* path);

}  // namespace component

#define COMPONENT_MODULE_ENTRY_POINTS(describe)                                                  \
  namespace {                                                                                   \
  const char component_module_anchor = 0;                                                       \
  }                                                                                             \
  COMPONENT_EXPORT component::HRESULT DllRegisterServer() {                                     \
    return component::ModuleRegisterServer(describe(), &component_module_anchor);               \
  }                                                                                             \
  COMPONENT_EXPORT component::HRESULT DllUnregisterServer() {                                   \
    return component::ModuleUnregisterServer(describe());                                       \
  }                                                                                             \
  COMPONENT_EXPORT component::HRESULT DllGetClassObject(const component::Guid* clsid,           \
                                                        component::ClassFactory** factory) {    \
    return component::ModuleGetClassObject(describe(), clsid, factory);                         \
  }                                                                                             \
  COMPONENT_EXPORT component::HRESULT DllCanUnloadNow() { return component::ModuleCanUnloadNow(); }
