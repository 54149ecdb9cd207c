#pragma once

#include <QMetaType>
#include <QString>

// The login state of one device of a Vantor account; declared so that listeners of the
// facade's signal can connect, nothing in this program fills it.
struct LoginVantorDeviceInfo
{
    QString deviceId;
    int state = 0;
};

Q_DECLARE_METATYPE(LoginVantorDeviceInfo)
