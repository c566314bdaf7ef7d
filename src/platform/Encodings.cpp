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

// Best fits of characters the set lacks and whose compatibility decomposition does not give
// characters of the set; "" vanishes.
struct Fit {
    char32_t from;
    const char* to; // Windows-1252 bytes
};
constexpr Fit kFits[] = {
    // hyphens, dashes, the minus sign
    {0x2010, "-"}, {0x2011, "-"}, {0x2012, "-"}, {0x2015, "\x97"}, {0x2043, "-"}, {0x2212, "-"},
    {0x02D7, "-"}, {0xFE58, "-"}, {0xFE63, "-"}, {0xFF0D, "-"}, {0x2E3A, "\x97"}, {0x2E3B, "\x97"},
    // quotes and primes
    {0x201B, "\x91"}, {0x201F, "\x93"}, {0x2032, "'"}, {0x2033, "\""}, {0x2035, "`"},
    {0x2036, "\""}, {0x02B9, "'"}, {0x02BA, "\""}, {0x02BB, "\x91"}, {0x02BC, "\x92"},
    {0x02BD, "\x91"}, {0x275B, "\x91"}, {0x275C, "\x92"}, {0x275D, "\x93"}, {0x275E, "\x94"},
    {0x2E42, "\x84"}, {0x301D, "\x93"}, {0x301E, "\x94"}, {0xFF02, "\""}, {0xFF07, "'"},
    // spaces: the non-breaking ones as the no-break space
    {0x2007, "\xA0"}, {0x202F, "\xA0"}, {0x2060, ""}, {0x200B, ""}, {0x200C, ""}, {0x200D, ""},
    {0xFEFF, ""}, {0x1680, " "}, {0x2028, " "}, {0x2029, " "}, {0x3000, " "},
    // letters without a decomposition
    {0x0110, "D"}, {0x0111, "d"}, {0x0126, "H"}, {0x0127, "h"}, {0x0131, "i"}, {0x0138, "k"},
    {0x0141, "L"}, {0x0142, "l"}, {0x0166, "T"}, {0x0167, "t"}, {0x0180, "b"}, {0x0197, "I"},
    {0x01B5, "Z"}, {0x01B6, "z"}, {0x0237, "j"}, {0x0250, "a"}, {0x0251, "a"}, {0x0259, "e"},
    {0x0261, "g"}, {0x0268, "i"}, {0x1E9E, "SS"},
    // punctuation
    {0x2024, "."}, {0x2027, "\xB7"}, {0x2044, "/"}, {0x2215, "/"}, {0x2217, "*"}, {0x2219, "\xB7"},
    {0x22C5, "\xB7"}, {0x2223, "|"}, {0x2236, ":"}, {0x223C, "~"}, {0x2264, "<="}, {0x2265, ">="},
    {0x2260, "!="}, {0x2190, "<-"}, {0x2192, "->"}, {0x2194, "<->"},
};

const char* tableFit(char32_t c)
{
    for (const Fit& f : kFits)
        if (f.from == c)
            return f.to;
    return nullptr;
}

bool inSet(QChar c)
{
    return toWindows1252(c) != '?' || c == QLatin1Char('?');
}

bool isMark(QChar::Category c)
{
    return c == QChar::Mark_NonSpacing || c == QChar::Mark_SpacingCombining ||
           c == QChar::Mark_Enclosing;
}

// The best fit of one unit: a character (one QChar or a surrogate pair) with the combining marks
// that follow it. False when nothing fits.
bool bestFit(const QString& unit, QByteArray& out)
{
    if (unit.size() == 1 && inSet(unit.at(0))) {
        out += toWindows1252(unit.at(0));
        return true;
    }
    const QString composed = unit.normalized(QString::NormalizationForm_C);
    if (composed.size() == 1 && inSet(composed.at(0))) {
        out += toWindows1252(composed.at(0));
        return true;
    }
    const char32_t first = composed.at(0).isHighSurrogate() && composed.size() > 1
                               ? QChar::surrogateToUcs4(composed.at(0), composed.at(1))
                               : composed.at(0).unicode();
    if (const char* fit = tableFit(first)) {
        out += fit;
        return true;
    }
    // The compatibility decomposition without its marks: ligatures spelt out, letters with
    // marks as their plain base, the typographic spaces as a space.
    const QString parts = unit.normalized(QString::NormalizationForm_KD);
    QByteArray fitted;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QChar c = parts.at(i);
        char32_t cp = c.unicode();
        if (c.isHighSurrogate() && i + 1 < parts.size() && parts.at(i + 1).isLowSurrogate())
            cp = QChar::surrogateToUcs4(c, parts.at(++i));
        if (isMark(QChar::category(cp)))
            continue;
        if (cp <= 0xFFFF && inSet(QChar(char16_t(cp))))
            fitted += toWindows1252(QChar(char16_t(cp)));
        else if (const char* fit = tableFit(cp))
            fitted += fit;
        else
            return false;
    }
    if (fitted.isEmpty())
        return false;
    out += fitted;
    return true;
}

} // namespace

void appendWindows1252BestFit(const QString& text, QByteArray& out, std::vector<int>* offsets)
{
    const qsizetype base = out.size();
    const qsizetype n = text.size();
    const QChar* const chars = text.constData();
    if (offsets)
        offsets->resize(size_t(n) + 1);
    qsizetype i = 0;
    while (i < n) {
        // A stretch of characters that stand for themselves: below U+0100 and outside the C1
        // controls, with no combining mark after them (the first mark is U+0300). They are
        // copied byte for byte.
        qsizetype end = i;
        while (end < n) {
            const char16_t u = chars[end].unicode();
            if (u >= 0x100 || (u >= 0x80 && u < 0xA0))
                break;
            if (end + 1 < n && chars[end + 1].unicode() >= 0x300)
                break;
            ++end;
        }
        if (end > i) {
            const qsizetype at = out.size();
            out.resize(at + (end - i));
            char* to = out.data() + at;
            for (qsizetype k = i; k < end; ++k)
                to[k - i] = char(chars[k].unicode());
            if (offsets) {
                int* off = offsets->data();
                const int first = int(at - base);
                for (qsizetype k = i; k < end; ++k)
                    off[k] = first + int(k - i);
            }
            i = end;
            if (i >= n)
                break;
        }
        // The unit: a character and the combining marks after it.
        end = i + 1;
        if (chars[i].isHighSurrogate() && end < n && chars[end].isLowSurrogate())
            ++end;
        const bool plain = chars[i].unicode() < 0x80;
        while (end < n) {
            char32_t cp = chars[end].unicode();
            qsizetype len = 1;
            if (chars[end].isHighSurrogate() && end + 1 < n && chars[end + 1].isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(chars[end], chars[end + 1]);
                len = 2;
            }
            if (!isMark(QChar::category(cp)))
                break;
            end += len;
        }
        const int start = int(out.size() - base);
        if (plain && end == i + 1) {
            out += char(chars[i].unicode());
        } else {
            const QString unit = text.mid(i, end - i);
            if (!bestFit(unit, out) && !isMark(QChar::category(unit.at(0).unicode())))
                out += '?'; // a mark with no letter before it vanishes
        }
        if (offsets) {
            (*offsets)[size_t(i)] = start;
            for (qsizetype k = i + 1; k < end; ++k)
                (*offsets)[size_t(k)] = int(out.size() - base);
        }
        i = end;
    }
    if (offsets)
        (*offsets)[size_t(n)] = int(out.size() - base);
}

QByteArray toWindows1252BestFit(const QString& text, std::vector<int>* offsets)
{
    QByteArray out;
    out.reserve(text.size());
    appendWindows1252BestFit(text, out, offsets);
    return out;
}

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
