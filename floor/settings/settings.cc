/*
 * Locates Config.ini and reads or rewrites the console's settings through ProfileFile.
 * ConfigPathsFor decides which file is read and which is written. LoadSettings fills the colour
 * tables and work-start hour, with defaults for missing keys. Each Save function loads the current
 * file, changes values, creates the write path's folders and saves the whole profile there.
 */
#include "settings/settings.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "settings/profile_file.h"
#include "windows_dir.h"

namespace vantrik {
namespace {

const char* const kColour = "COLOR";
const char* const kBackground = "BACKGROUND";
const char* const kAgentColour = "AGENT COLOR";
const char* const kAgentBackground = "AGENT BACKGROUND";

// Parents are made first by recursing on the part before the last slash. An existing non-folder
// gives false, and EEXIST covers a folder created between the stat and the mkdir.
bool MakeDirs(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

std::string DirOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool Update(const std::string& path, ProfileFile* profile, std::string* error) {
  MakeDirs(DirOf(path));
  return profile->Save(path, error);
}

// The user's first own copy starts from the file the settings were read from, so that no
// value of it is lost.
bool LoadForUpdate(const ConfigPaths& paths, ProfileFile* profile, std::string* error) {
  // With no user copy yet, saving the work-start hour reads, say, /etc/xdg/vantrik/Config.ini and
  // writes all of its values plus MON_TIME to the user's path.
  const std::string& from = access(paths.write.c_str(), F_OK) == 0 ? paths.write : paths.read;
  if (!profile->Load(from)) {
    *error = from + ": cannot be read";
    return false;
  }
  return true;
}

}  // namespace

std::string ProgramDirectory() {
  char buf[4096];
  // readlink adds no NUL, so one byte is kept spare and n bounds the string. Failure gives "." and
  // a program in the root folder gives "/".
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<std::size_t>(n));
  std::string dir = DirOf(path);
  return dir.empty() ? "/" : dir;
}

std::string SystemConfigPath() {
  const char* env = std::getenv("XDG_CONFIG_DIRS");
  const std::string dirs = (env != nullptr && *env != '\0') ? env : "/etc/xdg";
  std::size_t start = 0;
  // The <= lets a trailing colon still yield a last, empty entry, which the absolute-path test
  // skips; "/a::/b" tries /a, then /b.
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    const std::string dir = dirs.substr(start, colon - start);
    // Relative entries are invalid in the variable and are passed over.
    if (!dir.empty() && dir[0] == '/') {
      const std::string path = dir + "/vantrik/Config.ini";
      if (access(path.c_str(), F_OK) == 0) return path;
    }
    start = colon + 1;
  }
  return "";
}

ConfigPaths ConfigPathsFor(const std::string& programDir) {
  const std::string beside = programDir + "/Config.ini";
  const bool folderWritable = access(programDir.c_str(), W_OK) == 0;
  // An existing file beside the program must itself be writable. Without one, the folder must be
  // writable and no system default may be installed.
  const bool besideWritable = access(beside.c_str(), F_OK) == 0
                                  ? folderWritable && access(beside.c_str(), W_OK) == 0
                                  : folderWritable && SystemConfigPath().empty();
  return ConfigPathsFor(programDir, besideWritable);
}

ConfigPaths ConfigPathsFor(const std::string& programDir, bool besideWritable) {
  ConfigPaths paths;
  const std::string beside = programDir + "/Config.ini";
  if (besideWritable) {
    paths.read = paths.write = beside;
    return paths;
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only as an absolute path; unset, empty or relative gives ~/.config.
  std::string base = (xdg != nullptr && *xdg == '/') ? std::string(xdg)
                                                      : platform::HomeDirectory() + "/.config";
  paths.write = base + "/vantrik/Config.ini";
  // The read order is the user's copy, then Config.ini beside the program, then the system
  // default. The beside path is the last choice even when it does not exist.
  if (access(paths.write.c_str(), F_OK) == 0) {
    paths.read = paths.write;
  } else if (access(beside.c_str(), F_OK) == 0) {
    paths.read = beside;
  } else {
    const std::string system = SystemConfigPath();
    paths.read = system.empty() ? beside : system;
  }
  return paths;
}

void LoadSettings(const std::string& path, ConsoleState* state) {
  ProfileFile profile;
  profile.Load(path);
  // Keys are "0", "1" and so on. Font colour i defaults to i itself and backgrounds to
  // kDefaultBackColour; a missing work-start hour gives 8.
  for (int i = 0; i < kColourPairs; ++i) {
    const std::string key = std::to_string(i);
    state->FontColors[i] = profile.ReadInteger(kColour, key, i);
    state->BackColors[i] = profile.ReadInteger(kBackground, key, kDefaultBackColour);
    state->AgentFontColors[i] = profile.ReadInteger(kAgentColour, key, i);
    state->AgentBackColors[i] = profile.ReadInteger(kAgentBackground, key, kDefaultBackColour);
  }
  state->WorkStartHour = profile.ReadInteger("MON_TIME", "TIME", 8);
}

bool SaveColours(const ConfigPaths& paths, const ConsoleState& state, std::string* error,
                 const std::function<void(ProfileFile*)>& alsoWrite) {
  ProfileFile profile;
  if (!LoadForUpdate(paths, &profile, error)) return false;
  for (int i = 0; i < kColourPairs; ++i) {
    const std::string key = std::to_string(i);
    profile.WriteInteger(kColour, key, state.FontColors[i]);
    profile.WriteInteger(kBackground, key, state.BackColors[i]);
    profile.WriteInteger(kAgentColour, key, state.AgentFontColors[i]);
    profile.WriteInteger(kAgentBackground, key, state.AgentBackColors[i]);
  }
  // This runs after the colours and before the single save, so its values land in the same file
  // write.
  if (alsoWrite) alsoWrite(&profile);
  return Update(paths.write, &profile, error);
}

bool SaveWorkStart(const ConfigPaths& paths, int hour, std::string* error) {
  ProfileFile profile;
  if (!LoadForUpdate(paths, &profile, error)) return false;
  profile.WriteInteger("MON_TIME", "TIME", hour);
  return Update(paths.write, &profile, error);
}

bool SaveValues(const ConfigPaths& paths, const std::function<void(ProfileFile*)>& write, std::string* error) {
  ProfileFile profile;
  if (!LoadForUpdate(paths, &profile, error)) return false;
  write(&profile);
  return Update(paths.write, &profile, error);
}

}  // namespace vantrik
