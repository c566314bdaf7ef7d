#include "VSqlFunctions.h"

#include "VTextFold.h"
#include "VSqliteStatement.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <sqlite3.h>
#include <memory>
#include <string>

namespace VSqlFunctions {
namespace {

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
    thread_local std::string folded;
    folded.clear();
    VTextFold::foldUtf8(textArg(argv[0]), folded);
    const std::string_view term = textArg(argv[1]);
    const bool ok = sqlite3_value_int(argv[2]) ? VTextFold::equalsWords(folded, term)
                                               : VTextFold::beginsWord(folded, term);
    sqlite3_result_int(ctx, ok);
}

struct Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_data* match = nullptr;
    ~Compiled()
    {
        pcre2_match_data_free(match);
        pcre2_code_free(code);
    }
};

pcre2_code* compile(std::string_view pattern, bool caseless, int* errCode, PCRE2_SIZE* errOffset)
{
    const uint32_t opts = PCRE2_UTF | PCRE2_UCP | (caseless ? PCRE2_CASELESS : 0);
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), opts,
                         errCode, errOffset, nullptr);
}

void regexpFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* c = static_cast<Compiled*>(sqlite3_get_auxdata(ctx, 1));
    std::unique_ptr<Compiled> made;
    if (!c) {
        int err = 0;
        PCRE2_SIZE off = 0;
        made = std::make_unique<Compiled>();
        made->code = compile(textArg(argv[1]), sqlite3_value_int(argv[2]) != 0, &err, &off);
        if (!made->code) {
            sqlite3_result_error(ctx, "invalid regular expression", -1);
            return;
        }
        pcre2_jit_compile(made->code, PCRE2_JIT_COMPLETE);
        made->match = pcre2_match_data_create_from_pattern(made->code, nullptr);
        c = made.get();
    }
    const std::string_view s = textArg(argv[0]);
    const int rc = pcre2_match(c->code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, 0,
                               c->match, nullptr);
    sqlite3_result_int(ctx, rc >= 0);
    if (made) // kept for the statement's next rows
        sqlite3_set_auxdata(ctx, 1, made.release(), [](void* p) { delete static_cast<Compiled*>(p); });
}

} // namespace

void install(sqlite3* db)
{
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
