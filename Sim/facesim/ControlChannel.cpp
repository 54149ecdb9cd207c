/*
 * Lets a local program steer the face server through JSON commands over TCP, one object per line
 * and one compact reply line for each. onReadyRead() cuts the stream into lines, executeLine()
 * parses them and execute() makes the calls on the FaceServer and fills the reply. listen() has to
 * succeed before clients can connect. A stop command is only marked in the reply; onReadyRead()
 * sends that reply first and then emits stopRequested().
 */
#include "ControlChannel.h"

#include "FaceServer.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

namespace facesim {

namespace {

const int kMaxLineBytes = 8 * 1024 * 1024; // a command may carry a picture in base64

QJsonObject failure(const QString &error)
{
    QJsonObject reply;
    reply.insert(QStringLiteral("ok"), false);
    reply.insert(QStringLiteral("error"), error);
    return reply;
}

// Lets clients send IDs as numbers or strings: 12 and "12" both give "12". toInt() yields 0 for a
// fraction or a number outside the int range, so longer numeric IDs must be sent as strings. A
// missing key gives an empty string.
QString text(const QJsonObject &command, const char *key)
{
    const QJsonValue value = command.value(QLatin1String(key));
    return value.isDouble() ? QString::number(value.toInt()) : value.toString();
}

// Fills the fields that both kinds of push share; push_compare passes its derived spec here and
// adds the rest itself. Missing keys become empty strings, an empty picture or 0.
void readCapture(const QJsonObject &command, CapturePushSpec *spec)
{
    spec->deviceId = text(command, "device_id");
    spec->devName = text(command, "dev_name");
    spec->userId = text(command, "user_id");
    spec->faceId = text(command, "face_id");
    spec->seed = command.value(QLatin1String("seed")).toInt(0);
    spec->jpeg = QByteArray::fromBase64(command.value(QLatin1String("jpeg_base64"))
                                            .toString()
                                            .toLatin1());
    // Read as a double because a time in milliseconds can exceed int; doubles hold whole numbers
    // exactly up to 2^53.
    spec->timeMs = qint64(command.value(QLatin1String("time_ms")).toDouble(0));
}

} // namespace

// Commands use server without a null check, so it must be set and outlive the channel.
ControlChannel::ControlChannel(FaceServer *server, QObject *parent)
    : QObject(parent), m_server(server)
{
}

// Port 0 lets the system choose a free port, which port() then reports. error must not be null,
// and it is written only on failure.
bool ControlChannel::listen(quint16 port, QString *error)
{
    m_listener = new QTcpServer(this);
    if (!m_listener->listen(QHostAddress::LocalHost, port)) {
        *error = QStringLiteral("cannot listen for control on 127.0.0.1:%1: %2")
                     .arg(port)
                     .arg(m_listener->errorString());
        return false;
    }
    connect(m_listener, &QTcpServer::newConnection, this, &ControlChannel::onNewConnection);
    return true;
}

quint16 ControlChannel::port() const
{
    // Gives 0 before listen() has been called.
    return m_listener ? m_listener->serverPort() : 0;
}

void ControlChannel::onNewConnection()
{
    // One signal can stand for several waiting connections, so all of them are taken.
    while (m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The listener would otherwise keep closed sockets until it is destroyed itself.
        // deleteLater() is needed because the socket is still emitting its signal at this moment.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ControlChannel::onReadyRead(QTcpSocket *socket)
{
    // TCP does not keep line borders: one signal may bring several commands or half of one.
    // Complete lines are answered in order, and an unfinished one stays in the socket's buffer
    // until more arrives.
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxLineBytes).trimmed();
        // Blank lines get no reply, so a client that counts replies must not count them.
        if (line.isEmpty())
            continue;
        const QJsonObject reply = executeLine(line);
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        if (reply.value(QLatin1String("stopping")).toBool()) {
            // Pushes the reply out before the signal, since a receiver may end the event loop that
            // would otherwise write it. Commands behind the stop are left unread.
            socket->flush();
            emit stopRequested();
            return;
        }
    }
    // No line end is left in the buffer here, so what remains is one unfinished command, and this
    // keeps it from growing without bound. disconnectFromHost() still sends the pending reply
    // before it closes.
    if (socket->bytesAvailable() > kMaxLineBytes) {
        socket->write(QJsonDocument(failure(QStringLiteral("command line too long")))
                          .toJson(QJsonDocument::Compact)
                      + '\n');
        socket->disconnectFromHost();
    }
}

QJsonObject ControlChannel::executeLine(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // Covers text that does not parse as well as valid JSON of another kind, such as an array.
    if (!document.isObject())
        return failure(QStringLiteral("not a JSON object: %1").arg(error.errorString()));
    return execute(document.object());
}

QJsonObject ControlChannel::execute(const QJsonObject &command)
{
    const QString name = text(command, "cmd");
    QJsonObject reply;
    // Success is assumed from the start; failing branches return a separate failure() object
    // instead of changing this one.
    reply.insert(QStringLiteral("ok"), true);
    if (name == QLatin1String("status")) {
        reply.insert(QStringLiteral("port"), m_server->port());
        reply.insert(QStringLiteral("push_sockets"), m_server->pushSocketCount());
    } else if (name == QLatin1String("push_capture")) {
        CapturePushSpec spec;
        readCapture(command, &spec);
        reply.insert(QStringLiteral("sent"), m_server->pushCapture(spec));
    } else if (name == QLatin1String("push_compare")) {
        ComparePushSpec spec;
        readCapture(command, &spec);
        spec.matchedFaceId = text(command, "matched_face_id");
        spec.groupId = text(command, "group_id");
        spec.score = command.value(QLatin1String("score")).toDouble(90.0);
        reply.insert(QStringLiteral("sent"), m_server->pushCompare(spec));
    } else if (name == QLatin1String("push_raw")) {
        reply.insert(QStringLiteral("sent"),
                     m_server->pushRaw(text(command, "text"), text(command, "user_id")));
    } else if (name == QLatin1String("drop_push")) {
        // Counted before the drop, because afterwards the closed sockets could no longer be
        // counted.
        reply.insert(QStringLiteral("dropped"), m_server->pushSocketCount(text(command, "user_id")));
        m_server->dropPushSockets(text(command, "user_id"));
    } else if (name == QLatin1String("set_reply")) {
        const QString path = text(command, "path");
        // Checked before anything is stored, so a refused command leaves the server's replies as
        // they were.
        if (path.isEmpty())
            return failure(QStringLiteral("set_reply needs a path"));
        CannedReply canned;
        canned.status = command.value(QLatin1String("status")).toInt(200);
        // The body must be a JSON string: "{\"a\":1}" is sent as written, while a nested object
        // has no string value and would give an empty body.
        canned.body = text(command, "body").toUtf8();
        // Without the key the default of CannedReply stays; an empty string given on purpose does
        // replace it.
        if (command.contains(QLatin1String("content_type")))
            canned.contentType = text(command, "content_type").toLatin1();
        if (command.contains(QLatin1String("location")))
            canned.headers.append(
                qMakePair(QByteArray("Location"), text(command, "location").toUtf8()));
        canned.delayMs = command.value(QLatin1String("delay_ms")).toInt(0);
        canned.hold = command.value(QLatin1String("hold")).toBool(false);
        canned.times = command.value(QLatin1String("times")).toInt(-1);
        m_server->setCannedReply(path, canned);
    } else if (name == QLatin1String("clear_replies")) {
        m_server->clearCannedReplies();
    } else if (name == QLatin1String("release")) {
        reply.insert(QStringLiteral("released"), m_server->releaseHeld(text(command, "path")));
    } else if (name == QLatin1String("set_recognition")) {
        m_server->setRecognitionAnswer(text(command, "group_id"), text(command, "person_id"),
                                       command.value(QLatin1String("score")).toDouble());
    } else if (name == QLatin1String("clear_recognition")) {
        m_server->clearRecognitionAnswers();
    } else if (name == QLatin1String("log")) {
        QJsonArray entries;
        for (const RequestLogEntry &entry : m_server->requestLog()) {
            QJsonObject item;
            // JSON numbers are doubles in Qt's interface, so the time is converted explicitly.
            item.insert(QStringLiteral("at_ms"), double(entry.atMs));
            item.insert(QStringLiteral("peer"), entry.peer);
            item.insert(QStringLiteral("method"), entry.method);
            item.insert(QStringLiteral("path"), entry.path);
            item.insert(QStringLiteral("query"), entry.query);
            item.insert(QStringLiteral("status"), entry.status);
            entries.append(item);
        }
        reply.insert(QStringLiteral("log"), entries);
    } else if (name == QLatin1String("clear_log")) {
        m_server->clearRequestLog();
    } else if (name == QLatin1String("last_multipart")) {
        reply.insert(QStringLiteral("content_type"),
                     QString::fromLatin1(m_server->lastMultipartContentType()));
        // Multipart bodies can hold arbitrary bytes, which a JSON string cannot carry, hence
        // base64.
        reply.insert(QStringLiteral("body_base64"),
                     QString::fromLatin1(m_server->lastMultipartBody().toBase64()));
    } else if (name == QLatin1String("check_multipart")) {
        const MultipartCheck check = m_server->checkLastMultipart();
        reply.insert(QStringLiteral("matches"), check.matches);
        reply.insert(QStringLiteral("reason"), check.reason);
        reply.insert(QStringLiteral("first_difference"), double(check.firstDifference));
    } else if (name == QLatin1String("stop")) {
        // Does not stop anything itself: onReadyRead() looks for this key after it has written the
        // reply.
        reply.insert(QStringLiteral("stopping"), true);
    } else {
        return failure(QStringLiteral("unknown command \"%1\"").arg(name));
    }
    return reply;
}

} // namespace facesim
