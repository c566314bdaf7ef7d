/*
 * Builds and searches an in-memory copy of one table, in which a record is known by its position
 * in RecID order and every column is an array over those positions. build() reads the generation
 * and the missing columns in one transaction, takes over the parts of a previous cache of the same
 * generation, then sorts positions for each new order. The sort compares small integer entries
 * first and falls back to the full key comparison on ties. Folding and sorting are split over
 * threads that write to separate slices, and the finished cache is handed out as const.
 */
#include "VTableCache.h"

#include "VBaseObject.h"
#include "VException.h"
#include "VField.h"
#include "VSqlDialect.h"
#include "VSqliteStatement.h"
#include "VTextFold.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <sqlite3.h>
#include <thread>

namespace {

// Fields of other types get no number array; numbers() answers for them with an empty one.
bool isNumber(const VField* f)
{
    return f->Type() == VFieldType::ULong || f->Type() == VFieldType::ObjectPtr;
}

std::string columnName(const VBaseObject* t, int column)
{
    return column < 0 ? std::string("\"RecID\"") : VSqlDialect::quote(t->Fields()[size_t(column)]->Name());
}

// Appends one record's text.
void appendText(VTableCache::Text& text, const VSqliteStatement& s, int col, const VBaseObject* t)
{
    // One flag and one end are added per record, a NULL too, so both stay indexed by position. The
    // ends have 32 bits, which is why the bytes may not pass UINT32_MAX.
    text.null.push_back(s.columnIsNull(col));
    text.bytes += s.columnText(col);
    if (text.bytes.size() > UINT32_MAX)
        throw VException(QStringLiteral("Table %1 is too big to keep in memory").arg(t->Name()), VErr::Schema);
    text.ends.push_back(uint32_t(text.bytes.size()));
}

// The keys an order's name spells: [+-][nt]<column>; each.
struct NamedKey {
    bool desc = false;
    bool text = false;
    int column = -1;
};

// For "+n5;+t0;" the first semicolon is at 3, so the column is the one character from 2, "5"; the
// scan goes on at 4 and reads "t" and "0". RecID comes out of "n-1" as -1. The last key needs its
// semicolon as well, since the loop moves on from it.
std::vector<NamedKey> keysOf(const std::string& name)
{
    std::vector<NamedKey> out;
    for (size_t at = 0; at < name.size();) {
        const size_t semi = name.find(';', at);
        out.push_back({name[at] == '-', name[at + 1] == 't', std::stoi(name.substr(at + 2, semi - at - 2))});
        at = semi + 1;
    }
    return out;
}

// Exactly one source is set: numbers for a number key, or plain with folded and prefix for a text
// key. numbers is borrowed and must outlive the sort.
struct Key {
    bool desc = false;
    bool text = false;
    const std::vector<int64_t>* numbers = nullptr; // a number key
    std::shared_ptr<const VTableCache::Text> plain;  // a text key: the text and its fold
    VTableCache::Text folded;
    std::vector<uint64_t> prefix; // the fold's first 8 bytes, big-endian, for quick comparisons
};

// Short texts are padded with zero bytes: "ab" becomes 0x6162000000000000, which is below "abc".
// Equal prefixes do not prove equal texts, so a tie needs the full comparison.
uint64_t prefixOf(std::string_view s)
{
    unsigned char b[8] = {};
    std::memcpy(b, s.data(), std::min<size_t>(8, s.size()));
    uint64_t v = 0;
    for (unsigned char c : b)
        v = v << 8 | c;
    return v;
}

// Byte order, and of two texts where one begins the other, the shorter first. On UTF-8 this is the
// order of the code points.
int compareText(std::string_view a, std::string_view b)
{
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c ? c : (a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0);
}

// -1, 0 or 1 as record p sorts before, with or after record q on the key (ascending).
int compareOn(const Key& k, uint32_t p, uint32_t q)
{
    if (!k.text) {
        const int64_t a = (*k.numbers)[p], b = (*k.numbers)[q];
        return a < b ? -1 : a > b ? 1 : 0; // NullNumber is the least
    }
    if (k.prefix[p] != k.prefix[q])
        return k.prefix[p] < k.prefix[q] ? -1 : 1;
    if (const int c = compareText(k.folded.at(p), k.folded.at(q)))
        return c;
    // A NULL has an empty fold and so ties with an empty text up to here; the flags put the NULL
    // first.
    const bool np = k.plain->null[p], nq = k.plain->null[q];
    if (np || nq)
        return np == nq ? 0 : np ? -1 : 1;
    return compareText(k.plain->at(p), k.plain->at(q));
}

} // namespace

std::string VTableCache::generationKey(const VBaseObject* table)
{
    return "gen:" + table->Name().toStdString();
}

// A table without a row in vx_meta counts as generation 0.
int64_t VTableCache::generation(sqlite3* db, const VBaseObject* table)
{
    VSqliteStatement s(db, "SELECT value FROM vx_meta WHERE key = ?1");
    s.bindText(1, generationKey(table));
    return s.step() ? s.columnInt(0) : 0;
}

std::shared_ptr<const VTableCache> VTableCache::build(sqlite3* db, const VBaseObject* table,
                                                      std::shared_ptr<const VTableCache> previous,
                                                      const std::vector<int>& textColumns,
                                                      const std::vector<std::string>& orders)
{
    // The transaction takes its snapshot at the first read, which is the generation query below,
    // so the number and the records belong together. SQLite refuses a BEGIN inside an open
    // transaction, so db must not be in one.
    VSqliteStatement::exec(db, "BEGIN");
    struct End {
        sqlite3* db;
        // Runs on a throw as well. The plain C call is used because a destructor must not throw as
        // exec() can.
        ~End() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    } end{db};

    auto c = std::make_shared<VTableCache>();
    c->table_ = table;
    c->generation_ = generation(db, table);
    const std::vector<VField*>& fields = table->Fields();
    // Equal generations mean equal records in equal positions, so old arrays and newly read ones
    // can be mixed. Only the pointers are copied.
    const bool reuse = previous && previous->generation_ == c->generation_ && previous->table_ == table;
    if (reuse) {
        c->ids_ = previous->ids_;
        c->size_ = previous->size_;
        c->dense_ = previous->dense_;
        c->first_ = previous->first_;
        c->numbers_ = previous->numbers_;
        c->texts_ = previous->texts_;
        c->orders_ = previous->orders_;
    }
    // The text fields to read: those asked for and those the new orders sort by.
    std::vector<int> wanted;
    for (int column : textColumns)
        if (!c->texts_.count(column))
            wanted.push_back(column);
    for (const std::string& name : orders)
        if (!name.empty() && !c->orders_.count(name))
            for (const NamedKey& key : keysOf(name))
                if (key.text && !c->texts_.count(key.column) &&
                    std::find(wanted.begin(), wanted.end(), key.column) == wanted.end())
                    wanted.push_back(key.column);

    // One pass over the table reads what is missing.
    std::string cols;
    std::vector<int> numeric;
    // Without a cache to reuse, the RecIDs and all number fields are read together; with one, both
    // are already there.
    if (!reuse) {
        cols = "\"RecID\"";
        for (size_t k = 0; k < fields.size(); ++k)
            if (isNumber(fields[k])) {
                cols += ", " + columnName(table, int(k));
                numeric.push_back(int(k));
            }
    }
    for (int column : wanted)
        cols += (cols.empty() ? "" : ", ") + columnName(table, column);
    std::map<int, std::shared_ptr<const Text>> read;
    // Nothing is missing when a reused cache has all the texts; the table is then not read.
    if (!cols.empty()) {
        auto ids = std::make_shared<std::vector<int64_t>>();
        std::vector<std::shared_ptr<std::vector<int64_t>>> numbers(numeric.size());
        for (auto& n : numbers)
            n = std::make_shared<std::vector<int64_t>>();
        std::vector<std::shared_ptr<Text>> texts(wanted.size());
        for (auto& t : texts)
            t = std::make_shared<Text>();
        VSqliteStatement s(db, "SELECT " + cols + " FROM " + VSqlDialect::quote(table->Name()) +
                                   " ORDER BY \"RecID\"");
        // Result columns are RecID, then the numbers, then the texts: with 3 number fields the
        // texts begin at 4. A reused cache selects texts alone, from 0.
        const int textsAt = reuse ? 0 : int(numeric.size()) + 1;
        while (s.step()) {
            if (!reuse) {
                ids->push_back(s.columnInt(0));
                for (size_t k = 0; k < numeric.size(); ++k)
                    numbers[k]->push_back(s.columnIsNull(int(k) + 1) ? NullNumber : s.columnInt(int(k) + 1));
            }
            for (size_t k = 0; k < texts.size(); ++k)
                appendText(*texts[k], s, textsAt + int(k), table);
        }
        if (!reuse) {
            c->ids_ = ids;
            // One slot per field, so that a field's position is its index; the slots of other
            // kinds stay null.
            c->numbers_.assign(fields.size(), nullptr);
            for (size_t k = 0; k < numeric.size(); ++k)
                c->numbers_[size_t(numeric[k])] = numbers[k];
        }
        for (size_t k = 0; k < wanted.size(); ++k)
            read[wanted[k]] = texts[k];
    }
    if (!reuse) {
        const std::vector<int64_t>& ids = *c->ids_;
        c->size_ = ids.size();
        // RecIDs 5, 6, 7, 8 give 8 - 5 + 1 = 4, the count, so there is no gap; 5, 6, 8 give 4
        // against 3. The test relies on ascending, distinct RecIDs. An empty table counts as dense
        // with size 0, so position() finds nothing in it.
        c->dense_ = ids.empty() || ids.back() - ids.front() + 1 == int64_t(ids.size());
        c->first_ = ids.empty() ? 0 : ids.front();
        // id() and position() calculate from first_ now, so the list can be dropped.
        if (c->dense_)
            c->ids_ = std::make_shared<std::vector<int64_t>>();
    }
    // Just the texts asked for are kept. One read for an order's sake stays in `read` and goes
    // when build() returns, as the order itself needs only ranks.
    for (int column : textColumns)
        if (!c->texts_.count(column))
            c->texts_[column] = read.at(column);

    for (const std::string& name : orders) {
        if (name.empty() || c->orders_.count(name))
            continue;
        std::vector<Key> keys;
        // Declared outside the key loop because a key points to it until the sort is done.
        std::vector<int64_t> recIds; // for a key on RecID
        for (const NamedKey& named : keysOf(name)) {
            Key k;
            k.desc = named.desc;
            k.text = named.text;
            const int column = named.column;
            if (!k.text && column < 0) {
                if (recIds.empty())
                    for (size_t p = 0; p < c->size(); ++p)
                        recIds.push_back(c->id(p));
                k.numbers = &recIds;
            } else if (!k.text) {
                // An "n" key must name a number field, as the array of another kind is empty and
                // the sort indexes it by position.
                k.numbers = &c->numbers(column);
            } else {
                auto it = c->texts_.find(column);
                k.plain = it != c->texts_.end() ? it->second : read.at(column);
                // Folded in slices side by side, then put together.
                const size_t n = k.plain->ends.size();
                // 250000 records make two slices, 0 to 124999 and 125000 to 249999. Each thread
                // writes to its own slice, so no lock is needed.
                std::vector<VTableCache::Text> slices(workers(n, 100000));
                inParallel(slices.size(), [&](size_t t) {
                    VTableCache::Text& out = slices[t];
                    for (size_t p = n * t / slices.size(); p < n * (t + 1) / slices.size(); ++p) {
                        VTextFold::foldUtf8(k.plain->at(p), out.bytes);
                        out.ends.push_back(uint32_t(out.bytes.size()));
                    }
                });
                k.folded.ends.reserve(n);
                for (const VTableCache::Text& slice : slices) {
                    // A slice's ends count from its own start. If the first slice has 12 bytes,
                    // ends 3 and 7 of the second become 15 and 19.
                    const uint32_t base = uint32_t(k.folded.bytes.size());
                    k.folded.bytes += slice.bytes;
                    for (uint32_t e : slice.ends)
                        k.folded.ends.push_back(base + e);
                }
                k.prefix.resize(n);
                for (size_t p = 0; p < n; ++p)
                    k.prefix[p] = prefixOf(k.folded.at(p));
            }
            keys.push_back(std::move(k));
        }
        auto order = std::make_shared<Order>();
        const auto before = [&](uint32_t p, uint32_t q) {
            for (const Key& k : keys)
                if (const int r = compareOn(k, p, q))
                    return k.desc ? r > 0 : r < 0;
            // Full ties go by position, in a descending order too. No two records are then equal,
            // so the result does not depend on how many slices were sorted.
            return p < q;
        };
        // The records sorted as compact entries: the first key as a number that orders as it does
        // (a text's first bytes), and the second when the first is a whole number; the full
        // comparison where those tie.
        struct Entry {
            uint64_t a, b;
            uint32_t p;
        };
        const auto quick = [&](const Key& k, uint32_t p) {
            // Flipping the sign bit makes signed numbers order as unsigned ones: INT64_MIN becomes
            // 0, and -1 falls just below 0. Inverting all bits then turns the order round for a
            // descending key.
            const uint64_t v = k.text ? k.prefix[p] : uint64_t((*k.numbers)[p]) ^ (uint64_t(1) << 63);
            return k.desc ? ~v : v;
        };
        std::vector<Entry> entries(c->size());
        // The second key may decide early only if equal first values mean equal first keys, which
        // holds for numbers. Two texts that share 8 bytes can still differ later, and the second
        // key would then overrule the first.
        for (uint32_t p = 0; p < entries.size(); ++p)
            entries[p] = {quick(keys[0], p), keys.size() > 1 && !keys[0].text ? quick(keys[1], p) : 0, p};
        const auto entryBefore = [&](const Entry& x, const Entry& y) {
            if (x.a != y.a)
                return x.a < y.a;
            if (x.b != y.b)
                return x.b < y.b;
            return before(x.p, y.p);
        };
        // Slices sorted side by side, then merged two by two.
        std::vector<size_t> bounds;
        // The bounds include both ends: 250000 entries in two parts give 0, 125000, 250000. An
        // empty table gives one empty part.
        const size_t parts = workers(entries.size(), 100000);
        for (size_t t = 0; t <= parts; ++t)
            bounds.push_back(entries.size() * t / parts);
        inParallel(parts, [&](size_t t) {
            std::sort(entries.begin() + qsizetype(bounds[t]), entries.begin() + qsizetype(bounds[t + 1]),
                      entryBefore);
        });
        std::vector<Entry> spare(entries.size());
        // Each round about halves the number of slices until the two bounds left enclose
        // everything. Five slices become three, then two, then one.
        while (bounds.size() > 2) {
            std::vector<size_t> merged;
            const size_t pairs = (bounds.size() - 1) / 2;
            // The pairs cover separate ranges of both buffers, so the merges can run side by side.
            inParallel(pairs, [&](size_t t) {
                std::merge(entries.begin() + qsizetype(bounds[2 * t]), entries.begin() + qsizetype(bounds[2 * t + 1]),
                           entries.begin() + qsizetype(bounds[2 * t + 1]), entries.begin() + qsizetype(bounds[2 * t + 2]),
                           spare.begin() + qsizetype(bounds[2 * t]), entryBefore);
            });
            if (bounds.size() % 2 == 0) // an odd slice out: copied as it is
                std::copy(entries.begin() + qsizetype(bounds[bounds.size() - 2]), entries.end(),
                          spare.begin() + qsizetype(bounds[bounds.size() - 2]));
            entries.swap(spare);
            // Every second bound starts a merged slice. With five slices the six bounds leave 0, 2
            // and 4, and the final bound has to be added to close the copied slice.
            for (size_t k = 0; k < bounds.size(); k += 2)
                merged.push_back(bounds[k]);
            if (merged.back() != bounds.back())
                merged.push_back(bounds.back());
            bounds.swap(merged);
        }
        order->byRank.resize(entries.size());
        for (size_t r = 0; r < entries.size(); ++r)
            order->byRank[r] = entries[r].p;
        // The inverse of byRank: if byRank is 2, 0, 1, then rank is 1, 2, 0.
        order->rank.resize(c->size());
        for (uint32_t r = 0; r < order->byRank.size(); ++r)
            order->rank[order->byRank[r]] = r;
        c->orders_[name] = order;
    }
    return c;
}

// At 100000 per thread, 250000 records get 2 threads and 50000 get 1. hardware_concurrency() may
// return 0 when the number is unknown; the inner maximum keeps the upper limit at 1 or more.
size_t VTableCache::workers(size_t n, size_t perThread)
{
    return std::clamp<size_t>(n / perThread, 1, std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
}

// A binary search on the ascending RecIDs. In 3, 7, 9 a search for 7 gives 1; one for 8 stops at
// 9, which is not equal, and gives -1.
int64_t VTableCache::sparsePosition(int64_t id) const
{
    const auto it = std::lower_bound(ids_->begin(), ids_->end(), id);
    return it != ids_->end() && *it == id ? int64_t(it - ids_->begin()) : -1;
}

// The column must be a field's position; RecID's -1 has no slot here, and id() serves it instead.
// The shared empty vector allows returning a reference where there is no array.
const std::vector<int64_t>& VTableCache::numbers(int column) const
{
    static const std::vector<int64_t> none;
    const auto& n = numbers_[size_t(column)];
    return n ? *n : none;
}

// Null when the text was not asked for in this cache or one it took parts from. The pointer is
// borrowed, so the caller must hold on to the cache while using it.
const VTableCache::Text* VTableCache::text(int column) const
{
    const auto it = texts_.find(column);
    return it == texts_.end() ? nullptr : it->second.get();
}

const VTableCache::Order* VTableCache::order(const std::string& name) const
{
    const auto it = orders_.find(name);
    return it == orders_.end() ? nullptr : it->second.get();
}

// Tells whether the cache already has the texts and the order a query needs; the generation is not
// compared here. An empty order name asks for no order and counts as present, just as build()
// skips it.
bool VTableCache::has(const std::vector<int>& textColumns, const std::string& orderName) const
{
    for (int c : textColumns)
        if (!texts_.count(c))
            return false;
    return orderName.empty() || orders_.count(orderName);
}
