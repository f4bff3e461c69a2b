# CPack: one Debian package per component, named and described here; their files come from
# the install() rules of the build and of packaging/CMakeLists.txt.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VANTRIK_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Installed under a staging DESTDIR, so that /etc and the .pc file's prefix come out as the
# installed system has them.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vantrik telvoq telvoq_dev vantrikd vantrik_demo)
# The relations between the packages, which name their version, and the checks of the prefix
# and the changelog are made when cpack runs.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cpack_project.cmake.in
               ${CMAKE_CURRENT_BINARY_DIR}/cpack_project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_project.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Each package: its name, relations (those to each other in cpack_project.cmake.in), control
# files, and its description - the synopsis, then the long text, which CPack indents as
# Debian wants.
set(CPACK_DEBIAN_VANTRIK_PACKAGE_NAME vantrik)
# The sound libraries are opened when the first sound plays, so dpkg-shlibdeps does not see
# them: they are named here; so is the desk's history store (SQLite), which dpkg-shlibdeps
# finds as well, so that the package's relations read whole here.
set(CPACK_DEBIAN_VANTRIK_PACKAGE_DEPENDS "fonts-nanum, qt6-translations-l10n, libsndfile1, libasound2, libsqlite3-0")
set(CPACK_DEBIAN_VANTRIK_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/vantrik/conffiles)
set(CPACK_DEBIAN_VANTRIK_DESCRIPTION "call centre supervisor's monitoring console and agent desk
Vantrik shows every CTI and IVR channel of the switch as a coloured tile,
polled from the channel-status server; every agent as a tile pushed by the
CTI server through the hosted control Telvoq; the waiting customers, ready
and logged-in agents; and today's call counts from the CTI system's
database.

The agent desk vantrik-agent is the program agents work in: their state
in the console's colours, who calls, answer, hold, transfer, conference
and a dial pad, through the same control.")

set(CPACK_DEBIAN_TELVOQ_PACKAGE_NAME telvoq)
set(CPACK_DEBIAN_TELVOQ_PACKAGE_DEPENDS "libsndfile1, libasound2")
set(CPACK_DEBIAN_TELVOQ_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_BINARY_DIR}/telvoq/postinst
    ${CMAKE_CURRENT_BINARY_DIR}/telvoq/prerm
    ${CMAKE_CURRENT_BINARY_DIR}/telvoq/postrm)
set(CPACK_DEBIAN_TELVOQ_DESCRIPTION "CTI client control for agent and supervisor programs
Telvoq logs an agent or an administrator in to the CTI server, answers,
holds, transfers and dials, turns the server's events into events of the
control and answers queries for agent lists and queue figures.

The module is registered for every user of the machine on installation.
This package also holds the registry command reg, the module registration
tool regsvr, the command-line host telvoq-shell and the log viewer logview.")

set(CPACK_DEBIAN_TELVOQ_DEV_PACKAGE_NAME telvoq-dev)
set(CPACK_DEBIAN_TELVOQ_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TELVOQ_DEV_DESCRIPTION "development files for hosting the control Telvoq
The component layer a program links to create the registered control Telvoq
by its ProgID or class ID, call its members, receive its events and pump
its window, with the registry store under it: headers, static libraries
and the pkg-config file telvoq.pc.")

set(CPACK_DEBIAN_VANTRIKD_PACKAGE_NAME vantrikd)
set(CPACK_DEBIAN_VANTRIKD_PACKAGE_SECTION net)
set(CPACK_DEBIAN_VANTRIKD_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_BINARY_DIR}/vantrikd/conffiles
    ${CMAKE_CURRENT_BINARY_DIR}/vantrikd/postinst
    ${CMAKE_CURRENT_BINARY_DIR}/vantrikd/prerm
    ${CMAKE_CURRENT_BINARY_DIR}/vantrikd/postrm)
set(CPACK_DEBIAN_VANTRIKD_DESCRIPTION "call centre's live picture and web board as a service
vantrikd runs the channel polls, the statistics query and the administrator's
monitoring session of the console Vantrik with no window and no display, and
serves the web board to wall screens and browsers, so that the board stays
live when every console is closed; /healthz and /metrics tell a monitoring
system how its sources fare.

The systemd unit vantrikd.service is installed disabled: sign the service in
with an administrator account of its own, then enable it.")

set(CPACK_DEBIAN_VANTRIK_DEMO_PACKAGE_NAME vantrik-demo)
set(CPACK_DEBIAN_VANTRIK_DEMO_PACKAGE_RECOMMENDS "xvfb")
set(CPACK_DEBIAN_VANTRIK_DEMO_PACKAGE_SUGGESTS "x11-apps, imagemagick")
set(CPACK_DEBIAN_VANTRIK_DEMO_DESCRIPTION "simulated call centre for the console Vantrik
The CTI server simulator cti-sim, the channel-status simulator chanstat-sim,
the CTI system's database fixtures and the demo command vantrik-demo, which
starts them with a private MariaDB server and opens the installed console
against them.")

include(CPack)
