#include "VDataBase.h"

#include "VBaseObject.h"
#include "VCheckpointer.h"
#include "VCursor.h"
#include "VException.h"
#include "VField.h"
#include "VObjectPtr.h"
#include "VIndexAnswer.h"
#include "VParallel.h"
#include "VQueryPlan.h"
#include "VRecordOrder.h"
#include "VScanPool.h"
#include "VSegmentStore.h"
#include "VSqlDialect.h"
#include "VSqliteStatement.h"
#include "VTextFold.h"
#include "VWordIndex.h"
#include "VWriteLock.h"
#include "platform/Seams.h"
#include "platform/Thread.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <map>
#include <optional>
#include <set>
#include <sqlite3.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A transaction writes its pending postings as a segment of their own at this many records.
constexpr int64_t MaxPendingRecords = 1 << 20;
// From this many records on, a segment is ordered on other threads while this one writes.
constexpr size_t MinRecordsBeside = 1 << 14;

struct Engine {
    bool started = false;
    int64_t cacheBytes = 0;
    std::vector<VDataBase*> open;
};

Engine& engine()
{
    static Engine e;
    return e;
}

void exec(sqlite3* db, const std::string& sql) { VSqliteStatement::exec(db, sql.c_str()); }

std::string q(const QString& name) { return VSqlDialect::quote(name); }

const char* kindName(VFieldType t)
{
    switch (t) {
    case VFieldType::VarChar: return "varchar";
    case VFieldType::ULong: return "ulong";
    case VFieldType::DateTime: return "datetime";
    case VFieldType::ObjectPtr: return "objectptr";
    }
    return "";
}

QString keyHash(const QByteArray& salt, const QString& key)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(salt + key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

struct VDataBase::Impl {
    struct TableInfo {
        VBaseObject* table = nullptr;
        std::vector<std::pair<VVarChar*, std::unique_ptr<VWordIndex>>> words;
        std::vector<size_t> wordPos; // each word-indexed field's position among the fields
        VSqliteStatement insert;
        VRecordOrder order;
        std::unique_ptr<VSegmentStore> store; // with word indexes
        int64_t lo = 0, hi = 0, n = 0; // the pending segment
        // The pending records' keys in the lookup order.
        VRecordOrder::PendingKeys keys;
        std::vector<int64_t> pendingIds; // their RecIDs when not lo, lo + 1, ... (a re-indexing)
        // The next RecID (0: to be read). RecIDs are never reused: the next one is kept in
        // vx_meta, so deleting the last records does not give their ids out again.
        int64_t nextId = 0;
        bool nextIdDirty = false;
    };

    sqlite3* writer = nullptr;
    sqlite3* reader = nullptr;
    std::vector<TableInfo> infos;

    VWriteLock writeLock;
    bool txOpen = false; // an explicit transaction (of the lock's owner)

    VCheckpointer checkpointer;

    TableInfo& info(const VBaseObject* t)
    {
        for (TableInfo& i : infos)
            if (i.table == t)
                return i;
        throw VException(QStringLiteral("Table %1 is not part of the open database").arg(t->Name()),
                         VErr::Schema);
    }

    VWordIndex* wordIndex(const VVarChar* f)
    {
        for (TableInfo& i : infos)
            for (auto& [field, idx] : i.words)
                if (field == f)
                    return idx.get();
        return nullptr;
    }

    void clearPending()
    {
        for (TableInfo& i : infos) {
            i.n = 0;
            i.nextId = 0;
            i.nextIdDirty = false;
            i.keys.clear();
            i.pendingIds.clear();
            for (auto& w : i.words)
                w.second->clearPending();
            if (i.store)
                i.store->forgetAll();
        }
    }

    int64_t takeRecId(TableInfo& i)
    {
        if (i.nextId == 0) {
            VSqliteStatement mx(writer, "SELECT max(\"RecID\") FROM " +
                                            VSqlDialect::quote(i.table->Name()));
            mx.step();
            VSqliteStatement kept(writer, "SELECT value FROM vx_meta WHERE key = ?1");
            kept.bindText(1, "next_id:" + i.table->Name().toStdString());
            i.nextId = std::max<int64_t>(mx.columnInt(0) + 1, kept.step() ? kept.columnInt(0) : 1);
        }
        i.nextIdDirty = true;
        return i.nextId;
    }

    // Writes the pending records of a table as a new segment: their order by key, the word
    // indexes' postings by rank, and their words to the table's vocabulary once. This thread
    // writes; the work between the writes is done on others, beside them.
    void writeSegment(TableInfo& i)
    {
        const size_t n = i.keys.size();
        // Threads pay off for many records only; a few are written all on this thread.
        const bool beside = n >= MinRecordsBeside;
        VParallel::run(beside ? i.words.size() : 1, [&](size_t k) {
            for (size_t w = k; w < i.words.size(); w += beside ? i.words.size() : 1)
                i.words[w].second->settle();
        });
        // What the other thread works on, declared before its futures so that it outlives them
        // (a future of std::async waits for its thread when it goes, whatever this one meets).
        std::vector<uint32_t> rankOf, ids;
        std::vector<VSegmentStore::Run> runs;
        std::string minKey, maxKey;
        const auto aside = [beside](std::function<void()> work) {
            return std::async(beside ? std::launch::async : std::launch::deferred, std::move(work));
        };
        std::future<void> ordered = aside([&] {
            orderSegment(i, rankOf, ids, runs, minKey, maxKey);
            // The first index's lists by rank too, while the vocabulary is written.
            i.words.front().second->rank(i.lo, rankOf);
        });
        {
            // The indexes' words merged, each once.
            std::vector<std::string_view> all;
            std::vector<size_t> at(i.words.size());
            for (;;) {
                std::optional<std::string_view> least;
                for (size_t k = 0; k < i.words.size(); ++k)
                    if (at[k] < i.words[k].second->pendingWords()) {
                        const std::string_view w = i.words[k].second->pendingWord(at[k]);
                        if (!least || w < *least)
                            least = w;
                    }
                if (!least)
                    break;
                all.push_back(*least);
                for (size_t k = 0; k < i.words.size(); ++k)
                    if (at[k] < i.words[k].second->pendingWords() && i.words[k].second->pendingWord(at[k]) == *least)
                        ++at[k];
            }
            i.words.front().second->addToVocabulary(writer, all);
        }
        ordered.get();
#ifdef __GLIBC__
        // The keys' memory, spread over the threads that worked on it, goes back to the system
        // before the postings are written.
        if (beside)
            malloc_trim(0);
#endif
        const int64_t seg = i.store->add(writer, i.lo, i.hi, ids, minKey, maxKey, runs);
        std::vector<uint32_t>().swap(ids);
        // Each further index's lists are ranked while the one before it is written.
        for (size_t k = 0; k < i.words.size(); ++k) {
            std::future<void> ranked;
            if (k + 1 < i.words.size())
                ranked = aside([&, next = i.words[k + 1].second.get()] { next->rank(i.lo, rankOf); });
            i.words[k].second->writePending(writer, seg);
            if (ranked.valid())
                ranked.get();
        }
        i.pendingIds.clear();
        i.n = 0;
#ifdef __GLIBC__
        // The pending records' memory, spread over the threads that worked on it, goes back to
        // the system instead of staying with the process.
        if (beside)
            malloc_trim(0);
#endif
    }

    // The pending records' order by key: each one's rank (rankOf[id - lo]), their RecIDs by rank,
    // the runs of the order's first number and the first and last keys. The keys go on the way.
    static void orderSegment(TableInfo& i, std::vector<uint32_t>& rankOf, std::vector<uint32_t>& ids,
                             std::vector<VSegmentStore::Run>& runs, std::string& minKey, std::string& maxKey)
    {
        VRecordOrder::Keys keys = i.keys.finish();
        const size_t n = keys.size();
        const std::vector<uint32_t> byRank = VRecordOrder::order(keys);
        const auto idOf = [&](size_t k) { return i.pendingIds.empty() ? i.lo + int64_t(k) : i.pendingIds[k]; };
        rankOf.assign(size_t(i.hi - i.lo + 1), UINT32_MAX);
        ids.resize(n);
        // Side by side in parts, each with the runs of its own stretch, joined after.
        const size_t parts = VParallel::parts(n, 1 << 14);
        std::vector<std::vector<VSegmentStore::Run>> partRuns(parts);
        VParallel::run(parts, [&](size_t p) {
            std::vector<VSegmentStore::Run>& own = partRuns[p];
            for (size_t r = n * p / parts; r < n * (p + 1) / parts; ++r) {
                rankOf[size_t(idOf(byRank[r]) - i.lo)] = uint32_t(r);
                ids[r] = uint32_t(idOf(byRank[r]));
                if (!i.order.numberFirst())
                    continue;
                VSegmentStore::Run run;
                run.null = !VRecordOrder::firstNumber(keys[byRank[r]], run.value);
                run.start = uint32_t(r);
                if (own.empty() || own.back().null != run.null || own.back().value != run.value)
                    own.push_back(run);
            }
        });
        runs.clear();
        for (const std::vector<VSegmentStore::Run>& own : partRuns)
            for (const VSegmentStore::Run& run : own)
                if (runs.empty() || runs.back().null != run.null || runs.back().value != run.value)
                    runs.push_back(run);
        minKey = std::string(keys[byRank.front()]);
        maxKey = std::string(keys[byRank.back()]);
    }

    // Writes the pending postings of every table as new segments (inside the open transaction).
    void flushPending()
    {
        for (TableInfo& i : infos) {
            if (i.nextIdDirty) {
                VSqliteStatement s(writer, "INSERT OR REPLACE INTO vx_meta(key, value) VALUES(?1, ?2)");
                s.bindText(1, "next_id:" + i.table->Name().toStdString());
                s.bindInt(2, i.nextId);
                s.step();
                i.nextIdDirty = false;
            }
            if (i.n > 0)
                writeSegment(i);
        }
    }

    // The key of a record in its table's lookup order, from its values.
    static void addKey(TableInfo& i, int64_t id, const std::vector<VField*>& fields,
                       const std::vector<std::string_view>& texts)
    {
        const std::vector<int>& at = i.order.positions();
        for (size_t k = 0; k < at.size(); ++k) {
            VField* f = fields[size_t(at[k])];
            if (f->IsNull() || (f->Type() == VFieldType::ObjectPtr && static_cast<VULong*>(f)->Value() == 0))
                VRecordOrder::appendNull(i.keys.open());
            else if (f->Type() == VFieldType::VarChar)
                VRecordOrder::appendText(i.keys.open(), texts[size_t(at[k])]);
            else
                VRecordOrder::appendNumber(i.keys.open(), int64_t(static_cast<VULong*>(f)->Value()));
        }
        VRecordOrder::appendRecId(i.keys.open(), id);
        i.keys.endKey();
    }

    // Indexes the records of [lo, hi] afresh as a new segment; returns their number.
    int64_t indexRange(TableInfo& i, int64_t lo, int64_t hi)
    {
        std::string cols;
        for (auto& w : i.words)
            cols += ", " + q(w.first->Name());
        const int orderAt = int(i.words.size()) + 1;
        if (!i.order.empty())
            cols += ", " + i.order.columnsSql();
        VSqliteStatement s(writer, "SELECT \"RecID\"" + cols + " FROM " + q(i.table->Name()) +
                                       " WHERE \"RecID\" BETWEEN ?1 AND ?2 ORDER BY \"RecID\"");
        s.bindInt(1, lo);
        s.bindInt(2, hi);
        int64_t n = 0;
        while (s.step()) {
            const int64_t id = s.columnInt(0);
            if (n++ == 0)
                i.lo = id;
            i.hi = id;
            i.pendingIds.push_back(id);
            for (size_t k = 0; k < i.words.size(); ++k)
                if (!s.columnIsNull(int(k) + 1))
                    i.words[k].second->add(id, s.columnText(int(k) + 1));
            i.order.appendRow(i.keys.open(), s, orderAt);
            VRecordOrder::appendRecId(i.keys.open(), id);
            i.keys.endKey();
        }
        i.n = n;
        if (n > 0)
            writeSegment(i);
        return n;
    }

    // After records of the table were deleted: every segment that lost some is indexed afresh
    // (the postings name only records that are there), or dropped when it lost all. `all`: every
    // segment is indexed afresh (the values of the lookup order changed).
    void collectGarbage(TableInfo& i, bool all = false)
    {
        if (i.words.empty())
            return;
        VSqliteStatement live(writer, "SELECT count(*) FROM " + q(i.table->Name()) +
                                          " WHERE \"RecID\" BETWEEN ?1 AND ?2");
        size_t kept = 0;
        for (const VSegmentStore::Segment& g : i.store->segments(writer)) {
            live.bindInt(1, g.lo);
            live.bindInt(2, g.hi);
            live.step();
            const int64_t n = live.columnInt(0);
            live.reset();
            if (n == g.n && !all) {
                ++kept;
                continue;
            }
            for (auto& w : i.words)
                w.second->dropSegment(writer, g.id);
            i.store->drop(writer, g.id);
            if (n > 0) {
                ++kept;
                indexRange(i, g.lo, g.hi);
            }
        }
        if (kept == 0)
            i.words.front().second->clearVocabulary(writer);
    }

    // Indexes a whole table afresh (after a change of the folding rules or of the lookup order).
    void rebuildIndexes(TableInfo& i)
    {
        if (i.words.empty())
            return;
        for (auto& w : i.words) {
            exec(writer, "DELETE FROM " + w.second->postTable());
            w.second->clearVocabulary(writer);
        }
        i.store->dropAll(writer);
        VSqliteStatement range(writer, "SELECT min(\"RecID\"), max(\"RecID\") FROM " + q(i.table->Name()));
        range.step();
        if (!range.columnIsNull(0))
            indexRange(i, range.columnInt(0), range.columnInt(1));
    }

    // Word-indexed conditions of a statement, answered on one connection.
    struct IndexAccess : VSqlDialect::Index {
        Impl& d;
        sqlite3* conn;
        IndexAccess(Impl& d, sqlite3* conn) : d(d), conn(conn) {}
        VWordIndex::Candidates words(VVarChar* f, std::string_view term, bool equal) override
        {
            VWordIndex* w = d.wordIndex(f);
            VWordIndex::Candidates c = w ? w->words(conn, term, equal) : VWordIndex::Candidates();
            c.store = d.info(f->Table()).store.get();
            return c;
        }
        VWordIndex::Candidates like(VVarChar* f, const QString& pattern, bool caseless) override
        {
            VWordIndex* w = d.wordIndex(f);
            VWordIndex::Candidates c =
                w ? w->like(conn, pattern, caseless, conn == d.reader) : VWordIndex::Candidates();
            c.store = d.info(f->Table()).store.get();
            return c;
        }
    };

    // A cursor reads its later pages only while `alive` (the database open).
    std::shared_ptr<int> alive;
    // The lookups' checks of many records, side by side (with small caches of their own: they
    // read each page once, and a cache's pages are allocated the first time it fills, each a
    // call into the system on a thread's own heap, which then holds up the other threads).
    std::unique_ptr<VScanPool> pool;

    // Forgets the RecIDs of dropped segments, which cursors of this session may still read: at
    // Open and Close. A failure leaves them for the next time.
    void dropRetired()
    {
        if (sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return;
        try {
            for (TableInfo& i : infos)
                if (i.store)
                    i.store->dropRetired(writer);
            exec(writer, "COMMIT");
        } catch (const VException&) {
            sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
};

namespace {

// A write: waits for the write lock unless the calling thread holds it, and runs as a transaction
// of its own unless the caller's transaction is open (then, when `savepoint`, as a savepoint in
// it, so that a failing statement of several steps leaves nothing behind).
class WriteScope {
public:
    WriteScope(VDataBase::Impl& d, bool savepoint) : d_(d)
    {
        if (!d_.writeLock.heldByCaller()) {
            d_.writeLock.acquire();
            acquired_ = true;
        }
        try {
            if (!d_.txOpen) {
                exec(d_.writer, "BEGIN IMMEDIATE");
                own_ = true;
            } else if (savepoint) {
                d_.flushPending(); // before the savepoint: a failing statement must not undo it
                exec(d_.writer, "SAVEPOINT vx_statement");
                savepoint_ = true;
            }
        } catch (...) {
            if (acquired_)
                d_.writeLock.release();
            throw;
        }
    }
    void commit()
    {
        if (own_) {
            d_.flushPending();
            exec(d_.writer, "COMMIT");
        } else if (savepoint_) {
            exec(d_.writer, "RELEASE vx_statement");
        }
        done_ = true;
    }
    ~WriteScope()
    {
        if (!done_) {
            if (own_) {
                sqlite3_exec(d_.writer, "ROLLBACK", nullptr, nullptr, nullptr);
                d_.clearPending();
            } else if (savepoint_) {
                sqlite3_exec(d_.writer, "ROLLBACK TO vx_statement; RELEASE vx_statement", nullptr,
                             nullptr, nullptr);
                for (VDataBase::Impl::TableInfo& i : d_.infos)
                    if (i.store)
                        i.store->forgetAll();
            }
        }
        if (acquired_)
            d_.writeLock.release();
    }

private:
    VDataBase::Impl& d_;
    bool acquired_ = false, own_ = false, savepoint_ = false, done_ = false;
};

// A read: through the writing connection for the thread that holds the transaction (so it sees
// its own changes, postings included), else through the reading connection in a read transaction
// of its own (one snapshot for the index look-ups and the query).
class ReadScope {
public:
    ReadScope(VDataBase::Impl& d, bool needIndexes)
    {
        if (d.writeLock.heldByCaller()) {
            if (needIndexes)
                d.flushPending();
            conn = d.writer;
        } else {
            conn = d.reader;
            VSqliteStatement::kept(conn, "BEGIN").step();
            began_ = true;
        }
    }
    ~ReadScope()
    {
        if (!began_)
            return;
        try {
            VSqliteStatement::kept(conn, "COMMIT").step();
        } catch (const VException&) {
            // The end of a read transaction changes nothing, whatever it says.
        }
    }
    sqlite3* conn = nullptr;

private:
    bool began_ = false;
};


} // namespace

// ------------------------------------------------------------------------------------------------

VDataBase::VDataBase() : d(std::make_unique<Impl>()) {}

VDataBase::~VDataBase()
{
    Close();
    while (!tables_.empty()) {
        VBaseObject* t = tables_.back();
        tables_.pop_back();
        t->detachFromDataBase();
        delete t;
    }
}

int VDataBase::Init(int64_t cacheSizeBytes)
{
    // SQLite's count of the memory it holds takes one lock of the whole process on every
    // allocation, which the scan's threads then wait for; nothing here reads the count. (Refused,
    // and of no harm, once SQLite has started.)
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    const int rc = sqlite3_initialize();
    if (rc != SQLITE_OK)
        return rc;
    engine().started = true;
    engine().cacheBytes = cacheSizeBytes;
    return 0;
}

void VDataBase::Shutdown()
{
    while (!engine().open.empty())
        engine().open.back()->Close();
    sqlite3_shutdown();
    engine().started = false;
}

bool VDataBase::IsStarted() { return engine().started; }

void VDataBase::SetStructureEncryption(const QString& key) { key_ = key; }

void VDataBase::SetDateFormat(int format)
{
    if (format < 0 || format > 2)
        throw VException(QStringLiteral("DateFormat %1 is not 0, 1 or 2").arg(format), VErr::Type);
    dateFormat_ = format;
}

void VDataBase::addTable(VBaseObject* t)
{
    if (IsOpen())
        throw VException(QStringLiteral("Table %1 made after the database was opened").arg(t->Name()),
                         VErr::Schema);
    if (Table(t->Name()))
        throw VException(QStringLiteral("The database has a table %1 already").arg(t->Name()),
                         VErr::Schema);
    tables_.push_back(t);
}

void VDataBase::removeTable(VBaseObject* t)
{
    // The cursors read no later pages: they might read the table's index.
    if (d->alive)
        d->alive = std::make_shared<int>(0);
    tables_.erase(std::remove(tables_.begin(), tables_.end(), t), tables_.end());
    d->infos.erase(std::remove_if(d->infos.begin(), d->infos.end(),
                                  [t](const Impl::TableInfo& i) { return i.table == t; }),
                   d->infos.end());
}

VBaseObject* VDataBase::Table(const QString& name) const
{
    for (VBaseObject* t : tables_)
        if (t->Name().compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

bool VDataBase::IsOpen() const { return d->writer != nullptr; }

void VDataBase::setError(int number, const QString& text)
{
    errNumber_ = number;
    errString_ = text;
}

bool VDataBase::Create(const QString& path, int mode, int64_t segmentSize)
{
    if (mode != 1) {
        setError(SQLITE_MISUSE, QStringLiteral("mode %1 is not offered (1 is)").arg(mode));
        return false;
    }
    return openFile(path, true, segmentSize);
}

bool VDataBase::Open(const QString& path) { return openFile(path, false, 0); }

namespace {

// One line per field describing the declared structure, as kept in vx_fields.
struct FieldRow {
    QString tbl, name, kind, language, method, target;
    int pos = 0, maxlen = 0, flags = 0, delctl = 0;
    bool operator==(const FieldRow&) const = default;
};

std::vector<FieldRow> declared(const std::vector<VBaseObject*>& tables)
{
    std::vector<FieldRow> rows;
    for (VBaseObject* t : tables) {
        int pos = 0;
        for (VField* f : t->Fields()) {
            FieldRow r;
            r.tbl = t->Name();
            r.pos = ++pos;
            r.name = f->Name();
            r.kind = QLatin1String(kindName(f->Type()));
            r.method = f->Method();
            if (auto* v = dynamic_cast<VVarChar*>(f)) {
                r.maxlen = v->MaxLength();
                r.language = v->Language();
                r.flags = v->Flags();
            }
            if (auto* p = dynamic_cast<VObjectPtr*>(f)) {
                r.target = p->Target()->Name();
                r.delctl = p->DeletionControl();
            }
            rows.push_back(r);
        }
    }
    return rows;
}

// The version of the index's own tables and the tables' lookup orders, as the file keeps them.
std::string indexLayout(const std::vector<VBaseObject*>& tables)
{
    std::string out = "4";
    for (VBaseObject* t : tables) {
        out += ';';
        out += t->Name().toStdString();
        out += ':';
        out += VRecordOrder(*t).describe();
    }
    return out;
}

sqlite3* openConnection(const QString& path, bool create)
{
    return VSqliteStatement::openConnection(QFile::encodeName(path),
                                            SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
}

} // namespace

bool VDataBase::openFile(const QString& path, bool create, int64_t segmentSize)
{
    if (!engine().started)
        throw VException(QStringLiteral("The database engine is not started (ValentinaInit)"),
                         VErr::Closed);
    Close();
    // The declared structure must hold together before the file is touched.
    for (VBaseObject* t : tables_) {
        for (VField* f : t->Fields()) {
            if (f->formula()) {
                std::vector<QString> names;
                f->formula()->fieldNames(names);
                for (const QString& n : names)
                    if (!t->Field(n))
                        throw VException(QStringLiteral("Formula of %1.%2 names the unknown field %3")
                                             .arg(t->Name(), f->Name(), n),
                                         VErr::Schema);
            }
            if (auto* p = dynamic_cast<VObjectPtr*>(f))
                if (std::find(tables_.begin(), tables_.end(), p->Target()) == tables_.end())
                    throw VException(QStringLiteral("Pointer %1.%2 targets a table of another database")
                                         .arg(t->Name(), f->Name()),
                                     VErr::Schema);
        }
    }
    const bool exists = QFileInfo::exists(path);
    if (create == exists) {
        setError(SQLITE_CANTOPEN, create ? QStringLiteral("the file exists already")
                                         : QStringLiteral("no such file"));
        return false;
    }
    const int64_t cache = engine().cacheBytes;
    bool rebuild = false;
    try {
        d->writer = openConnection(path, create);
        VSqliteStatement::configure(d->writer, cache);
        if (create) {
            // The segment size is the page size (SQLite takes powers of two up to 64 KiB): large
            // pages make bulk inserts cheap.
            int64_t page = 512;
            while (page < 65536 && page * 2 <= segmentSize)
                page *= 2;
            exec(d->writer, "PRAGMA page_size = " + std::to_string(page));
            exec(d->writer, "PRAGMA journal_mode = WAL");
            exec(d->writer, "BEGIN IMMEDIATE");
            exec(d->writer,
                 "CREATE TABLE vx_meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
                 "CREATE TABLE vx_fields(tbl TEXT, pos INTEGER, name TEXT, kind TEXT, maxlen INTEGER,"
                 " language TEXT, flags INTEGER, method TEXT, target TEXT, delctl INTEGER,"
                 " PRIMARY KEY(tbl, pos)) WITHOUT ROWID;");
            VSegmentStore::createSegmentsTable(d->writer);
            for (VBaseObject* t : tables_) {
                std::string cols = "\"RecID\" INTEGER PRIMARY KEY";
                for (VField* f : t->Fields()) {
                    cols += ", " + q(f->Name());
                    if (auto* p = dynamic_cast<VObjectPtr*>(f)) {
                        cols += " INTEGER REFERENCES " + q(p->Target()->Name()) +
                                "(\"RecID\") ON DELETE CASCADE";
                    } else {
                        cols += f->Type() == VFieldType::ULong ? " INTEGER" : " TEXT";
                    }
                }
                exec(d->writer, "CREATE TABLE " + q(t->Name()) + "(" + cols + ")");
                bool words = false;
                for (VField* f : t->Fields())
                    if (auto* v = dynamic_cast<VVarChar*>(f); v && v->IsIndexedByWords()) {
                        VWordIndex(t->Name(), f->Name()).createSchema(d->writer);
                        words = true;
                    }
                if (words)
                    VSegmentStore(t->Name()).createSchema(d->writer);
            }
            VSqliteStatement fr(d->writer,
                                "INSERT INTO vx_fields VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
            for (const FieldRow& r : declared(tables_)) {
                fr.bindText(1, r.tbl.toStdString());
                fr.bindInt(2, r.pos);
                fr.bindText(3, r.name.toStdString());
                fr.bindText(4, r.kind.toStdString());
                fr.bindInt(5, r.maxlen);
                fr.bindText(6, r.language.toStdString());
                fr.bindInt(7, r.flags);
                fr.bindText(8, r.method.toStdString());
                fr.bindText(9, r.target.toStdString());
                fr.bindInt(10, r.delctl);
                fr.step();
                fr.reset();
            }
            VSqliteStatement meta(d->writer, "INSERT INTO vx_meta(key, value) VALUES(?1, ?2)");
            const auto put = [&](const char* k, const std::string& v) {
                meta.bindText(1, k);
                meta.bindText(2, v);
                meta.step();
                meta.reset();
            };
            put("fold_version", std::to_string(VTextFold::Version));
            put("index_layout", indexLayout(tables_));
            put("segment_size", std::to_string(segmentSize));
            if (!key_.isEmpty()) {
                QByteArray salt(16, '\0');
                QRandomGenerator::system()->generate(salt.begin(), salt.end());
                put("key_salt", salt.toHex().toStdString());
                put("key_hash", keyHash(salt, key_).toStdString());
            }
            exec(d->writer, "PRAGMA user_version = " + std::to_string(schemaVersion_));
            exec(d->writer, "COMMIT");
        } else {
            // Is it our database, of this version, key and structure?
            std::map<std::string, std::string> meta;
            try {
                VSqliteStatement m(d->writer, "SELECT key, value FROM vx_meta");
                while (m.step())
                    meta[std::string(m.columnText(0))] = std::string(m.columnText(1));
            } catch (const VException&) {
                throw VException(QStringLiteral("not a database of this engine"), VErr::Schema);
            }
            // Read and let go: a statement left running would keep the tables below from being
            // dropped ("database table is locked").
            int64_t version = 0;
            {
                VSqliteStatement uv(d->writer, "PRAGMA user_version");
                uv.step();
                version = uv.columnInt(0);
            }
            if (version != schemaVersion_)
                throw VException(QStringLiteral("schema version %1, expected %2")
                                     .arg(version)
                                     .arg(schemaVersion_),
                                 VErr::Schema);
            const bool fileHasKey = meta.count("key_hash") != 0;
            if (fileHasKey != !key_.isEmpty() ||
                (fileHasKey && keyHash(QByteArray::fromHex(QByteArray::fromStdString(meta["key_salt"])), key_)
                                       .toStdString() != meta["key_hash"]))
                throw VException(QStringLiteral("the structure key does not fit"), VErr::Key);
            std::vector<FieldRow> stored;
            VSqliteStatement fr(d->writer, "SELECT tbl, pos, name, kind, maxlen, language, flags,"
                                           " method, target, delctl FROM vx_fields");
            while (fr.step()) {
                FieldRow r;
                r.tbl = QString::fromUtf8(fr.columnText(0));
                r.pos = int(fr.columnInt(1));
                r.name = QString::fromUtf8(fr.columnText(2));
                r.kind = QString::fromUtf8(fr.columnText(3));
                r.maxlen = int(fr.columnInt(4));
                r.language = QString::fromUtf8(fr.columnText(5));
                r.flags = int(fr.columnInt(6));
                r.method = QString::fromUtf8(fr.columnText(7));
                r.target = QString::fromUtf8(fr.columnText(8));
                r.delctl = int(fr.columnInt(9));
                stored.push_back(r);
            }
            std::vector<FieldRow> want = declared(tables_);
            const auto byKey = [](const FieldRow& a, const FieldRow& b) {
                return std::tie(a.tbl, a.pos) < std::tie(b.tbl, b.pos);
            };
            std::sort(stored.begin(), stored.end(), byKey);
            std::sort(want.begin(), want.end(), byKey);
            if (stored != want)
                throw VException(QStringLiteral("the file's tables and fields differ from the declared ones"),
                                 VErr::Schema);
            segmentSize = std::stoll(meta.count("segment_size") ? meta["segment_size"] : "0");
            rebuild = meta["fold_version"] != std::to_string(VTextFold::Version);
            if (meta["index_layout"] != indexLayout(tables_)) {
                // Made by an earlier version, or with another lookup order: the index's own
                // tables are made afresh.
                exec(d->writer, "BEGIN IMMEDIATE");
                exec(d->writer, "DROP TABLE IF EXISTS vx_segments");
                VSegmentStore::createSegmentsTable(d->writer);
                for (VBaseObject* t : tables_) {
                    VSegmentStore store(t->Name());
                    exec(d->writer, "DROP TABLE IF EXISTS " + store.idsTable());
                    store.createSchema(d->writer);
                    for (VField* f : t->Fields())
                        if (auto* v = dynamic_cast<VVarChar*>(f); v && v->IsIndexedByWords())
                            VWordIndex(t->Name(), f->Name()).createVocabulary(d->writer);
                }
                exec(d->writer, "INSERT OR REPLACE INTO vx_meta(key, value) VALUES('index_layout', '" +
                                    indexLayout(tables_) + "')");
                exec(d->writer, "COMMIT");
                rebuild = true;
            }
        }
        int chunk = int(std::clamp<int64_t>(segmentSize, 0, 1 << 30));
        if (chunk > 0)
            sqlite3_file_control(d->writer, "main", SQLITE_FCNTL_CHUNK_SIZE, &chunk);
        d->reader = openConnection(path, false);
        VSqliteStatement::configure(d->reader, cache);
        d->checkpointer.setPath(QFile::encodeName(path));
        // A file made now is filled first (an import): its lookups come later, its connections
        // when they are needed.
        d->pool = std::make_unique<VScanPool>(QFile::encodeName(path), std::min<int64_t>(cache, 1 << 18), 0,
                                              !create);
        d->alive = std::make_shared<int>(0);
        sqlite3_wal_hook(d->writer, &VCheckpointer::walHook, &d->checkpointer);

        for (VBaseObject* t : tables_) {
            Impl::TableInfo i;
            i.table = t;
            std::string cols = "\"RecID\"", params = "?1";
            int k = 1;
            for (VField* f : t->Fields()) {
                cols += ", " + q(f->Name());
                params += ", ?" + std::to_string(++k);
                if (auto* v = dynamic_cast<VVarChar*>(f); v && v->IsIndexedByWords()) {
                    i.words.emplace_back(v, std::make_unique<VWordIndex>(t->Name(), f->Name()));
                    i.wordPos.push_back(size_t(k - 2));
                }
            }
            auto cache = std::make_shared<VWordIndex::VocabularyCache>();
            for (auto& w : i.words)
                w.second->setVocabularyCache(cache);
            if (!i.words.empty()) {
                i.order = VRecordOrder(*t);
                i.store = std::make_unique<VSegmentStore>(t->Name());
            }
            i.insert = VSqliteStatement(d->writer, "INSERT INTO " + q(t->Name()) + "(" + cols +
                                                       ") VALUES(" + params + ")");
            d->infos.push_back(std::move(i));
        }
        if (rebuild) { // the folding rules or the index's layout changed: index everything afresh
            exec(d->writer, "BEGIN IMMEDIATE");
            for (Impl::TableInfo& i : d->infos)
                d->rebuildIndexes(i);
            exec(d->writer, "INSERT OR REPLACE INTO vx_meta(key, value) VALUES('fold_version', '" +
                                std::to_string(VTextFold::Version) + "')");
            exec(d->writer, "COMMIT");
        }
        d->dropRetired();
        // The segments' RecIDs, which the first lookup that checks every record needs, read
        // meanwhile in the background.
        std::vector<const VSegmentStore*> stores;
        for (const Impl::TableInfo& i : d->infos)
            if (i.store)
                stores.push_back(i.store.get());
        if (!stores.empty() && !create)
            d->pool->ahead([stores](sqlite3* c) {
                for (const VSegmentStore* store : stores)
                    for (const VSegmentStore::Segment& s : store->segments(c))
                        store->allIds(c, s.id);
            });
    } catch (const VException& e) {
        d->checkpointer.stop();
        d->pool.reset();
        if (d->writer)
            sqlite3_exec(d->writer, "ROLLBACK", nullptr, nullptr, nullptr);
        d->infos.clear();
        VSqliteStatement::closeConnection(d->reader);
        VSqliteStatement::closeConnection(d->writer);
        d->reader = d->writer = nullptr;
        if (create)
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
        setError(e.ErrorNumber, e.Message);
        return false;
    }
    path_ = path;
    engine().open.push_back(this);
    setError(0, {});
    return true;
}

void VDataBase::Close()
{
    if (!d->writer)
        return;
    d->checkpointer.stop();
    if (d->pool)
        d->pool->interrupt();
    d->pool.reset();
    byIndex_ = 0;
    d->alive.reset();
    if (d->txOpen)
        sqlite3_exec(d->writer, "ROLLBACK", nullptr, nullptr, nullptr);
    d->txOpen = false;
    d->dropRetired();
    d->clearPending();
    if (d->writeLock.heldByCaller())
        d->writeLock.release();
    d->infos.clear();
    VSqliteStatement::closeConnection(d->reader);
    VSqliteStatement::closeConnection(d->writer);
    d->reader = d->writer = nullptr;
    auto& open = engine().open;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

namespace {
void checkOpen(const VDataBase& db)
{
    if (!db.IsOpen())
        throw VException(QStringLiteral("The database is not open"), VErr::Closed);
}
} // namespace

namespace {

// The text of each column in the row read before, and its value: a text that repeats it (a
// book's name on every row of the book) shares the value instead of being converted again.
using LastTexts = std::vector<std::pair<std::string, QVariant>>;

// One row of a statement's columns.
VCursor::Row readRow(const VSqliteStatement& s, const std::vector<VCursor::Column>& columns,
                     LastTexts* last = nullptr)
{
    VCursor::Row row(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        if (s.columnIsNull(int(c)))
            continue;
        if (columns[c].type == VFieldType::ULong || columns[c].type == VFieldType::ObjectPtr) {
            row[c] = QVariant(qlonglong(s.columnInt(int(c))));
            continue;
        }
        const std::string_view t = s.columnText(int(c));
        if (last && (*last)[c].second.isValid() && (*last)[c].first == t) {
            row[c] = (*last)[c].second;
            continue;
        }
        row[c] = QString::fromUtf8(t.data(), qsizetype(t.size()));
        if (last) {
            (*last)[c].first.assign(t);
            (*last)[c].second = row[c];
        }
    }
    return row;
}

// The rows of a plan's records, in the order of `ids` (an empty row for a record gone).
std::vector<VCursor::Row> fetchRows(sqlite3* conn, const VQueryPlan& plan, const std::vector<int64_t>& ids)
{
    // Read in RecID order: the rows' pages come one after another. `place` holds the places in
    // `ids` by ascending RecID.
    std::vector<uint32_t> place(ids.size());
    for (size_t k = 0; k < place.size(); ++k)
        place[k] = uint32_t(k);
    std::sort(place.begin(), place.end(), [&](uint32_t a, uint32_t b) { return ids[a] < ids[b]; });
    std::vector<int64_t> ascending(ids.size());
    for (size_t k = 0; k < place.size(); ++k)
        ascending[k] = ids[place[k]];
    VSqliteStatement s = VSqliteStatement::kept(conn, plan.fetchSql);
    s.bindText(1, VSqlDialect::idList(ascending));
    std::vector<VCursor::Row> rows(ids.size());
    const int idColumn = int(plan.columns.size());
    LastTexts last(plan.columns.size());
    while (s.step()) {
        const int64_t id = s.columnInt(idColumn);
        auto at = std::lower_bound(ascending.begin(), ascending.end(), id);
        if (at == ascending.end() || *at != id)
            continue;
        VCursor::Row& row = rows[place[size_t(at - ascending.begin())]];
        row = readRow(s, plan.columns, &last);
        // The same record asked at several places (never by a lookup) has its row at each.
        while (++at != ascending.end() && *at == id)
            rows[place[size_t(at - ascending.begin())]] = row;
    }
    return rows;
}

} // namespace

std::unique_ptr<VCursor> VDataBase::SqlSelect(const QString& query)
{
    checkOpen(*this);
    try {
        ReadScope rs(*d, true);
        Impl::IndexAccess ia(*d, rs.conn);
        const VSqlDialect::Statement st = VSqlDialect::translate(query, *this, ia);
        if (st.kind != VSqlDialect::Kind::Select)
            throw VException(QStringLiteral("SqlSelect runs SELECT; \"%1\" goes to SqlExecute").arg(query),
                             VErr::Syntax);
        // A statement of the index's shape is answered from it, unless the thread holds the
        // transaction (its reads see what it has not committed).
        if (st.plan && rs.conn == d->reader) {
            const Impl::TableInfo& i = d->info(st.plan->tables[size_t(st.plan->driving)]);
            if (i.store) {
                if (std::shared_ptr<VIndexAnswer::Records> records =
                        VIndexAnswer::find(st, rs.conn, i.order, *i.store, *d->pool)) {
                    // The first page in this read's snapshot, the later ones each in its own.
                    auto plan = st.plan;
                    auto first = std::make_shared<sqlite3*>(rs.conn);
                    VCursor::Fetch fetch = [db = this, alive = std::weak_ptr<int>(d->alive), plan, records,
                                            first](int64_t from, size_t n) {
                        if (*first)
                            return fetchRows(*first, *plan, records->recIds(*first, from, n));
                        if (alive.expired())
                            return std::vector<VCursor::Row>();
                        ReadScope later(*db->d, false);
                        return fetchRows(later.conn, *plan, records->recIds(later.conn, from, n));
                    };
                    auto cursor = std::make_unique<VCursor>(st.plan->columns, records->count(), std::move(fetch));
                    *first = nullptr;
                    ++byIndex_;
                    setError(0, {});
                    return cursor;
                }
            }
        }
        VSqliteStatement s(rs.conn, st.sql);
        VSqlDialect::bindAll(s, st.binds, rs.conn);
        std::vector<VCursor::Row> rows;
        while (s.step())
            rows.push_back(readRow(s, st.columns));
        setError(0, {});
        return std::make_unique<VCursor>(st.columns, std::move(rows));
    } catch (const VException& e) {
        setError(e.ErrorNumber, e.Message);
        if (e.ErrorNumber >= VErr::Syntax)
            throw;
        return nullptr;
    }
}

int64_t VDataBase::SqlExecute(const QString& statement)
{
    checkOpen(*this);
    try {
        WriteScope ws(*d, true);
        Impl::IndexAccess ia(*d, d->writer);
        const VSqlDialect::Statement st = VSqlDialect::translate(statement, *this, ia);
        int64_t count = 0;
        if (st.kind == VSqlDialect::Kind::Select) {
            throw VException(QStringLiteral("SqlExecute runs DELETE and UPDATE; \"%1\" goes to SqlSelect")
                                 .arg(statement),
                             VErr::Syntax);
        } else if (st.kind == VSqlDialect::Kind::Update) {
            for (VField* f : st.setFields) {
                bool feedsFormula = false;
                for (VField* g : st.table->Fields()) {
                    if (!g->formula())
                        continue;
                    std::vector<QString> names;
                    g->formula()->fieldNames(names);
                    for (const QString& n : names)
                        feedsFormula |= n.compare(f->Name(), Qt::CaseInsensitive) == 0;
                }
                auto* v = dynamic_cast<VVarChar*>(f);
                if (f->IsMethod() || feedsFormula || (v && v->IsIndexedByWords()))
                    throw VException(QStringLiteral("UPDATE of %1.%2 is not offered (computed, feeding "
                                                    "a computed field or indexed by words)")
                                         .arg(st.table->Name(), f->Name()),
                                     VErr::Syntax);
            }
            VSqliteStatement s(d->writer, st.sql);
            VSqlDialect::bindAll(s, st.binds, d->writer);
            s.step();
            count = sqlite3_changes(d->writer);
            // The records whose place in the lookup order changed take their new places.
            const std::vector<VField*>& order = st.table->LookupOrder();
            if (count > 0 && std::any_of(st.setFields.begin(), st.setFields.end(), [&](VField* f) {
                    return std::find(order.begin(), order.end(), f) != order.end();
                }))
                d->collectGarbage(d->info(st.table), true);
        } else {
            // Deleting: first the records pointing to the doomed ones, deepest first.
            const std::string where = st.sql.empty() ? std::string() : " WHERE " + st.sql;
            std::vector<std::pair<VBaseObject*, std::string>> deletes;
            std::set<VBaseObject*> seen{st.table};
            const std::function<void(VBaseObject*, const std::string&)> cascade =
                [&](VBaseObject* target, const std::string& selector) {
                    for (VBaseObject* t : tables_) {
                        for (VField* f : t->Fields()) {
                            auto* p = dynamic_cast<VObjectPtr*>(f);
                            if (!p || p->Target() != target || seen.count(t))
                                continue;
                            seen.insert(t);
                            const std::string cond = q(t->Name()) + "." + q(f->Name()) + " IN (" + selector + ")";
                            cascade(t, "SELECT " + q(t->Name()) + ".\"RecID\" FROM " + q(t->Name()) +
                                           " WHERE " + cond);
                            deletes.emplace_back(t, "DELETE FROM " + q(t->Name()) + " WHERE " + cond);
                            seen.erase(t);
                        }
                    }
                };
            cascade(st.table, "SELECT " + q(st.table->Name()) + ".\"RecID\" FROM " +
                                  q(st.table->Name()) + where);
            deletes.emplace_back(st.table, "DELETE FROM " + q(st.table->Name()) + where);
            std::set<VBaseObject*> touched;
            for (const auto& [t, sql] : deletes) {
                VSqliteStatement s(d->writer, sql);
                VSqlDialect::bindAll(s, st.binds, d->writer);
                s.step();
                count = sqlite3_changes(d->writer);
                if (count > 0)
                    touched.insert(t);
            }
            for (VBaseObject* t : touched)
                d->collectGarbage(d->info(t));
        }
        ws.commit();
        setError(0, {});
        return count;
    } catch (const VException& e) {
        setError(e.ErrorNumber, e.Message);
        if (e.ErrorNumber >= VErr::Syntax)
            throw;
        return -1;
    }
}

uint32_t VDataBase::addRecord(VBaseObject* t)
{
    checkOpen(*this);
    WriteScope ws(*d, false);
    Impl::TableInfo& i = d->info(t);
    const std::vector<VField*>& fields = t->Fields();
    const int64_t id = d->takeRecId(i);
    // The fields' UTF-8, bound without a copy (it stays alive until the insert has run); the
    // computed fields are worked out from it, in the order of the fields.
    thread_local std::vector<std::string_view> texts;
    thread_local std::vector<QByteArray> converted; // of the fields that keep no UTF-8 themselves
    thread_local std::string computed;
    texts.assign(fields.size(), std::string_view());
    converted.resize(fields.size());
    const auto textOf = [&](size_t k) {
        VField* f = fields[k];
        if (f->IsNull())
            texts[k] = {};
        else if (f->Type() == VFieldType::VarChar)
            texts[k] = static_cast<VVarChar*>(f)->Utf8();
        else if (f->Type() == VFieldType::DateTime) {
            converted[k] = f->GetString().toUtf8();
            texts[k] = std::string_view(converted[k].constData(), size_t(converted[k].size()));
        }
    };
    for (size_t k = 0; k < fields.size(); ++k)
        if (!fields[k]->formula())
            textOf(k);
    for (size_t k = 0; k < fields.size(); ++k) {
        VField* f = fields[k];
        if (!f->formula())
            continue;
        computed.clear();
        f->formula()->evaluateUtf8(*t, texts, computed);
        if (f->Type() == VFieldType::VarChar)
            static_cast<VVarChar*>(f)->SetUtf8(computed);
        else
            f->SetString(QString::fromUtf8(computed.data(), qsizetype(computed.size())));
        textOf(k);
    }
    i.insert.bindInt(1, id);
    for (size_t k = 0; k < fields.size(); ++k) {
        VField* f = fields[k];
        const int col = int(k) + 2;
        if (f->IsNull()) {
            i.insert.bindNull(col);
            continue;
        }
        switch (f->Type()) {
        case VFieldType::VarChar:
        case VFieldType::DateTime:
            i.insert.bindStaticText(col, texts[k]);
            break;
        case VFieldType::ULong:
            i.insert.bindInt(col, static_cast<VULong*>(f)->Value());
            break;
        case VFieldType::ObjectPtr:
            if (static_cast<VULong*>(f)->Value() == 0)
                i.insert.bindNull(col);
            else
                i.insert.bindInt(col, static_cast<VULong*>(f)->Value());
            break;
        }
    }
    try {
        i.insert.step();
    } catch (...) {
        i.insert.reset();
        throw;
    }
    i.insert.reset();
    ++i.nextId;
    if (!i.words.empty()) {
        for (size_t w = 0; w < i.words.size(); ++w) {
            if (!i.words[w].first->IsNull())
                i.words[w].second->add(id, texts[i.wordPos[w]]);
        }
        Impl::addKey(i, id, fields, texts);
        if (i.n == 0)
            i.lo = id;
        i.hi = id;
        if (++i.n >= MaxPendingRecords && d->txOpen)
            d->flushPending();
    }
    ws.commit();
    setError(0, {});
    return uint32_t(id);
}

int64_t VDataBase::recordCount(VBaseObject* t)
{
    checkOpen(*this);
    ReadScope rs(*d, false);
    VSqliteStatement s(rs.conn, "SELECT count(*) FROM " + q(t->Name()));
    s.step();
    return s.columnInt(0);
}

void VDataBase::Flush()
{
    checkOpen(*this);
    if (d->writeLock.heldByCaller() && d->txOpen)
        d->flushPending();
    else if (!d->writeLock.held())
        d->checkpointer.request();
}

void VDataBase::BeginTransaction()
{
    checkOpen(*this);
    if (d->writeLock.heldByCaller())
        throw VException(QStringLiteral("A transaction is open already"), VErr::Transaction);
    d->writeLock.acquire();
    if (!IsOpen()) { // closed while waiting
        d->writeLock.release();
        checkOpen(*this);
    }
    try {
        exec(d->writer, "BEGIN IMMEDIATE");
    } catch (...) {
        d->writeLock.release();
        throw;
    }
    d->txOpen = true;
}

void VDataBase::Commit()
{
    if (!d->writeLock.heldByCaller() || !d->txOpen) {
        if (d->writeLock.heldByCaller())
            d->writeLock.release();
        checkOpen(*this);
        throw VException(QStringLiteral("Commit without an open transaction"), VErr::Transaction);
    }
    try {
        d->flushPending();
        exec(d->writer, "COMMIT");
    } catch (...) {
        sqlite3_exec(d->writer, "ROLLBACK", nullptr, nullptr, nullptr);
        d->clearPending();
        d->txOpen = false;
        d->writeLock.release();
        throw;
    }
    d->txOpen = false;
    d->writeLock.release();
}

void VDataBase::Rollback()
{
    if (!d->writeLock.heldByCaller())
        return;
    if (d->txOpen && d->writer) {
        sqlite3_exec(d->writer, "ROLLBACK", nullptr, nullptr, nullptr);
        d->clearPending();
    }
    d->txOpen = false;
    d->writeLock.release();
}

bool VDataBase::InTransaction() const { return d->writeLock.heldByCaller() && d->txOpen; }
