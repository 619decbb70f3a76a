#pragma once
// One thread kept by a painter for its large paints: it does one piece of a paint while
// the painter does the rest, sleeps between paints, and is joined with its owner. Made
// the first time it is given work, so that a program that never needs it has none.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tessarin {

class THelperThread {
public:
    THelperThread() = default;
    THelperThread(const THelperThread&) = delete;
    THelperThread& operator=(const THelperThread&) = delete;
    ~THelperThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    // Starts `work` on the thread and returns at once. Wait() for it before the next.
    void Start(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
            work_ = std::move(work);
        }
        wake_.notify_one();
    }
    // Returns when the work started last is done.
    void Wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !work_; });
    }

private:
    void Loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || work_; });
            if (stop_) return;
            // Unlocked while it runs: the owner only reads work_ until it is cleared.
            lock.unlock();
            work_();
            lock.lock();
            work_ = nullptr;
            done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::function<void()> work_;  // set while there is work; cleared when it is done
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace tessarin
