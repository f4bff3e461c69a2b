// The module Telvoq.so: what it registers (type library 1.0 with both interfaces, the control
// and its property page, the two safety categories) and its four entry points.
#include "component.h"
#include "ctrl_class.h"
#include "ctrl_ids.h"
#include "ctrl_proppage.h"

namespace {

using component::GuidOf;

// Describes the control itself as an insertable control tagged with both safety categories. These
// are the same two GUIDs that DescribeModule registers with their texts, so the two lists must
// change together.
component::ClassInfo ControlClass() {
  component::ClassInfo c;
  c.clsid = GuidOf(telvoq::kCtrlClsid);
  c.prog_id = telvoq::kCtrlProgId;
  c.type_name = telvoq::kCtrlTypeName;
  c.control = true;
  c.insertable = true;
  c.misc_status = telvoq::kCtrlMiscStatus;
  c.toolbox_bitmap = telvoq::kToolboxBitmap;
  c.implemented_categories = {GuidOf(telvoq::kCatSafeScripting), GuidOf(telvoq::kCatSafeInit)};
  c.create = &telvoq::NewKavlonClientCtrl;
  return c;
}

// The page registers only its identity, names and factory; none of the control's flags, bitmap or
// categories are set here.
component::ClassInfo PropertyPageClass() {
  component::ClassInfo c;
  c.clsid = GuidOf(telvoq::kPageClsid);
  c.prog_id = telvoq::kPageProgId;
  c.type_name = telvoq::kPageTypeName;
  c.create = &telvoq::NewKavlonClientPropPage;
  return c;
}

const component::ModuleInfo& DescribeModule() {
  // The lambda builds the description once, on the first call; a function-local static is
  // initialised once even under concurrent calls. It is returned by reference, so the entry points
  // may ask for it any number of times.
  static const component::ModuleInfo module = [] {
    component::ModuleInfo m;
    m.typelib.libid = GuidOf(telvoq::kLibid);
    m.typelib.major = 1;
    m.typelib.minor = 0;
    m.typelib.help_text = telvoq::kTypeLibHelp;
    m.typelib.interfaces = {&telvoq::CKavlonClientCtrl::Table().Info(), telvoq::CKavlonClientCtrl::Events()};
    m.classes = {ControlClass(), PropertyPageClass()};
    m.categories = {{GuidOf(telvoq::kCatSafeScripting), telvoq::kCatSafeScriptingText},
                    {GuidOf(telvoq::kCatSafeInit), telvoq::kCatSafeInitText}};
    return m;
  }();
  return module;
}

}  // namespace

COMPONENT_MODULE_ENTRY_POINTS(DescribeModule)
