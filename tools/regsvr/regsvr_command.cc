/*
 * Carries out one regsvr run: it parses the switches and the module name, turns the name into an
 * absolute path when the file exists, opens the module with component::Library, looks up
 * DllRegisterServer or DllUnregisterServer, and calls it with no arguments. Each step that fails
 * ends the run with exit code 1. Unless /s was given, a failure also prints a message naming the
 * module as typed on the error stream, with the result code of a failed call shown through
 * FormatResult. A usage error prints the usage text on the error stream even with /s.
 */
#include "regsvr_command.h"

#include <limits.h>
#include <stdlib.h>

#include <string>

#include "entry_points.h"
#include "module_loader.h"
#include "result.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

const char kUsage[] =
    "Usage: regsvr [/u] [/s] MODULE\n"
    "       regsvr /?  (or --help)\n"
    "\n"
    "  Registers a component module in HKEY_CLASSES_ROOT of the registry store,\n"
    "  or unregisters it.\n"
    "\n"
    "  /u   unregister (DllUnregisterServer) instead of register\n"
    "  /s   silent: print nothing, the exit code alone tells (0 done, 1 failed)\n";

struct Options {
  bool unregister = false;
  bool silent = false;
  bool help = false;
  std::string module;
};

// Only the switch names themselves are switches, so that an absolute path such as /opt/x.so
// is taken as the module.
bool ParseArgs(int argc, char** argv, Options* o) {
  // Switches may come before or after the module, in any order, and may repeat; e.g. "x.so /u /s"
  // unregisters silently.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "/?" || arg == "-?" || arg == "--help") {
      o->help = true;
    } else if (arg == "/u" || arg == "/U" || arg == "-u") {
      o->unregister = true;
    } else if (arg == "/s" || arg == "/S" || arg == "-s") {
      o->silent = true;
    } else if (o->module.empty() && !arg.empty()) {
      o->module = arg;
    } else {
      return false;
    }
  }
  // Help needs no module. Without help, a missing module is a usage error, e.g. "regsvr /s" alone
  // prints the usage.
  return o->help || !o->module.empty();
}

// An existing file is loaded by its absolute path: the module records the path it was loaded
// from, and a bare file name must mean the one in the current directory.
std::string LoadPath(const std::string& module) {
  char resolved[PATH_MAX];
  // realpath fails for a file that does not exist, and the name as given then goes to the loader
  // unchanged.
  return realpath(module.c_str(), resolved) != nullptr ? std::string(resolved) : module;
}

}  // namespace

int RunRegsvr(int argc, char** argv, std::ostream& out, std::ostream& err) {
  Options o;
  if (!ParseArgs(argc, argv, &o)) {
    err << kUsage;
    return kFailure;
  }
  if (o.help) {
    out << kUsage;
    return kSuccess;
  }
  // /u only picks the entry name; the load, lookup and call that follow are the same either way.
  const char* entry = o.unregister ? component::kDllUnregisterServer : component::kDllRegisterServer;
  std::string path = LoadPath(o.module);

  component::Library library;
  std::string why;
  // Open fills `why` on failure, and it is printed on a line of its own after the module name.
  if (component::Failed(library.Open(path, &why))) {
    if (!o.silent) err << "The module \"" << o.module << "\" failed to load.\n" << why << "\n";
    return kFailure;
  }
  // The symbol is taken as a function with no parameters returning HRESULT, and it is called only
  // after the null check below.
  auto fn = reinterpret_cast<component::HRESULT (*)()>(library.Symbol(entry));
  if (fn == nullptr) {
    if (!o.silent)
      err << "The module \"" << o.module << "\" was loaded but the entry point " << entry
          << " was not found.\n";
    return kFailure;
  }
  component::HRESULT hr = fn();
  if (component::Failed(hr)) {
    if (!o.silent)
      err << "The module \"" << o.module << "\" was loaded but the call to " << entry
          << " failed with error code " << component::FormatResult(hr) << ".\n";
    return kFailure;
  }
  // The success line names the resolved path rather than the name as typed.
  if (!o.silent) out << entry << " in " << path << " succeeded.\n";
  return kSuccess;
}
