// A private-profile settings file: "[SECTION]" lines and "key=value" lines. Section and key
// names compare case-insensitively; lines that are neither are kept as they stand when the
// file is written again. Integers are written in signed decimal and read as decimal or, with
// a "0x"/"0X" prefix, hexadecimal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrik {

class ProfileFile {
 public:
  // A missing file is an empty profile; false only when the file exists but cannot be read.
  bool Load(const std::string& path);
  // The same from the file's bytes, already read.
  void Parse(std::string_view text);
  // Writes atomically (temporary file and rename); *error gets the reason on failure.
  bool Save(const std::string& path, std::string* error) const;

  // `def` when the key is missing or the value is not a number.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  void WriteInteger(const std::string& section, const std::string& key, int value);

  const std::string* Find(const std::string& section, const std::string& key) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

 private:
  struct Line {
    std::string text;     // the line as read or built, without line end
    std::string section;  // the section the line belongs to
    std::string key;      // empty for a section header or a line without "="
    std::string value;
  };
  std::vector<Line> lines_;
};

// The number in a profile value, as described above; false when it is not one.
bool ParseProfileInteger(const std::string& text, int* value);

}  // namespace vantrik
