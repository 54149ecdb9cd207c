/*
 * Runs the engine against a simulated recorder over network connections, with the channels' own
 * workers, so paging, flow control and file writing are seen with real timing. Each test gets a
 * new site, log and engine from init(), then logs in under an id of its choosing. Requests are
 * posted, their replies are picked out of the log, and the site's command() tells what the device
 * was asked to do. Recordings lie at offsets from the time the site starts, so expected times are
 * worked out from m_now.
 */
#include "PlaybackTestSupport.h"
#include "SiteFixture.h"
#include "SiteLogin.h"

#include "CDataCenter.h"
#include "CDevice.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using engine::CDevice;
using engine::CoreEngine;
using engine::Ref;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

const char kPassword[] = "secret-pw";
const int kWindow = 5101;
// The value of the refused query that closes a wait for query answers.
const intptr_t kBarrierValue = 0xBA77;

// 150 one-minute recordings on channel 0, 100 s apart; one hour on channel 1.
const char kRecorder[] =
    ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
    "\"height\":180,\"fps\":25}],\"recordings\":["
    "{\"channel\":0,\"start\":-100000,\"duration\":60,\"every\":100,\"count\":150},"
    "{\"channel\":1,\"start\":-4000,\"duration\":3600,\"count\":1}]";

} // namespace

// Playback, record queries and downloads over the real transport against the simulated site.
class TestPlaybackDevsim : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SiteFixture> m_site;
    std::unique_ptr<CoreEngine> m_engine;
    std::unique_ptr<DeliveryLog> m_log;
    // Wall time in seconds, read just before the site starts. The site takes its own reading, so
    // times compared with this one need a small tolerance.
    int64_t m_now = 0;

    // id is the name the engine knows the device by, device the name in the site, whose port is
    // looked up. Returns the last reply's result, or 1 when there was none, so 0 means a reply was
    // seen and it was good.
    int login(const char *id, const char *device, const char *password = kPassword)
    {
        const Korv_Proto_t request =
            loginRequest(LOT_Device_Login, id, m_site->port(device), "admin", password);
        const int before = m_log->size();
        // Posted with 1, the request is answered on this thread, which is where
        // repliesOnThisThread looks.
        m_engine->PostRequest(&request, 1);
        const QList<EngineMessage> replies =
            repliesOnThisThread(*m_log, LOT_Device_Login, before);
        return replies.isEmpty() ? 1 : replies.last().proto.result;
    }
    Korv_Proto_t queryRequest(const char *id, int channel, int64_t from, int64_t to)
    {
        Korv_Proto_t request = makeRequest(LOT_PlayBack_QueryRecord, 0x501);
        request.count = channel;
        request.param1 = int32_t(from);
        request.param2 = int32_t(to);
        // The value sits wholly above the low 32 bits, so a reply that carried it through a 32-bit
        // field would bring back 0.
        request.param3 = int64_t(0x55) << 32;
        lumora::copyText(request.text1, id);
        return request;
    }
    // The 501 answers to one query: pages, then the end reply. One handler posts them all, so
    // once `expected` are in, a refused query posted after them is answered after anything
    // the first could still send: its reply is the barrier that shows nothing more came.
    QList<EngineMessage> query(const Korv_Proto_t &request, int expected)
    {
        const int before = m_log->size();
        m_engine->PostRequest(&request, 0);
        // Picks answers by the value the request carried. The query and its barrier share the same
        // id, so the value is what tells them apart.
        auto answers = [&](intptr_t value) {
            QList<EngineMessage> found;
            const QList<Delivered> records = m_log->records();
            for (int i = before; i < records.size(); ++i) {
                if (records[i].record.proto.id == LOT_PlayBack_QueryRecord
                    && records[i].record.proto.value == value)
                    found << records[i].record;
            }
            return found;
        };
        // Fewer answers than expected is for the caller to judge: the barrier still follows.
        static_cast<void>(QTest::qWaitFor(
            [&] { return answers(request.value).size() >= expected; }, 15000));
        // It names no device and no range, so it is refused without anything being asked of the
        // site.
        const Korv_Proto_t barrier = makeRequest(LOT_PlayBack_QueryRecord, kBarrierValue);
        m_engine->PostRequest(&barrier, 0);
        // Without the barrier's reply nothing can be said about late answers, so the empty list
        // makes the caller's size check fail.
        if (!QTest::qWaitFor([&] { return !answers(kBarrierValue).isEmpty(); }, 15000))
            return {};
        // Read again after the barrier, so that an answer beyond the expected number is included
        // and noticed.
        return answers(request.value);
    }

private slots:
    void initTestCase()
    {
        // The limits go into the environment before the first engine exists.
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "5000");
        // The clips the build made once for every stream test.
        qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    }
    void init()
    {
        m_site = std::make_unique<SiteFixture>();
        m_now = lumora::clock().wallSeconds();
        QVERIFY2(m_site->start(siteJson(deviceJson("nvr", kPassword, kRecorder))),
                 qPrintable(m_site->error));
        m_log = std::make_unique<DeliveryLog>();
        m_engine = std::make_unique<CoreEngine>();
        QCOMPARE(m_engine->Init(&DeliveryLog::callback, m_log.get()), 0);
    }
    void cleanup()
    {
        // The engine goes first, while the site it is connected to is still up. The log is left
        // alone until the next init() replaces it, so callbacks made during the shutdown still
        // have somewhere to go.
        m_engine->Uninit();
        m_engine.reset();
        m_site.reset();
    }

    void queryAnswersInPagesOfAHundred()
    {
        QCOMPARE(login("21", "nvr"), 0);
        const QList<EngineMessage> replies =
            query(queryRequest("21", 0, m_now - 200000, m_now), 3);
        // The 150 recordings make a page of 100, a page of 50 and an end reply with no records and
        // no pointer. param4 is the number of records in the page.
        QCOMPARE(replies.size(), 3);
        QCOMPARE(replies[0].proto.param4, int64_t(100));
        QCOMPARE(replies[1].proto.param4, int64_t(50));
        QCOMPARE(replies[2].proto.param4, int64_t(0));
        QVERIFY(!replies[2].proto.rects);
        for (const EngineMessage &reply : replies) {
            QCOMPARE(reply.proto.result, ENGINE_OK);
            QCOMPARE(reply.proto.value, intptr_t(0x501));
            QCOMPARE(reply.proto.param3, int64_t(0x55) << 32);
            QCOMPARE(QByteArray(reply.proto.text1), QByteArray("21"));
        }
        // The pages stay readable until the query is closed.
        const auto *first = static_cast<const RecordAttribute *>(replies[0].proto.rects);
        const auto *second = static_cast<const RecordAttribute *>(replies[1].proto.rects);
        QVERIFY(qAbs(first[0].startTime - (m_now - 100000)) <= 2);
        // Recordings start 100 s apart and last 60 s, so a full page spans 99 * 100 + 60 = 9960 s
        // from its first start to its last stop.
        QCOMPARE(first[99].stopTime - first[0].startTime, int64_t(99 * 100 + 60));
        // The first record of the second page follows the last of the first by one interval, so
        // none was lost or repeated between the pages.
        QCOMPARE(second[0].startTime, first[99].startTime + 100);
        QCOMPARE(second[49].stopTime, first[0].startTime + 149 * 100 + 60);
        QCOMPARE(first[0].mode, 0);
        QCOMPARE(first[0].kind, 2);
        // The second query starts a second after the last stop of the first page.
        const QList<QByteArray> searches = m_site->command("search nvr").split(' ');
        // The answer is "OK" followed by one item for each search, so three parts mean two
        // searches, one for each page.
        QCOMPARE(searches.size(), 3);
        QCOMPARE(searches[2].split(',').value(3).toLongLong(), qlonglong(first[99].stopTime + 1));

        // Closed after the last look at first and second, which point to the query's own records.
        Korv_Proto_t close = makeRequest(LOT_PlayBack_CloseQuery);
        lumora::copyText(close.text1, "21");
        const int before = m_log->size();
        m_engine->PostRequest(&close, 1);
        EngineMessage closed{};
        QVERIFY(waitFor(*m_log, LOT_PlayBack_CloseQuery, before, &closed));
        QCOMPARE(closed.proto.result, ENGINE_OK);
    }

    void emptyFirstPageIsAFailureWithoutEnd()
    {
        QCOMPARE(login("21", "nvr"), 0);
        // The recorder has nothing on channel 2. The one expected answer is the failure, and the
        // barrier in query() shows that no end reply follows it.
        const QList<EngineMessage> replies = query(queryRequest("21", 2, m_now - 9000, m_now), 1);
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies[0].proto.result, ENGINE_ERR_FAILED);
        QCOMPARE(replies[0].proto.param4, int64_t(0));
        QVERIFY(!replies[0].proto.rects);
        QCOMPARE(replies[0].proto.count, 2);
    }

    void offlineDeviceIsAskedNothing()
    {
        // The wrong password keeps the device offline, yet the engine still knows it under "22",
        // as the lookup below shows.
        QVERIFY(login("22", "nvr", "wrong-pw") != 0);
        const QList<EngineMessage> replies = query(queryRequest("22", 0, m_now - 9000, m_now), 1);
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies[0].proto.result, ENGINE_ERR_NOT_ONLINE);
        Ref<CDevice> device(m_engine->DataCenter()->FindDeviceById("22"));
        QVERIFY(device);
        // The refusal has to come before a playback channel is made for the device.
        QVERIFY(device->PlaybackChannels().IsEmpty());
        // A bare "OK" lists no search, so the site was not asked.
        QCOMPARE(m_site->command("search nvr"), QByteArray("OK"));
    }

    void fullRingPausesTheDeviceAndResumesIt()
    {
        QCOMPARE(login("21", "nvr"), 0);
        const int before = m_log->size();
        // The range is exactly the one-hour recording on channel 1, long enough to fill the ring
        // while the player is still near the beginning.
        const Korv_Proto_t start = startRequest(
            "21", 1, kWindow, recordRange(2, m_now - 4000, m_now - 400));
        m_engine->PostRequest(&start, 0);
        EngineMessage reply{};
        QVERIFY(waitFor(*m_log, LOT_PlayBack_StartByTime, before, &reply));
        QCOMPARE(reply.proto.result, ENGINE_OK);
        // The fastest level drains what was in flight before the seek five times sooner.
        for (int level = 0; level < 4; ++level)
            QCOMPARE(m_engine->PlaybackFast(kWindow), 0);
        // Four steps up from the normal 25 give 125, five times as fast.
        QCOMPARE(m_engine->GetPlaybackFrameRate(kWindow), 125);
        // The site sends as fast as it may; the player takes what its level shows.
        QTRY_VERIFY_WITH_TIMEOUT(m_site->command("playback nvr").contains("pause"), 40000);
        // No resume may have come yet, or the one awaited after the seek could not be put down to
        // it.
        QVERIFY(!m_site->command("playback nvr").contains("resume"));
        Korv_Proto_t sync = makeRequest(LOT_PlayBack_Sync);
        sync.param1 = kWindow;
        sync.param2 = int32_t(m_now - 3000);
        const int beforeSync = m_log->size();
        m_engine->PostRequest(&sync, 0);
        QVERIFY(waitFor(*m_log, LOT_PlayBack_Sync, beforeSync, &reply));
        QCOMPARE(reply.proto.result, 0);
        // The emptied ring lets the device go on, once what was in flight is below a tenth.
        QTRY_VERIFY_WITH_TIMEOUT(m_site->command("playback nvr").contains("resume"), 90000);
        const QByteArray commands = m_site->command("playback nvr");
        // The ring empties before the device is asked to seek, so the resume may come first.
        QVERIFY2(commands.indexOf("pause") < commands.indexOf("resume")
                     && commands.contains("seek,"),
                 commands.constData());
        int flux = 0, stream = 0;
        // Data has to flow again after the resume. The stream is looked up by its window, with the
        // device and channel left open.
        QTRY_VERIFY(m_engine->GetStreamFlux(kWindow, "", -1, &stream, &flux) == 0 && flux > 0);
    }

    void liveRecordingPlaysToItsEndAsALocalFile()
    {
        QCOMPARE(login("21", "nvr"), 0);
        QTemporaryDir dir;
        // Posts and returns the result of the reply, or 1 when none came, which no check below
        // accepts.
        auto post = [&](const Korv_Proto_t &request) {
            const int before = m_log->size();
            m_engine->PostRequest(&request, 1);
            EngineMessage reply{};
            return waitFor(*m_log, request.id, before, &reply) ? reply.proto.result : 1;
        };
        const int liveWindow = 7001;
        Korv_Proto_t live = makeRequest(LOT_Real_StartPlay);
        live.count = 2;
        live.param1 = liveWindow;
        lumora::copyText(live.text1, "21");
        QCOMPARE(post(live), ENGINE_OK);
        Korv_Proto_t record = makeRequest(LOT_Real_StartRecord);
        // The recording names its channel in result, while the live play names it in count; both
        // mean channel 2.
        record.result = 2;
        lumora::copyText(record.text1, "21");
        lumora::copyText(record.text2, QFile::encodeName(dir.path()).constData());
        QCOMPARE(post(record), ENGINE_OK);
        // Leaves time for more than a second of pictures, as the total time checked below has to
        // be at least 1.
        QTest::qWait(2500);
        // The same request with another id stops the recording, so device and channel are sure to
        // match.
        record.id = LOT_Real_StopRecord;
        QCOMPARE(post(record), ENGINE_OK);
        live.id = LOT_Real_StopPlay;
        QCOMPARE(post(live), ENGINE_OK);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QByteArray path = QFile::encodeName(dir.filePath(files.first()));

        const int fileWindow = 7002;
        QCOMPARE(m_engine->OpenLocalFile(VENDOR_HIK, path.constData(), fileWindow), 0);
        const int total = m_engine->GetLocalFileTotalTime(fileWindow);
        QVERIFY(total >= 1);
        // Counts by window, so that events of other windows in the same log do not add to it.
        auto eventsOf = [&](int id) {
            int n = 0;
            for (const EngineMessage &m : recordsOf(*m_log, id))
                n += m.proto.param1 == fileWindow ? 1 : 0;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(eventsOf(LOT_PlayBack_FileEvent), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(eventsOf(LOT_PlayBack_FileEnd), 1, 15000);
        // The played time has to come up to the full length, so the end event alone is not enough.
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->GetLocalFilePlayedTime(fileWindow), total, 15000);
        QCOMPARE(m_engine->CloseLocalFile(fileWindow), 0);
    }

    void downloadWritesTheRangeWithHeaderAndTrailer()
    {
        QCOMPARE(login("21", "nvr"), 0);
        QTemporaryDir dir;
        // Recordings start every 100 s from -100000, so 500 s on is exactly the start of the
        // sixth, and the 20 s asked for lie within its 60.
        const int64_t from = m_now - 100000 + 500;
        const RecordAttribute range = recordRange(2, from, from + 20);
        int before = m_log->size();
        const Korv_Proto_t request = downloadRequest(
            LOT_PlayBack_StartDownload, "21", 0, QFile::encodeName(dir.path()).constData(),
            range);
        m_engine->PostRequest(&request, 0);
        EngineMessage reply{};
        QVERIFY(waitFor(*m_log, LOT_PlayBack_StartDownload, before, &reply));
        QCOMPARE(reply.proto.result, ENGINE_OK);
        const QByteArray path = reply.proto.text2;
        // Waits for the newest progress event to reach 100; stopping sooner would finish a file
        // with part of the range.
        QTRY_VERIFY_WITH_TIMEOUT(!recordsOf(*m_log, LOT_PlayBack_DownloadProgress).isEmpty()
                                     && recordsOf(*m_log, LOT_PlayBack_DownloadProgress)
                                                .last()
                                                .proto.result
                                            > 99,
                                 60000);
        // The log has grown since the start was posted, so the position is taken again for the
        // stop.
        before = m_log->size();
        const Korv_Proto_t stop =
            downloadRequest(LOT_PlayBack_StopDownload, "21", 0, "", range);
        m_engine->PostRequest(&stop, 1);
        QVERIFY(waitFor(*m_log, LOT_PlayBack_StopDownload, before, &reply));
        QCOMPARE(reply.proto.result, ENGINE_OK);
        const QByteArray bytes = readFile(QFile::decodeName(path + ".dav"));
        // A lower bound for 20 s at 25 pictures a second and 100 bytes each, 50000 bytes in all:
        // enough to tell a real stream from a file with little more than its header and trailer.
        QVERIFY(bytes.size() > 20 * 25 * 100);
        QVERIFY(bytes.startsWith("KVSH"));
        QVERIFY(bytes.endsWith(trailerOf(VENDOR_HIK)));
    }
};

QTEST_GUILESS_MAIN(TestPlaybackDevsim)
#include "tst_playbackdevsim.moc"
