/*
 * Folds UTF-8 text so that case and accents no longer matter, and finds words in the result. Text
 * is walked with decode, one code point at a time. foldUtf8 lowers ASCII itself and takes every
 * other code point from foldCodePoint, which reads a shared table below TableLimit and a
 * per-thread cache above it. wordRuns, beginsWord and equalsWords compare bytes and ask
 * isWordChar, so their input must be folded first. The tables are built on first use and never
 * change afterwards.
 */
#include "VTextFold.h"

#include <QChar>
#include <QList>
#include <array>
#include <bitset>
#include <unordered_map>

namespace VTextFold {
namespace {

// Code points below this bound are folded from a table made at first use; the rest on demand.
constexpr char32_t TableLimit = 0x3000;

} // namespace

// Writes the shortest form for the value: six low bits go into each continuation byte, the rest
// into the lead byte. For é, 0xE9, that is 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

namespace {

// Spacing combining marks are left out here, so they stay in the fold; isWordChar counts them as
// part of a word.
bool isMark(char32_t cp)
{
    const auto c = QChar::category(cp);
    return c == QChar::Mark_NonSpacing || c == QChar::Mark_Enclosing;
}

// Only lower-case letters are listed because computeFold asks after case folding. These letters
// need a list since removing marks does not turn them into ASCII.
const char* special(char32_t cp)
{
    switch (cp) {
    case U'ß': return "ss";
    case U'æ': return "ae";
    case U'œ': return "oe";
    case U'ø': return "o";
    case U'đ': case U'ð': return "d";
    case U'ł': return "l";
    case U'þ': return "th";
    case U'ı': return "i";
    default: return nullptr;
    }
}

// Decomposes, drops the marks, case-folds and writes out the special letters; repeated until
// nothing changes (a case fold may give a letter that decomposes again).
std::string computeFold(char32_t cp)
{
    // For É the first round gives e and U+0301, drops the mark and keeps e; the second round
    // changes nothing and ends the loop. A lone combining mark leaves an empty string.
    std::u32string cur(1, cp);
    for (int round = 0; round < 3; ++round) {
        const QString s = QString::fromUcs4(cur.data(), qsizetype(cur.size()))
                              .normalized(QString::NormalizationForm_D)
                              .toCaseFolded();
        std::u32string next;
        for (char32_t c : s.toUcs4()) {
            if (isMark(c))
                continue;
            if (const char* sp = special(c)) {
                for (const char* p = sp; *p; ++p)
                    next += char32_t(*p);
            } else {
                next += c;
            }
        }
        if (next == cur)
            break;
        cur = std::move(next);
    }
    std::string out;
    for (char32_t c : cur)
        appendUtf8(out, c);
    return out;
}

// Holds the fold and the word test for each code point below TableLimit, indexed by the code point
// itself.
struct Tables {
    std::vector<std::string> fold;
    std::bitset<TableLimit> word;
    Tables() : fold(TableLimit)
    {
        for (char32_t cp = 0; cp < TableLimit; ++cp) {
            fold[cp] = cp < 0x80 ? std::string(1, char(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp))
                                 : computeFold(cp);
            // The same test as isWordChar makes above the table, so both ranges follow one rule;
            // change them together.
            word[cp] = QChar::isLetterOrNumber(cp) || QChar::isMark(cp);
        }
    }
};

const Tables& tables()
{
    // A local static is initialised once even when several threads arrive together, and is only
    // read after that, so no lock is needed.
    static const Tables t;
    return t;
}

} // namespace

// Needs pos < s.size(). The mask 0x3F >> extra keeps the lead byte's payload: C3 A9 gives 3, then
// 3 << 6 | 0x29 = 0xE9. At least one byte is consumed whatever it holds, so loops over decode
// always end; a sequence cut short stops at the first byte that does not continue it.
char32_t decode(std::string_view s, size_t& pos)
{
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(pos);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = c & (0x3F >> extra);
    size_t i = pos + 1;
    for (int k = 0; k < extra && i < s.size() && (b(i) & 0xC0) == 0x80; ++k, ++i)
        cp = (cp << 6) | (b(i) & 0x3F);
    pos = i;
    return cp;
}

const std::string& foldCodePoint(char32_t cp)
{
    if (cp < TableLimit)
        return tables().fold[cp];
    // One cache per thread avoids locking. References to map elements survive later inserts, so a
    // returned fold stays valid while the thread lives.
    thread_local std::unordered_map<char32_t, std::string> cache;
    auto it = cache.find(cp);
    if (it == cache.end())
        it = cache.emplace(cp, computeFold(cp)).first;
    return it->second;
}

namespace {

// The plain code points below U+0100, decided from the fold and the decomposition.
const std::bitset<0x100>& plainTable()
{
    static const std::bitset<0x100> plain = [] {
        std::bitset<0x100> t;
        for (char32_t cp = 0; cp < 0x100; ++cp) {
            if (cp < 0x80) {
                t[cp] = true;
                continue;
            }
            const std::string& f = foldCodePoint(cp);
            size_t pos = 0;
            // ß folds to "ss": decode stops at 1 while the size is 2, so ß is not plain.
            if (f.empty() || (decode(f, pos), pos != f.size()))
                continue; // not exactly one code point
            if (!QChar::isLetter(cp)) {
                t[cp] = true;
                continue;
            }
            // A letter: an ASCII letter and its marks.
            const QList<uint> d = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_D).toUcs4();
            // é decomposes into e and U+0301 and passes. ø has no decomposition, so d holds one
            // element and ø fails, although its fold is the single letter o.
            bool accented = d.size() > 1 && d.front() < 0x80 && QChar::isLetter(d.front());
            for (qsizetype k = 1; k < d.size(); ++k)
                accented = accented && QChar::isMark(d[k]);
            t[cp] = accented;
        }
        return t;
    }();
    return plain;
}

} // namespace

// The bound is tested first because the bitset's index operator does no range check.
bool isPlain(char32_t cp) { return cp < 0x100 && plainTable()[cp]; }

bool isPlain(std::string_view utf8)
{
    const std::bitset<0x100>& plain = plainTable();
    for (size_t k = 0; k < utf8.size(); ++k) {
        const auto b = static_cast<unsigned char>(utf8[k]);
        if (b < 0x80)
            continue;
        // Latin-1 takes two bytes, C2 or C3 and a continuation byte.
        if ((b != 0xC2 && b != 0xC3) || k + 1 >= utf8.size())
            return false;
        const auto c = static_cast<unsigned char>(utf8[++k]);
        // The lead bytes C2 and C3 keep the index within 0x80 to 0xFF, inside the table.
        if ((c & 0xC0) != 0x80 || !plain[((b & 0x1F) << 6) | (c & 0x3F)])
            return false;
    }
    return true;
}

bool isWordChar(char32_t cp)
{
    // ASCII is answered without touching the table, so pure ASCII text never causes it to be
    // built.
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
    if (cp < TableLimit)
        return tables().word[cp];
    return QChar::isLetterOrNumber(cp) || QChar::isMark(cp);
}

namespace {

// Copies ASCII with its upper-case letters lowered and hands every other code point to `other`.
template <typename NonAscii>
void mapUtf8(std::string_view in, std::string& out, NonAscii other)
{
    // Only an estimate: what `other` appends may be shorter or longer than its input.
    out.reserve(out.size() + in.size());
    size_t pos = 0;
    while (pos < in.size()) {
        // A stretch of ASCII at once, then one other code point.
        size_t end = pos;
        while (end < in.size() && static_cast<unsigned char>(in[end]) < 0x80)
            ++end;
        if (end > pos) {
            // The pointer is taken after the resize, which may move the buffer, and is used for
            // this stretch only, since `other` may grow the string again.
            const size_t at = out.size();
            out.resize(at + (end - pos));
            char* to = out.data() + at;
            for (; pos < end; ++pos) {
                const char c = in[pos];
                *to++ = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
            }
        }
        // The ASCII stretch may have reached the end, where decode has no byte to read.
        if (pos < in.size())
            other(decode(in, pos));
    }
}

} // namespace

// `in` must not point into `out`, whose buffer may move. At the top of each loop round, the room
// left behind `to` equals the input bytes left, which is why the fast paths need no bounds check.
void lowerUtf8(std::string_view in, std::string& out)
{
    // The code points of two bytes (most accented letters), lowered, looked up at once.
    static const std::vector<char32_t> lowerTwo = [] {
        std::vector<char32_t> t(0x800 - 0x80);
        for (char32_t cp = 0x80; cp < 0x800; ++cp)
            t[cp - 0x80] = QChar::toLower(cp);
        return t;
    }();
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(in[i]); };
    // Written through a pointer into room as long as the rest of the input: ASCII and the code
    // points of two bytes keep their length; any other is appended the general way.
    size_t at = out.size();
    out.resize(at + in.size());
    char* to = out.data() + at;
    size_t pos = 0;
    while (pos < in.size()) {
        const unsigned char c = byte(pos);
        if (c < 0x80) {
            *to++ = c >= 'A' && c <= 'Z' ? char(c + 32) : char(c);
            ++pos;
            continue;
        }
        // Leads C0 and C1 are kept out because they would give a value below 0x80 and an index
        // below zero. É, C3 89, is 0xC9, reads entry 0x49 and is written back as C3 A9.
        if (c >= 0xC2 && c <= 0xDF && pos + 1 < in.size() && (byte(pos + 1) & 0xC0) == 0x80) {
            const char32_t lower = lowerTwo[(char32_t(c & 0x1F) << 6 | (byte(pos + 1) & 0x3F)) - 0x80];
            // Lower case can leave the two-byte range: Ⱥ, U+023A, becomes U+2C65, which takes
            // three bytes and so goes the general way.
            if (lower >= 0x80 && lower < 0x800) {
                *to++ = char(0xC0 | (lower >> 6));
                *to++ = char(0x80 | (lower & 0x3F));
                pos += 2;
                continue;
            }
        }
        // Cut to what has been written, so that the append lands right behind it; then room for
        // the remaining input is opened again and `to` is taken anew.
        out.resize(size_t(to - out.data()));
        appendUtf8(out, QChar::toLower(decode(in, pos)));
        at = out.size();
        out.resize(at + (in.size() - pos));
        to = out.data() + at;
    }
    out.resize(size_t(to - out.data()));
}

void foldUtf8(std::string_view in, std::string& out)
{
    // A combining mark has an empty fold and so simply disappears.
    mapUtf8(in, out, [&out](char32_t cp) { out += foldCodePoint(cp); });
}

std::string fold(std::string_view utf8)
{
    std::string out;
    foldUtf8(utf8, out);
    return out;
}

// The length can change, as "Straße" becomes "strasse", so positions in the fold are not positions
// in the text.
QString fold(const QString& text)
{
    const QByteArray u = text.toUtf8();
    const std::string f = fold(std::string_view(u.constData(), size_t(u.size())));
    return QString::fromUtf8(f.data(), qsizetype(f.size()));
}

// The views point into `folded`, which must outlive them, and are added behind whatever `out`
// already holds. "ab-c" gives "ab" and "c".
void wordRuns(std::string_view folded, std::vector<std::string_view>& out)
{
    size_t pos = 0;
    size_t start = std::string_view::npos;
    while (pos < folded.size()) {
        const size_t here = pos;
        const bool w = isWordChar(decode(folded, pos));
        if (w && start == std::string_view::npos)
            start = here;
        else if (!w && start != std::string_view::npos) {
            out.push_back(folded.substr(start, here - start));
            start = std::string_view::npos;
        }
    }
    // A run that reaches the end of the text has no separator to close it.
    if (start != std::string_view::npos)
        out.push_back(folded.substr(start));
}

namespace {

// Calls match(i) at every word start i of text until it returns true.
template <class F>
bool anyWordStart(std::string_view text, F match)
{
    size_t pos = 0;
    bool prevWord = false;
    for (;;) {
        // Tested before the end check, so position 0 of an empty text is tried too. In "a, b" the
        // positions tried are 0, 2 and 3: the space counts because it follows a comma, which lets
        // a term with a leading separator match.
        if (!prevWord && match(pos))
            return true;
        if (pos >= text.size())
            return false;
        prevWord = isWordChar(decode(text, pos));
    }
}

// j must lie on a code point boundary; it is a copy, so decode moving it does not affect the
// caller.
bool wordEndsAt(std::string_view text, size_t j)
{
    if (j >= text.size())
        return true;
    return !isWordChar(decode(text, j));
}

} // namespace

bool beginsWord(std::string_view text, std::string_view term)
{
    return anyWordStart(text, [&](size_t i) { return text.substr(i).starts_with(term); });
}

bool equalsWords(std::string_view text, std::string_view term)
{
    return anyWordStart(text, [&](size_t i) {
        // Looking for "york" in "new yorker" matches at 4, but the e at 8 continues the word, so
        // the search goes on to later word starts.
        return text.substr(i).starts_with(term) && wordEndsAt(text, i + term.size());
    });
}

} // namespace VTextFold
