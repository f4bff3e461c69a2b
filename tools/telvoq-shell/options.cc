/*
 * Holds the shell's usage text and parses its command line into Options. An argument is either
 * --help or -h, or one of --progid, --clsid and --script in the form "--name VALUE" or
 * "--name=VALUE", which TakeValue recognizes and extracts; anything else is an error. --progid and
 * --clsid share one slot, so only one of them may appear, and only once. A class ID must start
 * with a brace and parse as a GUID, and a ProgID must not start with a brace. *options is written
 * only when the whole command line parses.
 */
#include "options.h"

#include <string_view>

#include "guid.h"

namespace shell {

const char kUsage[] =
    "Usage: telvoq-shell [--progid ID | --clsid {GUID}] [--script FILE]\n"
    "\n"
    "Creates a control through the registry store ($VANTRIK_REGISTRY_DIR, where regsvr\n"
    "registers modules), by ProgID (default KAVLONCLIENT.KavlonClientCtrl.1) or class ID,\n"
    "shows it so that its timers run, pumps its messages and carries out commands, one per\n"
    "line, read from standard input or from FILE. Events are printed while the shell waits\n"
    "for input, too.\n"
    "\n"
    "Commands (command words in any letter case, member names as automation finds them):\n"
    "  set NAME VALUE        set a property; prints nothing\n"
    "  get NAME              print a property: NAME = VALUE\n"
    "  call NAME [ARG ...]   call a method: NAME = VALUE, or \"NAME =\" when it returns nothing\n"
    "  wait EVENT [SECONDS]  pump until EVENT is fired (default 10 s); on time-out prints\n"
    "                        \"timeout EVENT\". EVENT fired since the previous wait for EVENT\n"
    "                        returned (or since the start) counts at once, so a firing by an\n"
    "                        earlier call or between commands is not missed\n"
    "  pump SECONDS          pump messages for that long\n"
    "  members               the type information: \"DISPID SIGNATURE\" per member, then the\n"
    "                        events as \"DISPID event NAME(TYPE PARAM, ...)\"\n"
    "  quit                  leave (so does the end of the input)\n"
    "  # ...                 a comment; empty lines are ignored too\n"
    "SECONDS is a decimal number, fractions allowed (0.5); with 0, what is already queued\n"
    "is delivered once and wait answers at once.\n"
    "\n"
    "Values are converted to the type the type information gives: bool takes true, false,\n"
    "1 or 0; short and long take decimal numbers within their range; text is taken as typed.\n"
    "Texts are UTF-8 here and UTF-16 for the control. Values print alike in results and\n"
    "events: texts in double quotes, booleans true/false, numbers in decimal.\n"
    "\n"
    "Words are separated by blanks. A word in double quotes may hold blanks; inside it \\\" is\n"
    "a double quote, \\\\ a backslash, \\n \\r \\t control characters, \\xHH an ASCII character,\n"
    "and any other backslash is an error. \"\" is an empty text. Outside quotes a backslash is\n"
    "an ordinary character. Printed texts use the same escapes.\n"
    "\n"
    "Output (standard output, one line each, in the order things happen):\n"
    "  event NAME(ARG, ...)      every event of the control, when it is fired (also during\n"
    "                            a call that fires it at once)\n"
    "  dialog \"TITLE\": \"TEXT\"    a modal dialog of the control, answered at once\n"
    "  error: WHAT               a line that could not be carried out; the shell goes on,\n"
    "                            but a script stops with exit code 2\n"
    "Failures to start (options, script file, control) go to standard error, and so does\n"
    "whatever the control's libraries print themselves (console log lines).\n"
    "\n"
    "Options:\n"
    "  --progid ID       create the control by ProgID\n"
    "  --clsid {GUID}    create the control by class ID\n"
    "  --script FILE     read the commands from FILE instead of standard input\n"
    "  --help            this text\n"
    "\n"
    "Exit codes: 0 quit or end of input; 1 bad options, unreadable script or no control;\n"
    "2 a bad line in a script; 3 a wait that timed out in a script.\n";

namespace {

// "--name VALUE" or "--name=VALUE"; advances *i past the value.
bool TakeValue(int argc, char** argv, int* i, std::string_view name, std::string* value, bool* matched,
               std::string* error) {
  // Returns false only when the option matches but has no value; *matched tells the caller whether
  // this name applied at all.
  const std::string_view arg = argv[*i];
  *matched = false;
  if (arg == name) {
    *matched = true;
    // E.g. a trailing "--script" with nothing after it.
    if (*i + 1 >= argc) {
      *error = std::string(name) + " needs a value";
      return false;
    }
    *value = argv[++*i];
    return true;
  }
  // The byte after the name must be '=', so "--scriptx" is not taken for --script. "--script="
  // yields an empty value, which the caller rejects.
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    *matched = true;
    *value = std::string(arg.substr(name.size() + 1));
    return true;
  }
  // Not this option: true with *matched false, so the caller tries the next name.
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  Options o;
  // Set by the first --progid or --clsid, so any second one is refused.
  bool named = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help does not stop the parse, so a bad argument later on still fails.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    std::string value;
    bool matched = false;
    // TakeValue may advance i past a value word, so the outer loop resumes after it.
    for (const char* name : {"--progid", "--clsid", "--script"}) {
      if (!TakeValue(argc, argv, &i, name, &value, &matched, error)) return false;
      if (!matched) continue;
      const std::string_view n = name;
      if (n == "--script") {
        // Catches both "--script=" and an empty word after --script.
        if (value.empty()) {
          *error = "--script needs a file name";
          return false;
        }
        o.script = value;
      } else {
        // Even the same option twice, e.g. "--progid A --progid B", is refused.
        if (named) {
          *error = "give one control: --progid or --clsid, once";
          return false;
        }
        component::Guid clsid;
        // The brace check runs before ParseGuid, so a GUID without braces is refused whatever
        // ParseGuid would accept.
        if (n == "--clsid" && (value.empty() || value.front() != '{' || !component::ParseGuid(value, &clsid))) {
          *error = "not a class ID in braces: " + value;
          return false;
        }
        // A value starting with a brace is taken for a class ID given to the wrong option.
        if (n == "--progid" && (value.empty() || value.front() == '{')) {
          *error = "not a ProgID: " + value + " (a class ID goes with --clsid)";
          return false;
        }
        named = true;
        o.control = value;
      }
      // The first name that matches ends the search, so an argument counts for one option at most.
      break;
    }
    // No name matched: an unknown argument, such as "-x" or a bare word.
    if (!matched) {
      *error = "unknown argument: " + std::string(arg);
      return false;
    }
  }
  *options = std::move(o);
  return true;
}

}  // namespace shell
