/*
 * Tests how the simulated site pushes alarms, answers device searches and makes alarm pictures.
 * Alarms are raised by a control command and must reach the logged-in clients of that device;
 * searches go to a separate discovery port that needs no login. Both use the site that init()
 * starts, while the picture test calls static functions of AlarmService and walks the JPEG bytes
 * itself.
 */
#include "AlarmService.h"
#include "SiteFixture.h"

#include "brqnet_wire_alarms.h"

#include <QtTest>

using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;
using testing::WireClient;
namespace wire = brqnet::wire;

class TestDevsimAlarms : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test and each data row, so no row sees
    // the sessions or alarms of an earlier one.
    void init();
    void cleanup();

    void alarmsGoToLoggedInClientsOnly();
    void discoveryRefusesBrokenSearchersAndKeepsServing_data();
    void discoveryRefusesBrokenSearchersAndKeepsServing();
    void picturesAreJpegsOfTheAskedSize_data();
    void picturesAreJpegsOfTheAskedSize();

private:
    // Owned here: created in init(), deleted in cleanup().
    SiteFixture *m_site = nullptr;
};

void TestDevsimAlarms::init()
{
    m_site = new SiteFixture;
    QVERIFY2(m_site->start(siteJson(deviceJson("cam") + "," + deviceJson("other"))),
             qPrintable(m_site->error));
}

void TestDevsimAlarms::cleanup()
{
    delete m_site;
    m_site = nullptr;
}

// Of three connections one is logged in to the device, one is not logged in, and one is logged in
// to another device. The answer sessions=1 counts the first alone.
void TestDevsimAlarms::alarmsGoToLoggedInClientsOnly()
{
    WireClient logged, stranger, otherDevice;
    QVERIFY(logged.connect(m_site->port("cam")));
    QVERIFY(stranger.connect(m_site->port("cam")));
    QVERIFY(otherDevice.connect(m_site->port("other")));
    QCOMPARE(logged.login("admin", "secret-pw"), 0);
    QCOMPARE(otherDevice.login("admin", "secret-pw"), 0);
    QCOMPARE(m_site->command("alarm cam input 1 on"), QByteArray("OK sessions=1"));
    wire::Frame frame;
    QVERIFY(logged.read(frame));
    QVERIFY(frame.isEvent());
    QCOMPARE(frame.type, uint16_t(wire::AlarmStatus));
    wire::AlarmStatusEvent event;
    QVERIFY(wire::decode(frame.payload, event));
    QCOMPARE(event.kind, 2);
    QCOMPARE(event.channel, 1);
    QCOMPARE(int(event.state), 1);
    // Silence can be shown only by waiting, so these reads use a short 200 ms limit. They come
    // after the logged-in client has its event, when a wrongly sent copy would be on its way too.
    QVERIFY(!stranger.read(frame, 200));
    QVERIFY(!otherDevice.read(frame, 200));
}

void TestDevsimAlarms::discoveryRefusesBrokenSearchersAndKeepsServing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("answered");
    // The text length, low byte first, is 0x7fff or 32767, with a single byte behind it. The frame
    // itself is well formed, so the site can still answer with a refusal.
    const std::vector<uint8_t> garbled =
        wire::encodeFrame(wire::Discover, 0, 4, {0xff, 0x7f, 'h'});
    const std::vector<uint8_t> otherType = wire::encodeFrame(wire::Login, 0, 4, {});
    QTest::newRow("request whose text runs past its end")
        << QByteArray(reinterpret_cast<const char *>(garbled.data()), int(garbled.size()))
        << true;
    QTest::newRow("not a search")
        << QByteArray(reinterpret_cast<const char *>(otherType.data()), int(otherType.size()))
        << false;
    QTest::newRow("no frame at all") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false;
}

void TestDevsimAlarms::discoveryRefusesBrokenSearchersAndKeepsServing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, answered);
    const int port = m_site->site.discoveryPort();
    {
        WireClient searcher;
        QVERIFY(searcher.connect(port));
        QVERIFY(searcher.sendRaw(std::vector<uint8_t>(bytes.begin(), bytes.end())));
        wire::Frame frame;
        if (answered) {
            QVERIFY(searcher.read(frame));
            wire::DiscoverReply reply;
            QVERIFY(wire::decode(frame.payload, reply));
            QCOMPARE(reply.result, -1);
            QVERIFY(reply.devices.empty());
        }
        QVERIFY(searcher.closedByPeer());
    }
    // The broken searcher is gone by now; a proper search must still find both devices of init().
    WireClient next;
    QVERIFY(next.connect(port));
    wire::Frame frame;
    QVERIFY(next.call(wire::Discover, wire::encodeDiscoverRequest("hik"), frame));
    wire::DiscoverReply reply;
    QVERIFY(wire::decode(frame.payload, reply));
    QCOMPARE(reply.result, 0);
    QCOMPARE(int(reply.devices.size()), 2);
}

// The filler rows lie around the limit of a JPEG segment, which takes at most 2 + 65535 = 65537
// bytes and at least 4. A filler of 65539, for example, cannot be one full segment plus the 2
// bytes left over.
void TestDevsimAlarms::picturesAreJpegsOfTheAskedSize_data()
{
    QTest::addColumn<int>("bytes");
    // The data function runs before init(), when there is no site yet; a static call does not need
    // one.
    const int base = int(devsim::AlarmService::basePictureSize());
    QTest::newRow("smallest") << base;
    QTest::newRow("one more") << base + 1;
    // Around the largest comment segment: the filler must split without a segment under 4.
    for (int extra = 65530; extra <= 65545; extra += 3)
        QTest::addRow("filler %d", extra) << base - 8 + extra;
    QTest::newRow("several segments") << 300001;
}

void TestDevsimAlarms::picturesAreJpegsOfTheAskedSize()
{
    QFETCH(int, bytes);
    const std::vector<uint8_t> picture = devsim::AlarmService::picture(size_t(bytes), 0x01020304);
    QCOMPARE(int(picture.size()), bytes);
    QCOMPARE(int(picture[0]), 0xff);
    QCOMPARE(int(picture[1]), 0xd8);
    // Walk the comment segments behind the start marker: each length must fit, and the base
    // picture's own segments follow at once.
    size_t at = 2;
    bool first = true;
    while (picture[at] == 0xff && picture[at + 1] == 0xfe) {
        // The length is stored high byte first and counts its own two bytes but not the marker. A
        // length of 6 therefore moves on by 8, and a length below 2 would be malformed.
        const size_t length = size_t(picture[at + 2]) << 8 | picture[at + 3];
        QVERIFY(length >= 2);
        // The four bytes of the number passed to picture() start behind the length, low byte
        // first: 0x01020304 begins with 0x04.
        if (first)
            QCOMPARE(int(picture[at + 4]), 0x04);
        first = false;
        at += 2 + length;
        QVERIFY(at + 2 <= picture.size());
    }
    // Even the smallest picture must carry a comment segment. Next comes the APP0 marker, ff e0,
    // and the last two bytes are the end marker, ff d9.
    QVERIFY(!first);
    QCOMPARE(int(picture[at]), 0xff);
    QCOMPARE(int(picture[at + 1]), 0xe0);
    QCOMPARE(int(picture[picture.size() - 2]), 0xff);
    QCOMPARE(int(picture.back()), 0xd9);
}

QTEST_GUILESS_MAIN(TestDevsimAlarms)
#include "tst_devsim_alarms.moc"
