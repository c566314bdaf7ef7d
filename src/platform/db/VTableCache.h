#pragma once
// One table's committed records in memory, as of one generation of the table (the number the
// layer keeps in vx_meta as "gen:<table>" and raises with every transaction that changes the
// table): the RecIDs in order, the numbers and pointers of every record, and, as queries ask for
// them, the UTF-8 of text fields and the records' rank in an ORDER BY. The parts are shared
// between a cache and the next one of the same generation, so adding a part costs that part only.
// A cache is read by any number of threads and never changes once built.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct sqlite3;
class VBaseObject;

class VTableCache {
public:
    // A text field: the UTF-8 of every record, one after another.
    struct Text {
        std::string bytes;
        std::vector<uint32_t> ends; // record p is [ends[p-1], ends[p])
        std::vector<bool> null;
        std::string_view at(size_t p) const
        {
            const uint32_t b = p ? ends[p - 1] : 0;
            return std::string_view(bytes).substr(b, ends[p] - b);
        }
    };
    // An order: rank[p] is record p's place in it, byRank[r] the record at place r.
    struct Order {
        std::vector<uint32_t> rank, byRank;
    };
    // A number or pointer of every record; NullNumber for a blank one.
    static constexpr int64_t NullNumber = INT64_MIN;

    // The key of the table's generation in vx_meta.
    static std::string generationKey(const VBaseObject* table);
    // The generation the connection's current read transaction sees.
    static int64_t generation(sqlite3* db, const VBaseObject* table);

    // Reads the table inside a read transaction of its own on `db`: the parts of `previous` when
    // it is of the same generation, the rest afresh, plus the text fields and orders asked for.
    // An order is named by its keys, each "+" or "-" (ascending, descending), "n" or "t" (number
    // or text) and the field's position (-1 for RecID), then ";": "+n5;+t0;". Text sorts as the
    // statements sort it: by its fold, then by the plain text, a blank one first.
    static std::shared_ptr<const VTableCache> build(sqlite3* db, const VBaseObject* table,
                                                    std::shared_ptr<const VTableCache> previous,
                                                    const std::vector<int>& textColumns,
                                                    const std::vector<std::string>& orders);

    int64_t Generation() const { return generation_; }
    size_t size() const { return size_; }
    int64_t id(size_t p) const { return dense_ ? first_ + int64_t(p) : (*ids_)[p]; }
    // The record's place, or -1 when the table holds no such RecID.
    int64_t position(int64_t id) const
    {
        if (!dense_)
            return sparsePosition(id);
        const int64_t p = id - first_;
        return p >= 0 && p < int64_t(size_) ? p : -1;
    }
    // The numbers of the field at `column` (empty for a field of another kind).
    const std::vector<int64_t>& numbers(int column) const;
    const Text* text(int column) const;
    const Order* order(const std::string& name) const;
    bool has(const std::vector<int>& textColumns, const std::string& orderName) const;

    // Work on many records is shared out: the threads for n of them at perThread each (at most
    // 8), and work(0) ... work(threads - 1) run side by side, the first on the calling thread.
    static size_t workers(size_t n, size_t perThread);
    template <class Work>
    static void inParallel(size_t threads, const Work& work)
    {
        std::vector<std::thread> others;
        for (size_t t = 1; t < threads; ++t)
            others.emplace_back([&work, t] { work(t); });
        if (threads > 0)
            work(0);
        for (std::thread& th : others)
            th.join();
    }

private:
    const VBaseObject* table_ = nullptr;
    int64_t generation_ = 0;
    std::shared_ptr<const std::vector<int64_t>> ids_; // empty when dense
    size_t size_ = 0;
    bool dense_ = false; // the RecIDs without a gap: a record's place is its RecID's offset
    int64_t first_ = 0;
    int64_t sparsePosition(int64_t id) const;
    std::vector<std::shared_ptr<const std::vector<int64_t>>> numbers_; // by field position
    std::map<int, std::shared_ptr<const Text>> texts_;
    std::map<std::string, std::shared_ptr<const Order>> orders_;
};
