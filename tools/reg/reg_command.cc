/*
 * Implements the `reg` command-line tool. RunRegCommand parses the arguments, prints help or a
 * syntax hint, and otherwise hands off to one of five operations (add, query, delete, export,
 * import), each of which returns 0 or 1 as the exit code. Every operation writes through the Io
 * bundle of streams and reads its Yes/No answers from that bundle's input stream, so a caller can
 * pass string streams instead of the terminal. Key arguments are split into a root and a sub-key.
 * Names and string data are converted from UTF-8 to CP949 before they reach the platform registry
 * calls, and StoreError turns store return codes into messages. OpenKey closes every handle it
 * opened when it leaves scope, whichever return path is taken.
 */
#include "reg_command.h"

#include <sys/stat.h>

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "codepage.h"
#include "reg_args.h"
#include "reg_names.h"
#include "reg_show.h"
#include "registry.h"

namespace {

using platform::RegValue;

// Exit codes returned by every operation and by RunRegCommand; the main usage text promises
// exactly these two values.
constexpr int kSuccess = 0;
constexpr int kFailure = 1;

// Fixed messages. kNotFound goes to the error stream through StoreError for both a missing key and
// a key deleted underneath the caller.
const char kDone[] = "The operation completed successfully.\n";
const char kCancelled[] = "The operation was cancelled.\n";
const char kNotFound[] = "ERROR: The system was unable to find the specified registry key or value.\n";

// Printed for a bare help request. The per-operation texts below are chosen by UsageOf, which is
// also how an operation name is recognised at all.
const char kMainUsage[] =
    "REG Operation [Parameter List]\n"
    "\n"
    "  Operation  [ QUERY | ADD | DELETE | EXPORT | IMPORT ]\n"
    "\n"
    "Return code: 0 - successful, 1 - failed\n"
    "\n"
    "For help on one operation:\n"
    "  REG Operation /?     (or --help)\n"
    "\n"
    "Keys are written ROOTKEY\\SubKey, ROOTKEY being HKCU, HKLM or HKCR (or\n"
    "HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT).\n";

const char kAddUsage[] =
    "REG ADD KeyName [/v ValueName | /ve] [/t Type] [/d Data] [/f]\n"
    "\n"
    "  /v   name of the value to add\n"
    "  /ve  the default value (no name)\n"
    "  /t   REG_SZ (the default) or REG_DWORD\n"
    "  /d   the data; a REG_DWORD in decimal or 0x hex, up to 0xffffffff\n"
    "  /f   overwrite an existing value without asking\n"
    "\n"
    "Without /v, /ve, /t or /d only the key is created.\n"
    "Example: REG ADD HKCU\\SOFTWARE\\VX260\\MANAGER /v AGENT_ID /d 1001\n";

const char kQueryUsage[] =
    "REG QUERY KeyName [/v ValueName | /ve] [/s]\n"
    "\n"
    "  /v   show only this value\n"
    "  /ve  show only the default value\n"
    "  /s   include every sub-key below KeyName\n"
    "\n"
    "Example: REG QUERY HKCU\\SOFTWARE\\VX260 /s\n";

const char kDeleteUsage[] =
    "REG DELETE KeyName [/v ValueName | /ve | /va] [/f]\n"
    "\n"
    "  /v   delete this value\n"
    "  /ve  delete the default value\n"
    "  /va  delete every value of the key, keeping its sub-keys\n"
    "  /f   delete without asking\n"
    "\n"
    "Without /v, /ve or /va the key is deleted with everything below it.\n";

const char kExportUsage[] =
    "REG EXPORT KeyName FileName [/y]\n"
    "\n"
    "  Writes the key and its sub-keys to FileName in the .reg format.\n"
    "  /y   overwrite FileName without asking\n";

const char kImportUsage[] =
    "REG IMPORT FileName\n"
    "\n"
    "  Merges a .reg file (UTF-8, or UTF-16 with its byte-order mark) into the registry.\n"
    "  Lines that cannot be understood are skipped, each with a warning.\n";

// Holds references only, so an Io must not outlive the streams passed to RunRegCommand, and every
// copy writes to the same streams.
struct Io {
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
};

// Maps a lowercase operation name to its usage text. A null result marks the operation as unknown,
// which both RunRegCommand and SyntaxError rely on; for example, "ADD" is not matched here.
const char* UsageOf(const std::string& op) {
  if (op == "add") return kAddUsage;
  if (op == "query") return kQueryUsage;
  if (op == "delete") return kDeleteUsage;
  if (op == "export") return kExportUsage;
  if (op == "import") return kImportUsage;
  return nullptr;
}

// Upper-cases ASCII only, so bytes outside a–z, including UTF-8 lead bytes, pass through
// unchanged. For example, "reg_dword" becomes "REG_DWORD".
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Always returns kFailure. A known operation gets its own hint, e.g. "add" yields Type "REG ADD
// /?" for usage.; an empty or unknown operation gets the general hint.
int SyntaxError(const Io& io, const std::string& op) {
  io.err << "ERROR: Invalid syntax.\n";
  if (UsageOf(op) != nullptr)
    io.err << "Type \"REG " << Upper(op) << " /?\" for usage.\n";
  else
    io.err << "Type \"REG /?\" for usage.\n";
  return kFailure;
}

// Returns kFailure so that callers can return its result directly after reporting.
int Fail(const Io& io, const std::string& message) {
  io.err << "ERROR: " << message << "\n";
  return kFailure;
}

// The message for a store result other than success.
int StoreError(const Io& io, long rc) {
  // Access denial names the registry directory because it comes from the files there. Any code not
  // listed is printed in decimal so that it is not lost.
  switch (rc) {
    case platform::kRegNotFound:
    case platform::kRegKeyDeleted:
      io.err << kNotFound;
      return kFailure;
    case platform::kRegBadPathname:
      return Fail(io, "Invalid key name.");
    case platform::kRegInvalidParameter:
      return Fail(io, "Invalid key or value name.");
    case platform::kRegAccessDenied:
      return Fail(io, "Access is denied: the registry files in " + platform::RegistryDirectory() +
                          " cannot be read or written.");
    default:
      return Fail(io, "The registry call failed with code " + std::to_string(rc) + ".");
  }
}

// Asks on the terminal; only "y" or "yes" goes ahead, and end of input does not.
bool Confirm(const Io& io, const std::string& question) {
  // Flushing shows the question before getline blocks on the input.
  io.out << question << std::flush;
  std::string answer;
  if (!std::getline(io.in, answer)) {
    // At end of input no line was typed, so this newline keeps the following cancellation message
    // off the prompt line.
    io.out << "\n";
    return false;
  }
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  while (!answer.empty() && answer.front() == ' ') answer.erase(0, 1);
  // Only ASCII letters are lowered. After the trimming above, " YES \r" becomes "yes" and is
  // accepted, while "", "n" or "maybe" declines.
  for (char& c : answer)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return answer == "y" || answer == "yes";
}

// A declined prompt counts as failure, so the process exits with 1 even though nothing went wrong.
int Cancelled(const Io& io) {
  io.out << kCancelled;
  return kFailure;
}

// Returns false when the UTF-8 text has no CP949 form, e.g. an emoji; each caller turns that into
// its own error message.
bool ToCp949(const std::string& utf8, std::string* cp949) {
  return platform::Utf8ToCp949(utf8, cp949);
}

// Closes the handle on every way out.
class OpenKey {
 public:
  OpenKey() = default;
  // Copying is removed so that two objects never close the same handle.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() {
    if (key_ != nullptr) platform::RegCloseKey(key_);
  }
  // Both Open and Create return the store's status code rather than a bool. Open needs the key to
  // exist, while Create also makes missing keys along the path and succeeds on an existing key.
  long Open(const RegKeyArg& k) { return platform::RegOpenKey(k.root, k.sub_key.c_str(), &key_); }
  long Create(const RegKeyArg& k) {
    return platform::RegCreateKey(k.root, k.sub_key.c_str(), &key_, nullptr);
  }
  // The handle stays owned by this object and is closed in the destructor, so a caller must not
  // close it or keep it past this object's scope.
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Turns the KEY argument into a root and sub-key, or reports why not.
bool KeyFromArg(const Io& io, const std::string& arg, RegKeyArg* key, int* exit_code) {
  // The final return below covers a result value outside the three cases. On failure the exit code
  // is set so that the caller can return it unchanged.
  switch (ParseKeyArg(arg, key)) {
    case KeyArgResult::kOk: return true;
    case KeyArgResult::kBadRoot: *exit_code = Fail(io, "Invalid key name."); return false;
    case KeyArgResult::kNotCp949:
      *exit_code = Fail(io, "The key name cannot be written in the CP949 code page.");
      return false;
  }
  return false;
}

// The value named by /v or /ve, in CP949.
bool ValueNameFromArgs(const Io& io, const RegArgs& args, std::string* name, int* exit_code) {
  // Cleared first because an empty name is how the default value is addressed. It stays empty for
  // /ve, which does not set has_value_name.
  name->clear();
  if (!args.has_value_name) return true;
  if (ToCp949(args.value_name, name)) return true;
  *exit_code = Fail(io, "The value name cannot be written in the CP949 code page.");
  return false;
}

// Accepts decimal, or hex after 0x/0X, up to 4294967295, and writes the result as four bytes.
// Signs, spaces and empty text are refused.
bool ParseDword(const std::string& text, std::string* bytes) {
  if (text.empty()) return false;
  // The prefix counts as hex only when a digit follows it, so "0x" is read as decimal and fails on
  // the 'x'.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  unsigned long long n = 0;
  for (size_t i = hex ? 2 : 0; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    n = n * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    // Checked after every digit, so the 64-bit accumulator can never wrap. For example,
    // "4294967296" fails on its last digit, and a run of nines fails on its tenth.
    if (n > 0xFFFFFFFFull) return false;
  }
  bytes->clear();
  // Least significant byte first: 0x1F gives 1F 00 00 00, and 5060 gives C4 13 00 00.
  for (int k = 0; k < 4; ++k) bytes->push_back(static_cast<char>((n >> (8 * k)) & 0xFF));
  return true;
}

// A key deeper than the store allows is refused by name before anything is written.
int TooDeep(const Io& io, const std::string& arg, const RegKeyArg& k) {
  // Returns kSuccess when the depth is within the limit, so callers test for any other value.
  std::string_view path = k.sub_key;
  // A single trailing backslash is dropped so that it does not count as an extra level.
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  size_t depth = platform::RegKeyDepth(path);
  if (depth <= platform::kRegMaxKeyDepth) return kSuccess;
  // The key is quoted as typed, cut to 100 characters plus "...", so a very deep key does not
  // flood the error stream.
  std::string shown = arg.size() > 100 ? arg.substr(0, 100) + "..." : arg;
  return Fail(io, "The key " + shown + " is " + std::to_string(depth) +
                      " levels deep; a key may lie at most " +
                      std::to_string(platform::kRegMaxKeyDepth) + " levels below its root.");
}

// --- operations -------------------------------------------------------------------------------

int Add(const Io& io, const RegArgs& args) {
  // /va means nothing for add and is refused as syntax, as is any count of positional arguments
  // other than one.
  if (args.positional.size() != 1 || args.all_values) return SyntaxError(io, "add");
  RegKeyArg k;
  int code = kFailure;
  if (!KeyFromArg(io, args.positional[0], &k, &code)) return code;
  std::string name;
  if (!ValueNameFromArgs(io, args, &name, &code)) return code;
  // Any of /v, /ve, /t or /d means a value is written; with none of them, only the key is created.
  bool sets_value = args.has_value_name || args.default_value || args.has_type || args.has_data;

  unsigned long type = platform::kRegSz;
  std::string data;
  if (args.has_type) {
    std::string t = Upper(args.type);
    if (t == "REG_DWORD") type = platform::kRegDword;
    else if (t != "REG_SZ") return Fail(io, "Unsupported type " + args.type + "; use REG_SZ or REG_DWORD.");
  }
  // /t REG_DWORD without /d parses "0" and stores zero.
  if (type == platform::kRegDword) {
    if (!ParseDword(args.has_data ? args.data : "0", &data))
      return Fail(io, "Invalid DWORD data \"" + args.data +
                          "\": give a number from 0 to 4294967295, in decimal or 0x hex.");
  } else {
    if (!ToCp949(args.data, &data))
      return Fail(io, "The data cannot be written in the CP949 code page.");
    // String data is stored with a terminating NUL, so "new" becomes four stored bytes. Conversion
    // happens before any key is created, so unconvertible data leaves the store untouched.
    data.push_back('\0');
  }

  // The question is asked only when both the key and the value already exist. A failure to open is
  // not reported here, because Create below reports its own errors.
  if (sets_value && !args.force) {
    OpenKey existing;
    if (existing.Open(k) == platform::kRegOk &&
        platform::RegQueryValue(existing.get(), name.c_str(), nullptr, nullptr, nullptr) ==
            platform::kRegOk) {
      // The prompt echoes the name as typed, so "/v name" asks about "name" even when the stored
      // value is spelled "Name".
      std::string shown = name.empty() ? "(Default)" : args.value_name;
      if (!Confirm(io, "Value " + shown + " exists, overwrite(Yes/No)? ")) return Cancelled(io);
    }
  }
  // The depth check runs before Create, so nothing is written for a key that is too deep.
  if (int rc = TooDeep(io, args.positional[0], k); rc != kSuccess) return rc;
  OpenKey key;
  if (long rc = key.Create(k); rc != platform::kRegOk) return StoreError(io, rc);
  if (sets_value) {
    // The size includes the NUL appended for REG_SZ data.
    long rc = platform::RegSetValue(key.get(), name.c_str(), type, data.data(),
                                    static_cast<unsigned long>(data.size()));
    if (rc != platform::kRegOk) return StoreError(io, rc);
  }
  io.out << kDone;
  return kSuccess;
}

// Four-space indent and four-space separators, e.g. "    Port    REG_DWORD    0x13c4".
void ShowRow(const Io& io, const RegValue& v) {
  io.out << "    " << RegShowName(v.name) << "    " << RegTypeName(v.type) << "    "
         << RegShowData(v) << "\n";
}

// Yields the full path of the open handle, with the root written out in full, converted for the
// terminal.
std::string PathOf(HKEY key) {
  std::string path;
  platform::RegKeyPath(key, &path);
  return RegToTerminal(path);
}

// Shows `key` and, with `recurse`, every key below it. With `only` set, shows just that
// value, and only the keys that hold it. Adds the values shown to *matches.
long QueryTree(const Io& io, HKEY key, bool recurse, const std::string* only, int* matches) {
  // Both lists are read before anything is printed, so a failing enumeration returns before this
  // key produces any output.
  std::vector<RegValue> values;
  if (long rc = platform::RegEnumValues(key, &values); rc != platform::kRegOk) return rc;
  std::vector<std::string> children;
  if (long rc = platform::RegEnumKeys(key, &children); rc != platform::kRegOk) return rc;
  // The rows point into values, which stays alive for the whole call.
  std::vector<const RegValue*> rows;
  for (const RegValue& v : values)
    if (only == nullptr || platform::RegNamesEqual(v.name, *only)) rows.push_back(&v);
  std::string path = PathOf(key);
  // In a single-value search, a key without that value prints no header, so a /s search lists only
  // the keys that match.
  if (only == nullptr || !rows.empty()) {
    io.out << "\n" << path << "\n";
    for (const RegValue* v : rows) ShowRow(io, *v);
  }
  *matches += static_cast<int>(rows.size());
  // Without recursion, the direct children are listed as full paths after a blank line, but only
  // when not searching for one value.
  if (!recurse) {
    if (only == nullptr && !children.empty()) {
      io.out << "\n";
      for (const std::string& c : children) io.out << path << "\\" << RegToTerminal(c) << "\n";
    }
    return platform::kRegOk;
  }
  // Depth-first: each child's block, and everything below it, follows its parent's block before
  // the next sibling is printed.
  for (const std::string& c : children) {
    OpenKey child;
    long rc = child.Open(RegKeyArg{key, c});
    if (rc == platform::kRegNotFound) continue;  // deleted while we walked
    if (rc != platform::kRegOk) return rc;
    // The first error stops the whole walk and is passed up, while output already printed stays.
    if (long sub = QueryTree(io, child.get(), true, only, matches); sub != platform::kRegOk)
      return sub;
  }
  return platform::kRegOk;
}

int Query(const Io& io, const RegArgs& args) {
  if (args.positional.size() != 1 || args.all_values) return SyntaxError(io, "query");
  RegKeyArg k;
  int code = kFailure;
  if (!KeyFromArg(io, args.positional[0], &k, &code)) return code;
  std::string name;
  if (!ValueNameFromArgs(io, args, &name, &code)) return code;
  bool one_value = args.has_value_name || args.default_value;
  OpenKey key;
  if (long rc = key.Open(k); rc != platform::kRegOk) return StoreError(io, rc);
  int matches = 0;
  // The name is passed only for /v or /ve; a null pointer means every value is shown.
  long rc = QueryTree(io, key.get(), args.recurse, one_value ? &name : nullptr, &matches);
  if (rc != platform::kRegOk) return StoreError(io, rc);
  // Finding no match counts as not found even when the key exists, e.g. /ve on a key without a
  // default value.
  if (one_value && matches == 0) return StoreError(io, platform::kRegNotFound);
  // The summary line appears only for a /s search for one value.
  if (one_value && args.recurse) io.out << "\nEnd of search: " << matches << " match(es) found.\n";
  return kSuccess;
}

int Delete(const Io& io, const RegArgs& args) {
  if (args.positional.size() != 1) return SyntaxError(io, "delete");
  const std::string& shown_key = args.positional[0];
  RegKeyArg k;
  int code = kFailure;
  if (!KeyFromArg(io, shown_key, &k, &code)) return code;
  std::string name;
  if (!ValueNameFromArgs(io, args, &name, &code)) return code;
  bool one_value = args.has_value_name || args.default_value;
  // The root refusal applies only to deleting a whole key, so /v, /ve or /va against a bare root
  // such as HKCU goes ahead.
  if (!one_value && !args.all_values && k.sub_key.empty())
    return Fail(io, "A root key cannot be deleted.");
  OpenKey key;
  // Opening first reports a missing key before any question is asked.
  if (long rc = key.Open(k); rc != platform::kRegOk) return StoreError(io, rc);

  if (one_value) {
    // The value's existence is checked before asking, so a missing value gives not-found without a
    // prompt.
    long rc = platform::RegQueryValue(key.get(), name.c_str(), nullptr, nullptr, nullptr);
    if (rc != platform::kRegOk) return StoreError(io, rc);
    std::string shown = name.empty() ? "(Default)" : args.value_name;
    if (!args.force && !Confirm(io, "Permanently delete the registry value " + shown + " (Yes/No)? "))
      return Cancelled(io);
    rc = platform::RegDeleteValue(key.get(), name.c_str());
    if (rc != platform::kRegOk) return StoreError(io, rc);
  } else if (args.all_values) {
    // The question comes before the enumeration, so declining reads nothing else from the store.
    if (!args.force &&
        !Confirm(io, "Permanently delete all values under the registry key " + shown_key + " (Yes/No)? "))
      return Cancelled(io);
    std::vector<RegValue> values;
    if (long rc = platform::RegEnumValues(key.get(), &values); rc != platform::kRegOk)
      return StoreError(io, rc);
    for (const RegValue& v : values) {
      long rc = platform::RegDeleteValue(key.get(), v.name.c_str());
      // A value that disappeared between the enumeration and its deletion is skipped instead of
      // failing the run.
      if (rc != platform::kRegOk && rc != platform::kRegNotFound) return StoreError(io, rc);
    }
  } else {
    if (!args.force &&
        !Confirm(io, "Permanently delete the registry key " + shown_key + " (Yes/No)? "))
      return Cancelled(io);
    // Removes the key and everything below it by root and path rather than through the open
    // handle.
    long rc = platform::RegDeleteTree(k.root, k.sub_key.c_str());
    if (rc != platform::kRegOk) return StoreError(io, rc);
  }
  io.out << kDone;
  return kSuccess;
}

int Export(const Io& io, const RegArgs& args) {
  if (args.positional.size() != 2) return SyntaxError(io, "export");
  RegKeyArg k;
  int code = kFailure;
  if (!KeyFromArg(io, args.positional[0], &k, &code)) return code;
  const std::string& file = args.positional[1];
  OpenKey key;
  // The key is opened before the file check, so a missing key fails without a prompt and without
  // creating the file.
  if (long rc = key.Open(k); rc != platform::kRegOk) return StoreError(io, rc);
  struct stat st;
  // stat succeeding means the path exists; any stat failure is treated as a new file.
  if (!args.overwrite_file && stat(file.c_str(), &st) == 0 &&
      !Confirm(io, "File " + file + " already exists. Overwrite (Yes/No)? "))
    return Cancelled(io);
  long rc = platform::RegExportKey(key.get(), file.c_str());
  // Access denial from the export refers to the output file, so it gets a file message instead of
  // the registry-directory one.
  if (rc == platform::kRegAccessDenied) return Fail(io, "Cannot write the file " + file + ".");
  if (rc != platform::kRegOk) return StoreError(io, rc);
  io.out << kDone;
  return kSuccess;
}

int Import(const Io& io, const RegArgs& args) {
  if (args.positional.size() != 1) return SyntaxError(io, "import");
  const std::string& file = args.positional[0];
  int skipped = 0;
  std::vector<std::string> diagnostics;
  long rc = platform::RegImportFile(file.c_str(), &skipped, &diagnostics);
  // Warnings are printed before the result is checked, so they appear even when the import fails.
  for (const std::string& d : diagnostics) io.err << "WARNING: " << file << ": " << d << "\n";
  // Here not-found refers to the import file, not to a key.
  if (rc == platform::kRegNotFound) return Fail(io, "The file " + file + " does not exist.");
  // This code marks a key that was too deep. It has already been named in the warnings, and the
  // other keys have already been merged.
  if (rc == platform::kRegInvalidParameter)
    return Fail(io, "Not every key of " + file + " was imported: a key lies more than " +
                        std::to_string(platform::kRegMaxKeyDepth) +
                        " levels below its root (named above); the rest was imported.");
  if (rc != platform::kRegOk) return StoreError(io, rc);
  io.out << kDone;
  return kSuccess;
}

}  // namespace

int RunRegCommand(int argc, char** argv, std::ostream& out, std::ostream& err, std::istream& in) {
  Io io{out, err, in};
  RegArgs args;
  // The parse result is checked only after help, so a help request still prints its usage
  // alongside otherwise faulty arguments.
  bool parsed = ParseRegArgs(argc, argv, &args);
  const char* usage = UsageOf(args.operation);
  // A help request naming an operation without usage text is a syntax error, e.g. "frobnicate
  // --help" exits with 1.
  if (args.help) {
    // `reg /?`, or `reg OP /?` for a known operation.
    if (args.operation != "/?" && args.operation != "-?" && usage == nullptr)
      return SyntaxError(io, "");
    out << (usage != nullptr ? usage : kMainUsage);
    return kSuccess;
  }
  // An unknown operation gets the general hint; a known one with bad arguments gets its own hint.
  if (!parsed || usage == nullptr) return SyntaxError(io, usage == nullptr ? "" : args.operation);
  if (args.operation == "add") return Add(io, args);
  if (args.operation == "query") return Query(io, args);
  if (args.operation == "delete") return Delete(io, args);
  if (args.operation == "export") return Export(io, args);
  // Import is the only operation left, because a non-null usage text means one of the five names
  // matched.
  return Import(io, args);
}
