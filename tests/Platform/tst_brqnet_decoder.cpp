/*
 * Drives the SDK's decoder calls against a simulated decoder and checks both the return codes and
 * what the decoder then holds. Each test starts with a fresh SDK, site and login, and reads the
 * decoder's state back through the site's text commands. Accepted calls are compared with the
 * exact text the decoder reports, while refused ones must return -1 and leave that text as it was.
 * The plan tests build zeroed records on the heap and fill in just the counts and fields they
 * need.
 */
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
    void planRecordsTravelWithTheirScenes();
    void planCountsBeyondTheirRoomSendNothing_data();
    void planCountsBeyondTheirRoomSendNothing();
    void planFramePastItsLimitIsRefused();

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
    // Returns the decoder's state as text. The tests search it for " windows=..." with a space on
    // both sides, so that a longer value cannot match by accident.
    QByteArray state() { return m_site->command("decoder dec"); }

    std::unique_ptr<SiteFixture> m_site;
    // Set anew by init() before every test, since cleanup() shuts down the SDK that issued it.
    int m_handle = 0;
    char m_screen[kBRQNET_DecoderTextSize] = "scr";
};

// Qt Test runs this before each test function and each data row, so no window or plan carries over
// from one to the next. The SDK must be initialised before login() and the site must be running,
// because login() asks it for the device's port.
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

// The SDK goes down first, while the simulated devices it is logged in to still exist.
void TestBrqnetDecoder::cleanup()
{
    BRQNET_CleanUp();
    m_site.reset();
}

void TestBrqnetDecoder::windowRectangleTravelsInTheEngineOrder()
{
    // The SDK takes left, right, top, bottom; the decoder keeps left, top, right, bottom.
    int32_t window = 0;
    // Left 10, right 30, top 20, bottom 40 must come back as 10,20,30,40. Four different values
    // make any swapped pair show up.
    QCOMPARE(BRQNET_OpenDecodeWindow(m_handle, 10, 30, 20, 40, m_screen, &window), 0);
    QCOMPARE(window, 1024);
    QVERIFY(state().contains(" windows=1024:10,20,30,40 "));
    QCOMPARE(BRQNET_MoveDecodeWindow(m_handle, 1, 3, 2, 4, m_screen, 1024), 0);
    QVERIFY(state().contains(" windows=1024:1,2,3,4 "));
    // Four zeros and the window close it.
    QCOMPARE(BRQNET_OpenDecodeWindow(m_handle, 0, 0, 0, 0, m_screen, &window), 0);
    QVERIFY(state().contains(" windows=- "));
    QCOMPARE(window, 1024);
}

void TestBrqnetDecoder::nullBlocksAndUnknownSizesSendNothing()
{
    // Taken before the refused calls and compared after them, so a call that returned -1 but still
    // changed the decoder would be caught.
    const QByteArray before = state();
    // The address of m_handle is merely a handy pointer that is not null; the call has to fail
    // before it uses what is there.
    QCOMPARE(BRQNET_GetDECState(m_handle, 5, 0, 0, &m_handle), -1);
    QCOMPARE(BRQNET_SetDECMode(m_handle, 0, nullptr), -1);
    QCOMPARE(BRQNET_CreateNvrUser(m_handle, nullptr), -1);
    QCOMPARE(BRQNET_ContorlDecodeWinPlay(m_handle, 1, 1, &m_handle, nullptr), -1);
    QCOMPARE(BRQNET_ControlScenePlay(m_handle, 1, nullptr, &m_handle), -1);
    int32_t records = 1;
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 1, &records, nullptr, m_screen, 0), -1);
    // With 6 the plan may be null, as planRecordsTravelWithTheirScenes shows, but the record count
    // pointer and the screen are still required.
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 6, nullptr, nullptr, m_screen, 0), -1);
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 6, &records, nullptr, nullptr, 0), -1);
    // An absurd record count is refused before the plan records are read.
    char small[16] = {};
    records = 100000;
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 1, &records, small, m_screen, 0), -1);
    records = -1;
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 1, &records, small, m_screen, 0), -1);
    // A refused call leaves the caller's count alone.
    QCOMPARE(records, -1);
    QCOMPARE(BRQNET_ControlDECPlay(m_handle, 5, 1, 1, nullptr), -1);
    QCOMPARE(BRQNET_ControlDECPlay(m_handle, 6, 0, 0, nullptr), -1);
    QCOMPARE(BRQNET_ControlDecodeNode(m_handle, 1, nullptr, m_screen), -1);
    int32_t window = 0;
    QCOMPARE(BRQNET_OpenDecodeWindow(m_handle, 1, 2, 3, 4, nullptr, &window), -1);
    QCOMPARE(BRQNET_OpenDecodeWindow(m_handle, 1, 2, 3, 4, m_screen, nullptr), -1);
    QCOMPARE(BRQNET_MoveDecodeWindow(m_handle, 1, 2, 3, 4, nullptr, 1024), -1);
    QCOMPARE(state(), before);
    BRQNET_DecoderModeBlock mode{};
    // The block is valid here, so the login handle 0 is what gets the call refused.
    QCOMPARE(BRQNET_SetDECMode(0, 0, &mode), -1);
}

namespace {

// Plans live on the heap because a single record takes megabytes. The count must not be negative,
// as it is cast to size_t. Zeroing makes every count 0, so a test sets only what it wants sent.
std::unique_ptr<BRQNET_VirtualScreenPlanBuffer[]> planOf(int records)
{
    std::unique_ptr<BRQNET_VirtualScreenPlanBuffer[]> plan(
        new BRQNET_VirtualScreenPlanBuffer[size_t(records)]);
    std::memset(static_cast<void *>(plan.get()), 0,
                sizeof(BRQNET_VirtualScreenPlanBuffer) * size_t(records));
    return plan;
}

} // namespace

void TestBrqnetDecoder::planRecordsTravelWithTheirScenes()
{
    auto plan = planOf(2);
    plan[0].kind = 2;
    plan[0].begin = 115200;
    plan[0].end = 120600;
    plan[0].sceneCount = 2;
    plan[0].scenes[0].kind = 20;
    plan[0].scenes[0].windowCount = 1;
    BRQNET_SceneWindow &window = plan[0].scenes[0].windows[0];
    window.index = 3;
    window.right = 8192;
    window.bottom = 4096;
    // One valid source: sources[0] travels and sources[1], filled in below, must not appear in the
    // decoder's answer.
    window.sourceCount = 1;
    lumora::copyText(window.sources[0].address, "10.0.0.9");
    lumora::copyText(window.sources[0].password, "not-shown-pw");
    window.sources[0].port = 554;
    window.sources[0].dwellTime = 5;
    // Bytes past a window's valid sources stay at home.
    lumora::copyText(window.sources[1].address, "10.9.9.9");
    plan[0].scenes[1].windowCount = 0;
    plan[1].sceneCount = 1;
    int32_t records = 2;
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 1, &records, plan.get(), m_screen, 0), 0);
    QCOMPARE(records, 2);
    const QByteArray seen = m_site->command("decoder dec plan scr");
    // Left and top were never set, hence 0,0,8192,4096. The scene without windows and the all-zero
    // second record must still arrive, as "scene=0" and "record=0,0,0 scene=0". The password is
    // not part of the answer.
    QCOMPARE(seen, QByteArray("OK state=0 records=2 record=2,115200,120600 scene=20 "
                              "window=3:0:0,0,8192,4096:10.0.0.9:554/ch0/st0/dw5/p0 scene=0 "
                              "record=0,0,0 scene=0"));
    records = 0;
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 6, &records, nullptr, m_screen, 0), 0);
    QCOMPARE(records, 0);
}

void TestBrqnetDecoder::planCountsBeyondTheirRoomSendNothing_data()
{
    QTest::addColumn<int>("scenes");
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("sources");
    // A record has room for 8 scenes, a scene for 128 windows and a window for 16 sources. Each
    // row puts one count just past its room or below zero and keeps the outer counts at 1, so the
    // check has to descend to the bad one.
    QTest::newRow("nine scenes") << 9 << 0 << 0;
    QTest::newRow("negative scene count") << -1 << 0 << 0;
    QTest::newRow("129 windows") << 1 << 129 << 0;
    QTest::newRow("negative window count") << 1 << -3 << 0;
    QTest::newRow("17 sources") << 1 << 1 << 17;
    QTest::newRow("negative source count") << 1 << 1 << -1;
}

void TestBrqnetDecoder::planCountsBeyondTheirRoomSendNothing()
{
    QFETCH(int, scenes);
    QFETCH(int, windows);
    QFETCH(int, sources);
    auto plan = planOf(1);
    plan[0].sceneCount = scenes;
    plan[0].scenes[0].windowCount = windows;
    plan[0].scenes[0].windows[0].sourceCount = sources;
    const QByteArray before = m_site->command("decoder dec plan scr");
    int32_t records = 1;
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 1, &records, plan.get(), m_screen, 0), -1);
    // Neither the caller's count nor the plan on the decoder may change when a plan is refused.
    QCOMPARE(records, 1);
    QCOMPARE(m_site->command("decoder dec plan scr"), before);
}

void TestBrqnetDecoder::planFramePastItsLimitIsRefused()
{
    // Full scenes: about 4.8 MiB a record, so three fit in a frame and four do not.
    auto plan = planOf(4);
    // Every count is at its maximum, so each is valid by itself: 8 * 128 * 16 = 16384 sources a
    // record. What gets four records refused is their total of about 19.2 MiB; three come to about
    // 14.4 MiB.
    for (int r = 0; r < 4; ++r) {
        plan[r].sceneCount = 8;
        for (BRQNET_DecoderScene &scene : plan[r].scenes) {
            scene.windowCount = 128;
            for (BRQNET_SceneWindow &window : scene.windows)
                window.sourceCount = 16;
        }
    }
    int32_t records = 4;
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 1, &records, plan.get(), m_screen, 0), -1);
    // The refused plan left nothing behind, not even the records that would have fitted.
    QVERIFY(m_site->command("decoder dec plan scr").startsWith("OK state=1 records=0"));
    records = 3;
    QCOMPARE(BRQNET_ControlDecodePlanPlay(m_handle, 1, &records, plan.get(), m_screen, 0), 0);
    QCOMPARE(records, 3);
    // The space after the 3 keeps a count such as 30 from matching.
    QVERIFY(m_site->command("decoder dec plan scr").startsWith("OK state=0 records=3 "));
}

QTEST_GUILESS_MAIN(TestBrqnetDecoder)
#include "tst_brqnet_decoder.moc"
