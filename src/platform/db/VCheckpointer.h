#pragma once
// Checkpoints (copying committed pages from the WAL into the file) run on a thread of their
// own with a connection of their own: after a big transaction nobody waits for the copy.
// The thread starts at the first request and runs until stop(); requests made while a copy is
// under way fold into one more pass.

#include <QByteArray>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

class VCheckpointer {
public:
    VCheckpointer() = default;
    ~VCheckpointer();
    VCheckpointer(const VCheckpointer&) = delete;
    VCheckpointer& operator=(const VCheckpointer&) = delete;

    // The database file (encoded as the file system wants it) that the thread opens.
    void setPath(const QByteArray& path) { path_ = path; }
    const QByteArray& path() const { return path_; }

    // Asks for a checkpoint, starting the thread if it does not run.
    void request();
    // Ends the thread (waiting for a copy under way); a later request starts it again.
    void stop();

    // For sqlite3_wal_hook of the writing connection, with the checkpointer as its argument.
    static int walHook(void* self, sqlite3*, const char*, int pages);

private:
    void run();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false, stop_ = false;
    QByteArray path_;
};
