// Which events a `wait` may still count: the names fired since the previous wait for that
// same event returned (or since the shell started).
//
// So an event fired by an earlier call, or between commands, before the wait began is not
// missed, and waits for different events do not take firings from each other, whatever
// order a control fires them in. A wait for EVENT counts every firing of EVENT until then as
// seen, whether it returns at once, on a new firing, or on a time-out: waiting twice for an
// event needs two firings on either side of the first wait's return. The memory holds one
// entry per event name of the control, so events nobody waits for cannot grow it.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace shell {

class FiredEvents {
 public:
  void Record(std::string_view name);
  // True when `name` (ASCII case folded) was fired since the last Take of it; forgets it.
  bool Take(std::string_view name);

 private:
  std::set<std::string> names_;  // ASCII lower case
};

}  // namespace shell
