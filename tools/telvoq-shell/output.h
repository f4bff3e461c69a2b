// Where the shell's lines go: results, events, dialogs, time-outs and command errors, each
// written whole and flushed at once, so that a program reading the shell through a pipe sees
// every event as it is fired and in the order things happened.
#pragma once

#include <ostream>
#include <string_view>

namespace shell {

inline void EmitLine(std::ostream& out, std::string_view line) {
  out << line << '\n';
  out.flush();
}

}  // namespace shell
