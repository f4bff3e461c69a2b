/*
 * Feed adds each piece before a \n to pending_ and ends a line at each \n. When a line would
 * exceed kMaxLineBytes, one overlong marker is queued at once and skipping_ drops the rest up to
 * the next \n. Next hands out the queued lines in arrival order.
 */
#include "line_splitter.h"

namespace shell {

void LineSplitter::EndLine() {
  if (!skipping_) {
    // The \r is dropped only after the length check, so it counted toward the limit.
    if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
    lines_.push_back({std::move(pending_), false});
  }
  pending_.clear();
  skipping_ = false;
}

void LineSplitter::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t nl = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, nl);
    if (!skipping_) {
      if (pending_.size() + piece.size() > kMaxLineBytes) {
        pending_.clear();
        skipping_ = true;
        lines_.push_back({"", true});
      } else {
        pending_.append(piece);
      }
    }
    if (nl == std::string_view::npos) return;
    EndLine();
    bytes.remove_prefix(nl + 1);
  }
}

void LineSplitter::Finish() {
  // An empty rest makes no line, so input that ends with \n adds no empty last line.
  if (!pending_.empty()) EndLine();
  skipping_ = false;
}

std::optional<InputLine> LineSplitter::Next() {
  if (lines_.empty()) return std::nullopt;
  InputLine line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

}  // namespace shell
