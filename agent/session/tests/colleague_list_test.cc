// The transfer list: the agent left out, state then name, the filter, and the question.
#include <gtest/gtest.h>

#include "session/colleague_list.h"
#include "settings/text_cp949.h"

namespace desk {
namespace {

// Turns UTF-8 test text into the CP949 bytes the control sends.
QByteArray Cp(const char* utf8) { return QByteArray::fromStdString(vantrik::ToCp949(QString::fromUtf8(utf8))); }

// A colleague as the control gives it: id, name, group, extension and state code.
Colleague Of(const char* id, const char* name, const char* group, const char* ext, int state) {
  return {Cp(id), Cp(name), Cp(group), Cp(ext), state};
}

std::vector<QByteArray> Ids(const std::vector<Colleague>& list) {
  std::vector<QByteArray> ids;
  for (const Colleague& c : list) ids.push_back(c.agentId);
  return ids;
}

TEST(ColleagueListTest, SelfLeftOutSortedByStateThenName) {
  const std::vector<Colleague> all = {
      Of("a4", "최지우", "상담1팀", "3104", 12), Of("a1", "김민준", "상담1팀", "3101", 3),
      Of("a9", "가영", "상담2팀", "3109", 0),     Of("a2", "이서연", "상담1팀", "3102", 4),
      Of("a3", "박지훈", "상담2팀", "3103", 3),   Of("a5", "강하늘", "상담2팀", "3105", 11),
      Of("a6", "나은", "상담1팀", "3106", 1),
  };
  // The agent "a1" is left out. The order shows states are ranked rather than sorted by number: 3,
  // then 1, then 11 and 12, then 4, then 0.
  EXPECT_EQ(Ids(ArrangeColleagues(all, "a1", "")),
            (std::vector<QByteArray>{"a3", "a6", "a5", "a4", "a2", "a9"}));
  // With no own id nobody is left out; "a1" and "a3" share state 3, and the name decides.
  EXPECT_EQ(Ids(ArrangeColleagues(all, "", "")).front(), QByteArray("a1")) << "nobody to leave out";
}

TEST(ColleagueListTest, TheFilterLooksAtIdNameExtensionAndGroup) {
  const std::vector<Colleague> all = {Of("a4", "최지우", "상담1팀", "3104", 12), Of("B7", "김민준", "상담2팀", "3201", 3)};
  // Matching ignores letter case ("b7" finds "B7") and looks inside each text. A blank filter
  // keeps everyone in the usual order, and no match gives an empty list.
  const std::pair<const char*, std::vector<QByteArray>> cases[] = {
      {"b7", {"B7"}}, {"지우", {"a4"}}, {"320", {"B7"}}, {"상담1", {"a4"}}, {"  ", {"B7", "a4"}}, {"없음", {}},
  };
  for (const auto& [filter, ids] : cases)
    EXPECT_EQ(Ids(ArrangeColleagues(all, "x", QString::fromUtf8(filter))), ids) << filter;
}

TEST(ColleagueListTest, TheQuestionNamesExtensionNameAndState) {
  const Colleague c = Of("a4", "최지우", "상담1팀", "3104", 12);
  // The last argument picks the wording for a three-way call instead of a transfer; the state text
  // "상담중" comes out spaced as "상담 중".
  EXPECT_EQ(NotReadyQuestion(c, QStringLiteral("식사"), false), QStringLiteral("3104 최지우 상담원은 식사 중입니다. 그래도 호전환할까요?"));
  EXPECT_EQ(NotReadyQuestion(c, QStringLiteral("상담중"), true), QStringLiteral("3104 최지우 상담원은 상담 중입니다. 그래도 3자통화할까요?"));
  // State 12 is not ready and state 3 is ready.
  EXPECT_FALSE(ColleagueReady(c));
  EXPECT_TRUE(ColleagueReady(Of("a1", "n", "g", "1", 3)));
}

}  // namespace
}  // namespace desk
