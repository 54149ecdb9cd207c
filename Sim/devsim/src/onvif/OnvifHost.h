/*
 * Holds the servers, connections and camera state of each simulated ONVIF device, plus the
 * discovery socket, in one object without locks. OnvifSite builds it, moves it to a thread of its
 * own and then reaches start, command and the port getters through calls queued there, which is
 * what keeps the state single-threaded. A device's ports are asked for by the index its Setup had
 * in the vector given to start.
 */
#pragma once

#include "OnvifCamera.h"
#include "RtspSession.h"

#include "HttpConnection.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <list>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;
class QUdpSocket;

namespace devsim {
namespace onvif {

// The ONVIF devices' sockets and state on the thread that serves them (see OnvifSite).
class OnvifHost : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        DeviceConfig device;
        DeviceStreamConfig streams;
        OnvifConfig onvif;
        // Keyed by ClipSpec::text(), the same key RtspSession::resolve looks a stream up with.
        std::map<std::string, std::shared_ptr<const Clip>> clips;
    };

    OnvifHost();
    ~OnvifHost() override;

    // Listens for every device and the discovery port (wsDiscoveryPort < 0: none).
    bool start(std::vector<Setup> setups, int wsDiscoveryPort, QString &error);
    int httpPort(size_t index) const;
    int rtspPort(size_t index) const;
    int wsDiscoveryPort() const;
    std::string command(const std::string &line);

private:
    struct HeldPull
    {
        // QPointer turns null once the connection is deleted, so test it before use.
        QPointer<simhttp::HttpConnection> connection;
        int subscription = 0;
        int64_t untilMs = 0;
        int limit = 0;
        bool keepAlive = true;
    };
    struct Device
    {
        std::unique_ptr<OnvifCamera> camera;
        QTcpServer *http = nullptr;
        QTcpServer *rtsp = nullptr;
        std::unique_ptr<RtspContext> rtspContext;
        std::list<QPointer<simhttp::HttpConnection>> connections;
        std::list<RtspSession *> sessions;
        std::list<HeldPull> pulls;
        bool refusing = false;
        int64_t downUntilMs = 0;
        int restarts = 0;
    };

    void acceptHttp(Device &device);
    void acceptRtsp(Device &device);
    void onRequest(Device &device, simhttp::HttpConnection *connection,
                   const simhttp::HttpRequest &request);
    void servePulls(Device &device);
    void dropConnections(Device &device, bool http, bool rtsp);
    bool away(const Device &device) const;
    void onTick();
    void onDatagram();
    Device *find(const std::string &name);

    // Held by pointer so that a Device keeps its address when the vector grows; the methods above
    // take it by reference.
    std::vector<std::unique_ptr<Device>> m_devices;
    QUdpSocket *m_discovery = nullptr;
    QTimer m_tick;
};

} // namespace onvif
} // namespace devsim
