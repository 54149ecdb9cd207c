/*
 * Decides whether a discovery datagram asks for this kind of device and writes the matching
 * answer. probeFor() parses the datagram with readSoapRequest() and returns its message ID; a
 * caller passes that ID to probeMatches() as relatesTo, so the client can pair answer and
 * question. Neither function touches a socket or keeps state.
 */
#include "WsDiscovery.h"

#include "SoapXml.h"

#include <QStringList>
#include <QUrl>
#include <QUuid>

namespace devsim {
namespace onvif {
namespace wsdiscovery {

QString probeFor(const QByteArray &datagram)
{
    SoapRequest request;
    QString error;
    if (!readSoapRequest(datagram, request, error))
        return QString();
    const XmlElement &probe = *request.action;
    if (probe.name != QLatin1String("Probe") || probe.ns != QLatin1String(ns::discovery))
        return QString();
    // The header is optional in a SOAP request, so its pointer is checked first. Without an ID
    // there is nothing for the answer to relate to, and the probe is dropped.
    const QString messageId =
        request.header ? request.header->textAt(QStringLiteral("MessageID")) : QString();
    if (messageId.isEmpty())
        return QString();
    // A missing Types element reads as an empty string and so gives an empty list, the same as an
    // empty element: the client asks for all kinds of devices.
    const QStringList types =
        probe.textAt(QStringLiteral("Types")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (types.isEmpty())
        return messageId;
    for (const QString &type : types) {
        // Cuts off the prefix, which the sender may choose: in "dn:Device" the colon is at 2, so
        // the name starts at 3. Without a colon lastIndexOf() gives -1 and the whole string is
        // kept.
        const QString local = type.mid(type.lastIndexOf(QLatin1Char(':')) + 1);
        if (local == QLatin1String("NetworkVideoTransmitter") || local == QLatin1String("Device"))
            return messageId;
    }
    return QString();
}

// The dn and tds prefixes occur only inside the text of d:Types. A parser would not complain if
// their declarations were removed, but clients could no longer resolve the types.
QByteArray probeMatches(const QString &relatesTo, const QString &endpoint, int httpPort,
                        const QString &name, const QString &model)
{
    // Outside texts are appended, never passed through arg(), so a "%1" in them stays as sent.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<env:Envelope xmlns:env=\"%1\" xmlns:wsa=\"%2\" xmlns:d=\"%3\" "
                                  "xmlns:dn=\"%4\" xmlns:tds=\"%5\"><env:Header><wsa:MessageID>")
                       .arg(QLatin1String(ns::soapEnvelope),
                            QLatin1String(ns::discoveryAddressing), QLatin1String(ns::discovery),
                            QLatin1String(ns::network), QLatin1String(ns::device));
    // Each answer gets a new ID of its own, separate from the one it relates to.
    text += QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    text += QStringLiteral("</wsa:MessageID><wsa:RelatesTo>") + xmlEscape(relatesTo);
    text += QStringLiteral("</wsa:RelatesTo><wsa:To>http://schemas.xmlsoap.org/ws/2004/08/"
                           "addressing/role/anonymous</wsa:To><wsa:Action>http://schemas."
                           "xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action>"
                           "</env:Header><env:Body><d:ProbeMatches><d:ProbeMatch>"
                           "<wsa:EndpointReference><wsa:Address>")
        + xmlEscape(endpoint);
    // Scopes is a list separated by spaces, so name and model are percent-encoded: "Front Door"
    // becomes "Front%20Door" and stays one scope. That "%20" would also look like a placeholder to
    // arg().
    text += QStringLiteral("</wsa:Address></wsa:EndpointReference><d:Types>"
                           "dn:NetworkVideoTransmitter tds:Device</d:Types><d:Scopes>"
                           "onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/name/")
        + xmlEscape(QString::fromLatin1(QUrl::toPercentEncoding(name)))
        + QStringLiteral(" onvif://www.onvif.org/hardware/")
        + xmlEscape(QString::fromLatin1(QUrl::toPercentEncoding(model)));
    // arg() applies to this last literal alone, before it is appended, so the texts already added
    // are not scanned. The address is the loopback one, which only clients on the same machine can
    // reach.
    text += QStringLiteral("</d:Scopes><d:XAddrs>http://127.0.0.1:%1/onvif/device_service"
                           "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch>"
                           "</d:ProbeMatches></env:Body></env:Envelope>\n")
                .arg(httpPort);
    return text.toUtf8();
}

} // namespace wsdiscovery
} // namespace onvif
} // namespace devsim
