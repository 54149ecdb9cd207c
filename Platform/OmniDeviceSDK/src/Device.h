#pragma once

#include "SoapClient.h"
#include "Xml.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace odsdk {

// One media profile as the device lists it.
struct Profile
{
    QString token;
    QString sourceToken;
    QString encoding;
    int width = 0;
    int height = 0;
};

// One login to an ONVIF device: its service addresses, clock, sources, profiles and inputs,
// and the SOAP calls made in its name.
class Device
{
public:
    Device(SoapClient &soap, int handle, QString host, int port, QString user, QString password);
    ~Device();

    // The login's SOAP exchanges; 0 or one of the OD_ERR codes.
    int login();

    // One authenticated SOAP call: the first element of the reply's body in `action`.
    int call(const QUrl &service, const QString &body, XmlNode &action,
             bool authenticated = true, bool fresh = false, int extraMs = 0,
             SoapCancel *cancel = nullptr);

    // One liveness check: the device clock, unauthenticated; 0 when the device answered.
    int check();

    int handle() const { return m_handle; }
    int channels() const { return int(m_sources.size()); }
    int inputs() const { return int(m_inputs.size()); }
    const QStringList &sources() const { return m_sources; }
    const QStringList &inputTokens() const { return m_inputs; }
    // The channel's H.264 profiles in the order of the profile list.
    QVector<Profile> h264Profiles(int channel) const;
    bool hasProfile(int channel) const;
    // The RTSP address of the channel's H.264 profile `option`: 0 or a negative code, logged.
    int streamUri(int channel, int option, QString &uri);
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    QUrl media, ptz, imaging, deviceIo, events, search, replay;

private:
    int readClock();
    int readServices();

    SoapClient &m_soap;
    const int m_handle;
    const QString m_host;
    const int m_port;
    const QString m_user;
    const QString m_password;
    QUrl m_device;
    int64_t m_clockOffset = 0; // device seconds minus local seconds
    QStringList m_sources;
    QVector<Profile> m_profiles;
    QStringList m_inputs;
};

// The SOAP envelope of a body, with a WS-Security header when `security` is not empty.
QByteArray soapEnvelope(const QString &body, const QString &security);
// The UsernameToken header: PasswordDigest over a fresh 16-byte nonce and `created`.
QString usernameToken(const QString &user, const QString &password, const QDateTime &created);

} // namespace odsdk
