#pragma once

// Shared by the face-match tests: notices as the alarm gate hands them on, the settings file of
// the working folder, and the two event-loop passes a queued list update takes.

#include "RegistryTestSupport.h"

#include "ConfigKeys.h"
#include "DEVICENOTICE.h"
#include "FaceServerRecords.h"
#include "Managers/CDevManager.h"
#include "Records/AlarmItems.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QVector>

#include <cstring>
#include <memory>

namespace facetest {

struct NoticeRelease
{
    void operator()(DEVICENOTICE *notice) const { notice->Release(); }
};
using NoticePtr = std::unique_ptr<DEVICENOTICE, NoticeRelease>;

inline FaceTargetInfo target(const QByteArray &id, int rate, const QByteArray &name,
                             const QByteArray &address = QByteArray(),
                             const QByteArray &path = QByteArray())
{
    FaceTargetInfo t;
    std::memset(&t, 0, sizeof t);
    std::memcpy(t.szTargetId, id.constData(), qMin(size_t(id.size()), sizeof t.szTargetId));
    t.nRate = rate;
    std::memcpy(t.szName, name.constData(), qMin(size_t(name.size()), sizeof t.szName));
    std::memcpy(t.szAddress, address.constData(),
                qMin(size_t(address.size()), sizeof t.szAddress));
    std::memcpy(t.szTargetPath, path.constData(),
                qMin(size_t(path.size()), sizeof t.szTargetPath));
    return t;
}

// A face alarm notice as the facade's alarm gate makes it (message 804).
inline NoticePtr faceNotice(int code, int state, const QString &device = QStringLiteral("3"),
                            const QString &time = QStringLiteral("2026-03-10 09:05:30"),
                            const QVector<FaceTargetInfo> &targets = {},
                            const QString &picture = QString())
{
    auto *notice = new DEVICENOTICE;
    notice->AddRef();
    notice->type = 804;
    notice->code = code;
    notice->state = state;
    notice->deviceId = device;
    notice->channel = 1;
    notice->time = time;
    notice->picturePath = picture;
    if (!targets.isEmpty()) {
        notice->itemCount = targets.size();
        notice->targetItems = new char[size_t(targets.size()) * kFaceTargetItemSize];
        std::memcpy(notice->targetItems, targets.constData(),
                    size_t(targets.size()) * kFaceTargetItemSize);
    }
    return NoticePtr(notice);
}

// "config.ini" of the working folder with the layout and, unless empty, the storage folder.
inline void writeConfig(int layout, const QString &storePath)
{
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    config.clear();
    config.setValue(ConfigKeys::sysLayout, layout);
    if (!storePath.isEmpty())
        config.setValue(ConfigKeys::storePath, storePath);
    config.sync();
}

// The device the test notices come from (id 3, "Gate", two channels), with its own group and
// channel entries, in the registry over the fake engine.
constexpr int kGateDevice = 3;
inline void addGateDevice()
{
    registrytest::installEngine<facadetest::FakeCoreEngine>();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
    DeviceInfo gate = registrytest::device(kGateDevice, QStringLiteral("Gate"), 0, 2, 0);
    gate.myGroup = CDevManager::instance()->newGroupId();
    CDevManager::instance()->addDevice(gate, true);
}

// The queued hops from a marker to the time line and from the time line to the page.
inline void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

} // namespace facetest
