/*
 * Drives the recording class against real folders and compares the bytes and names it leaves on
 * disk. A clock set by hand fixes the time that goes into the file names and decides when a split
 * is due. In the live cases data goes in under a name without an ending, and the stop, a split or
 * a second start adds the 16-byte trailer and the .dav ending. The last two cases go through the
 * player: one plays a finished recording to its end, the other saves a shown picture under a name
 * the recording class built.
 */
#include "CMPlay.h"
#include "CRecordFile.h"
#include "EngineFixture.h"
#include "TqavClip.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QImage>
#include <QtTest>

using engine::CRecordFile;

namespace {

// This is midnight in UTC, and the file names expected below spell the same moment, so changing it
// means changing those names too.
const int64_t kStart = 1767225600; // 2026-01-01 00:00:00

QByteArray readAll(const QByteArray &path)
{
    // A file that does not open gives a text of its own, so a comparison can tell a missing file
    // from an empty one.
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList filesIn(const QString &folder)
{
    // Sorting by name gives a fixed order to compare with, and since the time is part of the name,
    // files of one device and channel come out oldest first.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QByteArray trailer(int vendor)
{
    // The text takes 12 bytes and a one-digit vendor makes 13, so three zero bytes fill it up to
    // 16. A number of four digits or more would leave no closing zero here, unlike the row for
    // 12345 below, so this helper suits vendors of up to three digits.
    return QByteArray("manufactory:" + QByteArray::number(vendor)).leftJustified(16, '\0', true);
}

} // namespace

class TestRecordFile : public QObject
{
    Q_OBJECT

private:
    // Goes up by one for each folder asked for and is shared by all cases, because Qt Test runs
    // them on one object: the names become rec-1, rec-2, dl-3 and so on.
    int m_folders = 0;
    // A fresh folder for each case, so no case sees another's files.
    QString folder(const QString &name)
    {
        const QString path = QString("%1-%2").arg(name).arg(++m_folders);
        QDir().mkpath(path);
        return QDir::current().absoluteFilePath(path);
    }

private slots:
    void trailerNamesTheVendor_data()
    {
        QTest::addColumn<int>("vendor");
        QTest::addColumn<QByteArray>("bytes");
        // The length is passed because the bytes hold zeros: without it the array would end at the
        // first one and lose the padding.
        QTest::newRow("dahua") << 2 << QByteArray("manufactory:2\0\0\0", 16);
        QTest::newRow("hik") << 3 << QByteArray("manufactory:3\0\0\0", 16);
        QTest::newRow("lg") << 7 << QByteArray("manufactory:7\0\0\0", 16);
        // Twelve bytes of text leave room for three digits and a closing zero, so 12345 becomes
        // 123.
        QTest::newRow("cut to 15 characters") << 12345 << QByteArray("manufactory:123\0", 16);
    }
    void trailerNamesTheVendor()
    {
        QFETCH(int, vendor);
        QFETCH(QByteArray, bytes);
        QCOMPARE(CRecordFile::Trailer(vendor), bytes);
    }

    void splitsAfterTheIntervalWithTheHeaderOnlyFirst_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("splitSecond");
        QTest::addColumn<QString>("second");
        // One minute is 60 seconds and the split comes only once more than that has passed, so the
        // second file is named for 00:01:01.
        QTest::newRow("one minute: in the 61st second") << 1 << 61 << "12_0_20260101000101.dav";
        QTest::newRow("zero means five minutes") << 0 << 301 << "12_0_20260101000501.dav";
    }
    void splitsAfterTheIntervalWithTheHeaderOnlyFirst()
    {
        QFETCH(int, interval);
        QFETCH(int, splitSecond);
        QFETCH(QString, second);
        lumora::ScopedManualClock clock(kStart);
        const QString dir = folder("rec");
        CRecordFile record(CRecordFile::Live, 3);
        record.SetStreamHeader("HDR", 3);
        QCOMPARE(record.Start(QFile::encodeName(dir).constData(), interval, "12", 0), 0);
        QVERIFY(record.IsRecording());
        QCOMPARE(record.Write("a", 1), 0);
        // Moves to 60 seconds for the first row and to 300 for the second, which is the interval
        // itself.
        clock->advanceMs(int64_t(splitSecond - 1) * 1000);
        record.CheckSplit(); // exactly the interval: no split yet
        // The name has no .dav yet: a live file gets its ending only when it is finished.
        QCOMPARE(filesIn(dir), QStringList{"12_0_20260101000000"});
        QCOMPARE(record.Write("b", 1), 0);
        // One second past the interval, 61 against 60, is the first moment at which the check may
        // split.
        clock->advanceMs(1000);
        record.CheckSplit();
        QCOMPARE(record.Write("c", 1), 0);
        // The interval counts anew from the split. In the first row this is 100 seconds after the
        // start but only 39 into the second file, so no third file may appear.
        clock->advanceMs(39000);
        record.CheckSplit();
        QCOMPARE(record.Stop(), 0);
        QVERIFY(!record.IsRecording());

        QCOMPARE(filesIn(dir), (QStringList{"12_0_20260101000000.dav", second}));
        // Both a and b were written before the split, so they share the first file. The header
        // stands only there, while each file ends with its own trailer.
        QCOMPARE(readAll(QFile::encodeName(dir + "/12_0_20260101000000.dav")), "HDRab" + trailer(3));
        QCOMPARE(readAll(QFile::encodeName(dir + "/" + second)), "c" + trailer(3));
        QCOMPARE(record.Stop(), 0); // stopping again is a no-op
    }

    void headerAbsentTalkAndSecondStart()
    {
        lumora::ScopedManualClock clock(kStart);
        const QByteArray dir = QFile::encodeName(folder("rec"));
        // No header delivered: the file begins with data.
        CRecordFile live(CRecordFile::Live, 2);
        QCOMPARE(live.Start(dir.constData(), 1, "7", 1), 0);
        QCOMPARE(live.Write("data", 4), 0);
        // A second start finishes the running file first.
        clock->advanceMs(5000);
        QCOMPARE(live.Start(dir.constData(), 1, "7", 1), 0);
        QCOMPARE(live.Write("more", 4), 0);
        live.Stop();
        QCOMPARE(readAll(QByteArray(dir + "/7_1_20260101000000.dav")), "data" + trailer(2));
        QCOMPARE(readAll(QByteArray(dir + "/7_1_20260101000005.dav")), "more" + trailer(2));

        // A talk file is written under its final name and has no header.
        CRecordFile talk(CRecordFile::Talk, 5);
        talk.SetStreamHeader("HDR", 3);
        QCOMPARE(talk.Start(dir.constData(), 1, "9", 0), 0);
        // The path already ends in .dav while the file is open, where a live recording still lacks
        // the ending.
        QCOMPARE(talk.CurrentPath(), QByteArray(dir + "/9_0_20260101000005.dav"));
        QCOMPARE(talk.Write("pcm", 3), 0);
        talk.Stop();
        QCOMPARE(readAll(QByteArray(dir + "/9_0_20260101000005.dav")), "pcm" + trailer(5));
        QCOMPARE(filesIn(QFile::decodeName(dir)).size(), 3);
    }

    void downloadIsOneFileNamedFromItsRange()
    {
        lumora::ScopedManualClock clock(kStart);
        const QByteArray dir = QFile::encodeName(folder("dl"));
        const QByteArray finalPath = dir + "/5_2_20260101000000_20260101003000.dav";
        // An older file under the final name must be replaced whole, so that none of its bytes
        // show up in the comparison at the end.
        QFile old(QFile::decodeName(finalPath));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stale");
        old.close();
        CRecordFile download(CRecordFile::Copy, 4);
        download.SetStreamHeader("H", 1);
        // The name carries the range asked for and not the time of the download: 1800 seconds
        // after midnight gives 003000 as its end.
        QCOMPARE(download.StartDownload(dir.constData(), "5", 2, kStart, kStart + 1800), 0);
        QCOMPARE(download.Write("d1", 2), 0);
        clock->advanceMs(3600 * 1000);
        download.CheckSplit(); // a download is never split
        QCOMPARE(download.Write("d2", 2), 0);
        download.Stop();
        QCOMPARE(filesIn(QFile::decodeName(dir)),
                 QStringList{"5_2_20260101000000_20260101003000.dav"});
        QCOMPARE(readAll(finalPath), "Hd1d2" + trailer(4));
    }

    void badInputIsRefused()
    {
        lumora::ScopedManualClock clock(kStart);
        const QByteArray dir = QFile::encodeName(folder("rec"));
        CRecordFile record(CRecordFile::Live, 1);
        QCOMPARE(record.Start(nullptr, 1, "7", 0), -1);
        // A negative interval is refused, while zero is accepted and means five minutes.
        QCOMPARE(record.Start(dir.constData(), -1, "7", 0), -1);
        QCOMPARE(record.Start(dir.constData(), 1, nullptr, 0), -1);
        // A folder that does not fit is refused, not cut to another folder.
        const QByteArray longFolder = dir + "/" + QByteArray(520, 'x');
        QCOMPARE(record.Start(longFolder.constData(), 1, "7", 0), -1);
        QCOMPARE(record.Start(dir.constData(), 1, QByteArray(128, 'd').constData(), 0), -1);
        // A file that cannot be opened is a failed start.
        QCOMPARE(record.Start(QByteArray(dir + "/missing").constData(), 1, "7", 0), -1);
        // The refused starts must leave nothing running behind them, so the write that follows has
        // no file to go to.
        QVERIFY(!record.IsRecording());
        QCOMPARE(record.Write("x", 1), -1);
        // The same object still records after all those refusals.
        QCOMPARE(record.Start(dir.constData(), 1, "7", 0), 0);
        QCOMPARE(record.Write(nullptr, 1), -1);
        QCOMPARE(record.Write("x", 0), -1);
        record.Stop();
        // The two refused writes added no byte, and a recording without data still gets its
        // trailer.
        QCOMPARE(readAll(QByteArray(dir + "/7_0_20260101000000.dav")), trailer(1));
        QCOMPARE(CRecordFile::SnapshotPath(nullptr, "7", 0, kStart), QByteArray());
    }

    void recordingPlaysToItsEndThroughThePlayer()
    {
        tqavclip::Options options;
        // With one second between frames, n frames span n - 1 seconds, which is the total time
        // expected from the player.
        options.secondsPerFrame = 1;
        tqavclip::Stream clip;
        QString error;
        QVERIFY2(tqavclip::makeStream(options, &clip, &error), qPrintable(error));

        const QByteArray dir = QFile::encodeName(folder("rec"));
        CRecordFile record(CRecordFile::Live, 1);
        QByteArray path;
        {
            // The manual clock ends with this block, before the player is created.
            lumora::ScopedManualClock clock(kStart);
            record.SetStreamHeader(clip.header.constData(), clip.header.size());
            QCOMPARE(record.Start(dir.constData(), 1, "34", 0), 0);
            // The path has to be read while the recording runs, and the ending is added by hand
            // because the stop will rename the file.
            path = record.CurrentPath() + ".dav";
            for (const QByteArray &frame : clip.frames)
                QCOMPARE(record.Write(frame.constData(), frame.size()), 0);
            record.Stop();
        }

        EngineFixture fixture;
        QCOMPARE(fixture.init(), 0);
        auto *play = new engine::CMPlay(fixture.engine.get(), 1);
        engine::Ref<engine::CMPlay> hold(play);
        play->AddRef();
        QCOMPARE(play->OpenFile(0, path.constData()), 0);
        QCOMPARE(play->GetTotalTime(), clip.frames.size() - 1);
        QTRY_COMPARE_WITH_TIMEOUT(play->GetPlayedTime(), clip.frames.size() - 1, 15000);
        QCOMPARE(play->CloseFile(), 0);
        QCOMPARE(play->Port(), -1);
    }

    void snapshotIsABmpOfThePictureShown()
    {
        tqavclip::Stream clip;
        QString error;
        QVERIFY2(tqavclip::makeStream(tqavclip::Options(), &clip, &error), qPrintable(error));
        EngineFixture fixture;
        QCOMPARE(fixture.init(), 0);
        auto *play = new engine::CMPlay(fixture.engine.get(), 1);
        engine::Ref<engine::CMPlay> hold(play);
        play->AddRef();
        QCOMPARE(play->OpenStream(0, 0, 2097152, 2), 0);
        const QByteArray bytes = clip.bytes();
        // The whole clip goes in with one call, and the picture may be ready only later, which is
        // why the capture below is tried again until it succeeds.
        QCOMPARE(play->InputData(bytes.constData(), bytes.size(), 2), 0);

        const QByteArray dir = QFile::encodeName(folder("shots"));
        const QByteArray path = CRecordFile::SnapshotPath(dir.constData(), "12", 0, kStart);
        QCOMPARE(path, QByteArray(dir + "/12_0_20260101000000.bmp"));
        QTRY_COMPARE_WITH_TIMEOUT(play->Capture(path.constData()), 0, 10000);
        QCOMPARE(readAll(path).left(2), QByteArray("BM"));
        // Naming the format makes Qt read the file as a BMP, and the size shows that the whole
        // picture was saved.
        QImage shot(QFile::decodeName(path), "BMP");
        QCOMPARE(shot.size(), QSize(clip.width, clip.height));
        QCOMPARE(play->CloseStream(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_recordfile.moc"
