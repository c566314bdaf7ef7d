#pragma once
// The peers a user would pick instead of our word index, on the same rows: SQLite's FTS5 word
// index (unicode61, accents removed) for "begin with" and "equal", and FTS5's trigram index for
// "contain", in a database file of their own, queried in this process. Each lookup returns the
// number of matches and the first 120 rows by headword, like ours.

#include <string>

struct sqlite3;

namespace bench {

class Peers {
public:
    // Loads the dictionary file's rows (headword TAB translations TAB extra) and builds both
    // indexes; returns the seconds it took.
    double build(const std::string& dbPath, const std::string& tsvPath);
    // Opens the database afresh (nothing of it in this process's memory).
    void reopen();
    void close();
    // kind: 0 begin with, 2 equal, 3 contain (the term as a user types it). Returns the count.
    long lookup(int kind, const std::string& term);

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

} // namespace bench
