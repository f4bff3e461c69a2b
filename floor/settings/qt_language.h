// Which language Qt's own texts speak in the console: the standard buttons of its message
// boxes, the colour picker, file dialogs. The console's own texts are Korean whatever the
// locale, so Qt's are made Korean for a Korean locale and for a locale that names no language
// (C, POSIX or none, the usual case for a program started by a service or a script); another
// language's locale keeps Qt's built-in English. The translations are Qt's own (Debian's
// qt6-translations-l10n, qtbase_ko.qm). No widgets.
#pragma once

#include <QString>
#include <string_view>

class QCoreApplication;
class QTranslator;

namespace vantrik {

// The locale that chooses message languages, as the C library takes it: LC_ALL, else
// LC_MESSAGES, else LANG; "" when none is set.
std::string MessagesLocaleFromEnvironment();

// "ko" when Qt's texts should be Korean for that locale name ("ko_KR.UTF-8", "ko", "C",
// "POSIX", "C.UTF-8", ""), "" when they keep Qt's English.
QString QtLanguageFor(std::string_view localeName);

// Loads qtbase_LANGUAGE from Qt's translations folder into `translator` and installs it in
// `app` when the environment's locale asks for it. False when no translation was wanted or
// the file is missing (Qt's English then).
bool InstallQtTranslations(QCoreApplication* app, QTranslator* translator);

}  // namespace vantrik
