// The threads that draw: a fixed pool whose threads look for work by themselves. Each calls
// the pool's work function while it finds something to do; when it finds nothing it looks
// again a while (where it has a processor of its own), then sleeps until wake() says that
// there may be more.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace display {

class DrawWorkers {
public:
    // Does some work on drawing thread `thread` (1 .. threads - 1); false when there was none.
    using Work = std::function<bool(int thread)>;

    // `threads` threads in all: the caller, which works by its own means, and threads - 1 of
    // the pool's own, which call `work`.
    DrawWorkers(int threads, Work work);
    ~DrawWorkers();
    DrawWorkers(const DrawWorkers&) = delete;
    DrawWorkers& operator=(const DrawWorkers&) = delete;

    int threads() const { return static_cast<int>(pool_.size()) + 1; }

    // Tells the pool's threads that there may be new work: those that found none look again.
    void wake();
    // Whether some thread of the pool found nothing to do when it last looked.
    bool anyIdle() const { return idle_.load(std::memory_order_relaxed) > 0; }
    // Whether each thread has a processor of its own (then idle threads look for work a while
    // before they sleep, and drawing may go on beside the caller).
    bool eachHasAProcessor() const { return spin_; }

private:
    void serve(int thread);

    Work work_;
    std::vector<std::thread> pool_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<uint64_t> calls_{0};  // bumped by every wake()
    std::atomic<int> sleeping_{0};
    std::atomic<int> idle_{0};
    std::atomic<bool> stopping_{false};
    bool spin_ = false;
};

}  // namespace display
