/*
 * Turns a face-server request into a URL and checks the JSON that comes back. Host, port and keys
 * are set or copied from a login record, setAddress joins host and port, and the URL is then built
 * from address, path and parameters. A reply goes through parse, which passes only a JSON object
 * without an error on to the subclass's readReply.
 */
#include "CMessage.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrl>

#include <cmath>
#include <limits>

namespace netbridge {

namespace {

// Values that never reach a log line; they still travel in the URL, as the server needs.
bool isSecretParameter(const QString &name)
{
    // The match is exact and case-sensitive; a new secret parameter has to be added here to stay
    // out of the log.
    return name == QLatin1String("password") || name == QLatin1String("api_key")
        || name == QLatin1String("api_secret");
}

QString encoded(const QString &component)
{
    // The encoded bytes are plain ASCII, so Latin-1 loses nothing. An & inside a value becomes %26
    // and cannot split the query.
    return QString::fromLatin1(QUrl::toPercentEncoding(component));
}

} // namespace

CMessage::CMessage(const QString &path) : m_path(path) {}

CMessage::~CMessage() = default;

// Leaves m_address as it was, so setAddress has to follow before a URL is built.
void CMessage::useLoginOf(const CMessage &login)
{
    m_host = login.m_host;
    m_port = login.m_port;
    m_apiKey = login.m_apiKey;
    m_apiSecret = login.m_apiSecret;
    insertParameter(QStringLiteral("api_key"), m_apiKey);
    insertParameter(QStringLiteral("api_secret"), m_apiSecret);
}

void CMessage::setServerAddress(const QString &host, int port)
{
    m_host = host;
    m_port = port;
}

void CMessage::setAddress()
{
    m_address = m_host + QLatin1Char(':') + QString::number(m_port);
}

void CMessage::insertParameter(const QString &name, const QString &value)
{
    m_parameters.insert(name, value);
}

QString CMessage::url()
{
    m_url = buildUrl(false);
    return m_url;
}

QString CMessage::loggableUrl() const
{
    return buildUrl(true);
}

QString CMessage::buildUrl(bool forLog) const
{
    QString url = QStringLiteral("http://") + m_address + QLatin1Char('/') + m_path
        + QLatin1Char('?');
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it) {
        url += encoded(it.key()) + QLatin1Char('=');
        if (!forLog || !isSecretParameter(it.key()))
            url += encoded(it.value());
        url += QLatin1Char('&');
    }
    // Drops the last & or, without parameters, the question mark.
    url.chop(1);
    return url;
}

int CMessage::parse(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return -1;
    const QJsonObject reply = document.object();
    // The key's presence is enough: an error_code of 0 also ends in -1.
    if (reply.contains(QLatin1String("error_code"))) {
        const QString message = faceJson::text(reply, "sub_error_msg");
        if (prefixesServerErrors())
            qDebug().noquote() << "face_service_error:" + message;
        else
            qDebug().noquote() << message;
        return -1;
    }
    return readReply(reply);
}

namespace faceJson {

QString text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

double number(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0.0;
}

int integer(const QJsonObject &object, const char *key)
{
    // Cut toward zero; a number out of the int range reads as 0.
    const double value = number(object, key);
    // The bounds keep the cast defined: 2147483647.9 still gives 2147483647, while 2147483648
    // gives 0.
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0)
        return 0;
    return static_cast<int>(value);
}

bool boolean(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Only a JSON true counts; 1 or "true" reads as false.
    return value.isBool() && value.toBool();
}

QDateTime time(const QJsonObject &object, const char *key)
{
    // Beyond about 290 000 years QDateTime has no valid value; such times read as 0 ms.
    constexpr double limit = 9.0e15;
    double ms = number(object, key);
    if (!std::isfinite(ms) || ms > limit || ms < -limit)
        ms = 0.0;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::LocalTime);
}

} // namespace faceJson

} // namespace netbridge
