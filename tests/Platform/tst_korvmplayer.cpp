#include "KorvMPlayer.h"

#include <QtTest>

class TestKorvMPlayer : public QObject
{
    Q_OBJECT

private slots:
    void startsAndStops();
    void initialisationCanBeRefused();
    void noPortNoSuccess();
};

void TestKorvMPlayer::startsAndStops()
{
    QCOMPARE(InitKorvMPlayer(), 0);
    IKorvMPlayer *player = CreateKorvMPlayer();
    QVERIFY(player);
    // Success is non-zero.
    QVERIFY(player->Initialize() != 0);
    QVERIFY(static_cast<korv::KorvMPlayer *>(player)->initialised());
    QVERIFY(player->Shutdown() != 0);
    QVERIFY(!static_cast<korv::KorvMPlayer *>(player)->initialised());
    QCOMPARE(DestroyKorvMPlayer(player), 0);
    QCOMPARE(DestroyKorvMPlayer(nullptr), 0);
    QCOMPARE(UninitKorvMPlayer(), 0);
}

void TestKorvMPlayer::initialisationCanBeRefused()
{
    qputenv("LUMORA_KORV_FAIL_INIT", "1");
    IKorvMPlayer *player = CreateKorvMPlayer();
    QCOMPARE(player->Initialize(), 0);
    qunsetenv("LUMORA_KORV_FAIL_INIT");
    QVERIFY(player->Initialize() != 0);
    DestroyKorvMPlayer(player);
}

void TestKorvMPlayer::noPortNoSuccess()
{
    IKorvMPlayer *player = CreateKorvMPlayer();
    QVERIFY(player->Initialize() != 0);
    // No port is handed out yet, and nothing on a port that does not exist reports success.
    QVERIFY(player->GetPort(3, 0, 0, 0) < 0);
    QCOMPARE(player->OpenStream(0, 0, 2097152, 2), 0);
    QCOMPARE(player->InputData(0, "x", 1, 1), 0);
    QCOMPARE(player->Play(0, 1, 0), 0);
    QCOMPARE(player->GetPosition(0), -1.0f);
    DestroyKorvMPlayer(player);
}

QTEST_APPLESS_MAIN(TestKorvMPlayer)
#include "tst_korvmplayer.moc"
