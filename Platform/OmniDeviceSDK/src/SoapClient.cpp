/*
 * Runs blocking HTTP POST exchanges for callers on other threads over one background event loop.
 * SoapClient::post() queues a call to the worker and sleeps on the Exchange they share; the
 * worker's network handlers fill in the result, and finish() marks it done and wakes the caller.
 * The worker keeps one access manager per session and uses it on its own thread. SoapCancel can
 * end the wait from another thread, and the worker is then told to abandon the reply. The
 * time-outs come from environment variables, each with a default.
 */
#include "SoapClient.h"

#include "Xml.h"

#include "lumora/EventLoopThread.h"
#include "lumora/QueuedCalls.h"

#include <QAuthenticator>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <condition_variable>
#include <mutex>

namespace odsdk {

namespace {

int envMs(const char *name, int fallback)
{
    // An unset, non-numeric, zero or negative value gives the fallback.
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
    // Drops user name and password, so that they do not reach a log.
    return url.adjusted(QUrl::RemoveUserInfo).toString();
}

// One exchange as the caller waits for it.
struct Exchange
{
    // Guards the two flags. The worker gathers the body into result without the lock, so the
    // caller may read it only after finding finished set.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    HttpResult result;
    bool cancelled = false;
    QString user;
    QString password;
    int challenges = 0;
};

void SoapCancel::cancel()
{
    // m_mutex is released before the exchange's mutex is taken, so the two are not held together.
    // A post() that finds m_cancelled set fails at once.
    std::shared_ptr<Exchange> current;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
        current = std::move(m_current);
    }
    if (!current)
        return;
    std::lock_guard<std::mutex> lock(current->mutex);
    current->cancelled = true;
    current->done.notify_all();
}

bool SoapCancel::cancelled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled;
}

// Lives on the SOAP thread; calls reach it through its own list (see QueuedCalls).
class SoapWorker : public lumora::QueuedCalls
{
public:
    void start(int session, const QUrl &url, const QByteArray &body, int timeoutMs, bool fresh,
               std::shared_ptr<Exchange> exchange)
    {
        // Each session number has its own manager, made on first use, so connections and cached
        // credentials are not shared between sessions.
        QNetworkAccessManager *&manager = m_managers[session];
        if (!manager) {
            manager = new QNetworkAccessManager(this);
            QObject::connect(manager, &QNetworkAccessManager::authenticationRequired, this,
                             [this](QNetworkReply *reply, QAuthenticator *authenticator) {
                                 auto found = m_replies.find(reply);
                                 if (found == m_replies.end())
                                     return;
                                 // Returning without credentials lets Qt end the reply with an
                                 // authentication error; its 401 then reaches the caller as
                                 // Answered.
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
                // finish() takes the reply out of m_replies, so a later signal for it finds no
                // entry and does nothing.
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
            // A SOAP fault sent with HTTP 500 is reported by Qt as an error above
            // ContentAccessDenied, so it stays Answered and keeps its body; a host that closes the
            // connection early gives an error below that and becomes Broken.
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

    // Ends the exchange's reply, if it still runs: its caller stopped waiting.
    void abandon(const std::shared_ptr<Exchange> &exchange)
    {
        // The table is keyed by reply, so the exchange has to be searched for; none is found if it
        // has already ended.
        for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
            if (it.value() == exchange) {
                finish(it.key(), HttpResult::NoAnswer);
                return;
            }
        }
    }

    void end(int session)
    {
        if (QNetworkAccessManager *manager = m_managers.take(session))
            manager->deleteLater();
    }

    // Replies are failed first, while their managers still exist; the managers are then deleted
    // directly, since the loop is told to quit right after this.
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
        // take() lets only the first ending count; a second call for the same reply returns here.
        std::shared_ptr<Exchange> exchange = m_replies.take(reply);
        if (!exchange)
            return;
        // Disconnected first, because abort() emits finished() itself.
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
    m_thread = new lumora::EventLoopThread;
    m_thread->setObjectName(QStringLiteral("OmniDeviceSDK SOAP"));
    m_worker = new SoapWorker;
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

SoapClient::~SoapClient()
{
    SoapWorker *worker = m_worker;
    lumora::EventLoopThread *thread = m_thread;
    // The last call ends the loop, so every exchange queued before it is still started and
    // then failed by the shutdown.
    if (!worker->post([worker, thread]() {
            worker->shutdown();
            thread->quit();
        }))
        thread->quit();
    // The loop has to be over before the worker is deleted, as queued calls still use it.
    thread->waitEnded();
    delete worker;
    delete thread;
}

HttpResult SoapClient::post(int session, const QUrl &url, const QByteArray &body,
                            const QString &user, const QString &password, int timeoutMs,
                            bool fresh, SoapCancel *cancel)
{
    HttpResult failed;
    auto exchange = std::make_shared<Exchange>();
    exchange->user = user;
    exchange->password = password;
    if (cancel) {
        // Registering under the cancel's lock closes the gap: a cancel() before this point is
        // noticed here, a later one finds the exchange and wakes it.
        std::lock_guard<std::mutex> lock(cancel->m_mutex);
        if (cancel->m_cancelled) {
            failed.error = QStringLiteral("the exchange was cancelled");
            return failed;
        }
        cancel->m_current = exchange;
    }
    SoapWorker *worker = m_worker;
    if (!worker->post([=]() { worker->start(session, url, body, timeoutMs, fresh, exchange); })) {
        failed.error = QStringLiteral("no event loop to run the exchange");
        return failed;
    }
    // With a time-out of 5000 ms the caller waits about 8000 ms at most. It must not be the SOAP
    // thread, which would be waiting for its own work.
    std::unique_lock<std::mutex> lock(exchange->mutex);
    // The transfer time-out ends the reply; the margin only guards against a stuck loop.
    const bool finished = exchange->done.wait_for(
        lock, std::chrono::milliseconds(timeoutMs + 3000),
        [&] { return exchange->finished || exchange->cancelled; });
    const bool cancelled = exchange->cancelled;
    // The worker lets go of the result only once it is finished.
    HttpResult result;
    if (finished && !cancelled)
        result = exchange->result;
    lock.unlock();
    if (cancel) {
        std::lock_guard<std::mutex> cancelLock(cancel->m_mutex);
        // cancel() may have taken the pointer, or another post() may have replaced it with its own
        // exchange, which must stay.
        if (cancel->m_current == exchange)
            cancel->m_current.reset();
    }
    if (!finished || cancelled) {
        // The queued call holds its own reference, so the exchange outlives this return.
        worker->post([worker, exchange]() { worker->abandon(exchange); });
        failed.error = cancelled ? QStringLiteral("the exchange was cancelled")
                                 : QStringLiteral("no answer within the time-out");
        return failed;
    }
    return result;
}

void SoapClient::endSession(int session)
{
    // Returns without waiting for the worker; once the manager is gone, a later post() with the
    // same number gets a new one.
    SoapWorker *worker = m_worker;
    worker->post([worker, session]() { worker->end(session); });
}

} // namespace odsdk
