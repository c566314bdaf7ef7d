#include "VQueryPlan.h"

#include "VSqlFunctions.h"
#include "VTableCache.h"
#include "VTextFold.h"

#include <algorithm>
#include <set>
#include <thread>

namespace {

using Node = VQueryPlan::Node;

// Three-valued logic, as SQL's: a comparison with a blank number is unknown.
enum class T3 : uint8_t { False, True, Unknown };

T3 of(bool b) { return b ? T3::True : T3::False; }

bool compareNumbers(int64_t a, Node::Op op, int64_t b)
{
    switch (op) {
    case Node::Eq: return a == b;
    case Node::Ne: return a != b;
    case Node::Lt: return a < b;
    case Node::Gt: return a > b;
    case Node::Le: return a <= b;
    case Node::Ge: return a >= b;
    }
    return false;
}

void collect(const Node& n, std::vector<const Node*>& out)
{
    out.push_back(&n);
    for (const auto& c : n.children)
        collect(*c, out);
}

// The terms of the top-level AND.
void conjuncts(const Node& n, std::vector<const Node*>& out)
{
    if (n.kind == Node::And)
        for (const auto& c : n.children)
            conjuncts(*c, out);
    else
        out.push_back(&n);
}

// What evaluating the tree on one thread needs: a matcher per LIKE.
class Evaluator {
public:
    Evaluator(const VQueryPlan& plan, const std::vector<const VTableCache*>& caches,
              const std::vector<std::unique_ptr<VSqlFunctions::Pattern>>& patterns,
              const std::vector<const Node*>& likes, const Node* known)
        : caches_(caches), d_(*caches[size_t(plan.driving)]), likes_(likes), known_(known)
    {
        for (const auto& p : patterns)
            matchers_.push_back(std::make_unique<VSqlFunctions::Pattern::Matcher>(*p));
    }

    bool candidate(const Node& n, size_t p) const
    {
        return &n == known_ || std::binary_search(n.ids.begin(), n.ids.end(), d_.id(p));
    }

    T3 eval(const Node& n, size_t p)
    {
        switch (n.kind) {
        case Node::And: {
            T3 r = T3::True;
            for (const auto& c : n.children) {
                const T3 v = eval(*c, p);
                if (v == T3::False)
                    return T3::False;
                if (v == T3::Unknown)
                    r = T3::Unknown;
            }
            return r;
        }
        case Node::Or: {
            T3 r = T3::False;
            for (const auto& c : n.children) {
                const T3 v = eval(*c, p);
                if (v == T3::True)
                    return T3::True;
                if (v == T3::Unknown)
                    r = T3::Unknown;
            }
            return r;
        }
        case Node::Not: {
            const T3 v = eval(*n.children.front(), p);
            return v == T3::Unknown ? v : of(v == T3::False);
        }
        case Node::Compare: {
            const int64_t a = number(n.column, p);
            return a == VTableCache::NullNumber ? T3::Unknown : of(compareNumbers(a, n.op, n.value));
        }
        case Node::Columns: {
            const int64_t a = number(n.column, p), b = number(n.column2, p);
            if (a == VTableCache::NullNumber || b == VTableCache::NullNumber)
                return T3::Unknown;
            return of(compareNumbers(a, n.op, b));
        }
        case Node::Join: {
            const int64_t a = number(n.column, p);
            if (a == VTableCache::NullNumber)
                return T3::Unknown;
            return of(caches_[size_t(n.other)]->position(a) >= 0);
        }
        case Node::Words: {
            if (n.indexed && !candidate(n, p))
                return T3::False;
            if (n.indexed && n.exact)
                return T3::True;
            folded_.clear();
            VTextFold::foldUtf8(d_.text(n.column)->at(p), folded_);
            return of(n.equal ? VTextFold::equalsWords(folded_, n.term)
                              : VTextFold::beginsWord(folded_, n.term));
        }
        case Node::Like: {
            if (n.indexed && !candidate(n, p))
                return T3::False;
            const size_t k = size_t(std::find(likes_.begin(), likes_.end(), &n) - likes_.begin());
            return of(matchers_[k]->matches(d_.text(n.column)->at(p)));
        }
        }
        return T3::False;
    }

private:
    int64_t number(int column, size_t p) const
    {
        return column < 0 ? d_.id(p) : d_.numbers(column)[p];
    }

    const std::vector<const VTableCache*>& caches_;
    const VTableCache& d_;
    const std::vector<const Node*>& likes_;
    const Node* known_; // a candidate list every record evaluated is on
    std::vector<std::unique_ptr<VSqlFunctions::Pattern::Matcher>> matchers_;
    std::string folded_;
};

} // namespace

bool VQueryPlan::settle()
{
    if (!where)
        return false;
    std::vector<const Node*> all;
    collect(*where, all);
    for (const Node* n : all)
        if ((n->kind == Node::Words || n->kind == Node::Like) && driving < 0)
            driving = n->scope;
    if (driving < 0)
        return false; // nothing the memory answers faster
    for (const Node* n : all) {
        if (n->kind == Node::And || n->kind == Node::Or || n->kind == Node::Not)
            continue;
        if (n->scope != driving || (n->kind == Node::Join && n->other == driving))
            return false;
    }
    // Every other table joined once, by a term of the top-level AND.
    std::vector<const Node*> terms;
    conjuncts(*where, terms);
    std::vector<int> joined(tables.size(), 0);
    for (const Node* n : terms)
        if (n->kind == Node::Join)
            ++joined[size_t(n->other)];
    size_t joins = 0;
    for (const Node* n : all)
        joins += n->kind == Node::Join;
    size_t topJoins = 0;
    for (int s = 0; s < int(tables.size()); ++s) {
        if (s == driving)
            continue;
        if (joined[size_t(s)] != 1)
            return false;
        ++topJoins;
    }
    return joins == topJoins;
}

bool VQueryPlan::indexed() const
{
    std::vector<const Node*> all;
    collect(*where, all);
    return std::all_of(all.begin(), all.end(), [](const Node* n) {
        return (n->kind != Node::Words && n->kind != Node::Like) || n->indexed;
    });
}

std::vector<int> VQueryPlan::textColumns() const
{
    std::set<int> cols;
    std::vector<const Node*> all;
    collect(*where, all);
    for (const Node* n : all)
        if (n->kind == Node::Like || (n->kind == Node::Words && !(n->indexed && n->exact)))
            cols.insert(n->column);
    return {cols.begin(), cols.end()};
}

bool VQueryPlan::rowsFromCaches() const
{
    return std::none_of(columns.begin(), columns.end(),
                        [](const VCursor::Column& c) { return c.type == VFieldType::DateTime; });
}

std::vector<int> VQueryPlan::selectedTexts(int scope) const
{
    std::vector<int> out;
    for (size_t k = 0; k < sources.size(); ++k)
        if (sources[k].scope == scope && columns[k].type == VFieldType::VarChar &&
            std::find(out.begin(), out.end(), sources[k].column) == out.end())
            out.push_back(sources[k].column);
    return out;
}

std::vector<VCursor::Row> VQueryPlan::rows(const std::vector<const VTableCache*>& caches,
                                           const std::vector<int64_t>& ids) const
{
    // Each other table's record is the one the driving record's pointer names.
    std::vector<int> joinColumn(tables.size(), -1);
    std::vector<const Node*> terms;
    conjuncts(*where, terms);
    for (const Node* n : terms)
        if (n->kind == Node::Join)
            joinColumn[size_t(n->other)] = n->column;
    const VTableCache& d = *caches[size_t(driving)];
    std::vector<VCursor::Row> out;
    out.reserve(ids.size());
    std::vector<int64_t> places(tables.size());
    for (int64_t id : ids) {
        const int64_t p = d.position(id);
        for (size_t s = 0; s < tables.size(); ++s) {
            if (int(s) == driving)
                places[s] = p;
            else if (p >= 0)
                places[s] = caches[s]->position(joinColumn[s] < 0 ? d.id(size_t(p))
                                                                  : d.numbers(joinColumn[s])[size_t(p)]);
        }
        VCursor::Row row(columns.size());
        for (size_t k = 0; k < columns.size(); ++k) {
            const int64_t at = p < 0 ? -1 : places[size_t(sources[k].scope)];
            if (at < 0)
                continue;
            const VTableCache& c = *caches[size_t(sources[k].scope)];
            if (sources[k].column < 0) {
                row[k] = QVariant(qlonglong(c.id(size_t(at))));
            } else if (columns[k].type == VFieldType::VarChar) {
                const VTableCache::Text* t = c.text(sources[k].column);
                if (!t->null[size_t(at)]) {
                    const std::string_view v = t->at(size_t(at));
                    row[k] = QString::fromUtf8(v.data(), qsizetype(v.size()));
                }
            } else if (const int64_t v = c.numbers(sources[k].column)[size_t(at)]; v != VTableCache::NullNumber) {
                row[k] = QVariant(qlonglong(v));
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::string VQueryPlan::orderName() const
{
    std::string name;
    for (const OrderKey& k : order)
        name += std::string(k.desc ? "-" : "+") + (k.text ? "t" : "n") + std::to_string(k.column) + ";";
    return name;
}

std::vector<int64_t> VQueryPlan::run(const std::vector<const VTableCache*>& caches) const
{
    const VTableCache& d = *caches[size_t(driving)];
    std::vector<const Node*> all, likes;
    collect(*where, all);
    std::vector<std::unique_ptr<VSqlFunctions::Pattern>> patterns;
    for (const Node* n : all)
        if (n->kind == Node::Like) {
            likes.push_back(n);
            patterns.push_back(std::make_unique<VSqlFunctions::Pattern>(n->pattern, n->caseless));
        }

    // The records to look at: those of the top-level term with the fewest candidates, or all.
    std::vector<const Node*> terms;
    conjuncts(*where, terms);
    const Node* narrowest = nullptr;
    for (const Node* n : terms)
        if ((n->kind == Node::Words || n->kind == Node::Like) && n->indexed &&
            (!narrowest || n->ids.size() < narrowest->ids.size()))
            narrowest = n;
    std::vector<uint32_t> domain;
    if (narrowest) {
        domain.reserve(narrowest->ids.size());
        for (int64_t id : narrowest->ids)
            if (const int64_t p = d.position(id); p >= 0)
                domain.push_back(uint32_t(p));
    }
    const size_t count = narrowest ? domain.size() : d.size();
    auto at = [&](size_t i) { return narrowest ? size_t(domain[i]) : i; };

    // Large domains are split between threads.
    const size_t threads = VTableCache::workers(count, 50000);
    std::vector<std::vector<uint32_t>> found(threads);
    // The arrays read for each record, fetched ahead: the candidates lie far apart in them.
    std::vector<const char*> arrays;
    std::vector<size_t> widths;
    for (const Node* n : all)
        for (int c : {n->column, n->column2})
            if (c >= 0 && (n->kind == Node::Compare || n->kind == Node::Columns || n->kind == Node::Join) &&
                !d.numbers(c).empty()) {
                arrays.push_back(reinterpret_cast<const char*>(d.numbers(c).data()));
                widths.push_back(sizeof(int64_t));
            }
    const std::string name = orderName();
    const VTableCache::Order* order = name.empty() ? nullptr : d.order(name);
    if (order) {
        arrays.push_back(reinterpret_cast<const char*>(order->rank.data()));
        widths.push_back(sizeof(uint32_t));
    }
    auto work = [&](size_t t) {
        Evaluator e(*this, caches, patterns, likes, narrowest);
        const size_t b = count * t / threads, end = count * (t + 1) / threads;
        constexpr size_t ahead = 16;
        for (size_t i = b; i < end; ++i) {
            if (narrowest && i + ahead < end)
                for (size_t k = 0; k < arrays.size(); ++k)
                    __builtin_prefetch(arrays[k] + at(i + ahead) * widths[k]);
            if (e.eval(*where, at(i)) == T3::True)
                found[t].push_back(uint32_t(at(i)));
        }
    };
    VTableCache::inParallel(threads, work);
    std::vector<uint32_t> hits;
    for (auto& f : found)
        hits.insert(hits.end(), f.begin(), f.end());

    // In the statement's order. Few hits are sorted by their rank (a radix sort of rank and
    // place); many are marked in a map of all places in order, which is then read in order.
    if (order && hits.size() < d.size() / 16) {
        std::vector<uint64_t> keyed(hits.size()), spare(hits.size());
        for (size_t k = 0; k < hits.size(); ++k)
            keyed[k] = uint64_t(order->rank[hits[k]]) << 32 | hits[k];
        int bits = 1;
        while (bits < 32 && (uint64_t(1) << bits) < d.size())
            ++bits;
        for (int shift = 32; shift < 32 + bits; shift += 11) {
            size_t counts[2049] = {};
            for (uint64_t v : keyed)
                ++counts[((v >> shift) & 2047) + 1];
            for (size_t k = 1; k <= 2048; ++k)
                counts[k] += counts[k - 1];
            for (uint64_t v : keyed)
                spare[counts[(v >> shift) & 2047]++] = v;
            keyed.swap(spare);
        }
        for (size_t k = 0; k < hits.size(); ++k)
            hits[k] = uint32_t(keyed[k]);
    } else if (order) {
        std::vector<uint64_t> marked((d.size() + 63) / 64);
        for (uint32_t p : hits)
            marked[order->rank[p] / 64] |= uint64_t(1) << (order->rank[p] % 64);
        hits.clear();
        for (size_t w = 0; w < marked.size(); ++w)
            for (uint64_t bits = marked[w]; bits; bits &= bits - 1)
                hits.push_back(order->byRank[w * 64 + size_t(__builtin_ctzll(bits))]);
    } else {
        std::sort(hits.begin(), hits.end());
    }
    std::vector<int64_t> ids;
    ids.reserve(hits.size());
    for (uint32_t p : hits)
        ids.push_back(d.id(p));
    return ids;
}
