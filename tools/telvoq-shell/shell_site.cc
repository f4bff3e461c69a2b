/*
 * Implements the site: it counts its own references and deletes itself at zero, prints a modal
 * dialog as one quoted line and reports success, and hands out the invalidation flag once.
 */
#include "shell_site.h"

#include "output.h"
#include "tokenizer.h"
#include "utf.h"

namespace shell {

component::Ref<ShellSite> ShellSite::Make(std::ostream& out) {
  return component::Ref<ShellSite>::Adopt(new ShellSite(out));
}

std::uint32_t ShellSite::Release() {
  const std::uint32_t left = refs_.Decrement();
  if (left == 0) delete this;
  return left;
}

component::HRESULT ShellSite::ShowModalDialog(std::u16string_view title, std::u16string_view text) {
  EmitLine(out_, "dialog " + Quote(Utf16ToUtf8(title)) + ": " + Quote(Utf16ToUtf8(text)));
  return component::S_OK;
}

bool ShellSite::TakeInvalidated() {
  const bool was = invalidated_;
  invalidated_ = false;
  return was;
}

}  // namespace shell
