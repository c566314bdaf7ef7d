#include "VCheckpointer.h"

#include <chrono>
#include <sqlite3.h>

VCheckpointer::~VCheckpointer() { stop(); }

void VCheckpointer::request()
{
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
    wake_.notify_one();
}

void VCheckpointer::run()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return;
    }
    // A connection knows the file is in WAL mode only once it has read it: until then a
    // checkpoint does nothing.
    sqlite3_exec(db, "PRAGMA journal_mode", nullptr, nullptr, nullptr);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return requested_ || stop_; });
        if (stop_)
            break;
        requested_ = false;
        lock.unlock();
        int log = 0, copied = 0;
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
        lock.lock();
        // With all of the WAL copied, it is emptied as soon as no read or write is under way
        // (tried every 100 ms for a while): until then every read of a page it holds goes to
        // the WAL file instead of the database file.
        for (int tries = 0; log > 0 && copied == log && tries < 50 && !stop_ && !requested_; ++tries) {
            lock.unlock();
            const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            lock.lock();
            if (rc != SQLITE_BUSY)
                break;
            wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return requested_ || stop_; });
        }
    }
    lock.unlock();
    sqlite3_close_v2(db);
}

void VCheckpointer::stop()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    stop_ = requested_ = false;
}

// After each commit of the writing connection: a WAL of 1000 pages or more is copied.
int VCheckpointer::walHook(void* self, sqlite3*, const char*, int pages)
{
    if (pages >= 1000)
        static_cast<VCheckpointer*>(self)->request();
    return SQLITE_OK;
}
