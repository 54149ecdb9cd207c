// The facade over the real logic engine (its transport and player stand-ins need no network).

#include "CCommon.h"
#include "Managers/AlarmSubscribeManage.h"

#include "ICoreEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

#include <cstring>

// Runs the facade on an engine built from four function pointers, then checks what the start
// leaves in the working directory and that requests are accepted. The factory is set before the
// facade is first asked for, and replaced by an empty one after the singletons are destroyed.
class FacadeEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void bindsStartsAndStopsTheRealEngine()
    {
        CCommon::EngineFactory factory;
        factory.init = &InitCoreEngine;
        factory.create = &CreateCoreEngine;
        factory.destroy = &DestroyCoreEngine;
        factory.uninit = &UninitCoreEngine;
        CCommon::setEngineFactory(factory);

        CCommon *facade = CCommon::instance();
        ICoreEngine *engine = facade->engine();
        QVERIFY(engine);
        const QString root = QDir::currentPath() + QLatin1Char('/');
        // The ini file is opened by a relative name, so this reads the one in the working
        // directory. The stored path must keep its closing slash, as root does.
        QCOMPARE(QSettings(QStringLiteral("config.ini"), QSettings::IniFormat)
                     .value(QStringLiteral("system/storepath"))
                     .toString(),
                 root);
        for (const char *folder : {"alarmpic", "alarmvideo", "intelcompare"})
            QVERIFY(QFileInfo(root + QLatin1String(folder)).isDir());
        QVERIFY(QFileInfo::exists(QStringLiteral("db_subscribe.db")));

        // Init ran: the engine takes requests (it refuses every one before it is started).
        Korv_Proto_t request;
        // Zeroing the record keeps stray stack bytes out of the fields that are not set below.
        std::memset(&request, 0, sizeof request);
        request.id = LOT_Device_GetTime;
        QVERIFY(engine->PostRequest(&request, 0) >= 0);
        int third = 0;
        QVERIFY(facade->ControlDecodePlanPlay(3, 0, third, nullptr, QStringLiteral("plan"),
                                              QStringLiteral("42"), 0, 0) >= 0);

        CCommon::destroyInstance();
        AlarmSubscribeManage::destroyInstance();
        CCommon::setEngineFactory({});
    }
};

QTEST_GUILESS_MAIN(FacadeEngineTest)
#include "tst_facadeengine.moc"
