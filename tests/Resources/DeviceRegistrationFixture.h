#pragma once

// What the device registration tests share: the real facade over the fake engine, the
// registry over a fresh "db_device.db", and every message box recorded as
// "text|mask in hex|title" and answered with the fixture's answer.

#include "../App/RegistryTestSupport.h"

#include "Database/SqlDeviceDatabase.h"
#include "Managers/SlaveManage.h"
#include "MetaTypes.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"

#include <QStringList>

// The registry's login state of a device, set as a login result would set it.
struct DevManagerTestAccess
{
    static void setLoginQuietly(int id, int state)
    {
        CDevManager *registry = CDevManager::instance();
        RecursiveReadWriteLock::Writer lock(registry->deviceLock);
        registry->m_devices[id].loginState = state;
    }
    // With the registry's change signal (mode 1), as a login result reports it.
    static void setLogin(int id, int state)
    {
        setLoginQuietly(id, state);
        emit CDevManager::instance()->signalDeviceChange(id, 1);
    }
};

struct DeviceRegistrationFixture
{
    QStringList messages;
    int answer = NMessageBox::Ok;

    void start()
    {
        registerMetaTypes();
        lumora::initLumoraResources();
        registrytest::installEngine<facadetest::FakeCoreEngine>();
        CDevManager::setLogoutPauseMs(0);
        CCommon::instance();
        NMessageBox::setTestHook([this](const QString &text, int mask, const QString &title,
                                        int) {
            messages << QStringLiteral("%1|%2|%3").arg(text).arg(mask, 0, 16).arg(title);
            return answer;
        });
    }

    // A registry over an empty store.
    CDevManager *freshRegistry()
    {
        CDevManager::destroyInstance();
        SqlDeviceDatabase::release();
        QFile::remove(QLatin1String(SqlDeviceDatabase::kFileName));
        messages.clear();
        answer = NMessageBox::Ok;
        return CDevManager::instance();
    }

    void stop()
    {
        NMessageBox::setTestHook({});
        CDevManager::destroyInstance();
        SlaveManage::destroyInstance();
        CCommon::destroyInstance();
    }
};
