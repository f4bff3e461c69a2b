// Fuzzes the registry store's file reader and writer with arbitrary file bytes.
//
// Each input is read as a store file of the current-user root, exactly as the store reads
// one (decode, parse, normalise), and must satisfy what the store promises its users:
//   - writing what was read and reading it again gives the same keys, values and raw lines;
//   - writing that second reading gives the same bytes as the first write;
//   - no key lies deeper than the depth limit, and the writer never fails on what the
//     reader let in.
// The same bytes are then read as an import file and merged into what was read, as
// RegImportFile does; the changed store must again read back with the same keys and values
// and write the same bytes twice. The sanitizers catch overruns, leaks and undefined
// behaviour on the way. A broken promise aborts with a message naming it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "reg_document.h"
#include "reg_file.h"
#include "reg_names.h"

namespace {

using platform::RegDocument;
using platform::RegEntry;
using platform::RegSection;

const int kRoot = platform::RegRootIndex(HKEY_CURRENT_USER);

[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "reg_store_fuzz: %s\n", promise);
  std::abort();
}

RegDocument ReadStore(std::string_view bytes) {
  std::string text;
  platform::RegDecodeFileBytes(bytes, &text, nullptr);
  RegDocument doc;
  platform::RegParseText(text, platform::RegParseMode::kStore, kRoot, &doc, nullptr, nullptr);
  platform::RegNormalize(&doc, kRoot);
  return doc;
}

std::string Write(const RegDocument& doc) {
  std::string text;
  if (!platform::RegFormatDocument(doc, true, &text)) Broken("the writer refused a document");
  return text;
}

bool SameValue(const platform::RegValue& a, const platform::RegValue& b) {
  return a.name == b.name && a.type == b.type && a.data == b.data;
}

// Raw runs compared whole (blank lines included) when `exact`, else as the non-blank lines
// of the section in order: after a change two runs may meet and read back as one.
std::vector<std::string> RawLines(const RegSection& s) {
  std::vector<std::string> lines;
  for (const RegEntry& e : s.entries)
    if (e.kind == RegEntry::kRaw)
      for (const std::string& line : e.raw)
        if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
  return lines;
}

bool SameSection(const RegSection& a, const RegSection& b, bool exact) {
  if (a.kind != b.kind || a.root != b.root || a.path != b.path || a.raw_header != b.raw_header)
    return false;
  if (!exact) {
    std::vector<const platform::RegValue*> va, vb;
    for (const RegEntry& e : a.entries)
      if (e.kind == RegEntry::kValue) va.push_back(&e.value);
    for (const RegEntry& e : b.entries)
      if (e.kind == RegEntry::kValue) vb.push_back(&e.value);
    if (va.size() != vb.size()) return false;
    for (size_t i = 0; i < va.size(); ++i)
      if (!SameValue(*va[i], *vb[i])) return false;
    return RawLines(a) == RawLines(b);
  }
  if (a.entries.size() != b.entries.size()) return false;
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const RegEntry& x = a.entries[i];
    const RegEntry& y = b.entries[i];
    if (x.kind != y.kind || x.raw != y.raw) return false;
    if (x.kind != RegEntry::kRaw && !SameValue(x.value, y.value)) return false;
  }
  return true;
}

bool SameDocument(const RegDocument& a, const RegDocument& b, bool exact) {
  if (a.preamble != b.preamble || a.sections.size() != b.sections.size()) return false;
  for (size_t i = 0; i < a.sections.size(); ++i)
    if (!SameSection(a.sections[i], b.sections[i], exact)) return false;
  return true;
}

void CheckShape(const RegDocument& doc) {
  for (const RegSection& s : doc.sections) {
    if (s.kind == RegSection::kKey && platform::RegKeyDepth(s.path) > platform::kRegMaxKeyDepth)
      Broken("a key deeper than the limit was let in");
    for (size_t i = 1; i < s.entries.size(); ++i)
      if (s.entries[i].kind == RegEntry::kRaw && s.entries[i - 1].kind == RegEntry::kRaw)
        Broken("two raw runs side by side in a document as read");
  }
}

// Writes `doc`, reads it back and checks both promises; `exact` when `doc` is itself a
// reading.
void CheckRewrite(const RegDocument& doc, bool exact, const char* what) {
  std::string first = Write(doc);
  RegDocument again = ReadStore(first);
  CheckShape(again);
  if (!SameDocument(doc, again, exact)) {
    std::fprintf(stderr, "reg_store_fuzz: %s: the rewrite reads differently; written:\n%s\n",
                 what, first.c_str());
    std::abort();
  }
  if (Write(again) != first) Broken("writing twice gave different bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  RegDocument store = ReadStore(bytes);
  CheckShape(store);
  CheckRewrite(store, true, "store");

  std::string text;
  std::vector<platform::RegParseNote> notes;
  platform::RegDecodeFileBytes(bytes, &text, &notes);
  RegDocument import;
  bool has_header = false;
  platform::RegParseText(text, platform::RegParseMode::kImport, -1, &import, &notes,
                         &has_header);
  for (const RegSection& s : import.sections)
    if (s.kind != RegSection::kOpaque && platform::RegKeyDepth(s.path) > platform::kRegMaxKeyDepth)
      Broken("an import key deeper than the limit was let in");
  platform::RegMergeSections(import, kRoot, &store);
  CheckRewrite(store, false, "store after an import");
  return 0;
}
