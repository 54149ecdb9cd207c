// Video written without a stream header in front, played through the engine: the second
// segment of a split live recording as a local file, and the camera's stored alarm video
// replayed into a window.

#include "CRecordFile.h"
#include "EngineFixture.h"
#include "PlaybackTestSupport.h"
#include "SiteFixture.h"
#include "TqavClip.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"
#include "nativewindow/VideoSurface.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

using engine::CRecordFile;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

const int64_t kStart = 1767225600; // 2026-01-01 00:00:00

// Difference between the darkest and brightest grey among every fourth pixel in both directions. A
// picture of one colour gives 0 and an empty image gives -255, so both fail a test for a minimum
// spread.
int greySpread(const QImage &image)
{
    int low = 255, high = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            low = std::min(low, qGray(image.pixel(x, y)));
            high = std::max(high, qGray(image.pixel(x, y)));
        }
    return high - low;
}

} // namespace

// The two tests get their video in different ways: the first writes the recording itself with
// CRecordFile, the second lets a running engine store what a simulated camera sends and then asks
// for it back.
class TestHeaderlessFramesEngine : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the variable is in place before a site is started.
    void initTestCase() { qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR); }

    // Splits a recording by moving the clock, then plays the later file and checks its length, its
    // events and the played time.
    void secondSegmentOfASplitRecordingPlays()
    {
        tqavclip::Options options;
        // One frame per second makes the playing time follow from the frame count: n frames span n
        // - 1 seconds.
        options.secondsPerFrame = 1;
        tqavclip::Stream clip;
        QString error;
        QVERIFY2(tqavclip::makeStream(options, &clip, &error), qPrintable(error));
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        {
            // The manual clock and the recorder live only in this block, so both are gone before
            // the engine opens the file.
            lumora::ScopedManualClock clock(kStart);
            CRecordFile record(CRecordFile::Live, VENDOR_HIK);
            record.SetStreamHeader(clip.header.constData(), clip.header.size());
            QCOMPARE(record.Start(folder.constData(), 1, "34", 0), 0);
            // These five frames belong to the first segment; the whole clip is written again after
            // the split, so the second segment's length is known.
            for (int i = 0; i < 5; ++i)
                QCOMPARE(record.Write(clip.frames[i].constData(), clip.frames[i].size()), 0);
            // 61 s after kStart is 00:01:01, the time in the second segment's name. CheckSplit has
            // to come after the advance and before the next Write for the clip to land in that
            // file.
            clock->advanceMs(61000);
            record.CheckSplit();
            for (const QByteArray &frame : clip.frames)
                QCOMPARE(record.Write(frame.constData(), frame.size()), 0);
            QCOMPARE(record.Stop(), 0);
        }
        const QString second = dir.path() + "/34_0_20260101000101.dav";
        QVERIFY(readFile(second).startsWith("TQAV"));

        EngineFixture fixture;
        QCOMPARE(fixture.init(), 0);
        const int window = 7301;
        QCOMPARE(fixture.engine->OpenLocalFile(VENDOR_HIK, QFile::encodeName(second).constData(),
                                               window),
                 0);
        QCOMPARE(fixture.engine->GetLocalFileTotalTime(window), clip.frames.size() - 1);
        // Counts the logged messages with this id that carry the test's window in param1. It reads
        // the log anew on each call, so the waiting macros below can poll it.
        const auto eventsOf = [&](int id) {
            int n = 0;
            for (const EngineMessage &m : recordsOf(fixture.log, id))
                n += m.proto.param1 == window;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(eventsOf(LOT_PlayBack_FileEvent), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(eventsOf(LOT_PlayBack_FileEnd), 1, 15000);
        QTRY_COMPARE(fixture.engine->GetLocalFilePlayedTime(window), clip.frames.size() - 1);
        QCOMPARE(fixture.engine->CloseLocalFile(window), 0);
        fixture.engine->Uninit();
    }

    // Raises an alarm on the simulated camera, waits until its video is on disk, and then replays
    // that time range into a real window.
    void storedAlarmVideoReplaysTheCamera()
    {
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
        // Starts with a comma because it is a fragment to be joined to the device's other JSON
        // fields. Its 320 x 180 is the size expected of the shown frame further down.
        const QByteArray streams =
            ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
            "\"height\":180,\"fps\":25}]";
        SiteFixture site;
        QVERIFY2(site.start(siteJson(deviceJson("cam", "secret-pw", streams))),
                 qPrintable(site.error));
        QTemporaryDir dir;
        const QByteArray pictures = QFile::encodeName(dir.path() + "/pictures/");
        const QByteArray video = QFile::encodeName(dir.path() + "/video/");
        QVERIFY(QDir().mkpath(QFile::decodeName(pictures)) && QDir().mkpath(QFile::decodeName(video)));
        // Declared before the engine, so it is destroyed after it and the callback's target
        // outlives its caller.
        DeliveryLog log;
        engine::CoreEngine core;
        QCOMPARE(core.Init(&DeliveryLog::callback, &log), 0);
        QCOMPARE(core.SetStoragePaths(pictures.constData(), video.constData(), nullptr), 0);
        const Korv_Proto_t login =
            loginRequest(LOT_Device_Login, "17", site.port("cam"), "admin", "secret-pw");
        QCOMPARE(core.PostRequest(&login, 1), 0);
        QCOMPARE(onlineFlag(core, "17"), 1);
        // Switched on before the alarm is raised, so that the setting already holds when the alarm
        // video arrives.
        QCOMPARE(core.SetAlarmVideoLocalAbility("17", 1), 0);
        QVERIFY(site.command("alarm cam motion 1 on").startsWith("OK sessions=1"));
        QTRY_COMPARE(recordsOf(log, LOT_Alarm_DeviceAlarm).size(), 1);
        // Read after the alarm message has arrived, so it can be slightly later than the alarm
        // itself. The range asked for below and the check on the progress time both allow for
        // that.
        const int64_t alarmTime = lumora::clock().wallSeconds();
        QVERIFY(site.command("alarmdata cam 1 50").startsWith("OK sessions=1"));
        // Written out at the flush of the last block.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The directory is new for this test, so any .dav file below it comes from this
                // run, whatever subfolder it is in.
                QDirIterator files(QFile::decodeName(video), {"*.dav"}, QDir::Files,
                                   QDirIterator::Subdirectories);
                return files.hasNext();
            },
            5000));

        nativewindow::VideoSurface surface;
        surface.resize(320, 180);
        surface.show();
        // Frames are counted as they are painted, and a window that is not exposed may get no
        // paint events.
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        Korv_Proto_t play = deviceRequest(LOT_Alarm_StartAlarmRecord, "17");
        play.result = 1;
        play.param1 = surface.handle();
        const RecordAttribute range = recordRange(2, alarmTime - 5, alarmTime + 10);
        // The range is copied as raw bytes, since a string copy would stop at the first zero byte.
        // It has to fit in text3.
        std::memcpy(play.text3, &range, sizeof range);
        // Taken before the post, so a reply that arrives during the call still counts as new.
        const int before = log.size();
        QCOMPARE(core.PostRequest(&play, 1), 0);
        EngineMessage reply{};
        QVERIFY(waitFor(log, LOT_Alarm_StartAlarmRecord, before, &reply));
        QCOMPARE(reply.proto.result, ENGINE_OK);

        QTRY_VERIFY_WITH_TIMEOUT(surface.paintedFrames() >= 10, 10000);
        const nativewindow::FramePtr shown = surface.currentFrame();
        QVERIFY(shown && shown->valid());
        QCOMPARE(QSize(shown->width, shown->height), QSize(320, 180));
        // Frames of the right size could still be blank; a spread above 60 shows that the window
        // has a real picture.
        QVERIFY(greySpread(surface.grab().toImage()) > 60);
        // Picks the progress messages for this window with the given result. The first one with
        // result 1 is checked for its time in param2, and exactly one with 100 is expected.
        const auto progress = [&](int result) {
            QList<EngineMessage> found;
            for (const EngineMessage &m : recordsOf(log, LOT_PlayBack_Progress))
                if (m.proto.result == result && m.proto.param1 == surface.handle())
                    found << m;
            return found;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!progress(1).isEmpty(), 10000);
        QVERIFY(qAbs(progress(1).first().proto.param2 - int32_t(alarmTime)) <= 1);
        QTRY_COMPARE_WITH_TIMEOUT(progress(100).size(), 1, 10000);
        Korv_Proto_t stop = deviceRequest(LOT_Alarm_StopAlarmRecord, "17");
        stop.result = 1;
        stop.param1 = surface.handle();
        QCOMPARE(core.PostRequest(&stop, 1), 0);
        // The surface was declared after the engine and is destroyed first, so the engine is shut
        // down here while the window still exists.
        core.Uninit();
    }
};

// The replay test opens a window, so this needs the main function that creates a GUI application.
QTEST_MAIN(TestHeaderlessFramesEngine)
#include "tst_headerless_engine.moc"
