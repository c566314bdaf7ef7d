/*
 * Stores a table's segments as one row each in the shared vx_segments and their RecIDs as blob
 * chunks in the table's own ids table. A new segment's row goes in first, because the chunk row
 * ids are built from its id. Reads of RecIDs go through a map of shared vectors guarded by a
 * mutex, filled on first use. Dropping takes two stages: the segment row goes at once, the chunks
 * only in dropRetired, which finds them by their missing segment row.
 */
#include "VSegmentStore.h"

#include "VSqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

// Segment 3, chunk 2 is row 3 * 1048576 + 2 = 3145730. A chunk number must stay below 1048576, or
// it would spill into the segment's bits.
constexpr int ChunkBits = 20; // a row's id: the segment's id, then the chunk's number

// Packs a run into 13 bytes without padding: null flag, 8-byte value, 4-byte start, in the
// machine's byte order. decodeRuns relies on this exact layout.
std::string encodeRuns(const std::vector<VSegmentStore::Run>& runs)
{
    std::string out;
    for (const VSegmentStore::Run& r : runs) {
        out += char(r.null ? 1 : 0);
        out.append(reinterpret_cast<const char*>(&r.value), sizeof r.value);
        out.append(reinterpret_cast<const char*>(&r.start), sizeof r.start);
    }
    return out;
}

std::vector<VSegmentStore::Run> decodeRuns(std::string_view blob)
{
    std::vector<VSegmentStore::Run> runs;
    constexpr size_t Size = 1 + sizeof(int64_t) + sizeof(uint32_t);
    // An incomplete run at the end is ignored, and an empty blob gives no runs. The fields lie
    // unaligned, hence memcpy.
    for (size_t p = 0; p + Size <= blob.size(); p += Size) {
        VSegmentStore::Run r;
        r.null = blob[p] != 0;
        std::memcpy(&r.value, blob.data() + p + 1, sizeof r.value);
        std::memcpy(&r.start, blob.data() + p + 1 + sizeof r.value, sizeof r.start);
        runs.push_back(r);
    }
    return runs;
}

} // namespace

VSegmentStore::VSegmentStore(const QString& table)
    : table_(table.toStdString()), ids_("\"vx_" + table.toStdString() + "_ids\"")
{
}

void VSegmentStore::createSegmentsTable(sqlite3* db)
{
    VSqliteStatement::exec(db, "CREATE TABLE IF NOT EXISTS vx_segments(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " tbl TEXT NOT NULL, lo INTEGER, hi INTEGER, n INTEGER, minkey BLOB,"
                               " maxkey BLOB, runs BLOB)");
}

void VSegmentStore::createSchema(sqlite3* db) const
{
    VSqliteStatement::exec(db, ("CREATE TABLE IF NOT EXISTS " + ids_ + "(id INTEGER PRIMARY KEY, ids BLOB NOT NULL)").c_str());
}

int64_t VSegmentStore::add(sqlite3* db, int64_t lo, int64_t hi, const std::vector<uint32_t>& ids,
                           const std::string& minKey, const std::string& maxKey,
                           const std::vector<Run>& runs) const
{
    VSqliteStatement s(db, "INSERT INTO vx_segments(tbl, lo, hi, n, minkey, maxkey, runs) "
                           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    s.bindText(1, table_);
    s.bindInt(2, lo);
    s.bindInt(3, hi);
    s.bindInt(4, int64_t(ids.size()));
    s.bindBlob(5, minKey);
    s.bindBlob(6, maxKey);
    const std::string r = encodeRuns(runs);
    s.bindBlob(7, r);
    s.step();
    // Must be read before the chunk inserts below, which change the connection's last rowid.
    const int64_t seg = sqlite3_last_insert_rowid(db);
    VSqliteStatement chunk(db, "INSERT INTO " + ids_ + "(id, ids) VALUES(?1, ?2)");
    // 2500 RecIDs give chunks 0, 1 and 2 holding 1024, 1024 and 452; an empty list writes no
    // chunk.
    for (size_t from = 0, c = 0; from < ids.size(); from += ChunkRanks, ++c) {
        const size_t n = std::min<size_t>(ChunkRanks, ids.size() - from);
        chunk.bindInt(1, (seg << ChunkBits) | int64_t(c));
        chunk.bindStaticBlob(2, std::string_view(reinterpret_cast<const char*>(ids.data() + from), n * sizeof(uint32_t)));
        chunk.step();
        chunk.reset();
    }
    return seg;
}

void VSegmentStore::drop(sqlite3* db, int64_t seg) const
{
    forget(seg);
    VSqliteStatement row(db, "DELETE FROM vx_segments WHERE id = ?1");
    row.bindInt(1, seg);
    row.step();
}

void VSegmentStore::dropRetired(sqlite3* db) const
{
    // A dropped segment may have been read and kept again since drop, so the whole map is emptied
    // along with the rows.
    forgetAll();
    // The shift recovers the segment's id from a chunk's row id. No filter on tbl is needed, as
    // segment ids are unique across tables.
    VSqliteStatement::exec(db, ("DELETE FROM " + ids_ + " WHERE (id >> " + std::to_string(ChunkBits) +
                                ") NOT IN (SELECT id FROM vx_segments)")
                                   .c_str());
}

void VSegmentStore::forgetAll() const
{
    std::lock_guard lock(mutex_);
    kept_.clear();
}

void VSegmentStore::dropAll(sqlite3* db) const
{
    forgetAll();
    VSqliteStatement row(db, "DELETE FROM vx_segments WHERE tbl = ?1");
    row.bindText(1, table_);
    row.step();
}

std::vector<VSegmentStore::Segment> VSegmentStore::segments(sqlite3* db) const
{
    std::vector<Segment> out;
    VSqliteStatement s = VSqliteStatement::kept(db, "SELECT id, lo, hi, n, minkey, maxkey, runs FROM vx_segments "
                                                    "WHERE tbl = ?1 ORDER BY minkey, id");
    s.bindText(1, table_);
    while (s.step()) {
        Segment g;
        g.id = s.columnInt(0);
        g.lo = s.columnInt(1);
        g.hi = s.columnInt(2);
        g.n = s.columnInt(3);
        g.minKey = std::string(s.columnBlob(4));
        g.maxKey = std::string(s.columnBlob(5));
        g.runs = decodeRuns(s.columnBlob(6));
        out.push_back(std::move(g));
    }
    return out;
}

void VSegmentStore::recIds(sqlite3* db, int64_t seg, const std::vector<uint32_t>& ranks,
                           std::vector<int64_t>& out) const
{
    const std::shared_ptr<const std::vector<uint32_t>> ids = allIds(db, seg);
    // Each rank yields one entry, so the results line up with ranks even where a RecID is gone.
    for (uint32_t r : ranks)
        out.push_back(r < ids->size() ? (*ids)[r] : 0);
}

std::shared_ptr<const std::vector<uint32_t>> VSegmentStore::allIds(sqlite3* db, int64_t seg) const
{
    {
        std::lock_guard lock(mutex_);
        if (const auto it = kept_.find(seg); it != kept_.end())
            return it->second;
    }
    // Read without the lock, so other threads aren't held up by the database. Two threads may read
    // the same segment; emplace then keeps the first vector and both return it.
    auto ids = std::make_shared<const std::vector<uint32_t>>(readIds(db, seg));
    // A segment that is gone (its RecIDs forgotten at Close or Open) is not kept.
    if (ids->empty())
        return ids;
    std::lock_guard lock(mutex_);
    return kept_.emplace(seg, std::move(ids)).first->second;
}

void VSegmentStore::forget(int64_t seg) const
{
    std::lock_guard lock(mutex_);
    // Only the map's reference goes; callers still holding the vector can go on using it.
    kept_.erase(seg);
}

std::vector<uint32_t> VSegmentStore::readIds(sqlite3* db, int64_t seg) const
{
    std::vector<uint32_t> ids;
    VSqliteStatement s(db, "SELECT ids FROM " + ids_ + " WHERE id BETWEEN ?1 AND ?2 ORDER BY id");
    // For segment 3 the range is 3145728 to 4194303, every chunk number it can have. Ordering by
    // id puts the chunks back in rank order.
    s.bindInt(1, seg << ChunkBits);
    s.bindInt(2, ((seg + 1) << ChunkBits) - 1);
    while (s.step()) {
        const std::string_view b = s.columnBlob(0);
        const size_t at = ids.size();
        ids.resize(at + b.size() / sizeof(uint32_t));
        std::memcpy(ids.data() + at, b.data(), b.size() / sizeof(uint32_t) * sizeof(uint32_t));
    }
    return ids;
}
