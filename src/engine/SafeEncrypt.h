#pragma once
// The field codec of enciphered dictionary files: the cipher (EncryptMBS) with a text-safe
// escape around its output, so that no TAB, line end or other control character of the cipher
// text breaks a line's TAB layout.
//
// Escaped form: the cipher bytes with every byte 00 to 1F, 7F and "%" written as "%" and the
// byte's value in two upper-case hexadecimal digits; all other bytes as they are. As text, a
// field holds one character per byte (U+0000 to U+00FF, the Latin-1 view of the bytes), so a
// dictionary file stays UTF-8 like every other stored text. The plain text inside the cipher is
// UTF-8.

#include "platform/EncryptMBS.h"
#include "platform/RegEx.h"

#include <QByteArray>
#include <QString>
#include <optional>

class SafeEncrypt : public EncryptMBS {
public:
    RegEx decRe{RegEx::Mode::Windows1252}; // a stretch without "%", then "%" and two hex digits
    RegEx encRe{RegEx::Mode::Windows1252}; // a stretch without escaped bytes, then one of them

    // The escaped form of the cipher text of s. Raises a RuntimeException before Init.
    QString SafeEncode(const QString& s);
    // The plain text of field s; nothing when the field is not the escaped form of a cipher text
    // made with this key (another key, damaged, or not enciphered at all). An empty field is a
    // missing one and gives the empty text.
    std::optional<QString> SafeDecode(const QString& s);

    SafeEncrypt();

    // The two steps of the escape on bytes.
    QByteArray escape(const QByteArray& cipher);
    QByteArray unescape(const QByteArray& field);
};
