#pragma once

#include "FaceApi.h"
#include "FaceStore.h"
#include "HttpReply.h"
#include "HttpRequest.h"
#include "Multipart.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QWebSocket;
class QWebSocketServer;

namespace simhttp {
class HttpConnection;
}

namespace facesim {

using simhttp::HttpConnection;

// A reply a test or the demo sets for one path in place of the API's own answer.
struct CannedReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;   // written this long after the request arrived
    bool hold = false; // kept until releaseHeld(): never answered, or delivered late
    int times = -1;    // requests it answers before the API answers again; 0 or less: all

    static CannedReply redirect(const QByteArray &location, int status = 302);
    static CannedReply multipleChoices();
    static CannedReply notJson();
    static CannedReply silence();
};

// One line of the request log; secrets are already cut out of the query.
struct RequestLogEntry
{
    qint64 atMs = 0;
    QString peer;
    QString method;
    QString path;
    QString query; // "password", "api_key" and "api_secret" values read "***"
    int status = 0; // 0 while the reply is held or delayed; 101 for a push upgrade
};

// What to push as a capture: the device and a picture (a stored face, a seed or bytes).
struct CapturePushSpec
{
    QString deviceId;
    QString devName;  // empty: the device's own
    QString userId;   // empty: every push socket
    QString faceId;   // the capture shows this face's picture
    int seed = 0;     // else a generated face of this seed
    QByteArray jpeg;  // else these bytes
    qint64 timeMs = 0; // 0: now
};

struct ComparePushSpec : CapturePushSpec
{
    QString matchedFaceId; // the face of the library that the capture matched
    QString groupId;       // empty: the matched person's first library
    double score = 90.0;
};

// The simulated face-recognition server: the HTTP API and the push web socket on one port of
// 127.0.0.1, with the controls that tests and the demo use. Lives on one thread: create it,
// call it and destroy it on a thread that runs an event loop.
class FaceServer : public QObject
{
    Q_OBJECT
public:
    explicit FaceServer(QObject *parent = nullptr);
    ~FaceServer() override;

    bool loadConfigFile(const QString &path, QString *error);
    bool loadConfig(const QJsonObject &config, const QString &baseDir, QString *error);
    // Listens on 127.0.0.1; port 0 picks a free one (or the config's "port" when set first).
    bool start(quint16 port, QString *error);
    bool start(QString *error) { return start(m_configPort, error); }
    void stop();
    quint16 port() const;
    quint16 configControlPort() const { return m_configControlPort; }
    bool configHasControlPort() const { return m_hasControlPort; }
    QString baseUrl() const;

    FaceStore &store() { return m_store; }
    // How long an idle connection stays open (default 30 s); for connections made later.
    void setIdleTimeoutMs(int ms) { m_idleMs = ms; }

    // Push controls; each returns the number of push sockets written to.
    int pushCapture(const CapturePushSpec &spec);
    int pushCompare(const ComparePushSpec &spec);
    int pushRaw(const QString &text, const QString &userId = QString());
    int pushSocketCount(const QString &userId = QString()) const;
    void dropPushSockets(const QString &userId = QString());

    // Fault controls.
    void setCannedReply(const QString &path, const CannedReply &reply);
    void clearCannedReplies();
    // Delivers the held replies of a path (every path when empty); returns how many.
    int releaseHeld(const QString &path = QString());
    void setRecognitionAnswer(const QString &groupId, const QString &personId, double score);
    void clearRecognitionAnswers();

    // Read-back.
    QList<RequestLogEntry> requestLog() const { return m_log; }
    void clearRequestLog() { m_log.clear(); }
    QByteArray lastMultipartBody() const { return m_lastMultipartBody; }
    QByteArray lastMultipartContentType() const { return m_lastMultipartContentType; }
    MultipartCheck checkLastMultipart() const;

    // The query with the values of "password", "api_key" and "api_secret" replaced.
    static QString redactQuery(const QByteArray &rawQuery);

signals:
    void requestLogged();
    void pushSocketsChanged(int count);

private slots:
    void onNewConnection();
    void onRequest(facesim::HttpConnection *connection, const facesim::HttpRequest &request);
    void onUpgrade(facesim::HttpConnection *connection, const facesim::HttpRequest &request);
    void onNewPushSocket();

private:
    struct PushClient
    {
        QPointer<QWebSocket> socket;
        QString userId;
    };
    struct HeldReply
    {
        QPointer<HttpConnection> connection;
        HttpReply reply;
        bool keepAlive = true;
        QString path;
        int logIndex = -1;
    };

    int logRequest(const HttpRequest &request, const QString &peer);
    void deliver(HttpConnection *connection, const HttpReply &reply, bool keepAlive,
                 int logIndex);
    QByteArray capturePicture(const CapturePushSpec &spec) const;
    QList<PushClient> targets(const QString &userId) const;
    void removePushSocket(QWebSocket *socket);

    FaceStore m_store;
    FaceApi m_api;
    QTcpServer *m_http = nullptr;
    QWebSocketServer *m_push = nullptr;
    QList<PushClient> m_pushClients;
    QHash<QString, CannedReply> m_canned;
    QList<HeldReply> m_held;
    QList<RequestLogEntry> m_log;
    QByteArray m_lastMultipartBody;
    QByteArray m_lastMultipartContentType;
    quint16 m_configPort = 0;
    quint16 m_configControlPort = 0;
    bool m_hasControlPort = true;
    int m_idleMs = 30000;
};

} // namespace facesim
