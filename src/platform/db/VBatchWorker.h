#pragma once
// Work done on a thread of its own, batch by batch, while the caller gathers the next batch: a
// bulk insert hands its folding and key making over instead of waiting for them. hand() queues a
// full batch (waiting while `maxQueued` wait already) and gives the caller an emptied one back,
// its memory in use already; drain() waits until every batch handed over is done. The thread
// starts with the first batch handed over, and does nothing but `work` on the batches.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

template <class Batch>
class VBatchWorker {
public:
    VBatchWorker(std::function<void(Batch&)> work, size_t maxQueued)
        : work_(std::move(work)), maxQueued_(maxQueued)
    {
    }
    // The batches not begun are dropped; the one under way is finished.
    ~VBatchWorker()
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            queue_.clear();
        }
        wake_.notify_one();
        thread_.join();
    }
    VBatchWorker(const VBatchWorker&) = delete;
    VBatchWorker& operator=(const VBatchWorker&) = delete;

    // Queues `batch` and leaves an empty one in its place.
    void hand(Batch& batch)
    {
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return queue_.size() < maxQueued_; });
        queue_.push_back(std::move(batch));
        batch = Batch();
        if (!spare_.empty()) {
            batch = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        wake_.notify_one();
    }

    // Waits until the batches handed over are done.
    void drain()
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

    // Drops the batches not begun and waits for the one under way.
    void drop()
    {
        {
            std::lock_guard lock(mutex_);
            queue_.clear();
        }
        drain();
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            Batch batch = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            work_(batch);
            batch.clear();
            lock.lock();
            if (spare_.size() < 2)
                spare_.push_back(std::move(batch));
            busy_ = false;
            done_.notify_all();
        }
    }

    const std::function<void(Batch&)> work_;
    const size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Batch> queue_;
    std::vector<Batch> spare_; // emptied batches, to be filled again
    bool busy_ = false, stop_ = false;
    std::thread thread_;
};
