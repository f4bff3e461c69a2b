// The property page: an empty dispatch interface and a picture of its dialog.
#include "ctrl_proppage.h"

#include "ctrl_ids.h"

namespace telvoq {

const component::DispatchTable<CKavlonClientPropPage>& CKavlonClientPropPage::Table() {
  static const component::DispatchTable<CKavlonClientPropPage> table(kPageDispatchName, component::Guid{});
  return table;
}

component::HRESULT CKavlonClientPropPage::Draw(component::DrawContext* context, const component::Rect& bounds) {
  if (context == nullptr) return component::E_POINTER;
  context->FillRect(bounds, component::kColorWhite);
  context->DrawText(bounds.left + 10, bounds.top + 10, kPageText);
  return component::S_OK;
}

component::Object* NewKavlonClientPropPage() { return new CKavlonClientPropPage; }

}  // namespace telvoq
