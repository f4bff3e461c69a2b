/*
 * Builds the text of an agent tile and picks its colour pair. State texts are written as UTF-8
 * literals and converted to CP949 once, then kept in function statics so later calls only copy
 * them or return references. AgentCellText joins those fixed CP949 pieces with the escaped agent
 * fields. AgentCellPair reads a tile's UTF-8 text back to a colour pair.
 */
#include "agents/agent_tile.h"

#include <array>
#include <cstdio>
#include <utility>

#include "codepage.h"
#include "settings/seconds_hms.h"

namespace vantrik {
namespace {

std::string Cp949(const char* utf8) {
  std::string out;
  platform::Utf8ToCp949(utf8, &out);
  return out;
}

const char* StateTextUtf8(int code) {
  switch (code) {
    case 0: return "로그아웃";
    case 1:
    case 2: return "로그인";
    case 3: return "상담대기";
    case 4: return "상담중";
    case 5:
    case 6: return "통화중";
    case 7: return "링울림";
    case 8: return "OB상담중";
    case 11: return "휴식";
    case 12: return "식사";
    case 13: return "화장실";
    case 14: return "부재중";
    case 15:
    case 18: return "업무처리";
    case 16: return "상담기록";
    case 17: return "OB상담모드";
    case 21: return "내선통화중";
    case 22:
    case 23:
    case 24: return "OB상담중";
    case 31: return "폰연결끊김";
    default: return "알수없는상태값";
  }
}

}  // namespace

const std::string& CTIStateCodeToString(int code) {
  // Codes 0 to 31 have their own slot; every other code is the unknown text of slot 32.
  static const std::array<std::string, 33> texts = [] {
    std::array<std::string, 33> t;
    // Codes such as 9, 10 and 19 fall to the switch's default, so their slots hold the unknown
    // text as well.
    for (int c = 0; c < 32; ++c) t[static_cast<std::size_t>(c)] = Cp949(StateTextUtf8(c));
    t[32] = Cp949(StateTextUtf8(-1));
    return t;
  }();
  // The reference points into the static array and stays valid for the rest of the run.
  return texts[code >= 0 && code < 32 ? static_cast<std::size_t>(code) : 32];
}

std::string EscapeMiniHtml(std::string_view text) {
  std::string out;
  // Reserving the input size covers text with no escapes; each escape grows the string beyond
  // that.
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += ch;
    }
  }
  return out;
}

std::string AgentCellText(const RAgentState& agent) {
  static const std::string group = Cp949("<BR>    <B>그룹[");
  static const std::string counsellor = Cp949("]</B><BR><BR>    상담원[<B>");
  static const std::string line = Cp949(")</B>]<BR>    내    선[");
  static const std::string state = Cp949("]<BR>    상    태[<B>");
  static const std::string time = "</B>]<BR>                 [";
  std::string out;
  out.reserve(192);
  out += group;
  out += EscapeMiniHtml(agent.GroupName);
  out += counsellor;
  out += EscapeMiniHtml(agent.AgentId);
  out += " (";
  out += EscapeMiniHtml(agent.AgentName);
  out += line;
  out += EscapeMiniHtml(agent.Extension);
  out += state;
  // The state text comes from the fixed table, so it is appended without escaping.
  out += CTIStateCodeToString(agent.State);
  out += time;
  out += SecondsToHMS(agent.KeepTime);
  out += "]";
  return out;
}

int AgentCellPair(std::string_view utf8Text) {
  static const std::pair<const char*, int> rules[] = {
      {"로그아웃", 0}, {"로그인", 1}, {"업무처리", 2}, {"상담대기", 3}, {"휴식", 4},
      {"식사", 5},     {"화장실", 6}, {"부재중", 7},   {"통화중", 8},   {"상담중", 8},
  };
  for (const auto& [word, pair] : rules) {
    // The search looks for a substring anywhere in the text, so 통화중 matches inside 내선통화중 and 상담중
    // inside OB상담중, and both give pair 8.
    if (utf8Text.find(word) != std::string_view::npos) return pair;
  }
  return -1;
}

}  // namespace vantrik
