/*
 * Gives another thread synchronous use of a FaceServer that lives on a thread of its own. Work is
 * posted through m_calls and runs on the server's thread while the caller sleeps on m_done until
 * its flag is set. Both start methods load the config, then listen, then fetch the port in a
 * second call.
 */
#include "FaceServerThread.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace facesim {

FaceServerThread::FaceServerThread()
{
    m_thread.setObjectName(QStringLiteral("facesim"));
    m_server = new FaceServer;
    m_server->moveToThread(&m_thread);
    m_calls = new lumora::QueuedCalls;
    m_calls->moveToThread(&m_thread);
    m_thread.start();
}

FaceServerThread::~FaceServerThread()
{
    // The server and its sockets end on their own thread, before it stops.
    run([this] {
        m_server->stop();
        delete m_server;
        m_server = nullptr;
        // Last step, so the event loop ends only after the server is gone.
        m_thread.quit();
    });
    m_thread.waitEnded();
    // run() posts through m_calls, so it goes only after the thread has ended.
    delete m_calls;
}

void FaceServerThread::run(const std::function<void()> &work)
{
    bool done = false;
    const bool posted = m_calls->post([&] {
        work();
        {
            // Setting the flag under the mutex keeps the waiter from testing it and then missing
            // the notification. Once the lock is free the waiter may return and its locals vanish,
            // so only the member m_done is touched after this block.
            std::lock_guard<std::mutex> lock(m_doneMutex);
            done = true;
        }
        m_done.notify_all();
    });
    if (!posted) {
        qWarning("facesim: no application object delivers calls to the server's thread");
        return;
    }
    std::unique_lock<std::mutex> lock(m_doneMutex);
    // The predicate covers work that finished before the wait began, and spurious wake-ups.
    m_done.wait(lock, [&] { return done; });
}

bool FaceServerThread::start(const QString &configPath, QString *error)
{
    QString failure;
    const bool started = call([&](FaceServer &server) {
        // A failed load skips the listening, so failure keeps the load's text.
        return server.loadConfigFile(configPath, &failure) && server.start(&failure);
    });
    m_port = started ? call([](FaceServer &server) { return server.port(); }) : 0;
    if (!started && error)
        *error = failure;
    return started;
}

bool FaceServerThread::startWith(const QByteArray &configJson, QString *error)
{
    QString failure;
    const QJsonObject config = QJsonDocument::fromJson(configJson).object();
    const bool started = call([&](FaceServer &server) {
        return server.loadConfig(config, QString(), &failure) && server.start(0, &failure);
    });
    m_port = started ? call([](FaceServer &server) { return server.port(); }) : 0;
    if (!started && error)
        *error = failure;
    return started;
}

} // namespace facesim
