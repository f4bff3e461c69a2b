// The service's log on standard error, as the journal reads it: one line per event, each
// beginning with its syslog priority ("<3>" error, "<4>" warning, "<6>" information), so that
// journalctl shows the levels. Texts are UTF-8; a line break in a text stays in its line.
#pragma once

#include <string>

namespace vantrik {

// The line as written, "<4>text\n" (controls below 0x20 other than tab shown as '?').
std::string JournalLine(int priority, const std::string& utf8);
// Writes it to standard error in one write, so lines from two threads never mix.
void Journal(int priority, const std::string& utf8);

}  // namespace vantrik
