// The demo seed's sub-station: the demo's split decoder stored through the registry's own
// save, over a fresh working folder, with nothing sent to an engine.

#include "SubStationTest.h"

#include "DemoSeed.h"

#include <QtTest>

using namespace substationtest;

class SubStationDemoSeedTest : public QObject
{
    Q_OBJECT

private slots:
    // The fake engine is installed before the facade is first created, and both serve all tests of
    // the class.
    void initTestCase()
    {
        registrytest::installEngine<SubStationEngine>();
        CCommon::instance();
    }
    void cleanupTestCase()
    {
        SlaveManage::destroyInstance();
        CCommon::destroyInstance();
    }

    void storesTheDemoStation()
    {
        // The files are made fresh, then the manager is dropped, so the seed starts with no live
        // instance and has to open the store itself.
        freshSlaves();
        SlaveManage::destroyInstance();
        DemoSeedOptions options;
        options.devsimConfig =
            qEnvironmentVariable("LUMORA_SOURCE_DIR") + QStringLiteral("/Sim/devsim/demo.json");
        QString error;
        QVERIFY2(seedDemoSubStation(options, &error), qPrintable(error));
        // The seed leaves no manager behind. The instance() call below therefore builds a new one,
        // and what it lists was read from the file, not from memory.
        QVERIFY(!SlaveManage::existing());

        QList<SlaveStationInfo> all;
        SlaveManage::instance()->getSlaves(all);
        QCOMPARE(all.size(), 1);
        const SlaveStationInfo &s = all.first();
        QCOMPARE(s.id, 10001);
        QCOMPARE(text(s.name, sizeof s.name), QStringLiteral("Demo station"));
        QCOMPARE(text(s.ip, sizeof s.ip), QStringLiteral("127.0.0.1"));
        QCOMPARE(s.port, 18116);
        QCOMPARE(text(s.user, sizeof s.user), QStringLiteral("admin"));
        QCOMPARE(text(s.password, sizeof s.password), QStringLiteral("demo1234"));
        QCOMPARE(text(s.remark, sizeof s.remark), QStringLiteral("demo sub-station"));
        QCOMPARE(s.loginState, -1);
        QVERIFY(SlaveManage::instance()->links().isEmpty());
        QVERIFY(SlaveManage::instance()->users().isEmpty());
        // Neither a request nor a user call reached the engine: the seed writes to the store and
        // leaves logging in to the program.
        QVERIFY(subEngine()->posted().empty());
        QVERIFY(subEngine()->userCalls.isEmpty());
    }

    void portOfTheRunningSiteWins()
    {
        freshSlaves();
        SlaveManage::destroyInstance();
        DemoSeedOptions options;
        options.devsimConfig =
            qEnvironmentVariable("LUMORA_SOURCE_DIR") + QStringLiteral("/Sim/devsim/demo.json");
        // A port given for the decoder's name takes the place of the configured one, so 40123 is
        // stored where the test above found 18116.
        options.devicePorts.insert(QStringLiteral("sub-east"), 40123);
        QString error;
        QVERIFY2(seedDemoSubStation(options, &error), qPrintable(error));
        QList<SlaveStationInfo> all;
        SlaveManage::instance()->getSlaves(all);
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().port, 40123);
    }

    void configWithoutTheDecoderStoresNothing()
    {
        freshSlaves();
        SlaveManage::destroyInstance();
        // A relative name puts the file into the test's working folder. It is closed before the
        // seed runs so that the buffered text is on disk.
        QFile config(QStringLiteral("site.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("{\"devices\":[{\"name\":\"cam\",\"port\":18001}]}");
        config.close();
        DemoSeedOptions options;
        options.devsimConfig = config.fileName();
        QString error;
        QVERIFY(!seedDemoSubStation(options, &error));
        // The config is readable but has just "cam", so the error has to name the device that was
        // looked for.
        QVERIFY(error.contains(QLatin1String("sub-east")));
        // Second case with the same options: a config file that does not exist. After both
        // failures the store must still be empty.
        options.devsimConfig = QStringLiteral("missing.json");
        QVERIFY(!seedDemoSubStation(options, &error));
        QList<SlaveStationInfo> all;
        SlaveManage::instance()->getSlaves(all);
        QVERIFY(all.isEmpty());
    }
};

QTEST_MAIN(SubStationDemoSeedTest)
#include "tst_substation_demoseed.moc"
