// Words to variants by type, variants to printed values, and the UTF-8 / UTF-16 conversion
// underneath.
#include "values.h"

#include <gtest/gtest.h>

#include <string>

#include "utf.h"

namespace shell {
namespace {

using component::Variant;
using component::VarType;

// One ParseValue case holds a word and a target type, whether the word should parse, the variant
// expected when it does, and a fragment of the error when it does not.
struct ParseCase {
  std::string word;
  VarType type;
  bool ok;
  Variant value;      // when ok
  std::string error;  // part of the reason otherwise
};

// Integers are tested at each edge of short and long, one step past each edge, and with a 23-digit
// run that overflows int64 itself. Bool accepts only true or false in any letter case, plus 1 and
// 0, so -1 and 2 are refused. The long minimum is written -2147483647 - 1 because the literal
// 2147483648 does not fit in an int.
TEST(ShellValuesTest, ParsesByType) {
  const ParseCase cases[] = {
      {"true", VarType::kBool, true, Variant::Bool(true), ""},
      {"TRUE", VarType::kBool, true, Variant::Bool(true), ""},
      {"False", VarType::kBool, true, Variant::Bool(false), ""},
      {"1", VarType::kBool, true, Variant::Bool(true), ""},
      {"0", VarType::kBool, true, Variant::Bool(false), ""},
      {"yes", VarType::kBool, false, {}, "not a bool"},
      {"-1", VarType::kBool, false, {}, "not a bool"},
      {"2", VarType::kBool, false, {}, "not a bool"},
      {"", VarType::kBool, false, {}, "not a bool"},
      {"0", VarType::kI2, true, Variant::I2(0), ""},
      {"32767", VarType::kI2, true, Variant::I2(32767), ""},
      {"-32768", VarType::kI2, true, Variant::I2(-32768), ""},
      {"+12", VarType::kI2, true, Variant::I2(12), ""},
      {"007", VarType::kI2, true, Variant::I2(7), ""},
      {"32768", VarType::kI2, false, {}, "short out of range (-32768 to 32767)"},
      {"-32769", VarType::kI2, false, {}, "out of range"},
      {"2147483647", VarType::kI4, true, Variant::I4(2147483647), ""},
      {"-2147483648", VarType::kI4, true, Variant::I4(-2147483647 - 1), ""},
      {"2147483648", VarType::kI4, false, {}, "long out of range"},
      {"-2147483649", VarType::kI4, false, {}, "long out of range"},
      {"99999999999999999999999", VarType::kI4, false, {}, "out of range"},
      {"", VarType::kI4, false, {}, "not a decimal long"},
      {"-", VarType::kI4, false, {}, "not a decimal long"},
      {"+-1", VarType::kI4, false, {}, "not a decimal long"},
      {"12abc", VarType::kI4, false, {}, "not a decimal long"},
      {"0x10", VarType::kI2, false, {}, "not a decimal short"},
      {"1.5", VarType::kI2, false, {}, "not a decimal short"},
      {" 12", VarType::kI2, false, {}, "not a decimal short"},
      {"true", VarType::kI2, false, {}, "not a decimal short"},
      {"12", VarType::kText, true, Variant::Text(u"12"), ""},
      {"", VarType::kText, true, Variant::Text(u""), ""},
      {"two words", VarType::kText, true, Variant::Text(u"two words"), ""},
      {"\xea\xb0\x80\xeb\x82\x98", VarType::kText, true, Variant::Text(u"\uAC00\uB098"), ""},
      {"\xf0\x9f\x98\x80", VarType::kText, true, Variant::Text(u"\U0001F600"), ""},
      {"bad \xff", VarType::kText, false, {}, "not UTF-8"},
      {"x", VarType::kEmpty, false, {}, "empty"},
  };
  for (const ParseCase& c : cases) {
    // Starting from I2(99) shows that a failed parse leaves the output untouched, as values.h
    // promises.
    Variant out = Variant::I2(99);
    std::string error;
    const bool ok = ParseValue(c.word, c.type, &out, &error);
    // The message names the target type through VarTypeName, so a failing case shows which
    // conversion went wrong.
    EXPECT_EQ(ok, c.ok) << c.word << " as " << component::VarTypeName(c.type);
    if (c.ok) {
      EXPECT_EQ(out, c.value) << c.word;
    } else {
      EXPECT_EQ(out, Variant::I2(99)) << c.word << ": left alone on failure";
      EXPECT_NE(error.find(c.error), std::string::npos) << c.word << ": " << error;
    }
  }
}

// There is one case for each variant type. An empty variant prints nothing, and text is converted
// to UTF-8 and then quoted with the tokenizer's escapes. A lone high surrogate, 0xD800 with no low
// half after it, prints as EF BF BD, the UTF-8 encoding of U+FFFD.
TEST(ShellValuesTest, FormatsEveryType) {
  const struct {
    Variant value;
    std::string printed;
  } cases[] = {
      {Variant(), ""},
      {Variant::Bool(true), "true"},
      {Variant::Bool(false), "false"},
      {Variant::I2(-32768), "-32768"},
      {Variant::I4(49700), "49700"},
      {Variant::I4(-2147483647 - 1), "-2147483648"},
      {Variant::Text(u""), "\"\""},
      {Variant::Text(u"10.0.0.1"), "\"10.0.0.1\""},
      {Variant::Text(u"say \"hi\"\n"), R"("say \"hi\"\n")"},
      {Variant::Text(u"\uAC00 \U0001F600"), "\"\xea\xb0\x80 \xf0\x9f\x98\x80\""},
      {Variant::Text(std::u16string(1, u'\xD800') + u"x"), "\"\xef\xbf\xbdx\""},  // lone surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(FormatValue(c.value), c.printed);
}

// Each input breaks a different UTF-8 rule: a stray continuation byte, sequences cut short,
// overlong encodings, an encoded surrogate, a code point above U+10FFFF, a five-byte lead, and a
// lead byte followed by a non-continuation byte.
TEST(ShellValuesTest, RefusesMalformedUtf8) {
  const std::string bad[] = {
      "\x80",              // continuation without a lead
      "\xc3",              // cut short
      "\xe2\x82",          // cut short
      "\xc0\x80",          // overlong NUL
      "\xe0\x80\xaf",      // overlong /
      "\xed\xa0\x80",      // a surrogate
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "\xf8\x88\x80\x80\x80",
      "ok\xc3(",  // a lead byte followed by no continuation
  };
  for (const std::string& b : bad) {
    std::u16string out = u"stale";
    // PrintToString shows the bytes of the failing input, which would otherwise print as
    // unreadable characters.
    EXPECT_FALSE(Utf8ToUtf16(b, &out)) << testing::PrintToString(b);
    // The output starts as "stale", so this checks that Utf8ToUtf16 clears it on failure rather
    // than leaving old or partial text.
    EXPECT_TRUE(out.empty());
  }
}

// The texts cover one-, two-, three- and four-byte sequences, including F4 8F BF BF for U+10FFFF,
// and a NUL kept inside the string by giving its length as 6.
TEST(ShellValuesTest, Utf8RoundTrips) {
  const std::string texts[] = {"", "ascii", "\xc3\xa9", "\xea\xb0\x80\xeb\x82\x98\xeb\x8b\xa4",
                               "\xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", std::string("nul\0in", 6)};
  for (const std::string& t : texts) {
    std::u16string wide;
    ASSERT_TRUE(Utf8ToUtf16(t, &wide)) << testing::PrintToString(t);
    // Decoding and then encoding must return the same bytes, which also checks that four-byte
    // sequences become surrogate pairs that are joined again.
    EXPECT_EQ(Utf16ToUtf8(wide), t);
  }
}

}  // namespace
}  // namespace shell
