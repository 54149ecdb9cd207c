#pragma once

#include "FaceServer.h"

#include "lumora/EventLoopThread.h"
#include "lumora/QueuedCalls.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

namespace facesim {

// A face server on a thread of its own, for tests whose own thread blocks while the client
// under test waits for the server (a synchronous engine request, a blocking socket).
// Every use of the server goes through call(), which runs on the server's thread and waits.
//
// Calls are handed over and answered under std::mutex, and the thread marks its end: Qt's
// blocking queued calls and QThread::wait() order through locks that ThreadSanitizer does not
// see, so their hand-offs would look like races.
class FaceServerThread
{
public:
    FaceServerThread();
    ~FaceServerThread();
    FaceServerThread(const FaceServerThread &) = delete;
    FaceServerThread &operator=(const FaceServerThread &) = delete;

    // Loads the config and listens (port 0: a free port, or the config's).
    bool start(const QString &configPath, QString *error);
    // The same from a config given as JSON text, on a free port.
    bool startWith(const QByteArray &configJson, QString *error);
    quint16 port() const { return m_port; }

    // Runs f(FaceServer &) on the server's thread and returns its result.
    template <typename F>
    auto call(F f) -> decltype(f(std::declval<FaceServer &>()))
    {
        using Result = decltype(f(std::declval<FaceServer &>()));
        // Called on the server's own thread (from inside a call), it runs at once.
        if (QThread::currentThread() == &m_thread)
            return f(*m_server);
        if constexpr (std::is_void_v<Result>) {
            run([&] { f(*m_server); });
        } else {
            Result result{};
            run([&] { result = f(*m_server); });
            return result;
        }
    }

private:
    // Hands work to the server's thread and waits until it has run.
    void run(const std::function<void()> &work);

    lumora::EventLoopThread m_thread;
    lumora::QueuedCalls *m_calls = nullptr;
    FaceServer *m_server = nullptr;
    quint16 m_port = 0;
    std::mutex m_doneMutex;
    std::condition_variable m_done;
};

} // namespace facesim
