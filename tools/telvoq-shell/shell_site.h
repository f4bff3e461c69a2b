// The host site the shell lends the control. A terminal has nothing to paint on, so drawing
// goes to a context that ignores it; a modal dialog is printed as one line
//   dialog "TITLE": "TEXT"
// (both quoted as values are, tokenizer.h) and returns at once, as if closed. Invalidate only
// notes that the control wants to be drawn again; the session draws it after pumping.
#pragma once

#include <ostream>

#include "object.h"

namespace shell {

class ShellSite final : public component::HostSite {
 public:
  // `out` must outlive every reference to the site (the session takes the site back from
  // the control before it goes).
  static component::Ref<ShellSite> Make(std::ostream& out);

  std::uint32_t AddRef() override { return refs_.Increment(); }
  std::uint32_t Release() override;
  component::HRESULT ShowModalDialog(std::u16string_view title, std::u16string_view text) override;
  void Invalidate() override { invalidated_ = true; }

  // True once after the control asked to be drawn again.
  bool TakeInvalidated();

 private:
  explicit ShellSite(std::ostream& out) : out_(out) {}
  ~ShellSite() override = default;

  component::RefCount refs_;
  std::ostream& out_;
  bool invalidated_ = false;
};

// A drawing context that draws nothing.
class NullDrawContext final : public component::DrawContext {
 public:
  void FillRect(const component::Rect&, component::Color) override {}
  void DrawText(int, int, std::u16string_view) override {}
};

}  // namespace shell
