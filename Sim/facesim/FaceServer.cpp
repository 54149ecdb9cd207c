/*
 * Runs the simulated face server on the loopback address: plain requests are answered by the API
 * object or by a canned reply set for the path, and upgrade requests on the push path become web
 * sockets. Every request is logged on arrival, and its status is filled in when the outcome is
 * known, which may be later for delayed or held replies. The push methods send messages to the
 * open sockets and put their pictures and matches into the store the API answers from. A
 * configuration is loaded into that store separately from start(), and stop() drops connections,
 * sockets and held replies but keeps the store, log and canned replies.
 */
#include "FaceServer.h"

#include "FacePicture.h"
#include "HttpConnection.h"

#include "lumora/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

namespace facesim {

namespace {

const QString kPushPath = QStringLiteral("api/v2/push");
const QString kUploadPath = QStringLiteral("api/v2/recognition/detect_identify");
const qint64 kMaxConfigBytes = 16 * 1024 * 1024;

} // namespace

CannedReply CannedReply::redirect(const QByteArray &location, int status)
{
    CannedReply reply;
    reply.status = status;
    reply.headers.append(qMakePair(QByteArray("Location"), location));
    reply.body = "{}";
    return reply;
}

// Pairs status 300 and no Location header with a body that claims success, so a client that looks
// only at the body takes it for a good answer.
CannedReply CannedReply::multipleChoices()
{
    CannedReply reply;
    reply.status = 300;
    reply.body = "{\"success\":true}";
    return reply;
}

CannedReply CannedReply::notJson()
{
    CannedReply reply;
    reply.contentType = "text/html";
    reply.body = "<html><body>face service busy</body></html>";
    return reply;
}

// The hold flag makes onRequest() park the reply until releaseHeld() sends it; until then the
// client gets nothing.
CannedReply CannedReply::silence()
{
    CannedReply reply;
    reply.hold = true;
    return reply;
}

// m_api works on m_store by reference, so captures and compare logs added by the push methods are
// in the same data the API uses.
FaceServer::FaceServer(QObject *parent) : QObject(parent), m_api(m_store) {}

FaceServer::~FaceServer()
{
    stop();
}

bool FaceServer::loadConfigFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    // Checked before readAll(), so an oversized file is not read into memory.
    if (file.size() > kMaxConfigBytes) {
        *error = QStringLiteral("config %1 is too large").arg(path);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // This also refuses valid JSON whose top level is an array, not just text that fails to parse.
    if (!document.isObject()) {
        *error = QStringLiteral("config %1 is not a JSON object: %2")
                     .arg(path, parseError.errorString());
        return false;
    }
    return loadConfig(document.object(), QFileInfo(path).absolutePath(), error);
}

bool FaceServer::loadConfig(const QJsonObject &config, const QString &baseDir, QString *error)
{
    // When the store refuses the config, the port settings keep their earlier values.
    if (!m_store.load(config, baseDir, error))
        return false;
    m_configPort = quint16(config.value(QLatin1String("port")).toInt(0));
    // A negative control_port means there is none, while a missing one counts as 0: -1 gives false
    // and port 0, no entry gives true and port 0, 9001 gives true and 9001.
    m_hasControlPort = config.value(QLatin1String("control_port")).toInt(0) >= 0;
    m_configControlPort = quint16(qMax(0, config.value(QLatin1String("control_port")).toInt(0)));
    return true;
}

// Stops a running server first, so a failed start leaves nothing listening, not the previous
// instance. Port 0 lets the system choose a free port, which port() then reports.
bool FaceServer::start(quint16 port, QString *error)
{
    stop();
    m_http = new QTcpServer(this);
    if (!m_http->listen(QHostAddress::LocalHost, port)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                     .arg(port)
                     .arg(m_http->errorString());
        delete m_http;
        m_http = nullptr;
        return false;
    }
    connect(m_http, &QTcpServer::newConnection, this, &FaceServer::onNewConnection);
    // This server never listens itself; onUpgrade() hands it sockets that were accepted by m_http.
    m_push = new QWebSocketServer(QStringLiteral("facesim"), QWebSocketServer::NonSecureMode, this);
    connect(m_push, &QWebSocketServer::newConnection, this, &FaceServer::onNewPushSocket);
    // Must follow listen(), because with port 0 the real port is known only then.
    m_api.setBaseUrl(baseUrl());
    return true;
}

void FaceServer::stop()
{
    // The list is emptied and each socket's signals to this object are cut before abort(), which
    // can emit disconnected at once. Otherwise removePushSocket() would run in the middle of the
    // shutdown; as it is, stop() emits no pushSocketsChanged.
    const QList<PushClient> clients = m_pushClients;
    m_pushClients.clear();
    for (const PushClient &client : clients) {
        if (client.socket) {
            client.socket->disconnect(this);
            client.socket->abort();
            client.socket->deleteLater();
        }
    }
    m_held.clear();
    if (m_http) {
        m_http->close();
        // No list of connections is kept, so they are found as children of this object.
        const QList<HttpConnection *> connections = findChildren<HttpConnection *>();
        for (HttpConnection *connection : connections)
            delete connection;
        delete m_http;
        m_http = nullptr;
    }
    if (m_push) {
        m_push->close();
        delete m_push;
        m_push = nullptr;
    }
}

quint16 FaceServer::port() const
{
    return m_http ? m_http->serverPort() : 0;
}

QString FaceServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

void FaceServer::onNewConnection()
{
    // Empties the whole queue, so one signal may serve several waiting connections.
    while (m_http && m_http->hasPendingConnections()) {
        QTcpSocket *socket = m_http->nextPendingConnection();
        auto *connection =
            new HttpConnection(socket, HttpRequestParser::kDefaultMaxBody, m_idleMs, this);
        // Must stay equal to kPushPath, by which onRequest() refuses plain requests for the same
        // path.
        connection->setUpgradePath(QStringLiteral("api/v2/push"));
        // Errors raised by the connection itself take the API's JSON error form but keep their own
        // HTTP status.
        connection->setErrorReply([](int status, const QString &reason) {
            return FaceApi::errorReply(kErrorBadParameter, reason, status);
        });
        connect(connection, &HttpConnection::requestReceived, this, &FaceServer::onRequest);
        connect(connection, &HttpConnection::upgradeRequested, this, &FaceServer::onUpgrade);
        // The connection is the sender of this signal, so it must not be deleted until its own
        // code has returned.
        connect(connection, &HttpConnection::closed, this,
                [](HttpConnection *closed) { closed->deleteLater(); });
    }
}

// Masks the values of secret parameters for the log: "username=bob&password=x" becomes
// "username=bob&password=***". Names are percent-decoded before the comparison, so "api%5Fkey" is
// masked too, though it is logged as it was sent. Empty items are dropped, and a secret name
// without "=" still gets the mask.
QString FaceServer::redactQuery(const QByteArray &rawQuery)
{
    static const QStringList secret = {QStringLiteral("password"), QStringLiteral("api_key"),
                                       QStringLiteral("api_secret")};
    QStringList items;
    for (const QByteArray &item : rawQuery.split('&')) {
        if (item.isEmpty())
            continue;
        const int equals = item.indexOf('=');
        const QByteArray rawName = equals < 0 ? item : item.left(equals);
        const QString name = QUrl::fromPercentEncoding(rawName);
        if (secret.contains(name))
            items.append(QString::fromLatin1(rawName) + QStringLiteral("=***"));
        else
            items.append(QString::fromLatin1(item));
    }
    return items.join(QLatin1Char('&'));
}

// Returns the index of the new entry, through which the status is set once the outcome is known.
int FaceServer::logRequest(const HttpRequest &request, const QString &peer)
{
    RequestLogEntry entry;
    entry.atMs = lumora::clock().wallSeconds() * 1000;
    entry.peer = peer;
    entry.method = QString::fromLatin1(request.method);
    entry.path = request.path;
    entry.query = redactQuery(request.rawQuery);
    m_log.append(entry);
    return m_log.size() - 1;
}

// Records the status and signals even when the connection has gone during a wait, so the log then
// shows a reply that was never sent. For delayed and held requests requestLogged is emitted twice,
// on arrival and here.
void FaceServer::deliver(HttpConnection *connection, const HttpReply &reply, bool keepAlive,
                         int logIndex)
{
    if (logIndex >= 0 && logIndex < m_log.size())
        m_log[logIndex].status = reply.status;
    if (connection)
        connection->sendReply(reply, keepAlive);
    emit requestLogged();
}

// Logs the request, then looks for a canned reply, which takes precedence over both the push-path
// check and the API. A request answered that way never reaches m_api, so it changes nothing in the
// store.
void FaceServer::onRequest(HttpConnection *connection, const HttpRequest &request)
{
    const int logIndex = logRequest(request, connection->peerAddress());
    const bool keepAlive = request.keepAlive();
    // Kept before the canned lookup, so checkLastMultipart() can examine an upload even when its
    // reply is a simulated fault.
    if (request.path == kUploadPath && request.method == "POST") {
        m_lastMultipartBody = request.body;
        m_lastMultipartContentType = request.header("content-type");
    }

    auto canned = m_canned.find(request.path);
    if (canned != m_canned.end()) {
        // Copied because the erase below invalidates the iterator. A count of 2 serves two
        // requests and is removed on the second; 0 is never counted down, so the reply stays until
        // it is cleared or replaced.
        CannedReply fault = *canned;
        if (canned->times > 0 && --canned->times == 0)
            m_canned.erase(canned);
        HttpReply reply;
        reply.status = fault.status;
        reply.body = fault.body;
        reply.contentType = fault.contentType;
        reply.headers = fault.headers;
        // Holding wins over delayMs: a reply with both set waits for releaseHeld() and no timer
        // starts.
        if (fault.hold) {
            m_held.append({connection, reply, keepAlive, request.path, logIndex});
            emit requestLogged();
            return;
        }
        if (fault.delayMs > 0) {
            // The client may hang up during the delay; the guarded pointer then turns null and
            // deliver() only updates the log.
            QPointer<HttpConnection> target(connection);
            QTimer::singleShot(fault.delayMs, this, [this, target, reply, keepAlive, logIndex] {
                deliver(target, reply, keepAlive, logIndex);
            });
            emit requestLogged();
            return;
        }
        deliver(connection, reply, keepAlive, logIndex);
        return;
    }

    HttpReply reply;
    if (request.path == kPushPath)
        reply = FaceApi::errorReply(kErrorBadParameter,
                                    QStringLiteral("the push takes a web-socket upgrade"), 400);
    else
        reply = m_api.handle(request, connection->peerAddress());
    deliver(connection, reply, keepAlive, logIndex);
}

// Either refuses the upgrade with a 403 written by hand, or passes the raw socket to m_push. In
// both cases the socket is taken from the connection first, and the connection is then deleted
// later, as it is the sender of the signal being handled.
void FaceServer::onUpgrade(HttpConnection *connection, const HttpRequest &request)
{
    const QString peer = connection->peerAddress();
    const int logIndex = logRequest(request, peer);
    // The push socket carries no key: it is taken only from an address that has logged in,
    // and belongs to the user of that address's latest login.
    if (m_api.lastLoginFrom(peer).isEmpty()) {
        // The head was only peeked at: read it so the reply follows a consumed request.
        HttpReply reply = FaceApi::errorReply(
            kErrorBadKey, QStringLiteral("log in before opening the push"), 403);
        reply.close = true;
        QTcpSocket *socket = connection->releaseSocket();
        socket->readAll();
        m_log[logIndex].status = reply.status;
        socket->write(reply.serialize(false));
        // Closes only after the pending reply has been written out; the socket then deletes itself
        // on disconnected.
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connection->deleteLater();
        emit requestLogged();
        return;
    }
    // Set here because m_push writes the handshake answer itself and deliver() is not involved.
    m_log[logIndex].status = 101;
    QTcpSocket *socket = connection->releaseSocket();
    connection->deleteLater();
    // The web-socket server owns the socket from here on.
    socket->setParent(nullptr);
    // The web-socket server reads the handshake from the socket itself, so the request head must
    // still be unread at this point.
    m_push->handleConnection(socket);
    emit requestLogged();
}

void FaceServer::onNewPushSocket()
{
    while (m_push && m_push->hasPendingConnections()) {
        QWebSocket *socket = m_push->nextPendingConnection();
        // The socket arrives as a child of m_push and would otherwise be deleted with it.
        socket->setParent(this);
        PushClient client;
        client.socket = socket;
        // Looked up once per socket: a later login from the same address does not move an open
        // socket to the new user. Clients that share an address also share its latest login.
        client.userId = m_api.lastLoginFrom(socket->peerAddress().toString());
        m_pushClients.append(client);
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            removePushSocket(socket);
        });
    }
    emit pushSocketsChanged(m_pushClients.size());
}

// Walks backwards so that removeAt() does not shift entries still to be visited, and also sweeps
// out entries whose socket pointer is null.
void FaceServer::removePushSocket(QWebSocket *socket)
{
    for (int i = m_pushClients.size() - 1; i >= 0; --i)
        if (m_pushClients[i].socket == socket || !m_pushClients[i].socket)
            m_pushClients.removeAt(i);
    socket->deleteLater();
    emit pushSocketsChanged(m_pushClients.size());
}

// An empty userId selects every user's sockets. The result is a copy, so callers can loop over it
// while a closing socket changes m_pushClients. Sockets that are no longer valid are left out, so
// the count can be lower than the one pushSocketsChanged reports.
QList<FaceServer::PushClient> FaceServer::targets(const QString &userId) const
{
    QList<PushClient> list;
    for (const PushClient &client : m_pushClients)
        if (client.socket && client.socket->isValid()
            && (userId.isEmpty() || client.userId == userId))
            list.append(client);
    return list;
}

int FaceServer::pushSocketCount(const QString &userId) const
{
    return targets(userId).size();
}

// Only starts the close; the entries leave the list when each socket's disconnected signal reaches
// removePushSocket().
void FaceServer::dropPushSockets(const QString &userId)
{
    for (const PushClient &client : targets(userId))
        client.socket->close(QWebSocketProtocol::CloseCodeGoingAway,
                             QStringLiteral("dropped by the control"));
}

// Sends the text unchecked, so malformed messages can be pushed too. The result counts the sockets
// addressed, not confirmed deliveries.
int FaceServer::pushRaw(const QString &text, const QString &userId)
{
    const QList<PushClient> list = targets(userId);
    for (const PushClient &client : list)
        client.socket->sendTextMessage(text);
    return list.size();
}

// Picks the picture in a fixed order: the bytes given in the spec, then the stored face of that
// id, then one generated from the seed. An unknown face id therefore falls through to the seed
// without an error.
QByteArray FaceServer::capturePicture(const CapturePushSpec &spec) const
{
    if (!spec.jpeg.isEmpty())
        return spec.jpeg;
    if (const FaceImage *face = m_store.face(spec.faceId))
        return face->jpeg;
    return FacePicture::encodeJpeg(FacePicture::generate(spec.seed));
}

int FaceServer::pushCapture(const CapturePushSpec &spec)
{
    const QList<PushClient> list = targets(spec.userId);
    const AnalysisDevice *device = m_store.device(spec.deviceId);
    // Stored once, before the loop, so all receivers share one URL; the capture is added even when
    // no socket is open.
    const QString url = baseUrl() + m_store.addCapture(capturePicture(spec));
    // A time of 0 stands for the current time, so 0 itself cannot be pushed.
    const qint64 timeMs = spec.timeMs ? spec.timeMs : lumora::clock().wallSeconds() * 1000;
    for (const PushClient &client : list) {
        const FaceUser *user = m_store.userById(client.userId);
        // A capture push has exactly these six members.
        QJsonObject message;
        message.insert(QStringLiteral("device_id"), spec.deviceId);
        message.insert(QStringLiteral("dev_name"),
                       !spec.devName.isEmpty() ? spec.devName
                                               : (device ? device->devName : QString()));
        // Taken from the socket, not the spec, whose userId may be empty to address everyone.
        message.insert(QStringLiteral("user_id"), client.userId);
        message.insert(QStringLiteral("url"), url);
        message.insert(QStringLiteral("username"), user ? user->username : QString());
        // JSON numbers are doubles here; a millisecond time such as 1700000000000 is far below
        // 2^53 and stays exact.
        message.insert(QStringLiteral("capture_time"), double(timeMs));
        client.socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    return list.size();
}

// Resolves the matched face to its person and group, then sends one message per socket but adds
// one compare log entry per user. With two sockets open for one user, it sends two messages, logs
// one entry and returns 2; with none open, nothing is logged.
int FaceServer::pushCompare(const ComparePushSpec &spec)
{
    const QList<PushClient> list = targets(spec.userId);
    const AnalysisDevice *device = m_store.device(spec.deviceId);
    const FaceImage *matched = m_store.face(spec.matchedFaceId);
    const FacePerson *person = matched ? m_store.person(matched->personId) : nullptr;
    // The group given in the spec wins; otherwise the person's first group is used, so a person in
    // g1 and g2 is reported under g1. Without a person or groups it stays empty.
    const QString groupId = !spec.groupId.isEmpty()
                                ? spec.groupId
                                : (person && !person->groups.isEmpty() ? person->groups.first()
                                                                       : QString());
    const FaceGroup *group = m_store.group(groupId);
    // The log entries keep this relative path, while the messages carry it with the base URL in
    // front.
    const QString picturePath = m_store.addCapture(capturePicture(spec));
    const QString url = baseUrl() + picturePath;
    const qint64 timeMs = spec.timeMs ? spec.timeMs : lumora::clock().wallSeconds() * 1000;
    const QString devName =
        !spec.devName.isEmpty() ? spec.devName : (device ? device->devName : QString());
    QStringList loggedUsers;
    for (const PushClient &client : list) {
        // A compare push has eleven members: of the names the client reads it leaves out
        // "remark", which a match of the live video has none of.
        QJsonObject message;
        message.insert(QStringLiteral("device_id"), spec.deviceId);
        message.insert(QStringLiteral("group_id"), groupId);
        message.insert(QStringLiteral("person_id"), person ? person->personId : QString());
        message.insert(QStringLiteral("face_id"), spec.matchedFaceId);
        message.insert(QStringLiteral("dev_name"), devName);
        message.insert(QStringLiteral("user_id"), client.userId);
        message.insert(QStringLiteral("url"), url);
        message.insert(QStringLiteral("person_name"), person ? person->personName : QString());
        message.insert(QStringLiteral("group_name"), group ? group->groupName : QString());
        message.insert(QStringLiteral("compare_time"), double(timeMs));
        message.insert(QStringLiteral("score"), spec.score);
        client.socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        // The match also enters that user's compare log.
        if (loggedUsers.contains(client.userId))
            continue;
        loggedUsers.append(client.userId);
        CompareLogEntry entry;
        entry.score = spec.score;
        entry.picturePath = picturePath;
        const FaceUser *user = m_store.userById(client.userId);
        entry.nickname = user ? user->nickname : QString();
        entry.devName = devName;
        entry.groupName = group ? group->groupName : QString();
        entry.personName = person ? person->personName : QString();
        entry.faceId = spec.matchedFaceId;
        entry.personId = person ? person->personId : QString();
        entry.groupId = groupId;
        entry.deviceId = spec.deviceId;
        entry.userId = client.userId;
        // The same value as compare_time in the message, so the push and its log entry agree.
        entry.compareTime = timeMs;
        m_store.compareLogs.append(entry);
    }
    return list.size();
}

// Request paths are compared without a leading slash, so one is removed here: "/api/v2/push" and
// "api/v2/push" set the same entry. A second call for a path replaces the first, including its
// remaining count.
void FaceServer::setCannedReply(const QString &path, const CannedReply &reply)
{
    QString key = path;
    if (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    m_canned.insert(key, reply);
}

// Affects later requests only; replies already held or delayed were copied and are still sent.
void FaceServer::clearCannedReplies()
{
    m_canned.clear();
}

// Sends the held replies of one path, or all of them when the path is empty or just "/". With two
// held for a and one for b, releasing a returns 2 and keeps b. Entries whose connection has gone
// are dropped and not counted.
int FaceServer::releaseHeld(const QString &path)
{
    QString key = path;
    if (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    int released = 0;
    QList<HeldReply> keep;
    const QList<HeldReply> held = m_held;
    // Emptied before the loop because deliver() emits requestLogged, and a slot may cause new
    // replies to be held; these stay in m_held when the kept ones are appended.
    m_held.clear();
    for (const HeldReply &entry : held) {
        if (!key.isEmpty() && entry.path != key) {
            keep.append(entry);
            continue;
        }
        if (entry.connection) {
            deliver(entry.connection, entry.reply, entry.keepAlive, entry.logIndex);
            ++released;
        }
    }
    m_held += keep;
    return released;
}

void FaceServer::setRecognitionAnswer(const QString &groupId, const QString &personId,
                                      double score)
{
    RecognitionAnswer answer;
    answer.personId = personId;
    answer.score = score;
    m_api.setRecognitionAnswer(groupId, answer);
}

void FaceServer::clearRecognitionAnswers()
{
    m_api.clearRecognitionAnswers();
}

MultipartCheck FaceServer::checkLastMultipart() const
{
    // Only when both are empty has no upload arrived; an upload lacking just one of them still
    // goes through the real check.
    if (m_lastMultipartContentType.isEmpty() && m_lastMultipartBody.isEmpty()) {
        MultipartCheck check;
        check.reason = QStringLiteral("no upload received");
        return check;
    }
    return Multipart::checkClientBody(m_lastMultipartContentType, m_lastMultipartBody);
}

} // namespace facesim
