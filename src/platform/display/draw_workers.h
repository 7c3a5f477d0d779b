// The threads that draw: a fixed pool that runs one job at a time, its tasks shared out as the
// threads come free. The thread that starts a job works on it too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace display {

class DrawWorkers {
public:
    // `threads` threads in all: the caller of run() and threads - 1 of the pool's own.
    explicit DrawWorkers(int threads);
    ~DrawWorkers();
    DrawWorkers(const DrawWorkers&) = delete;
    DrawWorkers& operator=(const DrawWorkers&) = delete;

    int threads() const { return static_cast<int>(pool_.size()) + 1; }

    // Calls task(index, thread) for every index in [0, tasks), each once, on any of the
    // threads (thread 0 is the caller, the pool's are 1 .. threads - 1); returns when all are
    // done. Never called from inside a task.
    using Task = std::function<void(int index, int thread)>;
    void run(int tasks, const Task& task);

private:
    void serve(int thread);
    void work(int thread);

    std::vector<std::thread> pool_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::atomic<uint64_t> job_{0};  // bumped for every job, under mutex_
    bool spin_ = false;    // whether idle threads look for the next job a while before they sleep
    bool stopping_ = false;
    int busy_ = 0;         // pool threads still on the current job; guarded by mutex_
    const Task* task_ = nullptr;
    int tasks_ = 0;
    std::atomic<int> next_{0};
};

}  // namespace display
