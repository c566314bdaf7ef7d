#include "Encodings.h"

namespace platform {
namespace {

// Windows-1252 bytes 80 to 9F; 0 marks the five bytes the set leaves undefined.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

QByteArray toUtf8(const QString& text)
{
    return text.toUtf8();
}

QString fromUtf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

char toWindows1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == u || (kHigh[i] == 0 && u == 0x80 + i))
            return char(0x80 + i);
    }
    return '?';
}

QChar fromWindows1252(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
        return QChar(kHigh[b - 0x80]);
    return QChar(char16_t(b));
}

QByteArray toWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character outside the set: one "?"
        out.append(c.isSurrogate() ? '?' : toWindows1252(c));
    }
    return out;
}

QString fromWindows1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = fromWindows1252(bytes.at(i));
    return out;
}

QByteArray encode(const QString& text, TextEncoding encoding)
{
    return encoding == TextEncoding::UTF8 ? toUtf8(text) : toWindows1252(text);
}

QString decode(const QByteArray& bytes, TextEncoding encoding)
{
    return encoding == TextEncoding::UTF8 ? fromUtf8(bytes) : fromWindows1252(bytes);
}

} // namespace platform
