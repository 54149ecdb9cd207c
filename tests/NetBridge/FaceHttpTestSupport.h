#pragma once

// Shared pieces of the face-server client's tests: a logged-in client against the fake server
// and a capture of every log line.

#include "FakeFaceServer.h"
#include "face/HttpProcess.h"

#include <QStringList>

#include <chrono>
#include <future>
#include <mutex>

// A blocking call run on a thread of its own. Its result comes back through a std::future,
// whose hand-over the thread sanitizer sees (a QFuture's goes through Qt's own locks).
template <typename Call>
auto runAside(Call call)
{
    return std::async(std::launch::async, std::move(call));
}

template <typename T>
bool isDone(const std::future<T> &pending)
{
    return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

inline netbridge::FaceLoginKey logIn(netbridge::HttpProcess &http, FakeFaceServer &server,
                                     const QByteArray &userId = "u1",
                                     const QByteArray &apiKey = "KEY123",
                                     const QByteArray &apiSecret = "SECRET456")
{
    server.queue(FakeFaceServer::json("{\"user_id\":\"" + userId + "\",\"api_key\":\"" + apiKey
                                      + "\",\"api_secret\":\"" + apiSecret
                                      + "\",\"role\":\"admin\",\"nickname\":\"Admin\"}"));
    http.setServer(QStringLiteral("127.0.0.1"), server.port());
    const netbridge::FaceLoginKey key = http.login(QStringLiteral("admin"), QStringLiteral("pw"));
    server.clearRequests();
    return key;
}

// Collects every message of every thread while it lives.
class LogCapture
{
public:
    LogCapture() { m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    static QStringList lines()
    {
        std::lock_guard<std::mutex> lock(mutex());
        return store();
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        std::lock_guard<std::mutex> lock(mutex());
        store().append(text);
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList &store()
    {
        static QStringList s;
        return s;
    }
    QtMessageHandler m_previous;
};
