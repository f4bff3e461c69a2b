// Where vantrikd keeps its files: the directories systemd names (STATE_DIRECTORY,
// LOGS_DIRECTORY, the first of a colon-separated list), else sensible ones of its own: for
// root /var/lib/vantrikd and /var/log/vantrikd, for anyone else $XDG_STATE_HOME/vantrikd (default
// ~/.local/state/vantrikd) and its Log folder. The registry store is the state directory's
// "registry" unless VANTRIK_REGISTRY_DIR names one, as for every other program.
#pragma once

#include <string>

namespace vantrik {

struct ServiceDirs {
  std::string state;     // the board's token, the registry store by default
  std::string logs;      // the operation log
  std::string registry;  // the registry store
};

ServiceDirs ServiceDirsFromEnvironment();
// Makes the directories that are missing (0700); false with *error when one cannot be made.
bool MakeServiceDirs(const ServiceDirs& dirs, std::string* error);
// Points the registry (VANTRIK_REGISTRY_DIR) and the control's Windows directory (WINDIR: its
// log) at the service's own, unless the environment names them already.
void ExportServiceDirs(const ServiceDirs& dirs);

}  // namespace vantrik
