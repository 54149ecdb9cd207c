#pragma once

// The fake engine of the sub-station tests: it keeps the channel blocks and the user blocks
// the facade hands over for the sub-stations, and reads the entries of a channel block.

#include "FakeCoreEngine.h"

#include "DecoderBlocks.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <cstring>

namespace substationtest {

class SubStationEngine : public facadetest::FakeCoreEngine
{
public:
    QList<QByteArray> configs;
    // "create ID NAME", "delete ID NAME" and "config ID", in the order they came.
    QStringList userCalls;
    QStringList passwords;

    int SetNvrConfig(const char *id, void *config) override
    {
        configs << QByteArray(static_cast<const char *>(config), sizeof(NvrConfigBlock));
        userCalls << QStringLiteral("config %1").arg(QLatin1String(id));
        return 0;
    }
    int CreateNvrUser(const char *id, void *block) override
    {
        NvrUserBlock user;
        std::memcpy(&user, block, sizeof user);
        userCalls << QStringLiteral("%1 %2 %3")
                         .arg(user.action == 0 ? QStringLiteral("create")
                                               : QStringLiteral("delete"))
                         .arg(QLatin1String(id))
                         .arg(QString::fromUtf8(user.userName));
        passwords << QString::fromUtf8(user.password);
        return 0;
    }
};

inline SubStationEngine *subEngine()
{
    return static_cast<SubStationEngine *>(facadetest::currentFake());
}

// An int32 and a text of a 440-byte entry of a channel configuration block.
inline int32_t intAt(const QByteArray &block, int entry, int offset)
{
    int32_t value = 0;
    std::memcpy(&value, block.constData() + entry * 440 + offset, sizeof value);
    return value;
}

inline QByteArray textAt(const QByteArray &block, int entry, int offset)
{
    return QByteArray(block.constData() + entry * 440 + offset);
}

} // namespace substationtest
