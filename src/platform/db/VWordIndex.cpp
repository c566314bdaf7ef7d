#include "VWordIndex.h"

#include "VParallel.h"
#include "VSegmentStore.h"
#include "VSqlFunctions.h"
#include "VSqliteStatement.h"
#include "VTextFold.h"

#include <QList>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// Above this many vocabulary words holding a run, a scan of the table is cheaper.
constexpr size_t MaxVocabularyHits = 20000;
// Runs shorter than this are only used as whole words.
constexpr size_t MinPartialRun = 3;
// The worker takes records in batches of this size, and at most this many wait for it.
constexpr size_t BatchBytes = 1 << 18;
constexpr size_t MaxQueuedBatches = 64;
// A pack of the vocabulary holds words up to this many bytes (one longer word stands alone).
constexpr size_t PackBytes = 1 << 16;

void putVarint(std::string& out, uint64_t v)
{
    while (v >= 0x80) {
        out += char(0x80 | (v & 0x7F));
        v >>= 7;
    }
    out += char(v);
}

template <class Id>
void decodeInto(std::string_view blob, std::vector<Id>& out)
{
    // Room for the most the list can hold (a byte a value), written in place, then cut to size.
    const size_t at = out.size();
    out.resize(at + blob.size());
    Id* to = out.data() + at;
    const auto* c = reinterpret_cast<const unsigned char*>(blob.data());
    const auto* const end = c + blob.size();
    uint64_t id = 0;
    while (c < end) {
        // A value of one or two bytes (the gaps of any list but a short one) is read without a
        // branch on its length, which no predictor guesses.
        if (end - c >= 2) {
            const uint32_t b0 = c[0], b1 = c[1];
            const uint32_t two = b0 >> 7;
            if (!(two & (b1 >> 7))) {
                id += (b0 & 0x7F) | ((b1 << 7) & (0u - two) & 0x3F80);
                *to++ = Id(id);
                c += 1 + two;
                continue;
            }
        }
        uint64_t v = 0;
        int shift = 0;
        bool whole = false;
        while (c < end) {
            const unsigned b = *c++;
            if (shift < 64)
                v |= uint64_t(b & 0x7F) << shift;
            shift += 7;
            if (!(b & 0x80)) {
                whole = true;
                break;
            }
        }
        if (!whole)
            break; // a value cut off at the end
        id += v;
        *to++ = Id(id);
    }
    out.resize(size_t(to - out.data()));
}

// Makes one sorted list without repeats of the lists laid one after another in `v`, each sorted
// and without repeats itself, list k beginning at starts[k].
void unite(std::vector<uint32_t>& v, const std::vector<size_t>& starts)
{
    if (starts.size() < 2)
        return; // a posting list is sorted and holds a record once
    size_t longest = 0;
    uint32_t lo = UINT32_MAX, hi = 0;
    const auto endOf = [&](size_t k) { return k + 1 < starts.size() ? starts[k + 1] : v.size(); };
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t b = starts[k], e = endOf(k);
        if (b == e)
            continue;
        lo = std::min(lo, v[b]);
        hi = std::max(hi, v[e - 1]);
        if (e - b > endOf(longest) - starts[longest])
            longest = k;
    }
    const size_t from = starts[longest], to = endOf(longest);
    const size_t rest = v.size() - (to - from);
    if (rest == 0)
        return;
    const uint64_t span = uint64_t(hi - lo) + 1;
    if (span / 64 <= rest * 4) {
        // Lists that fill their range densely: through a bit map of it.
        std::vector<uint64_t> map((span + 63) / 64);
        for (uint32_t r : v)
            map[(r - lo) / 64] |= uint64_t(1) << ((r - lo) % 64);
        uint32_t* to = v.data();
        for (size_t w = 0; w < map.size(); ++w)
            for (uint64_t bits = map[w]; bits; bits &= bits - 1)
                *to++ = lo + uint32_t(w * 64) + uint32_t(__builtin_ctzll(bits));
        v.resize(size_t(to - v.data()));
        return;
    }
    // Else the others are sorted together and merged with the longest one in one pass: a word's
    // list is mostly far longer than those of the words it begins.
    std::vector<uint32_t> others;
    others.reserve(rest);
    others.insert(others.end(), v.begin(), v.begin() + std::ptrdiff_t(from));
    others.insert(others.end(), v.begin() + std::ptrdiff_t(to), v.end());
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    std::vector<uint32_t> out(v.size());
    out.resize(size_t(std::set_union(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(to), others.begin(),
                                     others.end(), out.begin()) -
                      out.begin()));
    v.swap(out);
}

// Adds a posting list of segment `seg` to `hits` (kept by segment id); `starts` keeps, per
// segment of `hits`, where each of its lists begins.
void addList(std::vector<VWordIndex::Hits>& hits, std::vector<std::vector<size_t>>& starts, int64_t seg,
             std::string_view blob)
{
    auto it = std::lower_bound(hits.begin(), hits.end(), seg,
                               [](const VWordIndex::Hits& h, int64_t s) { return h.seg < s; });
    const auto at = it - hits.begin();
    if (it == hits.end() || it->seg != seg) {
        it = hits.insert(it, VWordIndex::Hits{seg, {}});
        starts.insert(starts.begin() + at, std::vector<size_t>());
    }
    starts[size_t(at)].push_back(it->ranks.size());
    decodeInto(blob, it->ranks);
}

std::string quoted(const std::string& name) { return '"' + name + '"'; }

// Inserts `rows` rows, many to a statement: `sql` is the statement up to VALUES, `row` one row's
// values with ?N parameters of 1 to `width`, and bind(statement, first parameter, row index)
// binds the row's values from that parameter on. `returned` takes each row the statement
// returns (for a RETURNING clause).
template <typename Bind, typename Returned>
void insertRows(sqlite3* db, const std::string& sql, std::string_view row, int width, size_t rows,
                Bind bind, Returned returned, std::string_view tail = {})
{
    constexpr size_t RowsPerStatement = 64;
    const auto prepare = [&](size_t n) {
        std::string text = sql + " VALUES";
        for (size_t r = 0; r < n; ++r) {
            text += r ? "," : "";
            // The row with its parameters moved on by r rows.
            for (size_t k = 0; k < row.size(); ++k) {
                if (row[k] == '?' && k + 1 < row.size() && row[k + 1] >= '1' && row[k + 1] <= '9') {
                    text += '?' + std::to_string(int(r) * width + (row[k + 1] - '0'));
                    ++k;
                } else {
                    text += row[k];
                }
            }
        }
        text += tail;
        return VSqliteStatement(db, text);
    };
    VSqliteStatement full;
    size_t done = 0;
    while (done < rows) {
        const size_t n = std::min(RowsPerStatement, rows - done);
        VSqliteStatement tail;
        if (n == RowsPerStatement && !full)
            full = prepare(n);
        else if (n < RowsPerStatement)
            tail = prepare(n);
        VSqliteStatement& s = n == RowsPerStatement ? full : tail;
        for (size_t r = 0; r < n; ++r)
            bind(s, int(r) * width + 1, done + r);
        while (s.step())
            returned(s);
        s.reset();
        done += n;
    }
}

} // namespace

VWordIndex::VWordIndex(const QString& table, const QString& field)
    : worker_([this](std::string& batch) { collectBatch(batch); }, MaxQueuedBatches)
{
    const std::string base = "vx_" + table.toStdString() + "_" + field.toStdString();
    post_ = quoted(base + "_post");
    vocab_ = quoted("vx_" + table.toStdString() + "_vocab");
    pack_ = quoted("vx_" + table.toStdString() + "_vocabpack");
    segIndex_ = quoted(base + "_post_seg");
    wordIndex_ = quoted(base + "_post_word");
}

void VWordIndex::createSchema(sqlite3* db) const
{
    // The lists live in a table of their own and the words in an index beside it: keeping long
    // lists out of the index's keys keeps its look-ups and inserts cheap.
    const std::string sql = "CREATE TABLE " + post_ +
                            "(word TEXT NOT NULL, seg INTEGER NOT NULL, ids BLOB NOT NULL);"
                            "CREATE UNIQUE INDEX " + wordIndex_ + " ON " + post_ + "(word, seg);"
                            "CREATE INDEX " + segIndex_ + " ON " + post_ + "(seg);";
    VSqliteStatement::exec(db, sql.c_str());
    createVocabulary(db);
}

void VWordIndex::createVocabulary(sqlite3* db) const
{
    const std::string sql = "CREATE TABLE IF NOT EXISTS " + vocab_ + "(word TEXT PRIMARY KEY) WITHOUT ROWID;"
                            "CREATE TABLE IF NOT EXISTS " + pack_ + "(id INTEGER PRIMARY KEY, words BLOB NOT NULL);";
    VSqliteStatement::exec(db, sql.c_str());
}

VWordIndex::Entry& VWordIndex::entryFor(std::string_view word)
{
    const uint64_t h = std::hash<std::string_view>()(word) | 1; // never 0
    if (slots_.empty())
        slots_.resize(1 << 16);
    size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.entry == 0) {
            entries_.push_back(Entry{std::string(word), 0, {}});
            s.hash = h;
            s.entry = uint32_t(entries_.size());
            if (entries_.size() * 2 > slots_.size()) { // keep the table half empty
                std::vector<Slot> bigger(slots_.size() * 2);
                mask = bigger.size() - 1;
                for (const Slot& o : slots_) {
                    if (o.entry == 0)
                        continue;
                    size_t j = o.hash & mask;
                    while (bigger[j].entry != 0)
                        j = (j + 1) & mask;
                    bigger[j] = o;
                }
                slots_.swap(bigger);
            }
            return entries_.back();
        }
        if (s.hash == h && entries_[s.entry - 1].word == word)
            return entries_[s.entry - 1];
    }
}

void VWordIndex::collect(int64_t recId, std::string_view utf8Value)
{
    scratch_.clear();
    VTextFold::foldUtf8(utf8Value, scratch_);
    runs_.clear();
    VTextFold::wordRuns(scratch_, runs_);
    const auto post = [&](std::string_view word) {
        Entry& e = entryFor(word);
        if (e.last == recId)
            return; // a word twice in one record
        putVarint(e.bytes, uint64_t(recId - e.last));
        e.last = recId;
    };
    for (std::string_view run : runs_)
        post(run);
    if (!VTextFold::isPlain(utf8Value))
        post(NotPlain);
}

void VWordIndex::collectBatch(const std::string& batch)
{
    size_t pos = 0;
    while (pos < batch.size()) {
        int64_t id;
        uint32_t len;
        std::memcpy(&id, batch.data() + pos, sizeof id);
        std::memcpy(&len, batch.data() + pos + sizeof id, sizeof len);
        pos += sizeof id + sizeof len;
        collect(id, std::string_view(batch.data() + pos, len));
        pos += len;
    }
}

void VWordIndex::add(int64_t recId, std::string_view utf8Value)
{
    const auto len = uint32_t(utf8Value.size());
    batch_.append(reinterpret_cast<const char*>(&recId), sizeof recId);
    batch_.append(reinterpret_cast<const char*>(&len), sizeof len);
    batch_.append(utf8Value);
    if (batch_.size() >= BatchBytes)
        worker_.hand(batch_);
}

void VWordIndex::drain()
{
    worker_.drain();
    collectBatch(batch_); // the last, partial batch
    batch_.clear();
}

VWordIndex::~VWordIndex() = default;

void VWordIndex::clearPending()
{
    drain();
    std::vector<Entry>().swap(entries_);
    std::vector<Slot>().swap(slots_);
    std::vector<uint32_t>().swap(byWord_);
}

void VWordIndex::settle()
{
    drain();
    std::vector<Slot>().swap(slots_);
    // Sorted by their first eight bytes, which decide most comparisons without reading the
    // words themselves.
    struct Item {
        uint64_t head;
        uint32_t entry;
    };
    std::vector<Item> items(entries_.size());
    for (size_t k = 0; k < entries_.size(); ++k) {
        const std::string& w = entries_[k].word;
        uint64_t head = 0;
        for (size_t b = 0; b < 8; ++b)
            head = (head << 8) | (b < w.size() ? uint8_t(w[b]) : 0);
        items[k] = {head, uint32_t(k)};
    }
    std::sort(items.begin(), items.end(), [this](const Item& a, const Item& b) {
        return a.head != b.head ? a.head < b.head : entries_[a.entry].word < entries_[b.entry].word;
    });
    byWord_.resize(items.size());
    for (size_t k = 0; k < items.size(); ++k)
        byWord_[k] = items[k].entry;
}

void VWordIndex::rank(int64_t lo, const std::vector<uint32_t>& rankOf)
{
    // The lists were collected by RecID: each is written again by rank, side by side. The first
    // words seen are the most common ones, with the longest lists: the threads take a few lists
    // at a time as they come free rather than a fixed share each.
    constexpr size_t ListsPerTake = 64;
    std::atomic<size_t> next{0};
    VParallel::run(VParallel::parts(entries_.size(), 4096), [&](size_t) {
        std::vector<uint32_t> ranks;
        for (;;) {
            const size_t from = next.fetch_add(ListsPerTake);
            if (from >= entries_.size())
                break;
            for (size_t k = from; k < std::min(from + ListsPerTake, entries_.size()); ++k) {
                Entry& e = entries_[k];
                ranks.clear();
                decodeInto(e.bytes, ranks);
                for (uint32_t& r : ranks)
                    r = rankOf[size_t(int64_t(r) - lo)];
                std::sort(ranks.begin(), ranks.end());
                e.bytes.clear();
                uint32_t last = 0;
                for (uint32_t r : ranks) {
                    putVarint(e.bytes, r - last);
                    last = r;
                }
            }
        }
    });
}

void VWordIndex::writePending(sqlite3* db, int64_t segment)
{
    // OR FAIL: a failing row leaves the rows before it, as single inserts would, so the statement
    // needs no journal of its own.
    insertRows(db, "INSERT OR FAIL INTO " + post_ + "(word, seg, ids)", "(?1, ?2, ?3)", 3, byWord_.size(),
               [&](VSqliteStatement& s, int p, size_t r) {
                   const Entry& e = entries_[byWord_[r]];
                   s.bindStaticText(p, e.word);
                   s.bindInt(p + 1, segment);
                   s.bindStaticBlob(p + 2, e.bytes);
               },
               [](VSqliteStatement&) {});
    clearPending();
}

void VWordIndex::addToVocabulary(sqlite3* db, const std::vector<std::string_view>& words) const
{
    // The rows the insert returns are the words the table did not hold: an ignored row returns
    // nothing. So the packs get each word once, without reading the vocabulary back.
    std::string added; // every word followed by '\n', as in the packs
    // The word of the records whose text is not plain sorts first; it is no word of the text.
    const size_t from = !words.empty() && words.front() == NotPlain ? 1 : 0;
    insertRows(db, "INSERT OR IGNORE INTO " + vocab_ + "(word)", "(?1)", 1, words.size() - from,
               [&](VSqliteStatement& s, int p, size_t r) { s.bindStaticText(p, words[from + r]); },
               [&](VSqliteStatement& s) {
                   added += s.columnText(0);
                   added += '\n';
               },
               " RETURNING word");
    appendToPacks(db, added);
}

void VWordIndex::appendToPacks(sqlite3* db, std::string_view words) const
{
    if (words.empty())
        return;
    std::string pack;
    int64_t id = 0; // the pack being filled up; 0: a new one
    {
        VSqliteStatement last(db, "SELECT id, words FROM " + pack_ + " ORDER BY id DESC LIMIT 1");
        if (last.step() && last.columnBlob(1).size() < PackBytes) {
            id = last.columnInt(0);
            pack = last.columnBlob(1);
        }
    }
    const size_t had = pack.size();
    VSqliteStatement update(db, "UPDATE " + pack_ + " SET words = ?2 WHERE id = ?1");
    VSqliteStatement insert(db, "INSERT INTO " + pack_ + "(words) VALUES(?1)");
    const auto write = [&] {
        if (pack.size() == had && id) { // the last pack takes none of the words
            id = 0;
            pack.clear();
            return;
        }
        VSqliteStatement& s = id ? update : insert;
        if (id)
            s.bindInt(1, id);
        s.bindStaticBlob(id ? 2 : 1, pack);
        s.step();
        s.reset();
        id = 0;
        pack.clear();
    };
    for (size_t from = 0; from < words.size();) {
        const size_t end = words.find('\n', from) + 1; // every word is followed by '\n'
        const std::string_view w = words.substr(from, end - from);
        if (!pack.empty() && pack.size() + w.size() > PackBytes)
            write();
        pack += w;
        from = end;
    }
    write();
}

void VWordIndex::dropSegment(sqlite3* db, int64_t segment) const
{
    VSqliteStatement del(db, "DELETE FROM " + post_ + " WHERE seg = ?1");
    del.bindInt(1, segment);
    del.step();
}

void VWordIndex::clearVocabulary(sqlite3* db) const
{
    VSqliteStatement::exec(db, ("DELETE FROM " + vocab_ + ";DELETE FROM " + pack_).c_str());
}

std::optional<std::vector<std::string>> VWordIndex::wordsHolding(sqlite3* db, std::string_view run,
                                                                  bool cached) const
{
    std::vector<std::string> hits;
    if (!cached || !cache_) {
        VSqliteStatement words(db, "SELECT word FROM " + vocab_ + " WHERE instr(word, ?1) > 0");
        words.bindText(1, run);
        while (words.step()) {
            if (hits.size() >= MaxVocabularyHits)
                return std::nullopt;
            hits.emplace_back(words.columnText(0));
        }
        return hits;
    }
    // The first statement of the read transaction: the version of its snapshot.
    VSqliteStatement dv(db, "PRAGMA data_version");
    dv.step();
    if (cache_->version != dv.columnInt(0)) {
        cache_->words.clear();
        VSqliteStatement all(db, "SELECT words FROM " + pack_);
        while (all.step())
            cache_->words += all.columnBlob(0);
        cache_->version = dv.columnInt(0);
    }
    const std::string_view text = cache_->words;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(run, from);
        if (at == std::string_view::npos)
            break;
        const size_t b = text.rfind('\n', at);
        const size_t begin = b == std::string_view::npos ? 0 : b + 1;
        const size_t end = text.find('\n', at);
        if (hits.size() >= MaxVocabularyHits)
            return std::nullopt;
        hits.emplace_back(text.substr(begin, end - begin));
        from = end + 1;
    }
    return hits;
}

std::vector<int64_t> VWordIndex::Candidates::recIds(sqlite3* db) const
{
    std::vector<int64_t> ids;
    for (const Hits& h : segs)
        store->recIds(db, h.seg, h.ranks, ids);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<std::vector<VWordIndex::Hits>> VWordIndex::lookup(sqlite3* db, std::string_view run,
                                                                Match how, bool cached) const
{
    std::vector<Hits> hits;
    std::vector<std::vector<size_t>> starts;
    const auto read = [&](VSqliteStatement& post) {
        while (post.step())
            addList(hits, starts, post.columnInt(0), post.columnBlob(1));
    };
    if (how == Match::Substring) {
        const std::optional<std::vector<std::string>> words = wordsHolding(db, run, cached);
        if (!words)
            return std::nullopt;
        VSqliteStatement post = VSqliteStatement::kept(db, "SELECT seg, ids FROM " + post_ + " WHERE word = ?1");
        for (const std::string& w : *words) {
            post.bindText(1, w);
            read(post);
            post.reset();
        }
    } else if (how == Match::Exact) {
        VSqliteStatement post = VSqliteStatement::kept(db, "SELECT seg, ids FROM " + post_ + " WHERE word = ?1");
        post.bindText(1, run);
        read(post);
    } else {
        // Every word from the run up to the run followed by the highest byte.
        std::string upper(run);
        upper += '\xff';
        VSqliteStatement post =
            VSqliteStatement::kept(db, "SELECT seg, ids FROM " + post_ + " WHERE word >= ?1 AND word < ?2");
        post.bindText(1, run);
        post.bindText(2, upper);
        read(post);
    }
    for (size_t k = 0; k < hits.size(); ++k)
        unite(hits[k].ranks, starts[k]);
    return hits;
}

namespace {

bool intersectInto(std::optional<std::vector<VWordIndex::Hits>>& acc, std::vector<VWordIndex::Hits> hits)
{
    if (!acc) {
        acc = std::move(hits);
    } else {
        std::vector<VWordIndex::Hits> out;
        auto b = hits.begin();
        for (VWordIndex::Hits& a : *acc) {
            while (b != hits.end() && b->seg < a.seg)
                ++b;
            if (b == hits.end() || b->seg != a.seg)
                continue;
            VWordIndex::Hits both{a.seg, {}};
            std::set_intersection(a.ranks.begin(), a.ranks.end(), b->ranks.begin(), b->ranks.end(),
                                  std::back_inserter(both.ranks));
            if (!both.ranks.empty())
                out.push_back(std::move(both));
        }
        acc = std::move(out);
    }
    return !acc->empty();
}

struct RunLayout {
    std::vector<std::string_view> runs;
    bool leadingSeparator = false;
    bool trailingSeparator = false;
};

RunLayout layout(std::string_view folded)
{
    RunLayout l;
    VTextFold::wordRuns(folded, l.runs);
    if (l.runs.empty())
        return l;
    l.leadingSeparator = l.runs.front().data() != folded.data();
    l.trailingSeparator = l.runs.back().data() + l.runs.back().size() != folded.data() + folded.size();
    return l;
}

} // namespace

VWordIndex::Candidates VWordIndex::words(sqlite3* db, std::string_view term, bool equal) const
{
    Candidates c;
    const RunLayout l = layout(term);
    if (l.runs.empty())
        return c; // nothing to look up: scan
    c.indexed = true;
    // A word run of the term starts a word of the text (it follows a word start or a separator);
    // it also ends one unless it is the last run of a "begin with" term with nothing after it.
    std::optional<std::vector<Hits>> acc;
    for (size_t i = 0; i < l.runs.size(); ++i) {
        const bool open = !equal && i + 1 == l.runs.size() && !l.trailingSeparator;
        if (!intersectInto(acc, *lookup(db, l.runs[i], open ? Match::Prefix : Match::Exact)))
            break;
    }
    c.segs = std::move(*acc);
    c.exact = l.runs.size() == 1 && !l.leadingSeparator && !l.trailingSeparator;
    return c;
}

namespace {

// Whether the pattern accepts every plain text whose fold is `literal`, for a pattern of single
// characters and classes, as many as the literal's code points: the literal itself, and the
// literal with each plain character that folds to its j-th code point put at place j in turn.
// Such a pattern takes exactly one character per item and reads no context (patternLiteral lets
// no anchor or assertion through), so it matches a probe only as a whole, item j on place j:
// every item then takes every plain form of its letter. The pattern is compiled and matched as
// SQLite's check does it.
bool acceptsPlainForms(const QString& pattern, std::string_view literal, bool caseless)
{
    const QByteArray u = pattern.toUtf8();
    const VSqlFunctions::Pattern compiled(std::string_view(u.constData(), size_t(u.size())), caseless);
    if (!compiled.valid())
        return false;
    VSqlFunctions::Pattern::Matcher matcher(compiled);
    if (!matcher.matches(literal))
        return false;
    std::string probe;
    for (size_t at = 0; at < literal.size();) {
        const size_t from = at;
        VTextFold::decode(literal, at);
        const std::string_view folded = literal.substr(from, at - from);
        for (char32_t cp = 0; cp < 0x100; ++cp) {
            if (!VTextFold::isPlain(cp) || VTextFold::foldCodePoint(cp) != folded)
                continue;
            probe.assign(literal.substr(0, from));
            VTextFold::appendUtf8(probe, cp);
            probe.append(literal.substr(at));
            if (probe != literal && !matcher.matches(probe))
                return false;
        }
    }
    return true;
}

} // namespace

VWordIndex::Candidates VWordIndex::like(sqlite3* db, const QString& pattern, bool caseless, bool cached) const
{
    Candidates c;
    bool singles = false;
    const std::optional<std::string> literal = patternLiteral(pattern, &singles);
    if (!literal)
        return c;
    const RunLayout l = layout(*literal);
    std::optional<std::vector<Hits>> acc;
    for (size_t i = 0; i < l.runs.size(); ++i) {
        const bool leftBound = i > 0 || l.leadingSeparator;
        const bool rightBound = i + 1 < l.runs.size() || l.trailingSeparator;
        Match how = Match::Substring;
        if (leftBound && rightBound)
            how = Match::Exact;
        else if (leftBound)
            how = Match::Prefix;
        if (how != Match::Exact && l.runs[i].size() < MinPartialRun)
            continue;
        std::optional<std::vector<Hits>> ids = lookup(db, l.runs[i], how, cached);
        if (!ids)
            continue; // too common to narrow anything
        c.indexed = true;
        if (!intersectInto(acc, std::move(*ids)))
            break;
    }
    if (acc)
        c.segs = std::move(*acc);
    // The index alone is right for the plain records among the candidates when the pattern is a
    // sequence of single-character items, its literal one word run with no separator before or
    // after it, and each item accepts every plain character that folds to the literal's code
    // point at its place. Then a candidate holds a word of which the literal is a part, so the
    // literal stands in the fold of its text. A plain text and its fold go code point by code
    // point (each plain character folds to exactly one), so that place of the fold is a window of
    // as many characters of the text, each a plain character folding to the literal's code point
    // there, each accepted by its item: the pattern matches there. The other records are checked.
    if (c.indexed && !c.segs.empty() && singles && l.runs.size() == 1 && !l.leadingSeparator &&
        !l.trailingSeparator && acceptsPlainForms(pattern, *literal, caseless)) {
        std::optional<std::vector<Hits>> unsure = c.segs;
        if (intersectInto(unsure, *lookup(db, NotPlain, Match::Exact)))
            c.unsure = std::move(unsure);
        else
            c.exact = true;
    }
    return c;
}

namespace {

// The fold of the characters that one pattern character matches (the fold covers the case
// variants), or nothing when they do not all fold alike.
std::optional<std::string> foldAlike(const std::vector<QString>& members)
{
    std::optional<std::string> f;
    for (const QString& m : members) {
        const QByteArray u = m.toUtf8();
        std::string x = VTextFold::fold(std::string_view(u.constData(), size_t(u.size())));
        for (const QString& variant : {m.toUpper(), m.toLower()}) {
            const QByteArray v = variant.toUtf8();
            if (VTextFold::fold(std::string_view(v.constData(), size_t(v.size()))) != x)
                return std::nullopt;
        }
        if (f && *f != x)
            return std::nullopt;
        f = std::move(x);
    }
    return f;
}

bool isSyntaxChar(QChar c) { return QStringLiteral(".^$|*+?{}()[]\\").contains(c); }

} // namespace

std::optional<std::string> VWordIndex::patternLiteral(const QString& pattern, bool* singles)
{
    std::string out;
    bool single = true;
    const QList<uint> cps = pattern.toUcs4();
    const auto at = [&](qsizetype i) { return QString::fromUcs4(reinterpret_cast<const char32_t*>(&cps[i]), 1); };
    qsizetype i = 0;
    const qsizetype n = cps.size();
    // One literal character at i (plain or escaped with a non-alphanumeric); advances i.
    const auto literalChar = [&](qsizetype& k, QString& ch) -> bool {
        if (k >= n)
            return false;
        const QString c = at(k);
        if (c == u"\\") {
            if (k + 1 >= n)
                return false;
            const QString e = at(k + 1);
            if (e.front().isLetterOrNumber() || e.front().isSpace())
                return false; // \b, \d, \x.. and the like
            ch = e;
            k += 2;
            return true;
        }
        if (c.size() == 1 && isSyntaxChar(c.front()))
            return false;
        ch = c;
        ++k;
        return true;
    };
    while (i < n) {
        const QString c = at(i);
        std::vector<QString> members;
        if (c == u"[") {
            qsizetype k = i + 1;
            if (k < n && (at(k) == u"^" || at(k) == u"]"))
                return std::nullopt;
            while (k < n && at(k) != u"]") {
                QString ch;
                if (at(k) == u"-" || at(k) == u"[")
                    return std::nullopt; // ranges, POSIX classes
                if (!literalChar(k, ch)) {
                    // Inside a class most syntax characters stand for themselves.
                    const QString raw = at(k);
                    if (raw == u"\\")
                        return std::nullopt;
                    ch = raw;
                    ++k;
                }
                members.push_back(ch);
            }
            if (k >= n || members.empty())
                return std::nullopt;
            i = k + 1;
        } else if (c == u"(") {
            qsizetype k = i + 1;
            if (k < n && at(k) == u"?")
                return std::nullopt;
            QString alt;
            for (;;) {
                if (k >= n)
                    return std::nullopt;
                if (at(k) == u"|" || at(k) == u")") {
                    members.push_back(alt);
                    alt.clear();
                    if (at(k++) == u")")
                        break;
                    continue;
                }
                QString ch;
                if (!literalChar(k, ch))
                    return std::nullopt;
                alt += ch;
            }
            i = k;
            single = false;
        } else {
            QString ch;
            if (!literalChar(i, ch))
                return std::nullopt;
            members.push_back(ch);
        }
        // A quantifier after the atom makes it optional or repeated: no literal then.
        if (i < n && (at(i) == u"*" || at(i) == u"+" || at(i) == u"?" || at(i) == u"{"))
            return std::nullopt;
        const std::optional<std::string> f = foldAlike(members);
        if (!f)
            return std::nullopt;
        size_t end = 0;
        if (f->empty() || (VTextFold::decode(*f, end), end != f->size()))
            single = false;
        out += *f;
    }
    if (singles)
        *singles = single;
    return out;
}

