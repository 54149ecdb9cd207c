#include "SoapClient.h"

#include "Xml.h"

#include <QAuthenticator>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace odsdk {

namespace {

int envMs(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

int soapTimeoutMs() { return envMs("OMNIDEVICESDK_SOAP_TIMEOUT_MS", 5000); }
int rtspTimeoutMs() { return envMs("OMNIDEVICESDK_RTSP_TIMEOUT_MS", 5000); }
int keepAliveMs() { return envMs("OMNIDEVICESDK_KEEPALIVE_MS", 5000); }

QString loggable(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo).toString();
}

// One exchange as the caller waits for it.
struct Exchange
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    HttpResult result;
    QString user;
    QString password;
    int challenges = 0;
};

class SoapWorker : public QObject
{
public:
    void start(int session, const QUrl &url, const QByteArray &body, int timeoutMs, bool fresh,
               std::shared_ptr<Exchange> exchange)
    {
        QNetworkAccessManager *&manager = m_managers[session];
        if (!manager) {
            manager = new QNetworkAccessManager(this);
            QObject::connect(manager, &QNetworkAccessManager::authenticationRequired, this,
                             [this](QNetworkReply *reply, QAuthenticator *authenticator) {
                                 auto found = m_replies.find(reply);
                                 if (found == m_replies.end())
                                     return;
                                 Exchange &exchange = *found.value();
                                 // A second challenge means the password was wrong.
                                 if (++exchange.challenges > 1)
                                     return;
                                 authenticator->setUser(exchange.user);
                                 authenticator->setPassword(exchange.password);
                             });
        }
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/soap+xml; charset=utf-8"));
        request.setTransferTimeout(timeoutMs);
        if (fresh)
            request.setRawHeader("Connection", "close");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = manager->post(request, body);
        m_replies.insert(reply, exchange);
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this, reply]() {
            auto found = m_replies.find(reply);
            if (found == m_replies.end())
                return;
            Exchange &exchange = *found.value();
            exchange.result.body += reply->readAll();
            // Replies are bounded: a body past the limit ends the exchange.
            if (exchange.result.body.size() > kReplyLimit) {
                exchange.result.error = QStringLiteral("the reply is larger than 1 MiB");
                finish(reply, HttpResult::Broken);
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, this, [this, reply]() {
            auto found = m_replies.find(reply);
            if (found == m_replies.end())
                return;
            found.value()->result.body += reply->readAll();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            HttpResult::Kind kind = HttpResult::Answered;
            switch (reply->error()) {
            case QNetworkReply::ConnectionRefusedError:
            case QNetworkReply::HostNotFoundError:
                kind = HttpResult::Refused;
                break;
            case QNetworkReply::TimeoutError:
            case QNetworkReply::OperationCanceledError:
                kind = HttpResult::NoAnswer;
                break;
            default:
                // Connection-level errors (a close mid-body among them) break the exchange;
                // HTTP-level ones still carry the device's answer.
                kind = status > 0 && (reply->error() == QNetworkReply::NoError
                                      || reply->error() >= QNetworkReply::ContentAccessDenied)
                    ? HttpResult::Answered
                    : HttpResult::Broken;
            }
            found.value()->result.status = status;
            if (kind != HttpResult::Answered)
                found.value()->result.error = reply->errorString();
            finish(reply, kind);
        });
    }

    void end(int session)
    {
        if (QNetworkAccessManager *manager = m_managers.take(session))
            manager->deleteLater();
    }

    void shutdown()
    {
        for (auto it = m_replies.begin(); it != m_replies.end();) {
            QNetworkReply *reply = it.key();
            ++it;
            finish(reply, HttpResult::NoAnswer);
        }
        qDeleteAll(m_managers);
        m_managers.clear();
    }

private:
    void finish(QNetworkReply *reply, HttpResult::Kind kind)
    {
        std::shared_ptr<Exchange> exchange = m_replies.take(reply);
        if (!exchange)
            return;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        std::lock_guard<std::mutex> lock(exchange->mutex);
        exchange->result.kind = kind;
        exchange->finished = true;
        exchange->done.notify_all();
    }

    QHash<int, QNetworkAccessManager *> m_managers;
    QHash<QNetworkReply *, std::shared_ptr<Exchange>> m_replies;
};

SoapClient::SoapClient()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("OmniDeviceSDK SOAP"));
    m_worker = new SoapWorker;
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

SoapClient::~SoapClient()
{
    SoapWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker]() {
        worker->shutdown();
        delete worker;
    }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

HttpResult SoapClient::post(int session, const QUrl &url, const QByteArray &body,
                            const QString &user, const QString &password, int timeoutMs,
                            bool fresh)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->user = user;
    exchange->password = password;
    SoapWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=]() {
        worker->start(session, url, body, timeoutMs, fresh, exchange);
    }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(exchange->mutex);
    // The transfer time-out ends the reply; the margin only guards against a stuck loop.
    if (!exchange->done.wait_for(lock, std::chrono::milliseconds(timeoutMs + 3000),
                                 [&] { return exchange->finished; })) {
        HttpResult result;
        result.error = QStringLiteral("no answer within the time-out");
        return result;
    }
    return exchange->result;
}

void SoapClient::endSession(int session)
{
    SoapWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, session]() { worker->end(session); },
                              Qt::QueuedConnection);
}

} // namespace odsdk
