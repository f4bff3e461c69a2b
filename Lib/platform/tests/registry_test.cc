// The registry calls against real files in a scratch registry directory.
#include "registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "reg_names.h"
#include "reg_test_dir.h"

namespace platform {
namespace {

// Name of the current user's store file in the scratch directory.
const char kUserFile[] = "HKEY_CURRENT_USER.reg";
const std::string kAgent = "\xBB\xF3\xB4\xE3\xBF\xF8";  // "상담원" in CP949
// The same three characters in UTF-8. Tests store kAgent through the calls and expect these bytes
// in the file, and the other way round when reading a hand-written file.
const std::string kAgentUtf8 = "\xEC\x83\x81\xEB\x8B\xB4\xEC\x9B\x90";

// Closes the handle when the test is done with it.
class Key {
 public:
  // With create true, the key is made or opened by RegCreateKey and the disposition is recorded;
  // otherwise RegOpenKey is used and the disposition stays 0.
  explicit Key(HKEY parent, const char* sub, bool create = true) {
    rc_ = create ? RegCreateKey(parent, sub, &key_, &disposition_) : RegOpenKey(parent, sub, &key_);
  }
  ~Key() {
    // The handle stays null when the call failed, so only a key that was really opened is closed.
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }
  long rc() const { return rc_; }
  unsigned long disposition() const { return disposition_; }

 private:
  HKEY key_ = nullptr;
  long rc_ = -1;
  unsigned long disposition_ = 0;
};

// The size comes from data.size(), so embedded NULs and a missing terminator are passed exactly as
// given.
long Set(HKEY key, const char* name, const std::string& data, unsigned long type = kRegSz) {
  return RegSetValue(key, name, type, data.data(), static_cast<unsigned long>(data.size()));
}

// The value's bytes, or "<rc N>" when the query fails.
std::string Get(HKEY key, const char* name, unsigned long* type = nullptr) {
  // A 4096-byte buffer limits this helper to small values; the one-mebibyte test calls
  // RegQueryValue directly.
  char buf[4096];
  unsigned long size = sizeof buf;
  long rc = RegQueryValue(key, name, type, buf, &size);
  // A failure is returned as text, so one EXPECT_EQ can check the data and the error code alike.
  if (rc != kRegOk) return "<rc " + std::to_string(rc) + ">";
  return std::string(buf, size);
}

// String values are stored with their terminator: Sz("ab") is 3 bytes, the size the query test
// expects.
std::string Sz(const std::string& text) { return text + '\0'; }

class RegistryTest : public RegTestDir {};

TEST_F(RegistryTest, CreatesOpensAndReportsTheDisposition) {
  {
    Key created(HKEY_CURRENT_USER, "SOFTWARE\\VX260\\MANAGER");
    ASSERT_EQ(created.rc(), kRegOk);
    EXPECT_EQ(created.disposition(), kRegCreatedNewKey);
  }
  // The same path in lower case finds the key made above, so names match without regard to case.
  Key again(HKEY_CURRENT_USER, "software\\vx260\\manager");
  EXPECT_EQ(again.rc(), kRegOk);
  EXPECT_EQ(again.disposition(), kRegOpenedExistingKey);
  Key opened(HKEY_CURRENT_USER, "SOFTWARE\\VX260", false);
  EXPECT_EQ(opened.rc(), kRegOk);
  Key missing(HKEY_CURRENT_USER, "SOFTWARE\\Nope", false);
  EXPECT_EQ(missing.rc(), kRegNotFound);
  EXPECT_EQ(missing.get(), nullptr);
  // The same path under another root is not found, since each root keeps its own file.
  Key other_root(HKEY_LOCAL_MACHINE, "SOFTWARE\\VX260", false);
  EXPECT_EQ(other_root.rc(), kRegNotFound);
}

// The current user's file holds secrets (the console's login hand-over), so it is 0600
// whatever the umask and whatever an older file's mode was; the other roots keep a mode
// given to their file and start at 0644, as the machine's classes must stay readable.
TEST_F(RegistryTest, OnlyTheCurrentUserFileIsKeptPrivate) {
  struct Case {
    HKEY root;
    const char* file;
    mode_t umask_value;
    // The umask in force during the write, the mode of a file already present, and the mode the
    // file must end with.
    int old_mode;  // -1: no file yet
    mode_t want;
  } cases[] = {
      {HKEY_CURRENT_USER, kUserFile, 0, -1, 0600},
      {HKEY_CURRENT_USER, kUserFile, 022, -1, 0600},
      {HKEY_CURRENT_USER, kUserFile, 022, 0644, 0600},
      {HKEY_CURRENT_USER, kUserFile, 0, 0666, 0600},
      {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE.reg", 077, -1, 0644},
      {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE.reg", 022, 0640, 0640},
      {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT.reg", 077, -1, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " old mode " + std::to_string(c.old_mode));
    // Each case starts from either no file or a file with exactly old_mode.
    std::remove(PathOf(c.file).c_str());
    if (c.old_mode >= 0) {
      WriteFile(c.file, "Windows Registry Editor Version 5.00\n");
      // The mode is set with chmod after writing, since the mode WriteFile leaves depends on the
      // umask.
      ASSERT_EQ(chmod(PathOf(c.file).c_str(), static_cast<mode_t>(c.old_mode)), 0);
    }
    // umask returns the previous mask, which is put back right after the write so later cases and
    // tests are not affected.
    const mode_t saved = umask(c.umask_value);
    {
      Key k(c.root, "SOFTWARE\\Microsoft\\RUVO");
      ASSERT_EQ(k.rc(), kRegOk);
      EXPECT_EQ(Set(k.get(), "app1", Sz("secret")), kRegOk);
    }
    umask(saved);
    struct stat st;
    ASSERT_EQ(stat(PathOf(c.file).c_str(), &st), 0);
    // The mask keeps the permission bits plus setuid, setgid and sticky, and drops the file-type
    // bits. The machine cases show that a new file gets 0644 even under umask 077, while an
    // existing 0640 is kept.
    EXPECT_EQ(st.st_mode & 07777, c.want);
  }
}

TEST_F(RegistryTest, CreatingADeepKeyWritesEveryAncestorAsASection) {
  Key key(HKEY_CURRENT_USER, "A\\B\\C");
  ASSERT_EQ(key.rc(), kRegOk);
  // Every ancestor gets its own empty section in order, each followed by a blank line.
  EXPECT_EQ(ReadFile(kUserFile),
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\A]\n\n"
            "[HKEY_CURRENT_USER\\A\\B]\n\n"
            "[HKEY_CURRENT_USER\\A\\B\\C]\n\n");
  // A sibling created later stays next to its parent's subtree, not at the end of the file.
  Key other(HKEY_CURRENT_USER, "Z");
  // Z is made before A\B2, so the file order shows that B2 went in after A's subtree rather than
  // at the end.
  Key sibling(HKEY_CURRENT_USER, "A\\B2");
  std::string file = ReadFile(kUserFile);
  EXPECT_LT(file.find("[HKEY_CURRENT_USER\\A\\B2]"), file.find("[HKEY_CURRENT_USER\\Z]"));
}

TEST_F(RegistryTest, RejectsBadPathsAndArguments) {
  struct Case {
    const char* sub;
    long rc;
  } cases[] = {
      {"\\Leading", kRegBadPathname},
      {"A\\\\B", kRegBadPathname},
      {"A\\B\\\\", kRegBadPathname},
      {"\xFF\xFE", kRegInvalidParameter},
  };
  for (const Case& c : cases) {
    // The output is preset to a non-null value, so the check below shows that a refused call sets
    // it to null.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, c.sub, &key, nullptr), c.rc) << c.sub;
    EXPECT_EQ(key, nullptr) << c.sub;
  }
  // A single 256-character name is refused even though the path itself is well formed.
  std::string long_name(256, 'n');
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, long_name.c_str(), &key, nullptr), kRegInvalidParameter);
  EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "A", nullptr, nullptr), kRegInvalidParameter);
  {
    // A single trailing backslash is accepted and dropped from the stored path, unlike the doubled
    // one in the cases above.
    Key trailing(HKEY_CURRENT_USER, "A\\B\\");
    ASSERT_EQ(trailing.rc(), kRegOk);
    std::string path;
    ASSERT_EQ(RegKeyPath(trailing.get(), &path), kRegOk);
    EXPECT_EQ(path, "HKEY_CURRENT_USER\\A\\B");
    EXPECT_EQ(Set(trailing.get(), "\xFF\xFE", Sz("x")), kRegInvalidParameter);
    // Null data with a nonzero size is refused.
    EXPECT_EQ(RegSetValue(trailing.get(), "V", kRegSz, nullptr, 4), kRegInvalidParameter);
  }
  // Nothing of the failed calls reached the file.
  EXPECT_EQ(ReadFile(kUserFile).find("Leading"), std::string::npos);
}

// Levels(3) gives "L\L\L".
std::string Levels(size_t count) {
  std::string path;
  for (size_t i = 0; i < count; ++i) path += i == 0 ? "L" : "\\L";
  return path;
}

// 512 levels below the root are allowed, one more is not: nothing is written, whether the
// depth comes from the path alone or from the parent handle plus the path.
TEST_F(RegistryTest, KeysDeeperThan512LevelsAreRefused) {
  {
    Key at_limit(HKEY_CURRENT_USER, Levels(kRegMaxKeyDepth).c_str());
    EXPECT_EQ(at_limit.rc(), kRegOk);
  }
  std::string file = ReadFile(kUserFile);
  // 40000 levels checks that a very long path is refused too, not only the first level past the
  // limit.
  const std::string too_deep[] = {Levels(kRegMaxKeyDepth + 1), Levels(40000)};
  for (const std::string& path : too_deep) {
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, path.c_str(), &key, nullptr), kRegInvalidParameter);
    EXPECT_EQ(key, nullptr);
  }
  // These 500 levels already exist from the key above, so this only opens them.
  Key parent(HKEY_CURRENT_USER, Levels(500).c_str());
  ASSERT_EQ(parent.rc(), kRegOk);
  HKEY key = nullptr;
  // 500 from the parent plus 12 is exactly the limit, and that key already exists; 13 more would
  // reach 513, so the depth counts the parent handle's levels as well as the path's.
  EXPECT_EQ(RegCreateKey(parent.get(), Levels(12).c_str(), &key, nullptr), kRegOk);
  RegCloseKey(key);
  EXPECT_EQ(RegCreateKey(parent.get(), Levels(13).c_str(), &key, nullptr), kRegInvalidParameter);
  EXPECT_EQ(ReadFile(kUserFile), file);  // every key asked for already existed or was refused
}

// Rights kept with the handle: a read-only key refuses changes and writes nothing.
TEST_F(RegistryTest, AHandleAllowsOnlyWhatItsRightsCover) {
  {
    Key full(HKEY_CURRENT_USER, "K");
    ASSERT_EQ(Set(full.get(), "V", Sz("before")), kRegOk);
  }
  std::string file = ReadFile(kUserFile);
  HKEY reader = nullptr;
  unsigned long disposition = 0;
  // Asking for read rights on an existing key opens it and reports an existing key; the rights
  // then stay with the handle.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "K", REG_OPTION_NON_VOLATILE, KEY_READ, &reader,
                           &disposition),
            kRegOk);
  EXPECT_EQ(disposition, kRegOpenedExistingKey);
  EXPECT_EQ(Set(reader, "V", Sz("after")), kRegAccessDenied);
  EXPECT_EQ(Set(reader, "New", Sz("x")), kRegAccessDenied);
  EXPECT_EQ(RegDeleteValue(reader, "V"), kRegAccessDenied);
  // Emptying the key with a null sub-key is a change too, so a read-only handle is refused.
  EXPECT_EQ(RegDeleteTree(reader, nullptr), kRegAccessDenied);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKey(reader, "Child", &child, nullptr), kRegAccessDenied);
  EXPECT_EQ(Get(reader, "V"), Sz("before"));
  std::vector<std::string> keys;
  // Listing sub-keys only reads, so it is allowed with read rights.
  EXPECT_EQ(RegEnumKeys(reader, &keys), kRegOk);
  EXPECT_EQ(ReadFile(kUserFile), file);
  RegCloseKey(reader);

  HKEY writer = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", KEY_WRITE, &writer), kRegOk);
  // A write-only handle can neither read a value nor list values, but it can set one.
  EXPECT_EQ(Get(writer, "V"), "<rc 5>");
  std::vector<RegValue> values;
  EXPECT_EQ(RegEnumValues(writer, &values), kRegAccessDenied);
  EXPECT_EQ(Set(writer, "V", Sz("written")), kRegOk);
  RegCloseKey(writer);
  Key full(HKEY_CURRENT_USER, "K");
  EXPECT_EQ(Get(full.get(), "V"), Sz("written"));

  // The store keeps every key on disk and says so rather than pretend otherwise.
  HKEY volatile_key = nullptr;
  // The option value 1 is refused and the output handle is left null.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Volatile", 1, KEY_ALL_ACCESS, &volatile_key,
                           nullptr),
            kRegInvalidParameter);
  EXPECT_EQ(volatile_key, nullptr);
}

TEST_F(RegistryTest, AOneMebibyteValueComesBackIntact) {
  std::string data(1 << 20, '\0');
  // The i >> 9 term shifts the byte pattern every 512 bytes.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131 + (i >> 9)) & 0xFF);
  Key key(HKEY_CURRENT_USER, "Big");
  ASSERT_EQ(Set(key.get(), "Blob", data, kRegBinary), kRegOk);
  // The second set rewrites the file, so the blob goes through a whole-file write before it is
  // queried.
  ASSERT_EQ(Set(key.get(), "After", Sz("x")), kRegOk);  // rewrites the file with the value in it
  // The buffer is 16 bytes larger, so the query fits and the returned size must be the value's
  // exact length.
  std::string back(data.size() + 16, '\0');
  unsigned long size = static_cast<unsigned long>(back.size());
  unsigned long type = 0;
  ASSERT_EQ(RegQueryValue(key.get(), "Blob", &type, back.data(), &size), kRegOk);
  EXPECT_EQ(type, kRegBinary);
  ASSERT_EQ(size, data.size());
  back.resize(size);
  EXPECT_TRUE(back == data);
}

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
  {
    Key key(HKEY_LOCAL_MACHINE, "SoftWare\\KavlonClient");
    ASSERT_EQ(Set(key.get(), "Agent_ID", Sz("1001")), kRegOk);
  }
  Key key(HKEY_LOCAL_MACHINE, "SOFTWARE\\KAVLONCLIENT", false);
  ASSERT_EQ(key.rc(), kRegOk);
  std::string path;
  // The path shows the spelling from creation, not the spelling used to open.
  RegKeyPath(key.get(), &path);
  EXPECT_EQ(path, "HKEY_LOCAL_MACHINE\\SoftWare\\KavlonClient");
  EXPECT_EQ(Get(key.get(), "agent_id"), Sz("1001"));
  // Setting under a different spelling replaces the data but keeps the stored name, so there is
  // still one value, named Agent_ID.
  ASSERT_EQ(Set(key.get(), "AGENT_ID", Sz("1002")), kRegOk);
  std::vector<RegValue> values;
  ASSERT_EQ(RegEnumValues(key.get(), &values), kRegOk);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "Agent_ID");
  EXPECT_EQ(values[0].data, Sz("1002"));
  // A new key below keeps its ancestors' spelling; only its own name is the caller's.
  Key sub(HKEY_LOCAL_MACHINE, "software\\kavlonclient\\NewSub");
  RegKeyPath(sub.get(), &path);
  EXPECT_EQ(path, "HKEY_LOCAL_MACHINE\\SoftWare\\KavlonClient\\NewSub");
  EXPECT_NE(ReadFile("HKEY_LOCAL_MACHINE.reg").find("[HKEY_LOCAL_MACHINE\\SoftWare\\KavlonClient\\NewSub]"),
            std::string::npos);
}

TEST_F(RegistryTest, DoubleByteNamesDifferingOnlyInTheirSecondByteStayApart) {
  Key key(HKEY_CURRENT_USER, "K");
  // Both names share the lead byte 0x81, and their second bytes are ASCII A and a. Folding case
  // byte by byte would merge them; here they must stay two values and two keys.
  ASSERT_EQ(Set(key.get(), "\x81\x41", Sz("first")), kRegOk);
  ASSERT_EQ(Set(key.get(), "\x81\x61", Sz("second")), kRegOk);
  EXPECT_EQ(Get(key.get(), "\x81\x41"), Sz("first"));
  EXPECT_EQ(Get(key.get(), "\x81\x61"), Sz("second"));
  Key a(HKEY_CURRENT_USER, "K\\\x81\x41");
  Key b(HKEY_CURRENT_USER, "K\\\x81\x61");
  // The second key is made new rather than opening the first.
  EXPECT_EQ(b.disposition(), kRegCreatedNewKey);
}

TEST_F(RegistryTest, QueryFollowsTheSizeProtocol) {
  Key key(HKEY_CURRENT_USER, "K");
  ASSERT_EQ(Set(key.get(), "V", Sz("ab")), kRegOk);
  // type starts at 99 so the check shows the call wrote it. With null data, the call reports the
  // needed size, 3 for "ab" plus its terminator.
  unsigned long type = 99, size = 0;
  EXPECT_EQ(RegQueryValue(key.get(), "V", &type, nullptr, &size), kRegOk);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(size, 3u);

  // Seven z characters and a NUL fill all 8 bytes.
  char buf[8] = "zzzzzzz";
  size = 2;
  // With room for 2 bytes, the call fails, reports the needed 3, and leaves the buffer untouched.
  EXPECT_EQ(RegQueryValue(key.get(), "V", nullptr, buf, &size), kRegMoreData);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(buf), "zzzzzzz");  // a short buffer is not written

  size = sizeof buf;
  EXPECT_EQ(RegQueryValue(key.get(), "V", nullptr, buf, &size), kRegOk);
  EXPECT_EQ(size, 3u);
  // Only 3 bytes are written: a, b and the terminator. The fourth byte is still z.
  EXPECT_EQ(std::string(buf, 4), std::string("ab\0z", 4));

  // A buffer without a size pointer is refused.
  EXPECT_EQ(RegQueryValue(key.get(), "V", nullptr, buf, nullptr), kRegInvalidParameter);
  EXPECT_EQ(RegQueryValue(key.get(), "Missing", &type, buf, &size), kRegNotFound);
  // A null name means the default value, which is not set yet. After setting it with a null name,
  // the empty name reads the same value.
  EXPECT_EQ(RegQueryValue(key.get(), nullptr, &type, nullptr, &size), kRegNotFound);
  ASSERT_EQ(Set(key.get(), nullptr, Sz("dflt")), kRegOk);
  EXPECT_EQ(Get(key.get(), ""), Sz("dflt"));
}

TEST_F(RegistryTest, EveryTypeAndShapeOfDataSurvivesTheFile) {
  // Its 200 bytes of x with no terminator show up in the file as hex(1), as the check below
  // expects.
  std::string two_hundred(200, 'x');  // a text stored without its terminator
  std::string blob;
  // i * 7 is cut to a char, so the 600 bytes repeat a pattern of all byte values.
  for (int i = 0; i < 600; ++i) blob.push_back(static_cast<char>(i * 7));
  struct Case {
    const char* name;
    unsigned long type;
    std::string data;
  } cases[] = {
      {"Korean", kRegSz, Sz(kAgent)},
      {"Unterminated", kRegSz, two_hundred},
      {"InnerNul", kRegSz, std::string("a\0b\0", 4)},
      {"Newline", kRegSz, Sz("line1\r\nline2")},
      {"NotCp949", kRegSz, Sz("\xFF\xFF")},
      {"Empty", kRegSz, ""},
      {"Quotes", kRegSz, Sz("say \"hi\" \\ bye")},
      {"Dword", kRegDword, std::string("\x0a\0\0\0", 4)},
      {"ShortDword", kRegDword, std::string("\x01\x02", 2)},
      {"Blob", kRegBinary, blob},
      {"Expand", kRegExpandSz, Sz("%TEMP%")},
      {"Multi", kRegMultiSz, std::string("a\0b\0\0", 5)},
      {"Qword", kRegQword, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {"None", kRegNone, ""},
      {"Strange", 0x12345678, "zz"},
  };
  {
    Key key(HKEY_CURRENT_USER, "Types");
    // All values are set through one handle, which is then closed; they are read back through a
    // fresh handle opened without create.
    for (const Case& c : cases) ASSERT_EQ(Set(key.get(), c.name, c.data, c.type), kRegOk) << c.name;
  }
  Key key(HKEY_CURRENT_USER, "Types", false);
  for (const Case& c : cases) {
    unsigned long type = 0;
    EXPECT_EQ(Get(key.get(), c.name, &type), c.data) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  std::string file = ReadFile(kUserFile);
  EXPECT_NE(file.find("\"Korean\"=\"" + kAgentUtf8 + "\"\n"), std::string::npos);
  EXPECT_NE(file.find("\"Dword\"=dword:0000000a\n"), std::string::npos);
  EXPECT_NE(file.find("\"Unterminated\"=hex(1):78,78,"), std::string::npos);
  EXPECT_NE(file.find("\"Quotes\"=\"say \\\"hi\\\" \\\\ bye\"\n"), std::string::npos);
}

TEST_F(RegistryTest, ClosedUnknownAndNullHandlesAreRefused) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "K", &key, nullptr), kRegOk);
  ASSERT_EQ(RegCloseKey(key), kRegOk);
  // A pointer to a local variable is never returned by the calls. Together with the closed key and
  // null, it makes three kinds of bad handle.
  RegistryKeyObject* made_up = reinterpret_cast<RegistryKeyObject*>(&key);
  for (HKEY bad : {key, made_up, static_cast<HKEY>(nullptr)}) {
    // Closing an already closed handle is refused as well.
    EXPECT_EQ(RegCloseKey(bad), kRegInvalidHandle);
    EXPECT_EQ(Set(bad, "V", Sz("x")), kRegInvalidHandle);
    EXPECT_EQ(Get(bad, "V"), "<rc 6>");
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKey(bad, "S", &sub, nullptr), kRegInvalidHandle);
    EXPECT_EQ(RegOpenKey(bad, "S", &sub), kRegInvalidHandle);
    std::vector<std::string> names;
    EXPECT_EQ(RegEnumKeys(bad, &names), kRegInvalidHandle);
    EXPECT_EQ(RegDeleteTree(bad, nullptr), kRegInvalidHandle);
  }
  // A handle stays dead even when newer keys are opened after it was closed.
  HKEY stale = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Stale", &stale, nullptr), kRegOk);
  ASSERT_EQ(RegCloseKey(stale), kRegOk);
  Key newer(HKEY_CURRENT_USER, "Newer");
  Key newest(HKEY_CURRENT_USER, "Newest");
  // The set through the stale handle must fail, and the check on Newer shows it did not land there
  // either.
  EXPECT_NE(newer.get(), stale);
  EXPECT_EQ(Set(stale, "V", Sz("x")), kRegInvalidHandle);
  EXPECT_EQ(Get(newer.get(), "V"), "<rc 2>");

  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), kRegOk);  // roots are never really closed
  // The root handle works directly for values.
  EXPECT_EQ(Set(HKEY_CURRENT_USER, "RootValue", Sz("r")), kRegOk);
  EXPECT_EQ(Get(HKEY_CURRENT_USER, "RootValue"), Sz("r"));
}

TEST_F(RegistryTest, HandlesToDeletedKeysReportIt) {
  Key child(HKEY_CURRENT_USER, "A\\B");
  Key parent(HKEY_CURRENT_USER, "A", false);
  ASSERT_EQ(Set(child.get(), "V", Sz("x")), kRegOk);
  // The lower-case name removes A and A\B, after which both open handles report the deletion on
  // every call.
  ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "a"), kRegOk);
  EXPECT_EQ(Set(child.get(), "V", Sz("y")), kRegKeyDeleted);
  EXPECT_EQ(Get(child.get(), "V"), "<rc 1018>");
  EXPECT_EQ(RegDeleteValue(child.get(), "V"), kRegKeyDeleted);
  std::vector<RegValue> values;
  EXPECT_EQ(RegEnumValues(child.get(), &values), kRegKeyDeleted);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKey(parent.get(), "New", &sub, nullptr), kRegKeyDeleted);
  EXPECT_EQ(RegOpenKey(parent.get(), nullptr, &sub), kRegKeyDeleted);
  // The failed calls did not bring the key back.
  EXPECT_EQ(Key(HKEY_CURRENT_USER, "A", false).rc(), kRegNotFound);
}

TEST_F(RegistryTest, DeletesValuesAndTrees) {
  Key a(HKEY_CURRENT_USER, "A");
  Key ab(HKEY_CURRENT_USER, "AB");  // shares a prefix with A, is not below it
  Key sub(HKEY_CURRENT_USER, "A\\Sub\\Deeper");
  ASSERT_EQ(Set(a.get(), "V", Sz("1")), kRegOk);
  ASSERT_EQ(Set(ab.get(), "V", Sz("2")), kRegOk);
  EXPECT_EQ(RegDeleteValue(a.get(), "Missing"), kRegNotFound);
  // The value name matches without regard to case.
  EXPECT_EQ(RegDeleteValue(a.get(), "v"), kRegOk);
  EXPECT_EQ(Get(a.get(), "V"), "<rc 2>");
  EXPECT_EQ(RegDeleteTree(a.get(), "Nope"), kRegNotFound);
  ASSERT_EQ(Set(a.get(), "W", Sz("3")), kRegOk);

  // An empty sub-key empties the key but keeps it.
  ASSERT_EQ(RegDeleteTree(a.get(), nullptr), kRegOk);
  std::vector<std::string> names;
  // The key keeps no sub-keys and no values, yet it still takes new values.
  ASSERT_EQ(RegEnumKeys(a.get(), &names), kRegOk);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(Get(a.get(), "W"), "<rc 2>");
  EXPECT_EQ(Set(a.get(), "Again", Sz("4")), kRegOk);

  // Removing A takes A\Sub\Deeper with it and leaves AB; the root then lists only AB.
  ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "A"), kRegOk);
  EXPECT_EQ(Get(ab.get(), "V"), Sz("2"));
  ASSERT_EQ(RegEnumKeys(HKEY_CURRENT_USER, &names), kRegOk);
  EXPECT_EQ(names, std::vector<std::string>{"AB"});
}

TEST_F(RegistryTest, EnumeratesInFileOrder) {
  Key k(HKEY_CURRENT_USER, "K");
  Key c1(HKEY_CURRENT_USER, "K\\Zeta");
  Key c2(HKEY_CURRENT_USER, "K\\Alpha");
  Key grandchild(HKEY_CURRENT_USER, "K\\Zeta\\Below");
  Set(k.get(), "second", Sz("2"));
  Set(k.get(), "first", Sz("1"));
  std::vector<std::string> names;
  ASSERT_EQ(RegEnumKeys(k.get(), &names), kRegOk);
  // Sub-keys come in creation order, not sorted. The grandchild Below is not listed, since only
  // direct children are.
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Alpha"}));
  std::vector<RegValue> values;
  ASSERT_EQ(RegEnumValues(k.get(), &values), kRegOk);
  ASSERT_EQ(values.size(), 2u);
  // Values are likewise listed in the order they were set.
  EXPECT_EQ(values[0].name, "second");
  EXPECT_EQ(values[1].name, "first");
}

TEST_F(RegistryTest, AHandEditedFileIsReadAndNothingInItIsLostOnWrite) {
  // Each line is unreadable: plain words, a string with no closing quote, bad hex, and a quoted
  // string that is not valid UTF-8.
  const std::string garbage[] = {
      "this line means nothing",
      "\"Broken\"=\"no end quote",
      "\"BadHex\"=hex:zz,01",
      "\"BadUtf8\"=\"\xC3\x28\"",
  };
  // The file has a byte-order mark and CRLF endings.
  std::string file = "\xEF\xBB\xBF" "Windows Registry Editor Version 5.00\r\n\r\n"
                     "[HKEY_CURRENT_USER\\Software\\Hand]\r\n"
                     "\"Good\"=\"yes\"\r\n";
  for (const std::string& g : garbage) file += g + "\r\n";
  // A section header with no closing bracket hides the value under it. Then a sub-key whose name
  // is in UTF-8, given as a default dword.
  file += "[HKEY_CURRENT_USER\\Software\\NoBracket\r\n\"Hidden\"=\"h\"\r\n"
          "[HKEY_CURRENT_USER\\Software\\Hand\\" + kAgentUtf8 + "]\r\n"
          "@=dword:00000007\r\n";
  WriteFile(kUserFile, file);

  Key hand(HKEY_CURRENT_USER, "software\\hand", false);
  ASSERT_EQ(hand.rc(), kRegOk);
  EXPECT_EQ(Get(hand.get(), "Good"), Sz("yes"));
  EXPECT_EQ(Get(hand.get(), "Broken"), "<rc 2>");
  // A path in CP949 finds the section whose name the file holds in UTF-8.
  Key korean(HKEY_CURRENT_USER, ("Software\\Hand\\" + kAgent).c_str(), false);
  ASSERT_EQ(korean.rc(), kRegOk);
  EXPECT_EQ(Get(korean.get(), nullptr), std::string("\x07\0\0\0", 4));
  std::vector<std::string> names;
  ASSERT_EQ(RegEnumKeys(HKEY_CURRENT_USER, &names), kRegOk);
  // Software never had a section of its own, yet it is listed as a key.
  EXPECT_EQ(names, std::vector<std::string>{"Software"});  // the parent the file left out

  ASSERT_EQ(Set(hand.get(), "New", Sz("n")), kRegOk);
  std::string rewritten = ReadFile(kUserFile);
  // Every unreadable line survives the rewrite on a line of its own, with the CRLF endings turned
  // into LF.
  for (const std::string& g : garbage) EXPECT_NE(rewritten.find("\n" + g + "\n"), std::string::npos) << g;
  // The broken header and the value under it stay together, unchanged.
  EXPECT_NE(rewritten.find("\n[HKEY_CURRENT_USER\\Software\\NoBracket\n\"Hidden\"=\"h\"\n"),
            std::string::npos)
      << rewritten;
  EXPECT_EQ(rewritten.find('\r'), std::string::npos);
  EXPECT_EQ(Get(hand.get(), "New"), Sz("n"));
  EXPECT_EQ(Get(korean.get(), nullptr), std::string("\x07\0\0\0", 4));
}

TEST_F(RegistryTest, AUtf16FileIsReadAndRewrittenAsUtf8) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\W]\r\n\"V\"=\"1\"\r\n";
  std::string utf16 = "\xFF\xFE";
  // Each ASCII byte is paired with a zero byte after the FF FE mark to form UTF-16LE.
  for (char c : text) utf16 += std::string{c, '\0'};
  WriteFile(kUserFile, utf16);
  Key key(HKEY_CURRENT_USER, "W", false);
  ASSERT_EQ(key.rc(), kRegOk);
  EXPECT_EQ(Get(key.get(), "V"), Sz("1"));
  ASSERT_EQ(Set(key.get(), "V2", Sz("2")), kRegOk);
  // The file is rewritten as UTF-8 with LF and no byte-order mark, the new value after the old
  // one, and a blank line ending the section.
  EXPECT_EQ(ReadFile(kUserFile),
            "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\W]\n\"V\"=\"1\"\n\"V2\"=\"2\"\n\n");
}

TEST_F(RegistryTest, AFileThatCannotBeReadWholeIsNeverOverwritten) {
  // UTF-16 with an unpaired surrogate on the second line.
  std::string utf16 = "\xFF\xFE";
  std::string first = "[HKEY_CURRENT_USER\\W]\n";
  for (char c : first) utf16 += std::string{c, '\0'};
  utf16 += std::string("\x00\xD8\n\0", 4);
  WriteFile(kUserFile, utf16);
  Key key(HKEY_CURRENT_USER, "W", false);
  ASSERT_EQ(key.rc(), kRegOk);
  // The first line was still read, so W opens, but a write is refused and the file's bytes stay
  // exactly as they were.
  EXPECT_EQ(Set(key.get(), "V", Sz("x")), kRegAccessDenied);
  EXPECT_EQ(ReadFile(kUserFile), utf16);

  // A file that is not a file at all.
  std::filesystem::create_directory(PathOf("HKEY_LOCAL_MACHINE.reg"));
  EXPECT_EQ(Set(HKEY_LOCAL_MACHINE, "V", Sz("x")), kRegAccessDenied);
  EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "V"), "<rc 5>");
}

TEST_F(RegistryTest, TheDirectoryIsMadeOnTheFirstWriteOnly) {
  std::string nested = dir_ + "/a/b/registry";
  setenv("VANTRIK_REGISTRY_DIR", nested.c_str(), 1);
  EXPECT_EQ(RegistryDirectory(), nested);
  // Opening without create finds nothing and does not make the directory.
  EXPECT_EQ(Key(HKEY_CURRENT_USER, "K", false).rc(), kRegNotFound);
  EXPECT_FALSE(std::filesystem::exists(nested));
  // Creating makes every missing directory and only the current user's file.
  EXPECT_EQ(Key(HKEY_CURRENT_USER, "K").rc(), kRegOk);
  EXPECT_TRUE(std::filesystem::exists(nested + "/HKEY_CURRENT_USER.reg"));
  EXPECT_FALSE(std::filesystem::exists(nested + "/HKEY_LOCAL_MACHINE.reg"));
}

// Hosts read the machine's classes without a handle; the user's store is not read.
TEST_F(RegistryTest, AValueIsReadFromAnotherStoresDirectory) {
  const std::string machine = dir_ + "/machine";
  std::filesystem::create_directory(machine);
  WriteFile("machine/HKEY_CLASSES_ROOT.reg",
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32]\n"
            "@=\"/usr/lib/" + kAgentUtf8 + ".so\"\n"
            "\"Count\"=dword:0000000a\n");
  {
    Key user(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32");
    // The user's store has a different default value for the same key, so any read that used the
    // user's store would return the wrong data.
    ASSERT_EQ(Set(user.get(), nullptr, Sz("/home/user.so")), kRegOk);
  }
  struct Case {
    const char* what;
    std::string directory;
    HKEY root;
    const char* key;
    const char* name;
    long rc;
    unsigned long type;
    std::string data;
  } const cases[] = {
      {"default value", machine, HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", nullptr, kRegOk, kRegSz,
       Sz("/usr/lib/" + kAgent + ".so")},
      {"names fold case", machine, HKEY_CLASSES_ROOT, "clsid\\{x}\\inprocserver32", "COUNT", kRegOk, kRegDword,
       std::string("\x0a\0\0\0", 4)},
      {"missing value", machine, HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", "Other", kRegNotFound, 0, ""},
      {"missing key", machine, HKEY_CLASSES_ROOT, "CLSID\\{Y}", nullptr, kRegNotFound, 0, ""},
      {"another root's file", machine, HKEY_CURRENT_USER, "CLSID\\{X}\\InprocServer32", nullptr, kRegNotFound, 0,
       ""},
      {"missing directory", dir_ + "/nowhere", HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", nullptr,
       kRegNotFound, 0, ""},
      {"bad key path", machine, HKEY_CLASSES_ROOT, "\\CLSID", nullptr, kRegBadPathname, 0, ""},
      {"not a root", machine, reinterpret_cast<HKEY>(std::uintptr_t{0x80000009u}), "CLSID", nullptr,
       kRegInvalidParameter, 0, ""},
  };
  for (const Case& c : cases) {
    unsigned long type = 0;
    std::string data = "unchanged";
    EXPECT_EQ(RegQueryValueIn(c.directory, c.root, c.key, c.name, &type, &data), c.rc) << c.what;
    // On failure, type and data are not checked.
    if (c.rc != kRegOk) continue;
    EXPECT_EQ(type, c.type) << c.what;
    EXPECT_EQ(data, c.data) << c.what;
  }
}

TEST_F(RegistryTest, TheMachinesStoreIsUnderVarLibUnlessTheEnvironmentSaysOtherwise) {
  // Unset and empty both give the default directory.
  unsetenv("VANTRIK_SYSTEM_REGISTRY_DIR");
  EXPECT_EQ(SystemRegistryDirectory(), "/var/lib/vantrik/registry");
  setenv("VANTRIK_SYSTEM_REGISTRY_DIR", "", 1);
  EXPECT_EQ(SystemRegistryDirectory(), "/var/lib/vantrik/registry");
  // Trailing slashes are stripped, so "machine//" becomes "machine".
  setenv("VANTRIK_SYSTEM_REGISTRY_DIR", (dir_ + "/machine//").c_str(), 1);
  EXPECT_EQ(SystemRegistryDirectory(), dir_ + "/machine");
}

TEST_F(RegistryTest, ExportWritesTheSubtreeAndImportBringsItBack) {
  {
    Key key(HKEY_CURRENT_USER, "SOFTWARE\\VX260\\MANAGER");
    Key deeper(HKEY_CURRENT_USER, "SOFTWARE\\VX260\\MANAGER\\Sub");
    // VX2600 shares a prefix with VX260 but is not below it, so it must stay out of the export.
    Key outside(HKEY_CURRENT_USER, "SOFTWARE\\VX2600");
    Set(key.get(), "Name", Sz(kAgent));
    Set(key.get(), "Raw", std::string(200, 'r'));
    Set(deeper.get(), "Count", std::string("\x05\0\0\0", 4), kRegDword);
    Set(outside.get(), "Other", Sz("o"));
    ASSERT_EQ(RegExportKey(key.get(), PathOf("export.reg").c_str()), kRegOk);
  }
  std::string exported = ReadFile("export.reg");
  // rfind from position 0 checks that the export starts with this text.
  EXPECT_EQ(exported.rfind("Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\SOFTWARE\\VX260\\MANAGER]\n"
                           "\"Name\"=\"" + kAgentUtf8 + "\"\n", 0),
            0u)
      << exported;
  EXPECT_EQ(exported.find("VX2600"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(PathOf("export.reg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the store's values may hold a sign-in";

  // Removing the whole tree first means every value checked below must come from the import.
  ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "SOFTWARE"), kRegOk);
  int skipped = -1;
  ASSERT_EQ(RegImportFile(PathOf("export.reg").c_str(), &skipped), kRegOk);
  // The export holds nothing the import has to skip.
  EXPECT_EQ(skipped, 0);
  Key key(HKEY_CURRENT_USER, "SOFTWARE\\VX260\\MANAGER", false);
  EXPECT_EQ(Get(key.get(), "Name"), Sz(kAgent));
  EXPECT_EQ(Get(key.get(), "Raw"), std::string(200, 'r'));
  Key deeper(HKEY_CURRENT_USER, "SOFTWARE\\VX260\\MANAGER\\Sub", false);
  EXPECT_EQ(Get(deeper.get(), "Count"), std::string("\x05\0\0\0", 4));

  // A path in a missing directory fails as access denied; a null path is invalid.
  EXPECT_EQ(RegExportKey(key.get(), (dir_ + "/no/such/dir/x.reg").c_str()), kRegAccessDenied);
  EXPECT_EQ(RegExportKey(key.get(), nullptr), kRegInvalidParameter);
}

TEST_F(RegistryTest, ImportMergesDeletesAndReportsSkippedLines) {
  {
    Key keep(HKEY_CURRENT_USER, "App\\Keep");
    Key gone(HKEY_CURRENT_USER, "App\\Gone\\Child");
    Set(keep.get(), "Old", Sz("old"));
    Set(keep.get(), "Stay", Sz("stay"));
  }
  WriteFile("in.reg",
            "Windows Registry Editor Version 5.00\n\n"
            "[-HKEY_CURRENT_USER\\App\\Gone]\n\n"
            "[HKEY_CURRENT_USER\\App\\Keep]\n"
            "\"Old\"=-\n"
            "\"New\"=dword:00000010\n"
            "nonsense here\n"
            "\"Bad\"=hex:1,2,zz\n\n"
            "[HKEY_LOCAL_MACHINE\\SoftWare\\KavlonClient]\n"
            "\"MSI_ID\"=\"M-1\"\n\n"
            "[HKEY_ELSEWHERE\\X]\n"
            "\"Y\"=\"z\"\n");
  int skipped = 0;
  std::vector<std::string> diagnostics;
  ASSERT_EQ(RegImportFile(PathOf("in.reg").c_str(), &skipped, &diagnostics), kRegOk);
  EXPECT_EQ(skipped, 4);
  ASSERT_EQ(diagnostics.size(), 4u);
  // Each diagnostic starts with its line number and includes the skipped line's text.
  EXPECT_EQ(diagnostics[0].rfind("line 8:", 0), 0u) << diagnostics[0];
  EXPECT_NE(diagnostics[0].find("nonsense here"), std::string::npos);

  Key keep(HKEY_CURRENT_USER, "App\\Keep", false);
  EXPECT_EQ(Get(keep.get(), "Old"), "<rc 2>");
  EXPECT_EQ(Get(keep.get(), "Stay"), Sz("stay"));
  EXPECT_EQ(Get(keep.get(), "New"), std::string("\x10\0\0\0", 4));
  EXPECT_EQ(Key(HKEY_CURRENT_USER, "App\\Gone", false).rc(), kRegNotFound);
  Key client(HKEY_LOCAL_MACHINE, "SoftWare\\KavlonClient", false);
  EXPECT_EQ(Get(client.get(), "MSI_ID"), Sz("M-1"));
  // Skipped lines are the import file's business; they do not land in the store.
  EXPECT_EQ(ReadFile(kUserFile).find("nonsense"), std::string::npos);

  // A missing file returns not found; a null path is invalid.
  EXPECT_EQ(RegImportFile(PathOf("missing.reg").c_str(), &skipped), kRegNotFound);
  EXPECT_EQ(RegImportFile(nullptr, &skipped), kRegInvalidParameter);
}

TEST_F(RegistryTest, ImportReadsAUtf16ExportAsWindowsWritesIt) {
  // U+C0C1 U+B2F4 U+C6D0 ("상담원") as UTF-16LE code units, the rest ASCII.
  const std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n\r\n"
      u"[HKEY_CURRENT_USER\\SOFTWARE\\VX260]\r\n"
      u"\"Agent\"=\"\uC0C1\uB2F4\uC6D0\"\r\n"
      u"\"Bin\"=hex:01,02,\\\r\n"
      u"  03\r\n";
  std::string bytes = "\xFF\xFE";
  // Each code unit goes out low byte first after the FF FE mark, which makes UTF-16LE.
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  WriteFile("win.reg", bytes);
  int skipped = -1;
  ASSERT_EQ(RegImportFile(PathOf("win.reg").c_str(), &skipped), kRegOk);
  EXPECT_EQ(skipped, 0);
  Key key(HKEY_CURRENT_USER, "SOFTWARE\\VX260", false);
  EXPECT_EQ(Get(key.get(), "Agent"), Sz(kAgent));
  // The binary value is joined across the CRLF and the indented continuation line, and comes back
  // as three bytes with no terminator.
  EXPECT_EQ(Get(key.get(), "Bin"), "\x01\x02\x03");
}

}  // namespace
}  // namespace platform
