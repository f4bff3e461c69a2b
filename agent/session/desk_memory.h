// What the desk remembers between runs: the last agent ID, extension and server, in the
// user's own config ($XDG_CONFIG_HOME/vantrik/vantrik-agent.conf). The password is never
// stored, here or anywhere else. The server's default is the manager application's
// CTI_SERVER_IP_ADDRESS in the registry, as the console reads it, and port 49700.
#pragma once

#include <QString>

namespace desk {

struct RememberedSignIn {
  QString host;
  int port = 49700;
  QString agentId;
  QString extension;
};

// The last sign-in, or the registry's server (127.0.0.1 without one) and empty fields.
RememberedSignIn LoadRememberedSignIn();
void SaveRememberedSignIn(const RememberedSignIn& last);

}  // namespace desk
