// Config.ini: the private-profile reading rules, the defaults, writing back, and where the
// file lives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/console_state.h"
#include "settings/profile_file.h"
#include "settings/settings.h"

namespace vantrik {
namespace {

// Each test gets a fresh folder from mkdtemp, with path_ naming Config.ini inside it. TearDown
// removes the whole folder, so no test sees files left by another.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantrik-ini-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/Config.ini";
    // The machine's own default (/etc/xdg) must not decide where a test's settings go.
    setenv("XDG_CONFIG_DIRS", (dir_ + "/xdg").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // Binary mode keeps the "\r\n" line ends of the test text unchanged in the file.
  void Write(const std::string& text) {
    std::ofstream out(path_, std::ios::binary);
    out << text;
  }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Static, so tests can read files other than path_, such as the program's own file or a system
  // default.
  static std::string ReadFileAt(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_, path_;
};

// Decimal and 0x/0X hex are both accepted, and blanks around the number are dropped. Hex is read
// as a 32-bit pattern, so 0xFF00000F gives -16777201. Anything beyond 32 bits (0x1FFFFFFFF,
// 99999999999) fails, as do trailing letters, a bare "0x" and an empty text.
TEST(ProfileInteger, DecimalAndHex) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"255", true, 255},        {"-16777201", true, -16777201}, {"0x0000FF", true, 255},
      {"0XfF", true, 255},       {"0xFF00000F", true, -16777201}, {" 12 ", true, 12},
      {"red", false, 0},         {"", false, 0},                  {"0x", false, 0},
      {"12abc", false, 0},       {"0x1FFFFFFFF", false, 0},       {"99999999999", false, 0},
  };
  for (const Case& c : cases) {
    int v = 0;
    EXPECT_EQ(ParseProfileInteger(c.text, &v), c.ok) << c.text;
    // On failure the value is not checked, so what the parser leaves in v then is not pinned down.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// WorkStartHour starts at 3 to show that LoadSettings sets the default 8 even when no file exists.
// The colour defaults are the index i for font colours and -16777201 for backgrounds.
TEST_F(SettingsTest, MissingFileGivesTheDefaults) {
  ConsoleState s;
  s.WorkStartHour = 3;
  LoadSettings(path_, &s);
  for (int i = 0; i < kColourPairs; ++i) {
    EXPECT_EQ(s.FontColors[i], i);
    EXPECT_EQ(s.AgentFontColors[i], i);
    EXPECT_EQ(s.BackColors[i], -16777201);
    EXPECT_EQ(s.AgentBackColors[i], -16777201);
  }
  EXPECT_EQ(s.WorkStartHour, 8);
  EXPECT_FALSE(std::filesystem::exists(path_));  // nothing is created by reading
}

// The system-wide default an installation ships names every pair and the work-start hour, so
// an administrator changes them in one place; its colours are a scheme of their own (their
// contrast is checked with the installed file), and the work-start hour is the built-in one.
TEST_F(SettingsTest, TheShippedSystemDefaultNamesEveryPairAndKeepsTheWorkStart) {
  // Both states are first filled with the markers 12345 and 99, so any field LoadSettings leaves
  // alone shows up in the checks below.
  ConsoleState shipped, builtIn;
  for (ConsoleState* s : {&shipped, &builtIn}) {
    for (int i = 0; i < kColourPairs; ++i)
      s->FontColors[i] = s->BackColors[i] = s->AgentFontColors[i] = s->AgentBackColors[i] = 12345;
    s->WorkStartHour = 99;
  }
  LoadSettings(VANTRIK_SYSTEM_CONFIG, &shipped);
  LoadSettings(path_, &builtIn);  // no file there
  ProfileFile profile;
  // The file is also read raw with ProfileFile, so every key must really be present there rather
  // than being supplied by a fallback.
  ASSERT_TRUE(profile.Load(VANTRIK_SYSTEM_CONFIG));
  for (const char* section : {"COLOR", "BACKGROUND", "AGENT COLOR", "AGENT BACKGROUND"}) {
    for (int i = 0; i < kColourPairs; ++i)
      EXPECT_NE(profile.Find(section, std::to_string(i)), nullptr) << section << " " << i;
  }
  EXPECT_NE(profile.Find("MON_TIME", "TIME"), nullptr);
  // Every value of the file is read (none left at the marker above).
  for (int i = 0; i < kColourPairs; ++i) {
    EXPECT_NE(shipped.FontColors[i], 12345) << i;
    EXPECT_NE(shipped.BackColors[i], 12345) << i;
    EXPECT_NE(shipped.AgentFontColors[i], 12345) << i;
    EXPECT_NE(shipped.AgentBackColors[i], 12345) << i;
  }
  // The shipped work-start hour must equal what a missing file yields.
  EXPECT_EQ(shipped.WorkStartHour, builtIn.WorkStartHour);
}

// Section names match regardless of case ("[color]", "[Agent Background]"). Blanks around key and
// value are dropped (" 2 = 65280"). A key that is absent keeps its default, as BackColors[3]
// shows.
TEST_F(SettingsTest, ReadsSectionsCaseInsensitivelyWithHexAndBadValues) {
  Write("[color]\r\n0=0x0000FF\r\n1=blue\r\n[BACKGROUND]\r\n 2 = 65280\r\n"
        "[AGENT COLOR]\r\n8=-1\r\n[Agent Background]\r\n0=0xFF000005\r\n[MON_TIME]\r\nTIME=13\r\n");
  ConsoleState s;
  LoadSettings(path_, &s);
  EXPECT_EQ(s.FontColors[0], 255);
  EXPECT_EQ(s.FontColors[1], 1);        // not a number: the default
  EXPECT_EQ(s.BackColors[2], 65280);
  EXPECT_EQ(s.BackColors[3], -16777201);
  EXPECT_EQ(s.AgentFontColors[8], -1);
  EXPECT_EQ(s.AgentBackColors[0], static_cast<int>(0xFF000005u));
  EXPECT_EQ(s.WorkStartHour, 13);
}

// The four colour sections of kColourPairs keys each make 36 keys, so nine pairs. The leading
// comment line, the MON_TIME value and the unknown section all survive the rewrite. Both members
// of the ConfigPaths pair are path_ here.
TEST_F(SettingsTest, SavingColoursWritesAllThirtySixKeysAndKeepsTheRest) {
  Write("; site notes\r\n[MON_TIME]\r\nTIME=9\r\n[OTHER]\r\nx=1\r\n");
  ConsoleState s;
  s.FontColors[4] = 0x00FF00;
  std::string error;
  ASSERT_TRUE(SaveColours({path_, path_}, s, &error)) << error;
  ProfileFile p;
  ASSERT_TRUE(p.Load(path_));
  int keys = 0;
  for (const char* section : {"COLOR", "BACKGROUND", "AGENT COLOR", "AGENT BACKGROUND"}) {
    for (int i = 0; i < kColourPairs; ++i) {
      const std::string* v = p.Find(section, std::to_string(i));
      ASSERT_NE(v, nullptr) << section << i;
      ++keys;
    }
  }
  EXPECT_EQ(keys, 36);
  // 0x00FF00 is stored as decimal 65280.
  EXPECT_EQ(*p.Find("COLOR", "4"), "65280");
  EXPECT_EQ(*p.Find("BACKGROUND", "0"), "-16777201");  // signed decimal
  EXPECT_EQ(*p.Find("MON_TIME", "TIME"), "9");
  EXPECT_EQ(*p.Find("OTHER", "x"), "1");
  EXPECT_EQ(Read().rfind("; site notes\r\n", 0), 0u);

  // Saving the hour after the colours keeps the saved colour, so each save leaves the keys it does
  // not write as they were.
  ASSERT_TRUE(SaveWorkStart({path_, path_}, 13, &error));
  ConsoleState back;
  LoadSettings(path_, &back);
  EXPECT_EQ(back.WorkStartHour, 13);
  EXPECT_EQ(back.FontColors[4], 0x00FF00);
}

// A regular file named "such" sits where a folder is needed, so the save cannot succeed. The error
// text must name the file.
TEST_F(SettingsTest, FailedWriteSaysWhy) {
  std::string error;
  ConsoleState s;
  const std::string missing = dir_ + "/no/such/dir/Config.ini";
  std::filesystem::create_directories(dir_ + "/no");
  std::ofstream(dir_ + "/no/such") << "a file where a folder should be";
  EXPECT_FALSE(SaveColours({missing, missing}, s, &error));
  EXPECT_NE(error.find("Config.ini"), std::string::npos) << error;
}

// On a writable folder, both reads and writes use the Config.ini beside the program.
TEST_F(SettingsTest, BesideTheProgramWhenItsFolderIsWritable) {
  ConfigPaths p = ConfigPathsFor(dir_);
  EXPECT_EQ(p.read, dir_ + "/Config.ini");
  EXPECT_EQ(p.write, dir_ + "/Config.ini");
}

// With false as the second argument, reads come from the file beside the program until a user copy
// exists. Writes go to XDG_CONFIG_HOME/vantrik/Config.ini.
TEST_F(SettingsTest, UserFolderWhenTheProgramFolderIsNotWritable) {
  const std::string prog = dir_ + "/bin";
  std::filesystem::create_directories(prog);
  std::ofstream(prog + "/Config.ini") << "[MON_TIME]\r\nTIME=10\r\n";
  setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
  ConfigPaths p = ConfigPathsFor(prog, false);
  {
    ConsoleState s;
    LoadSettings(p.read, &s);
    EXPECT_EQ(s.WorkStartHour, 10);  // the installed file still supplies the values
  }
  EXPECT_EQ(p.read, prog + "/Config.ini");
  EXPECT_EQ(p.write, dir_ + "/cfg/vantrik/Config.ini");
  std::string error;
  ASSERT_TRUE(SaveWorkStart(p, 11, &error)) << error;
  ConsoleState s;
  LoadSettings(p.write, &s);
  EXPECT_EQ(s.WorkStartHour, 11);
  // Once the user's copy exists it is the one that is read, ahead of the program's file.
  EXPECT_EQ(ConfigPathsFor(prog, false).read, p.write);
  EXPECT_EQ(ReadFileAt(prog + "/Config.ini"), "[MON_TIME]\r\nTIME=10\r\n");  // untouched
}

TEST_F(SettingsTest, UserFolderForAReadOnlyProgramFolder) {
  // Root ignores the 0555 mode, so the folder would still be writable and this case could not
  // occur.
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  const std::string prog = dir_ + "/ro";
  std::filesystem::create_directories(prog);
  chmod(prog.c_str(), 0555);
  setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
  EXPECT_EQ(ConfigPathsFor(prog).write, dir_ + "/cfg/vantrik/Config.ini");
  // Write permission is restored so that TearDown can remove the folder.
  chmod(prog.c_str(), 0755);
}

// The read precedence is the user's copy, then the file beside the program, then the system
// default. With none of them present, the read path still points beside the program. The write
// path is the user's copy in every case.
TEST_F(SettingsTest, TheSystemDefaultIsReadWhenNeitherTheUsersCopyNorTheProgramsFileExists) {
  const std::string prog = dir_ + "/bin";
  const std::string beside = prog + "/Config.ini";
  const std::string user = dir_ + "/cfg/vantrik/Config.ini";
  const std::string system = dir_ + "/xdg/vantrik/Config.ini";
  setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
  struct Case {
    bool beside, user, system;
    std::string read;
  } const cases[] = {
      {false, false, true, system},
      {true, false, true, beside},
      {false, true, true, user},
      {true, true, true, user},
      {false, false, false, beside},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty tree, so files made by the previous case do not count.
    std::filesystem::remove_all(dir_);
    for (const std::string& file : {beside, user, system})
      std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    if (c.beside) std::ofstream(beside) << "[MON_TIME]\r\nTIME=1\r\n";
    if (c.user) std::ofstream(user) << "[MON_TIME]\r\nTIME=2\r\n";
    if (c.system) std::ofstream(system) << "[MON_TIME]\r\nTIME=3\r\n";
    const ConfigPaths p = ConfigPathsFor(prog, false);
    const std::string what = std::string("beside ") + (c.beside ? "yes" : "no") + ", user " +
                             (c.user ? "yes" : "no") + ", system " + (c.system ? "yes" : "no");
    EXPECT_EQ(p.read, c.read) << what;
    EXPECT_EQ(p.write, user) << what;
  }
}

// The first existing vantrik/Config.ini along XDG_CONFIG_DIRS wins, so "a", which has none, yields
// to "b". The relative entry "b" and the empty entry are passed over even though the working
// directory holds b, so the third case finds "c". When nothing matches the result is an empty
// string.
TEST_F(SettingsTest, TheFirstDefaultAlongXdgConfigDirsCounts) {
  for (const char* d : {"/a/vantrik", "/b/vantrik", "/c/vantrik"}) std::filesystem::create_directories(dir_ + d);
  std::ofstream(dir_ + "/b/vantrik/Config.ini") << "";
  std::ofstream(dir_ + "/c/vantrik/Config.ini") << "";
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);  // where a relative entry "b" would find a default
  struct Case {
    std::string dirs;
    std::string found;
  } const cases[] = {
      {dir_ + "/a:" + dir_ + "/b:" + dir_ + "/c", dir_ + "/b/vantrik/Config.ini"},
      {dir_ + "/c:" + dir_ + "/b", dir_ + "/c/vantrik/Config.ini"},
      {"b::" + dir_ + "/c", dir_ + "/c/vantrik/Config.ini"},
      {dir_ + "/a:" + dir_ + "/nowhere", ""},
  };
  for (const Case& c : cases) {
    setenv("XDG_CONFIG_DIRS", c.dirs.c_str(), 1);
    EXPECT_EQ(SystemConfigPath(), c.found) << c.dirs;
  }
  std::filesystem::current_path(cwd);
}

// A writable program folder with no Config.ini of its own, next to an existing system default, is
// read from that default and writes to the user's folder.
TEST_F(SettingsTest, AnInstalledProgramsFolderGetsNoSettingsEvenWhereItMayBeWritten) {
  const std::string prog = dir_ + "/usr/bin";
  const std::string system = dir_ + "/xdg/vantrik/Config.ini";
  std::filesystem::create_directories(prog);
  std::filesystem::create_directories(dir_ + "/xdg/vantrik");
  std::ofstream(system) << "; the administrator's default\r\n[MON_TIME]\r\nTIME=7\r\n[COLOR]\r\n3=255\r\n";
  setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
  ASSERT_EQ(access(prog.c_str(), W_OK), 0);
  ConfigPaths p = ConfigPathsFor(prog);
  EXPECT_EQ(p.read, system);
  EXPECT_EQ(p.write, dir_ + "/cfg/vantrik/Config.ini");

  // The user's first own copy starts from the default and leaves it as it was.
  std::string error;
  ASSERT_TRUE(SaveWorkStart(p, 9, &error)) << error;
  ConsoleState s;
  // The read path is now the user's copy. It holds the new hour and also the colour carried over
  // from the default.
  LoadSettings(ConfigPathsFor(prog).read, &s);
  EXPECT_EQ(s.WorkStartHour, 9);
  EXPECT_EQ(s.FontColors[3], 255);
  EXPECT_EQ(ReadFileAt(system), "; the administrator's default\r\n[MON_TIME]\r\nTIME=7\r\n[COLOR]\r\n3=255\r\n");
  EXPECT_FALSE(std::filesystem::exists(prog + "/Config.ini"));

  // A Config.ini put beside the program is still the program's own file.
  std::ofstream(prog + "/Config.ini") << "[MON_TIME]\r\nTIME=6\r\n";
  p = ConfigPathsFor(prog);
  EXPECT_EQ(p.read, prog + "/Config.ini");
  EXPECT_EQ(p.write, prog + "/Config.ini");
}

}  // namespace
}  // namespace vantrik
