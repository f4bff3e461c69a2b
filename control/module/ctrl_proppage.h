// CKavlonClientPropPage: the control's one property page ("General", dialog 200). It binds no
// property; it shows its static text when a host draws it.
#pragma once

#include "component.h"

namespace telvoq {

class CKavlonClientPropPage final : public component::TableObject<CKavlonClientPropPage> {
 public:
  static const component::DispatchTable<CKavlonClientPropPage>& Table();
  static const component::TypeInfo* Events() { return nullptr; }

  component::HRESULT Draw(component::DrawContext* context, const component::Rect& bounds) override;

 private:
  ~CKavlonClientPropPage() override = default;
};

// A new property page with one reference for the caller.
component::Object* NewKavlonClientPropPage();

}  // namespace telvoq
