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

namespace {

bool isNumber(const VField* f)
{
    return f->Type() == VFieldType::ULong || f->Type() == VFieldType::ObjectPtr;
}

std::string columnName(const VBaseObject* t, int column)
{
    return column < 0 ? std::string("\"RecID\"") : VSqlDialect::quote(t->Fields()[size_t(column)]->Name());
}

// Reads one text field of every record, in RecID order.
std::shared_ptr<VTableCache::Text> readText(sqlite3* db, const VBaseObject* t, int column)
{
    auto text = std::make_shared<VTableCache::Text>();
    VSqliteStatement s(db, "SELECT " + columnName(t, column) + " FROM " +
                               VSqlDialect::quote(t->Name()) + " ORDER BY \"RecID\"");
    while (s.step()) {
        text->null.push_back(s.columnIsNull(0));
        text->bytes += s.columnText(0);
        if (text->bytes.size() > UINT32_MAX)
            throw VException(QStringLiteral("Table %1 is too big to keep in memory").arg(t->Name()),
                             VErr::Schema);
        text->ends.push_back(uint32_t(text->bytes.size()));
    }
    return text;
}

struct Key {
    bool desc = false;
    bool text = false;
    const std::vector<int64_t>* numbers = nullptr; // a number key
    std::shared_ptr<const VTableCache::Text> plain;  // a text key: the text and its fold
    VTableCache::Text folded;
    std::vector<uint64_t> prefix; // the fold's first 8 bytes, big-endian, for quick comparisons
};

uint64_t prefixOf(std::string_view s)
{
    unsigned char b[8] = {};
    std::memcpy(b, s.data(), std::min<size_t>(8, s.size()));
    uint64_t v = 0;
    for (unsigned char c : b)
        v = v << 8 | c;
    return v;
}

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
    VSqliteStatement::exec(db, "BEGIN");
    struct End {
        sqlite3* db;
        ~End() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    } end{db};

    auto c = std::make_shared<VTableCache>();
    c->table_ = table;
    c->generation_ = generation(db, table);
    const std::vector<VField*>& fields = table->Fields();
    if (previous && previous->generation_ == c->generation_ && previous->table_ == table) {
        c->ids_ = previous->ids_;
        c->numbers_ = previous->numbers_;
        c->texts_ = previous->texts_;
        c->orders_ = previous->orders_;
    } else {
        std::string cols = "\"RecID\"";
        std::vector<int> numeric;
        for (size_t k = 0; k < fields.size(); ++k)
            if (isNumber(fields[k])) {
                cols += ", " + columnName(table, int(k));
                numeric.push_back(int(k));
            }
        auto ids = std::make_shared<std::vector<int64_t>>();
        std::vector<std::shared_ptr<std::vector<int64_t>>> numbers(numeric.size());
        for (auto& n : numbers)
            n = std::make_shared<std::vector<int64_t>>();
        VSqliteStatement s(db, "SELECT " + cols + " FROM " + VSqlDialect::quote(table->Name()) +
                                   " ORDER BY \"RecID\"");
        while (s.step()) {
            ids->push_back(s.columnInt(0));
            for (size_t k = 0; k < numeric.size(); ++k)
                numbers[k]->push_back(s.columnIsNull(int(k) + 1) ? NullNumber : s.columnInt(int(k) + 1));
        }
        c->ids_ = ids;
        c->numbers_.assign(fields.size(), nullptr);
        for (size_t k = 0; k < numeric.size(); ++k)
            c->numbers_[size_t(numeric[k])] = numbers[k];
    }
    c->dense_ = c->ids_->empty() || c->ids_->back() - c->ids_->front() + 1 == int64_t(c->ids_->size());
    c->first_ = c->ids_->empty() ? 0 : c->ids_->front();
    for (int column : textColumns)
        if (!c->texts_.count(column))
            c->texts_[column] = readText(db, table, column);

    for (const std::string& name : orders) {
        if (name.empty() || c->orders_.count(name))
            continue;
        // The keys of the name: [+-][nt]<column>;
        std::vector<Key> keys;
        std::vector<int64_t> recIds(c->ids_->begin(), c->ids_->end());
        for (size_t at = 0; at < name.size();) {
            const size_t semi = name.find(';', at);
            Key k;
            k.desc = name[at] == '-';
            k.text = name[at + 1] == 't';
            const int column = std::stoi(name.substr(at + 2, semi - at - 2));
            at = semi + 1;
            if (!k.text) {
                k.numbers = column < 0 ? &recIds : &c->numbers(column);
            } else {
                auto it = c->texts_.find(column);
                k.plain = it != c->texts_.end() ? it->second : readText(db, table, column);
                k.folded.ends.reserve(k.plain->ends.size());
                k.prefix.reserve(k.plain->ends.size());
                for (size_t p = 0; p < k.plain->ends.size(); ++p) {
                    const size_t from = k.folded.bytes.size();
                    VTextFold::foldUtf8(k.plain->at(p), k.folded.bytes);
                    k.folded.ends.push_back(uint32_t(k.folded.bytes.size()));
                    k.prefix.push_back(prefixOf(std::string_view(k.folded.bytes).substr(from)));
                }
            }
            keys.push_back(std::move(k));
        }
        auto order = std::make_shared<Order>();
        order->byRank.resize(c->size());
        std::iota(order->byRank.begin(), order->byRank.end(), 0u);
        std::sort(order->byRank.begin(), order->byRank.end(), [&](uint32_t p, uint32_t q) {
            for (const Key& k : keys)
                if (const int r = compareOn(k, p, q))
                    return k.desc ? r > 0 : r < 0;
            return p < q;
        });
        order->rank.resize(c->size());
        for (uint32_t r = 0; r < order->byRank.size(); ++r)
            order->rank[order->byRank[r]] = r;
        c->orders_[name] = order;
    }
    return c;
}

int64_t VTableCache::sparsePosition(int64_t id) const
{
    const auto it = std::lower_bound(ids_->begin(), ids_->end(), id);
    return it != ids_->end() && *it == id ? int64_t(it - ids_->begin()) : -1;
}

const std::vector<int64_t>& VTableCache::numbers(int column) const
{
    static const std::vector<int64_t> none;
    const auto& n = numbers_[size_t(column)];
    return n ? *n : none;
}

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

bool VTableCache::has(const std::vector<int>& textColumns, const std::string& orderName) const
{
    for (int c : textColumns)
        if (!texts_.count(c))
            return false;
    return orderName.empty() || orders_.count(orderName);
}
