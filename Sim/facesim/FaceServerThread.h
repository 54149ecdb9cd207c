#pragma once

#include "FaceServer.h"

#include <QThread>

#include <type_traits>
#include <utility>

namespace facesim {

// A face server on a thread of its own, for tests whose own thread blocks while the client
// under test waits for the server (a synchronous engine request, a blocking socket).
// Every use of the server goes through call(), which runs on the server's thread and waits.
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
            QMetaObject::invokeMethod(m_server, [&] { f(*m_server); },
                                      Qt::BlockingQueuedConnection);
        } else {
            Result result{};
            QMetaObject::invokeMethod(m_server, [&] { result = f(*m_server); },
                                      Qt::BlockingQueuedConnection);
            return result;
        }
    }

private:
    QThread m_thread;
    FaceServer *m_server = nullptr;
    quint16 m_port = 0;
};

} // namespace facesim
