// Play adapters whose vendor library is nowhere: the exports that need it fail, write -1 where
// they write the error, and one log line names the folders searched.

#include "PlayShimFakeFixture.h"

#include <QtTest>

using namespace playshimtest;

class PlayShimMissing : public QObject
{
    Q_OBJECT

private slots:
    void missing_data();
    void missing();
};

void PlayShimMissing::missing_data()
{
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("library");
    QTest::newRow("Hik") << "hik/libHikPlayShim.so" << "libPlayCtrl.so";
    QTest::newRow("Dh") << "dh/libDhPlayShim.so" << "libdhplay.so";
}

void PlayShimMissing::missing()
{
    QFETCH(QString, adapter);
    QFETCH(QString, library);
    const QString folder = QCoreApplication::applicationDirPath() + "/playshim-missing/";
    qputenv("KORVMPLAYER_PLUGIN_PATH", QFile::encodeName(folder + "nowhere"));
    LogCounter log(library + " not found in " + folder + adapter.section('/', 0, 0) + ":"
                   + folder + "nowhere");
    PlayShimAdapter shim;
    QVERIFY2(shim.load(folder + adapter), dlerror());
    int error = 0;
    QCOMPARE(shim.PlaySDK_AdjustColor(1, 64, 64, 64, 64, &error), 0);
    QCOMPARE(error, -1);
    error = 0;
    int port = 0;
    QCOMPARE(shim.PlaySDK_GetFreePort(&port, &error), 0);
    QCOMPARE(error, -1);
    error = 0;
    QCOMPARE(shim.PlaySDK_Fast(1, &error), 0);
    QCOMPARE(error, -1);
    error = 0;
    QCOMPARE(shim.PlaySDK_GetBufferValue(1, 1, &error), 0);
    QCOMPARE(error, 0); // this export never writes the error
    QCOMPARE(shim.PlaySDK_GetLastError(1, &error), -1);
    QCOMPARE(shim.PlaySDK_GetPlayingTime(1, &error), int64_t(0));
    QCOMPARE(shim.PlaySDK_Stop(1, nullptr), 0);
    // What needs no vendor library still answers.
    QCOMPARE(shim.PlaySDK_Init(5), 1);
    QCOMPARE(shim.PlaySDK_SetOpenStreamType(1, 2, nullptr), 1);
    QCOMPARE(log.count(), 1);
    qunsetenv("KORVMPLAYER_PLUGIN_PATH");
}

QTEST_GUILESS_MAIN(PlayShimMissing)
#include "tst_playshim_missing.moc"
