#pragma once
// The segments of one table's word indexes (see VDataBase.h, "Word indexes"): a segment holds the
// records one transaction added (a RecID range), numbered 0, 1, ... in the table's lookup order
// (VRecordOrder.h); the postings of the word indexes name records by that number, their rank.
// Kept per segment, in vx_segments: the RecID range and count, the keys of its first and last
// record in the order and, when the order starts with a number, the runs of that number (the
// ranks where each value starts); in vx_<table>_ids: the RecIDs in rank order, 1024 to a row.

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

class VSegmentStore {
public:
    // A value of the order's first field and the first rank holding it; the run goes on up to
    // the next run's start.
    struct Run {
        bool null = false;
        int64_t value = 0;
        uint32_t start = 0;
    };
    struct Segment {
        int64_t id = 0, lo = 0, hi = 0, n = 0;
        std::string minKey, maxKey;
        std::vector<Run> runs;
    };
    static constexpr uint32_t ChunkRanks = 1024;

    explicit VSegmentStore(const QString& table);
    // vx_segments, shared by all tables; ids never reused.
    static void createSegmentsTable(sqlite3* db);
    void createSchema(sqlite3* db) const;
    const std::string& idsTable() const { return ids_; }

    // A new segment of the records [lo, hi]: `ids` their RecIDs in rank order.
    int64_t add(sqlite3* db, int64_t lo, int64_t hi, const std::vector<uint32_t>& ids,
                const std::string& minKey, const std::string& maxKey, const std::vector<Run>& runs) const;
    // Drops segments. Their RecIDs stay readable (recIds) until dropRetired: a cursor taken
    // before still finds its records.
    void drop(sqlite3* db, int64_t seg) const;
    void dropAll(sqlite3* db) const;
    void dropRetired(sqlite3* db) const;
    // The table's segments, by their first key.
    std::vector<Segment> segments(sqlite3* db) const;

    // The RecIDs at `ranks` (ascending) of a segment, appended to `out`; 0 where the segment's
    // RecIDs are gone.
    void recIds(sqlite3* db, int64_t seg, const std::vector<uint32_t>& ranks, std::vector<int64_t>& out) const;
    // Every RecID of a segment in rank order. A segment's RecIDs never change, so they are kept
    // once read (4 bytes a record) until the segment is dropped.
    std::shared_ptr<const std::vector<uint32_t>> allIds(sqlite3* db, int64_t seg) const;

    // Forgets the RecIDs kept: after a rollback (a segment's id may come again).
    void forgetAll() const;

private:
    std::vector<uint32_t> readIds(sqlite3* db, int64_t seg) const;
    void forget(int64_t seg) const;

    std::string table_;
    std::string ids_;
    mutable std::mutex mutex_;
    mutable std::map<int64_t, std::shared_ptr<const std::vector<uint32_t>>> kept_;
};
