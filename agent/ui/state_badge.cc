/*
 * Paints the agent's state as a large coloured label whose colours come from the console's agent
 * pairs. Show picks the pair from the state's text, falls back to grey on black when the pair is
 * out of range, and replaces the style sheet and the text only when they change.
 */
#include "ui/state_badge.h"

#include "agents/agent_tile.h"
#include "settings/seconds_hms.h"
#include "settings/text_cp949.h"
#include "settings/win_colour.h"

namespace desk {

QString StateText(int code) { return vantrik::FromCp949(vantrik::CTIStateCodeToString(code)); }

// colours_ is a reference, so the ConsoleState must outlive the badge; the object name set below
// is the selector the style sheet matches.
StateBadge::StateBadge(const vantrik::ConsoleState& colours, QWidget* parent) : QLabel(parent), colours_(colours) {
  setObjectName("stateBadge");
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
  setMinimumSize(220, 64);
  QFont f = font();
  f.setPointSizeF(f.pointSizeF() * 1.5);
  f.setBold(true);
  setFont(f);
  setAutoFillBackground(true);
}

void StateBadge::Show(int code, qint64 ms, bool signedIn) {
  const QString text = signedIn ? StateText(code) : QStringLiteral("로그아웃");
  // When signed out, the logout text is what selects the pair.
  pair_ = vantrik::AgentCellPair(text.toStdString());
  QColor back(0xc0, 0xc0, 0xc0), fore(Qt::black);
  if (pair_ >= 0 && pair_ < vantrik::kColourPairs) {
    back = vantrik::ColourFromWin(colours_.AgentBackColors[pair_]);
    fore = vantrik::ColourFromWin(colours_.AgentFontColors[pair_]);
  }
  const QString sheet = (QStringLiteral("QLabel#stateBadge { background: %1; color: %2; border: 2px solid #555; "
                               "border-radius: 6px; }")
                    .arg(back.name(), fore.name()));
  if (sheet != styleSheet()) setStyleSheet(sheet);
  // Milliseconds are truncated to whole seconds, so 65,999 ms shows as 65 s; when signed out there
  // is no time line.
  const QString time = signedIn ? QString::fromStdString(vantrik::SecondsToHMS(static_cast<int>(ms / 1000))) : QString();
  const QString shown = time.isEmpty() ? text : text + "\n" + time;
  if (shown != this->text()) setText(shown);
}

}  // namespace desk
