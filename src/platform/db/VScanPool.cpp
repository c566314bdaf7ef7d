#include "VScanPool.h"

#include "VSqliteStatement.h"

#include <algorithm>
#include <span>
#include <sqlite3.h>
#include <utility>

namespace {

// Below this many records (or RecIDs of a range) a call runs on the calling thread alone: waking
// the workers would cost more than it saves.
constexpr size_t SmallJob = 4096;
// The pieces of a call per thread: enough that a thread which gets less of the processors than the
// others leaves its share to them, few enough that a piece's start costs nothing beside its reads.
constexpr size_t PiecesPerThread = 8;
// The RecIDs a piece makes room for at its start (at most one per record it reads).
constexpr size_t MostReserved = size_t(1) << 16;
// The RecIDs of a cache line of marks: where the pieces of a call that marks start, so that no two
// threads write to one line.
constexpr uint64_t MarkAlign = 512;
// The widest RecID range marked (a bit map of 16 MB).
constexpr uint64_t MaxMarkSpan = uint64_t(1) << 27;
// The virtual machine instructions between two looks at the stop flag.
constexpr int ProgressSteps = 1000;

} // namespace

// One call of filter, shared by the threads that take its pieces.
struct VScanPool::Job {
    std::string sql;
    const std::vector<VSqlDialect::Bind>* binds = nullptr;
    const std::vector<int64_t>* ids = nullptr; // slices of these, or else RecID ranges
    int64_t lo = 0;                            // the ranges' whole: lo ... lo + span - 1
    uint64_t span = 0;
    size_t pieces = 1;
    std::atomic<size_t> next{0};             // the next piece to take
    std::vector<std::vector<int64_t>> found; // per piece; or else
    Marks* marks = nullptr;                  // the bits set, pieces starting on a cache line
    std::atomic<size_t> marked{0};
    std::exception_ptr error;                // the first failure (under mutex_)
};

VScanPool::VScanPool(QByteArray path, int64_t cacheBytes, int threads, bool openAhead)
    : path_(std::move(path)), cacheBytes_(cacheBytes), openAhead_(openAhead)
{
    if (threads <= 0)
        threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    conns_.assign(size_t(threads), nullptr);
    try {
        for (size_t slot = 1; slot < conns_.size(); ++slot)
            workers_.emplace_back([this, slot] { work(slot); });
    } catch (...) {
        // Fewer threads than asked: the calls are cut for the ones there are.
        std::lock_guard l(connMutex_);
        conns_.resize(workers_.size() + 1);
    }
}

VScanPool::~VScanPool()
{
    std::lock_guard call(callMutex_);
    {
        std::lock_guard l(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_)
        t.join();
    std::lock_guard l(connMutex_);
    for (sqlite3*& db : conns_)
        sqlite3_close_v2(std::exchange(db, nullptr));
}

int VScanPool::progress(void* stop)
{
    return static_cast<std::atomic<bool>*>(stop)->load(std::memory_order_relaxed) ? 1 : 0;
}

sqlite3* VScanPool::open()
{
    sqlite3* db = VSqliteStatement::openConnection(path_, SQLITE_OPEN_READONLY);
    try {
        VSqliteStatement::configure(db, cacheBytes_);
        // The schema, read now rather than by the first statement of a call.
        VSqliteStatement::exec(db, "SELECT 1 FROM sqlite_schema LIMIT 0");
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    // sqlite3_interrupt alone misses a statement that starts just after it: the flag is looked at
    // all along the statement instead.
    sqlite3_progress_handler(db, ProgressSteps, &VScanPool::progress, &stop_);
    return db;
}

sqlite3* VScanPool::connection(size_t slot)
{
    {
        std::lock_guard l(connMutex_);
        if (conns_[slot])
            return conns_[slot];
    }
    // Opened outside the lock: the threads open theirs side by side. Slot 0 may be opened by the
    // calling thread and a worker at once; the first one kept.
    sqlite3* db = open();
    std::lock_guard l(connMutex_);
    if (conns_[slot]) {
        sqlite3_close_v2(db);
        return conns_[slot];
    }
    return conns_[slot] = db;
}

void VScanPool::interrupt()
{
    interrupted_ = true;
    stop_ = true;
    std::lock_guard l(connMutex_);
    for (sqlite3* db : conns_)
        if (db)
            sqlite3_interrupt(db);
}

void VScanPool::ahead(std::function<void(sqlite3*)> task)
{
    if (workers_.empty())
        return;
    {
        std::lock_guard l(mutex_);
        ahead_ = std::move(task);
    }
    wake_.notify_one();
}

void VScanPool::runPieces(size_t slot, Job& job)
{
    try {
        size_t k = job.next.fetch_add(1);
        if (k >= job.pieces)
            return;
        sqlite3* db = connection(slot);
        VSqliteStatement s(db, job.sql);
        const std::vector<VSqlDialect::Bind>& binds = *job.binds;
        VSqlDialect::bindAll(s, binds, db);
        const int i = int(binds.size());
        const size_t pieces = job.pieces;
        for (; k < pieces; k = job.next.fetch_add(1)) {
            if (stop_) // interrupted, or another piece failed (then its error is the call's)
                VSqliteStatement::fail(nullptr, SQLITE_INTERRUPT);
            size_t most = 0; // of the piece's records
            if (job.ids) {
                const size_t n = job.ids->size();
                const std::span<const int64_t> slice(job.ids->data() + n * k / pieces,
                                                     n * (k + 1) / pieces - n * k / pieces);
                s.bindText(i + 1, VSqlDialect::idList(slice));
                most = slice.size();
            } else {
                // Piece k starts span * k / pieces after lo, reckoned so as not to overflow.
                const auto start = [&](uint64_t k) {
                    uint64_t at = job.span / pieces * k + job.span % pieces * k / pieces;
                    if (job.marks && k < pieces)
                        at -= at % MarkAlign;
                    return int64_t(uint64_t(job.lo) + at);
                };
                s.bindInt(i + 1, start(k));
                s.bindInt(i + 2, start(k + 1) - 1);
                most = size_t(std::min<uint64_t>(uint64_t(start(k + 1) - start(k)), SIZE_MAX));
            }
            if (job.marks) {
                uint64_t* const bits = job.marks->bits.data();
                const int64_t lo = job.lo;
                size_t n = 0;
                while (s.step()) {
                    const uint64_t b = uint64_t(s.columnInt(0) - lo);
                    bits[b / 64] |= uint64_t(1) << (b % 64);
                    ++n;
                }
                job.marked += n;
            } else {
                // Gathered apart and moved in at the end: the pieces' vectors lie side by side,
                // and threads growing neighbours would fight over their cache lines.
                std::vector<int64_t> found;
                found.reserve(std::min<size_t>(most, MostReserved));
                while (s.step())
                    found.push_back(s.columnInt(0));
                job.found[k] = std::move(found);
            }
            s.rewind();
        }
    } catch (...) {
        std::lock_guard l(mutex_);
        // An interrupt can make a statement fail with another code (a table-valued function
        // that could not start, say): the call was interrupted all the same.
        if (!job.error && interrupted_) {
            try {
                VSqliteStatement::fail(nullptr, SQLITE_INTERRUPT);
            } catch (...) {
                job.error = std::current_exception();
            }
        }
        if (!job.error)
            job.error = std::current_exception();
        stop_ = true; // the other pieces stop early
    }
}

void VScanPool::work(size_t slot)
{
    // The connections, ahead of the first call: this worker's, and the first worker the calling
    // thread's too. One that fails now is tried again when a call needs it.
    const auto openAhead = [this](size_t k) {
        try {
            connection(k);
        } catch (...) {
        }
    };
    if (openAhead_) {
        if (slot == 1)
            openAhead(0);
        openAhead(slot);
    }
    // A call begun meanwhile is joined if pieces of it are left.
    uint64_t seen = 0;
    for (;;) {
        std::unique_lock l(mutex_);
        wake_.wait(l, [&] { return quit_ || generation_ != seen || ahead_; });
        if (quit_)
            return;
        if (ahead_) {
            const std::function<void(sqlite3*)> task = std::exchange(ahead_, nullptr);
            l.unlock();
            try {
                task(connection(slot));
            } catch (...) {
            }
            continue; // then to a call begun meanwhile
        }
        seen = generation_;
        // Woken only after the call's pieces were all taken (job_ gone).
        if (!job_)
            continue;
        Job& job = *job_;
        ++active_;
        l.unlock();
        runPieces(slot, job);
        l.lock();
        if (--active_ == 0)
            done_.notify_one();
    }
}

bool VScanPool::range(const std::string& from, const std::string& recId, Job& job)
{
    // Apart, each is one step down the RecID's b-tree; together they would read the table. Its
    // read transaction ends with the function.
    VSqliteStatement range(connection(0), "SELECT (SELECT min(" + recId + ") FROM " + from +
                                              "), (SELECT max(" + recId + ") FROM " + from + ")");
    if (!range.step() || range.columnIsNull(0))
        return false;
    job.lo = range.columnInt(0);
    job.span = uint64_t(range.columnInt(1)) - uint64_t(job.lo) + 1;
    return true;
}

std::string VScanPool::rangeSql(const std::string& from, const std::string& recId,
                                const std::string& condition, size_t binds)
{
    std::string sql = "SELECT " + recId + " FROM " + from + " WHERE " + recId + " BETWEEN ?";
    sql += std::to_string(binds + 1);
    sql += " AND ?";
    sql += std::to_string(binds + 2);
    sql += " AND (" + condition + ") ORDER BY " + recId;
    return sql;
}

void VScanPool::run(Job& job, size_t count)
{
    const bool spread = count >= SmallJob && conns_.size() > 1;
    job.pieces = spread ? std::min(conns_.size() * PiecesPerThread, count) : 1;
    if (!job.marks)
        job.found.resize(job.pieces);
    if (spread) {
        {
            std::lock_guard l(mutex_);
            job_ = &job;
            ++generation_;
        }
        wake_.notify_all();
    }
    runPieces(0, job);
    if (spread) {
        // Every piece is taken: a worker woken from now on finds nothing to do.
        std::unique_lock l(mutex_);
        job_ = nullptr;
        done_.wait(l, [&] { return active_ == 0; });
    }
    if (job.error)
        std::rethrow_exception(job.error);
}

std::vector<int64_t> VScanPool::filter(const std::string& from, const std::string& recId,
                                       const std::string& condition,
                                       const std::vector<VSqlDialect::Bind>& binds,
                                       const std::vector<int64_t>* ids)
{
    std::lock_guard call(callMutex_);
    stop_ = false;
    interrupted_ = false;
    Job job;
    job.binds = &binds;
    size_t count = 0;
    if (ids) {
        if (ids->empty())
            return {};
        job.ids = ids;
        std::string sql = "SELECT " + recId + " FROM " + from + " WHERE " + recId +
                          " IN (SELECT value FROM json_each(?";
        sql += std::to_string(binds.size() + 1);
        sql += ")) AND (" + condition + ") ORDER BY " + recId;
        job.sql = std::move(sql);
        count = ids->size();
    } else {
        if (!range(from, recId, job))
            return {};
        job.sql = rangeSql(from, recId, condition, binds.size());
        count = size_t(std::min<uint64_t>(job.span, SIZE_MAX));
    }
    run(job, count);

    size_t total = 0;
    for (const auto& f : job.found)
        total += f.size();
    std::vector<int64_t> out;
    out.reserve(total);
    for (auto& f : job.found) {
        out.insert(out.end(), f.begin(), f.end());
        std::vector<int64_t>().swap(f);
    }
    return out;
}

std::optional<VScanPool::Marks> VScanPool::mark(const std::string& from, const std::string& recId,
                                                const std::string& condition,
                                                const std::vector<VSqlDialect::Bind>& binds)
{
    std::lock_guard call(callMutex_);
    stop_ = false;
    interrupted_ = false;
    Job job;
    job.binds = &binds;
    Marks marks;
    if (!range(from, recId, job))
        return marks;
    if (job.span > MaxMarkSpan)
        return std::nullopt;
    marks.lo = job.lo;
    marks.bits.assign(size_t((job.span + 63) / 64), 0);
    job.marks = &marks;
    job.sql = rangeSql(from, recId, condition, binds.size());
    run(job, size_t(job.span));
    marks.count = job.marked;
    return marks;
}
