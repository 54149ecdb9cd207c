// A player whose decoder libraries are nowhere it looks (this test runs from a folder of its
// own) drops the video frames it is fed, and its port keeps working.

#include "KorvMPlayer.h"
#include "TqavClip.h"

#include <QtTest>

class TestKorvMPlayerWithoutDecoders : public QObject
{
    Q_OBJECT

private slots:
    void framesAreDroppedWithoutADecoder_data();
    void framesAreDroppedWithoutADecoder();
};

void TestKorvMPlayerWithoutDecoders::framesAreDroppedWithoutADecoder_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("H.264") << int(cliptest::Format::H264);
    QTest::newRow("H.265") << int(cliptest::Format::H265);
}

void TestKorvMPlayerWithoutDecoders::framesAreDroppedWithoutADecoder()
{
    QFETCH(int, format);
    qunsetenv("KORVMPLAYER_PLUGIN_PATH");
    tqavclip::Options options;
    options.format = cliptest::Format(format);
    options.frames = 5;
    tqavclip::Stream clip;
    QString error;
    QVERIFY2(tqavclip::makeStream(options, &clip, &error), qPrintable(error));

    korv::KorvMPlayer player;
    const int port = player.GetPort(11, 0, 0, 0);
    QVERIFY(port >= 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, 2 * 1024 * 1024, 2));
    const QByteArray bytes = clip.bytes();
    QVERIFY(player.InputData(port, bytes.constData(), 2, bytes.size()));
    QTRY_COMPARE(player.portStats(port).dropped, uint64_t(options.frames));
    QCOMPARE(player.portStats(port).decoded, uint64_t(0));
    // The port still takes bytes and closes.
    QVERIFY(player.InputData(port, bytes.constData(), 2, bytes.size()));
    QTRY_COMPARE(player.portStats(port).dropped, uint64_t(2 * options.frames));
    QVERIFY(player.CloseStream(port));
    QVERIFY(player.FreePort(port));
}

QTEST_MAIN(TestKorvMPlayerWithoutDecoders)
#include "tst_korvmplayer_nodecoders.moc"
