/*
 * Passes buffers between the pushing thread and one worker thread. push takes a pointer from
 * free_, fills the buffer unlocked and appends it to queued_; takeFrames removes it, calls take_
 * unlocked and gives it back to free_. One mutex guards both lists and both flags. Both sides wait
 * on the same condition variable, so changes are announced with notify_all.
 */
#include "frame_queue.h"

#include <utility>

FrameQueue::FrameQueue(size_t buffers, Taker take)
    : take_(std::move(take)), storage_(buffers == 0 ? 1 : buffers) {
    for (Frame& frame : storage_) free_.push_back(&frame);
    // Started only once free_ is filled, because the loop above takes no lock.
    thread_ = std::thread([this] { takeFrames(); });
}

FrameQueue::~FrameQueue() { finish(); }

bool FrameQueue::push(const std::function<void(Frame&)>& fill) {
    Frame* frame = nullptr;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return failed_ || closed_ || !free_.empty(); });
        if (failed_ || closed_) return false;
        frame = free_.back();
        free_.pop_back();
    }
    // The buffer is this thread's alone until it is queued.
    fill(*frame);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back(frame);
    }
    changed_.notify_all();
    return true;
}

bool FrameQueue::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
    // Joined with the mutex released, since the worker needs it to drain the queue. joinable lets
    // the destructor call finish again after an explicit call.
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return !failed_;
}

void FrameQueue::takeFrames() {
    for (;;) {
        Frame* frame = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return closed_ || !queued_.empty(); });
            if (queued_.empty()) return;  // closed, and everything taken
            frame = queued_.front();
            queued_.pop_front();
        }
        const bool taken = take_(*frame);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            free_.push_back(frame);
            if (!taken) {
                failed_ = true;
                // What was queued after the failed frame is dropped.
                for (Frame* dropped : queued_) free_.push_back(dropped);
                queued_.clear();
            }
        }
        changed_.notify_all();
        if (!taken) return;
    }
}
