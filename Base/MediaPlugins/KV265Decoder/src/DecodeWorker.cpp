/*
 * Runs jobs on a second thread while the caller sleeps. run() publishes a job's address in job_
 * and wakes loop(), which runs it and resets job_ to null, the signal that run() waits for.
 * start() must have succeeded before run(), or that wait would not end.
 */
#include "DecodeWorker.h"

#include <system_error>

namespace kv265 {

DecodeWorker::~DecodeWorker()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool DecodeWorker::start()
{
    try {
        thread_ = std::thread(&DecodeWorker::loop, this);
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void DecodeWorker::run(const std::function<void()> &job)
{
    std::lock_guard<std::mutex> call(callMutex_);
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &job;
    wake_.notify_one();
    done_.wait(lock, [this] { return job_ == nullptr; });
}

void DecodeWorker::loop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || job_ != nullptr; });
        // A job already handed over is run before a stop is obeyed, so its caller is released.
        if (job_) {
            const std::function<void()> *job = job_;
            lock.unlock();
            (*job)();
            lock.lock();
            job_ = nullptr;
            done_.notify_all();
        } else if (stopping_) {
            return;
        }
    }
}

} // namespace kv265
