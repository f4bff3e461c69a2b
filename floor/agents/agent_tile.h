// What an agent tile says and which agent colour pair paints it. Plain C++: texts are CP949
// in and out, in the grid's mini-HTML ("<BR>" line break, "<B>".."</B>" bold).
#pragma once

#include <string>
#include <string_view>

#include "agents/agent_state.h"

namespace vantrik {

// The text of a state code, CP949: "로그아웃" for 0 … "폰연결끊김" for 31, and "알수없는상태값"
// for every code the table does not name.
const std::string& CTIStateCodeToString(int code);

// "<BR>    <B>그룹[%s]</B><BR><BR>    상담원[<B>%s (%s)</B>]<BR>    내    선[%s]<BR>    상    태[<B>%s</B>]<BR>                 [%s]"
// with the group name, agent ID, agent name, extension, state text and time in state. The
// four texts from outside are escaped, so they show as text and never as markup.
std::string AgentCellText(const RAgentState& agent);

// "<", ">" and "&" as the entities the grid shows as those characters.
std::string EscapeMiniHtml(std::string_view text);

// The agent pair (0 to 8) of a tile whose whole text (UTF-8) contains, first found in this
// order, "로그아웃" 0, "로그인" 1, "업무처리" 2, "상담대기" 3, "휴식" 4, "식사" 5, "화장실" 6,
// "부재중" 7, "통화중" 8, "상담중" 8; -1 when none, and the grid's own colours apply. The
// names in the tile are tested too, so a name holding a state word selects that pair.
int AgentCellPair(std::string_view utf8Text);

}  // namespace vantrik
