/*
 * Wraps SQLite's prepared statements and connections, and keeps a pool of idle statements per
 * connection. A statement from kept() leaves the pool while in use and goes back through
 * release(), which the destructor and the move assignment call; the serial copied into the object
 * decides whether the pool found is still its own. The pools are shared between threads under
 * keptMutex, while preparing, resetting and finalizing happen outside that lock. Failures of
 * preparing, stepping, exec and opening end in fail(), which throws.
 */
#include "VSqliteStatement.h"

#include "VException.h"
#include "VSqlFunctions.h"

#include <algorithm>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The statements kept per connection, the least recently used first. A connection's store has a
// serial of its own, so that a statement handed back after its connection was closed (and its
// address perhaps given to a new one) is finalized instead.
struct KeptStatements {
    // The view points into memory owned by stmt, so it is valid until that statement is finalized.
    struct Idle {
        std::string_view sql; // the statement's own text (sqlite3_sql)
        sqlite3_stmt* stmt;
    };
    // 0 until the first kept() on the connection numbers the store.
    uint64_t serial = 0;
    std::vector<Idle> idle;
};
// The 33rd idle statement pushes out the one unused for longest.
constexpr size_t MaxKeptPerConnection = 32;

// Never destroyed: a connection may be closed by an object that outlives the program's statics.
std::mutex keptMutex;
std::unordered_map<sqlite3*, KeptStatements>& keptStores()
{
    static auto* stores = new std::unordered_map<sqlite3*, KeptStatements>;
    return *stores;
}
// Raised under keptMutex and never set back, so a new store at an old address gets another serial.
uint64_t nextKeptSerial = 0;

} // namespace

// Call it before another SQLite call on the connection replaces the message. The mask leaves the
// primary code even of an extended one: 517 & 0xff is 5, SQLITE_BUSY.
void VSqliteStatement::fail(sqlite3* db, int rc)
{
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw VException(QStringLiteral("SQLite: %1").arg(msg), rc & 0xff);
}

// Compiles the first statement in the text; with no tail pointer passed, what follows it goes
// unnoticed. After an error SQLite leaves stmt_ null, so the throw leaks nothing.
VSqliteStatement::VSqliteStatement(sqlite3* db, std::string_view sql) : db_(db)
{
    const int rc = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

VSqliteStatement VSqliteStatement::kept(sqlite3* db, std::string_view sql)
{
    VSqliteStatement s;
    s.db_ = db;
    {
        std::lock_guard lock(keptMutex);
        KeptStatements& store = keptStores()[db];
        if (store.serial == 0)
            store.serial = ++nextKeptSerial;
        s.keptBy_ = store.serial;
        // The most recently used first: a lookup's few statements come back in turn.
        for (auto it = store.idle.rbegin(); it != store.idle.rend(); ++it) {
            if (it->sql == sql) {
                s.stmt_ = it->stmt;
                // The base of the next reverse iterator is the forward iterator to this same
                // element. Off the list, the statement belongs to s alone.
                store.idle.erase(std::next(it).base());
                return s;
            }
        }
    }
    // Prepared after the lock is gone, so a slow plan does not hold up other threads.
    const int rc = sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s.stmt_, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
    return s;
}

void VSqliteStatement::release()
{
    if (!stmt_)
        return;
    // Emptied first, so that a second release() does nothing.
    sqlite3_stmt* stmt = std::exchange(stmt_, nullptr);
    if (keptBy_) {
        // A statement left in the middle of its rows would keep its read transaction open while
        // idle.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        std::lock_guard lock(keptMutex);
        const auto it = keptStores().find(db_);
        const char* sql = sqlite3_sql(stmt);
        // db_ is just a lookup key here, since the connection may be closed. If its store had
        // serial 4 and a new connection at the same address has 5, the test fails and the
        // statement is finalized below.
        if (sql && it != keptStores().end() && it->second.serial == keptBy_) {
            std::vector<KeptStatements::Idle>& idle = it->second.idle;
            idle.push_back({std::string_view(sql), stmt});
            if (idle.size() <= MaxKeptPerConnection)
                return;
            // From here stmt is the oldest idle statement, not the one handed back.
            stmt = idle.front().stmt;
            idle.erase(idle.begin());
        }
    }
    sqlite3_finalize(stmt);
}

void VSqliteStatement::closeConnection(sqlite3* db)
{
    if (!db)
        return;
    // The store is removed under the lock and its statements finalized after it; a statement
    // released later finds no store of its serial.
    std::vector<KeptStatements::Idle> idle;
    {
        std::lock_guard lock(keptMutex);
        if (const auto it = keptStores().find(db); it != keptStores().end()) {
            idle = std::move(it->second.idle);
            keptStores().erase(it);
        }
    }
    for (const KeptStatements::Idle& i : idle)
        sqlite3_finalize(i.stmt);
    // With statements still in use, SQLite puts off the real close until the last of them is
    // finalized.
    sqlite3_close_v2(db);
}

VSqliteStatement::~VSqliteStatement() { release(); }

VSqliteStatement::VSqliteStatement(VSqliteStatement&& o) noexcept
    : db_(std::exchange(o.db_, nullptr)), stmt_(std::exchange(o.stmt_, nullptr)),
      keptBy_(std::exchange(o.keptBy_, 0))
{
}

VSqliteStatement& VSqliteStatement::operator=(VSqliteStatement&& o) noexcept
{
    if (this != &o) {
        // The old statement goes back while db_ and keptBy_ still describe it.
        release();
        db_ = std::exchange(o.db_, nullptr);
        stmt_ = std::exchange(o.stmt_, nullptr);
        keptBy_ = std::exchange(o.keptBy_, 0);
    }
    return *this;
}

void VSqliteStatement::bindInt(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
// A view without a data pointer binds NULL; an empty one with a pointer binds an empty text.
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
    // The reset keeps the failed step's error on the connection, so fail() can still read it.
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
// The text is fetched before its size, because fetching may convert the value and change its byte
// count. The view holds until the next step, reset or finalize. NULL and empty text both give an
// empty view; columnIsNull tells them apart.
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
    // The separate copy of the message is not needed: fail() takes it from the connection.
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

sqlite3* VSqliteStatement::openConnection(const QByteArray& file, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that carries the message, so it is read
        // first and the handle closed after. Without a handle, fail() goes by the code and the
        // close does nothing.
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
    // A locked database is retried for up to 5000 ms before SQLITE_BUSY is returned.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 0);
    VSqlFunctions::install(db);
    // Reads go through SQLite's page cache, not a memory map: a mapped file counts in the
    // process's memory as far as it was read (each connection's map apart), a cache does not grow.
    exec(db, "PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = OFF; PRAGMA temp_store = MEMORY;"
             " PRAGMA wal_autocheckpoint = 0;"
             " PRAGMA journal_size_limit = 67108864");
    // A negative cache_size counts in KiB: 8388608 bytes give -8192. The floor of 64 keeps a tiny
    // request from rounding down to 0.
    if (cacheBytes > 0)
        exec(db, ("PRAGMA cache_size = -" + std::to_string(std::max<int64_t>(cacheBytes / 1024, 64))).c_str());
}
