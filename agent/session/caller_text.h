// What the desk shows of texts that come from the CTI server (a caller's data, names of
// colleagues): always plain text, never markup; control characters as blanks; cut to what
// the field shows, with "…" last.
#pragma once

#include <QByteArray>
#include <QString>

namespace desk {

// `text` with every control, format or line-separator character turned into a blank, cut to
// at most `maxChars` characters (a cut text ends with "…"; a surrogate pair is never split).
QString PlainField(const QString& text, int maxChars);
// The same for the control's CP949 bytes.
QString PlainField(const QByteArray& cp949, int maxChars);

}  // namespace desk
