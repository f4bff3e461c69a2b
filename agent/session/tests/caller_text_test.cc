// What a caller's data looks like on the desk: plain text, control characters as blanks, cut
// to the field with "…" and never inside a character.
#include "session/caller_text.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

TEST(CallerTextTest, FieldsArePlainAndCut) {
  struct Case {
    QString in;
    int max;
    QString out;
  } kCases[] = {
      {"홍길동", 40, "홍길동"},
      {"<b>VIP</b><img src=x onerror=alert(1)>", 100, "<b>VIP</b><img src=x onerror=alert(1)>"},
      {QString("a\nb\tc\x1b[31md"), 40, "a b c [31md"},
      {QString::fromUtf8("x\u2028y\u202Ez"), 40, "x y z"},
      {"0123456789", 10, "0123456789"},
      {"01234567890", 10, QString("012345678") + QChar(0x2026)},
      {"abc", 0, ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(PlainField(c.in, c.max), c.out) << c.in.toStdString();

  // A character outside the basic plane is kept whole or left out, never halved.
  const QString emoji = QString::fromUtf8("ab\U0001F600cd");  // a b (2 units) c d
  const QString cut = PlainField(emoji, 4);
  EXPECT_EQ(cut, QString("ab") + QChar(0x2026));
  EXPECT_FALSE(cut.at(cut.size() - 2).isHighSurrogate());
}

TEST(CallerTextTest, Cp949BytesFromTheControl) {
  const QByteArray cp949("\xC8\xAB\xB1\xE6\xB5\xBF~VIP", 10);  // 홍길동~VIP
  EXPECT_EQ(PlainField(cp949, 40), QString::fromUtf8("홍길동~VIP"));
  EXPECT_EQ(PlainField(QByteArray("\xFF\xFFok", 4), 40).right(2), "ok");
}

}  // namespace
}  // namespace desk
