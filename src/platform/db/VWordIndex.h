#pragma once
// The word index of one field (see VDataBase.h, "Word indexes"): the postings of the word runs of
// the field's folded text per segment, and the vocabulary of every run seen (shared by the table's
// word-indexed fields). The vocabulary is kept twice: as a table of words, which tells a commit
// which of its words are new, and packed, the same words in blobs of some 64 KB each (every word
// followed by '\n'), which a reader takes in a few dozen rows instead of half a million. A posting names a record by its rank in its segment (VSegmentStore.h), so
// that a list reads in the order the lookups show. Records added in a transaction are collected
// here (pending) and written as one segment when it commits.
//
// Collecting is done by a worker thread of the index, batch by batch, so that a bulk insert does
// not wait for the folding and counting of its words: add() only copies the text into the current
// batch. The worker touches nothing but the pending table; every use of that table first waits for
// the worker to finish what was handed to it (drain).

#include "VBatchWorker.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
class VSegmentStore;

class VWordIndex {
public:
    VWordIndex(const QString& table, const QString& field);
    ~VWordIndex();
    VWordIndex(const VWordIndex&) = delete;
    VWordIndex& operator=(const VWordIndex&) = delete;

    // The SQL names of the tables (quoted).
    const std::string& postTable() const { return post_; }
    const std::string& vocabTable() const { return vocab_; }
    const std::string& vocabPackTable() const { return pack_; }
    void createSchema(sqlite3* db) const;
    // The vocabulary's tables, where they are not there yet (a file of an earlier layout).
    void createVocabulary(sqlite3* db) const;

    // Pending postings. Records must come in increasing RecID order.
    void add(int64_t recId, std::string_view utf8Value);
    // Waits for the records handed over so far, lets go of what collecting more would need and
    // sorts the pending words: when no record comes any more, before the calls below. The indexes
    // of a table may settle side by side.
    void settle();
    // The pending words in order (the index's own, valid until the pending postings are written
    // or cleared).
    size_t pendingWords() const { return byWord_.size(); }
    std::string_view pendingWord(size_t k) const { return entries_[byWord_[k]].word; }
    // Turns the pending lists from RecIDs into ranks: `rankOf[id - lo]` is the rank of the
    // pending record `id`.
    void rank(int64_t lo, const std::vector<uint32_t>& rankOf);
    // Writes the pending postings, ranked, as the segment, and lets them go.
    void writePending(sqlite3* db, int64_t segment);
    // Adds sorted words to the vocabulary (one for all word-indexed fields of a table); those it
    // did not hold yet are appended to its packs.
    void addToVocabulary(sqlite3* db, const std::vector<std::string_view>& words) const;
    void clearPending();
    void dropSegment(sqlite3* db, int64_t segment) const;
    void clearVocabulary(sqlite3* db) const;

    // The table's vocabulary as last read by the reading connection, kept between queries while
    // the database does not change (shared by the indexes of one table).
    struct VocabularyCache {
        int64_t version = -1; // PRAGMA data_version when read
        std::string words;    // every word followed by '\n'
    };
    // Queries on the reading connection look words up in `cache` instead of scanning the table.
    void setVocabularyCache(std::shared_ptr<VocabularyCache> cache) { cache_ = std::move(cache); }

    // The records of one segment, by rank: sorted, unique.
    struct Hits {
        int64_t seg = 0;
        std::vector<uint32_t> ranks;
    };
    // Candidates of a condition: `indexed` false means the index cannot narrow it (scan the
    // table); `exact` true means every candidate satisfies the condition (no check needed).
    struct Candidates {
        bool indexed = false;
        bool exact = false;
        std::vector<Hits> segs; // by segment id, none empty
        // When not exact: the candidates that need the check, where the index vouches for all the
        // others (some of segs, by segment id, none empty); nothing when each one needs it.
        std::optional<std::vector<Hits>> unsure;
        const VSegmentStore* store = nullptr; // the segments' table
        bool empty() const { return segs.empty(); }
        // Their RecIDs, ascending, read on `db`.
        std::vector<int64_t> recIds(sqlite3* db) const;
    };
    // LEFT(f,0)='term' (equal false) or f='term' (equal true); the term is folded.
    Candidates words(sqlite3* db, std::string_view term, bool equal) const;
    // f LIKE 'pattern' (no_case when `caseless`): candidates through the pattern's literal text.
    // `cached`: the connection is the reading one, whose vocabulary may come from the cache.
    Candidates like(sqlite3* db, const QString& pattern, bool caseless, bool cached) const;

    // The folded text any match of the pattern must contain, when the pattern is a sequence of
    // plain or escaped characters, classes whose members fold alike and (a|b) groups of texts that
    // fold alike; nothing when it holds other syntax. `singles`, when given, tells whether it is
    // a sequence of characters and classes alone, each folding to exactly one code point (so
    // that the pattern's items and the literal's code points go one to one).
    static std::optional<std::string> patternLiteral(const QString& pattern, bool* singles = nullptr);

    // The word under which a segment lists its records whose text is not plain (VTextFold::
    // isPlain). No word run can be it, and it never enters the vocabulary.
    static constexpr std::string_view NotPlain = "\x01";

private:
    enum class Match { Exact, Prefix, Substring };
    // The records holding a word that matches the run; nothing when too many words do.
    std::optional<std::vector<Hits>> lookup(sqlite3* db, std::string_view run, Match how,
                                               bool cached = false) const;
    // The vocabulary's words holding `run`; nothing when there are too many.
    std::optional<std::vector<std::string>> wordsHolding(sqlite3* db, std::string_view run,
                                                         bool cached) const;
    // Appends words new to the vocabulary (each followed by '\n') to its packs: the last pack is
    // filled up, then new ones follow.
    void appendToPacks(sqlite3* db, std::string_view words) const;

    // The pending postings: an open-addressing table of word -> entry, the entries in order of
    // first appearance (a flat layout: a million records add many millions of words).
    struct Entry {
        std::string word;
        int64_t last = 0;
        std::string bytes; // varint deltas of the RecIDs
    };
    struct Slot {
        uint64_t hash = 0;
        uint32_t entry = 0; // index + 1; 0 = empty
    };
    Entry& entryFor(std::string_view word);
    void collect(int64_t recId, std::string_view utf8Value);
    void collectBatch(const std::string& batch);
    void drain();

    std::shared_ptr<VocabularyCache> cache_;
    std::string post_;
    std::string vocab_;
    std::string pack_;
    std::string segIndex_;
    std::string wordIndex_;
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> byWord_; // the entries in word order, once settled
    std::string scratch_;
    std::vector<std::string_view> runs_;

    // Batches: records as [RecID, 8 bytes][length, 4 bytes][UTF-8 text].
    std::string batch_;
    VBatchWorker<std::string> worker_;
};
