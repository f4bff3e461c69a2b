/*
 * Turns a line's words into a Command. It looks up the first word in the kForms table, checks the
 * word count against that form's bounds, and then fills in the fields for that kind. pump and wait
 * read their seconds through ParseSeconds, which takes only decimal digits with at most one point.
 * A failure gives one line: the usage of the matched form, or the list of command words.
 */
#include "command.h"

#include <cstdlib>

#include "tokenizer.h"
#include "typeinfo.h"

namespace shell {
namespace {

// One row per command word; the word count bounds include the command word itself.
struct Form {
  const char* word;
  CommandKind kind;
  std::size_t min_words;  // the command word included
  std::size_t max_words;  // SIZE_MAX: no limit
  const char* usage;
};

// E.g. the row for wait allows 2 or 3 words: "wait Ready" or "wait Ready 5".
constexpr Form kForms[] = {
    {"set", CommandKind::kSet, 3, 3, "set NAME VALUE"},
    {"get", CommandKind::kGet, 2, 2, "get NAME"},
    {"call", CommandKind::kCall, 2, SIZE_MAX, "call NAME [ARG ...]"},
    {"wait", CommandKind::kWait, 2, 3, "wait EVENT [SECONDS]"},
    {"pump", CommandKind::kPump, 2, 2, "pump SECONDS"},
    {"members", CommandKind::kMembers, 1, 1, "members"},
    {"quit", CommandKind::kQuit, 1, 1, "quit"},
};

}  // namespace

bool ParseSeconds(const std::string& word, double* seconds) {
  // Digits with at most one decimal point: strtod alone would take "1e3", "inf" or " 5".
  std::size_t digits = 0, points = 0;
  for (char c : word) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return false;
    }
  }
  // Rejects "", "." and "1.2"; "5." and ".5" both pass.
  if (digits == 0 || points > 1) return false;
  const double value = std::strtod(word.c_str(), nullptr);
  // kMaxSeconds itself is allowed. A larger value such as 1000001 is rejected, and *seconds is
  // left as it was.
  if (value > kMaxSeconds) return false;
  *seconds = value;
  return true;
}

bool ParseCommand(const std::vector<std::string>& words, Command* command, std::string* error) {
  Command c;
  // An empty word list gives a kNone command and no error.
  if (words.empty()) {
    *command = c;
    return true;
  }
  const Form* form = nullptr;
  for (const Form& f : kForms)
    if (component::NameEquals(words[0], f.word)) form = &f;
  if (form == nullptr) {
    *error = "unknown command " + Quote(words[0]) + " (set, get, call, wait, pump, members, quit)";
    return false;
  }
  if (words.size() < form->min_words || words.size() > form->max_words) {
    *error = std::string("usage: ") + form->usage;
    return false;
  }
  c.kind = form->kind;
  // pump fills only seconds, so its name stays empty.
  if (c.kind == CommandKind::kPump) {
    if (!ParseSeconds(words[1], &c.seconds)) {
      *error = "not a number of seconds: " + Quote(words[1]);
      return false;
    }
    *command = c;
    return true;
  }
  if (words.size() > 1) c.name = words[1];
  if (c.kind == CommandKind::kWait) {
    // The default is set before parsing, so it stays when no SECONDS word follows.
    c.seconds = kDefaultWaitSeconds;
    if (words.size() == 3 && !ParseSeconds(words[2], &c.seconds)) {
      *error = "not a number of seconds: " + Quote(words[2]);
      return false;
    }
  } else if (words.size() > 2) {
    // For set this is its single value and for call all of its arguments. get, members and quit
    // never reach here because their max_words is at most 2.
    c.args.assign(words.begin() + 2, words.end());
  }
  *command = std::move(c);
  return true;
}

}  // namespace shell
