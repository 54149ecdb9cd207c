/*
 * Finds ONVIF devices by sending one WS-Discovery probe over UDP and collecting the answers until
 * the time runs out. discover() makes a random message ID, sends probe() with it and hands every
 * datagram to readProbeMatches(), which accepts only answers relating to that ID. No device is
 * contacted beyond this, so an entry is only what an answer claimed.
 */
#include "Discovery.h"

#include "Device.h"
#include "Xml.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QUrl>
#include <QUuid>

namespace odsdk {

// The ID is escaped for the XML only; readProbeMatches() compares the parsed RelatesTo with the
// plain text.
QByteArray probe(const QString &messageId)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"http://www.w3.org/"
               "2003/05/soap-envelope\" xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/"
               "addressing\" xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
               "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\"><s:Header><a:Action>"
               "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action><a:MessageID>%1"
               "</a:MessageID><a:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
               "</s:Header><s:Body><d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types>"
               "</d:Probe></s:Body></s:Envelope>")
        .arg(xmlEscape(messageId))
        .toUtf8();
}

// Appends to `found` without clearing it. True means the datagram answers this probe, even if none
// of its addresses was usable.
bool readProbeMatches(const QByteArray &datagram, const QString &messageId, QVector<Found> &found)
{
    XmlNode root;
    QString error;
    if (!readXml(datagram, root, error) || root.name != QLatin1String("Envelope"))
        return false;
    if (root.textAt(QStringLiteral("Header/RelatesTo")) != messageId)
        return false;
    const XmlNode *matches = root.at(QStringLiteral("Body/ProbeMatches"));
    if (!matches)
        return false;
    for (const XmlNode *match : matches->all(QStringLiteral("ProbeMatch"))) {
        const QStringList addresses = match->textAt(QStringLiteral("XAddrs"))
                                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &address : addresses) {
            const QUrl url(address);
            // The loop stops at the first address that passes, so a device listing several gives
            // one entry; https addresses are passed over.
            if (url.scheme() != QLatin1String("http") || url.host().isEmpty())
                continue;
            Found entry;
            entry.host = url.host();
            entry.port = url.port(80);
            found.append(entry);
            break;
        }
    }
    return true;
}

QVector<Found> discover(int timeoutMs)
{
    QHostAddress target(QStringLiteral("239.255.255.250"));
    quint16 port = 3702;
    const QByteArray unicast = qgetenv("OMNIDEVICESDK_DISCOVERY");
    if (!unicast.isEmpty()) {
        // The host must be a numeric address, as QHostAddress resolves no names. A port that is no
        // number becomes 0, and the check below turns both away.
        const int colon = unicast.lastIndexOf(':');
        target = QHostAddress(QString::fromLatin1(unicast.left(colon)));
        port = quint16(unicast.mid(colon + 1).toUInt());
    }
    QVector<Found> found;
    QUdpSocket socket;
    // Local port 0 lets the system choose a free one, to which the answers return. Failure gives
    // an empty list, the same as no answers.
    if (target.isNull() || port == 0 || !socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        qWarning("----OmniDeviceSDK::SearchDevices---- no discovery socket");
        return found;
    }
    const QString messageId =
        QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    socket.writeDatagram(probe(messageId), target, port);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // Time passes between the loop test and this line, so the rest could be 0 or -1, and -1
        // would wait without limit; hence at least 1 ms.
        if (!socket.hasPendingDatagrams()
            && !socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - timer.elapsed()))))
            continue;
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram(65536);
            QVector<Found> matches;
            if (readProbeMatches(datagram.data(), messageId, matches)) {
                for (const Found &entry : matches) {
                    // A device may answer more than once, so host and port together decide whether
                    // it is new.
                    const bool known = std::any_of(found.begin(), found.end(), [&](const Found &f) {
                        return f.host == entry.host && f.port == entry.port;
                    });
                    if (!known)
                        found.append(entry);
                }
            }
        }
    }
    return found;
}

} // namespace odsdk
