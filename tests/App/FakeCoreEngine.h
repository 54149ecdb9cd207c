/*
 * Replaces the logic engine behind CCommon: installFakeFactory() registers a factory whose create
 * step makes a FakeCoreEngine and notes it in currentFake(), where a test can reach it. Posted
 * requests are stored under a mutex and answered with a result the test can set. In the other
 * direction deliver() queues records, the worker started by Init() hands them to the registered
 * callback, and waitIdle() blocks until they are done. Life-cycle calls go to a static log that
 * outlives the engine, so their order can be checked after it is destroyed. installModelEngine()
 * plugs in other engine types without that log.
 */
#pragma once

#include "CCommon.h"
#include "ICoreEngine.h"

#include <QByteArray>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace facadetest {

// A logic engine that records every call and posted record and delivers its callbacks from a
// worker thread of its own, as the real engine's output thread does.
class FakeCoreEngine : public ICoreEngine
{
public:
    // Covers an engine destroyed without Uninit(): a std::thread that is still joinable when its
    // member is destroyed would end the program.
    ~FakeCoreEngine() override { stopWorker(); }

    int Init(EngineMessageCallback callback, void *user) override
    {
        log(QStringLiteral("Init"));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callback = callback;
        m_user = user;
        m_running = true;
        // The worker blocks on m_mutex until Init() returns, so it sees the callback and user
        // already set. A second Init() needs an Uninit() first, because assigning over a joinable
        // std::thread ends the program.
        m_worker = std::thread([this] { run(); });
        return 0;
    }
    int Uninit() override
    {
        log(QStringLiteral("Uninit"));
        // Joins the worker, so no callback runs once Uninit() has returned. Records still waiting
        // in the queue are not delivered.
        stopWorker();
        return 0;
    }
    int PostRequest(const Korv_Proto_t *request, int sync) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A shallow copy: pointers inside the record still refer to the caller's memory and may be
        // dead when a test reads them. Entry i of m_postedSync belongs to entry i of m_posted, so
        // both are always filled and cleared together.
        m_posted.push_back(*request);
        m_postedSync.push_back(sync);
        // A zoom rectangle lives only while the live module handles its synchronous post.
        if (request->id == LOT_Real_SetDisplayRegion && request->rects)
            m_zoomRects.push_back(QByteArray(static_cast<const char *>(request->rects), 16));
        // The request is recorded whatever the result, so a test that sets a failure still sees
        // what was posted.
        return m_postResult;
    }
    int SetStoragePaths(const char *a, const char *b, const char *c) override
    {
        log(QStringLiteral("SetStoragePaths"));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paths = QStringList{QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c)};
        return 0;
    }
    int InitStorageSpace(int64_t quotaBytes) override
    {
        log(QStringLiteral("InitStorageSpace"));
        m_quota = quotaBytes;
        return 0;
    }

    // Hands a record to the callback on the worker thread; `after` runs right after the
    // callback returned (the engine freeing its arrays on its own).
    void deliver(const Korv_Proto_t &record, std::function<void()> after = {})
    {
        EngineMessage message;
        // Fields not set below reach the callback as zero. Arrays the record points to are not
        // copied and must live until the callback has returned; `after` is the place to free them.
        std::memset(&message, 0, sizeof message);
        message.proto = record;
        message.source = ENGINE_MODULE_ALARM;
        message.target = ENGINE_MODULE_APPLICATION;
        message.direction = ENGINE_DIRECTION_REPLY;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({message, std::move(after)});
        m_wake.notify_all();
    }
    // Waits until the worker has delivered everything queued.
    void waitIdle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // An empty queue is not enough, since the worker removes a record before delivering it;
        // m_busy covers that time. Calling this from the callback or from `after` would never
        // return, because m_busy stays set until both are done.
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }

    std::vector<Korv_Proto_t> posted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returned by value under the lock, so the caller can walk the list while other threads go
        // on posting.
        return m_posted;
    }
    std::vector<QByteArray> zoomRects()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_zoomRects;
    }
    std::vector<int> postedSync()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_postedSync;
    }
    // The records posted since the last clear, cleared at once: nothing posted between a read
    // and a clear is lost.
    std::vector<Korv_Proto_t> takePosted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Korv_Proto_t> taken;
        taken.swap(m_posted);
        m_zoomRects.clear();
        m_postedSync.clear();
        return taken;
    }
    void clearPosted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.clear();
        m_zoomRects.clear();
        m_postedSync.clear();
    }
    QStringList paths()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_paths;
    }
    int64_t quota() const { return m_quota; }
    void setPostResult(int result) { m_postResult = result; }

    // Static because the first entry, "InitCoreEngine", is written before an engine exists and
    // "UninitCoreEngine" needs none either.
    static QStringList &calls()
    {
        static QStringList list;
        return list;
    }
    static void log(const QString &call)
    {
        static std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
        calls().append(call);
    }

    // Every other slot of the interface answers "not available".
    int SetDrawCallback(EngineDrawCallback, void *) override { return -1; }
    int SetAuxCallback(void *, void *) override { return -1; }
    int SetVideoColor(const char *, int, int, int, int, int) override { return -1; }
    int GetVideoColor(const char *, int, int *, int *, int *, int *) override { return -1; }
    int OpenSound(const char *, int, int) override { return -1; }
    int CloseSound() override { return -1; }
    int SetVolume(const char *, int, int, int) override { return -1; }
    int GetVolume(const char *, int, int, int *) override { return -1; }
    int PlaybackFast(int) override { return -1; }
    int PlaybackSlow(int) override { return -1; }
    int PlaybackNormal(int) override { return -1; }
    int PlaybackStep(int, int) override { return -1; }
    int GetPlaybackFrameRate(int) override { return -1; }
    int OpenLocalFile(int, const char *, int) override { return -1; }
    int CloseLocalFile(int) override { return -1; }
    int LocalFilePause(int) override { return -1; }
    int LocalFileFast(int) override { return -1; }
    int LocalFileSlow(int) override { return -1; }
    int LocalFileNormal(int) override { return -1; }
    int LocalFileStep(int, int) override { return -1; }
    int GetDeviceState(const char *, int *, int *, int *, int *, int *) override { return -1; }
    int GetChannelState(const char *, int, int, int *, int *, int *, int *) override
    {
        return -1;
    }
    int GetPlayState(int, int, int *, int *, int *, int *, int *, int *) override { return -1; }
    int GetSoundOwner(int *, int *, int *, char *, int *, int *, int *) override { return -1; }
    int GetVideoSize(int, int *, int *, int *) override { return -1; }
    int GetStreamFlux(int, const char *, int, int *, int *) override { return -1; }
    int GetFeatureSize() override { return 0; }
    int ExtractFeature(const char *, const char *, int, int, int, int, int, float *) override
    {
        return -1;
    }
    int SaveFacePicture(int, const char *, FaceTargetInfo *) override { return -1; }
    int ForwardBridge33(void *, void *, void *) override { return -1; }
    int ForwardBridge34(void *, void *, void *, void *) override { return -1; }
    int SetNvrConfig(const char *, void *) override { return -1; }
    int CreateNvrUser(const char *, void *) override { return -1; }
    bool SeekLocalFile(int, float) override { return false; }
    float GetLocalFilePos(int) override { return -1; }
    int GetLocalFileTotalTime(int) override { return -1; }
    int GetLocalFilePlayedTime(int) override { return -1; }
    int SetLocalFileParam(int, int) override { return -1; }
    int SetAlarmVideoLocalAbility(const char *, int) override { return -1; }
    int PauseAlarmVideo(const char *, int, int *) override { return -1; }

private:
    struct Delivery
    {
        EngineMessage message;
        std::function<void()> after;
    };

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true) {
            // Stopping is tested before the queue is touched, so it wins over records that are
            // still waiting.
            m_wake.wait(lock, [this] { return !m_running || !m_queue.empty(); });
            if (!m_running)
                break;
            // The message lives in this local, so the pointer given to the callback is good only
            // until the end of this round.
            Delivery next = std::move(m_queue.front());
            m_queue.pop_front();
            // Set before the lock is released; otherwise waitIdle() could find the queue empty
            // while the callback is still running.
            m_busy = true;
            // Copied under the lock, because stopWorker() may clear m_callback while the delivery
            // is under way.
            EngineMessageCallback callback = m_callback;
            void *user = m_user;
            // The callback runs unlocked so that it may call PostRequest() or deliver() itself;
            // std::mutex is not recursive and would deadlock.
            lock.unlock();
            if (callback)
                callback(&next.message, user);
            // Runs even when no callback is set, so arrays handed over with the record are still
            // freed.
            if (next.after)
                next.after();
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
        }
        m_busy = false;
        m_idle.notify_all();
    }
    // The lock is released before the join because the worker needs it to wake up and leave its
    // loop. A delivery in progress is finished first, so this must not be called from the
    // callback. Calling it again is harmless: after the first join the thread is no longer
    // joinable.
    void stopWorker()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
            m_callback = nullptr;
            m_wake.notify_all();
        }
        if (m_worker.joinable())
            m_worker.join();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Delivery> m_queue;
    std::thread m_worker;
    bool m_running = false;
    bool m_busy = false;
    EngineMessageCallback m_callback = nullptr;
    void *m_user = nullptr;
    std::vector<Korv_Proto_t> m_posted;
    std::vector<QByteArray> m_zoomRects;
    std::vector<int> m_postedSync;
    QStringList m_paths;
    // Atomic, as quota() reads it without the mutex; -1 means that InitStorageSpace() has not been
    // called yet.
    std::atomic<int64_t> m_quota{-1};
    int m_postResult = 0;
};

// Returns the pointer by reference so that the factory's create and destroy steps can assign it.
// It does not own the engine and is null while there is none.
inline FakeCoreEngine *&currentFake()
{
    static FakeCoreEngine *fake = nullptr;
    return fake;
}

// Puts a new fake behind the next CCommon.
inline void installFakeFactory()
{
    // The log is shared by all engines of the process, so it is emptied here to hold only calls
    // made from this installation on.
    FakeCoreEngine::calls().clear();
    CCommon::EngineFactory factory;
    factory.init = [] { FakeCoreEngine::log(QStringLiteral("InitCoreEngine")); return 0; };
    factory.create = []() -> ICoreEngine * {
        FakeCoreEngine::log(QStringLiteral("CreateCoreEngine"));
        currentFake() = new FakeCoreEngine;
        return currentFake();
    };
    factory.destroy = [](ICoreEngine *engine) {
        FakeCoreEngine::log(QStringLiteral("DestroyCoreEngine"));
        // Destroying an older engine must not drop the pointer to a newer one. It is cleared
        // before the delete, so currentFake() does not lead to an engine that is being torn down.
        if (engine == currentFake())
            currentFake() = nullptr;
        delete engine;
        return 0;
    };
    factory.uninit = [] { FakeCoreEngine::log(QStringLiteral("UninitCoreEngine")); return 0; };
    CCommon::setEngineFactory(factory);
}

// Puts a model engine behind the facade and makes the facade; `current` names the slot that
// holds the model while the facade owns it.
template <typename Model, typename Slot, Slot *&(*current)()>
inline void installModelEngine()
{
    // `current` is a template argument, so the lambdas can use it without capturing anything.
    // Model* has to convert to Slot*, and Slot* to ICoreEngine*.
    CCommon::EngineFactory factory;
    factory.init = [] { return 0; };
    factory.create = []() -> ICoreEngine * {
        current() = new Model;
        return current();
    };
    factory.destroy = [](ICoreEngine *e) {
        if (e == current())
            current() = nullptr;
        delete e;
        return 0;
    };
    factory.uninit = [] { return 0; };
    CCommon::setEngineFactory(factory);
    // Comes after setEngineFactory(), so that a facade created by this call gets its engine from
    // the factory above.
    CCommon::instance();
}

inline Korv_Proto_t record(int id)
{
    Korv_Proto_t r;
    // Zeroing leaves every pointer null and every count 0, so a test fills in only what it needs;
    // PostRequest(), for instance, skips the rectangle copy while rects is null.
    std::memset(&r, 0, sizeof r);
    r.id = id;
    return r;
}

} // namespace facadetest
