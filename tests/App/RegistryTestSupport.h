#pragma once

// What the device-registry and sub-station tests share: the registry over the fake engine
// with fresh stores, a recorder of the registry's signals in emission order, and records of
// the engine's replies.

#include "CCommon.h"
#include "FakeCoreEngine.h"
#include "ICoreEngine.h"
#include "Managers/CDevManager.h"

#include "lumora/TextUtil.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstring>

namespace registrytest {

inline facadetest::FakeCoreEngine *engine()
{
    return facadetest::currentFake();
}

// Every signal of the registry as one line, in the order it was emitted.
class SignalLog : public QObject
{
public:
    explicit SignalLog(CDevManager *registry)
    {
        connect(registry, &CDevManager::signalDeviceRefresh, this,
                [this] { lines << QStringLiteral("deviceRefresh"); });
        connect(registry, &CDevManager::signalDeviceChange, this, [this](int id, int mode) {
            lines << QStringLiteral("deviceChange %1 %2").arg(id).arg(mode);
        });
        connect(registry, &CDevManager::signalDeleteAlarm, this, [this](int id, bool deleted) {
            lines << QStringLiteral("deleteAlarm %1 %2").arg(id).arg(deleted);
        });
        connect(registry, &CDevManager::signalChannelStateChange, this,
                [this](int id, int channel, E_CHANNEL_STATE state) {
                    lines << QStringLiteral("channelState %1 %2 %3").arg(id).arg(channel)
                                 .arg(int(state));
                });
        connect(registry, &CDevManager::signalGroupRefresh, this,
                [this] { lines << QStringLiteral("groupRefresh"); });
        connect(registry, &CDevManager::signalGroupChange, this, [this](int id, int mode) {
            lines << QStringLiteral("groupChange %1 %2").arg(id).arg(mode);
        });
    }

    QStringList lines;
};

// Puts a fake engine of that class behind the next facade.
template <typename Engine>
void installEngine()
{
    CCommon::EngineFactory factory;
    factory.init = [] { return 0; };
    factory.create = []() -> ICoreEngine * {
        facadetest::currentFake() = new Engine;
        return facadetest::currentFake();
    };
    factory.destroy = [](ICoreEngine *e) {
        if (e == facadetest::currentFake())
            facadetest::currentFake() = nullptr;
        delete e;
        return 0;
    };
    factory.uninit = [] { return 0; };
    CCommon::setEngineFactory(factory);
}

// Puts the real engine behind the next facade (the test links the engine).
inline void installRealEngine()
{
    CCommon::EngineFactory factory;
    factory.init = &InitCoreEngine;
    factory.create = &CreateCoreEngine;
    factory.destroy = &DestroyCoreEngine;
    factory.uninit = &UninitCoreEngine;
    CCommon::setEngineFactory(factory);
}

inline DeviceInfo device(int id, const QString &name, int group, int video = 4, int alarms = 2)
{
    DeviceInfo d;
    d.deviceId = id;
    d.name = name;
    d.ip = QStringLiteral("127.0.0.1");
    d.port = 37000 + id;
    d.user = QStringLiteral("admin");
    d.passwd = QStringLiteral("Dev-secret-%1").arg(id);
    d.myGroup = group;
    d.seqNum = QStringLiteral("S%1").arg(id);
    d.manufactory = 3;
    d.addingMode = 1;
    d.devclass = 1;
    d.videoInNum = video;
    d.alarmInNum = alarms;
    return d;
}

// A device of the simulated site for the stores: a camera, or a decoder of that model.
inline DeviceInfo siteDevice(int id, const QString &name, int port, const QString &password,
                             const QString &decoderModel = QString())
{
    DeviceInfo d = decoderModel.isEmpty() ? device(id, name, 0, 4, 2) : device(id, name, 0, 0, 0);
    d.port = port;
    d.passwd = password;
    if (!decoderModel.isEmpty()) {
        d.devclass = 2;
        d.devstyle = decoderModel;
    }
    return d;
}

// Hands the real engine's queued replies and events to the GUI thread's listeners.
inline void drainNotices()
{
    for (int i = 0; i < 20; ++i)
        CCommon::instance()->drainRawMessage();
}

inline Korv_Proto_t reply(int id, const QString &deviceText, int result)
{
    Korv_Proto_t r = facadetest::record(id);
    r.result = result;
    const QByteArray text = deviceText.toUtf8();
    if (id == LOT_Device_Login || id == LOT_Device_Modify)
        std::strncpy(r.text3, text.constData(), sizeof r.text3 - 1);
    else
        std::strncpy(r.text1, text.constData(), sizeof r.text1 - 1);
    return r;
}

// Hands the record to the facade as the engine does and drains it on this thread.
inline void deliver(const Korv_Proto_t &record)
{
    engine()->deliver(record);
    engine()->waitIdle();
    CCommon::instance()->drainRawMessage();
}

// The ids of the records posted since the last clear.
inline QList<int> postedIds()
{
    QList<int> ids;
    for (const Korv_Proto_t &r : engine()->posted())
        ids << r.id;
    return ids;
}

inline void removeStores(const QStringList &files)
{
    for (const QString &file : files)
        QFile::remove(file);
}

} // namespace registrytest
