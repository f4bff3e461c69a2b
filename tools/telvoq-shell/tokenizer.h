// The shell's quoting rules, both ways: splitting a command line into words, and quoting a
// text for printing so that a printed text can be typed back as it was printed.
//
// Words are separated by blanks (spaces, tabs). A word that starts with a double quote runs
// to the next unescaped double quote and may hold blanks; inside it \" is a double quote,
// \\ a backslash, \n \r \t the control characters, \xHH the ASCII character HH (00 to 7F);
// any other backslash is refused. "" is an empty word. Outside quotes a backslash is an
// ordinary character (so C:\log needs no quoting), and a double quote in the middle of a word
// or right after a closing quote is refused. A line whose first non-blank character is # is a
// comment (no words); # anywhere else is an ordinary character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// True with the words in *words; false with the reason in *error (words left empty).
bool SplitWords(std::string_view line, std::vector<std::string>* words, std::string* error);

// "text" with the escapes above for ", \ and control characters; other bytes as they are.
std::string Quote(std::string_view text);

}  // namespace shell
