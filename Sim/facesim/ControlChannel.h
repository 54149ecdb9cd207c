#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>

class QTcpServer;
class QTcpSocket;

namespace facesim {

class FaceServer;

// The control port of the demo: one JSON object per line in, one JSON object per line out.
// Bound to 127.0.0.1 only. Every control of FaceServer is a "cmd" (see execute()).
class ControlChannel : public QObject
{
    Q_OBJECT
public:
    explicit ControlChannel(FaceServer *server, QObject *parent = nullptr);
    bool listen(quint16 port, QString *error);
    quint16 port() const;

    // Runs one command object and returns the reply object ("ok" true or false, "error").
    QJsonObject execute(const QJsonObject &command);
    // Runs one command line (JSON text); malformed text gives an error reply.
    QJsonObject executeLine(const QByteArray &line);

signals:
    // The "stop" command: the program ends.
    void stopRequested();

private slots:
    void onNewConnection();

private:
    void onReadyRead(QTcpSocket *socket);

    FaceServer *m_server;
    QTcpServer *m_listener = nullptr;
};

} // namespace facesim
