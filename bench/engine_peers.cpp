/*
 * Loads one tab-separated dictionary into three SQLite tables and times lookups over them. The
 * tables share one rowid per input line: d holds the text, while words and grams are contentless
 * FTS5 indexes that can give back only rowids. A lookup therefore collects rowids from an index
 * and fetches the rows from d. Since build ends by closing its connection, reopen must come before
 * the first lookup.
 */
#include "engine_peers.h"

#include <cstdio>
#include <fstream>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <chrono>

namespace bench {

namespace {

// Runs one or more statements separated by semicolons and turns a failure into an exception naming
// the SQL.
void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases it, and a null message becomes "?".
        const std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(std::string("peers: ") + text + " in " + sql);
    }
}

// The term as an FTS5 string: in double quotes, a quote doubled.
std::string phrase(const std::string& term)
{
    // Inside the quotes FTS5 reads words such as AND or NOT as plain text. The term 5" comes out
    // as "5""".
    std::string out = "\"";
    for (char c : term)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string likeText(const std::string& term)
{
    std::string out = "%";
    for (char c : term) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "%";
}

} // namespace

double Peers::build(const std::string& dbPath, const std::string& tsvPath)
{
    const auto start = std::chrono::steady_clock::now();
    path_ = dbPath;
    std::remove(dbPath.c_str());
    if (sqlite3_open(dbPath.c_str(), &db_) != SQLITE_OK)
        throw std::runtime_error("peers: cannot open " + dbPath);
    // Without a journal there is no rollback, so a build that fails midway leaves a file to
    // discard; the next build on that path deletes it first. The closing BEGIN puts all inserts
    // into one transaction instead of one commit per row.
    exec(db_, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
              "CREATE TABLE d(original TEXT, translated TEXT, searchAlt TEXT);"
              "CREATE VIRTUAL TABLE words USING fts5(visible, alt, content='',"
              " tokenize = 'unicode61 remove_diacritics 2');"
              "CREATE VIRTUAL TABLE grams USING fts5(body, content='', tokenize = 'trigram');"
              "BEGIN");
    sqlite3_stmt* row = nullptr;
    sqlite3_stmt* word = nullptr;
    sqlite3_stmt* gram = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO d(rowid, original, translated, searchAlt) VALUES(?1, ?2, ?3, ?4)", -1, &row, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO words(rowid, visible, alt) VALUES(?1, ?2, ?3)", -1, &word, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO grams(rowid, body) VALUES(?1, ?2)", -1, &gram, nullptr);
    std::ifstream in(tsvPath);
    std::string line;
    long id = 0;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t');
        // With no first tab the search is skipped, because npos + 1 wraps to 0 and would start
        // again at the line's beginning.
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        const std::string o = line.substr(0, a);
        // For "cat", tab, "gato", tab, a is 3 and b is 8, so 4 characters are taken from position
        // 4. With no second tab the length becomes huge and substr stops at the line's end.
        const std::string t = a == std::string::npos ? std::string() : line.substr(a + 1, b - a - 1);
        const std::string x = b == std::string::npos ? std::string() : line.substr(b + 1);
        const std::string visible = o + " " + t;
        const std::string body = visible + " " + x;
        // Counts from 1 and is bound as rowid in all three inserts, which is what ties an index
        // hit to its row in d.
        ++id;
        sqlite3_bind_int64(row, 1, id);
        sqlite3_bind_text(row, 2, o.data(), int(o.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(row, 3, t.data(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(row, 4, x.data(), int(x.size()), SQLITE_TRANSIENT);
        sqlite3_step(row);
        // A statement must be reset before it can be bound and stepped again for the next line.
        sqlite3_reset(row);
        sqlite3_bind_int64(word, 1, id);
        sqlite3_bind_text(word, 2, visible.data(), int(visible.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(word, 3, x.data(), int(x.size()), SQLITE_TRANSIENT);
        sqlite3_step(word);
        sqlite3_reset(word);
        sqlite3_bind_int64(gram, 1, id);
        sqlite3_bind_text(gram, 2, body.data(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_step(gram);
        sqlite3_reset(gram);
    }
    sqlite3_finalize(row);
    sqlite3_finalize(word);
    sqlite3_finalize(gram);
    // The index is created after the load, so it is built once from the finished table rather than
    // updated at each insert.
    exec(db_, "COMMIT; CREATE INDEX d_original ON d(original)");
    close();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Peers::reopen()
{
    close();
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("peers: cannot open " + path_);
    // The same page cache as ours (3 MB).
    exec(db_, "PRAGMA cache_size = -3072");
}

void Peers::close()
{
    // SQLite accepts a null handle here, so closing twice or before any open does nothing.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

long Peers::lookup(int kind, const std::string& term)
{
    std::string match, sql;
    if (kind == 3) {
        // The window count is computed before LIMIT applies, so each returned row carries the full
        // number of matches even when only 120 rows come back.
        sql = "SELECT count(*) OVER (), d.original, d.translated FROM d WHERE d.rowid IN "
              "(SELECT rowid FROM grams WHERE body LIKE ?1) ORDER BY d.original, d.rowid LIMIT 120";
        match = likeText(term);
    } else {
        sql = "SELECT count(*) OVER (), d.original, d.translated FROM d WHERE d.rowid IN "
              "(SELECT rowid FROM words WHERE words MATCH ?1) ORDER BY d.original, d.rowid LIMIT 120";
        // For cat, kind 0 asks for "cat" * and searches both columns, the extra text included; any
        // other kind but 3 asks for visible : "cat", which leaves the extra text out.
        match = kind == 0 ? phrase(term) + " *" : "visible : " + phrase(term);
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("peers: ") + sqlite3_errmsg(db_));
    sqlite3_bind_text(s, 1, match.data(), int(match.size()), SQLITE_TRANSIENT);
    long count = 0;
    size_t bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        count = long(sqlite3_column_int64(s, 0));
        bytes += size_t(sqlite3_column_bytes(s, 1)) + size_t(sqlite3_column_bytes(s, 2));
    }
    sqlite3_finalize(s);
    // Without rows both values stay 0; rows whose two texts are all empty give 0 as well.
    return bytes ? count : 0;
}

} // namespace bench
