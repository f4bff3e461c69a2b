// A small module for the tests: a control with two properties, two methods, a read-only
// property, an about box and one event, plus a property page class, declared the way a real
// module declares its classes.
#include <cstdint>
#include <string>

#include "component.h"
#include "gadget_module.h"

namespace {

using component::DispatchTable;
using component::GuidOf;
using component::TypeInfo;
using component::Variant;
using component::VarType;

// A control whose dispatch table binds the DISPIDs from gadget_module.h to its private accessors
// and methods; the table and event interface are each built once in a function-local static, so
// the pointers handed to DescribeModule stay valid.
class Gadget : public component::TableObject<Gadget> {
 public:
  static const DispatchTable<Gadget>& Table() {
    static const DispatchTable<Gadget> table = [] {
      DispatchTable<Gadget> t("_DGadget", GuidOf(gadget::kDispatchIid));
      t.Property(gadget::kCount, "Count", &Gadget::GetCount, &Gadget::SetCount);
      t.Property(gadget::kCaption, "Caption", &Gadget::GetCaption, &Gadget::SetCaption);
      // The parameter names listed here become the names in the type information; module_test
      // expects Add to be described as "long Add(short a, long b)".
      t.Method(gadget::kAdd, "Add", &Gadget::Add, {"a", "b"});
      t.Method(gadget::kRing, "Ring", &Gadget::Ring, {"bstrWho"});
      // Only a getter is bound, so putting Version is refused; module_test expects
      // DISP_E_MEMBERNOTFOUND for it.
      t.ReadOnlyProperty(gadget::kVersion, "Version", &Gadget::GetVersion);
      t.Method(component::kDispIdAboutBox, "AboutBox", &Gadget::AboutBox);
      return t;
    }();
    return table;
  }
  static const TypeInfo* Events() {
    static const TypeInfo events = [] {
      TypeInfo e("_DGadgetEvents", GuidOf(gadget::kEventsIid));
      e.AddMember(component::MethodMember(gadget::kRung, "Rung",
                                          {{"bstrWho", VarType::kText}, {"siCount", VarType::kI2}}));
      return e;
    }();
    return &events;
  }

  // A null context is refused; otherwise the whole bounds are filled white and the label drawn 10
  // units in from the top-left corner, so bounds {5, 6, 105, 56} put the text at (15, 16).
  component::HRESULT Draw(component::DrawContext* dc, const component::Rect& bounds) override {
    if (dc == nullptr) return component::E_POINTER;
    dc->FillRect(bounds, component::kColorWhite);
    dc->DrawText(bounds.left + 10, bounds.top + 10, u"Gadget Control");
    return component::S_OK;
  }

 private:
  std::int16_t GetCount() const { return count_; }
  void SetCount(std::int16_t v) { count_ = v; }
  std::u16string GetCaption() const { return caption_; }
  void SetCaption(const std::u16string& v) { caption_ = v; }
  std::int32_t Add(std::int16_t a, std::int32_t b) { return a + b; }
  // count_ is raised before the event fires, so both the Rung event and the return value carry the
  // new count: the second Ring on a fresh control yields 2. The same field backs the Count
  // property.
  std::int16_t Ring(const std::u16string& who) {
    ++count_;
    FireEvent(gadget::kRung, {Variant::Text(who), Variant::I2(count_)});
    return count_;
  }
  std::int32_t GetVersion() const { return 2; }
  // Without a site nothing is shown; with one, the dialog's text is the current caption rather
  // than a fixed string.
  void AboutBox() {
    if (site() != nullptr) site()->ShowModalDialog(u"About Gadget", caption_);
  }

  std::int16_t count_ = 0;
  std::u16string caption_ = u"Gadget";
};

// The property page: a class of its own with nothing to call.
class GadgetPage : public component::TableObject<GadgetPage> {
 public:
  static const DispatchTable<GadgetPage>& Table() {
    static const DispatchTable<GadgetPage> table("_DGadgetPage", component::Guid{});
    return table;
  }
  // No event interface and an empty table, so a created page reports no members at all.
  static const TypeInfo* Events() { return nullptr; }
};

// Each call makes a new object; the class entries below point create at these.
component::Object* NewGadget() { return new Gadget; }
component::Object* NewGadgetPage() { return new GadgetPage; }

const component::ModuleInfo& DescribeModule() {
  static const component::ModuleInfo module = [] {
    component::ModuleInfo m;
    m.typelib.libid = GuidOf(gadget::kLibid);
    m.typelib.help_text = gadget::kHelpText;
    // Both entries point into Gadget's function-local statics, which stay in place while the
    // module is loaded.
    m.typelib.interfaces = {&Gadget::Table().Info(), Gadget::Events()};

    component::ClassInfo ctl;
    ctl.clsid = GuidOf(gadget::kClsid);
    ctl.prog_id = gadget::kProgId;
    ctl.type_name = gadget::kTypeName;
    ctl.control = true;
    ctl.insertable = true;
    ctl.misc_status = gadget::kMiscStatus;
    ctl.toolbox_bitmap = 1;
    // The two category IDs claimed here are the same ones given a description in m.categories
    // below.
    ctl.implemented_categories = {GuidOf(gadget::kSafeScripting), GuidOf(gadget::kSafeInit)};
    ctl.create = &NewGadget;

    // The page sets only its identity and factory, leaving the control and category fields at
    // their defaults.
    component::ClassInfo page;
    page.clsid = GuidOf(gadget::kPageClsid);
    page.prog_id = gadget::kPageProgId;
    page.type_name = gadget::kPageTypeName;
    page.create = &NewGadgetPage;

    m.classes = {ctl, page};
    m.categories = {{GuidOf(gadget::kSafeScripting), "Controls that are safely scriptable"},
                    {GuidOf(gadget::kSafeInit), "Controls safely initializable from persistent data"}};
    return m;
  }();
  return module;
}

}  // namespace

// The macro builds the module's exported entry points from DescribeModule; module_test finds the
// register, unregister, class-object and can-unload-now symbols through dlsym.
COMPONENT_MODULE_ENTRY_POINTS(DescribeModule)

// Deliberately not exported: the tests check that dlsym cannot see it.
extern "C" int GadgetHiddenProbe() { return 1; }
