// Config.ini: the four colour sections and the work-start hour.
//
// The file lies beside the program. When that folder cannot be written (an installed
// program), the user's own copy in $XDG_CONFIG_HOME/vantrik (default ~/.config/vantrik) is
// read and written instead; until the user saves something there, a Config.ini beside the
// program still supplies the values, and without one the system-wide default
// vantrik/Config.ini in $XDG_CONFIG_DIRS (default /etc/xdg) does.
//
// A program whose installation brought that default lives in a folder of the system: with no
// Config.ini beside it, its settings go to the user's copy even when the folder could be
// written (root), never into /usr/bin.
#pragma once

#include <functional>
#include <string>

#include "settings/console_state.h"
#include "settings/profile_file.h"

namespace vantrik {

struct ConfigPaths {
  std::string read;   // the file the settings come from
  std::string write;  // the file the settings go to
};

// For the folder of the program (no trailing slash).
ConfigPaths ConfigPathsFor(const std::string& programDir);
// The same with the answer to "may this user write Config.ini beside the program?" given.
ConfigPaths ConfigPathsFor(const std::string& programDir, bool besideWritable);
std::string ProgramDirectory();  // folder of /proc/self/exe
// The first vantrik/Config.ini in $XDG_CONFIG_DIRS; empty when there is none.
std::string SystemConfigPath();

// Fills the colour tables and WorkStartHour of `state`; missing file or keys give defaults.
void LoadSettings(const std::string& path, ConsoleState* state);

// Rewrite the four colour sections (36 keys), or MON_TIME/TIME. False with *error on failure.
// `alsoWrite` (may be empty) adds further values to the same write, so that a dialog saving
// several sections saves all of them or none.
bool SaveColours(const ConfigPaths& paths, const ConsoleState& state, std::string* error,
                 const std::function<void(ProfileFile*)>& alsoWrite = {});
bool SaveWorkStart(const ConfigPaths& paths, int hour, std::string* error);
// Any other values: `write` changes the profile as read, which then goes to the write path.
bool SaveValues(const ConfigPaths& paths, const std::function<void(ProfileFile*)>& write, std::string* error);

}  // namespace vantrik
