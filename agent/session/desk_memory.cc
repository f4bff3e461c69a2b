/*
 * Loads and saves the last sign-in fields in an INI file under the user's config directory.
 * Loading starts from the registry's server, then replaces each field only with a stored value
 * that passes the command-line checks. Saving writes the host in a form ParseServerAddress reads
 * back.
 */
#include "session/desk_memory.h"

#include <QDir>
#include <QSettings>

#include "session/desk_args.h"
#include "settings/reg_util.h"
#include "settings/text_cp949.h"

namespace desk {
namespace {

// Made for each use, so the file follows $XDG_CONFIG_HOME as it is now.
QString StorePath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative $XDG_CONFIG_HOME is treated like an unset one and falls back to ~/.config.
  if (base.isEmpty() || !base.startsWith('/')) base = QDir::homePath() + "/.config";
  return base + "/vantrik/vantrik-agent.conf";
}

}  // namespace

RememberedSignIn LoadRememberedSignIn() {
  RememberedSignIn last;
  const std::string registry =
      vantrik::RegReadString("HKEY_CURRENT_USER\\SOFTWARE\\VX260\\MANAGER", "CTI_SERVER_IP_ADDRESS");
  // The registry value is used as a host alone; the port keeps the struct's default unless a
  // stored server replaces it.
  last.host = registry.empty() || registry == "Error" ? QStringLiteral("127.0.0.1") : vantrik::FromCp949(registry);
  QSettings s(StorePath(), QSettings::IniFormat);
  // A remembered value goes through the same checks as a typed one; a damaged file is ignored.
  const QString host = s.value("SignIn/Server").toString();
  std::string h, why;
  int port = kDefaultServerPort;
  if (!host.isEmpty() && ParseServerAddress(host.toStdString(), &h, &port, &why)) {
    last.host = QString::fromStdString(h);
    last.port = port;
  }
  const QString agent = s.value("SignIn/Agent").toString();
  if (CheckAgentId(agent.toStdString(), &why)) last.agentId = agent;
  const QString ext = s.value("SignIn/Extension").toString();
  int number = 0;
  // The extension is kept as stored text, so "0042" stays "0042" although it parses as 42.
  if (ParseExtension(ext.toStdString(), &number, &why)) last.extension = ext;
  return last;
}

void SaveRememberedSignIn(const RememberedSignIn& last) {
  QSettings s(StorePath(), QSettings::IniFormat);
  const bool v6 = last.host.contains(':');
  // An IPv6 host gets brackets so its colons do not hide the port: "::1" with 5000 is stored as
  // "[::1]:5000" and reads back as both.
  s.setValue("SignIn/Server", (v6 ? "[" + last.host + "]" : last.host) + ":" + QString::number(last.port));
  s.setValue("SignIn/Agent", last.agentId);
  s.setValue("SignIn/Extension", last.extension);
  s.sync();
}

}  // namespace desk
