#pragma once

#include <QByteArray>
#include <QString>

namespace devsim {
namespace onvif {

// WS-Discovery over SOAP-over-UDP, as a device answers it.
namespace wsdiscovery {

// The MessageID of a Probe for video transmitters (Types empty, dn:NetworkVideoTransmitter
// or tds:Device); empty for anything else, malformed datagrams included.
QString probeFor(const QByteArray &datagram);

// The ProbeMatches datagram of one device.
QByteArray probeMatches(const QString &relatesTo, const QString &endpoint, int httpPort,
                        const QString &name, const QString &model);

} // namespace wsdiscovery
} // namespace onvif
} // namespace devsim
