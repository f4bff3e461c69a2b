/*
 * Keeps the set of fired event names folded to ASCII lower case, so Record and Take match names in
 * any letter case; repeated Records keep one entry.
 */
#include "fired_events.h"

namespace shell {
namespace {

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

}  // namespace

void FiredEvents::Record(std::string_view name) { names_.insert(Folded(name)); }

bool FiredEvents::Take(std::string_view name) { return names_.erase(Folded(name)) > 0; }

}  // namespace shell
