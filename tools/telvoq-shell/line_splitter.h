// Cuts the bytes read from the command input into lines, as they arrive in pieces from a
// terminal, a pipe or a script file. A line ends at \n (a \r before it is dropped, so scripts
// written with CRLF work); what is left when the input ends is the last line. A line longer
// than kMaxLineBytes (a trailing \r counted) is not kept: it comes out once as an overlong
// line and its remaining bytes up to the next \n are skipped, so endless input without a
// newline cannot grow memory.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

struct InputLine {
  std::string text;
  bool overlong = false;  // text is empty then
};

class LineSplitter {
 public:
  void Feed(std::string_view bytes);
  // The input has ended: the unterminated rest (if any) becomes the last line.
  void Finish();
  // The next complete line, if any.
  std::optional<InputLine> Next();

 private:
  void EndLine();

  std::string pending_;      // bytes of the line being read
  bool skipping_ = false;    // inside an overlong line, already reported
  std::deque<InputLine> lines_;
};

}  // namespace shell
