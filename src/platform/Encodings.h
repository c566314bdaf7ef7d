#pragma once
// Text encodings. All stored text (the preferences file, dictionary files, the startup-settings
// file) is UTF-8. The result text of a lookup is Windows-1252: one byte per character, so byte
// offsets are character offsets; a character outside that set becomes "?" on the way in.

#include <QByteArray>
#include <QString>

namespace platform {

enum class TextEncoding { UTF8, Windows1252 };

// UTF-8. Invalid byte sequences decode to U+FFFD; nothing is dropped silently.
QByteArray toUtf8(const QString& text);
QString fromUtf8(const QByteArray& bytes);

// Windows-1252. Every character maps to one byte ("?" for a character the set lacks; a
// surrogate pair is one character). Every byte maps to one QChar: the five bytes the set leaves
// undefined (81, 8D, 8F, 90, 9D) become the C1 controls of the same value, so any byte string
// comes back unchanged from fromWindows1252 followed by toWindows1252.
QByteArray toWindows1252(const QString& text);
QString fromWindows1252(const QByteArray& bytes);
char toWindows1252(QChar c); // '?' when the set lacks c
QChar fromWindows1252(char byte);

QByteArray encode(const QString& text, TextEncoding encoding);
QString decode(const QByteArray& bytes, TextEncoding encoding);

} // namespace platform
