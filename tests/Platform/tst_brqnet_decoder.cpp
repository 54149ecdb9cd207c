#include "SiteFixture.h"

#include "brqnet_wire_decoder_blocks.h"
#include "brqnet.h"

#include "lumora/TextUtil.h"

#include <QtTest>

#include <cstring>
#include <memory>

using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

// The SDK stand-in's decoder functions against a simulated decoder.
class TestBrqnetDecoder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowRectangleTravelsInTheEngineOrder();
    void nullBlocksAndUnknownSizesSendNothing();

private:
    int login(const char *name)
    {
        BRQNET_LoginRecord record;
        std::memset(&record, 0, sizeof record);
        record.size = int32_t(sizeof record);
        lumora::copyText(record.vendor, "hik");
        lumora::copyText(record.address, "127.0.0.1");
        record.port = uint16_t(m_site->port(name));
        lumora::copyText(record.userName, "admin");
        lumora::copyText(record.password, "secret-pw");
        record.one = 1;
        return BRQNET_AddDevice(&record, nullptr);
    }
    QByteArray state() { return m_site->command("decoder dec"); }

    std::unique_ptr<SiteFixture> m_site;
    int m_handle = 0;
};

void TestBrqnetDecoder::init()
{
    const int32_t config[2] = {8, 3};
    QCOMPARE(BRQNET_Init(config, nullptr, nullptr, nullptr), 0);
    m_site = std::make_unique<SiteFixture>();
    QVERIFY2(m_site->start(siteJson(deviceJson("dec", "secret-pw", ",\"class\":\"decoder\"") + ","
                                    + deviceJson("cam"))),
             qPrintable(m_site->error));
    m_handle = login("dec");
    QVERIFY(m_handle > 0);
}

void TestBrqnetDecoder::cleanup()
{
    BRQNET_CleanUp();
    m_site.reset();
}

void TestBrqnetDecoder::windowRectangleTravelsInTheEngineOrder()
{
    // The SDK takes left, right, top, bottom; the decoder keeps left, top, right, bottom.
    QCOMPARE(BRQNET_OpenDecodeWindow(m_handle, 10, 30, 20, 40, 1, 0), 1024);
    QVERIFY(state().contains(" windows=1024:10,20,30,40 "));
    QCOMPARE(BRQNET_MoveDecodeWindow(m_handle, 1, 3, 2, 4, 1, 1024), 0);
    QVERIFY(state().contains(" windows=1024:1,2,3,4 "));
}

void TestBrqnetDecoder::nullBlocksAndUnknownSizesSendNothing()
{
    const QByteArray before = state();
    QCOMPARE(BRQNET_GetDECState(m_handle, 5, 0, 0, &m_handle), -1);
    QCOMPARE(BRQNET_SetDECMode(m_handle, 0, nullptr), -1);
    QCOMPARE(BRQNET_CreateNvrUser(m_handle, nullptr), -1);
    QCOMPARE(BRQNET_ContorlDecodeWinPlay(m_handle, 1, 1, &m_handle, nullptr), -1);
    QCOMPARE(BRQNET_ControlScenePlay(m_handle, 1, nullptr, &m_handle), -1);
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 1, 1, 0, nullptr, 0), -1);
    // An absurd record count is refused before the plan records are read.
    char small[16] = {};
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 1, 100000, 0, small, 0), -1);
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 1, -1, 0, small, 0), -1);
    QCOMPARE(state(), before);
    BRQNET_DecoderModeBlock mode{};
    QCOMPARE(BRQNET_SetDECMode(0, 0, &mode), -1);
}

QTEST_GUILESS_MAIN(TestBrqnetDecoder)
#include "tst_brqnet_decoder.moc"
