// Identifiers in their braced text form.
#include "guid.h"

#include <gtest/gtest.h>

namespace component {
namespace {

// Lowercase input parses, formatting gives uppercase, and the formatted text parses back to an
// equal value; data4 holds the last eight bytes, 9B first and 57 last.
TEST(ComponentGuidTest, ParsesAndFormatsUpperCase) {
  Guid g;
  ASSERT_TRUE(ParseGuid("{6d93f0b2-57a1-4c8e-9b3d-a41e6f2c0857}", &g));
  EXPECT_EQ(g.data1, 0x6D93F0B2u);
  EXPECT_EQ(g.data2, 0x57A1);
  EXPECT_EQ(g.data3, 0x4C8E);
  EXPECT_EQ(g.data4[0], 0x9B);
  EXPECT_EQ(g.data4[7], 0x57);
  EXPECT_EQ(FormatGuid(g), "{6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857}");
  EXPECT_EQ(GuidOf(FormatGuid(g)), g);
}

TEST(ComponentGuidTest, RefusesMalformedText) {
  const char* const kBad[] = {
      "",
      "6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857",     // no braces
      "{6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857",    // no closing brace
      "{6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857}x",  // trailing text
      "{6D93F0B257A1-4C8E-9B3D-A41E6F2C0857-}",   // dash misplaced
      "{6D93F0G2-57A1-4C8E-9B3D-A41E6F2C0857}",   // not hexadecimal
      "{6D93F0B2-57A1-4C8E-9B3DA-41E6F2C0857}",
      "{+D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857}",
  };
  // Each attempt starts from a nonzero value, so a parser that wrote partial or zeroed output
  // before failing would be caught by the equality check.
  for (const char* text : kBad) {
    Guid g = GuidOf("{00000000-0000-0000-0000-000000000001}");
    Guid before = g;
    EXPECT_FALSE(ParseGuid(text, &g)) << text;
    EXPECT_EQ(g, before) << text;
  }
  // GuidOf reports unparsable text as the null identifier instead of failing.
  EXPECT_TRUE(GuidOf("nonsense").IsNull());
}

}  // namespace
}  // namespace component
