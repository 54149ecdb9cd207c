#pragma once

// Shared by the sub-station page tests: the fake engine that keeps the blocks of the
// sub-station requests, the message boxes answered and recorded, the device registry with
// cameras in groups of their own and a group that lists one camera's channel again, and
// notices as the facade hands them out.

#include "RegistryTestSupport.h"
#include "SubStationEngine.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/StoreCommon.h"
#include "EngineProto.h"
#include "Managers/CDevManager.h"
#include "Managers/SlaveManage.h"
#include "NodeKey.h"
#include "Widgets/NMessageBox.h"


#include <QFile>
#include <QStringList>

#include <cstring>

namespace substationtest {

const char kStationPassword[] = "Station-pw-42";

// The message boxes of the test: their texts, answered with Ok unless told otherwise.
class Messages
{
public:
    Messages()
    {
        NMessageBox::setTestHook([this](const QString &text, int mask, const QString &, int) {
            texts << text;
            masks << mask;
            return answers.isEmpty() ? int(NMessageBox::Ok) : answers.takeFirst();
        });
    }
    ~Messages() { NMessageBox::setTestHook(nullptr); }
    QString take()
    {
        return texts.isEmpty() ? QString() : texts.takeFirst();
    }

    QStringList texts;
    QList<int> masks;
    QList<int> answers;
};

// Cameras 1 ("Gate", 4 channels) and 2 ("Lobby", 40 channels), each in a group of its own,
// and a group "Shared" that lists the gate's channel 2 again.
constexpr int kGate = 1;
constexpr int kLobby = 2;
constexpr int kLobbyChannels = 40;

inline void fillDeviceRegistry()
{
    CDevManager::destroyInstance();
    QFile::remove(QStringLiteral("db_device.db"));
    CDevManager *registry = CDevManager::instance();
    DeviceInfo gate = registrytest::device(kGate, QStringLiteral("Gate"), registry->newGroupId());
    registry->addDevice(gate, true);
    DeviceInfo lobby = registrytest::device(kLobby, QStringLiteral("Lobby"),
                                            registry->newGroupId(), kLobbyChannels, 0);
    registry->addDevice(lobby, true);
    GroupInfo shared;
    shared.groupId = registry->newGroupId();
    shared.name = QStringLiteral("Shared");
    ChannelInfo channel;
    channel.myGroup = shared.groupId;
    channel.name = QStringLiteral("Gate again");
    channel.myDevice = kGate;
    channel.waynum = 2;
    channel.style = 1;
    shared.channels.insert(kGate, {channel});
    registry->addGroup(shared);
}

// A fresh registry over an empty "db_substation.db".
inline SlaveManage *freshSlaves()
{
    SlaveManage::destroyInstance();
    QFile::remove(QLatin1String(SlaveManage::kFileName));
    return SlaveManage::instance();
}

inline SlaveStationInfo station(int id, const QString &name, const QString &address)
{
    SlaveStationInfo s;
    s.id = id;
    store::setFieldText(s.name, name);
    store::setFieldText(s.ip, address);
    s.port = 8000;
    store::setFieldText(s.user, QStringLiteral("admin"));
    store::setFieldText(s.password, QLatin1String(kStationPassword));
    store::setFieldText(s.remark, QStringLiteral("remark of ") + name);
    return s;
}

// Stores a sub-station with its links and users as "Done" would, without sending anything.
inline void storeStation(const SlaveStationInfo &s, const QList<int> &links = {},
                         const QList<SlaveUserData> &users = {})
{
    SlaveManage *slaves = SlaveManage::instance();
    slaves->clearEdit();
    slaves->setEditSlave(s);
    slaves->setLinkChannels(links);
    for (const SlaveUserData &user : users)
        slaves->addPendingUser(user);
    slaves->saveEditSlave();
    slaves->clearEdit();
}

// Hands a notice to every listener of the facade, as its notice tick does.
inline void notify(int type, const QString &deviceId, int state)
{
    auto *notice = new DEVICENOTICE;
    notice->AddRef();
    notice->type = type;
    notice->deviceId = deviceId;
    notice->state = state;
    emit CCommon::instance()->signalDeviceNotice(notice);
    notice->Release();
}

inline QString text(const char *field, size_t size)
{
    return store::fieldText(field, size);
}

// A text of that many UTF-8 bytes made of two-byte characters, and one more byte.
inline QString wideText(int bytes)
{
    QString text(bytes / 2, QChar(0x00E9));
    if (bytes % 2)
        text += QLatin1Char('a');
    return text;
}

} // namespace substationtest
