// Fuzzes telvoq-shell's reading of typed lines and script files: the line splitter, the
// tokenizer, the command parser and the conversion of words to the control's values.
//
// Beyond surviving: lines never hold a newline or exceed their limit and, without an overlong
// one, are the input cut at \n; every word quoted for printing reads back as that one word,
// and a whole line of quoted words as the same words; a word that converts to a number prints
// as that number; valid UTF-8 goes to UTF-16 and back unchanged, and any UTF-16 comes out as
// UTF-8 the shell itself accepts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "line_splitter.h"
#include "tokenizer.h"
#include "utf.h"
#include "values.h"

namespace {

void Check(bool bHolds, const char* lpWhat) {
  if (!bHolds) {
    std::fprintf(stderr, "shell_line_fuzz: broken: %s\n", lpWhat);
    std::abort();
  }
}

// The input fed in pieces of the sizes its first byte picks, as a pipe delivers it.
std::vector<shell::InputLine> SplitInput(std::string_view bytes, std::size_t nPiece) {
  shell::LineSplitter splitter;
  for (std::size_t i = 0; i < bytes.size(); i += nPiece) splitter.Feed(bytes.substr(i, nPiece));
  splitter.Finish();
  std::vector<shell::InputLine> lines;
  while (auto line = splitter.Next()) lines.push_back(std::move(*line));
  return lines;
}

// The lines the input holds when none is overlong: cut at \n, one \r before it dropped, an
// unterminated rest as the last line.
std::vector<std::string> ExpectedLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t nl = bytes.find('\n');
    std::string line(bytes.substr(0, nl));
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.pop_back();
    if (nl == std::string_view::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (nl == std::string_view::npos) break;
    bytes.remove_prefix(nl + 1);
  }
  return lines;
}

void CheckLines(std::string_view bytes, const std::vector<shell::InputLine>& lines) {
  bool bOverlong = false;
  for (const auto& line : lines) {
    Check(line.text.find('\n') == std::string::npos, "a line holds no newline");
    Check(line.text.size() <= shell::kMaxLineBytes, "a line within its limit");
    Check(!line.overlong || line.text.empty(), "an overlong line keeps no text");
    bOverlong = bOverlong || line.overlong;
  }
  if (bOverlong) return;
  const std::vector<std::string> expected = ExpectedLines(bytes);
  Check(lines.size() == expected.size(), "as many lines as the input has");
  for (std::size_t i = 0; i < lines.size(); ++i) Check(lines[i].text == expected[i], "line text as typed");
}

void CheckUtf(const std::string& word) {
  std::u16string utf16;
  if (shell::Utf8ToUtf16(word, &utf16)) {
    Check(shell::Utf16ToUtf8(utf16) == word, "UTF-8 to UTF-16 and back unchanged");
  } else {
    Check(utf16.empty(), "refused UTF-8 leaves nothing");
  }
  // The bytes as UTF-16 units (lone surrogates included) print as valid UTF-8.
  std::u16string units;
  for (std::size_t i = 0; i + 1 < word.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(word[i]) |
                                          static_cast<unsigned char>(word[i + 1]) << 8));
  const std::string printed = shell::Utf16ToUtf8(units);
  std::u16string back;
  Check(shell::Utf8ToUtf16(printed, &back), "printed UTF-16 is valid UTF-8");
  Check(back.size() == units.size(), "one unit printed per unit, surrogate pairs whole");
}

void CheckValues(const std::string& word) {
  using component::Variant;
  using component::VarType;
  for (VarType type : {VarType::kBool, VarType::kI2, VarType::kI4, VarType::kText, VarType::kEmpty}) {
    Variant value;
    std::string error;
    if (!shell::ParseValue(word, type, &value, &error)) {
      Check(!error.empty() && error.find('\n') == std::string::npos, "a refusal is one line");
      continue;
    }
    Check(type != VarType::kEmpty, "an empty value is never given");
    Check(value.type() == type, "the value has the asked type");
    const std::string printed = shell::FormatValue(value);
    if (type == VarType::kText) {
      Check(printed == shell::Quote(word), "a text prints as the quoted word");
    } else {
      // A printed number or bool reads back as the same value.
      Variant again;
      Check(shell::ParseValue(printed, type, &again, &error), "a printed value reads back");
      Check(shell::FormatValue(again) == printed, "and prints the same");
    }
  }
}

void CheckLine(const std::string& line) {
  std::vector<std::string> words;
  std::string error;
  if (!shell::SplitWords(line, &words, &error)) {
    Check(words.empty() && !error.empty(), "a refused line gives a reason and no words");
    return;
  }
  std::string quotedLine;
  for (const auto& word : words) {
    std::vector<std::string> back;
    Check(shell::SplitWords(shell::Quote(word), &back, &error), "a quoted word reads back");
    Check(back.size() == 1 && back[0] == word, "as the same one word");
    quotedLine += (quotedLine.empty() ? "" : " ") + shell::Quote(word);
    CheckValues(word);
    CheckUtf(word);
  }
  std::vector<std::string> back;
  Check(shell::SplitWords(quotedLine, &back, &error) && back == words, "a line of quoted words reads back");

  shell::Command command;
  if (shell::ParseCommand(words, &command, &error)) {
    Check(words.empty() == (command.kind == shell::CommandKind::kNone), "only an empty line is no command");
    Check(command.seconds >= 0 && command.seconds <= shell::kMaxSeconds, "seconds within range");
  } else {
    Check(!error.empty(), "a refused command gives a reason");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t nPiece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto lines = SplitInput(bytes, nPiece);
  CheckLines(bytes, lines);
  for (const auto& line : lines) CheckLine(line.text);
  CheckUtf(std::string(bytes));  // the whole input as one word too
  return 0;
}
