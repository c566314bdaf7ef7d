#include "VSqliteStatement.h"

#include "VException.h"
#include "VSqlFunctions.h"

#include <algorithm>
#include <sqlite3.h>
#include <string>
#include <utility>

void VSqliteStatement::fail(sqlite3* db, int rc)
{
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw VException(QStringLiteral("SQLite: %1").arg(msg), rc & 0xff);
}

VSqliteStatement::VSqliteStatement(sqlite3* db, std::string_view sql) : db_(db)
{
    const int rc = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

VSqliteStatement::~VSqliteStatement() { sqlite3_finalize(stmt_); }

VSqliteStatement::VSqliteStatement(VSqliteStatement&& o) noexcept
    : db_(std::exchange(o.db_, nullptr)), stmt_(std::exchange(o.stmt_, nullptr))
{
}

VSqliteStatement& VSqliteStatement::operator=(VSqliteStatement&& o) noexcept
{
    if (this != &o) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(o.db_, nullptr);
        stmt_ = std::exchange(o.stmt_, nullptr);
    }
    return *this;
}

void VSqliteStatement::bindInt(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
void VSqliteStatement::bindText(int i, std::string_view v)
{
    sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
}
void VSqliteStatement::bindStaticText(int i, std::string_view v)
{
    sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_STATIC);
}
void VSqliteStatement::bindBlob(int i, std::string_view v)
{
    sqlite3_bind_blob(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
}
void VSqliteStatement::bindStaticBlob(int i, std::string_view v)
{
    sqlite3_bind_blob(stmt_, i, v.data(), int(v.size()), SQLITE_STATIC);
}
void VSqliteStatement::bindNull(int i) { sqlite3_bind_null(stmt_, i); }

bool VSqliteStatement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(stmt_);
    fail(db_, rc);
}

void VSqliteStatement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void VSqliteStatement::rewind() { sqlite3_reset(stmt_); }

int VSqliteStatement::columnCount() const { return sqlite3_column_count(stmt_); }
bool VSqliteStatement::columnIsNull(int i) const
{
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}
int64_t VSqliteStatement::columnInt(int i) const { return sqlite3_column_int64(stmt_, i); }
std::string_view VSqliteStatement::columnText(int i) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(stmt_, i))) : std::string_view();
}
std::string_view VSqliteStatement::columnBlob(int i) const
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(stmt_, i))) : std::string_view();
}

void VSqliteStatement::exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

sqlite3* VSqliteStatement::openConnection(const QByteArray& file, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        try {
            fail(db, rc);
        } catch (...) {
            sqlite3_close_v2(db);
            throw;
        }
    }
    return db;
}

void VSqliteStatement::configure(sqlite3* db, int64_t cacheBytes)
{
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 0);
    VSqlFunctions::install(db);
    // Reads go through SQLite's page cache, not a memory map: a mapped file counts in the
    // process's memory as far as it was read (each connection's map apart), a cache does not grow.
    exec(db, "PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = OFF; PRAGMA temp_store = MEMORY;"
             " PRAGMA wal_autocheckpoint = 0;"
             " PRAGMA journal_size_limit = 67108864");
    if (cacheBytes > 0)
        exec(db, ("PRAGMA cache_size = -" + std::to_string(std::max<int64_t>(cacheBytes / 1024, 64))).c_str());
}
