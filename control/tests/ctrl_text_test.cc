// The control's text conversion at the automation boundary, without a module around it.
#include <gtest/gtest.h>

#include <string>

#include "codepage.h"
#include "ctrl_text.h"

namespace {

std::string Cp949(const char* utf8) {
  std::string out;
  platform::Utf8ToCp949(utf8, &out);
  return out;
}

TEST(CtrlText, KoreanAndAsciiConvertBothWays) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"", ""},
      {u"a1001", "a1001"},
      {u"\uAE40\uBBFC\uC218", Cp949("김민수")},
      {u"\uC0C1\uB2F41\uD300 ~x", Cp949("상담1팀 ~x")},
  };
  for (const auto& [utf16, cp949] : cases) {
    EXPECT_TRUE(telvoq::FitsCp949(utf16));
    EXPECT_EQ(telvoq::ToCp949(utf16), cp949);
    EXPECT_EQ(telvoq::FromCp949(cp949), utf16);
  }
}

TEST(CtrlText, CharactersWithoutACp949FormAreFlaggedAndSubstituted) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"a\U0001F600b", "a?b"},      // a pair of surrogates is one character
      {u"\u0E01x", "?x"},            // Thai
      {u"\uAE40\U0001F600", Cp949("김") + "?"},
      {std::u16string(1, u'\xD800') + u"z", "?z"},  // a lone surrogate
  };
  for (const auto& [utf16, cp949] : cases) {
    EXPECT_FALSE(telvoq::FitsCp949(utf16));
    EXPECT_EQ(telvoq::ToCp949(utf16), cp949);
  }
}

TEST(CtrlText, BytesThatAreNoCp949StillComeOutReadable) {
  const std::string kim = Cp949("김");
  const std::pair<std::string, std::u16string> cases[] = {
      {"ab\xFF" "c", u"ab\uFFFDc"},
      {kim + "\x81", u"\uAE40\uFFFD"},  // a lead byte cut off at the end
      {"\x80" + kim, u"\uFFFD\uAE40"},
  };
  for (const auto& [bytes, utf16] : cases) EXPECT_EQ(telvoq::FromCp949(bytes), utf16);
}

}  // namespace
