// The agent's state as a badge: the state code table's text in the agent colour pair its
// text selects in Config.ini (the console's tiles use the same rule, so agent and supervisor
// see the same colours), and the time in that state counting up.
#pragma once

#include <QLabel>

#include "settings/console_state.h"

namespace desk {

class StateBadge : public QLabel {
  Q_OBJECT
 public:
  // `colours` holds the agent pairs read from Config.ini.
  explicit StateBadge(const vantrik::ConsoleState& colours, QWidget* parent = nullptr);

  // Shows `code` (its text and colours) and `ms` in that state as hh:mm:ss.
  void Show(int code, qint64 ms, bool signedIn);
  // The agent pair of the last shown state (-1: none, the neutral colours).
  int pair() const { return pair_; }

 private:
  const vantrik::ConsoleState& colours_;
  int pair_ = -1;
};

// The state's text in UTF-8 as the code table words it.
QString StateText(int code);

}  // namespace desk
