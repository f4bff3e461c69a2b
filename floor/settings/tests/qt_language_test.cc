// Qt's own texts in Korean: which locales ask for it, and that Debian's translation, once
// installed, turns the standard buttons and the colour picker's captions into Korean.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QTranslator>

#include "settings/qt_language.h"

namespace vantrik {
namespace {

// Korean locales, and also C, POSIX or an empty locale, map to "ko"; every other locale gives an
// empty language. "kok_IN" starts with "ko" yet gives "", so the match is on the whole language
// part, not on a prefix.
TEST(QtLanguage, KoreanForKoreanAndForNoLanguage) {
  struct Case {
    const char* locale;
    const char* language;
  } cases[] = {
      {"ko_KR.UTF-8", "ko"}, {"ko_KR.eucKR", "ko"}, {"ko", "ko"},       {"C", "ko"},
      {"C.UTF-8", "ko"},     {"POSIX", "ko"},       {"", "ko"},         {"en_US.UTF-8", ""},
      {"de_DE@euro", ""},    {"kok_IN", ""},        {"en_GB.UTF-8", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QtLanguageFor(c.locale), QString::fromUtf8(c.language)) << c.locale;
}

// LC_ALL overrides LC_MESSAGES, which overrides LANG, and an empty string comes back when all
// three are unset. The test leaves all three unset when it ends.
TEST(QtLanguage, TheEnvironmentChoosesAsTheCLibraryDoes) {
  setenv("LANG", "en_US.UTF-8", 1);
  setenv("LC_MESSAGES", "ko_KR.UTF-8", 1);
  unsetenv("LC_ALL");
  EXPECT_EQ(MessagesLocaleFromEnvironment(), "ko_KR.UTF-8");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(MessagesLocaleFromEnvironment(), "C");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  EXPECT_EQ(MessagesLocaleFromEnvironment(), "en_US.UTF-8");
  unsetenv("LANG");
  EXPECT_EQ(MessagesLocaleFromEnvironment(), "");
}

TEST(QtLanguage, StandardButtonsAndColourPickerSpeakKorean) {
  int argc = 1;
  char name[] = "qt_language_test";
  char* argv[] = {name, nullptr};
  // Translators can only be installed once an application object exists.
  QCoreApplication app(argc, argv);
  setenv("LC_ALL", "en_US.UTF-8", 1);
  QTranslator english;
  // Under an English locale nothing is installed and false comes back, so the lookup still yields
  // the source text.
  EXPECT_FALSE(InstallQtTranslations(&app, &english));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

  setenv("LC_ALL", "C.UTF-8", 1);
  QTranslator korean;
  // ASSERT stops the test when the Korean catalogue cannot be loaded, instead of failing every
  // check after it.
  ASSERT_TRUE(InstallQtTranslations(&app, &korean)) << "qtbase_ko.qm (qt6-translations-l10n) missing?";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("취소"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QString::fromUtf8("확인"));
  EXPECT_NE(QCoreApplication::translate("QColorDialog", "Select Color"), QStringLiteral("Select Color"));
  unsetenv("LC_ALL");
}

}  // namespace
}  // namespace vantrik
