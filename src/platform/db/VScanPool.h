#pragma once
// Reads of one database file spread over several threads, each with a read-only connection of its
// own that has the layer's SQL functions (VSqlFunctions) registered, kept until the pool goes. For
// the statements that must look at many records: a "contain" pattern with no usable literal checks
// every record, candidates of the word index are checked by the exact condition.
//
// The worker threads start with the pool and, unless told not to, open their connections (and the
// calling thread's) side by side at once, so that the first call does not wait for them; a
// connection not opened then is opened on first use, side by side as well.
//
// A call is cut in pieces, several per thread: slices of the given RecIDs, or else equal RecID
// ranges between the table's lowest and highest RecID. The calling thread and the persistent
// worker threads take the pieces one after another until none is left, so that a thread slowed by
// the machine's other work, or by a denser stretch of records, takes fewer; the calling thread
// waits (blocked, not spinning) only for the pieces taken by others. A small job runs on the
// calling thread alone. Each piece reads in a read transaction of its own, so a commit made while
// a call runs may be seen by some pieces and not by others.

#include "VSqlDialect.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

class VScanPool {
public:
    // `path`: the database file (UTF-8); `cacheBytes`: the page cache of each connection;
    // `openAhead`: the connections opened as the pool starts.
    VScanPool(QByteArray path, int64_t cacheBytes, int threads = 0 /* 0: up to 16, by cores */,
              bool openAhead = true);
    ~VScanPool();
    VScanPool(const VScanPool&) = delete;
    VScanPool& operator=(const VScanPool&) = delete;

    // The RecIDs, ascending, of the records of the table for which `condition` holds.
    //   from:      the FROM text of one table, e.g.  "Dictionary" AS d   (already quoted)
    //   recId:     the RecID column as the condition names it, e.g.  d."RecID"
    //   condition: SQLite text whose parameters are ?1 ... ?N, N = binds.size()
    //   binds:     their values (text or number)
    //   ids:       when given, only these records (ascending); else every record of the table
    // Throws VException (SQLite's result code, e.g. SQLITE_INTERRUPT after interrupt()) when
    // SQLite fails; a failure on any thread fails the whole call, after every thread has stopped
    // (the first failure is thrown; the other parts are stopped early).
    // Calls from several threads at once run one after the other.
    std::vector<int64_t> filter(const std::string& from, const std::string& recId,
                                const std::string& condition,
                                const std::vector<VSqlDialect::Bind>& binds,
                                const std::vector<int64_t>* ids = nullptr);
    // The records of the table for which `condition` holds, every record read, as a bit map of
    // their RecIDs: cheaper to make and to read than filter's list when many hold. Nothing when
    // the table's RecIDs spread too wide for one. Fails as filter does.
    struct Marks {
        int64_t lo = 0;             // the RecID of bit 0
        std::vector<uint64_t> bits; // RecID lo + b: bit b % 64 of bits[b / 64]; none: no records
        size_t count = 0;           // the bits set
        bool has(int64_t id) const
        {
            const uint64_t b = uint64_t(id - lo);
            return b / 64 < bits.size() && (bits[size_t(b / 64)] >> (b % 64) & 1);
        }
    };
    std::optional<Marks> mark(const std::string& from, const std::string& recId, const std::string& condition,
                              const std::vector<VSqlDialect::Bind>& binds);
    // Runs `task` once, in the background, on a worker's connection before that worker takes
    // pieces of calls: for what a first call would otherwise read and then keep. Dropped when the
    // pool has no workers; a failure is ignored; interrupt() stops its statements.
    void ahead(std::function<void(sqlite3*)> task);
    // Stops a filter or mark under way on other threads (sqlite3_interrupt on every connection).
    // A call made while neither runs has no effect on the next one.
    void interrupt();

    // How many threads a call may use.
    int threads() const { return int(conns_.size()); }

private:
    struct Job;
    sqlite3* open();
    sqlite3* connection(size_t slot);
    bool range(const std::string& from, const std::string& recId, Job& job);
    static std::string rangeSql(const std::string& from, const std::string& recId,
                                const std::string& condition, size_t binds);
    void run(Job& job, size_t count);
    void runPieces(size_t slot, Job& job);
    void work(size_t slot);
    static int progress(void* stop);

    const QByteArray path_;
    const int64_t cacheBytes_;
    const bool openAhead_;

    std::mutex callMutex_; // one filter at a time
    std::atomic<bool> stop_{false};
    std::atomic<bool> interrupted_{false}; // by interrupt(), during this call

    std::mutex connMutex_; // conns_ between their opening and interrupt()
    std::vector<sqlite3*> conns_; // slot 0: the calling thread's, slot k: worker k's

    std::mutex mutex_; // what follows
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_; // worker k - 1 has slot k
    Job* job_ = nullptr;  // the call's, while workers may still join it
    std::function<void(sqlite3*)> ahead_; // taken by the first worker free
    uint64_t generation_ = 0;
    size_t active_ = 0;   // workers taking pieces of the call
    bool quit_ = false;
};
