#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace odsdk {

struct Found
{
    QString host;
    int port = 80;
};

// The WS-Discovery Probe for network video transmitters with that MessageID.
QByteArray probe(const QString &messageId);

// The devices a ProbeMatches datagram names, when it relates to the probe: the first http
// address of each match's XAddrs. False for a datagram that is not a match of that probe.
bool readProbeMatches(const QByteArray &datagram, const QString &messageId,
                      QVector<Found> &found);

// Sends a probe to the multicast group, or to OMNIDEVICESDK_DISCOVERY (host:port) when it is
// set, and collects the devices that answer until the time-out.
QVector<Found> discover(int timeoutMs);

} // namespace odsdk
