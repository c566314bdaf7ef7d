/*
 * Searches and replaces over bytes with PCRE2. Each byte Search first calls compile(), which
 * builds the pattern again only when the pattern or the options have changed, then copies the
 * offsets found into a RegExMatch. Replace loops over Search and expandReplacement on the original
 * subject, so text it has put in is not searched again. The QString overloads encode and go
 * through the byte ones. Every search overwrites the object's one match data block, so two threads
 * must not search with the same RegEx at once.
 */
#include "RegEx.h"

#include "Exceptions.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <clocale>
#include <locale.h>
#include <vector>

namespace {

// Character tables for Windows-1252 text: PCRE2's tables for the C locale, with the letters,
// case pairs, spaces and controls of bytes 80 to FF filled in from the characters they stand
// for. The layout (lower-case map, case-flip map, class bitmaps, character types) is PCRE2's
// documented 1088-byte table; it is checked against the C locale's tables before use, and
// without a match the expression falls back to PCRE2's built-in (ASCII) tables.
std::vector<uint8_t> buildWindows1252Tables()
{
    // Offsets of the table's four parts. The class bitmaps take 10 x 32 bytes, one bit per
    // character, so the types start at 512 + 320 = 832 and end at 832 + 256 = 1088.
    enum { lcc = 0, fcc = 256, cbits = 512, ctypes = 832, length = 1088 };
    enum { cSpace = 0, cXdigit = 32, cDigit = 64, cUpper = 96, cLower = 128, cWord = 160,
           cGraph = 192, cPrint = 224, cPunct = 256, cCntrl = 288 };

    uint32_t size = 0;
    if (pcre2_config(PCRE2_CONFIG_TABLES_LENGTH, &size) < 0 || size != length)
        return {};
    // pcre2_maketables asks the current locale's character functions, so this thread alone is
    // switched to the C locale, and switched back before that locale is freed.
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (!c)
        return {};
    const locale_t previous = uselocale(c);
    const uint8_t* base = pcre2_maketables(nullptr);
    uselocale(previous);
    freelocale(c);
    if (!base)
        return {};
    std::vector<uint8_t> t(base, base + length);
    pcre2_maketables_free(nullptr, base);

    auto has = [&](int map, int b) { return (t[cbits + map + b / 8] >> (b & 7)) & 1; };
    auto set = [&](int map, int b, bool on) {
        const uint8_t bit = uint8_t(1u << (b & 7));
        t[cbits + map + b / 8] = on ? t[cbits + map + b / 8] | bit : t[cbits + map + b / 8] & ~bit;
    };
    // The type flags are read off known characters, not written as numbers: '_' is a word
    // character but no letter, so taking its bits out of those of 'A' leaves the letter mark.
    const uint8_t word = t[ctypes + '_'], space = t[ctypes + ' '];
    const uint8_t letter = t[ctypes + 'A'] & ~word, lcLetter = t[ctypes + 'a'] & ~t[ctypes + 'A'];
    const bool layoutOk = t[lcc + 'A'] == 'a' && t[fcc + 'a'] == 'A' && t[fcc + 'A'] == 'a' &&
                          has(cUpper, 'A') && !has(cUpper, 'a') && has(cLower, 'a') &&
                          has(cWord, '_') && has(cSpace, ' ') && has(cDigit, '5') && !has(cDigit, 'a') &&
                          has(cXdigit, 'f') && has(cPunct, '!') && has(cCntrl, 1) && has(cGraph, '!') &&
                          !has(cGraph, ' ') && has(cPrint, ' ') && word && space && letter &&
                          t[ctypes + '!'] == 0;
    if (!layoutOk)
        return {};

    // The round trip shows whether the set really has ch. The capital of µ (B5) is a Greek letter
    // outside Windows-1252, so µ keeps its own byte in the case maps, while É (C9) and é (E9) map
    // to each other.
    auto byteFor = [](QChar ch) -> int { // the byte of ch, or -1 when the set lacks it
        const char b = platform::toWindows1252(ch);
        return platform::fromWindows1252(b) == ch ? int(uint8_t(b)) : -1;
    };
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QChar ch = platform::fromWindows1252(char(b));
        const bool isLetter = ch.isLetter(), isLower = ch.isLower(), isUpper = ch.isUpper();
        const bool isWord = ch.isLetterOrNumber();
        const bool isSpace = ch.unicode() == 0xA0;
        const bool isCntrl = ch.category() == QChar::Other_Control;
        const int lower = byteFor(ch.toLower()), upper = byteFor(ch.toUpper());
        t[lcc + b] = uint8_t(lower >= 0 ? lower : b);
        t[fcc + b] = uint8_t(isUpper && lower >= 0 ? lower : isLower && upper >= 0 ? upper : b);
        set(cSpace, b, isSpace);
        set(cXdigit, b, false);
        set(cDigit, b, false);
        set(cUpper, b, isUpper);
        set(cLower, b, isLower);
        set(cWord, b, isWord);
        set(cGraph, b, !isCntrl && !isSpace);
        set(cPrint, b, !isCntrl);
        set(cPunct, b, !isCntrl && !isSpace && !isWord);
        set(cCntrl, b, isCntrl);
        t[ctypes + b] = uint8_t((isSpace ? space : 0) | (isLetter ? letter : 0) |
                                (isLetter && isLower ? lcLetter : 0) | (isWord ? word : 0));
    }
    return t;
}

// Built once and kept for the program's life, because a compiled pattern goes on using the tables
// it was given. Null makes PCRE2 take its built-in tables.
const uint8_t* windows1252Tables()
{
    static const std::vector<uint8_t> tables = buildWindows1252Tables();
    return tables.empty() ? nullptr : tables.data();
}

QString errorText(int code)
{
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
        return QString("error %1").arg(code);
    return QString::fromLatin1(reinterpret_cast<const char*>(buffer));
}

} // namespace

// Owns the PCRE2 objects and keeps the pattern and options they were built from, for compile() to
// compare. Both free functions accept null, so a half-filled object can be destroyed.
struct RegEx::Compiled {
    QString pattern;
    RegExOptions options;
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    ~Compiled()
    {
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
};

RegEx::RegEx(Mode mode) : mode_(mode) {}

RegEx::~RegEx() = default;

void RegEx::compile()
{
    if (compiled_ && compiled_->pattern == SearchPattern && compiled_->options == Options)
        return;
    compiled_.reset();

    uint32_t flags = 0;
    // Without PCRE2_MATCH_INVALID_UTF a malformed byte in the subject would make pcre2_match fail,
    // and Search throw.
    if (mode_ == Mode::UTF8)
        flags |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (!Options.CaseSensitive)
        flags |= PCRE2_CASELESS;
    // This swaps the two kinds of quantifier: a+ turns lazy and a+? turns greedy.
    if (!Options.Greedy)
        flags |= PCRE2_UNGREEDY;
    if (Options.DotMatchAll)
        flags |= PCRE2_DOTALL;
    if (!Options.TreatTargetAsOneLine)
        flags |= PCRE2_MULTILINE;

    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    if (mode_ == Mode::Windows1252)
        pcre2_set_character_tables(context, windows1252Tables());

    const QByteArray pattern = platform::encode(SearchPattern, mode_);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()), pattern.size(), flags,
                                     &error, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code)
        throw RegExSearchPatternException(
            QString("%1 at offset %2 of the pattern \"%3\"").arg(errorText(error)).arg(errorOffset).arg(SearchPattern),
            error);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // without JIT the interpreter runs

    auto compiled = std::make_unique<Compiled>();
    compiled->pattern = SearchPattern;
    compiled->options = Options;
    compiled->code = code;
    compiled->data = pcre2_match_data_create_from_pattern(code, nullptr);
    if (!compiled->data)
        throw RegExException("out of memory for a match");
    compiled_ = std::move(compiled);
}

std::optional<RegExMatch> RegEx::Search(const QByteArray& subject, qsizetype start)
{
    compile();
    start = std::max<qsizetype>(start, 0);
    // A start equal to the size goes on, since an empty match, such as that of $, can lie at the
    // very end.
    if (start > subject.size())
        return std::nullopt;
    // The whole subject is passed with an offset, not cut at start, so that \b, ^ and lookbehind
    // still see the text before it.
    const int rc = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(subject.constData()), subject.size(),
                               PCRE2_SIZE(start), 0, compiled_->data, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    if (rc < 0)
        throw RegExException("search failed: " + errorText(rc), rc);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(compiled_->data);
    // rc is one more than the highest group that took part. (a)|(b)|(c) on "b" gives 3: six
    // offsets, with group 1 as -1, -1 and group 3 left out.
    const int count = rc > 0 ? rc : int(pcre2_get_ovector_count(compiled_->data));
    std::vector<qsizetype> offsets(2 * count);
    for (int i = 0; i < 2 * count; ++i)
        offsets[i] = ovector[i] == PCRE2_UNSET ? -1 : qsizetype(ovector[i]);
    return RegExMatch(subject, std::move(offsets), mode_);
}

std::optional<RegExMatch> RegEx::Search(const QString& subject, qsizetype start)
{
    return Search(platform::encode(subject, mode_), start);
}

// Steps over UTF-8 continuation bytes (10xxxxxx): from 0 in C3 A9 (é) it returns 2. At the end of
// the subject it returns size + 1, which Replace takes as its sign to stop.
qsizetype RegEx::nextCharacter(const QByteArray& subject, qsizetype offset) const
{
    ++offset;
    if (mode_ == Mode::UTF8) {
        while (offset < subject.size() && (uint8_t(subject.at(offset)) & 0xC0) == 0x80)
            ++offset;
    }
    return offset;
}

QByteArray RegEx::expandReplacement(const RegExMatch& match) const
{
    QByteArray out;
    QString literal;
    // Literal text is encoded in whole runs so that surrogate pairs stay together; group bytes are
    // added as they are, without a round trip through QString.
    auto flush = [&] {
        out += platform::encode(literal, mode_);
        literal.clear();
    };
    const QString& r = ReplacementPattern;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const QChar c = r.at(i);
        const QChar next = i + 1 < r.size() ? r.at(i + 1) : QChar();
        // One ASCII digit is taken, so $12 is group 1 followed by "2". A backslash at the very end
        // has no next character and stays literal.
        if ((c == '\\' || c == '$') && next.isDigit() && next.unicode() < 128) {
            const int group = next.unicode() - '0';
            flush();
            if (group < match.SubExpressionCount())
                out += match.SubExpressionBytes(group);
            ++i;
        } else if (c == '\\' && !next.isNull()) {
            literal += next == 'n' ? QChar('\n') : next == 'r' ? QChar('\r') : next == 't' ? QChar('\t') : next;
            ++i;
        } else {
            literal += c;
        }
    }
    flush();
    return out;
}

QByteArray RegEx::Replace(const QByteArray& subject, qsizetype start)
{
    qsizetype from = std::clamp<qsizetype>(start, 0, subject.size()); // copied up to here
    QByteArray out = subject.left(from);
    qsizetype searchAt = from;
    while (auto match = Search(subject, searchAt)) {
        const qsizetype at = match->MatchStartB(), end = at + match->MatchLengthB();
        out += subject.mid(from, at - from);
        out += expandReplacement(*match);
        from = end;
        if (!Options.ReplaceAllMatches)
            break;
        // Replacing every x* in "ab" by "-" matches empty at 0, 1 and 2 and gives "-a-b-": from
        // stays at the match's end, so the character stepped over is still copied.
        searchAt = end > at ? end : nextCharacter(subject, end); // never the same empty match twice
        if (searchAt > subject.size())
            break;
    }
    out += subject.mid(from);
    return out;
}

QString RegEx::Replace(const QString& subject, qsizetype start)
{
    return platform::decode(Replace(platform::encode(subject, mode_), start), mode_);
}
