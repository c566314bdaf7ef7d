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
// The virtual machine instructions between two looks at the stop flag.
constexpr int ProgressSteps = 1000;

} // namespace

// One call of filter, shared by the threads that take its parts.
struct VScanPool::Job {
    std::string sql;
    const std::vector<VSqlDialect::Bind>* binds = nullptr;
    const std::vector<int64_t>* ids = nullptr; // slices of these, or else RecID ranges
    int64_t lo = 0;                            // the ranges' whole: lo ... lo + span - 1
    uint64_t span = 0;
    size_t parts = 1;
    std::vector<std::vector<int64_t>> found; // per part
    std::exception_ptr error;                // the first failure (under mutex_)
};

VScanPool::VScanPool(QByteArray path, int64_t cacheBytes, int threads)
    : path_(std::move(path)), cacheBytes_(cacheBytes)
{
    if (threads <= 0)
        threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    conns_.assign(size_t(threads), nullptr);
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

sqlite3* VScanPool::connection(size_t slot)
{
    std::lock_guard l(connMutex_);
    if (!conns_[slot]) {
        sqlite3* db = VSqliteStatement::openConnection(path_, SQLITE_OPEN_READONLY);
        try {
            VSqliteStatement::configure(db, cacheBytes_);
        } catch (...) {
            sqlite3_close_v2(db);
            throw;
        }
        // sqlite3_interrupt alone misses a statement that starts just after it: the flag is
        // looked at all along the statement instead.
        sqlite3_progress_handler(db, ProgressSteps, &VScanPool::progress, &stop_);
        conns_[slot] = db;
    }
    return conns_[slot];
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

void VScanPool::runPart(size_t slot)
{
    Job& job = *job_;
    std::vector<int64_t>& found = job.found[slot];
    try {
        if (stop_) // interrupted, or another part failed (then its error is the call's)
            VSqliteStatement::fail(nullptr, SQLITE_INTERRUPT);
        VSqliteStatement s(connection(slot), job.sql);
        const std::vector<VSqlDialect::Bind>& binds = *job.binds;
        VSqlDialect::bindAll(s, binds, connection(slot));
        const int i = int(binds.size());
        const size_t k = slot, parts = job.parts;
        if (job.ids) {
            const size_t n = job.ids->size();
            const std::span<const int64_t> slice(job.ids->data() + n * k / parts,
                                                 n * (k + 1) / parts - n * k / parts);
            s.bindText(i + 1, VSqlDialect::idList(slice));
        } else {
            // Part k starts span * k / parts after lo, reckoned so as not to overflow.
            const auto start = [&](uint64_t k) {
                return int64_t(uint64_t(job.lo) + job.span / parts * k + job.span % parts * k / parts);
            };
            s.bindInt(i + 1, start(k));
            s.bindInt(i + 2, start(k + 1) - 1);
        }
        while (s.step())
            found.push_back(s.columnInt(0));
    } catch (...) {
        found.clear();
        found.shrink_to_fit();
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
        stop_ = true; // the other parts stop early
    }
}

void VScanPool::work(size_t slot, uint64_t seen)
{
    for (;;) {
        std::unique_lock l(mutex_);
        wake_.wait(l, [&] { return quit_ || generation_ != seen; });
        if (quit_)
            return;
        seen = generation_;
        // Not a part of this call, or woken only after it ended (job_ gone).
        if (!job_ || slot >= job_->parts)
            continue;
        l.unlock();
        runPart(slot);
        l.lock();
        if (--pending_ == 0)
            done_.notify_one();
    }
}

void VScanPool::startWorkers()
{
    // Under mutex_, before the call's generation: a new worker takes the current one as seen.
    for (size_t slot = workers_.size() + 1; slot < conns_.size(); ++slot)
        workers_.emplace_back([this, slot, seen = generation_] { work(slot, seen); });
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
    std::string first = "?";
    first += std::to_string(binds.size() + 1);
    const std::string tail = " AND (" + condition + ") ORDER BY " + recId;
    size_t count = 0;
    if (ids) {
        if (ids->empty())
            return {};
        job.ids = ids;
        job.sql = "SELECT " + recId + " FROM " + from + " WHERE " + recId +
                  " IN (SELECT value FROM json_each(" + first + "))" + tail;
        count = ids->size();
    } else {
        {
            // Apart, each is one step down the RecID's b-tree; together they would read the table.
            VSqliteStatement range(connection(0), "SELECT (SELECT min(" + recId + ") FROM " + from +
                                                      "), (SELECT max(" + recId + ") FROM " + from + ")");
            if (!range.step() || range.columnIsNull(0))
                return {};
            job.lo = range.columnInt(0);
            job.span = uint64_t(range.columnInt(1)) - uint64_t(job.lo) + 1;
        } // its read transaction ends here
        job.sql = "SELECT " + recId + " FROM " + from + " WHERE " + recId + " BETWEEN " + first +
                  " AND ?" + std::to_string(binds.size() + 2) + tail;
        count = size_t(job.span);
    }
    job.parts = count < SmallJob ? 1 : std::min(conns_.size(), count);
    job.found.resize(job.parts);
    const bool spread = job.parts > 1;
    {
        std::lock_guard l(mutex_);
        if (spread)
            startWorkers(); // first: nothing of the call is set if a thread cannot be made
        job_ = &job;
        if (spread) {
            pending_ = job.parts - 1;
            ++generation_;
        }
    }
    if (spread)
        wake_.notify_all();
    runPart(0);
    {
        std::unique_lock l(mutex_);
        done_.wait(l, [&] { return pending_ == 0; });
        job_ = nullptr;
    }
    if (job.error)
        std::rethrow_exception(job.error);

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
