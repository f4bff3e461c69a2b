// What a rewrite of a store file must never change: hand-edited files read, written and read
// again give the same keys, values and raw lines, and writing twice gives the same bytes.
// Also the depth limit on files and large values read from them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "reg_document.h"
#include "reg_file.h"
#include "reg_names.h"
#include "reg_store.h"
#include "reg_test_dir.h"
#include "registry.h"

namespace platform {
namespace {

// Root index of the current user's store; every parse, normalize and key lookup in this file uses
// it, so each test text is read as that root's file.
const int kUser = RegRootIndex(HKEY_CURRENT_USER);
const char kHeader[] = "Windows Registry Editor Version 5.00\n\n";

// Reads store-file bytes the way the store does.
RegDocument Read(const std::string& bytes) {
  // The same three steps run for the first reading and for each reading of written text: decode
  // the bytes, parse in store mode, then normalize. The null arguments mean no parse notes are
  // gathered, so a reading cannot fail the test by itself; only the comparisons below can.
  std::string text;
  RegDecodeFileBytes(bytes, &text, nullptr);
  RegDocument doc;
  RegParseText(text, RegParseMode::kStore, kUser, &doc, nullptr, nullptr);
  // Normalizing comes last, so both readings compared in the tests are in normalized form.
  RegNormalize(&doc, kUser);
  return doc;
}

// EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros only work in functions
// returning void; if formatting fails, the test is marked failed and whatever text holds is
// returned.
std::string Write(const RegDocument& doc) {
  std::string text;
  EXPECT_TRUE(RegFormatDocument(doc, true, &text));
  return text;
}

// Everything a reading holds, one line per item, for comparisons that show what differs.
std::string Dump(const RegDocument& doc) {
  // The dump covers preamble lines, each section's kind, root, path and raw header, and each entry
  // in order, so a lost, moved or retyped item shows as a differing line.
  std::string out;
  for (const std::string& line : doc.preamble) out += "preamble: " + line + "\n";
  for (const RegSection& s : doc.sections) {
    out += "section " + std::to_string(s.kind) + " " + std::to_string(s.root) + " [" + s.path +
           "] " + s.raw_header + "\n";
    for (const RegEntry& e : s.entries) {
      if (e.kind == RegEntry::kRaw) {
        out += "  raw run:\n";
        // Bars around each raw line make leading or trailing spaces, tabs and lone carriage
        // returns visible when two dumps differ.
        for (const std::string& line : e.raw) out += "    |" + line + "|\n";
      } else {
        out += "  value " + e.value.name + " type " + std::to_string(e.value.type) + " = " +
               e.value.data + "\n";
      }
    }
  }
  return out;
}

// Returns null when the key is missing from the reading; otherwise searches the section at the
// index RegFindKey gave. The document is not const because RegFindValue is given a pointer into
// its sections.
const RegValue* Find(RegDocument& doc, const std::string& key, const std::string& name) {
  int index = RegFindKey(doc, kUser, key);
  return index < 0 ? nullptr : RegFindValue(&doc.sections[static_cast<size_t>(index)], name);
}

// One hand-written store file, with a label for SCOPED_TRACE. The absent and kept names are looked
// up in key K only, and a null name means that check is skipped.
struct HandEdited {
  HandEdited(const char* what_, std::string text_, const char* absent_ = nullptr,
             const char* kept_ = nullptr, std::string kept_data_ = "")
      : what(what_), text(std::move(text_)), absent(absent_), kept(kept_),
        kept_data(std::move(kept_data_)) {}
  const char* what;
  std::string text;
  // A value of key K that the reading must not hold, before or after the rewrite...
  const char* absent;
  // ...and one that must keep exactly this data.
  const char* kept;
  // The bytes as stored, so string data keeps its terminating NUL; the cases build it with an
  // explicit length, as in std::string("1\0", 2), because a plain literal would end at the NUL.
  std::string kept_data;
};

std::vector<HandEdited> HandEditedStores() {
  std::string h = kHeader;
  std::string k = "[HKEY_CURRENT_USER\\K]\n";
  // Most texts are the header h plus the section header k for key K, followed by lines that end in
  // backslashes, blank lines and lines that are not values. In the first case the list after 01,
  // is cut off by a blank line, so x must not be read as a value, yet its lines must come back
  // unchanged as raw text. Where a name repeats, as d or a/A, the kept data is the later one's.
  return {
      {"a wrapped list that breaks off at a blank line, then a line of hex",
       h + k + "\"x\"=hex:01,\\\n\n02\n", "x"},
      {"blank and blank-looking lines between raw lines",
       h + k + "one raw line\n\n  \t\n\"x\"=hex:01,\\\n\n\n02,03\nlast raw line\n", "x"},
      {"a comment ending in a backslash above a line of hex",
       h + k + "; mine\\\n01,02\n\"v\"=\"1\"\n", "x", "v", std::string("1\0", 2)},
      {"a broken-off list and a line of hex meeting when repeated sections join",
       h + k + "\"y\"=\"keep\"\n\"y\"=hex:01,\\\n[HKEY_CURRENT_USER\\k]\n02\n", nullptr, "y",
       std::string("keep\0", 5)},
      {"a removed duplicate value between two raw runs",
       h + k + "\"d\"=dword:1\n; c\\\n\"d\"=dword:2\n01\n", nullptr, "d",
       std::string("\2\0\0\0", 4)},
      {"repeated sections, later values winning, raw lines of both",
       h + k + "\"a\"=\"1\"\nraw a\n\n[HKEY_CURRENT_USER\\Other]\n\"o\"=\"o\"\n" +
           "[HKEY_CURRENT_USER\\K]\n\"A\"=\"2\"\nraw b\n",
       nullptr, "a", std::string("2\0", 2)},
      {"continuations across CRLF lines behind a byte-order mark",
       "\xEF\xBB\xBF" "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n"
       "\"b\"=hex:01,02,\\\r\n  03,\\\r\n  04\r\n\"z\"=hex:05,\\\r\n\r\n06\r\n",
       "z", "b", "\1\2\3\4"},
      {"lines above the first section with blanks between them",
       "note one\\\n\n01\n" + h + "note two\n" + k + "\"v\"=\"1\"\n", nullptr, "v",
       std::string("1\0", 2)},
      {"a key named without its parents",
       h + "[HKEY_CURRENT_USER\\K\\A\\B]\n\"deep\"=\"1\"\n" + k + "\"v\"=dword:00000002\n"},
      {"sections that cannot be read, with backslash endings",
       h + "[HKEY_CURRENT_USER\\Broken\\\n01,02\n[HKEY_LOCAL_MACHINE\\Other]\n\"q\"=hex:01,\\\n\n"
           "02\n" + k + "\"v\"=\"1\"\n"},
      {"odd but readable spellings", h + k + "@=dword:A\n\"h\"=hex:  1, 2 ,ff\n\"p\"=\"C:\\dir\\\"\n"
       "\"e\"=hex(2):41,00,00,00\n\"n\"=hex(4):01,02,03,04\n\"s\"=hex(1):41,00\n"},
      {"raw lines with NUL bytes and lone carriage returns",
       h + k + std::string("a\0b\n", 4) + "c\rd\\\n\n02\n\"v\"=\"1\"\n"},
  };
}

// Each file is read, written and read again. The two dumps must match, the second write must equal
// the first, and the absent and kept checks hold on both readings.
TEST(RegRewriteTest, HandEditedStoresReadTheSameAfterARewrite) {
  for (const HandEdited& c : HandEditedStores()) {
    SCOPED_TRACE(c.what);
    RegDocument first = Read(c.text);
    std::string written = Write(first);
    RegDocument second = Read(written);
    EXPECT_EQ(Dump(second), Dump(first)) << "written:\n" << written;
    // This is compared with the first write rather than with c.text, since the first write may
    // change line endings or drop a byte-order mark; only from there on must the bytes stay fixed.
    EXPECT_EQ(Write(second), written);
    // Both readings are checked, so a value that appears only after the rewrite, such as a broken
    // list joined to a later hex line, fails here.
    for (RegDocument* doc : {&first, &second}) {
      if (c.absent != nullptr) {
        EXPECT_EQ(Find(*doc, "K", c.absent), nullptr) << written;
      }
      if (c.kept != nullptr) {
        const RegValue* v = Find(*doc, "K", c.kept);
        ASSERT_NE(v, nullptr) << written;
        EXPECT_EQ(v->data, c.kept_data) << written;
      }
    }
  }
}

// RegTestDir supplies the scratch store directory and the WriteFile, ReadFile and PathOf helpers
// these tests use.
class RegStoreRewriteTest : public RegTestDir {};

// The same files as the store's own: an unrelated change leaves everything else as it read.
TEST_F(RegStoreRewriteTest, AnUnrelatedWriteChangesNothingElse) {
  for (const HandEdited& c : HandEditedStores()) {
    SCOPED_TRACE(c.what);
    WriteFile("HKEY_CURRENT_USER.reg", c.text);
    RegDocument before;
    ASSERT_EQ(RegLoadRoot(kUser, &before), kRegOk);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Unrelated", &key, nullptr), kRegOk);
    ASSERT_EQ(RegSetValue(key, "n", kRegDword, "\1\0\0\0", 4), kRegOk);
    RegCloseKey(key);
    RegDocument after;
    ASSERT_EQ(RegLoadRoot(kUser, &after), kRegOk);
    // Adding Unrelated rewrote the whole file. Removing that subtree from the second reading
    // leaves only what the rewrite could have disturbed elsewhere, and that must dump the same as
    // the first reading.
    ASSERT_TRUE(RegRemoveTree(&after, kUser, "Unrelated"));
    EXPECT_EQ(Dump(after), Dump(before)) << ReadFile("HKEY_CURRENT_USER.reg");
  }
}

// Removing a value can bring two runs of raw lines together; they must stay raw.
TEST_F(RegStoreRewriteTest, RawRunsBroughtTogetherByADeletionStayRaw) {
  // The list begun at "a" is interrupted by the line for v, so a is not a value and both its line
  // and 02,03 are raw. Deleting v puts those raw lines next to each other, where a reader could
  // join them into a=hex:01,02,03.
  WriteFile("HKEY_CURRENT_USER.reg",
            std::string(kHeader) + "[HKEY_CURRENT_USER\\K]\n\"a\"=hex:01,\\\n\"v\"=\"1\"\n02,03\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "K", &key), kRegOk);
  ASSERT_EQ(RegDeleteValue(key, "v"), kRegOk);
  std::vector<RegValue> values;
  ASSERT_EQ(RegEnumValues(key, &values), kRegOk);
  EXPECT_TRUE(values.empty()) << values.front().name;
  // After a second rewrite, w must be the only value, showing that the joined raw lines were not
  // read as a value named a.
  ASSERT_EQ(RegSetValue(key, "w", kRegSz, "2", 2), kRegOk);  // one more rewrite
  ASSERT_EQ(RegEnumValues(key, &values), kRegOk);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "w");
  RegCloseKey(key);
  std::string file = ReadFile("HKEY_CURRENT_USER.reg");
  // Both raw lines are still in the file exactly as written.
  EXPECT_NE(file.find("\"a\"=hex:01,\\\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\n02,03\n"), std::string::npos) << file;
}

// Joins levels copies of name with backslashes, so DeepPath(3) is "k\k\k" and DeepPath(0) is
// empty.
std::string DeepPath(size_t levels, const std::string& name = "k") {
  std::string path;
  for (size_t i = 0; i < levels; ++i) path += (i == 0 ? "" : "\\") + name;
  return path;
}

TEST(RegRewriteTest, ASectionDeeperThanTheLimitStaysRawText) {
  std::string deep = "[HKEY_CURRENT_USER\\" + DeepPath(kRegMaxKeyDepth + 1) + "]";
  // This key sits exactly at the limit; it is named m so that none of its sections are shared with
  // the deeper k chain.
  std::string limit = "[HKEY_CURRENT_USER\\" + DeepPath(kRegMaxKeyDepth, "m") + "]";
  std::string text = std::string(kHeader) + deep + "\n\"v\"=\"lost?\"\n\n" + limit + "\n\"w\"=\"1\"\n";
  RegDocument doc = Read(text);
  size_t keys = 0;
  for (const RegSection& s : doc.sections) {
    if (s.kind == RegSection::kKey) {
      ++keys;
      EXPECT_LE(RegKeyDepth(s.path), kRegMaxKeyDepth);
    }
  }
  // For example, with a limit of 3 the key sections would be m, m\m and m\m\m. The deep section
  // adds none of its own ancestors.
  EXPECT_EQ(keys, kRegMaxKeyDepth);  // the key at the limit and every level above it
  EXPECT_EQ(doc.sections.front().kind, RegSection::kOpaque);
  std::string written = Write(doc);
  // The deep section and its value line come back as one piece, right after the header, at the
  // same place they held in the text.
  EXPECT_EQ(written.find(deep + "\n\"v\"=\"lost?\"\n"), std::string(kHeader).size()) << written;
  EXPECT_EQ(Write(Read(written)), written);
}

TEST(RegRewriteTest, ImportNotesAKeyDeeperThanTheLimitAndNamesIt) {
  std::string deep = "[HKEY_CURRENT_USER\\" + DeepPath(20000) + "]";
  std::vector<RegParseNote> notes;
  RegDocument doc;
  RegParseText(std::string(kHeader) + deep + "\n\"v\"=\"1\"\n[HKEY_CURRENT_USER\\Fine]\n",
               RegParseMode::kImport, -1, &doc, &notes, nullptr);
  ASSERT_FALSE(notes.empty());
  EXPECT_TRUE(notes[0].too_deep);
  EXPECT_EQ(notes[0].line, 3);
  EXPECT_EQ(notes[0].text, deep);
  // The value under the deep header belongs to its opaque section, so only Fine follows it.
  ASSERT_EQ(doc.sections.size(), 2u);
  EXPECT_EQ(doc.sections[0].kind, RegSection::kOpaque);
  EXPECT_EQ(doc.sections[1].path, "Fine");
}

// A 1 MiB value wrapped as regedit writes it (25 bytes a line, CRLF) is read whole.
TEST(RegRewriteTest, ALargeWrappedValueIsReadIntact) {
  std::string data(1 << 20, '\0');
  // The i / 251 term shifts the pattern so it does not repeat every 256 bytes; for example, i =
  // 251 gives (1757 + 1) & 0xFF = 222.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"Big\"=hex:";
  static const char kDigits[] = "0123456789abcdef";
  // Each byte is written as two lowercase hex digits, with a comma between bytes. After every 25th
  // byte (i % 25 == 24) the comma is followed by a backslash, CRLF and two spaces, and no comma
  // follows the last byte.
  for (size_t i = 0; i < data.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(data[i]);
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
    if (i + 1 < data.size()) text += (i % 25 == 24) ? ",\\\r\n  " : ",";
  }
  text += "\r\n";
  RegDocument doc = Read(text);
  const RegValue* v = Find(doc, "K", "Big");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, kRegBinary);
  // EXPECT_TRUE on == keeps a failure from printing both megabyte strings, as EXPECT_EQ would.
  EXPECT_TRUE(v->data == data);
  // The value must also survive the store's own way of wrapping it when it writes.
  RegDocument again = Read(Write(doc));
  v = Find(again, "K", "Big");
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->data == data);
}

}  // namespace
}  // namespace platform
