// The `reg` command, run in-process through RunRegCommand and, for the end-to-end cases, as
// the built binary in child processes.
#include "reg_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reg_test_dir.h"
#include "registry.h"

namespace {

// The same Korean text in two encodings. The CP949 bytes are what the store must hold after the
// UTF-8 form is given on the command line.
const std::string kAgentUtf8 = "\xEC\x83\x81\xEB\x8B\xB4\xEC\x9B\x90";  // 상담원
const std::string kAgentCp949 = "\xBB\xF3\xB4\xE3\xBF\xF8";
// Copies of the command's messages, so that the tests compare exact output.
const char kDone[] = "The operation completed successfully.\n";
const char kNotFound[] =
    "ERROR: The system was unable to find the specified registry key or value.\n";

// code stays -1 unless RunRegCommand actually ran.
struct Result {
  int code = -1;
  std::string out, err;
};

// The tests use dir_, ReadFile and PathOf for files under the test directory, where the store's
// per-root files such as HKEY_CURRENT_USER.reg can also be read.
class RegCommandTest : public RegTestDir {
 protected:

  // Prepends "reg" as argv[0] and ends argv with a null pointer. The pointers refer into owned,
  // which outlives the call. The input stands in for the terminal, so an empty input means end of
  // input at the first prompt.
  Result Run(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> owned{"reg"};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    std::istringstream in(input);
    Result r;
    r.code = RunRegCommand(static_cast<int>(owned.size()), argv.data(), out, err, in);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  // The stored bytes of a value, or "<missing>".
  std::string Stored(HKEY root, const std::string& sub, const std::string& name) {
    HKEY key = nullptr;
    // A missing key and a missing value both give "<missing>", so tests cannot tell the two apart.
    if (platform::RegOpenKey(root, sub.c_str(), &key) != 0) return "<missing>";
    char buf[512];
    // The size goes in as the buffer capacity and comes back as the stored length, so the result
    // holds the exact bytes, including the NUL of string data.
    unsigned long size = sizeof buf;
    long rc = platform::RegQueryValue(key, name.c_str(), nullptr, buf, &size);
    platform::RegCloseKey(key);
    return rc == 0 ? std::string(buf, size) : "<missing>";
  }

};

TEST_F(RegCommandTest, KoreanTextRoundTripsAndTheFileHoldsUtf8) {
  // The data is given in UTF-8 and must be stored as CP949 plus a NUL.
  Result add = Run({"add", "HKCU\\SOFTWARE\\VX260\\MANAGER", "/v", "AgentName", "/d", kAgentUtf8});
  EXPECT_EQ(add.code, 0) << add.err;
  EXPECT_EQ(add.out, kDone);
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, "SOFTWARE\\VX260\\MANAGER", "AgentName"), kAgentCp949 + '\0');
  // The lower-case root alias, path and value name still find the entry, and the output shows the
  // stored spelling with the value in UTF-8.
  Result query = Run({"query", "hkey_current_user\\software\\vx260\\manager", "/v", "agentname"});
  EXPECT_EQ(query.code, 0) << query.err;
  EXPECT_EQ(query.out, "\nHKEY_CURRENT_USER\\SOFTWARE\\VX260\\MANAGER\n"
                       "    AgentName    REG_SZ    " + kAgentUtf8 + "\n");
  // The store's own file keeps the value in UTF-8, not CP949.
  EXPECT_NE(ReadFile("HKEY_CURRENT_USER.reg").find("\"AgentName\"=\"" + kAgentUtf8 + "\""),
            std::string::npos);
}

TEST_F(RegCommandTest, QueryPrintsValuesThenSubKeys) {
  ASSERT_EQ(Run({"add", "HKLM\\SoftWare\\KavlonClient", "/ve", "/d", "main"}).code, 0);
  ASSERT_EQ(Run({"add", "HKLM\\SoftWare\\KavlonClient", "/v", "MSI_ID", "/d", "M-7"}).code, 0);
  // The DWORD 5060 is shown in hex as 0x13c4 in the listings below, and "reg_dword" in lower case
  // is accepted as a type.
  ASSERT_EQ(Run({"add", "HKLM\\SoftWare\\KavlonClient", "/v", "Port", "/t", "REG_DWORD", "/d", "5060"}).code, 0);
  ASSERT_EQ(Run({"add", "HKLM\\SoftWare\\KavlonClient\\Lines\\One", "/v", "Port", "/t", "reg_dword", "/d", "0x10"}).code, 0);
  // Adding with no value options only creates the key.
  ASSERT_EQ(Run({"add", "HKLM\\SoftWare\\KavlonClient\\Empty"}).code, 0);

  // Without /s only the direct children are listed, so Lines appears but Lines\One does not.
  Result plain = Run({"query", "HKLM\\SoftWare\\KavlonClient"});
  EXPECT_EQ(plain.code, 0);
  EXPECT_EQ(plain.out,
            "\nHKEY_LOCAL_MACHINE\\SoftWare\\KavlonClient\n"
            "    (Default)    REG_SZ    main\n"
            "    MSI_ID    REG_SZ    M-7\n"
            "    Port    REG_DWORD    0x13c4\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\SoftWare\\KavlonClient\\Lines\n"
            "HKEY_LOCAL_MACHINE\\SoftWare\\KavlonClient\\Empty\n");

  // Lines has no values of its own, so its header is followed directly by its child's block.
  Result deep = Run({"query", "HKLM\\SoftWare\\KavlonClient\\Lines", "/s"});
  EXPECT_EQ(deep.out,
            "\nHKEY_LOCAL_MACHINE\\SoftWare\\KavlonClient\\Lines\n"
            "\nHKEY_LOCAL_MACHINE\\SoftWare\\KavlonClient\\Lines\\One\n"
            "    Port    REG_DWORD    0x10\n");

  // "port" matches "Port" regardless of case. SoftWare itself has no such value and prints no
  // header, leaving two matches and the summary line.
  Result search = Run({"query", "HKLM\\SoftWare", "/v", "port", "/s"});
  EXPECT_EQ(search.code, 0);
  EXPECT_EQ(search.out,
            "\nHKEY_LOCAL_MACHINE\\SoftWare\\KavlonClient\n"
            "    Port    REG_DWORD    0x13c4\n"
            "\nHKEY_LOCAL_MACHINE\\SoftWare\\KavlonClient\\Lines\\One\n"
            "    Port    REG_DWORD    0x10\n"
            "\nEnd of search: 2 match(es) found.\n");

  Result dflt = Run({"query", "HKLM\\SoftWare\\KavlonClient", "/ve"});
  EXPECT_EQ(dflt.out, "\nHKEY_LOCAL_MACHINE\\SoftWare\\KavlonClient\n    (Default)    REG_SZ    main\n");
}

// Every case must give exactly the not-found message on the error stream, write nothing to the
// output stream and exit with 1, including a /s search from a bare root.
TEST_F(RegCommandTest, MissingKeysAndValuesAreReported) {
  ASSERT_EQ(Run({"add", "HKCU\\K", "/v", "A", "/d", "1"}).code, 0);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"query", "HKCU\\Nope"},
           {"query", "HKCU\\K", "/v", "B"},
           {"query", "HKCU\\K", "/ve"},
           {"query", "HKCU", "/v", "B", "/s"},
           {"delete", "HKCU\\Nope", "/f"},
           {"delete", "HKCU\\K", "/v", "B", "/f"},
           {"export", "HKCU\\Nope", dir_ + "/x.reg"},
       }) {
    Result r = Run(args);
    EXPECT_EQ(r.code, 1) << args[0] << " " << args[1];
    EXPECT_EQ(r.err, kNotFound) << args[0] << " " << args[1];
    EXPECT_EQ(r.out, "") << args[0] << " " << args[1];
  }
  // A failed export of a missing key must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/x.reg"));
}

TEST_F(RegCommandTest, DwordDataIsCheckedTo32Bits) {
  struct Case {
    std::string data;
    // Little-endian expected bytes, e.g. 10 is 0A 00 00 00.
    std::string stored;  // empty: refused
  } cases[] = {
      {"10", std::string("\x0a\0\0\0", 4)},
      {"0x1F", std::string("\x1f\0\0\0", 4)},
      {"4294967295", "\xff\xff\xff\xff"},
      {"0xffffffff", "\xff\xff\xff\xff"},
      {"4294967296", ""},
      {"0x100000000", ""},
      {"99999999999999999999999", ""},
      {"-1", ""},
      {"0x", ""},
      {"12abc", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Each case starts from a deleted key, so a refused case cannot see a value left by the one
    // before it.
    Run({"delete", "HKCU\\D", "/f"});
    Result r = Run({"add", "HKCU\\D", "/v", "N", "/t", "REG_DWORD", "/d", c.data});
    if (c.stored.empty()) {
      EXPECT_EQ(r.code, 1) << c.data;
      // rfind with position 0 checks that the error starts with this prefix.
      EXPECT_EQ(r.err.rfind("ERROR: Invalid DWORD data", 0), 0u) << c.data << ": " << r.err;
      EXPECT_EQ(Stored(HKEY_CURRENT_USER, "D", "N"), "<missing>") << c.data;
    } else {
      EXPECT_EQ(r.code, 0) << c.data << ": " << r.err;
      EXPECT_EQ(Stored(HKEY_CURRENT_USER, "D", "N"), c.stored) << c.data;
    }
  }
  // Only REG_SZ and REG_DWORD are accepted, so any other type fails.
  EXPECT_EQ(Run({"add", "HKCU\\D", "/v", "N", "/t", "REG_MULTI_SZ", "/d", "x"}).code, 1);
}

TEST_F(RegCommandTest, OverwritingAValueAsksFirst) {
  struct Case {
    std::string answer;
    bool overwrites;
  } cases[] = {
      {"y\n", true}, {"YES\n", true}, {"yes", true}, {" y \r\n", true},
      {"n\n", false}, {"no\n", false}, {"maybe\n", false}, {"\n", false}, {"", false},
  };
  for (const Case& c : cases) {
    // /f restores "old" before every case, so each case starts from the same value.
    ASSERT_EQ(Run({"add", "HKCU\\K", "/v", "Name", "/d", "old", "/f"}).code, 0);
    Result r = Run({"add", "HKCU\\K", "/v", "name", "/d", "new"}, c.answer);
    // The prompt echoes the lower-case name as typed, while the check below reads the stored
    // "Name".
    EXPECT_EQ(r.out.rfind("Value name exists, overwrite(Yes/No)? ", 0), 0u) << r.out;
    if (c.overwrites) {
      EXPECT_EQ(r.code, 0) << c.answer;
      EXPECT_EQ(Stored(HKEY_CURRENT_USER, "K", "Name"), std::string("new\0", 4)) << c.answer;
    } else {
      EXPECT_EQ(r.code, 1) << c.answer;
      EXPECT_NE(r.out.find("The operation was cancelled.\n"), std::string::npos) << c.answer;
      EXPECT_EQ(Stored(HKEY_CURRENT_USER, "K", "Name"), std::string("old\0", 4)) << c.answer;
    }
  }
  // /f and a new value do not ask; /ve names the default value.
  EXPECT_EQ(Run({"add", "HKCU\\K", "/v", "Name", "/d", "forced", "/f"}).out, kDone);
  EXPECT_EQ(Run({"add", "HKCU\\K", "/v", "Other", "/d", "x"}).out, kDone);
  ASSERT_EQ(Run({"add", "HKCU\\K", "/ve", "/d", "d"}).code, 0);
  // With an answer line present, the cancellation follows the prompt on the same line.
  EXPECT_EQ(Run({"add", "HKCU\\K", "/ve", "/d", "e"}, "n\n").out,
            "Value (Default) exists, overwrite(Yes/No)? The operation was cancelled.\n");
}

TEST_F(RegCommandTest, DeleteAsksAndRemovesWhatItNames) {
  // Re-creates the key with two values and a sub-key holding one value; /f keeps setup from
  // prompting when the values already exist.
  auto setup = [this] {
    Run({"add", "HKCU\\App\\Sub", "/v", "Inner", "/d", "i", "/f"});
    Run({"add", "HKCU\\App", "/v", "A", "/d", "a", "/f"});
    Run({"add", "HKCU\\App", "/v", "B", "/d", "b", "/f"});
  };
  setup();
  Result no = Run({"delete", "HKCU\\App"}, "n\n");
  EXPECT_EQ(no.out, "Permanently delete the registry key HKCU\\App (Yes/No)? The operation was cancelled.\n");
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, "App", "A"), std::string("a\0", 2));

  // Deleting "a" removes "A", since names match regardless of case, and leaves B.
  Result value = Run({"delete", "HKCU\\App", "/v", "a"}, "y\n");
  EXPECT_EQ(value.out, std::string("Permanently delete the registry value a (Yes/No)? ") + kDone);
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, "App", "A"), "<missing>");
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, "App", "B"), std::string("b\0", 2));

  setup();
  // /va clears the key's own values but keeps the sub-key and its value.
  EXPECT_EQ(Run({"delete", "HKCU\\App", "/va", "/f"}).out, kDone);
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, "App", "A"), "<missing>");
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, "App", "B"), "<missing>");
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, "App\\Sub", "Inner"), std::string("i\0", 2));

  // Deleting the whole key also removes everything below it.
  Result key = Run({"delete", "HKCU\\App"}, "yes\n");
  EXPECT_EQ(key.code, 0);
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, "App\\Sub", "Inner"), "<missing>");

  // Even with /f, a bare root cannot be deleted whole.
  Result root = Run({"delete", "HKCU", "/f"});
  EXPECT_EQ(root.code, 1);
  EXPECT_EQ(root.err, "ERROR: A root key cannot be deleted.\n");
}

TEST_F(RegCommandTest, BadSyntaxIsRefusedWithAUsageHint) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {},
           {"bogus"},
           {"add"},
           {"add", "HKCU\\K", "/v"},
           {"add", "HKCU\\K", "/v", "a", "/ve"},
           {"add", "HKCU\\K", "/f", "/f"},
           {"add", "HKCU\\K", "/va"},
           {"add", "HKCU\\K", "extra"},
           {"add", "HKCU\\K", "/x"},
           {"query", "HKCU\\K", "/f"},
           {"delete", "HKCU\\K", "/v", "a", "/va"},
           {"export", "HKCU\\K"},
           {"export", "HKCU\\K", "a.reg", "/f"},
           {"import"},
           {"import", "a.reg", "b.reg"},
       }) {
    // Labels a failing case with its first and last argument for the failure message.
    std::string shown = args.empty() ? "(none)" : args[0] + (args.size() > 1 ? " ..." + args.back() : "");
    Result r = Run(args);
    EXPECT_EQ(r.code, 1) << shown;
    EXPECT_EQ(r.err.rfind("ERROR: Invalid syntax.\nType \"REG ", 0), 0u) << shown << ": " << r.err;
    EXPECT_EQ(r.out, "") << shown;
  }
  // No syntax error may have created the HKEY_CURRENT_USER store file.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/HKEY_CURRENT_USER.reg"));
  // A known operation names itself in the hint.
  EXPECT_EQ(Run({"add", "HKCU\\K", "/v"}).err, "ERROR: Invalid syntax.\nType \"REG ADD /?\" for usage.\n");
}

TEST_F(RegCommandTest, BadKeyNamesAreRefused) {
  // The cases are an unknown root, a machine prefix, empty path components and a 256-character
  // component; all must fail with an error starting "ERROR: Invalid key".
  for (const std::string& key : std::vector<std::string>{"HKXX\\A", "\\\\machine\\HKLM\\A", "HKCU\\\\A", "HKCU\\A\\\\",
                                  "HKCU\\" + std::string(256, 'k')}) {
    Result r = Run({"add", key});
    EXPECT_EQ(r.code, 1) << key;
    EXPECT_EQ(r.err.rfind("ERROR: Invalid key", 0), 0u) << key << ": " << r.err;
  }
  // An emoji has no CP949 form.
  Result r = Run({"add", "HKCU\\K", "/v", "\xF0\x9F\x98\x80", "/d", "x"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "ERROR: The value name cannot be written in the CP949 code page.\n");
  // Unconvertible data is refused too, and because conversion comes before key creation, nothing
  // is stored.
  EXPECT_EQ(Run({"add", "HKCU\\K", "/v", "V", "/d", "\xF0\x9F\x98\x80"}).code, 1);
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, "K", "V"), "<missing>");
}

TEST_F(RegCommandTest, HelpIsPrintedForTheCommandAndEachOperation) {
  for (const char* help : {"/?", "-?", "--help"}) {
    Result all = Run({help});
    EXPECT_EQ(all.code, 0) << help;
    EXPECT_NE(all.out.find("REG Operation [Parameter List]"), std::string::npos) << help;
    // The operation name is matched regardless of case, so "QUERY" works, and each operation's
    // help starts with "REG" and its upper-case name.
    for (const std::string op : {"add", "QUERY", "delete", "export", "import"}) {
      Result r = Run({op, help});
      EXPECT_EQ(r.code, 0) << op << " " << help;
      std::string upper = op;
      for (char& c : upper) c = static_cast<char>(toupper(c));
      EXPECT_EQ(r.out.rfind("REG " + upper + " ", 0), 0u) << r.out;
    }
  }
  EXPECT_EQ(Run({"frobnicate", "--help"}).code, 1);  // an unknown operation has no usage
}

TEST_F(RegCommandTest, ExportAndImportThroughTheCommand) {
  ASSERT_EQ(Run({"add", "HKCU\\SOFTWARE\\VX260\\MANAGER", "/v", "Name", "/d", kAgentUtf8}).code, 0);
  std::string file = PathOf("manager.reg");
  EXPECT_EQ(Run({"export", "HKCU\\SOFTWARE\\VX260", file}).out, kDone);
  std::string exported = ReadFile("manager.reg");
  // The export starts with the .reg header and the exported key's section.
  EXPECT_EQ(exported.rfind("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\VX260]\n", 0), 0u);

  // An existing file is only replaced on /y or a yes.
  Result asked = Run({"export", "HKCU\\SOFTWARE", file}, "n\n");
  EXPECT_EQ(asked.code, 1);
  EXPECT_EQ(asked.out, "File " + file + " already exists. Overwrite (Yes/No)? The operation was cancelled.\n");
  EXPECT_EQ(ReadFile("manager.reg"), exported);
  EXPECT_EQ(Run({"export", "HKCU\\SOFTWARE", file, "/y"}).code, 0);
  // The overwrite exports a different key, so the file must differ afterwards.
  EXPECT_NE(ReadFile("manager.reg"), exported);

  // Deleting the key first proves that the value checked later came from the file.
  ASSERT_EQ(Run({"delete", "HKCU\\SOFTWARE", "/f"}).code, 0);
  // Appends one unreadable line and one bad DWORD; the import must skip both, warn twice and still
  // succeed.
  std::ofstream(file, std::ios::app) << "junk line\n\"Bad\"=dword:xyz\n";
  Result imported = Run({"import", file});
  EXPECT_EQ(imported.code, 0);
  EXPECT_EQ(imported.out, kDone);
  // One warning per skipped line, naming the file and the line.
  std::istringstream warnings(imported.err);
  std::vector<std::string> lines;
  for (std::string line; std::getline(warnings, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << imported.err;
  EXPECT_EQ(lines[0].rfind("WARNING: " + file + ": line ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("junk line"), std::string::npos);
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, "SOFTWARE\\VX260\\MANAGER", "Name"), kAgentCp949 + '\0');

  // Importing a file that does not exist reports the file, not a registry key.
  Result missing = Run({"import", dir_ + "/nope.reg"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "ERROR: The file " + dir_ + "/nope.reg does not exist.\n");
}

// Builds a key the given number of levels below HKCU, e.g. 2 gives HKCU\d\d.
std::string DeepKey(size_t levels) {
  std::string key = "HKCU";
  for (size_t i = 0; i < levels; ++i) key += "\\d";
  return key;
}

TEST_F(RegCommandTest, AddRefusesAKeyDeeperThan512LevelsByName) {
  // 513 is one level over the limit; 30000 checks that the message is cut short and still names
  // the depth.
  for (size_t levels : {size_t{513}, size_t{30000}}) {
    Result r = Run({"add", DeepKey(levels), "/v", "V", "/d", "x"});
    EXPECT_EQ(r.code, 1) << levels;
    EXPECT_EQ(r.err.rfind("ERROR: The key HKCU\\d\\d", 0), 0u) << r.err.substr(0, 200);
    EXPECT_NE(r.err.find(std::to_string(levels) + " levels deep"), std::string::npos) << levels;
  }
  // A refused key must not create the store file.
  EXPECT_FALSE(std::filesystem::exists(PathOf("HKEY_CURRENT_USER.reg")));
  // Exactly 512 levels is still accepted.
  EXPECT_EQ(Run({"add", DeepKey(512), "/v", "V", "/d", "x"}).code, 0);
}

// The deep key is named and refused, the rest of the file is imported, and the store stays
// small: no ancestor sections for the refused key.
TEST_F(RegCommandTest, ImportRefusesAKeyDeeperThan512LevelsAndImportsTheRest) {
  std::string deep = "[HKEY_CURRENT_USER";
  for (int i = 0; i < 20000; ++i) deep += "\\d";
  deep += "]";
  std::ofstream(PathOf("deep.reg")) << "Windows Registry Editor Version 5.00\n\n"
                                    << deep << "\n\"V\"=\"x\"\n\n"
                                    << "[HKEY_CURRENT_USER\\Fine]\n\"W\"=\"y\"\n";
  Result r = Run({"import", PathOf("deep.reg")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("line 3: the key lies more than 512 levels below its root: "
                       "[HKEY_CURRENT_USER\\d\\d"),
            std::string::npos)
      << r.err.substr(0, 400);
  EXPECT_NE(r.err.find("ERROR: Not every key of " + PathOf("deep.reg") + " was imported"),
            std::string::npos)
      << r.err.substr(0, 400);
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, "Fine", "W"), std::string("y\0", 2));
  // The store file stays small, which shows that no parent sections were written for the refused
  // key.
  EXPECT_LT(ReadFile("HKEY_CURRENT_USER.reg").size(), 200u);
}

// --- the built binary -------------------------------------------------------------------------

// Runs the `reg` binary with `args`, feeding `input`; waits for it when `wait` is set.
pid_t Spawn(const std::string& dir, int index, const std::vector<std::string>& args,
            const std::string& input) {
  // Each index gets its own .in, .out and .err files, so children running at once do not share
  // files.
  std::string base = dir + "/proc" + std::to_string(index);
  std::ofstream(base + ".in") << input;
  pid_t pid = fork();
  // The parent gets the child's pid back at once and does not wait for it.
  if (pid != 0) return pid;
  int in = open((base + ".in").c_str(), O_RDONLY);
  int out = open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open((base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Exit status 127 marks a child that could not open its files or start the binary.
  if (in < 0 || out < 0 || err < 0) _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // REG_BINARY is the path of the built binary, used both as argv[0] and as the program to run.
  std::vector<std::string> owned{REG_BINARY};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(REG_BINARY, argv.data());
  _exit(127);
}

// Returns -1 when waitpid fails or the child did not exit normally, e.g. when it was killed by a
// signal.
int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(RegCommandTest, TheBinaryRoundTripsKoreanAndAsksOnItsStdin) {
  ASSERT_EQ(Wait(Spawn(dir_, 0, {"add", "HKCU\\SOFTWARE\\VX260\\MANAGER", "/v", "Agent", "/d", kAgentUtf8}, "")), 0);
  EXPECT_EQ(ReadFile("proc0.out"), kDone);
  ASSERT_EQ(Wait(Spawn(dir_, 1, {"query", "HKCU\\SOFTWARE\\VX260\\MANAGER"}, "")), 0);
  EXPECT_EQ(ReadFile("proc1.out"),
            "\nHKEY_CURRENT_USER\\SOFTWARE\\VX260\\MANAGER\n    Agent    REG_SZ    " + kAgentUtf8 + "\n");
  // An empty stdin is end of input at the prompt, so the binary prints a newline before
  // cancelling.
  EXPECT_EQ(Wait(Spawn(dir_, 2, {"add", "HKCU\\SOFTWARE\\VX260\\MANAGER", "/v", "Agent", "/d", "x"}, "")), 1);
  EXPECT_EQ(ReadFile("proc2.out"),
            "Value Agent exists, overwrite(Yes/No)? \nThe operation was cancelled.\n");
  EXPECT_EQ(Wait(Spawn(dir_, 3, {"query", "HKCU\\Missing"}, "")), 1);
  EXPECT_EQ(ReadFile("proc3.err"), kNotFound);
}

TEST_F(RegCommandTest, ManyBinariesWritingAtOnceLoseNoValue) {
  constexpr int kProcesses = 8;
  std::vector<pid_t> pids;
  // All eight children are started before any is awaited, so they write to the same key at the
  // same time.
  for (int i = 0; i < kProcesses; ++i)
    pids.push_back(Spawn(dir_, i, {"add", "HKCU\\SOFTWARE\\VX260\\Shared", "/v", "v" + std::to_string(i),
                                   "/t", "REG_DWORD", "/d", std::to_string(i)}, ""));
  for (pid_t pid : pids) EXPECT_EQ(Wait(pid), 0);
  for (int i = 0; i < kProcesses; ++i)
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, "SOFTWARE\\VX260\\Shared", "v" + std::to_string(i)),
              std::string({static_cast<char>(i), 0, 0, 0}))
        << i;
}

}  // namespace
