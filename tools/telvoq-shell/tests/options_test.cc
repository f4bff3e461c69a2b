// telvoq-shell's command line.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

// expected is compared only when ok is true; otherwise error must appear within the reason.
struct OptionCase {
  std::vector<std::string> args;
  bool ok;
  Options expected;   // when ok
  std::string error;  // part of the reason otherwise
};

// Defaults mean no script and no help, so most rows only name the control.
Options Opt(std::string control, std::string script = "", bool help = false) {
  Options o;
  o.control = std::move(control);
  o.script = std::move(script);
  o.help = help;
  return o;
}

// No arguments selects kDefaultProgId. "--opt value" and "--opt=value" are equivalent, and --clsid
// fills the same control field as --progid. -h sets help without stopping the other options. A
// braced class ID given to --progid is refused, naming the control twice is refused even with the
// same value, and "--progidX" is not taken as a prefix of --progid.
TEST(ShellOptionsTest, ParsesTheCommandLine) {
  const std::string clsid = "{7B0E5A21-4C3D-4F8E-9A16-2D3C4B5A6F70}";
  const OptionCase cases[] = {
      {{}, true, Opt(kDefaultProgId), ""},
      {{"--progid", "VTEST.GadgetCtrl.1"}, true, Opt("VTEST.GadgetCtrl.1"), ""},
      {{"--progid=VTEST.GadgetCtrl.1"}, true, Opt("VTEST.GadgetCtrl.1"), ""},
      {{"--clsid", clsid}, true, Opt(clsid), ""},
      {{"--clsid=" + clsid, "--script", "s.txt"}, true, Opt(clsid, "s.txt"), ""},
      {{"--script=s.txt"}, true, Opt(kDefaultProgId, "s.txt"), ""},
      {{"--help"}, true, Opt(kDefaultProgId, "", true), ""},
      {{"-h", "--progid", "X.Y.1"}, true, Opt("X.Y.1", "", true), ""},
      {{"--progid"}, false, {}, "--progid needs a value"},
      {{"--script"}, false, {}, "--script needs a value"},
      {{"--script="}, false, {}, "--script needs a file name"},
      {{"--progid="}, false, {}, "not a ProgID"},
      {{"--progid", clsid}, false, {}, "goes with --clsid"},
      {{"--clsid", "VTEST.GadgetCtrl.1"}, false, {}, "not a class ID"},
      {{"--clsid", "{not-a-guid}"}, false, {}, "not a class ID"},
      {{"--progid", "A.B.1", "--clsid", clsid}, false, {}, "give one control"},
      {{"--progid", "A.B.1", "--progid", "A.B.1"}, false, {}, "give one control"},
      {{"--bogus"}, false, {}, "unknown argument: --bogus"},
      {{"--progidX"}, false, {}, "unknown argument"},
      {{"extra"}, false, {}, "unknown argument: extra"},
  };
  for (const OptionCase& c : cases) {
    // argv[0] is prepended because ParseOptions takes argc and argv as main receives them. storage
    // owns the strings that argv points into, so it must outlive the call.
    std::vector<std::string> storage = {"telvoq-shell"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    const std::string label = testing::PrintToString(c.args);
    Options o;
    std::string error;
    const bool ok = ParseOptions(static_cast<int>(argv.size()), argv.data(), &o, &error);
    ASSERT_EQ(ok, c.ok) << label << ": " << error;
    if (ok) {
      EXPECT_EQ(o.control, c.expected.control) << label;
      EXPECT_EQ(o.script, c.expected.script) << label;
      EXPECT_EQ(o.help, c.expected.help) << label;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << label << ": " << error;
    }
  }
}

// kUsage must mention every command form, every option, every output line form and the default
// ProgID. Substring matching lets the wording around them change freely.
TEST(ShellOptionsTest, UsageDocumentsEveryCommandAndOption) {
  for (const char* word : {"set NAME VALUE", "get NAME", "call NAME [ARG ...]", "wait EVENT [SECONDS]",
                           "pump SECONDS", "members", "quit", "--progid", "--clsid", "--script", "--help",
                           "error: ", "event NAME(", "dialog \"TITLE\"", "timeout EVENT", kDefaultProgId})
    EXPECT_NE(std::string(kUsage).find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace shell
