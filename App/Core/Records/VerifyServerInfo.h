#pragma once

#include "Records/VerifyServerChannel.h"

#include <QList>
#include <QMetaType>
#include <QString>

// A registered face-verification server. loginHandle and spare are run-time values, never
// stored; channels are filled by callers.
struct VerifyServerInfo
{
    int id = 0;
    int loginHandle = 0;
    int spare = 0;
    QString name;
    QString ip;
    int port = 0;
    QString user;
    QString pass; // kept as entered: the server is logged in to with it
    QString mark;
    QList<VerifyServerChannel> channels;
};

Q_DECLARE_METATYPE(VerifyServerInfo)
