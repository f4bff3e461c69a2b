/*
 * Reads the message locale from the environment, maps it to the Qt language to use, and loads Qt's
 * own qtbase translation for that language into the application. InstallQtTranslations chains the
 * other two functions.
 */
#include "settings/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>
#include <string>

namespace vantrik {

std::string MessagesLocaleFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

QString QtLanguageFor(std::string_view localeName) {
  // "ko_KR.UTF-8@euro" -> "ko"; "C.UTF-8" -> "C".
  const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
  // "en_US.UTF-8" gives "en", which falls through to an empty result. InstallQtTranslations reads
  // that as nothing to load.
  if (language.empty() || language == "C" || language == "POSIX" || language == "ko")
    return QStringLiteral("ko");
  return QString();
}

bool InstallQtTranslations(QCoreApplication* app, QTranslator* translator) {
  const QString language = QtLanguageFor(MessagesLocaleFromEnvironment());
  if (language.isEmpty()) return false;
  // A failed load returns before installTranslator, so the application gets no translator at all.
  if (!translator->load(QStringLiteral("qtbase_") + language,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  return app->installTranslator(translator);
}

}  // namespace vantrik
