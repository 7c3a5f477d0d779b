// Frames on their way from the drawing thread to a slower taker (the encoder's pipe). A fixed
// number of buffers go round between the two, so drawing runs ahead by at most that many
// frames and the memory stays bounded whatever the taker's speed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class FrameQueue {
public:
    using Frame = std::vector<uint32_t>;
    // Takes one frame; false when it can take no more.
    using Taker = std::function<bool(const Frame&)>;

    // Hands every frame pushed, in order, to take on a thread of its own. Once take has
    // failed nothing more is handed to it and push fails.
    FrameQueue(size_t buffers, Taker take);
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Waits for a free buffer, lets fill write the frame into it and queues it. False, without
    // calling fill, once the taker has failed or the queue is finished.
    bool push(const std::function<void(Frame&)>& fill);
    // Waits until every queued frame has been taken and ends the thread. False when the taker
    // failed on any frame.
    bool finish();

private:
    void takeFrames();

    Taker take_;
    std::vector<Frame> storage_;
    std::vector<Frame*> free_;
    std::deque<Frame*> queued_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    bool failed_ = false;
    std::thread thread_;
};
