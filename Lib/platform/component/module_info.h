// What a module tells the layer about itself: its type library, the classes it serves (with
// everything registration writes for them and how to make one) and the component categories
// it defines. The module builds it once (a function-local static) and the entry points read it.
// Texts are CP949 (ASCII in practice), as the registry store takes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "guid.h"
#include "object.h"
#include "typeinfo.h"

namespace component {

struct TypeLibInfo {
  Guid libid;
  std::uint16_t major = 1;
  std::uint16_t minor = 0;
  std::string help_text;                    // "Telvoq ActiveX Control module"
  std::vector<const TypeInfo*> interfaces;  // dispatch and event interfaces, each with its
                                            // IID, registered under Interface\{iid}
};

struct CategoryInfo {
  Guid catid;
  std::string description;  // locale 1033 ("409")
};

struct ClassInfo {
  Guid clsid;
  std::string prog_id;    // versioned, "Lib.Class.1"; the version-independent one is derived
  std::string type_name;  // "Telvoq Control"
  bool control = false;   // writes Control, MiscStatus, ToolboxBitmap32, TypeLib, Version
  bool insertable = false;
  std::uint32_t misc_status = 0;
  int toolbox_bitmap = 0;  // resource number of the toolbox bitmap; 0 for none
  std::string threading_model = "Apartment";
  std::vector<Guid> implemented_categories;
  Object* (*create)() = nullptr;  // a new object with one reference for the caller
};

struct ModuleInfo {
  TypeLibInfo typelib;
  std::vector<ClassInfo> classes;
  std::vector<CategoryInfo> categories;
};

}  // namespace component
