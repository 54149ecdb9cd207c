#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>

namespace lumora {
class EventLoopThread;
}

namespace odsdk {

// What became of one HTTP exchange.
struct HttpResult
{
    enum Kind { Answered, Refused, NoAnswer, Broken };
    Kind kind = NoAnswer;
    int status = 0;
    QByteArray body;
    QString error;
};

class SoapWorker;
struct Exchange;

// Lets another thread end an exchange that a caller waits for (a long pull being stopped).
// Once cancelled, every later exchange made with it fails at once.
class SoapCancel
{
public:
    void cancel();
    bool cancelled() const;

private:
    friend class SoapClient;
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    std::shared_ptr<Exchange> m_current;
};

// The SOAP side of the library: one thread of its own with an event loop owns every network
// manager (one per login, so credentials of one login never serve another); callers on any
// other thread submit an exchange and wait for its reply or its time-out.
class SoapClient
{
public:
    SoapClient();
    ~SoapClient();
    SoapClient(const SoapClient &) = delete;
    SoapClient &operator=(const SoapClient &) = delete;

    // POSTs a SOAP envelope. An HTTP Digest challenge is answered once with the session's
    // user and password. A fresh exchange opens a connection of its own and closes it after.
    // A cancelled exchange answers NoAnswer.
    HttpResult post(int session, const QUrl &url, const QByteArray &body, const QString &user,
                    const QString &password, int timeoutMs, bool fresh = false,
                    SoapCancel *cancel = nullptr);
    // Forgets the session's network manager.
    void endSession(int session);

private:
    lumora::EventLoopThread *m_thread = nullptr;
    SoapWorker *m_worker = nullptr;
};

// The time-outs, shortened by the environment for tests.
int soapTimeoutMs();
int rtspTimeoutMs();
int keepAliveMs();

// A URL as it may be logged: without its user part.
QString loggable(const QUrl &url);

} // namespace odsdk
