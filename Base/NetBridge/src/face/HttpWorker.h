#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

namespace netbridge {

// The network side of the face-server client. Lives on the client's own thread, which alone
// touches the two network managers (they are not thread-safe); every method runs there.
class HttpWorker : public QObject
{
    Q_OBJECT

public:
    // Called on the worker's thread with the outcome of an exchange.
    using ExchangeDone = std::function<void(quint64 id, bool ok, const QByteArray &body)>;
    using DownloadDone = std::function<void(const QString &path, bool written)>;

    HttpWorker(ExchangeDone exchangeDone, DownloadDone downloadDone, qint64 bodyLimit);
    ~HttpWorker() override;

    // Mode 1 GET; mode 2 POST of the body with its content type.
    void startExchange(quint64 id, const QUrl &url, int mode, const QByteArray &contentType,
                       const QByteArray &body);
    // Ends the exchange's reply, so a hung reply never holds a connection to the host.
    void abortExchange(quint64 id);
    void startDownload(const QUrl &url, const QString &target);
    // Abandons every reply and download and deletes the managers.
    void shutdown();

private:
    void ensureManagers();
    void readExchange(QNetworkReply *reply);
    void finishExchange(QNetworkReply *reply);
    void dropCurrent();
    void readDownload(QNetworkReply *reply);
    void finishDownload(QNetworkReply *reply);

    ExchangeDone m_exchangeDone;
    DownloadDone m_downloadDone;
    const qint64 m_bodyLimit;
    bool m_closing = false;
    QNetworkAccessManager *m_requests = nullptr;
    QNetworkAccessManager *m_downloads = nullptr;
    QNetworkReply *m_current = nullptr;
    quint64 m_currentId = 0;
    QByteArray m_body;
    struct Download
    {
        QString path;
        QSaveFile *file = nullptr;
        qint64 size = 0;
        bool failed = false;
    };
    QHash<QNetworkReply *, Download> m_pending;
};

// A reply counts only with no network error, no redirection and a status other than 300.
bool isAcceptedReply(QNetworkReply *reply);

} // namespace netbridge
