#include "FaceServerThread.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace facesim {

FaceServerThread::FaceServerThread()
{
    m_thread.setObjectName(QStringLiteral("facesim"));
    m_server = new FaceServer;
    m_server->moveToThread(&m_thread);
    // The server and its sockets end on their own thread, before it stops.
    QObject::connect(&m_thread, &QThread::finished, m_server, &QObject::deleteLater);
    m_thread.start();
}

FaceServerThread::~FaceServerThread()
{
    call([](FaceServer &server) { server.stop(); });
    m_thread.quit();
    m_thread.wait();
}

bool FaceServerThread::start(const QString &configPath, QString *error)
{
    QString failure;
    const bool started = call([&](FaceServer &server) {
        return server.loadConfigFile(configPath, &failure) && server.start(&failure);
    });
    m_port = started ? call([](FaceServer &server) { return server.port(); }) : 0;
    if (!started && error)
        *error = failure;
    return started;
}

bool FaceServerThread::startWith(const QByteArray &configJson, QString *error)
{
    QString failure;
    const QJsonObject config = QJsonDocument::fromJson(configJson).object();
    const bool started = call([&](FaceServer &server) {
        return server.loadConfig(config, QString(), &failure) && server.start(0, &failure);
    });
    m_port = started ? call([](FaceServer &server) { return server.port(); }) : 0;
    if (!started && error)
        *error = failure;
    return started;
}

} // namespace facesim
