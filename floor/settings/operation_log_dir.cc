/*
 * Picks the operation log's folder. A "Log" folder in the working directory is used when one
 * exists; otherwise the state folder is built from XDG_STATE_HOME or the home directory and
 * created level by level with mode 0700.
 */
#include "settings/operation_log_dir.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstdlib>

#include "windows_dir.h"

namespace vantrik {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void MakeDirectories(const std::string& dir) {
  if (IsDirectory(dir)) return;
  // The search starts at index 1, so a leading "/" makes no empty first part. Each prefix up to
  // the next slash is made in turn, then the whole path once no slash remains.
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

}  // namespace

std::string StateLogDirectory() {
  std::string base;
  // Only an absolute XDG_STATE_HOME counts, and its trailing slashes are dropped below, so "/s/"
  // gives "/s/vantrik/Log".
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
    base = state;
  else
    base = platform::HomeDirectory() + "/.local/state";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/vantrik/Log";
}

std::string OperationLogDirectory() {
  if (IsDirectory("Log")) return "Log";
  std::string dir = StateLogDirectory();
  MakeDirectories(dir);
  return dir;
}

}  // namespace vantrik
