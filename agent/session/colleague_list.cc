/*
 * Filters and orders the colleague list for transfers, and words the question asked before a call
 * goes to someone who is not ready. The sort ranks by state, then by plain name, then by agent ID,
 * so colleagues with equal names still get one fixed order.
 */
#include "session/colleague_list.h"

#include <algorithm>

#include "session/caller_text.h"

namespace desk {
namespace {

// Ready first, then signed in, on a break, busy with a call, and logged out last.
int StateRank(int state) {
  if (state == kReadyState) return 0;
  if (state == 1 || state == 2) return 1;
  if (state >= 11 && state <= 18) return 2;
  if (state == 0) return 4;
  return 3;
}

}  // namespace

bool ColleagueReady(const Colleague& c) { return c.state == kReadyState; }

std::vector<Colleague> ArrangeColleagues(const std::vector<Colleague>& list, const QByteArray& selfId,
                                         const QString& filter) {
  std::vector<Colleague> out;
  const QString want = filter.trimmed();
  for (const Colleague& c : list) {
    // An empty selfId leaves every entry in.
    if (!selfId.isEmpty() && c.agentId == selfId) continue;
    if (!want.isEmpty()) {
      bool hit = false;
      // Each field is matched after PlainField, so control characters match as spaces and text
      // past 63 characters cannot be hit.
      for (const QByteArray* field : {&c.agentId, &c.name, &c.extension, &c.groupName})
        hit = hit || PlainField(*field, 63).contains(want, Qt::CaseInsensitive);
      if (!hit) continue;
    }
    out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(), [](const Colleague& a, const Colleague& b) {
    const int ra = StateRank(a.state), rb = StateRank(b.state);
    if (ra != rb) return ra < rb;
    const int byName = PlainField(a.name, 63).localeAwareCompare(PlainField(b.name, 63));
    if (byName != 0) return byName < 0;
    return a.agentId < b.agentId;
  });
  return out;
}

QString NotReadyQuestion(const Colleague& c, const QString& stateText, bool conference) {
  QString state = stateText;
  // A word like "식사중" becomes "식사", since the sentence adds " 중" itself.
  if (state.endsWith(QStringLiteral("중"))) state.chop(1);
  return QStringLiteral("%1 %2 상담원은 %3 중입니다. 그래도 %4할까요?")
      .arg(PlainField(c.extension, 12), PlainField(c.name, 20), state,
           conference ? QStringLiteral("3자통화") : QStringLiteral("호전환"));
}

}  // namespace desk
