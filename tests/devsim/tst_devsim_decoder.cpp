#include "SiteFixture.h"

#include "brqnet_wire_decoder_blocks.h"
#include "brqnet_wire_decoder.h"

#include <QFile>
#include <QtTest>

#include <cstring>
#include <memory>

using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;
using testing::WireClient;
namespace wire = brqnet::wire;

// What a simulated decoder makes of the frames a broken client sends, and the demo site's
// decoder.
class TestDevsimDecoder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_site.reset(); }

    void badDecoderFramesAreRefused_data();
    void badDecoderFramesAreRefused();
    void demoDecoderHasFourOutputs();

private:
    QByteArray state() { return m_site->command("decoder dec"); }

    std::unique_ptr<SiteFixture> m_site;
};

void TestDevsimDecoder::init()
{
    m_site = std::make_unique<SiteFixture>();
    QVERIFY2(m_site->start(siteJson(deviceJson("dec", "secret-pw", ",\"class\":\"decoder\"") + ","
                                    + deviceJson("cam"))),
             qPrintable(m_site->error));
}

void TestDevsimDecoder::badDecoderFramesAreRefused_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("countOffset");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("result");
    QTest::newRow("a camera is no decoder") << QByteArray("cam") << int(wire::DecSetMode) << 132
                                            << -1 << 0 << int(wire::kUnknownRequest);
    QTest::newRow("mode block of the wrong size") << QByteArray("dec") << int(wire::DecSetMode)
                                                  << 131 << -1 << 0 << -1;
    QTest::newRow("absurd output count") << QByteArray("dec") << int(wire::DecSetVideoOut)
                                         << int(sizeof(BRQNET_NvdVideoOutCfg)) << 0 << 1000 << -1;
    QTest::newRow("negative output count") << QByteArray("dec") << int(wire::DecSetVideoOut)
                                           << int(sizeof(BRQNET_NvdVideoOutCfg)) << 0 << -5 << -1;
    QTest::newRow("absurd screen count")
        << QByteArray("dec") << int(wire::DecSetMatrix) << int(sizeof(BRQNET_NvdVirtualMatrix))
        << int(offsetof(BRQNET_NvdVirtualMatrix, screenCount)) << 33 << -1;
    QTest::newRow("user block cut short") << QByteArray("dec") << int(wire::NvrCreateUser) << 24
                                          << -1 << 0 << -1;
    QTest::newRow("plan headers that are not whole") << QByteArray("dec") << int(wire::DecPlanPlay)
                                                     << 23 << -1 << 0 << -1;
}

void TestDevsimDecoder::badDecoderFramesAreRefused()
{
    QFETCH(QByteArray, device);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(int, countOffset);
    QFETCH(int, count);
    QFETCH(int, result);
    WireClient client;
    QVERIFY(client.connect(m_site->port(device.constData())));
    QCOMPARE(client.login("admin", "secret-pw"), 0);
    wire::DecoderRequest request;
    request.values[1] = 1;    // one plan record
    request.block.assign(size_t(size), 0);
    if (countOffset >= 0)
        std::memcpy(request.block.data() + countOffset, &count, sizeof count);
    const QByteArray before = state();
    wire::Frame frame;
    QVERIFY(client.call(uint16_t(type), wire::encode(request), frame));
    wire::DecoderReply reply;
    QVERIFY(wire::decode(frame.payload, reply));
    QCOMPARE(reply.result, result);
    QCOMPARE(state(), before);

    // A payload that does not read at all.
    QVERIFY(client.call(uint16_t(type), {1, 2, 3}, frame));
    QVERIFY(wire::decode(frame.payload, reply));
    QVERIFY(reply.result < 0);
}

void TestDevsimDecoder::demoDecoderHasFourOutputs()
{
    QFile demo(QString::fromLocal8Bit(qgetenv("LUMORA_SOURCE_DIR")) + "/Sim/devsim/demo.json");
    QVERIFY(demo.open(QIODevice::ReadOnly));
    SiteFixture site;
    QVERIFY2(site.start(demo.readAll()), qPrintable(site.error));
    const QByteArray answer = site.command("decoder dec-wall");
    QVERIFY2(answer.contains(" outputs=OUT-1:output_1,OUT-2:output_2,OUT-3:output_3,"
                             "OUT-4:output_4 "),
             answer.constData());
    QVERIFY(site.command("decoder cam-gate").startsWith("ERR"));
}

QTEST_GUILESS_MAIN(TestDevsimDecoder)
#include "tst_devsim_decoder.moc"
