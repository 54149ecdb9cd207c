/*
 * Checks the stream and recording side of the device simulator, from parsing a site configuration
 * or a clip specification up to answering requests over the wire. Tests that need a running site
 * start one of their own, so the counters reported by its control commands begin at zero in each
 * row. The wire tests connect a WireClient, log in and only then send requests, judging the answer
 * by its result code. The demo test loads its site from the source tree, so LUMORA_SOURCE_DIR must
 * be set in the environment.
 */
#include "ClipLibrary.h"
#include "SiteFixture.h"
#include "brqnet_stream_wire.h"

#include "lumora/Clock.h"

#include <QtTest>

#include <cstring>
#include <ctime>

using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;
using testing::WireClient;
namespace wire = brqnet::wire;

class TestDevsimStreams : public QObject
{
    Q_OBJECT

private slots:
    void streamConfigIsChecked_data();
    void streamConfigIsChecked();
    void clipSpecs_data();
    void clipSpecs();
    void clipWithoutKeyFrameFirstIsRefused();
    void streamCommandsAnswer_data();
    void streamCommandsAnswer();
    void demoRecorderHoldsAWeek();
    void malformedStreamRequestsAreRefused_data();
    void malformedStreamRequestsAreRefused();
};

void TestDevsimStreams::streamConfigIsChecked_data()
{
    // Each "extra" value begins with a comma because deviceJson receives it as further members of
    // the device's JSON object.
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("streams and recordings") << QByteArray(
        ",\"streams\":[{\"channel\":1,\"stream\":1,\"codec\":\"h265\",\"width\":320,"
        "\"height\":180,\"fps\":15}],\"recordings\":[{\"start\":-600,\"duration\":60,"
        "\"count\":5,\"type\":3}]") << true << QString();
    QTest::newRow("streams not a list") << QByteArray(",\"streams\":{}") << false
                                        << "\"streams\" must be a list";
    QTest::newRow("unknown codec") << QByteArray(",\"streams\":[{\"codec\":\"vp9\"}]") << false
                                   << "not a stream a clip can be made for";
    QTest::newRow("odd width") << QByteArray(",\"streams\":[{\"width\":321}]") << false
                               << "not a stream a clip can be made for";
    QTest::newRow("rate of 0") << QByteArray(",\"streams\":[{\"fps\":0}]") << false << "\"fps\"";
    QTest::newRow("channel the device lacks") << QByteArray(",\"streams\":[{\"channel\":4}]")
                                              << false << "\"channel\"";
    QTest::newRow("third stream") << QByteArray(",\"streams\":[{\"stream\":2}]") << false
                                  << "\"stream\"";
    QTest::newRow("record type 6") << QByteArray(",\"recordings\":[{\"type\":6}]") << false
                                   << "\"type\"";
    QTest::newRow("empty recording") << QByteArray(",\"recordings\":[{\"duration\":0}]")
                                     << false << "\"duration\"";
    QTest::newRow("recording not an object") << QByteArray(",\"recordings\":[7]") << false
                                             << "must be an object";
    // As text the entry is tiny, but its count asks for 100000 recordings, so the refusal has to
    // come from a limit on how many are made. The expected text is only a fragment, which leaves
    // the limit itself free to change.
    QTest::newRow("a million recordings")
        << QByteArray(",\"recordings\":[{\"count\":100000,\"channel\":-1}]") << false
        << "more than";
}

void TestDevsimStreams::streamConfigIsChecked()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, valid);
    QFETCH(QString, errorPart);
    SiteFixture fixture;
    QCOMPARE(fixture.start(siteJson(deviceJson("cam", "secret-pw", extra.constData()))), valid);
    // A refusal must name both the offending field and the device, because a site can hold several
    // devices and the field alone would not tell which one to correct.
    if (!valid)
        QVERIFY2(fixture.error.contains(errorPart) && fixture.error.contains("\"cam\""),
                 qPrintable(fixture.error));
}

void TestDevsimStreams::clipSpecs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("H.264") << "h264:640x360:25" << true;
    QTest::newRow("H.265") << "h265:256x144:30" << true;
    QTest::newRow("unknown codec") << "h266:640x360:25" << false;
    QTest::newRow("odd height") << "h264:640x361:25" << false;
    QTest::newRow("rate 0") << "h264:640x360:0" << false;
    // A number parser that stops at the first non-digit would read "25x" as 25. This row requires
    // the whole text to be consumed.
    QTest::newRow("trailing text") << "h264:640x360:25x" << false;
    // Both sides are even and the rate is valid, so only the size limit can refuse this one.
    QTest::newRow("too large") << "h264:8192x360:25" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDevsimStreams::clipSpecs()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    devsim::ClipSpec spec;
    QCOMPARE(devsim::ClipSpec::parse(text.toStdString(), spec), valid);
    // Accepted text must survive the round trip unchanged. After a refusal the contents of spec
    // are not looked at.
    if (valid)
        QCOMPARE(QString::fromStdString(spec.text()), text);
}

void TestDevsimStreams::clipWithoutKeyFrameFirstIsRefused()
{
    // A P slice (type 1) before any IDR: a loop of it could never be decoded.
    const uint8_t stream[] = {0, 0, 0, 1, 0x41, 0x9a, 0x02, 0, 0, 0, 1, 0x65, 0x88, 0x84};
    devsim::Clip clip;
    QVERIFY(!devsim::ClipLibrary::split(devsim::VideoCodec::H264, stream, sizeof stream, clip));
    // Skipping the first 7 bytes (a 4-byte start code and 3 bytes of slice) leaves the unit that
    // starts with 0x65. Its type is 0x65 & 0x1f = 5, an IDR slice, so the same data is now
    // accepted as one picture marked as a key frame.
    QVERIFY(devsim::ClipLibrary::split(devsim::VideoCodec::H264, stream + 7, sizeof stream - 7,
                                       clip));
    QCOMPARE(clip.size(), size_t(1));
    QVERIFY(clip.key[0]);
}

void TestDevsimStreams::streamCommandsAnswer_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("no searches yet") << QByteArray("search cam") << QByteArray("OK");
    QTest::newRow("no playback commands yet") << QByteArray("playback cam") << QByteArray("OK");
    QTest::newRow("no talk yet") << QByteArray("talk cam")
                                 << QByteArray("OK sessions=0 received=0 sent=0");
    QTest::newRow("no streams yet") << QByteArray("streams cam")
                                    << QByteArray("OK live=0 playback=0 talk=0 keyframes=0");
    QTest::newRow("no playback held yet") << QByteArray("held cam") << QByteArray("OK held=0");
    QTest::newRow("hold playbacks") << QByteArray("hold cam 50") << QByteArray("OK");
    QTest::newRow("hold without a count")
        << QByteArray("hold cam") << QByteArray("ERR hold needs a number of pictures");
    QTest::newRow("hold a negative count")
        << QByteArray("hold cam -3") << QByteArray("ERR hold needs a number of pictures");
    // Each row has a fresh site, so this release follows no hold and must still be answered with
    // OK.
    QTest::newRow("release playbacks") << QByteArray("release cam") << QByteArray("OK");
    QTest::newRow("unknown device") << QByteArray("talk nosuch")
                                    << QByteArray("ERR no device nosuch");
}

void TestDevsimStreams::streamCommandsAnswer()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);
    SiteFixture fixture;
    QVERIFY2(fixture.start(siteJson(deviceJson("cam"))), qPrintable(fixture.error));
    QCOMPARE(fixture.command(line), reply);
}

void TestDevsimStreams::demoRecorderHoldsAWeek()
{
    devsim::SiteConfig config;
    QString error;
    // With the variable unset the path would start at the file system root, and the load below
    // would fail with its error text.
    const QString path = qEnvironmentVariable("LUMORA_SOURCE_DIR")
        + QStringLiteral("/Sim/devsim/demo.json");
    QVERIFY2(devsim::loadSiteConfig(path, config, error), qPrintable(error));
    // The configuration has to be changed before start reads it. The client later asks the site
    // for the port instead of relying on a number from the demo file.
    SiteFixture::onFreePorts(config);
    devsim::Site site;
    QVERIFY2(site.start(config, error), qPrintable(error));
    WireClient client;
    QVERIFY(client.connect(site.devicePort("nvr-main")));
    QCOMPARE(client.login("admin", "demo1234"), 0);
    const int64_t now = std::time(nullptr);
    wire::RecordQueryRequest request;
    request.channel = 0;
    request.recordType = -1;
    // The site worked out its recordings slightly before "now" was taken, so the oldest one may
    // start a little more than a week ago. The extra 60 seconds keep it inside the query.
    request.start = now - 7 * 86400 - 60;
    request.stop = now;
    // Leaves room for all 208 expected recordings (7 x 24 + 7 x 4 + 12), so the number of items
    // can be compared with the number found.
    request.capacity = 1000;
    wire::Frame reply;
    wire::RecordQueryReply answer;
    QVERIFY(client.call(wire::RecordQuery, wire::encode(request), reply));
    QVERIFY(wire::decode(reply.payload, answer));
    QCOMPARE(answer.result, 0);
    // Hourly recordings, alarm recordings every six hours, and a day of motion on channel 0.
    QCOMPARE(answer.found, 168 + 28 + 12);
    QCOMPARE(int(answer.items.size()), answer.found);
    QVERIFY(std::llabs(answer.items.front().start - (now - 7 * 86400)) <= 5);
    for (size_t i = 1; i < answer.items.size(); ++i) {
        // Items come oldest first and do not overlap, even across record types. One may start
        // exactly where the previous one stops.
        QVERIFY(answer.items[i].start >= answer.items[i - 1].stop);
        QVERIFY(answer.items[i].stop <= now + 5);
    }
    site.stop();
}

void TestDevsimStreams::malformedStreamRequestsAreRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    // Each request starts from the defaults and spoils a single field, so the refusal can be
    // traced to that field.
    wire::StreamOpenRequest unknownKind;
    unknownKind.kind = 9;
    wire::StreamOpenRequest missingChannel;
    missingChannel.channel = 12;
    const std::vector<uint8_t> kind = wire::encode(unknownKind);
    const std::vector<uint8_t> channel = wire::encode(missingChannel);
    QTest::newRow("open of an unknown kind")
        << int(wire::StreamOpen) << QByteArray(reinterpret_cast<const char *>(kind.data()), int(kind.size()));
    QTest::newRow("open of a channel the device lacks")
        << int(wire::StreamOpen) << QByteArray(reinterpret_cast<const char *>(channel.data()), int(channel.size()));
    // The length is given explicitly because the second byte is zero. Without it QByteArray would
    // stop there and hold one byte.
    QTest::newRow("truncated open") << int(wire::StreamOpen) << QByteArray("\x01\x00", 2);
    QTest::newRow("truncated search") << int(wire::RecordQuery) << QByteArray("\x01", 1);
    QTest::newRow("truncated key-frame request") << int(wire::KeyFrame) << QByteArray("\x01", 1);
}

void TestDevsimStreams::malformedStreamRequestsAreRefused()
{
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    SiteFixture fixture;
    QVERIFY2(fixture.start(siteJson(deviceJson("cam"))), qPrintable(fixture.error));
    WireClient client;
    QVERIFY(client.connect(fixture.port("cam")));
    QCOMPARE(client.login("admin", "secret-pw"), 0);
    wire::Frame reply;
    QVERIFY(client.call(uint16_t(type),
                        std::vector<uint8_t>(payload.begin(), payload.end()), reply));
    // The size is checked first because the copy below reads 4 bytes from the payload. The
    // expected -1 has all bits set, so it reads the same in either byte order.
    QVERIFY(reply.payload.size() >= 4);
    int32_t result = 0;
    std::memcpy(&result, reply.payload.data(), 4);
    QCOMPARE(result, -1);
    // The session goes on.
    QVERIFY(client.call(wire::Ping, {}, reply));
    // A refused request must leave no trace in the counters: no stream counted as open and no key
    // frame counted as requested.
    QCOMPARE(fixture.command("streams cam"), QByteArray("OK live=0 playback=0 talk=0 keyframes=0"));
}

// Runs with a QCoreApplication, so no display is needed. The include that follows supplies the
// meta-object code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestDevsimStreams)
#include "tst_devsim_streams.moc"
