/*
 * Picks the state, log and registry directories from the environment and the effective user,
 * creates them, and exports two of them for the rest of the process.
 */
#include "service_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantrik {
namespace {

std::string FirstOf(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return {};
  std::string s(v);
  // Takes only the first entry of a colon-separated list: "/a:/b" gives "/a".
  return s.substr(0, s.find(':'));
}

std::string UserStateBase() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is ignored.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/vantrikd";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home != '\0' ? home : "/tmp") + "/.local/state/vantrikd";
}

bool MakePath(const std::string& path, std::string* error) {
  // Makes each prefix that ends before a '/', then the whole path: "/var/lib/v" makes "/var",
  // "/var/lib" and "/var/lib/v". Starting at 1 skips the root. Directories that already exist are
  // left as they are, mode included.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

ServiceDirs ServiceDirsFromEnvironment() {
  ServiceDirs d;
  // Root is judged by the effective user id.
  const bool root = geteuid() == 0;
  d.state = FirstOf("STATE_DIRECTORY");
  if (d.state.empty()) d.state = root ? "/var/lib/vantrikd" : UserStateBase();
  d.logs = FirstOf("LOGS_DIRECTORY");
  if (d.logs.empty()) d.logs = root ? "/var/log/vantrikd" : d.state + "/Log";
  const char* registry = std::getenv("VANTRIK_REGISTRY_DIR");
  d.registry = registry != nullptr && *registry != '\0' ? registry : d.state + "/registry";
  return d;
}

bool MakeServiceDirs(const ServiceDirs& dirs, std::string* error) {
  return MakePath(dirs.state, error) && MakePath(dirs.logs, error) && MakePath(dirs.registry, error);
}

void ExportServiceDirs(const ServiceDirs& dirs) {
  // The last argument 0 keeps any value the environment already has.
  setenv("VANTRIK_REGISTRY_DIR", dirs.registry.c_str(), 0);
  setenv("WINDIR", dirs.logs.c_str(), 0);
}

}  // namespace vantrik
