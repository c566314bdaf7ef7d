/*
 * Gives SQLite connections three text functions and wraps PCRE2 for use in and outside SQL.
 * install() registers the callbacks, which read their text arguments through textArg and set a
 * result on the context. A Pattern holds compiled code that matching leaves unchanged, while a
 * Matcher holds the scratch data of a match, so threads may share the first but not the second.
 * vx_regexp keeps such a pair between rows, so that a constant pattern is compiled once.
 */
#include "VSqlFunctions.h"

#include "VTextFold.h"
#include "VSqliteStatement.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <sqlite3.h>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace VSqlFunctions {
namespace {

// SQL NULL gives an empty view. The text is asked for before its byte count, as that call may
// convert the value to UTF-8. The view points into SQLite's buffer, so it must not outlive the
// callback.
std::string_view textArg(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

void foldFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const std::string f = VTextFold::fold(textArg(argv[0]));
    sqlite3_result_text(ctx, f.data(), int(f.size()), SQLITE_TRANSIENT);
}

void wordsFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // The buffer keeps its capacity from row to row. Only the text is folded here; the term has to
    // come folded already.
    thread_local std::string folded;
    folded.clear();
    VTextFold::foldUtf8(textArg(argv[0]), folded);
    const std::string_view term = textArg(argv[1]);
    const bool ok = sqlite3_value_int(argv[2]) ? VTextFold::equalsWords(folded, term)
                                               : VTextFold::beginsWord(folded, term);
    sqlite3_result_int(ctx, ok);
}

// Whether the text is well-formed UTF-8 as PCRE2 has it (no overlong forms, surrogates or code
// points past U+10FFFF). PCRE2 checks each subject itself, a byte at a time; this check reads
// eight bytes at a time where they are ASCII, as most of a dictionary's text is.
bool validUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    while (p < end) {
        // With the bytes "abc" and then 0xC3, the lowest high bit on a little-endian machine is
        // bit 31, and 31 / 8 skips 3 bytes. The skip is at most 7, so p stays inside the text.
        if (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            const uint64_t high = word & 0x8080808080808080u;
            if (high == 0) {
                p += 8;
                continue;
            }
            // Past the ASCII bytes before the first other one (the lowest in memory).
            if constexpr (std::endian::native == std::endian::little)
                p += std::countr_zero(high) / 8;
            else
                p += std::countl_zero(high) / 8;
        }
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        size_t more;
        uint32_t cp, least;
        if ((c & 0xe0) == 0xc0) {
            more = 1, cp = c & 0x1f, least = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            more = 2, cp = c & 0x0f, least = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            more = 3, cp = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The sequence takes more + 1 bytes: 0xE2 0x82 at the end leaves 2 with more = 2, and is
        // refused before p[2] is read.
        if (size_t(end - p) <= more)
            return false;
        for (size_t k = 1; k <= more; ++k) {
            if ((p[k] & 0xc0) != 0x80)
                return false;
            cp = cp << 6 | (p[k] & 0x3f);
        }
        // C0 AF decodes to 0x2F, below the least value 0x80 of two bytes, so it is refused as
        // overlong.
        if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        p += more + 1;
    }
    return true;
}

pcre2_code* compile(std::string_view pattern, bool caseless, int* errCode, PCRE2_SIZE* errOffset)
{
    const uint32_t opts = PCRE2_UTF | PCRE2_UCP | (caseless ? PCRE2_CASELESS : 0);
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), opts,
                         errCode, errOffset, nullptr);
}

// The Matcher keeps a reference to the Pattern, so pattern is declared first: it is built before
// match and destroyed after it.
struct Compiled {
    Compiled(std::string_view pattern, bool caseless) : pattern(pattern, caseless), match(this->pattern) {}
    Pattern pattern;
    Pattern::Matcher match;
};

void regexpFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* c = static_cast<Compiled*>(sqlite3_get_auxdata(ctx, 1));
    std::unique_ptr<Compiled> made;
    if (!c) {
        made = std::make_unique<Compiled>(textArg(argv[1]), sqlite3_value_int(argv[2]) != 0);
        if (!made->pattern.valid()) {
            sqlite3_result_error(ctx, "invalid regular expression", -1);
            return;
        }
        c = made.get();
    }
    // The match comes before sqlite3_set_auxdata, which may delete the object at once, for example
    // when memory runs out; c must not be used after that call.
    sqlite3_result_int(ctx, c->match.matches(textArg(argv[0])));
    if (made) // kept for the statement's next rows
        sqlite3_set_auxdata(ctx, 1, made.release(), [](void* p) { delete static_cast<Compiled*>(p); });
}

} // namespace

// A failed JIT compilation is no error: jit_ stays false and matches() uses the interpreter.
Pattern::Pattern(std::string_view pattern, bool caseless)
{
    int err = 0;
    PCRE2_SIZE off = 0;
    code_ = compile(pattern, caseless, &err, &off);
    if (code_)
        jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
}

Pattern::~Pattern() { pcre2_code_free(code_); }

Pattern::Matcher::Matcher(const Pattern& p)
    : p_(p), data_(p.code_ ? pcre2_match_data_create_from_pattern(p.code_, nullptr) : nullptr)
{
}

Pattern::Matcher::~Matcher() { pcre2_match_data_free(data_); }

// PCRE2 returns a negative number for no match and for errors alike, so both come out as false. An
// invalid Pattern has no match data and matches nothing.
bool Pattern::Matcher::matches(std::string_view s)
{
    if (!data_)
        return false;
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(s.data());
    // Text known to be valid goes straight to the machine code, or to the interpreter without its
    // own check of the text; PCRE2 checks any other (and finds no match in invalid text).
    if (!validUtf8(s))
        return pcre2_match(p_.code_, subject, s.size(), 0, 0, data_, nullptr) >= 0;
    if (p_.jit_)
        return pcre2_jit_match(p_.code_, subject, s.size(), 0, 0, data_, nullptr) >= 0;
    return pcre2_match(p_.code_, subject, s.size(), 0, PCRE2_NO_UTF_CHECK, data_, nullptr) >= 0;
}

void install(sqlite3* db)
{
    // DETERMINISTIC lets SQLite compute a call with constant arguments once and allows the
    // functions in index expressions, so their results may depend on nothing but the arguments.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function(db, "vx_fold", 1, flags, nullptr, foldFn, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "vx_words", 3, flags, nullptr, wordsFn, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "vx_regexp", 3, flags, nullptr, regexpFn, nullptr,
                                     nullptr);
    if (rc != SQLITE_OK)
        VSqliteStatement::fail(db, rc);
}

QString patternError(const QString& pattern)
{
    const QByteArray u = pattern.toUtf8();
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code* code = compile(std::string_view(u.constData(), size_t(u.size())), true, &err, &off);
    if (code) {
        pcre2_code_free(code);
        return {};
    }
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(err, buf, sizeof buf);
    return QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(reinterpret_cast<char*>(buf))).arg(off);
}

} // namespace VSqlFunctions
