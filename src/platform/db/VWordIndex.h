#pragma once
// The word index of one field (see VDataBase.h, "Word indexes"): the postings of the word runs of
// the field's folded text per segment, and the vocabulary of every run seen. Records added in a
// transaction are collected here (pending) and written as one segment when it commits.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

class VWordIndex {
public:
    VWordIndex(const QString& table, const QString& field);

    // The SQL names of the two tables (quoted).
    const std::string& postTable() const { return post_; }
    const std::string& vocabTable() const { return vocab_; }
    void createSchema(sqlite3* db) const;

    // Pending postings. Records must come in increasing RecID order.
    void add(int64_t recId, std::string_view utf8Value);
    bool hasPending() const { return !pending_.empty(); }
    void writePending(sqlite3* db, int64_t segment);
    void clearPending() { pending_.clear(); }
    void dropSegment(sqlite3* db, int64_t segment) const;
    void clearVocabulary(sqlite3* db) const;

    // Candidates of a condition: `indexed` false means the index cannot narrow it (scan the
    // table); `exact` true means every candidate satisfies the condition (no check needed).
    struct Candidates {
        bool indexed = false;
        bool exact = false;
        std::vector<int64_t> ids; // sorted, unique
    };
    // LEFT(f,0)='term' (equal false) or f='term' (equal true); the term is folded.
    Candidates words(sqlite3* db, std::string_view term, bool equal) const;
    // f LIKE 'pattern': candidates through the pattern's literal text.
    Candidates like(sqlite3* db, const QString& pattern) const;

    // The folded text any match of the pattern must contain, when the pattern is a sequence of
    // plain or escaped characters, classes whose members fold alike and (a|b) groups of texts that
    // fold alike; nothing when it holds other syntax.
    static std::optional<std::string> patternLiteral(const QString& pattern);

private:
    enum class Match { Exact, Prefix, Substring };
    // The records holding a word that matches the run; nothing when too many words do.
    std::optional<std::vector<int64_t>> lookup(sqlite3* db, std::string_view run, Match how) const;

    struct Posting {
        int64_t last = 0;
        std::string bytes; // varint deltas
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct Eq {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };
    std::string post_;
    std::string vocab_;
    std::string segIndex_;
    std::unordered_map<std::string, Posting, Hash, Eq> pending_;
    std::string scratch_;
    std::vector<std::string_view> runs_;
};
