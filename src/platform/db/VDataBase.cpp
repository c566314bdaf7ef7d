#include "VDataBase.h"

#include "VBaseObject.h"
#include "VCursor.h"
#include "VException.h"
#include "VField.h"
#include "VObjectPtr.h"
#include "VQueryPlan.h"
#include "VSqlDialect.h"
#include "VSqliteStatement.h"
#include "VTableCache.h"
#include "VTextFold.h"
#include "VWordIndex.h"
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
#include <mutex>
#include <thread>
#include <map>
#include <set>
#include <sqlite3.h>

namespace {

// A transaction writes its pending postings as a segment of their own at this many records.
constexpr int64_t MaxPendingRecords = 1 << 20;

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
        int64_t lo = 0, hi = 0, n = 0; // the pending segment
        // The next RecID (0: to be read). RecIDs are never reused: the next one is kept in
        // vx_meta, so deleting the last records does not give their ids out again.
        int64_t nextId = 0;
        bool nextIdDirty = false;
        bool changed = false; // records added, changed or deleted: the generation goes up
    };

    sqlite3* writer = nullptr;
    sqlite3* reader = nullptr;
    std::vector<TableInfo> infos;

    CriticalSection writeLock;
    bool lockHeld = false;
    Thread* lockOwner = nullptr;
    bool txOpen = false; // an explicit transaction (of the lock's owner)

    // Checkpoints (copying committed pages from the WAL into the file) run on a thread of their
    // own with a connection of their own: after a big transaction nobody waits for the copy.
    std::thread checkpointer;
    std::mutex cpMutex;
    std::condition_variable cpWake;
    bool cpRequested = false, cpStop = false;
    QByteArray cpPath;

    void requestCheckpoint()
    {
        {
            std::lock_guard lock(cpMutex);
            cpRequested = true;
        }
        if (!checkpointer.joinable())
            checkpointer = std::thread([this] { runCheckpoints(); });
        cpWake.notify_one();
    }
    void runCheckpoints()
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(cpPath.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            return;
        }
        // A connection knows the file is in WAL mode only once it has read it: until then a
        // checkpoint does nothing.
        sqlite3_exec(db, "PRAGMA journal_mode", nullptr, nullptr, nullptr);
        std::unique_lock lock(cpMutex);
        for (;;) {
            cpWake.wait(lock, [this] { return cpRequested || cpStop; });
            if (cpStop)
                break;
            cpRequested = false;
            lock.unlock();
            int log = 0, copied = 0;
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
            lock.lock();
            // With all of the WAL copied, it is emptied as soon as no read or write is under way
            // (tried every 100 ms for a while): until then every read of a page it holds goes to
            // the WAL file instead of the database file.
            for (int tries = 0; log > 0 && copied == log && tries < 50 && !cpStop && !cpRequested; ++tries) {
                lock.unlock();
                const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
                lock.lock();
                if (rc != SQLITE_BUSY)
                    break;
                cpWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return cpRequested || cpStop; });
            }
        }
        lock.unlock();
        sqlite3_close_v2(db);
    }
    void stopCheckpoints()
    {
        if (!checkpointer.joinable())
            return;
        {
            std::lock_guard lock(cpMutex);
            cpStop = true;
        }
        cpWake.notify_one();
        checkpointer.join();
        cpStop = cpRequested = false;
    }
    // After each commit of the writing connection: a WAL of 1000 pages or more is copied.
    static int walHook(void* self, sqlite3*, const char*, int pages)
    {
        if (pages >= 1000)
            static_cast<Impl*>(self)->requestCheckpoint();
        return SQLITE_OK;
    }

    bool ownsLock() const { return lockHeld && lockOwner == Thread::current(); }
    void acquire()
    {
        writeLock.Enter();
        lockHeld = true;
        lockOwner = Thread::current();
    }
    void release()
    {
        lockHeld = false;
        lockOwner = nullptr;
        writeLock.Leave();
    }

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
            i.changed = false;
            for (auto& w : i.words)
                w.second->clearPending();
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

    int64_t newSegment(const TableInfo& i, int64_t lo, int64_t hi, int64_t n)
    {
        VSqliteStatement s(writer, "INSERT INTO vx_segments(tbl, lo, hi, n) VALUES(?1, ?2, ?3, ?4)");
        s.bindText(1, i.table->Name().toStdString());
        s.bindInt(2, lo);
        s.bindInt(3, hi);
        s.bindInt(4, n);
        s.step();
        return sqlite3_last_insert_rowid(writer);
    }

    // Writes the pending postings of a table's word indexes as segment `seg`, and their words to
    // the table's vocabulary once.
    void writeSegment(TableInfo& i, int64_t seg)
    {
        std::vector<std::string> all, words;
        for (auto& w : i.words) {
            words.clear();
            w.second->writePending(writer, seg, words);
            std::vector<std::string> merged;
            merged.reserve(all.size() + words.size());
            std::set_union(std::make_move_iterator(all.begin()), std::make_move_iterator(all.end()),
                           std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()),
                           std::back_inserter(merged));
            all.swap(merged);
        }
        if (!i.words.empty())
            i.words.front().second->addToVocabulary(writer, all);
    }

    // Writes the pending postings of every table as new segments (inside the open transaction).
    void flushPending()
    {
        for (TableInfo& i : infos) {
            if (i.changed) {
                VSqliteStatement s(writer, "INSERT INTO vx_meta(key, value) VALUES(?1, 1) "
                                           "ON CONFLICT(key) DO UPDATE SET value = value + 1");
                s.bindText(1, VTableCache::generationKey(i.table));
                s.step();
                i.changed = false;
            }
            if (i.nextIdDirty) {
                VSqliteStatement s(writer, "INSERT OR REPLACE INTO vx_meta(key, value) VALUES(?1, ?2)");
                s.bindText(1, "next_id:" + i.table->Name().toStdString());
                s.bindInt(2, i.nextId);
                s.step();
                i.nextIdDirty = false;
            }
            if (i.n == 0)
                continue;
            writeSegment(i, newSegment(i, i.lo, i.hi, i.n));
            i.n = 0;
        }
    }

    // Indexes the records of [lo, hi] afresh as segment `seg`; returns their number.
    int64_t indexRange(TableInfo& i, int64_t seg, int64_t lo, int64_t hi)
    {
        std::string cols;
        for (auto& w : i.words)
            cols += ", " + q(w.first->Name());
        VSqliteStatement s(writer, "SELECT \"RecID\"" + cols + " FROM " + q(i.table->Name()) +
                                       " WHERE \"RecID\" BETWEEN ?1 AND ?2 ORDER BY \"RecID\"");
        s.bindInt(1, lo);
        s.bindInt(2, hi);
        int64_t n = 0;
        while (s.step()) {
            ++n;
            for (size_t k = 0; k < i.words.size(); ++k)
                if (!s.columnIsNull(int(k) + 1))
                    i.words[k].second->add(s.columnInt(0), s.columnText(int(k) + 1));
        }
        writeSegment(i, seg);
        return n;
    }

    // After records of the table were deleted: drops the segments that lost all their records
    // and rebuilds those that lost more than half.
    void collectGarbage(TableInfo& i)
    {
        if (i.words.empty())
            return;
        struct Seg {
            int64_t id, lo, hi, n;
        };
        std::vector<Seg> segs;
        {
            VSqliteStatement s(writer, "SELECT id, lo, hi, n FROM vx_segments WHERE tbl = ?1");
            s.bindText(1, i.table->Name().toStdString());
            while (s.step())
                segs.push_back({s.columnInt(0), s.columnInt(1), s.columnInt(2), s.columnInt(3)});
        }
        VSqliteStatement live(writer, "SELECT count(*) FROM " + q(i.table->Name()) +
                                          " WHERE \"RecID\" BETWEEN ?1 AND ?2");
        size_t kept = 0;
        for (const Seg& g : segs) {
            live.bindInt(1, g.lo);
            live.bindInt(2, g.hi);
            live.step();
            const int64_t n = live.columnInt(0);
            live.reset();
            if (n * 2 >= g.n) {
                ++kept;
                continue;
            }
            for (auto& w : i.words)
                w.second->dropSegment(writer, g.id);
            if (n == 0) {
                VSqliteStatement del(writer, "DELETE FROM vx_segments WHERE id = ?1");
                del.bindInt(1, g.id);
                del.step();
            } else {
                ++kept;
                indexRange(i, g.id, g.lo, g.hi);
                VSqliteStatement upd(writer, "UPDATE vx_segments SET n = ?2 WHERE id = ?1");
                upd.bindInt(1, g.id);
                upd.bindInt(2, n);
                upd.step();
            }
        }
        if (kept == 0)
            i.words.front().second->clearVocabulary(writer);
    }

    // Indexes a whole table afresh (after a change of the folding rules).
    void rebuildIndexes(TableInfo& i)
    {
        if (i.words.empty())
            return;
        for (auto& w : i.words) {
            exec(writer, "DELETE FROM " + w.second->postTable());
            w.second->clearVocabulary(writer);
        }
        VSqliteStatement del(writer, "DELETE FROM vx_segments WHERE tbl = ?1");
        del.bindText(1, i.table->Name().toStdString());
        del.step();
        VSqliteStatement range(writer, "SELECT min(\"RecID\"), max(\"RecID\"), count(*) FROM " +
                                           q(i.table->Name()));
        range.step();
        if (range.columnInt(2) == 0)
            return;
        const int64_t seg = newSegment(i, range.columnInt(0), range.columnInt(1), range.columnInt(2));
        indexRange(i, seg, range.columnInt(0), range.columnInt(1));
    }

    // Word-indexed conditions of a statement, answered on one connection.
    struct IndexAccess : VSqlDialect::Index {
        Impl& d;
        sqlite3* conn;
        IndexAccess(Impl& d, sqlite3* conn) : d(d), conn(conn) {}
        VWordIndex::Candidates words(VVarChar* f, std::string_view term, bool equal) override
        {
            VWordIndex* w = d.wordIndex(f);
            return w ? w->words(conn, term, equal) : VWordIndex::Candidates();
        }
        VWordIndex::Candidates like(VVarChar* f, const QString& pattern) override
        {
            VWordIndex* w = d.wordIndex(f);
            return w ? w->like(conn, pattern, conn == d.reader) : VWordIndex::Candidates();
        }
    };

    // Tables in memory for the queries answered from there (VQueryPlan): the latest cache of each
    // table, built by a thread of its own with a connection of its own while the asking thread
    // waits, yielding. A cursor reads its later pages only while `alive` (the database open).
    struct Need {
        const VBaseObject* table;
        std::vector<int> texts;
        std::string order;
    };
    std::mutex cacheMutex;
    std::map<const VBaseObject*, std::shared_ptr<const VTableCache>> caches;
    std::thread builder;
    std::atomic<bool> building{false}, stopBuilding{false};
    std::mutex builderMutex; // guards builderDb, the builder's connection while it is open
    sqlite3* builderDb = nullptr;
    std::shared_ptr<int> alive;

    int64_t unbuildableAt(const VBaseObject* t)
    {
        std::lock_guard lock(cacheMutex);
        const auto it = unbuildable.find(t);
        return it == unbuildable.end() ? -2 : it->second;
    }
    std::shared_ptr<const VTableCache> cacheOf(const VBaseObject* t)
    {
        std::lock_guard lock(cacheMutex);
        const auto it = caches.find(t);
        return it == caches.end() ? nullptr : it->second;
    }
    // A thread waiting for the build sleeps a few milliseconds between its yields (woken at
    // once when the build ends), so that the wait costs no processor time.
    std::mutex builtMutex;
    std::condition_variable built;
    void waitForBuilder()
    {
        platform::waitUntil([this] {
            if (building && Thread::current()) {
                std::unique_lock lock(builtMutex);
                built.wait_for(lock, std::chrono::milliseconds(5), [this] { return !building.load(); });
            }
            return !building.load();
        });
        if (builder.joinable())
            builder.join();
    }
    // Tables whose copy could not be built, with the generation they were at: their queries go
    // to SQLite until they change.
    std::map<const VBaseObject*, int64_t> unbuildable;
    // Builds the copies `needs` asks for; `wait`: the calling thread waits for them, yielding.
    void buildCaches(const std::vector<Need>& needs, bool wait = true)
    {
        waitForBuilder();
        building = true;
        builder = std::thread([this, needs, path = cpPath] {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                nullptr) == SQLITE_OK) {
                {
                    std::lock_guard lock(builderMutex);
                    builderDb = db;
                }
                for (const Need& need : needs) {
                    if (stopBuilding)
                        break;
                    try {
                        auto c = VTableCache::build(db, need.table, cacheOf(need.table), need.texts,
                                                    {need.order});
                        std::lock_guard lock(cacheMutex);
                        caches[need.table] = std::move(c);
                    } catch (const std::exception& e) {
                        if (stopBuilding)
                            break;
                        // A table that cannot be read leaves its queries to SQLite until it
                        // changes; said once.
                        int64_t generation = -1;
                        try {
                            generation = VTableCache::generation(db, need.table);
                        } catch (...) {
                        }
                        platform::console(QStringLiteral("The lookups of table %1 go to SQLite: its copy in memory "
                                                         "could not be made (%2)")
                                              .arg(need.table->Name(), QString::fromUtf8(e.what())));
                        std::lock_guard lock(cacheMutex);
                        unbuildable[need.table] = generation;
                    }
                }
            }
            {
                std::lock_guard lock(builderMutex);
                builderDb = nullptr;
            }
            sqlite3_close_v2(db);
            {
                std::lock_guard lock(builtMutex);
                building = false;
            }
            built.notify_all();
            // Wakes a wait on the main thread, which sleeps until an event comes.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
        });
        if (wait)
            waitForBuilder();
    }
    // Stops a build under way (its reading is interrupted) and forgets every cache: before the
    // database closes or a table goes, since the builder reads the tables' fields.
    void dropCaches()
    {
        stopBuilding = true;
        {
            std::lock_guard lock(builderMutex);
            if (builderDb)
                sqlite3_interrupt(builderDb);
        }
        if (builder.joinable())
            builder.join();
        stopBuilding = false;
        building = false;
        std::lock_guard lock(cacheMutex);
        caches.clear();
        unbuildable.clear();
    }

    // The plan answered from the caches, with its first page read on `conn`; nullptr, with what
    // is missing in `missing`, when a cache is not there or not of the generation `conn` sees.
    // `stale`: some table has no copy of the generation `conn` sees.
    std::unique_ptr<VCursor> fromMemory(VDataBase& owner, sqlite3* conn,
                                        const std::shared_ptr<VQueryPlan>& plan,
                                        std::vector<Need>& missing, bool& stale);
};

namespace {

// A write: waits for the write lock unless the calling thread holds it, and runs as a transaction
// of its own unless the caller's transaction is open (then, when `savepoint`, as a savepoint in
// it, so that a failing statement of several steps leaves nothing behind).
class WriteScope {
public:
    WriteScope(VDataBase::Impl& d, bool savepoint) : d_(d)
    {
        if (!d_.ownsLock()) {
            d_.acquire();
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
                d_.release();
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
            }
        }
        if (acquired_)
            d_.release();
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
        if (d.ownsLock()) {
            if (needIndexes)
                d.flushPending();
            conn = d.writer;
        } else {
            conn = d.reader;
            exec(conn, "BEGIN");
            began_ = true;
        }
    }
    ~ReadScope()
    {
        if (began_)
            sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3* conn = nullptr;

private:
    bool began_ = false;
};

void bindAll(VSqliteStatement& s, const std::vector<VSqlDialect::Bind>& binds)
{
    for (size_t i = 0; i < binds.size(); ++i) {
        if (binds[i].isIdList)
            s.bindText(int(i) + 1, VSqlDialect::idList(binds[i].ids));
        else if (binds[i].isText)
            s.bindText(int(i) + 1, binds[i].text);
        else
            s.bindInt(int(i) + 1, binds[i].number);
    }
}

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
    d->dropCaches();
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
                 " PRIMARY KEY(tbl, pos)) WITHOUT ROWID;"
                 "CREATE TABLE vx_segments(id INTEGER PRIMARY KEY, tbl TEXT NOT NULL, lo INTEGER,"
                 " hi INTEGER, n INTEGER);");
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
                for (VField* f : t->Fields())
                    if (auto* v = dynamic_cast<VVarChar*>(f); v && v->IsIndexedByWords())
                        VWordIndex(t->Name(), f->Name()).createSchema(d->writer);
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
            VSqliteStatement uv(d->writer, "PRAGMA user_version");
            uv.step();
            if (uv.columnInt(0) != schemaVersion_)
                throw VException(QStringLiteral("schema version %1, expected %2")
                                     .arg(uv.columnInt(0))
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
        }
        int chunk = int(std::clamp<int64_t>(segmentSize, 0, 1 << 30));
        if (chunk > 0)
            sqlite3_file_control(d->writer, "main", SQLITE_FCNTL_CHUNK_SIZE, &chunk);
        d->reader = openConnection(path, false);
        VSqliteStatement::configure(d->reader, cache);
        d->cpPath = QFile::encodeName(path);
        d->alive = std::make_shared<int>(0);
        sqlite3_wal_hook(d->writer, &Impl::walHook, d.get());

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
            i.insert = VSqliteStatement(d->writer, "INSERT INTO " + q(t->Name()) + "(" + cols +
                                                       ") VALUES(" + params + ")");
            d->infos.push_back(std::move(i));
        }
        if (rebuild) { // the folding rules changed: index everything afresh
            exec(d->writer, "BEGIN IMMEDIATE");
            for (Impl::TableInfo& i : d->infos)
                d->rebuildIndexes(i);
            exec(d->writer, "INSERT OR REPLACE INTO vx_meta(key, value) VALUES('fold_version', '" +
                                std::to_string(VTextFold::Version) + "')");
            exec(d->writer, "COMMIT");
        }
    } catch (const VException& e) {
        d->stopCheckpoints();
        if (d->writer)
            sqlite3_exec(d->writer, "ROLLBACK", nullptr, nullptr, nullptr);
        d->infos.clear();
        sqlite3_close_v2(d->reader);
        sqlite3_close_v2(d->writer);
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
    d->stopCheckpoints();
    d->dropCaches();
    fromMemory_ = 0;
    d->alive.reset();
    if (d->txOpen)
        sqlite3_exec(d->writer, "ROLLBACK", nullptr, nullptr, nullptr);
    d->txOpen = false;
    d->clearPending();
    if (d->ownsLock())
        d->release();
    d->infos.clear();
    sqlite3_close_v2(d->reader);
    sqlite3_close_v2(d->writer);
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

// One row of a statement's columns.
VCursor::Row readRow(const VSqliteStatement& s, const std::vector<VCursor::Column>& columns)
{
    VCursor::Row row(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        if (s.columnIsNull(int(c)))
            continue;
        if (columns[c].type == VFieldType::ULong || columns[c].type == VFieldType::ObjectPtr)
            row[c] = QVariant(qlonglong(s.columnInt(int(c))));
        else {
            const std::string_view t = s.columnText(int(c));
            row[c] = QString::fromUtf8(t.data(), qsizetype(t.size()));
        }
    }
    return row;
}

// The rows of a plan's records, in the order of `ids` (an empty row for a record gone).
std::vector<VCursor::Row> fetchRows(sqlite3* conn, const VQueryPlan& plan, const std::vector<int64_t>& ids)
{
    VSqliteStatement s(conn, plan.fetchSql);
    s.bindText(1, VSqlDialect::idList(ids));
    std::map<int64_t, VCursor::Row> byId;
    const int idColumn = int(plan.columns.size());
    while (s.step())
        byId[s.columnInt(idColumn)] = readRow(s, plan.columns);
    std::vector<VCursor::Row> rows(ids.size());
    for (size_t k = 0; k < ids.size(); ++k)
        if (auto it = byId.find(ids[k]); it != byId.end())
            rows[k] = std::move(it->second);
    return rows;
}

} // namespace

std::unique_ptr<VCursor> VDataBase::Impl::fromMemory(VDataBase& owner, sqlite3* conn,
                                                     const std::shared_ptr<VQueryPlan>& plan,
                                                     std::vector<Need>& missing, bool& stale)
{
    // The selected columns come from the caches too, unless one is a date.
    const bool readable = plan->rowsFromCaches();
    auto held = std::make_shared<std::vector<std::shared_ptr<const VTableCache>>>();
    std::vector<const VTableCache*> scopes;
    for (size_t k = 0; k < plan->tables.size(); ++k) {
        const VBaseObject* t = plan->tables[k];
        Need need{t, {}, {}};
        if (int(k) == plan->driving) {
            need.texts = plan->textColumns();
            need.order = plan->orderName();
        }
        if (readable)
            for (int c : plan->selectedTexts(int(k)))
                if (std::find(need.texts.begin(), need.texts.end(), c) == need.texts.end())
                    need.texts.push_back(c);
        auto c = cacheOf(t);
        const int64_t generation = VTableCache::generation(conn, t);
        if (unbuildableAt(t) == generation) {
            missing.clear();
            return nullptr; // to SQLite, nothing missing
        }
        if (!c || c->Generation() != generation || !c->has(need.texts, need.order)) {
            stale = stale || !c || c->Generation() != generation;
            missing.push_back(std::move(need));
            continue;
        }
        scopes.push_back(c.get());
        held->push_back(std::move(c));
    }
    if (!missing.empty())
        return nullptr;
    std::vector<int64_t> ids = plan->run(scopes);
    const std::vector<int64_t> firstIds(ids.begin(), ids.begin() + qsizetype(std::min(ids.size(), VCursor::PageSize)));
    VCursor::Fetch fetch;
    std::vector<VCursor::Row> page;
    if (readable) {
        // Every page from the same copy: the cursor is a snapshot of the query's moment.
        page = plan->rows(scopes, firstIds);
        fetch = [held, scopes, plan](const std::vector<int64_t>& some) { return plan->rows(scopes, some); };
    } else {
        page = fetchRows(conn, *plan, firstIds);
        fetch = [db = &owner, alive = std::weak_ptr<int>(alive), plan](const std::vector<int64_t>& some) {
            if (alive.expired())
                return std::vector<VCursor::Row>();
            ReadScope rs(*db->d, false);
            return fetchRows(rs.conn, *plan, some);
        };
    }
    return std::make_unique<VCursor>(plan->columns, std::move(ids), std::move(page), std::move(fetch));
}

std::unique_ptr<VCursor> VDataBase::SqlSelect(const QString& query)
{
    checkOpen(*this);
    try {
        // A statement the caches can answer is answered there; when they are missing or behind,
        // they are built (the thread waits, yielding) and the statement runs again. The first
        // such statement after opening or a change, when the word index finds its records
        // without a scan, is answered by SQLite at once while the copy is made beside it; one
        // that comes during a build waits for it. After three tries, or for any other
        // statement, SQLite answers.
        for (int attempt = 0;; ++attempt) {
            std::vector<Impl::Need> missing;
            bool stale = false, waitForBuild = false;
            std::unique_ptr<VCursor> answered;
            {
                ReadScope rs(*d, true);
                Impl::IndexAccess ia(*d, rs.conn);
                const VSqlDialect::Statement st = VSqlDialect::translate(query, *this, ia);
                if (st.kind != VSqlDialect::Kind::Select)
                    throw VException(QStringLiteral("SqlSelect runs SELECT; \"%1\" goes to SqlExecute").arg(query),
                                     VErr::Syntax);
                bool answerNow = false;
                if (st.plan && rs.conn == d->reader && attempt < 3) {
                    if (auto cursor = d->fromMemory(*this, rs.conn, st.plan, missing, stale)) {
                        ++fromMemory_;
                        setError(0, {});
                        return cursor;
                    }
                    waitForBuild = !missing.empty() && d->building;
                    answerNow = !missing.empty() && !waitForBuild && stale && st.plan->indexed();
                }
                if (missing.empty() || answerNow) {
                    VSqliteStatement s(rs.conn, st.sql);
                    bindAll(s, st.binds);
                    std::vector<VCursor::Row> rows;
                    while (s.step())
                        rows.push_back(readRow(s, st.columns));
                    answered = std::make_unique<VCursor>(st.columns, std::move(rows));
                }
            }
            if (answered) {
                if (!missing.empty())
                    d->buildCaches(missing, false);
                setError(0, {});
                return answered;
            }
            if (waitForBuild)
                d->waitForBuilder();
            else
                d->buildCaches(missing);
            if (!IsOpen()) { // closed while this thread waited
                setError(VErr::Closed, QStringLiteral("The database was closed during the query"));
                return nullptr;
            }
        }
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
            bindAll(s, st.binds);
            s.step();
            count = sqlite3_changes(d->writer);
            if (count > 0)
                d->info(st.table).changed = true;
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
                bindAll(s, st.binds);
                s.step();
                count = sqlite3_changes(d->writer);
                if (count > 0)
                    touched.insert(t);
            }
            for (VBaseObject* t : touched) {
                d->info(t).changed = true;
                d->collectGarbage(d->info(t));
            }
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
    i.changed = true;
    if (!i.words.empty()) {
        for (size_t w = 0; w < i.words.size(); ++w) {
            if (!i.words[w].first->IsNull())
                i.words[w].second->add(id, texts[i.wordPos[w]]);
        }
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
    if (d->ownsLock() && d->txOpen)
        d->flushPending();
    else if (!d->lockHeld)
        d->requestCheckpoint();
}

void VDataBase::BeginTransaction()
{
    checkOpen(*this);
    if (d->ownsLock())
        throw VException(QStringLiteral("A transaction is open already"), VErr::Transaction);
    d->acquire();
    if (!IsOpen()) { // closed while waiting
        d->release();
        checkOpen(*this);
    }
    try {
        exec(d->writer, "BEGIN IMMEDIATE");
    } catch (...) {
        d->release();
        throw;
    }
    d->txOpen = true;
}

void VDataBase::Commit()
{
    if (!d->ownsLock() || !d->txOpen) {
        if (d->ownsLock())
            d->release();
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
        d->release();
        throw;
    }
    d->txOpen = false;
    d->release();
}

void VDataBase::Rollback()
{
    if (!d->ownsLock())
        return;
    if (d->txOpen && d->writer) {
        sqlite3_exec(d->writer, "ROLLBACK", nullptr, nullptr, nullptr);
        d->clearPending();
    }
    d->txOpen = false;
    d->release();
}

bool VDataBase::InTransaction() const { return d->ownsLock() && d->txOpen; }
