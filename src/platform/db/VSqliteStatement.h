#pragma once
// A prepared SQLite statement that finalizes itself. A failure raises VException with SQLite's
// primary result code as the error number and SQLite's message.
//
// The statements a lookup runs every time can be kept prepared per connection (kept): the object
// then hands its statement back, reset and unbound, when it goes, and the next kept() of the same
// text on that connection takes it again instead of parsing and planning it anew. Two users of
// one text at once get a statement each. A connection that kept statements is closed by
// closeConnection, which finalizes them; a statement in use then is finalized when it goes.

#include <QByteArray>
#include <cstdint>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class VSqliteStatement {
public:
    VSqliteStatement() = default;
    VSqliteStatement(sqlite3* db, std::string_view sql);
    // The statement of `sql` on `db`, kept prepared between uses (above).
    static VSqliteStatement kept(sqlite3* db, std::string_view sql);
    ~VSqliteStatement();
    VSqliteStatement(VSqliteStatement&& o) noexcept;
    VSqliteStatement& operator=(VSqliteStatement&& o) noexcept;

    explicit operator bool() const { return stmt_ != nullptr; }
    void bindInt(int i, int64_t v);
    void bindText(int i, std::string_view v); // copied
    void bindStaticText(int i, std::string_view v); // not copied: must outlive the step
    void bindBlob(int i, std::string_view v); // copied
    void bindStaticBlob(int i, std::string_view v); // not copied
    void bindNull(int i);
    // Steps once: true when a row is there, false when done.
    bool step();
    void reset();
    // Back to the start, the values bound kept.
    void rewind();
    int columnCount() const;
    bool columnIsNull(int i) const;
    int64_t columnInt(int i) const;
    std::string_view columnText(int i) const;
    std::string_view columnBlob(int i) const;

    // Runs SQL without results (several statements allowed).
    static void exec(sqlite3* db, const char* sql);
    // Opens a connection of the layer to the file (encoded file name) with sqlite3_open_v2's
    // flags; NOMUTEX is added: each connection is used by one thread at a time.
    static sqlite3* openConnection(const QByteArray& file, int flags);
    // Finalizes the statements the connection keeps and closes it (sqlite3_close_v2).
    static void closeConnection(sqlite3* db);
    // Sets a connection up as the layer's connections are: busy timeout, the layer's SQL
    // functions, its pragmas and a page cache of `cacheBytes` (none given: SQLite's default).
    static void configure(sqlite3* db, int64_t cacheBytes);
    // Raises the connection's last error.
    [[noreturn]] static void fail(sqlite3* db, int rc);

private:
    // Finalizes the statement, or hands a kept one back.
    void release();

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    uint64_t keptBy_ = 0; // the serial of the connection's store of kept statements; 0: not kept
};
