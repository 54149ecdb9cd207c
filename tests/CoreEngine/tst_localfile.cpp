/*
 * Records a short clip to disk and plays it back through the engine's local file calls, which find
 * an open file by the window number it was opened on. The clip is built once, while the folder,
 * the engine and the recording are made anew for each test and each data row. The tests check the
 * return values of the direct calls and, for what happens during playback, the event records that
 * arrive in the fixture's log. Those events come later than the calls, so they are waited for with
 * a time limit.
 */
#include "PlaybackTestSupport.h"
#include "TqavClip.h"

#include "CRecordFile.h"

#include "lumora/Clock.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using engine::CRecordFile;

namespace {

// The tests use kWindow + 1 as a window on which no file was opened.
const int kWindow = 6101;

} // namespace

// Local ".dav" files through the engine's direct operations and the player stand-in.
class TestLocalFile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EngineFixture> m_fixture;
    // Kept by cleanup and replaced in the next init, so the folder outlives the engine that has
    // files open in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    tqavclip::Stream m_clip;
    QByteArray m_recording;

    engine::CoreEngine &engine() { return *m_fixture->engine; }
    // The file is closed when the function returns, so its content is written out before the
    // engine opens the path.
    QByteArray writeFile(const char *name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(QString::fromLatin1(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return QFile::encodeName(path);
    }
    struct State
    {
        // -1 marks a value that was not obtained. It matches none of the values the tests expect,
        // so a failed query shows up as a failed comparison.
        int playing = -1, paused = -1, stepping = -1, rate = -1, sound = -1;
    };
    // On an error a new State is returned, which drops anything the call may have filled in before
    // failing.
    State state(int window = kWindow)
    {
        State s;
        int stream = 77;
        if (engine().GetPlayState(2, window, &s.playing, &s.paused, &s.stepping, &s.rate,
                                  &s.sound, &stream)
            != 0)
            return State();
        return s;
    }
    // The 516 or 518 events of the window.
    int eventsOf(int id, int window)
    {
        // Only records with result 1 count, so other answers under the same id are left out.
        int n = 0;
        for (const EngineMessage &m : recordsOf(m_fixture->log, id))
            n += m.proto.param1 == window && m.proto.result == 1 ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        tqavclip::Options options;
        // Ten frames one second apart span 9 seconds, not 10, which is why the tests expect a
        // total time of the number of frames less one.
        options.frames = 10;
        options.secondsPerFrame = 1;
        QString error;
        QVERIFY2(tqavclip::makeStream(options, &m_clip, &error), qPrintable(error));
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_fixture = std::make_unique<EngineFixture>();
        QCOMPARE(m_fixture->init(), 0);
        // Recorded the way a live channel records: header, blocks as received, trailer.
        CRecordFile record(CRecordFile::Live, VENDOR_HIK);
        record.SetStreamHeader(m_clip.header.constData(), m_clip.header.size());
        QCOMPARE(record.Start(QFile::encodeName(m_dir->path()).constData(), 5, "12", 0), 0);
        // CurrentPath gives the name without its extension, so the extension is added here. The
        // result is already in the file system's encoding and can go to OpenLocalFile as it is.
        m_recording = record.CurrentPath() + ".dav";
        for (const QByteArray &frame : m_clip.frames)
            QCOMPARE(record.Write(frame.constData(), frame.size()), 0);
        // Ends the file before a test opens it for playing.
        record.Stop();
    }
    void cleanup()
    {
        m_fixture->engine->Uninit();
        m_fixture.reset();
    }

    void liveRecordingPlaysToItsEnd()
    {
        QCOMPARE(engine().OpenLocalFile(VENDOR_HIK, m_recording.constData(), kWindow), 0);
        QCOMPARE(engine().GetLocalFileTotalTime(kWindow), m_clip.frames.size() - 1);
        QTRY_COMPARE_WITH_TIMEOUT(eventsOf(LOT_PlayBack_FileEvent, kWindow), 1, 10000);
        // The clip lasts 9 seconds at normal speed, so the limit of 15 leaves some room for a slow
        // start.
        QTRY_COMPARE_WITH_TIMEOUT(eventsOf(LOT_PlayBack_FileEnd, kWindow), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(engine().GetLocalFilePlayedTime(kWindow),
                                  m_clip.frames.size() - 1, 15000);
        const EngineMessage end = recordsOf(m_fixture->log, LOT_PlayBack_FileEnd).last();
        QCOMPARE(end.source, int(ENGINE_MODULE_PLAYBACK));
        QCOMPARE(end.proto.value, intptr_t(0));
        QCOMPARE(engine().CloseLocalFile(kWindow), 0);
        // A position of -1 means that the window has no file, and a second close is refused for
        // the same reason.
        QCOMPARE(engine().GetLocalFilePos(kWindow), -1.0f);
        QCOMPARE(engine().CloseLocalFile(kWindow), -1);
    }

    void oneFilePerWindowAndItsControls()
    {
        QCOMPARE(engine().OpenLocalFile(VENDOR_HIK, m_recording.constData(), kWindow), 0);
        // A second open on a window is refused and does not replace the file: the first one is
        // still playing afterwards.
        QCOMPARE(engine().OpenLocalFile(VENDOR_HIK, m_recording.constData(), kWindow), -1);
        QCOMPARE(state().playing, 1);
        QCOMPARE(engine().SetLocalFileParam(kWindow, 42), 42);
        QCOMPARE(engine().SetLocalFileParam(kWindow + 1, 42), -1);
        // Pause twice is playing again.
        QCOMPARE(engine().LocalFilePause(kWindow), 0);
        QCOMPARE(state().paused, 1);
        QCOMPARE(state().playing, 0);
        QCOMPARE(engine().LocalFilePause(kWindow), 0);
        QCOMPARE(state().paused, 0);
        QCOMPARE(state().playing, 1);
        // Four steps up are accepted and the fifth is refused. The rate then stands at 125, five
        // times the normal 25.
        for (int level = 1; level <= 4; ++level)
            QCOMPARE(engine().LocalFileFast(kWindow), 0);
        QCOMPARE(engine().LocalFileFast(kWindow), -1);
        QCOMPARE(state().rate, 125);
        QCOMPARE(engine().LocalFileStep(kWindow, 1), 0);
        QCOMPARE(state().stepping, 1);
        // One call leaves both stepping and fast play, bringing the rate from 125 back to 25.
        QCOMPARE(engine().LocalFileNormal(kWindow), 0);
        QCOMPARE(state().stepping, 0);
        QCOMPARE(state().rate, 25);
        QVERIFY(engine().SeekLocalFile(kWindow, 0.5f));
        QVERIFY(!engine().SeekLocalFile(kWindow + 1, 0.5f));
        QCOMPARE(engine().CloseLocalFile(kWindow), 0);
        QCOMPARE(engine().LocalFilePause(kWindow), -1);
        // Closing has freed the window for another file. This one stays open, so cleanup shuts the
        // engine down with a file still playing.
        QCOMPARE(engine().OpenLocalFile(VENDOR_HIK, m_recording.constData(), kWindow), 0);
    }

    void snapshotOfAFileWindowIsNamedAfterTheRequest()
    {
        QCOMPARE(engine().OpenLocalFile(VENDOR_HIK, m_recording.constData(), kWindow), 0);
        Korv_Proto_t capture = makeRequest(LOT_PlayBack_CapturePicture, 0x517);
        capture.param1 = kWindow;
        // In the answer result holds the outcome, so the 3 sent here comes back in count.
        capture.result = 3;
        lumora::copyText(capture.text1, "12");
        const QByteArray dir = QFile::encodeName(m_dir->path());
        lumora::copyText(capture.text2, dir.constData());
        // waitFor looks only at records after this position. The second request needs a new
        // position, or the first answer would be taken for its own.
        const int before = m_fixture->log.size();
        engine().PostRequest(&capture, 1);
        EngineMessage reply{};
        QVERIFY(waitFor(m_fixture->log, LOT_PlayBack_CapturePicture, before, &reply));
        QCOMPARE(reply.proto.result, 0);
        QCOMPARE(reply.proto.count, 3);
        QCOMPARE(reply.proto.param1, kWindow);
        capture.param1 = kWindow + 1;
        const int again = m_fixture->log.size();
        engine().PostRequest(&capture, 1);
        QVERIFY(waitFor(m_fixture->log, LOT_PlayBack_CapturePicture, again, &reply));
        QCOMPARE(reply.proto.result, ENGINE_ERR_NOT_FOUND);
    }

    // Qt Test calls this once before init runs for the first row, so it may use the clip from
    // initTestCase but not the folder or the engine. opened is the expected return value of the
    // open call, and ends tells whether an end event must follow.
    void badFilesAndArguments_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("opened");
        QTest::addColumn<bool>("ends");
        QByteArray frames;
        for (const QByteArray &frame : m_clip.frames)
            frames += frame;
        const QByteArray whole = m_clip.header + frames + trailerOf(VENDOR_HIK);
        QTest::newRow("window 0") << whole << 0 << -1 << false;
        QTest::newRow("negative window") << whole << -5 << -1 << false;
        // Empty content makes the test use a path at which no file was written.
        QTest::newRow("file that is not there") << QByteArray() << kWindow << -1 << false;
        // A damaged end does not stop the file from opening: what is there plays, and the end
        // event still comes.
        QTest::newRow("cut in the middle of a frame")
            << whole.left(m_clip.header.size() + frames.size() / 2) << kWindow
            << 0 << true;
        QByteArray badTrailer = whole;
        // The replacement has the same 16 bytes as the trailer, so only the content is wrong and
        // not the length.
        badTrailer.replace(badTrailer.size() - 16, 16, QByteArray("not a trailer!!!", 16));
        QTest::newRow("trailer that is not manufactory") << badTrailer << kWindow << 0 << true;
        // Without a stream header there is nothing to play: refused.
        QTest::newRow("only a trailer") << trailerOf(VENDOR_HIK) << kWindow << -1 << false;
        QTest::newRow("noise") << QByteArray(4096, '\x5a') << kWindow << -1 << false;
    }
    void badFilesAndArguments()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, window);
        QFETCH(int, opened);
        QFETCH(bool, ends);
        const QByteArray path = content.isEmpty()
            ? QFile::encodeName(m_dir->filePath("missing.dav"))
            : writeFile("bad.dav", content);
        QCOMPARE(engine().OpenLocalFile(VENDOR_HIK, path.constData(), window), opened);
        if (opened != 0) {
            // Nothing stays listed for the window.
            QCOMPARE(engine().GetLocalFilePos(window), -1.0f);
            QCOMPARE(engine().CloseLocalFile(window), -1);
            return;
        }
        if (ends)
            QTRY_COMPARE_WITH_TIMEOUT(eventsOf(LOT_PlayBack_FileEnd, window), 1, 15000);
        QCOMPARE(engine().CloseLocalFile(window), 0);
        // The window was closed just before, so the refusal comes from the null path and not from
        // a window already in use.
        QCOMPARE(engine().OpenLocalFile(VENDOR_HIK, nullptr, window), -1);
    }
};

QTEST_MAIN(TestLocalFile)
#include "tst_localfile.moc"
