#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace simhttp {

// One reply of the simulated server, before it is written to the connection.
struct HttpReply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool close = false; // close the connection once written

    // The bytes of the reply on the wire.
    QByteArray serialize(bool keepAlive) const;
    static QByteArray reasonPhrase(int status);
};

} // namespace simhttp
