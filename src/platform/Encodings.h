#pragma once
// Text encodings. All stored text (the preferences file, dictionary files, the startup-settings
// file) is UTF-8. The result text of a lookup is Windows-1252: one byte per character, so byte
// offsets are character offsets; a character outside that set becomes "?" on the way in.

#include <QByteArray>
#include <QString>
#include <vector>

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

// Windows-1252 for showing text: a character the set lacks gets its best fit where one exists
// (Unicode hyphens, dashes and the minus sign as "-", quotes and primes as the set's quotes,
// the other spaces as a space or, for the non-breaking ones, the no-break space, ligatures
// spelt out, a letter with marks the set lacks as the set's letter or its plain base, a
// combining mark joined to the letter before it), zero-width characters vanish, and "?" stands
// only where nothing fits. With offsets, offsets->at(i) is the byte where the character at
// text index i begins in the result, for i from 0 to text.size(); an index inside a unit that
// converts as a whole (a surrogate pair, a letter with its combining marks) gives that unit's
// end, so that [offsets[s], offsets[e]) covers every unit the stretch [s, e) touches.
QByteArray toWindows1252BestFit(const QString& text, std::vector<int>* offsets = nullptr);
// The same appended to out; offsets count from where out ended before the call.
void appendWindows1252BestFit(const QString& text, QByteArray& out, std::vector<int>* offsets = nullptr);
QChar fromWindows1252(char byte);

QByteArray encode(const QString& text, TextEncoding encoding);
QString decode(const QByteArray& bytes, TextEncoding encoding);

} // namespace platform
