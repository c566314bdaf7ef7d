#include "VIndexAnswer.h"

#include "VBaseObject.h"
#include "VQueryPlan.h"
#include "VParallel.h"
#include "VRecordOrder.h"
#include "VScanPool.h"
#include "VSegmentStore.h"
#include "VSqliteStatement.h"
#include "VWordIndex.h"

#include <algorithm>
#include <future>
#include <iterator>
#include <map>

namespace {

using Node = VQueryPlan::Node;
using Segment = VSegmentStore::Segment;

// The least of a segment's records looked at by one thread when those of a full scan are placed.
constexpr size_t RanksPerPart = 1 << 16;
// Above this many values of the first field among the candidates, SQLite answers.
constexpr size_t MaxValueChecks = 512;

// Whether the plan has the shape the index answers; `text` its word condition or LIKE, `others`
// whether it has other conditions.
bool fits(const VQueryPlan& plan, const VRecordOrder& order, const Node*& text, bool& others)
{
    if (order.empty() || plan.driving < 0 || plan.order.size() != order.positions().size())
        return false;
    for (size_t k = 0; k < plan.order.size(); ++k)
        if (plan.order[k].column != order.positions()[k] || plan.order[k].desc)
            return false;
    const int first = order.positions().front();
    text = nullptr;
    others = false;
    for (const Node* n : plan.nodes()) {
        switch (n->kind) {
        case Node::And:
        case Node::Or:
        case Node::Not:
            break;
        case Node::Words:
        case Node::Like:
            if (text)
                return false;
            text = n;
            break;
        case Node::Compare:
        case Node::Join:
            if (!order.numberFirst() || n->column != first)
                return false;
            others = true;
            break;
        case Node::Columns:
            if (!order.numberFirst() || n->column != first || n->column2 != first)
                return false;
            others = true;
            break;
        }
    }
    const std::vector<const Node*> terms = plan.conjuncts();
    return text && std::find(terms.begin(), terms.end(), text) != terms.end();
}

VSqlDialect::Bind textBind(const std::string& text)
{
    VSqlDialect::Bind b;
    b.isText = true;
    b.text = text;
    return b;
}

// A segment's candidates, by rank.
struct Part {
    Segment seg;
    std::vector<uint32_t> ranks;
};

class OrderedRecords : public VIndexAnswer::Records {
public:
    OrderedRecords(std::vector<Part> parts, const VRecordOrder& order, const VSegmentStore& store,
                   const std::string& table)
        : parts_(std::move(parts)), order_(order), store_(store),
          keySql_("SELECT " + order.columnsSql() + " FROM " + table + " WHERE \"RecID\" = ?1")
    {
        // Parts whose key ranges overlap make one group, merged by key.
        std::string groupMax;
        for (size_t p = 0; p < parts_.size(); ++p) {
            if (groups_.empty() || parts_[p].seg.minKey > groupMax) {
                groups_.push_back(Group{count_, 0, {}, {}, {}, {}});
                groupMax.clear();
            }
            Group& g = groups_.back();
            g.parts.push_back(p);
            g.size += int64_t(parts_[p].ranks.size());
            count_ += int64_t(parts_[p].ranks.size());
            groupMax = std::max(groupMax, parts_[p].seg.maxKey);
        }
    }

    int64_t count() const override { return count_; }

    std::vector<int64_t> recIds(sqlite3* conn, int64_t first, size_t n) override
    {
        // The (part, rank) of each place, then their RecIDs part by part.
        std::vector<std::pair<size_t, uint32_t>> at;
        for (int64_t place = first; place < first + int64_t(n) && place < count_; ++place) {
            auto g = std::upper_bound(groups_.begin(), groups_.end(), place,
                                      [](int64_t p, const Group& x) { return p < x.base; }) - 1;
            const int64_t within = place - g->base;
            if (g->parts.size() == 1) {
                at.emplace_back(g->parts.front(), parts_[g->parts.front()].ranks[size_t(within)]);
            } else {
                extend(*g, size_t(within) + 1, conn);
                at.push_back(g->merged[size_t(within)]);
            }
        }
        std::vector<int64_t> ids(at.size(), 0);
        std::map<size_t, std::vector<std::pair<uint32_t, size_t>>> byPart;
        for (size_t k = 0; k < at.size(); ++k)
            byPart[at[k].first].emplace_back(at[k].second, k);
        std::vector<uint32_t> ranks;
        std::vector<int64_t> found;
        for (auto& [part, wanted] : byPart) {
            std::sort(wanted.begin(), wanted.end());
            ranks.clear();
            for (const auto& w : wanted)
                ranks.push_back(w.first);
            found.clear();
            store_.recIds(conn, parts_[part].seg.id, ranks, found);
            for (size_t k = 0; k < wanted.size(); ++k)
                ids[wanted[k].second] = found[k];
        }
        return ids;
    }

private:
    struct Group {
        int64_t base = 0, size = 0;
        std::vector<size_t> parts;
        std::vector<std::pair<size_t, uint32_t>> merged; // the group's places so far
        std::vector<size_t> heads;                        // per part, the next rank's index
        std::vector<std::string> keys;                    // per part, the key of that record
    };

    std::string keyOf(sqlite3* conn, size_t part, uint32_t rank)
    {
        std::vector<int64_t> id;
        store_.recIds(conn, parts_[part].seg.id, {rank}, id);
        VSqliteStatement s = VSqliteStatement::kept(conn, keySql_);
        s.bindInt(1, id.front());
        std::string key;
        if (s.step())
            order_.appendRow(key, s, 0);
        VRecordOrder::appendRecId(key, id.front());
        return VRecordOrder::finished(key);
    }

    void extend(Group& g, size_t upto, sqlite3* conn)
    {
        if (g.heads.empty()) {
            g.heads.assign(g.parts.size(), 0);
            for (size_t k = 0; k < g.parts.size(); ++k)
                g.keys.push_back(keyOf(conn, g.parts[k], parts_[g.parts[k]].ranks.front()));
        }
        while (g.merged.size() < upto) {
            size_t best = g.parts.size();
            for (size_t k = 0; k < g.parts.size(); ++k)
                if (g.heads[k] < parts_[g.parts[k]].ranks.size() && (best == g.parts.size() || g.keys[k] < g.keys[best]))
                    best = k;
            const Part& p = parts_[g.parts[best]];
            g.merged.emplace_back(g.parts[best], p.ranks[g.heads[best]]);
            if (++g.heads[best] < p.ranks.size())
                g.keys[best] = keyOf(conn, g.parts[best], p.ranks[g.heads[best]]);
        }
    }

    std::vector<Part> parts_;
    std::vector<Group> groups_;
    int64_t count_ = 0;
    const VRecordOrder& order_;
    const VSegmentStore& store_;
    std::string keySql_;
};

// Keeps of each part the ranks whose RecIDs `keep` holds (ascending).
void keepChecked(std::vector<Part>& parts, const std::vector<std::pair<int64_t, std::pair<size_t, uint32_t>>>& byId,
                 const std::vector<int64_t>& keep)
{
    for (Part& p : parts)
        p.ranks.clear();
    auto k = keep.begin();
    for (const auto& [id, where] : byId) {
        while (k != keep.end() && *k < id)
            ++k;
        if (k != keep.end() && *k == id)
            parts[where.first].ranks.push_back(where.second);
    }
    for (Part& p : parts)
        std::sort(p.ranks.begin(), p.ranks.end());
}

} // namespace

std::shared_ptr<VIndexAnswer::Records> VIndexAnswer::find(const VSqlDialect::Statement& st, sqlite3* conn,
                                                           const VRecordOrder& order,
                                                           const VSegmentStore& store, VScanPool& pool)
{
    const VQueryPlan* plan = st.plan.get();
    const Node* text = nullptr;
    bool others = false;
    if (!plan || !fits(*plan, order, text, others))
        return nullptr;
    const std::string table = VSqlDialect::quote(plan->tables[size_t(plan->driving)]->Name());
    std::vector<Segment> segments = store.segments(conn);
    std::vector<Part> parts;
    for (Segment& s : segments)
        parts.push_back(Part{std::move(s), {}});

    if (text->indexed) {
        std::map<int64_t, size_t> partOf;
        for (size_t p = 0; p < parts.size(); ++p)
            partOf[parts[p].seg.id] = p;
        for (const VWordIndex::Hits& h : text->candidates->segs) {
            const auto it = partOf.find(h.seg);
            if (it == partOf.end())
                return nullptr; // a segment this snapshot does not have
            parts[it->second].ranks = h.ranks;
        }
        if (!text->exact) {
            // SQLite checks the candidates, or those the index does not vouch for (the others are
            // kept as they are).
            std::vector<std::vector<uint32_t>> sure(parts.size());
            if (const auto& unsure = text->candidates->unsure) {
                for (size_t p = 0; p < parts.size(); ++p)
                    sure[p].swap(parts[p].ranks);
                for (const VWordIndex::Hits& h : *unsure) {
                    const size_t p = partOf.at(h.seg);
                    std::vector<uint32_t> kept;
                    std::set_difference(sure[p].begin(), sure[p].end(), h.ranks.begin(), h.ranks.end(),
                                        std::back_inserter(kept));
                    sure[p].swap(kept);
                    parts[p].ranks = h.ranks;
                }
            }
            std::vector<std::pair<int64_t, std::pair<size_t, uint32_t>>> byId;
            std::vector<int64_t> ids;
            for (size_t p = 0; p < parts.size(); ++p) {
                if (parts[p].ranks.empty())
                    continue;
                ids.clear();
                store.recIds(conn, parts[p].seg.id, parts[p].ranks, ids);
                for (size_t k = 0; k < ids.size(); ++k)
                    byId.push_back({ids[k], {p, parts[p].ranks[k]}});
            }
            std::sort(byId.begin(), byId.end());
            ids.clear();
            for (const auto& b : byId)
                ids.push_back(b.first);
            if (!ids.empty())
                keepChecked(parts, byId, pool.filter(plan->drivingFrom, plan->recIdSql, text->checkSql, {textBind(text->checkText)}, &ids));
            for (size_t p = 0; p < parts.size(); ++p) {
                if (sure[p].empty())
                    continue;
                std::vector<uint32_t> all;
                std::merge(parts[p].ranks.begin(), parts[p].ranks.end(), sure[p].begin(), sure[p].end(),
                           std::back_inserter(all));
                parts[p].ranks.swap(all);
            }
        }
    } else {
        // SQLite checks every record; the index then knows each one's segment and rank. The
        // segments' RecIDs in rank order are read on `conn` meanwhile (the scan reads on
        // connections of its own): the first such lookup after opening reads them from the file.
        std::vector<Part*> byLo;
        for (Part& p : parts)
            byLo.push_back(&p);
        std::sort(byLo.begin(), byLo.end(), [](const Part* a, const Part* b) { return a->seg.lo < b->seg.lo; });
        using Held = std::vector<std::shared_ptr<const std::vector<uint32_t>>>;
        std::future<Held> reading = std::async(std::launch::async, [&store, conn, &byLo] {
            Held held;
            for (const Part* p : byLo)
                held.push_back(store.allIds(conn, p->seg.id));
            return held;
        });
        const std::optional<VScanPool::Marks> marks =
            pool.mark(plan->drivingFrom, plan->recIdSql, text->checkSql, {textBind(text->checkText)});
        const Held held = reading.get();
        if (!marks)
            return nullptr;
        // Each segment's RecIDs in rank order, each one marked giving its rank (many: a term of a
        // letter or two), in parts side by side.
        size_t placed = 0;
        for (size_t k = 0; k < byLo.size(); ++k) {
            Part& p = *byLo[k];
            const std::vector<uint32_t>& all = *held[k];
            // Each part counts its marked records first, then writes their ranks straight into its
            // own stretch of the list: no list grows and none is copied.
            const size_t n = VParallel::parts(all.size(), RanksPerPart);
            std::vector<size_t> counts(n + 1, 0);
            const auto range = [&](size_t q) { return std::pair(all.size() * q / n, all.size() * (q + 1) / n); };
            VParallel::run(n, [&](size_t q) {
                size_t c = 0;
                for (auto [r, end] = range(q); r < end; ++r)
                    c += marks->has(all[r]);
                counts[q + 1] = c;
            });
            for (size_t q = 0; q < n; ++q)
                counts[q + 1] += counts[q];
            p.ranks.resize(counts[n]);
            VParallel::run(n, [&](size_t q) {
                uint32_t* out = p.ranks.data() + counts[q];
                for (auto [r, end] = range(q); r < end; ++r)
                    if (marks->has(all[r]))
                        *out++ = uint32_t(r);
            });
            placed += counts[n];
        }
        if (placed != marks->count)
            return nullptr; // records in no segment
    }

    if (others) {
        // The other conditions, decided by SQLite once per value of the first field.
        VSqliteStatement one = VSqliteStatement::kept(conn, plan->selectsSql);
        const int last = int(st.binds.size()) + 1;
        // The candidates' list and the RecID are the one record's.
        const auto bindFor = [&](int64_t id) {
            const std::vector<int64_t> just{id};
            VSqlDialect::bindAll(one, st.binds, conn, &just);
            one.bindInt(last, id);
        };
        size_t checks = 0;
        std::vector<int64_t> rep;
        for (Part& p : parts) {
            if (p.ranks.empty())
                continue;
            const std::vector<VSegmentStore::Run>& runs = p.seg.runs;
            // The selected runs are moved down in place (most often every one is, and nothing
            // moves); each run is looked for past the one before, which the moves leave alone.
            auto kept = p.ranks.begin(), next = p.ranks.begin();
            for (size_t r = 0; r < runs.size(); ++r) {
                const uint32_t end = r + 1 < runs.size() ? runs[r + 1].start : UINT32_MAX;
                const auto from = std::lower_bound(next, p.ranks.end(), runs[r].start);
                const auto to = std::lower_bound(from, p.ranks.end(), end);
                next = to;
                if (from == to)
                    continue;
                if (++checks > MaxValueChecks)
                    return nullptr;
                rep.clear();
                store.recIds(conn, p.seg.id, {*from}, rep);
                bindFor(rep.front());
                const bool selected = one.step();
                one.reset();
                if (selected)
                    kept = kept == from ? to : std::move(from, to, kept);
            }
            p.ranks.erase(kept, p.ranks.end());
        }
    }

    parts.erase(std::remove_if(parts.begin(), parts.end(), [](const Part& p) { return p.ranks.empty(); }),
                parts.end());
    return std::make_shared<OrderedRecords>(std::move(parts), order, store, table);
}
