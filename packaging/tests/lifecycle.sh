# Installing, upgrading, removing and purging the packages with apt-get, and what each step
# must leave on the machine.

readonly all_packages=(vantrik telvoq telvoq-dev vantrikd vantrik-demo)
readonly machine_store=/var/lib/vantrik/registry
readonly system_config=/etc/xdg/vantrik/Config.ini
readonly service_config=/etc/vantrik/vantrikd.ini

apt_get() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -y -q --no-install-recommends "$@"; }

package_state() { dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null || true; }

# Those of the packages dpkg still knows, installed or with their configuration left.
known_packages() {
  local p
  for p in "${all_packages[@]}"; do
    case "$(package_state "$p")" in "" | "un ") ;; *) echo "$p" ;; esac
  done
}

# The component categories the control registers, as the control declares them.
categories() { grep -o 'kCat[A-Za-z]*\[\] = "{[^"]*}"' control/module/ctrl_ids.h | grep -o '{[^}]*}'; }

# Refuses to go on when the machine has anything of the packages already: the test removes
# what it installs, and must never take away what someone else put there.
check_machine_is_clean() {
  [ -z "$(known_packages)" ] ||
    fail "$(known_packages | xargs) on this machine already (installed or not purged); purge first"
  [ ! -e /var/lib/vantrik ] || fail "/var/lib/vantrik exists already; the test would remove it"
  [ ! -e /etc/xdg/vantrik ] || fail "/etc/xdg/vantrik exists already; the test would remove it"
  [ ! -e /var/lib/vantrikd ] || fail "/var/lib/vantrikd exists already; the test would remove it"
}

# The paths the packages will put in place, and which of them exist before (shared folders).
record_paths() {
  local deb
  for deb in build/packages/*.deb; do
    dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | sed 's|/$||' | grep -v '^$'
  done | sort -u >"$work/paths"
  : >"$work/paths.before"
  while read -r path; do
    [ ! -e "$path" ] || echo "$path" >>"$work/paths.before"
  done <"$work/paths"
}

install_packages() {
  installed=1
  apt_get install "$@" >"$work/apt-install.log" 2>&1 || { cat "$work/apt-install.log" >&2; fail "apt-get install $*"; }
}

# remove or purge; what remains is checked by the caller.
remove_packages() {
  apt_get "$1" "${@:2}" >"$work/apt-$1.log" 2>&1 || { cat "$work/apt-$1.log" >&2; fail "apt-get $*"; }
}

check_upgrade() {
  local new
  new="$(dpkg-query -W -f='${Version}' telvoq)+1"
  # The packages made again with a higher version, as the next release would come (cpack
  # warns that the changelog has no entry for it).
  (cd build && cpack -G DEB -D CPACK_PACKAGE_VERSION="$new" -D CPACK_PACKAGE_DIRECTORY="$work/upgrade") \
    >"$work/cpack-upgrade.log" 2>&1 || { cat "$work/cpack-upgrade.log" >&2; fail "cpack of version $new"; }
  echo "; the administrator's change" | $SUDO tee -a "$system_config" >/dev/null
  local kept="$work/kept-before-upgrade"
  mkdir -p "$kept"
  cp -a "$work/home/.config/vantrik/Config.ini" "$work/registry/HKEY_CURRENT_USER.reg" "$kept/"
  install_packages "$work"/upgrade/*.deb
  [ "$(dpkg-query -W -f='${Version}' telvoq)" = "$new" ] || fail "telvoq is not at $new after the upgrade"
  tail -n 1 "$system_config" | grep -qF "the administrator's change" ||
    fail "the upgrade replaced the administrator's $system_config"
  cmp -s "$kept/Config.ini" "$work/home/.config/vantrik/Config.ini" || fail "the upgrade changed the user's Config.ini"
  cmp -s "$kept/HKEY_CURRENT_USER.reg" "$work/registry/HKEY_CURRENT_USER.reg" ||
    fail "the upgrade changed the user's registry"
  check_registration
  check_shell
  say "upgrade to $new: settings, registry and registration kept"
}

check_removed() {
  local p clsid="$1" cat path
  # Left with its configuration files (vantrik's conffile, telvoq's purge step) or, with
  # nothing to keep, gone.
  for p in "${all_packages[@]}"; do
    case "$(package_state "$p")" in "rc " | "" | "un ") ;; *) fail "$p is '$(package_state "$p")' after remove" ;; esac
  done
  ! machine_reg query "HKCR\\$progid" >/dev/null 2>&1 || fail "remove left $progid registered"
  ! machine_reg query "HKCR\\CLSID\\$clsid" >/dev/null 2>&1 || fail "remove left the class $clsid"
  for cat in $(categories); do
    machine_reg query "HKCR\\Component Categories\\$cat" >/dev/null ||
      fail "remove took the category $cat, which unregistration keeps"
  done
  [ -e "$system_config" ] || fail "remove took the conffile $system_config"
  [ -e "$service_config" ] || fail "remove took the conffile $service_config"
  while read -r path; do
    [ "$path" = "$system_config" ] || [ "$path" = "$service_config" ] || [ -d "$path" ] ||
      [ ! -e "$path" ] || fail "remove left $path"
  done <"$work/paths"
  say "removed: the class unregistered, its categories and the conffiles $system_config and $service_config kept"
}

check_purged() {
  local path
  [ -z "$(known_packages)" ] || fail "dpkg still knows $(known_packages | xargs) after purge"
  while read -r path; do
    grep -qxF "$path" "$work/paths.before" || [ ! -e "$path" ] || fail "purge left $path"
  done <"$work/paths"
  [ ! -e /var/lib/vantrik ] || { find /var/lib/vantrik >&2; fail "purge left /var/lib/vantrik"; }
  [ ! -e /etc/xdg/vantrik ] || fail "purge left /etc/xdg/vantrik"
  [ ! -e /var/lib/vantrikd ] && [ ! -e /var/log/vantrikd ] && [ ! -e /etc/vantrik ] ||
    fail "purge left the service's state, logs or settings"
  [ -s "$work/registry/HKEY_CURRENT_USER.reg" ] && [ -s "$work/home/.config/vantrik/Config.ini" ] ||
    fail "purge touched the user's own files"
  say "purged: nothing of the packages is left, the user's own files are"
}

# The machine's store shared with another module: one of its classes implements the same
# safe-for-scripting category and it registered the category too. Purging telvoq takes only
# what telvoq wrote.
check_shared_store() {
  local other='{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}' first second
  first="$(categories | head -n 1)"
  second="$(categories | sed -n 2p)"
  machine_reg add "HKCR\\Other.Widget.1\\CLSID" /ve /d "$other" /f >/dev/null
  machine_reg add "HKCR\\CLSID\\$other\\InprocServer32" /ve /d /opt/other/widget.so /f >/dev/null
  machine_reg add "HKCR\\CLSID\\$other\\Implemented Categories\\$first" /f >/dev/null
  machine_reg add "HKCR\\Component Categories\\$first" /v 409 /d "Controls that are safely scriptable" /f >/dev/null
  local before="$work/shared-before.reg"
  cp "$machine_store/HKEY_CLASSES_ROOT.reg" "$before"

  install_packages "$PWD"/build/packages/telvoq_*.deb
  check_registration
  remove_packages purge telvoq
  machine_reg query "HKCR\\Other.Widget.1\\CLSID" /ve | grep -qF "$other" || fail "purge took the other module's ProgID"
  machine_reg query "HKCR\\CLSID\\$other\\Implemented Categories\\$first" >/dev/null ||
    fail "purge took the other module's class"
  machine_reg query "HKCR\\Component Categories\\$first" /v 409 >/dev/null ||
    fail "purge took the category $first, which the other module's class implements"
  ! machine_reg query "HKCR\\Component Categories\\$second" >/dev/null 2>&1 ||
    fail "purge left the category $second, which only telvoq used"
  ! machine_reg query "HKCR\\$progid" >/dev/null 2>&1 || fail "purge left $progid"
  cmp -s "$before" "$machine_store/HKEY_CLASSES_ROOT.reg" ||
    { diff "$before" "$machine_store/HKEY_CLASSES_ROOT.reg" >&2; fail "the shared store is not as it was before telvoq"; }
  say "shared store: purge took telvoq's entries and left the other module's, category $first included"
  $SUDO rm -rf /var/lib/vantrik
}

# Each package's README and the guides of those who use what it installs, and a man page for
# every program it puts on the PATH.
check_guides() {
  local package guide program
  for package in "${all_packages[@]}"; do
    [ -f "/usr/share/doc/$package/README.md" ] || fail "$package has no README under /usr/share/doc"
  done
  for guide in supervisor agent administrator board-protocol; do
    [ -f "/usr/share/doc/vantrik/docs/$guide.md" ] || fail "vantrik has no guide $guide.md"
  done
  [ -f /usr/share/doc/telvoq-dev/docs/embedding.md ] || fail "telvoq-dev has no guide embedding.md"
  for package in "${all_packages[@]}"; do
    for program in $(dpkg -L "$package" | grep '^/usr/bin/'); do
      [ -f "/usr/share/man/man1/$(basename "$program").1.gz" ] || fail "$program has no man page"
    done
  done
  say "guides and man pages in place"
}
