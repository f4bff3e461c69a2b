// Telvoq.so as a registered module: the keys its registration writes, what unregistration
// takes away and what it keeps, and the file version it carries.
#include <elf.h>
#include <link.h>

#include <string>
#include <string_view>

#include "ctrl_host_support.h"
#include "reg_keys.h"

namespace {

using ctrltest::Args;
using ctrltest::DispId;
using ctrltest::Ref;
using ctrltest::Variant;

using component::RegKeyExists;

// Reads a value under the classes root. A missing key or value becomes the marker "<missing>", so
// an absent entry fails visibly instead of matching an empty expectation.
std::string Read(const std::string& path, const std::string& name = "") {
  std::string text;
  if (!component::RegReadString(HKEY_CLASSES_ROOT, path, name, &text)) return "<missing>";
  return text;
}

class CtrlRegistration : public ctrltest::ControlHostTest {
 protected:
  component::HRESULT Unregister() {
    // Looks up the unregistration entry point in the loaded module. If the symbol is not found,
    // the test gets E_FAIL instead of calling through a null pointer.
    auto fn = reinterpret_cast<component::DllUnregisterServerFn>(library_.Symbol(component::kDllUnregisterServer));
    return fn == nullptr ? component::E_FAIL : fn();
  }
};

TEST_F(CtrlRegistration, WritesTheControlClassAndItsProgIds) {
  // The control's class key, built from its class ID.
  const std::string clsid = std::string("CLSID\\") + telvoq::kCtrlClsid;
  struct Value {
    std::string key, name, expected;
  } const values[] = {
      {clsid, "", "Telvoq Control"},
      {clsid + "\\InprocServer32", "", module_path_},
      {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {clsid + "\\ProgID", "", "KAVLONCLIENT.KavlonClientCtrl.1"},
      {clsid + "\\VersionIndependentProgID", "", "KAVLONCLIENT.KavlonClientCtrl"},
      {clsid + "\\MiscStatus\\1", "", "197009"},  // 0x30191
      {clsid + "\\ToolboxBitmap32", "", module_path_ + ", 1"},
      {clsid + "\\TypeLib", "", "{5A1C7E20-3B94-4D6F-8E21-6C0F9B47D2A8}"},
      {clsid + "\\Version", "", "1.0"},
      {"KAVLONCLIENT.KavlonClientCtrl.1", "", "Telvoq Control"},
      {"KAVLONCLIENT.KavlonClientCtrl.1\\CLSID", "", "{6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857}"},
      {"KAVLONCLIENT.KavlonClientCtrl\\CurVer", "", "KAVLONCLIENT.KavlonClientCtrl.1"},
  };
  // The key and the value name are streamed into each failure; an empty name means the key's
  // default value.
  for (const Value& v : values) EXPECT_EQ(Read(v.key, v.name), v.expected) << v.key << " " << v.name;
  // These subkeys only have to exist. The two category GUIDs are the ones whose descriptions the
  // next test reads.
  for (const char* sub : {"\\Control", "\\Insertable", "\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}",
                          "\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}"})
    EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, clsid + sub)) << sub;
}

TEST_F(CtrlRegistration, WritesThePropertyPageTypeLibraryAndCategories) {
  const std::string page = "CLSID\\{B5E8C1D4-2F67-4390-8A1B-93C4D7E6F025}";
  const std::string lib = "TypeLib\\{5A1C7E20-3B94-4D6F-8E21-6C0F9B47D2A8}\\1.0";
  struct Value {
    std::string key, name, expected;
  } const values[] = {
      {page, "", "Telvoq Property Page"},
      {page + "\\InprocServer32", "", module_path_},
      {page + "\\ProgID", "", "KAVLONCLIENT.KavlonClientPropPage.1"},
      {"KAVLONCLIENT.KavlonClientPropPage.1\\CLSID", "", "{B5E8C1D4-2F67-4390-8A1B-93C4D7E6F025}"},
      {lib, "", "Telvoq ActiveX Control module"},
      {lib + "\\0\\win32", "", module_path_},
      {"Interface\\{8E4D2B71-90C3-4A5E-B7F6-2D1E3C5A9F04}", "", "_DKavlonClient"},
      {"Interface\\{C27B9E53-1D48-4F0A-A6C3-7E85B2D0F916}", "", "_DKavlonClientEvents"},
      {"Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "409", "Controls that are safely scriptable"},
      {"Component Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}", "409",
       "Controls safely initializable from persistent data"},
  };
  for (const Value& v : values) EXPECT_EQ(Read(v.key, v.name), v.expected) << v.key << " " << v.name;
  // The property page is registered as a class but has no Control subkey, unlike the control.
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, page + "\\Control")) << "the page is no control";
}

TEST_F(CtrlRegistration, UnregisterLeavesNoClassProgIdOrTypeLibraryButKeepsTheCategories) {
  // Runs after registration, in the same way as the tests above.
  ASSERT_EQ(Unregister(), component::S_OK);
  const char* const gone[] = {
      "CLSID\\{6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857}",
      "CLSID\\{B5E8C1D4-2F67-4390-8A1B-93C4D7E6F025}",
      "KAVLONCLIENT.KavlonClientCtrl.1",
      "KAVLONCLIENT.KavlonClientCtrl",
      "KAVLONCLIENT.KavlonClientPropPage.1",
      "KAVLONCLIENT.KavlonClientPropPage",
      "TypeLib\\{5A1C7E20-3B94-4D6F-8E21-6C0F9B47D2A8}",
      "Interface\\{8E4D2B71-90C3-4A5E-B7F6-2D1E3C5A9F04}",
      "Interface\\{C27B9E53-1D48-4F0A-A6C3-7E85B2D0F916}",
  };
  // Every class, ProgID, type-library and interface key of the module is removed.
  for (const char* key : gone) EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, key)) << key;
  // The two component-category descriptions are still there after unregistration.
  EXPECT_EQ(Read("Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "409"),
            "Controls that are safely scriptable");
  EXPECT_EQ(Read("Component Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}", "409"),
            "Controls safely initializable from persistent data");
  Ref<component::Object> o;
  // With its class keys gone, the control can no longer be created by ProgID.
  EXPECT_EQ(component::CreateInstance(telvoq::kCtrlProgId, &o), component::REGDB_E_CLASSNOTREG);
  // A second unregistration finds the type library already gone and reports SELFREG_E_TYPELIB
  // instead of S_OK.
  EXPECT_EQ(Unregister(), component::SELFREG_E_TYPELIB) << "nothing left to take away";
}

// Finds the module among the loaded objects and reads the descriptions of its notes.
struct NoteSearch {
  // Matched exactly against each loaded object's name.
  std::string path;
  std::string owner;
  // Together with `owner`, this selects the note to read.
  std::uint32_t type = 0;
  // The note's description, up to its first NUL; it stays empty if no note matches.
  std::string found;
  // Set when the module is found at all, so a missing module can be told apart from a missing
  // note.
  bool module_seen = false;
};

// The dl_iterate_phdr callback. Returning 0 moves on to the next loaded object; returning 1 stops
// the walk once the module has been searched.
int VisitObject(dl_phdr_info* info, std::size_t, void* data) {
  auto* s = static_cast<NoteSearch*>(data);
  if (info->dlpi_name == nullptr || s->path != info->dlpi_name) return 0;
  s->module_seen = true;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) continue;
    // The segment's address in memory is the load base plus its virtual address.
    const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
    const char* end = p + ph.p_memsz;
    // Each note is a header, then the name padded up to 4 bytes, then the description padded up to
    // 4 bytes. For example, an n_namesz of 5 gives (5+3)&~3 = 8 bytes of name.
    while (p + sizeof(ElfW(Nhdr)) <= end) {
      const auto* nh = reinterpret_cast<const ElfW(Nhdr)*>(p);
      const char* name = p + sizeof *nh;
      const char* desc = name + ((nh->n_namesz + 3) & ~3u);
      // n_namesz counts the name's trailing NUL, so one byte is dropped before comparing. A size
      // of 0 compares as an empty name.
      if (std::string_view(name, nh->n_namesz ? nh->n_namesz - 1 : 0) == s->owner && nh->n_type == s->type)
        s->found.assign(desc, strnlen(desc, nh->n_descsz));
      p = desc + ((nh->n_descsz + 3) & ~3u);
    }
  }
  return 1;
}

TEST_F(CtrlRegistration, TheModuleCarriesItsFileVersionInANote) {
  NoteSearch s;
  s.path = module_path_;
  s.owner = telvoq::kVersionNoteOwner;
  s.type = telvoq::kVersionNoteType;
  // Visits every loaded object; VisitObject does the matching.
  dl_iterate_phdr(&VisitObject, &s);
  ASSERT_TRUE(s.module_seen) << module_path_;
  EXPECT_EQ(s.found, "2.0.2.0");
}

TEST_F(CtrlRegistration, OnlyTheFourEntryPointsAreVisible) {
  for (const char* name : {component::kDllRegisterServer, component::kDllUnregisterServer,
                           component::kDllGetClassObject, component::kDllCanUnloadNow})
    EXPECT_NE(library_.Symbol(name), nullptr) << name;
  // A plain name and two C++ mangled names from inside the module must not resolve from outside.
  for (const char* hidden : {"WaveResource", "_ZN6telvoq19NewKavlonClientCtrlEv", "_ZN7liblog8SetLogPathEPKc"})
    EXPECT_EQ(library_.Symbol(hidden), nullptr) << hidden;
}

}  // namespace
