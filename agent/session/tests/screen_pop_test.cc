// The screen pop's address: every value from a caller goes in percent-encoded, whatever it
// holds, and only http(s) templates are taken.
#include <gtest/gtest.h>

#include "session/desk_settings.h"
#include "session/screen_pop.h"

namespace desk {
namespace {

// Each placeholder's value is percent-encoded byte by byte, so "&", "=", "#", "?", "/", "%",
// braces, line ends, NUL and the UTF-8 bytes of Korean all stay inside their own parameter. A
// space becomes %20, not "+". A DATA field the call lacks fills as empty.
TEST(ScreenPopTest, HostileValuesStayInsideTheirParameter) {
  const std::string tmpl = "https://crm.example/customer?tel={ANI}&id={CALLID}&d1={DATA1}";
  struct Case {
    const char* what;
    ScreenPopValues values;
    const char* url;
  } cases[] = {
      {"plain", {"0212345678", "1588", "C0001", "a1", {"VIP"}},
       "https://crm.example/customer?tel=0212345678&id=C0001&d1=VIP"},
      {"spaces", {"02 1234 5678", "", "C 1", "", {" a b "}},
       "https://crm.example/customer?tel=02%201234%205678&id=C%201&d1=%20a%20b%20"},
      {"ampersand and equals", {"1&admin=1", "", "x=y", "", {"a&b"}},
       "https://crm.example/customer?tel=1%26admin%3D1&id=x%3Dy&d1=a%26b"},
      {"hash and question", {"#frag", "", "?q", "", {"/../../x"}},
       "https://crm.example/customer?tel=%23frag&id=%3Fq&d1=%2F..%2F..%2Fx"},
      {"newlines and controls", {"1\r\n2", "", "\t", "", {std::string("a\0b", 3)}},
       "https://crm.example/customer?tel=1%0D%0A2&id=%09&d1=a%00b"},
      {"Korean", {"", "", "", "", {"홍길동"}}, "https://crm.example/customer?tel=&id=&d1=%ED%99%8D%EA%B8%B8%EB%8F%99"},
      {"percent and braces", {"%41", "", "{ANI}", "", {"+"}},
       "https://crm.example/customer?tel=%2541&id=%7BANI%7D&d1=%2B"},
      {"no data field", {"1", "", "C", "", {}}, "https://crm.example/customer?tel=1&id=C&d1="},
  };
  // Each case is named by `what`, so a failure shows which kind of hostile value escaped.
  for (const Case& c : cases) EXPECT_EQ(FillScreenPop(tmpl, c.values), c.url) << c.what;
}

// Only the exact upper-case names ANI, DNIS, CALLID, AGENT and DATA1 to DATA16 (with no leading
// zero) are replaced. In "{{ANI}}" the inner placeholder is filled and the outer braces are kept,
// giving "{A}". An unclosed "{ANI" and an empty "{}" stay as written.
TEST(ScreenPopTest, PlaceholdersByNameOthersLeftAsTheyAre) {
  // The values in order are ani, dnis, callId, agentId, then the data fields, as the expected
  // addresses show ("{DNIS}" gives "D").
  ScreenPopValues v{"A", "D", "C", "agent 1", {}};
  for (int i = 1; i <= 16; ++i) v.data.push_back("f" + std::to_string(i));
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/{DNIS}/{AGENT}", "http://h/D/agent%201"},
      {"http://h/?a={DATA16}&b={DATA2}", "http://h/?a=f16&b=f2"},
      {"http://h/?a={DATA17}&b={DATA0}&c={DATA01}&d={data1}", "http://h/?a={DATA17}&b={DATA0}&c={DATA01}&d={data1}"},
      {"http://h/{ANI", "http://h/{ANI"},
      {"http://h/{{ANI}}", "http://h/{A}"},
      {"http://h/{}{ANI}", "http://h/{}A"},
  };
  for (const auto& [tmpl, url] : cases) EXPECT_EQ(FillScreenPop(tmpl, v), url) << tmpl;
}

// The scheme is matched in any case, and a port is fine. A template is refused if it has no host,
// if its host is a placeholder, if it has a leading space, or if it has no scheme.
TEST(ScreenPopTest, OnlyHttpAndHttpsWithAHostAreTaken) {
  const std::pair<const char*, bool> cases[] = {
      {"https://crm.example/x?tel={ANI}", true}, {"HTTP://crm.example/", true}, {"http://10.0.0.1:8080/", true},
      {"file:///etc/passwd", false},            {"javascript:alert(1)", false}, {"ftp://crm.example/", false},
      {"mailto:a@b", false},                    {"https://", false},            {"https://{ANI}.example/", false},
      {"https:///path", false},                 {" https://crm.example/", false}, {"crm.example/?tel={ANI}", false},
  };
  for (const auto& [tmpl, allowed] : cases) EXPECT_EQ(ScreenPopTemplateAllowed(tmpl), allowed) << tmpl;

  // A refused URL in the settings turns the screen pop off with one fixed message, but the file's
  // ON=RING is still taken.
  std::vector<std::string> problems;
  DeskSettings s = ParseDeskSettings("[SCREEN POP]\nURL=file:///etc/passwd\nON=RING\n", &problems);
  EXPECT_TRUE(s.screenPopUrl.empty());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "screen pop URL must begin with http:// or https://; screen pop is off");
  EXPECT_EQ(s.screenPopWhen, ScreenPopWhen::kRing);
}

}  // namespace
}  // namespace desk
