#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace netbridge {

// One request to the face server and the parser of its reply. Made on the stack of the
// operation that sends it; results are read out of the subclass after a successful parse.
class CMessage
{
public:
    CMessage() = default;
    explicit CMessage(const QString &path);
    virtual ~CMessage();

    // Server and credentials of a login record; every request but the login carries them.
    void useLoginOf(const CMessage &login);

    void setServerAddress(const QString &host, int port);
    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString apiKey() const { return m_apiKey; }
    QString apiSecret() const { return m_apiSecret; }

    // "host:port", built from the message's own host and port.
    void setAddress();
    QString address() const { return m_address; }

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // Replaces a present name's value; the query keeps names in ascending order.
    void insertParameter(const QString &name, const QString &value);
    bool hasParameter(const QString &name) const { return m_parameters.contains(name); }
    QString parameter(const QString &name) const { return m_parameters.value(name); }
    const QMap<QString, QString> &parameters() const { return m_parameters; }

    // Builds and keeps the URL: "http://address/path?name=value&..." with names and values
    // percent-encoded as query components.
    QString url();
    // The same URL with the values of secrets left out, for the log.
    QString loggableUrl() const;

    void setPictureBytes(const QByteArray &picture) { m_picture = picture; }
    QByteArray picture() const { return m_picture; }

    // 0 when the body is a JSON object without "error_code" and the message read it.
    virtual int parse(const QByteArray &body);

protected:
    // Reads the message's own keys from a checked reply.
    virtual int readReply(const QJsonObject &reply) = 0;
    // Whether "sub_error_msg" is logged after "face_service_error:".
    virtual bool prefixesServerErrors() const { return true; }
    void setApiKeyField(const QString &key) { m_apiKey = key; }
    void setApiSecretField(const QString &secret) { m_apiSecret = secret; }

private:
    QString buildUrl(bool forLog) const;

    QString m_host;
    int m_port = 0;
    QString m_apiKey;
    QString m_apiSecret;
    QString m_address;
    QString m_path;
    QString m_url;
    QMap<QString, QString> m_parameters;
    QByteArray m_picture;
};

// Readers of reply values: an absent key or one of another type reads as the empty value.
namespace faceJson {
QString text(const QJsonObject &object, const char *key);
int integer(const QJsonObject &object, const char *key);
double number(const QJsonObject &object, const char *key);
bool boolean(const QJsonObject &object, const char *key);
// Milliseconds since 1970-01-01 UTC as a local date-time (0 ms when absent).
QDateTime time(const QJsonObject &object, const char *key);
} // namespace faceJson

} // namespace netbridge
