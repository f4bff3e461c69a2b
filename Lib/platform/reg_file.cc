/*
 * Turns `.reg` text into a RegDocument and turns a RegDocument back into text. RegDecodeFileBytes
 * first strips a UTF-8 mark or converts UTF-16LE. RegParseText then runs one Parser over the
 * lines, and RegFormatDocument writes the document out. The Parser holds a pointer to the section
 * it is filling and hands each line to a section, value or raw-line handler. Lines it cannot read
 * become raw lines or an opaque section, so writing with raw lines puts them back where they
 * stood. For each value the writer picks a form that reads back to the same bytes.
 */
#include "reg_file.h"

#include <array>
#include <cstdio>
#include <utility>

#include "codepage.h"
#include "reg_names.h"

namespace platform {
namespace {

// Accepted as a header line as well, but the writer only ever writes kRegFileHeader, so such a
// file is rewritten with the newer header.
constexpr std::string_view kRegedit4Header = "REGEDIT4";
constexpr size_t kHexWrapColumn = 77;  // regedit keeps wrapped hex lines within 80 columns

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Compares with RegNamesEqual, so "DWORD:" and "Hex" match as well.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && RegNamesEqual(s.substr(0, prefix.size()), prefix);
}

// Digit values, -1 for anything else: a table, as large values pass every digit through it.
constexpr auto kHexValue = [] {
  std::array<signed char, 256> table{};
  table.fill(-1);
  for (int c = 0; c < 10; ++c) table['0' + c] = static_cast<signed char>(c);
  for (int c = 0; c < 6; ++c) {
    table['a' + c] = static_cast<signed char>(10 + c);
    table['A' + c] = static_cast<signed char>(10 + c);
  }
  return table;
}();

// The cast keeps bytes above 0x7F from indexing below the start of the table.
int HexDigit(char c) { return kHexValue[static_cast<unsigned char>(c)]; }

// Parses 1..8 hex digits making up all of `s`.
bool ParseHexNumber(std::string_view s, unsigned long* out) {
  // At most 8 digits, so the value fits in 32 bits: "0000000a" gives 10, while "" and "123456789"
  // fail, and a sign or an "0x" prefix fails as a non-digit.
  if (s.empty() || s.size() > 8) return false;
  unsigned long v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<unsigned long>(d);
  }
  *out = v;
  return true;
}

// Splits at LF and keeps a last line that has no LF. Text ending in LF gives no empty last line,
// so "a\nb\n" gives two lines and empty text gives none.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Every trailing CR goes: one would otherwise survive each rewrite as line content.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Reads a quoted string starting at s[*pos] == '"'; leaves *pos after the closing quote.
// Only `\\` and `\"` are escapes; any other backslash stands for itself, as people type
// paths by hand.
bool ParseQuoted(std::string_view s, size_t* pos, std::string* out) {
  // Example: the quoted text "a\\b\"c" yields a\b"c, while "C:\temp" keeps its single backslash.
  // On failure *pos is left as it was.
  out->clear();
  size_t i = *pos + 1;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out->push_back(s[i + 1]);
      i += 2;
      continue;
    }
    out->push_back(c);
    ++i;
  }
  return false;
}

// One pass over the list, however long: a 1 MiB value is three million characters.
bool ParseHexBytes(std::string_view list, std::string* out) {
  list = Trim(list);
  out->assign(list.size() / 2 + 1, '\0');  // room for every byte the list can hold
  size_t count = 0;
  const char* p = list.data();
  const char* end = p + list.size();
  // An empty or all-blank list gives zero bytes and succeeds, so "hex:" is an empty value.
  while (p != end) {
    while (p != end && IsSpace(*p)) ++p;
    // A byte may be one digit or two: "1,0a" gives 01 0a. A third digit in a row fails at the
    // comma test below.
    int high = p != end ? HexDigit(*p) : -1;
    if (high < 0) return false;
    ++p;
    int low = p != end ? HexDigit(*p) : -1;
    if (low >= 0) {
      high = high * 16 + low;
      ++p;
    }
    (*out)[count++] = static_cast<char>(high);
    while (p != end && IsSpace(*p)) ++p;
    if (p == end) break;
    if (*p != ',') return false;
    if (++p == end) return false;  // a trailing comma
  }
  out->resize(count);
  return true;
}

// Meant for one Run per Parser. The string_views in lines_ point into the text given to Run, and
// doc_ and notes_ are filled as lines are read.
class Parser {
 public:
  Parser(RegParseMode mode, int root, RegDocument* doc, std::vector<RegParseNote>* notes)
      : mode_(mode), root_(root), doc_(doc), notes_(notes) {}

  bool Run(std::string_view text) {
    lines_ = SplitLines(text);
    // Checked once for the whole text, so files without a NUL skip the search on every line.
    has_nul_ = text.find('\0') != std::string_view::npos;
    bool has_header = false;
    for (size_t i = 0; i < lines_.size();) {
      std::string_view t = Trim(lines_[i]);
      if (t.empty()) {
        blanks_.push_back(i);
        ++i;
        continue;
      }
      // A header line counts only before the first section, and repeated ones there are all
      // consumed. Later, such a line goes through ValueLine and is kept raw.
      if (current_ == nullptr && (t == kRegFileHeader || t == kRegedit4Header)) {
        has_header = true;
        ++i;
      } else if (has_nul_ && lines_[i].find('\0') != std::string_view::npos) {
        // Tested before the key-line test, so no NUL ever reaches a section header or a name.
        KeepRaw(i, 1, "the line holds a NUL byte");
        ++i;
      } else if (t.front() == '[') {
        StartSection(i, t);
        ++i;
      } else if (t.front() == ';') {
        // Comments are kept as raw lines in store mode, with no note because the reason is null.
        // In import mode they are dropped silently.
        if (mode_ == RegParseMode::kStore) KeepRaw(i, 1, nullptr);
        ++i;
      } else {
        i += ValueLine(i);
      }
      // Blank lines are kept only between raw lines (KeepRaw takes them); any other line
      // ends their run.
      blanks_.clear();
    }
    return has_header;
  }

 private:
  // Notes use 1-based line numbers. A null reason means the line is kept without a note.
  void Note(size_t index, const char* reason) {
    if (notes_ == nullptr || reason == nullptr) return;
    RegParseNote note;
    note.line = static_cast<int>(index) + 1;
    note.reason = reason;
    note.text.assign(lines_[index]);
    notes_->push_back(std::move(note));
  }

  // Raw lines go back exactly as they stand, with the blank lines between them: without
  // those a line ending in '\' would run into the next on the following read.
  void KeepRaw(size_t index, size_t count, const char* reason) {
    Note(index, reason);
    std::vector<std::string>* run = nullptr;
    // Raw lines before any section go to the preamble. Otherwise they extend the section's last
    // entry when that entry is already a raw run, or they start a new run.
    if (current_ == nullptr) {
      run = &doc_->preamble;
    } else if (!current_->entries.empty() && current_->entries.back().kind == RegEntry::kRaw) {
      run = &current_->entries.back().raw;
    } else {
      RegEntry entry;
      entry.kind = RegEntry::kRaw;
      entry.line = static_cast<int>(index) + 1;
      current_->entries.push_back(std::move(entry));
      blanks_.clear();  // blank lines above a run are not part of it
      run = &current_->entries.back().raw;
    }
    // Blank lines are carried only into a run that already has lines, so a run never starts with
    // blanks. A run gains blanks only when another raw line follows, so it never ends with them
    // either.
    if (!run->empty())
      for (size_t b : blanks_) run->emplace_back(lines_[b]);
    blanks_.clear();
    for (size_t k = 0; k < count; ++k) run->emplace_back(lines_[index + k]);
  }

  // current_ is always set to the last section. push_back may move the sections, so a pointer kept
  // to any earlier section would not stay valid.
  void OpenSection(RegSection section) {
    doc_->sections.push_back(std::move(section));
    current_ = &doc_->sections.back();
  }

  // Every value line after this header is kept raw, because ParseValue refuses lines under a
  // section that is not kKey.
  void Opaque(size_t index, const char* reason) {
    Note(index, reason);
    RegSection section;
    section.kind = RegSection::kOpaque;
    section.raw_header.assign(lines_[index]);
    section.line = static_cast<int>(index) + 1;
    OpenSection(std::move(section));
  }

  void StartSection(size_t index, std::string_view t) {
    // Example: "[HKEY_CURRENT_USER\Software\]" gives root HKEY_CURRENT_USER with path "Software".
    // "[HKEY_CURRENT_USER]" gives path "", the root itself. "[]" fails as an unknown root.
    if (t.size() < 2 || t.back() != ']') return Opaque(index, "the key line has no closing ']'");
    std::string_view inner = t.substr(1, t.size() - 2);
    bool deletion = !inner.empty() && inner.front() == '-';
    if (deletion) {
      if (mode_ == RegParseMode::kStore)
        return Opaque(index, "a key deletion has no place in a store file");
      inner.remove_prefix(1);
    }
    size_t slash = inner.find('\\');
    int root = RegRootFromName(inner.substr(0, slash));
    if (root < 0) return Opaque(index, "unknown root key");
    if (mode_ == RegParseMode::kStore && root != root_)
      return Opaque(index, "the key belongs to another root");
    std::string utf8_path(slash == std::string_view::npos ? "" : inner.substr(slash + 1));
    std::string cp949_path, path;
    if (!Utf8ToCp949(utf8_path, &cp949_path))
      return Opaque(index, "the key name is not valid UTF-8 or has no CP949 form");
    std::string_view bare = cp949_path;
    // The one allowed trailing '\' is dropped here only for counting levels;
    // RegCheckConvertedKeyPath strips it again.
    if (!bare.empty() && bare.back() == '\\') bare.remove_suffix(1);
    // Measured before the path check so that a key that is too deep gets its own note, flagged
    // too_deep, and not the general invalid-path note.
    if (RegKeyDepth(bare) > kRegMaxKeyDepth) {
      Opaque(index, "the key lies more than 512 levels below its root");
      // Opaque has just pushed this line's note, because its reason is not null, so back() is that
      // note.
      if (notes_ != nullptr && !notes_->empty()) notes_->back().too_deep = true;
      return;
    }
    if (RegCheckConvertedKeyPath(cp949_path, &path) != kRegOk)
      return Opaque(index, "invalid key path");
    // A root can appear as a plain section but can never be deleted.
    if (deletion && path.empty()) return Opaque(index, "a root key cannot be deleted");
    RegSection section;
    section.kind = deletion ? RegSection::kDeleteKey : RegSection::kKey;
    section.root = root;
    section.path = std::move(path);
    section.line = static_cast<int>(index) + 1;
    OpenSection(std::move(section));
  }

  // Handles the value line at `index` and the lines it wraps onto; returns how many lines
  // it used.
  size_t ValueLine(size_t index) {
    // Example: `"b"=hex:01,02,\` followed by `  03,04` joins to `"b"=hex:01,02,03,04` and returns
    // 2. If a continuation is missing or is not a hex line, all the lines taken so far are kept
    // raw as one piece.
    size_t used = 1;
    // Pieces are appended in place: a value wrapped over many lines costs its length once.
    std::string& logical = logical_;
    logical.assign(Trim(lines_[index]));
    const char* reason = nullptr;
    while (!logical.empty() && logical.back() == '\\') {
      if (index + used >= lines_.size() || !RegIsHexContinuation(lines_[index + used])) {
        reason = "a wrapped hex list breaks off";
        break;
      }
      // The backslash and the blanks before it are removed, so the pieces join with nothing
      // between them.
      logical.pop_back();
      while (!logical.empty() && IsSpace(logical.back())) logical.pop_back();
      logical.append(Trim(lines_[index + used]));
      ++used;
    }
    // A failure from either the wrap or the parse keeps all the used lines raw, under its reason.
    if (reason == nullptr) reason = ParseValue(logical, static_cast<int>(index) + 1);
    if (reason != nullptr) KeepRaw(index, used, reason);
    return used;
  }

  // Returns null when the line was taken in, else why it was not.
  const char* ParseValue(std::string_view t, int line) {
    if (current_ == nullptr) return "value line above the first key";
    if (current_->kind != RegSection::kKey) return "the line is under a key line that was skipped";
    std::string& utf8_name = utf8_;
    utf8_name.clear();
    size_t pos = 0;
    // '@' names the default value, which is held as the empty name.
    if (t.front() == '@') {
      pos = 1;
    } else if (t.front() == '"') {
      if (!ParseQuoted(t, &pos, &utf8_name)) return "unterminated quote in the value name";
    } else {
      return "not a key or value line";
    }
    while (pos < t.size() && IsSpace(t[pos])) ++pos;
    // Blanks are allowed before '=', so `@ = "x"` passes, while `@x="y"` fails here.
    if (pos >= t.size() || t[pos] != '=') return "no '=' after the value name";

    RegEntry entry;
    entry.line = line;
    // What converts is CP949; only line breaks are left to refuse.
    if (!Utf8ToCp949(utf8_name, &entry.value.name) ||
        entry.value.name.find_first_of("\r\n") != std::string::npos)
      return "the value name is not valid UTF-8 or has no CP949 form";
    const char* reason = ParseData(Trim(t.substr(pos + 1)), &entry);
    if (reason != nullptr) return reason;
    current_->entries.push_back(std::move(entry));
    return nullptr;
  }

  const char* ParseData(std::string_view data, RegEntry* entry) {
    RegValue& v = entry->value;
    // Only data of exactly "-" is a deletion, and the entry then keeps just the name.
    if (data == "-") {
      if (mode_ == RegParseMode::kStore) return "a value deletion has no place in a store file";
      entry->kind = RegEntry::kDeleteValue;
      return nullptr;
    }
    entry->kind = RegEntry::kValue;
    if (!data.empty() && data.front() == '"') {
      size_t pos = 0;
      std::string& utf8 = utf8_;
      if (!ParseQuoted(data, &pos, &utf8)) return "unterminated quote in the data";
      if (pos != data.size()) return "text after the closing quote";
      if (!Utf8ToCp949(utf8, &v.data)) return "the text is not valid UTF-8 or has no CP949 form";
      // The terminating NUL is added here, so "ab" becomes the three bytes a, b, NUL, which is
      // what FitsQuotedForm asks for on writing.
      v.data.push_back('\0');
      v.type = kRegSz;
      return nullptr;
    }
    if (StartsWithNoCase(data, "dword:")) {
      unsigned long n = 0;
      if (!ParseHexNumber(data.substr(6), &n)) return "bad dword: needs 1 to 8 hex digits";
      v.type = kRegDword;
      v.data.clear();
      // Stored little-endian: dword:0000000a becomes the bytes 0a 00 00 00.
      for (int k = 0; k < 4; ++k) v.data.push_back(static_cast<char>((n >> (8 * k)) & 0xFF));
      return nullptr;
    }
    if (StartsWithNoCase(data, "hex")) {
      std::string_view rest = data.substr(3);
      v.type = kRegBinary;
      // hex(N) reads N in hex straight into the type, so hex(7): gives type 7 and hex(a): gives
      // type 10. A plain hex: stays kRegBinary.
      if (!rest.empty() && rest.front() == '(') {
        size_t close = rest.find(')');
        if (close == std::string_view::npos || !ParseHexNumber(rest.substr(1, close - 1), &v.type))
          return "bad type in hex(...)";
        rest.remove_prefix(close + 1);
      }
      if (rest.empty() || rest.front() != ':') return "no ':' after hex";
      if (!ParseHexBytes(rest.substr(1), &v.data)) return "bad hex bytes";
      return nullptr;
    }
    return "unknown data form";
  }

  RegParseMode mode_;
  int root_;
  RegDocument* doc_;
  std::vector<RegParseNote>* notes_;
  std::vector<std::string_view> lines_;
  std::vector<size_t> blanks_;  // blank lines since the last line that was not blank
  bool has_nul_ = false;
  // Reused for every value line, so that a file of many values is not a file of many
  // allocations.
  std::string logical_;
  std::string utf8_;
  // Null until the first key line; value lines go to this section.
  RegSection* current_ = nullptr;
};

// --- writing --------------------------------------------------------------------------------

void AppendQuoted(std::string_view utf8, std::string* out) {
  // Escapes only '\' and '"', the two escapes ParseQuoted reads, so a\b"c is written as "a\\b\"c"
  // and reads back the same.
  out->push_back('"');
  for (char c : utf8) {
    if (c == '\\' || c == '"') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

// The "text" form reads back as exactly these bytes only in this case.
bool FitsQuotedForm(const std::string& data, std::string* utf8) {
  // Example: a, b, NUL fits. The bytes a, b without a NUL, or a, NUL, b, NUL, go to the hex form
  // instead.
  if (data.empty() || data.back() != '\0') return false;
  std::string_view text(data.data(), data.size() - 1);
  if (text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return false;
  return Cp949ToUtf8(text, utf8);
}

void AppendHex(std::string_view prefix, const std::string& data, std::string* out) {
  out->append(prefix);
  // Column where the output so far ends. rfind gives npos when there is no line break, and npos +
  // 1 wraps to 0.
  size_t column = out->size() - (out->rfind('\n') + 1);
  static constexpr char kDigits[] = "0123456789abcdef";
  // Three characters per byte, plus the four characters of each `\`, line end and indent, roughly
  // one break per 24 bytes.
  out->reserve(out->size() + data.size() * 3 + data.size() / 24 * 4 + 1);
  for (size_t i = 0; i < data.size(); ++i) {
    if (i > 0) {
      out->push_back(',');
      ++column;
      // A comma is followed by two digits and maybe another comma, so the line breaks when those
      // three would pass column 77. A wrapped line then ends with ',' and '\' at column 78 at
      // most, and the next line starts indented by two.
      if (column + 3 > kHexWrapColumn) {
        out->append("\\\n  ");
        column = 2;
      }
    }
    unsigned char byte = static_cast<unsigned char>(data[i]);
    out->push_back(kDigits[byte >> 4]);
    out->push_back(kDigits[byte & 0xF]);
    column += 2;
  }
}

// Forms are tried in order: quoted text when it reads back to the same bytes, dword for a
// kRegDword of exactly 4 bytes, hex: for kRegBinary, and otherwise hex(N): with the type in
// lowercase hex. Returns false only when the name has no UTF-8 form.
bool AppendValue(const RegValue& v, std::string* out) {
  std::string utf8;
  if (v.name.empty()) {
    out->push_back('@');
  } else {
    if (!Cp949ToUtf8(v.name, &utf8)) return false;
    AppendQuoted(utf8, out);
  }
  out->push_back('=');
  char buf[32];
  if (v.type == kRegSz && FitsQuotedForm(v.data, &utf8)) {
    AppendQuoted(utf8, out);
  } else if (v.type == kRegDword && v.data.size() == 4) {
    unsigned long n = 0;
    // The bytes are put back together from last to first, the reverse of the reader, so 0a 00 00
    // 00 gives dword:0000000a.
    for (int k = 3; k >= 0; --k) n = (n << 8) | static_cast<unsigned char>(v.data[k]);
    std::snprintf(buf, sizeof buf, "dword:%08lx", n);
    out->append(buf);
  } else if (v.type == kRegBinary) {
    AppendHex("hex:", v.data, out);
  } else {
    std::snprintf(buf, sizeof buf, "hex(%lx):", v.type);
    AppendHex(buf, v.data, out);
  }
  out->push_back('\n');
  return true;
}

// An opaque header is written as it was read. Other headers are rebuilt from root and path, so
// `[hkey_current_user\Software\]` comes back as `[HKEY_CURRENT_USER\Software]`.
bool AppendHeader(const RegSection& s, std::string* out) {
  if (s.kind == RegSection::kOpaque) {
    out->append(s.raw_header);
    out->push_back('\n');
    return true;
  }
  std::string utf8;
  if (!Cp949ToUtf8(s.path, &utf8)) return false;
  out->append(s.kind == RegSection::kDeleteKey ? "[-" : "[");
  out->append(RegRootName(s.root));
  if (!utf8.empty()) {
    out->push_back('\\');
    out->append(utf8);
  }
  out->append("]\n");
  return true;
}

}  // namespace

// Picks a decoding from the first bytes. After EF BB BF the rest is taken as it is, without FF FE
// the whole input is taken as text, and after FF FE the rest is converted from UTF-16LE.
bool RegDecodeFileBytes(std::string_view bytes, std::string* text,
                        std::vector<RegParseNote>* notes) {
  text->clear();
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    text->assign(bytes.substr(3));
    return true;
  }
  if (bytes.size() < 2 || bytes.substr(0, 2) != "\xFF\xFE") {
    text->assign(bytes);
    return true;
  }
  bytes.remove_prefix(2);
  if (Utf16LeBytesToUtf8(bytes, text)) return true;
  // Convert line by line so one bad line does not cost the rest.
  bool complete = true;
  int line = 1;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end + 1 < bytes.size() && !(bytes[end] == '\n' && bytes[end + 1] == '\0')) end += 2;
    size_t stop = end + 1 < bytes.size() ? end + 2 : bytes.size();
    std::string piece;
    if (Utf16LeBytesToUtf8(bytes.substr(start, stop - start), &piece)) {
      text->append(piece);
    } else {
      complete = false;
      // line counts UTF-16 lines from 1, matching the numbering the parser later gives.
      if (notes != nullptr) notes->push_back({line, "not valid UTF-16 text", ""});
      text->push_back('\n');  // keeps the numbering of the lines that follow
    }
    ++line;
    start = stop;
  }
  return complete;
}

void RegParseText(std::string_view text, RegParseMode mode, int root, RegDocument* doc,
                  std::vector<RegParseNote>* notes, bool* has_header) {
  Parser parser(mode, root, doc, notes);
  bool header = parser.Run(text);
  // Reports only whether a header appeared before the first section; the document is filled either
  // way.
  if (has_header != nullptr) *has_header = header;
}

// The text is built in a local string and moved out only at the end, so on false *text is left
// unchanged.
bool RegFormatDocument(const RegDocument& doc, bool with_raw, std::string* text) {
  std::string out(kRegFileHeader);
  out.push_back('\n');
  if (with_raw)
    for (const std::string& line : doc.preamble) out.append(line).push_back('\n');
  out.push_back('\n');
  for (const RegSection& s : doc.sections) {
    // Exports leave out opaque sections together with all their lines.
    if (s.kind == RegSection::kOpaque && !with_raw) continue;
    if (!AppendHeader(s, &out)) return false;
    // Points to the last line of a raw run just written; any other entry resets it, so the join
    // test below applies only to runs written side by side.
    const std::string* last_raw = nullptr;
    for (const RegEntry& e : s.entries) {
      if (e.kind == RegEntry::kValue) {
        if (!AppendValue(e.value, &out)) return false;
      } else if (e.kind == RegEntry::kDeleteValue) {
        std::string utf8;
        if (!Cp949ToUtf8(e.value.name, &utf8)) return false;
        if (e.value.name.empty()) out.push_back('@');
        else AppendQuoted(utf8, &out);
        out.append("=-\n");
      } else if (with_raw && !e.raw.empty()) {
        // Two runs side by side (a value between them was removed) must not read back as
        // one wrapped line.
        if (last_raw != nullptr && RegLinesWouldJoin(*last_raw, e.raw.front()))
          out.push_back('\n');
        for (const std::string& line : e.raw) out.append(line).push_back('\n');
        last_raw = &e.raw.back();
        continue;
      }
      last_raw = nullptr;
    }
    // Each section ends with a blank line, which the reader drops on the next read.
    out.push_back('\n');
  }
  *text = std::move(out);
  return true;
}

}  // namespace platform
