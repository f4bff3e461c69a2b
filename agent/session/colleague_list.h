// The colleagues an agent transfers to, as the desk lists them: the agent left out, the rest
// sorted by state (ready first, logged out last) then name, filtered by what is typed (ID,
// name, extension or group); and the question asked before a call goes to one who is not
// ready ("3104 최지우 상담원은 식사 중입니다. 그래도 호전환할까요?").
#pragma once

#include <QString>
#include <vector>

#include "session/desk_session.h"

namespace desk {

// `list` without `selfId`, narrowed to `filter` (case-insensitive, anywhere in ID, name,
// extension or group) and sorted.
std::vector<Colleague> ArrangeColleagues(const std::vector<Colleague>& list, const QByteArray& selfId,
                                         const QString& filter);

// True when a call can go to the colleague without asking.
bool ColleagueReady(const Colleague& c);

// The question for a colleague who is not ready; `stateText` is the state table's word.
QString NotReadyQuestion(const Colleague& c, const QString& stateText, bool conference);

}  // namespace desk
