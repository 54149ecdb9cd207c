// An ONVIF camera of the simulated site through the engine and the real transport: its login
// with vendor 6, the record search and a playback by time, all through the device SDK
// stand-in, the ONVIF plug-in and the ONVIF device SDK stand-in.

#include "AlarmTestSupport.h"
#include "PlaybackTestSupport.h"
#include "SiteFixture.h"

#include "lumora/Clock.h"

#include <QtTest>

#include <memory>

using engine::CoreEngine;
using testing::SiteFixture;

namespace {

const int kWindow = 6101;

// Five one-minute segments ten minutes apart on channel 0, the first an hour ago.
const char kCamera[] =
    "{\"name\":\"cam\",\"vendor\":\"onvif\",\"user\":\"admin\",\"password\":\"secret-pw\","
    "\"channels\":2,\"alarmInputs\":3,"
    "\"streams\":[{\"stream\":0,\"width\":320,\"height\":180,\"fps\":25}],"
    "\"recordings\":[{\"channel\":0,\"start\":-3600,\"duration\":60,\"every\":600,"
    "\"count\":5}]}";

} // namespace

class OnvifPathEngine : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SiteFixture> m_site;
    std::unique_ptr<CoreEngine> m_engine;
    std::unique_ptr<DeliveryLog> m_log;
    std::unique_ptr<AlarmEventLog> m_events;
    int64_t m_now = 0;

    int login(const char *id, const char *password = "secret-pw")
    {
        Korv_Proto_t request =
            loginRequest(LOT_Device_Login, id, m_site->port("cam"), "admin", password);
        request.param1 = VENDOR_ONVIF;
        const int before = m_log->size();
        m_engine->PostRequest(&request, 1);
        const QList<EngineMessage> replies =
            repliesOnThisThread(*m_log, LOT_Device_Login, before);
        return replies.isEmpty() ? 1 : replies.last().proto.result;
    }
    // The 501 pages of one query, up to its last.
    QList<EngineMessage> query(const char *id, int channel, int64_t from, int64_t to)
    {
        Korv_Proto_t request = makeRequest(LOT_PlayBack_QueryRecord, 0x501);
        request.count = channel;
        request.param1 = int32_t(from);
        request.param2 = int32_t(to);
        lumora::copyText(request.text1, id);
        const int before = m_log->size();
        m_engine->PostRequest(&request, 0);
        auto answers = [&] {
            QList<EngineMessage> found;
            const QList<Delivered> records = m_log->records();
            for (int i = before; i < records.size(); ++i) {
                if (records[i].record.proto.id == LOT_PlayBack_QueryRecord)
                    found << records[i].record;
            }
            return found;
        };
        const bool ended = QTest::qWaitFor([&] {
            const QList<EngineMessage> found = answers();
            return !found.isEmpty()
                   && (found.last().proto.param4 == 0 || found.last().proto.result != ENGINE_OK);
        }, 20000);
        return ended ? answers() : QList<EngineMessage>();
    }
    QList<EngineMessage> progress()
    {
        QList<EngineMessage> found;
        for (const EngineMessage &record : recordsOf(*m_log, LOT_PlayBack_Progress)) {
            if (record.proto.param1 == kWindow)
                found << record;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
        qputenv("OMNIDEVICESDK_SOAP_TIMEOUT_MS", "1500");
        qputenv("OMNIDEVICESDK_RTSP_TIMEOUT_MS", "2000");
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    }
    void init()
    {
        m_site = std::make_unique<SiteFixture>();
        m_now = lumora::clock().wallSeconds();
        QVERIFY2(m_site->start(QByteArray("{\"control\":{\"port\":0},\"devices\":[") + kCamera
                               + "]}"),
                 qPrintable(m_site->error));
        m_log = std::make_unique<DeliveryLog>();
        m_events = std::make_unique<AlarmEventLog>();
        m_events->attach(*m_log);
        m_engine = std::make_unique<CoreEngine>();
        QCOMPARE(m_engine->Init(&DeliveryLog::callback, m_log.get()), 0);
    }
    void cleanup()
    {
        m_engine->Uninit();
        m_engine.reset();
        m_site.reset();
        m_events.reset();
        m_log.reset();
    }

    void loginWithVendorSix()
    {
        QVERIFY(login("62", "wrong") != 0);
        QVERIFY(onlineFlag(*m_engine, "62") != 1);
        QCOMPARE(login("61"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(onlineFlag(*m_engine, "61"), 1, 10000);
    }

    void alarmsRaiseAndEndTheDeviceAlarms_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("alarmKind"); // the engine's alarm type
        QTest::newRow("motion") << QByteArray("motion") << 1 << 3;
        QTest::newRow("alarm input") << QByteArray("input") << 2 << 5;
    }

    void alarmsRaiseAndEndTheDeviceAlarms()
    {
        QFETCH(QByteArray, kind);
        QFETCH(int, index);
        QFETCH(int, alarmKind);
        QCOMPARE(login("61"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains("subscriptions=1"),
                                 10000);
        const QByteArray alarm = "alarm cam " + kind + " " + QByteArray::number(index);
        QVERIFY(m_site->command(alarm + " on").startsWith("OK"));
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count(LOT_Alarm_DeviceAlarm), 1, 10000);
        QVERIFY(m_site->command(alarm + " off").startsWith("OK"));
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count(LOT_Alarm_DeviceAlarm), 2, 10000);
        const QList<SeenAlarm> seen = m_events->of(LOT_Alarm_DeviceAlarm);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(seen[i].proto.result, alarmKind);
            QCOMPARE(seen[i].proto.count, i + 1); // started, then ended
            QCOMPARE(seen[i].proto.param1, index);
            QCOMPARE(QByteArray(seen[i].proto.text1), QByteArray("61"));
        }
    }

    void recordSearchFindsTheSegments()
    {
        QCOMPARE(login("61"), 0);
        const QList<EngineMessage> replies = query("61", 0, m_now - 7200, m_now);
        QVERIFY(!replies.isEmpty());
        QCOMPARE(replies.first().proto.result, ENGINE_OK);
        QCOMPARE(replies.first().proto.param4, int64_t(5));
        const auto *found = static_cast<const RecordAttribute *>(replies.first().proto.rects);
        QVERIFY(found);
        QVERIFY(qAbs(found[0].startTime - (m_now - 3600)) <= 2);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(found[i].stopTime - found[i].startTime, int64_t(60));
            QCOMPARE(found[i].startTime - found[0].startTime, int64_t(600 * i));
        }
    }

    void playbackByTimeRisesToItsEndOnce()
    {
        QCOMPARE(login("61"), 0);
        const QList<EngineMessage> replies = query("61", 0, m_now - 7200, m_now);
        QVERIFY(!replies.isEmpty() && replies.first().proto.rects);
        const int64_t segment =
            static_cast<const RecordAttribute *>(replies.first().proto.rects)[0].startTime;
        const int64_t start = segment + 10;
        const int before = m_log->size();
        const Korv_Proto_t request =
            startRequest("61", 0, kWindow, recordRange(2, start, start + 3));
        m_engine->PostRequest(&request, 0);
        EngineMessage reply{};
        QVERIFY(waitFor(*m_log, LOT_PlayBack_StartByTime, before, &reply, 15000));
        QCOMPARE(reply.proto.result, ENGINE_OK);
        auto ends = [&] {
            int count = 0;
            for (const EngineMessage &record : progress())
                count += record.proto.result == 100 ? 1 : 0;
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(ends(), 1, 30000);
        QTest::qWait(500);
        QCOMPARE(ends(), 1);
        // The picture's time is the recording's own, rising inside the range.
        int64_t last = 0;
        int rising = 0;
        for (const EngineMessage &record : progress()) {
            if (record.proto.result != 1)
                continue;
            const int64_t shown = uint32_t(record.proto.param2);
            QVERIFY2(shown >= start - 1 && shown <= start + 4, qPrintable(QString::number(shown)));
            QVERIFY(shown >= last);
            rising += shown > last ? 1 : 0;
            last = shown;
        }
        QVERIFY(rising >= 2);
    }
};

QTEST_GUILESS_MAIN(OnvifPathEngine)
#include "tst_onvifpath_engine.moc"
