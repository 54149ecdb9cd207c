/*
 * Carries out the HTTP requests on the network thread: one exchange at a time in m_current, and
 * any number of downloads in m_pending, keyed by their reply. The signal handlers check the reply
 * against that state first, so signals from a dropped reply change nothing. Outcomes leave through
 * the two callbacks, but an exchange that is aborted or replaced reports nothing. shutdown() comes
 * last, and later starts are ignored.
 */
#include "HttpWorker.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace netbridge {

// Redirects are not followed, so a 302 can finish without a network error and has to be caught by
// its target. Status 300 is tested separately because it may come without one.
bool isAcceptedReply(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool redirected =
        reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
    return reply->error() == QNetworkReply::NoError && status != 300 && !redirected;
}

HttpWorker::HttpWorker(ExchangeDone exchangeDone, DownloadDone downloadDone, qint64 bodyLimit)
    : m_exchangeDone(std::move(exchangeDone)),
      m_downloadDone(std::move(downloadDone)),
      m_bodyLimit(bodyLimit)
{
}

HttpWorker::~HttpWorker() = default;

// Created on first use rather than in the constructor, which runs on another thread; Qt requires a
// child object to be created in its parent's thread.
void HttpWorker::ensureManagers()
{
    if (m_requests)
        return;
    m_requests = new QNetworkAccessManager(this);
    m_downloads = new QNetworkAccessManager(this);
}

void HttpWorker::startExchange(quint64 id, const QUrl &url, int mode,
                               const QByteArray &contentType, const QByteArray &body)
{
    if (m_closing)
        return;
    ensureManagers();
    // Whatever still runs belongs to an exchange that has already ended.
    dropCurrent();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = nullptr;
    // 2 is HttpProcess::MultipartPost; other modes send a GET and ignore the body.
    if (mode == 2) {
        request.setRawHeader("Content-Type", contentType);
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        reply = m_requests->post(request, body);
    } else {
        reply = m_requests->get(request);
    }
    m_current = reply;
    m_currentId = id;
    m_body.clear();
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readExchange(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishExchange(reply); });
}

void HttpWorker::readExchange(QNetworkReply *reply)
{
    if (reply != m_current)
        return;
    m_body += reply->readAll();
    if (m_body.size() > m_bodyLimit) {
        qWarning().noquote() << "----HttpWorker----reply body over" << m_bodyLimit << "bytes";
        // Saved first, because dropCurrent() resets the id to 0.
        const quint64 id = m_currentId;
        dropCurrent();
        m_exchangeDone(id, false, QByteArray());
    }
}

void HttpWorker::finishExchange(QNetworkReply *reply)
{
    if (reply != m_current) {
        // A late or duplicated reply: never the answer to a later request.
        reply->deleteLater();
        return;
    }
    // Picks up bytes that no readyRead handler has taken, which is why the limit is checked again
    // below. A body of exactly the limit passes.
    m_body += reply->readAll();
    const bool ok = isAcceptedReply(reply) && m_body.size() <= m_bodyLimit;
    const quint64 id = m_currentId;
    const QByteArray body = ok ? m_body : QByteArray();
    m_current = nullptr;
    m_currentId = 0;
    m_body.clear();
    reply->deleteLater();
    m_exchangeDone(id, ok, body);
}

// No callback is made, as the watchdog has already ended the exchange for its sender.
void HttpWorker::abortExchange(quint64 id)
{
    if (id == m_currentId)
        dropCurrent();
}

void HttpWorker::dropCurrent()
{
    QNetworkReply *reply = m_current;
    // Cleared before abort(), which emits finished at once: finishExchange() then sees a stranger
    // and reports no result.
    m_current = nullptr;
    m_currentId = 0;
    m_body.clear();
    if (reply) {
        reply->abort();
        reply->deleteLater();
    }
}

void HttpWorker::startDownload(const QUrl &url, const QString &target)
{
    if (m_closing)
        return;
    ensureManagers();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    Download download;
    download.path = target;
    // The body goes to a temporary file that replaces the target only when it all arrived.
    download.file = new QSaveFile(target, this);
    // A target that cannot be opened is reported at once, without a request.
    if (!download.file->open(QIODevice::WriteOnly)) {
        delete download.file;
        qDebug().noquote() << "----HttpWorker----cannot write" << target;
        m_downloadDone(target, false);
        return;
    }
    QNetworkReply *reply = m_downloads->get(request);
    m_pending.insert(reply, download);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readDownload(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishDownload(reply); });
}

void HttpWorker::readDownload(QNetworkReply *reply)
{
    auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    const QByteArray data = reply->readAll();
    if (it->failed)
        return;
    it->size += data.size();
    // A body over the limit or a short write, such as on a full disk, fails the download.
    if (it->size > m_bodyLimit || it->file->write(data) != data.size()) {
        // Set before abort(), which runs finishDownload() at once and removes this entry. The
        // iterator must not be used after that call.
        it->failed = true;
        reply->abort();
    }
}

void HttpWorker::finishDownload(QNetworkReply *reply)
{
    reply->deleteLater();
    if (m_closing)
        return;
    // Writes the remaining bytes before the entry is taken out of the table.
    readDownload(reply);
    Download download = m_pending.take(reply);
    if (!download.file)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool written = false;
    // Stricter than an exchange: the status must be 2xx, so an error page never replaces the
    // picture.
    if (!download.failed && isAcceptedReply(reply) && status >= 200 && status < 300)
        written = download.file->commit();
    else
        download.file->cancelWriting();
    delete download.file;
    if (!written)
        qDebug().noquote() << "----HttpWorker----download not written" << download.path;
    m_downloadDone(download.path, written);
}

void HttpWorker::shutdown()
{
    // Set first, so a finished signal raised during the teardown leaves m_pending alone.
    m_closing = true;
    dropCurrent();
    // Deletes the manager's replies too, so the keys left in m_pending dangle; only the values are
    // used below.
    delete m_requests;
    delete m_downloads;
    m_requests = nullptr;
    m_downloads = nullptr;
    // Deleting an uncommitted QSaveFile discards its temporary file and leaves the target as it
    // was.
    for (const Download &download : qAsConst(m_pending))
        delete download.file;
    m_pending.clear();
}

} // namespace netbridge
