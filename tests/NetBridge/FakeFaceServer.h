#pragma once

// A tiny HTTP server on 127.0.0.1 for the face-server client's tests. It runs on a thread of
// its own (the client's callers block), records every request's raw bytes and answers each
// with the next scripted reply.

#include "lumora/EventLoopThread.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class QTcpServer;
class QTcpSocket;

class FakeFaceServer
{
public:
    struct Reply
    {
        enum Kind { Answer, Silent, Twice };
        Kind kind = Answer;
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body = "{}";
        int delayMs = 0;
    };
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray raw;
    };

    FakeFaceServer();
    ~FakeFaceServer();

    quint16 port() const { return m_port; }

    static Reply json(const QByteArray &body);
    static Reply status(int code, const QByteArray &reason, const QByteArray &body = "{}");
    static Reply silent();

    // Replies in order; with none queued a request gets "{}".
    void queue(const Reply &reply);
    QList<Request> requests() const;
    void clearRequests();
    bool waitForRequests(int count, int timeoutMs = 5000) const;
    // Writes a reply on every connection that was left silent.
    void answerHeld(const QByteArray &body);

private:
    class Core;
    friend class Core;
    void serve(QTcpSocket *socket, QByteArray &buffer);
    // Runs the call on the server's thread and returns once it ran there.
    void runOnServerThread(std::function<void()> call);

    lumora::EventLoopThread m_thread;
    Core *m_core = nullptr;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::deque<Reply> m_replies;
    QList<Request> m_requests;
};
