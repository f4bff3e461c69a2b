// Variant values and the conversions a dispatch call applies to its arguments.
#include "variant.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "result.h"

namespace component {
namespace {

// One row of the ChangeType table. Failing rows leave out as {} (empty) because it is compared
// only on S_OK.
struct Conversion {
  const char* what;
  Variant in;
  VarType to;
  HRESULT hr;
  Variant out;  // expected value when hr is S_OK
};

// "true is -1" names its case TrueIsMinus1: letters and digits only, each word capitalised.
std::string CaseName(const char* what) {
  std::string name;
  bool upper = true;
  for (const char* c = what; *c != '\0'; ++c) {
    // A '-' becomes "Minus" and, like any other non-alphanumeric character, ends the word, so the
    // next letter is capitalised.
    if (*c == '-') {
      name += "Minus";
    } else if (std::isalnum(static_cast<unsigned char>(*c))) {
      // Casting to unsigned char keeps toupper and isalnum defined for bytes above 127.
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
      upper = false;
      continue;
    }
    upper = true;
  }
  return name;
}

class ComponentChangeTypeTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(ComponentChangeTypeTest, ConvertsOrRefuses) {
  const Conversion& c = GetParam();
  // out starts as non-empty text, so a failed conversion that wrote anything would show up in the
  // comparison below.
  Variant out = Variant::Text(u"untouched");
  EXPECT_EQ(ChangeType(c.in, c.to, &out), c.hr) << c.what;
  if (c.hr == S_OK) {
    EXPECT_EQ(out, c.out) << c.what;
    // The type is checked separately, so a row whose expected value was built with the wrong
    // factory shows up as its own message.
    EXPECT_EQ(out.type(), c.to) << c.what;
  } else {
    EXPECT_EQ(out, Variant::Text(u"untouched")) << c.what << ": left alone on failure";
  }
}

// Each row's text becomes its test name through CaseName. Two rows whose texts convert to the same
// name would clash, so the texts must stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Table, ComponentChangeTypeTest,
    ::testing::Values(
        Conversion{"same type", Variant::I2(-7), VarType::kI2, S_OK, Variant::I2(-7)},
        Conversion{"short widens", Variant::I2(-32768), VarType::kI4, S_OK, Variant::I4(-32768)},
        Conversion{"long in range narrows", Variant::I4(32767), VarType::kI2, S_OK, Variant::I2(32767)},
        Conversion{"long low edge", Variant::I4(-32768), VarType::kI2, S_OK, Variant::I2(-32768)},
        Conversion{"long too big", Variant::I4(32768), VarType::kI2, DISP_E_OVERFLOW, {}},
        Conversion{"long too small", Variant::I4(-32769), VarType::kI2, DISP_E_OVERFLOW, {}},
        Conversion{"true is -1", Variant::Bool(true), VarType::kI4, S_OK, Variant::I4(-1)},
        Conversion{"false is 0", Variant::Bool(false), VarType::kI2, S_OK, Variant::I2(0)},
        Conversion{"nonzero is true", Variant::I4(5), VarType::kBool, S_OK, Variant::Bool(true)},
        Conversion{"zero is false", Variant::I2(0), VarType::kBool, S_OK, Variant::Bool(false)},
        Conversion{"empty is zero", Variant(), VarType::kI4, S_OK, Variant::I4(0)},
        Conversion{"empty is empty text", Variant(), VarType::kText, S_OK, Variant::Text(u"")},
        Conversion{"number to text", Variant::I4(-49700), VarType::kText, S_OK, Variant::Text(u"-49700")},
        Conversion{"true to text", Variant::Bool(true), VarType::kText, S_OK, Variant::Text(u"True")},
        Conversion{"text of digits is no number", Variant::Text(u"12"), VarType::kI2, DISP_E_TYPEMISMATCH, {}},
        Conversion{"text is no long", Variant::Text(u"x"), VarType::kI4, DISP_E_TYPEMISMATCH, {}},
        Conversion{"text is no bool", Variant::Text(u"True"), VarType::kBool, DISP_E_TYPEMISMATCH, {}},
        Conversion{"nothing becomes empty", Variant::I2(1), VarType::kEmpty, DISP_E_TYPEMISMATCH, {}}),
    [](const ::testing::TestParamInfo<Conversion>& p) { return CaseName(p.param.what); });

TEST(ComponentVariantTest, CopiesOwnTheirText) {
  std::u16string source = u"\uC0C1\uB2F4\uC6D0";  // Korean text survives as UTF-16
  Variant a = Variant::Text(source);
  // Clearing the source and then reassigning a after the copy leaves b as the only holder, so b
  // must own its text.
  source.clear();
  Variant b = a;
  a = Variant::I2(1);
  EXPECT_EQ(b.text_value(), u"\uC0C1\uB2F4\uC6D0");
  EXPECT_EQ(b.type(), VarType::kText);
}

TEST(ComponentVariantTest, AccessorsOfAnotherTypeGiveZeroValues) {
  // Text holding "5" still gives zero numbers and false: the accessors never convert.
  Variant text = Variant::Text(u"5");
  EXPECT_EQ(text.i2_value(), 0);
  EXPECT_EQ(text.i4_value(), 0);
  EXPECT_FALSE(text.bool_value());
  EXPECT_EQ(Variant::I4(5).text_value(), u"");
  EXPECT_TRUE(Variant().is_empty());
}

TEST(ComponentResultTest, FormatsAsEightHexDigits) {
  EXPECT_EQ(FormatResult(SELFREG_E_CLASS), "0x80040201");
  EXPECT_EQ(FormatResult(DISP_E_TYPEMISMATCH), "0x80020005");
  // Formatting is zero-padded to eight hex digits, so S_FALSE prints as "0x00000001".
  EXPECT_EQ(FormatResult(S_FALSE), "0x00000001");
  EXPECT_TRUE(Failed(REGDB_E_CLASSNOTREG));
  // S_FALSE is not S_OK, yet it counts as success.
  EXPECT_TRUE(Succeeded(S_FALSE));
}

}  // namespace
}  // namespace component
