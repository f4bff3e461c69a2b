// Writing and removing a module's entries under HKEY_CLASSES_ROOT, as DllRegisterServer and
// DllUnregisterServer do:
//
//   TypeLib\{libid}\1.0            = help text; 0\win32 = module path, FLAGS = "0", HELPDIR
//   Interface\{iid}                = name; ProxyStubClsid32, TypeLib (+ Version)
//   CLSID\{clsid}                  = type name; InprocServer32 = module path (ThreadingModel),
//                                    ProgID, VersionIndependentProgID, Implemented Categories,
//                                    and for a control Control, Insertable, MiscStatus (+ "1"),
//                                    ToolboxBitmap32, TypeLib, Version
//   ProgID "Lib.Class.1"           = type name; CLSID (and Insertable for an insertable class)
//   ProgID "Lib.Class"             = type name; CLSID, CurVer = "Lib.Class.1"
//   Component Categories\{catid}   "409" = description
//
// Registration checks the whole description before writing anything (a bad type library gives
// SELFREG_E_TYPELIB, a bad class SELFREG_E_CLASS), and a step that fails takes back what the
// earlier steps wrote. Unregistration removes everything above except the component
// categories, which other modules may share; a module whose type library is not registered
// answers SELFREG_E_TYPELIB and changes nothing.
#pragma once

#include <string>

#include "module_info.h"
#include "result.h"

namespace component {

// `module_path` is the module's absolute path as the file system names it (UTF-8).
HRESULT RegisterModule(const ModuleInfo& module, const std::string& module_path);
HRESULT UnregisterModule(const ModuleInfo& module);

// The version-independent ProgID of "Lib.Class.1" ("Lib.Class"); empty when the ProgID carries
// no version.
std::string VersionIndependentProgId(const std::string& prog_id);

// The key under TypeLib\{libid}\<version>\0 that names the module's path.
inline constexpr char kTypeLibPlatform[] = "win32";

}  // namespace component
