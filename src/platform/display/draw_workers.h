// The threads that draw: a fixed pool that runs one job at a time, its tasks shared out as the
// threads come free. The thread that starts a job may go on with other work while the pool's
// threads do it, and works on what is left of it when it joins.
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
    void run(int tasks, Task task) {
        start(tasks, std::move(task));
        join();
    }

    // The same in two steps: start() hands the tasks to the pool's threads and returns at once
    // (after joining the job before, if any); join() does the tasks no thread has taken yet on
    // the caller's thread, then waits for the rest. Without a pool, join() does them all.
    void start(int tasks, Task task);
    void join();
    // Whether each thread has a processor of its own (then idle threads look for work a while
    // before they sleep).
    bool eachHasAProcessor() const { return spin_; }
    // Whether the job started last, if any, has all its tasks done: join() would not wait.
    bool idle() const { return unfinished_.load(std::memory_order_acquire) == 0; }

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
    Task task_;
    int tasks_ = 0;
    std::atomic<int> next_{0};
    std::atomic<int> unfinished_{0};  // tasks of the current job not yet done
    bool started_ = false;            // a job is started and not yet joined
};

}  // namespace display
