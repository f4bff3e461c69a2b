// The control's log configuration, in the order the control has always applied it: flags,
// directory, name.
#include "ctrl_log_setup.h"

#include "liblog.h"
#include "windows_dir.h"

namespace telvoq {

static_assert(kControlLogFlags == (LOG_FILE | LOG_NO_CLEANUP | LOG_TIME | LOG_TRACE));

std::string ControlLogDirectory() {
  return platform::WindowsDirectory() + "/" + "Tirvex" + "/" + "Telvoq" + "/" + "LOG";
}

void SetUpControlLog() {
  liblog::SetLogFlags(kControlLogFlags);
  liblog::SetLogPath(ControlLogDirectory().c_str());
  liblog::SetLogName(kControlLogName);
}

}  // namespace telvoq
