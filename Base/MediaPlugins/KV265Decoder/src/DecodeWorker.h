#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kv265 {

// The worker of a decoder with thread type 1: runs each job handed to it on its own thread
// while the caller waits. Started by start(), stopped and joined by its destructor.
class DecodeWorker
{
public:
    DecodeWorker() = default;
    ~DecodeWorker();
    DecodeWorker(const DecodeWorker &) = delete;
    DecodeWorker &operator=(const DecodeWorker &) = delete;

    // False when the thread could not be started.
    bool start();
    void run(const std::function<void()> &job);

private:
    void loop();

    std::mutex callMutex_; // one job at a time, even from two callers at once
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()> *job_ = nullptr;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kv265
