#pragma once

#include "Credentials.h"
#include "SoapXml.h"

#include "SiteConfig.h"
#include "StreamConfig.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace devsim {
namespace onvif {

enum class AuthMode { WsSecurity, HttpDigest, Any };

// What an ONVIF device entry adds to a device.
struct OnvifConfig
{
    int rtspPort = 0;
    bool ptz = true;
    bool search = false;
    bool services = true; // false: an older device that answers only GetCapabilities
    AuthMode auth = AuthMode::WsSecurity;
};

// Reads the ONVIF fields of a device entry; false with a reason naming the entry.
bool parseOnvifConfig(const DeviceConfig &device, const DeviceStreamConfig &streams,
                      OnvifConfig &config, QString &error);

// The answer to one SOAP request, or a pull that waits for messages.
struct SoapAnswer
{
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int holdSubscription = 0; // > 0: a PullMessages to complete later
    int64_t holdUntilMs = 0;
    int holdLimit = 0;
};

// The ONVIF personality of one device: its services' state (PTZ, focus, subscriptions,
// searches) and the SOAP answers. Lives on the thread that serves the device.
class OnvifCamera
{
public:
    static constexpr int kMaxSubscriptions = 8;

    OnvifCamera(const DeviceConfig &device, const DeviceStreamConfig &streams,
                const OnvifConfig &onvif);

    const DeviceConfig &device() const { return m_device; }
    const DeviceStreamConfig &streams() const { return m_streams; }
    const OnvifConfig &onvif() const { return m_onvif; }
    Account &account() { return m_account; }
    void setPorts(int httpPort, int rtspPort);
    int httpPort() const { return m_httpPort; }
    int rtspPort() const { return m_rtspPort; }
    QString endpoint() const;
    int64_t deviceSeconds() const;

    // One POST to a service path, with its headers and body.
    SoapAnswer handle(const QString &path, const QByteArray &method,
                      const QByteArray &authorization, const QByteArray &body);
    // A held pull, once messages are queued or its time is over; false while it still waits.
    bool completePull(int subscription, int limit, bool timeUp, SoapAnswer &answer);
    // Ends subscriptions past their termination time.
    void expire();
    bool subscriptionLive(int id) const;

    // "alarm NAME KIND INDEX on|off": queues a Changed message; the reply line.
    std::string alarm(const std::string &kind, int index, bool on);
    // Control answers of "ptz" and "onvif".
    std::string ptzState();
    std::string onvifState(int liveSessions, int replaySessions, int teardowns,
                           int64_t rtpPackets) const;
    // The recording of a channel and its segments in time order.
    std::vector<Recording> segments(int channel) const;
    bool hasRecording(int channel) const;

private:
    struct PtzChannel
    {
        double pan = 0, tilt = 0, zoom = 0, focus = 0.5;
        double panSpeed = 0, tiltSpeed = 0, zoomSpeed = 0, focusSpeed = 0;
        int64_t updatedMs = 0;
        std::map<int, std::pair<QString, std::vector<double>>> presets; // token -> name, p/t/z
        int nextPreset = 1;
        std::deque<std::string> operations;
    };
    struct Message
    {
        QString topic;
        QString sourceName, sourceValue, dataName;
        bool state = false;
        bool initialized = false;
        int64_t utc = 0;
    };
    struct Subscription
    {
        int id = 0;
        int64_t terminationSeconds = 0;
        std::deque<Message> queue;
    };
    struct Search
    {
        std::vector<QString> results;
        size_t cursor = 0;
        bool recordings = false;
    };

    QString service(const QString &path) const;
    SoapAnswer fault(int status, const QString &code, const QStringList &subcodes,
                     const QString &reason, const QString &action);
    SoapAnswer ok(const QString &body, const QString &action);
    bool authorize(const QByteArray &method, const QByteArray &authorization,
                   const SoapRequest &request, SoapAnswer &refusal, const QString &action);

    QString deviceService(const QString &action, const XmlElement &body, bool &known);
    QString mediaService(const QString &action, const XmlElement &body, QString &error);
    QString ptzService(const QString &action, const XmlElement &body, QString &error);
    QString imagingService(const QString &action, const XmlElement &body, QString &error);
    QString eventService(const QString &action, const XmlElement &body, QString &error);
    QString pullPointService(int id, const QString &action, const XmlElement &body,
                             QString &error, SoapAnswer &answer);
    QString searchService(const QString &action, const XmlElement &body, QString &error);
    QString replayService(const QString &action, const XmlElement &body, QString &error);

    QString profilesXml() const;
    QString servicesXml(bool capabilities) const;
    QString capabilitiesXml() const;
    QString messageXml(const Message &message) const;
    QString pullReply(Subscription &subscription, int limit);
    void advance(PtzChannel &channel);
    int channelOfProfile(const QString &token) const;
    int channelOfSource(const QString &token) const;
    int channelOfRecording(const QString &token) const;
    void note(const QString &action, const QString &outcome);
    void queue(Message message);
    std::vector<Message> presentState() const;

    DeviceConfig m_device;
    DeviceStreamConfig m_streams;
    OnvifConfig m_onvif;
    Account m_account;
    UsernameTokenCheck m_tokens;
    DigestCheck m_digest;
    int m_httpPort = 0;
    int m_rtspPort = 0;
    std::vector<PtzChannel> m_ptz;
    std::vector<bool> m_motion, m_videoLoss, m_tamper, m_inputs;
    std::map<int, Subscription> m_subscriptions;
    int m_nextSubscription = 1;
    std::map<QString, Search> m_searches;
    int m_nextSearch = 1;
    std::deque<std::string> m_actions;
    int64_t m_pulls = 0;
    int64_t m_clockReads = 0; // GetSystemDateAndTime answers: logins and liveness checks
};

// xs:dateTime of seconds since 1970 in UTC.
QString utcText(int64_t seconds);
// Seconds of an xs:dateTime, or of an xs:duration ("PT60S", "PT1M") after `now`; false when
// it is neither.
bool parseTimeOrDuration(const QString &text, int64_t now, int64_t &seconds);
bool parseDurationMs(const QString &text, int64_t &ms);

} // namespace onvif
} // namespace devsim
