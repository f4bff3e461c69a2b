// Where the operation log (Monitor_yyyy_mm_dd.log) goes. A Log folder in the working
// directory is the console's own place for it and wins; a console started from the menu or
// from any folder without one writes to the user's state folder instead,
// $XDG_STATE_HOME/vantrik/Log (default ~/.local/state/vantrik/Log), made when missing, so the
// log is never lost for want of a folder. No widgets.
#pragma once

#include <string>

namespace vantrik {

// "Log" when the working directory has a Log folder, else the state folder, created (0700
// for every folder made). When it cannot be made the state folder is returned all the same,
// and the writer's failure path reports the lost line.
std::string OperationLogDirectory();

// $XDG_STATE_HOME/vantrik/Log (an absolute $XDG_STATE_HOME only, as the base directory rules
// ask), else $HOME/.local/state/vantrik/Log. Not created.
std::string StateLogDirectory();

}  // namespace vantrik
