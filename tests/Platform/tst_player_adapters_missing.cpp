// A player whose play adapters are nowhere it looks (this test runs from a folder of its own)
// refuses ports of the adapters' stream types, with one log line each, and serves the rest.

#include "KorvMPlayer.h"

#include <QRegularExpression>
#include <QtTest>

class TestPlayerAdaptersMissing : public QObject
{
    Q_OBJECT

private slots:
    void adapterTypesAreRefused_data();
    void adapterTypesAreRefused();
};

void TestPlayerAdaptersMissing::adapterTypesAreRefused_data()
{
    QTest::addColumn<int>("streamType");
    QTest::addColumn<QString>("file");
    QTest::newRow("hik") << 2 << "libHikPlayShim.so";
    QTest::newRow("tq") << 3 << "libTqPlayShim.so";
    QTest::newRow("dahua") << 1 << "libDhPlayShim.so";
}

void TestPlayerAdaptersMissing::adapterTypesAreRefused()
{
    QFETCH(int, streamType);
    QFETCH(QString, file);
    qunsetenv("KORVMPLAYER_PLUGIN_PATH");
    korv::KorvMPlayer player;
    QVERIFY(player.Initialize());
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QRegularExpression::escape(file)
                                            + QStringLiteral(" not found in .+")));
    QCOMPARE(player.GetPort(streamType, 0, 0, 0), -1);
    // Looked for once: the second request is refused without a second line.
    QCOMPARE(player.GetPort(streamType, 0, 0, 0), -1);
    // Types without an adapter are not affected.
    const int own = player.GetPort(11, 0, 0, 0);
    QVERIFY(own >= 0);
    QCOMPARE(player.portRoute(own), QStringLiteral("own"));
    QVERIFY(player.FreePort(own));
}

QTEST_MAIN(TestPlayerAdaptersMissing)
#include "tst_player_adapters_missing.moc"
