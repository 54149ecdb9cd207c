/*
 * Drives CStorageWriteRead through its public calls and checks the hour files it leaves on disk
 * and the frames its read callback receives. A typical write case fixes the manual clock, makes a
 * new root, places a store there, buffers frames, flushes them and compares whole files byte for
 * byte. Read cases start from an hour file, made by hand or by the store, then start a read and
 * poll until the callback has been called with null data, the end mark. The callback runs on the
 * store's thread, so Reader guards its results with a mutex. The path helpers build on m_root, so
 * freshRoot() has to come before them.
 */
#include "AlarmVideoFrames.h"
#include "CStorageWriteRead.h"

#include "lumora/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <mutex>

using engine::CStorageWriteRead;
namespace alarmvideo = engine::alarmvideo;

namespace {

// Seconds of a UTC wall time (the tests run in UTC, so it is also the local time).
int64_t at(int year, int month, int day, int hour, int minute, int second)
{
    // The fields are taken as UTC, so 2026-03-05 10:20:00 gives 1772706000 whatever the zone of
    // the machine.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC)
        .toSecsSinceEpoch();
}

// Builds the bytes expected for one frame: a zeroed header that PutFrameHeader fills with the time
// and payload size, then the payload. As the header comes from the engine's own code,
// framesAreWrittenInTheirFormat spells one out in hex to pin the layout independently.
QByteArray frameBytes(int64_t time, const QByteArray &payload)
{
    QByteArray frame(alarmvideo::kFrameHeaderBytes, '\0');
    alarmvideo::PutFrameHeader(frame.data(), time, payload.size());
    return frame + payload;
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a comparison tells
// it from an empty file. QTRY_COMPARE can also poll this while the file does not exist yet.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY returns from the enclosing function on failure, so this helper must return void. A
// failure is recorded, but the calling test still runs on to its next check.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct Frame
{
    int64_t time;
    QByteArray data;
};

// What the read callback received, and what it answers.
struct Reader
{
    // Guards what the callback fills while the test thread polls endCount() and received(). Tests
    // that read address, port or channel directly do so after the end mark, when the read is over.
    std::mutex mutex;
    QList<Frame> frames;
    // Number of end marks so far. It is not reset between reads, so a Reader used for a second
    // read waits for 2.
    int ends = 0;
    QByteArray address;
    int port = 0;
    int channel = -1;
    int refusals = 0;       // answer 1 this many times before taking a frame
    QSemaphore *gate = nullptr;  // when set, each frame waits for one release
    // Released once per gated frame just before the callback blocks, so a test can wait here until
    // the store's thread is known to be inside the callback.
    QSemaphore entered;

    static int callback(const char *address, int port, int channel, uint32_t timeLow,
                        int32_t timeHigh, const char *data, int length, void *user)
    {
        auto *reader = static_cast<Reader *>(user);
        // Joins the two halves of the time. The high half goes through uint32_t first so that a
        // negative value is not sign-extended, and the shift is done unsigned; for present dates
        // the high half is 0.
        const int64_t time = int64_t((uint64_t(uint32_t(timeHigh)) << 32) | timeLow);
        // The wait comes before the mutex is taken. Blocking with the mutex held would also block
        // endCount() and received() on the test thread. End marks skip the gate, so a read can
        // finish without another release.
        if (data && reader->gate) {
            reader->entered.release();
            reader->gate->acquire();
        }
        std::lock_guard<std::mutex> lock(reader->mutex);
        if (!data) {
            ++reader->ends;
            return 0;
        }
        reader->address = address;
        reader->port = port;
        reader->channel = channel;
        // The bytes are copied, so the list does not depend on the store's buffer after the call.
        // The frame is recorded before the answer is chosen, so refused offers appear in the list
        // as well.
        reader->frames.append({time, QByteArray(data, length)});
        if (reader->refusals > 0) {
            --reader->refusals;
            return 1;
        }
        return 0;
    }
    int endCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ends;
    }
    // Returns a copy made under the lock, so the caller can walk it while the callback goes on
    // appending.
    QList<Frame> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    // Takes no lock itself because received() does. Locking the same std::mutex here as well would
    // deadlock.
    QStringList payloads()
    {
        QStringList list;
        for (const Frame &frame : received())
            list << QString::fromLatin1(frame.data);
        return list;
    }
};

// A store with its one reference, released at the end of the scope.
struct Store
{
    // Tests pass a Store by reference: a copy would hold the same pointer, and both destructors
    // would release the one reference.
    Store() : store(new CStorageWriteRead) { store->AddRef(); }
    ~Store() { release(); }
    // Clears the pointer after releasing, so a second call, such as the one from the destructor,
    // does nothing.
    void release()
    {
        if (store)
            store->Release();
        store = nullptr;
    }
    CStorageWriteRead *operator->() const { return store; }
    CStorageWriteRead *store;
};

} // namespace

// A slot with a matching _data function runs once per row, and each run makes its own root and
// store.
class TestAlarmStore : public QObject
{
    Q_OBJECT

private:
    // Grows with each freshRoot() call, so every data row gets another folder name, not just every
    // test function.
    int m_folders = 0;
    QString m_root;

    // A fresh root for each case, so no case sees another's files.
    QString freshRoot()
    {
        m_root = QDir::current().absoluteFilePath(QString("root-%1").arg(++m_folders));
        // The counter starts again with each run of the program, so a folder of the same name may
        // be left from an earlier run.
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        return m_root;
    }
    QString hourFile(const char *day, int hour, const char *device = "10.0.0.7_8000",
                     int channel = 2) const
    {
        return QString("%1/%2/%3/%4/%5.dav")
            .arg(m_root, day, device)
            .arg(channel, 3, 10, QChar('0'))
            .arg(hour, 2, 10, QChar('0'));
    }
    // Gives the store the device and root that hourFile() expects. The root ends in a slash here,
    // while other tests pass it without one; both forms must lead to the same files.
    void place(Store &store)
    {
        store->SetDeviceInfo("10.0.0.7", 8000, 2);
        store->SetRootDir(QFile::encodeName(m_root + "/").constData());
    }
    // Starts a read of [start, stop] and waits for its end mark.
    void readRange(Store &store, Reader &reader, int64_t start, int64_t stop)
    {
        // The callback gets a raw pointer to the caller's reader, so the reader has to live until
        // the end mark has arrived. The wait below sees to that.
        store->SetReadCallback(&Reader::callback, &reader);
        QCOMPARE(store->StartRead(start, stop, QFile::encodeName(m_root).constData()), 0);
        QTRY_COMPARE(reader.endCount(), 1);
        // Once the end mark has been counted the store must already report that it is idle, so a
        // caller may start the next read straight away.
        QVERIFY(!store->IsReading());
    }

private slots:
    void framesAreWrittenInTheirFormat()
    {
        // The clock stands at 12:00 while the frames are of 10:20. The file must still be the one
        // for hour 10, as the frame time picks it and not the clock.
        lumora::ScopedManualClock clock(at(2026, 3, 5, 12, 0, 0));
        freshRoot();
        Store store;
        place(store);
        const int64_t t = at(2026, 3, 5, 10, 20, 0);
        QCOMPARE(store->WriteVideoData(0, 0, "untimed", 7), -1);  // it would have no hour file
        QCOMPARE(store->WriteVideoData(0, t, "abc", 3), 0);
        QCOMPARE(store->WriteVideoData(0, t, "defgh", 5), 0);
        QVERIFY(!QFile::exists(hourFile("20260305", 10)));  // still in the buffer
        // A first argument of 1 flushes the buffer instead of adding a frame. Time 0 and null
        // data, both refused for a frame, therefore give 0 here.
        QCOMPARE(store->WriteVideoData(1, 0, nullptr, 0), 0);

        QByteArray expected("KVIV", 4);
        // The header is the tag, the time in 8 bytes and the length in 4, low byte first. Here d0
        // 58 a9 69 is 0x69a958d0, or 1772706000, which is 10:20:00, and 03 is the length of "abc".
        expected += QByteArray::fromHex("d058a96900000000") + QByteArray::fromHex("03000000");
        expected += "abc" + frameBytes(t, "defgh");
        QCOMPARE(readAll(hourFile("20260305", 10)), expected);
    }

    // The hour file is the one of the buffer's last frame; minute 59 also fills the next one.
    void bufferGoesToTheHourOfItsLastFrame_data()
    {
        QTest::addColumn<int64_t>("first");
        QTest::addColumn<int64_t>("last");
        QTest::addColumn<QStringList>("files");
        // 10:58:59 is the last second before the rule for minute 59 applies, so this row pins the
        // lower edge.
        QTest::newRow("minute 58: one file")
            << at(2026, 3, 5, 10, 58, 0) << at(2026, 3, 5, 10, 58, 59)
            << QStringList{"20260305/10"};
        QTest::newRow("10:59:30 also to hour 11")
            << at(2026, 3, 5, 10, 59, 0) << at(2026, 3, 5, 10, 59, 30)
            << QStringList{"20260305/10", "20260305/11"};
        QTest::newRow("23:59:10 also to 00 of the next day")
            << at(2026, 3, 5, 23, 58, 0) << at(2026, 3, 5, 23, 59, 10)
            << QStringList{"20260305/23", "20260306/00"};
        // The following hour here changes the day, month and year together, so the folder name has
        // to come from a real date calculation and not from adding 1 to the hour.
        QTest::newRow("new year's eve") << at(2026, 12, 31, 23, 59, 59)
                                        << at(2026, 12, 31, 23, 59, 59)
                                        << QStringList{"20261231/23", "20270101/00"};
        QTest::newRow("10:30 and 11:05 both in hour 11")
            << at(2026, 3, 5, 10, 30, 0) << at(2026, 3, 5, 11, 5, 0)
            << QStringList{"20260305/11"};
    }
    void bufferGoesToTheHourOfItsLastFrame()
    {
        QFETCH(int64_t, first);
        QFETCH(int64_t, last);
        QFETCH(QStringList, files);
        lumora::ScopedManualClock clock(last);
        freshRoot();
        Store store;
        place(store);
        QCOMPARE(store->WriteVideoData(0, first, "one", 3), 0);
        QCOMPARE(store->WriteVideoData(0, last, "two", 3), 0);
        QCOMPARE(store->WriteVideoData(1, 0, nullptr, 0), 0);

        // Each file must hold the whole buffer. With 10:30 and 11:05 the older frame goes to hour
        // 11 too, since a buffer is not split by hour.
        const QByteArray expected = frameBytes(first, "one") + frameBytes(last, "two");
        QStringList found;
        QDirIterator it(m_root, {"*.dav"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QCOMPARE(readAll(path), expected);
            found << QDir(m_root).relativeFilePath(path).remove("/10.0.0.7_8000/002").remove(
                ".dav");
        }
        // The iterator gives no fixed order, and the expected lists are sorted.
        found.sort();
        QCOMPARE(found, files);
    }

    void fullBufferIsWrittenBeforeTheFrameThatDoesNotFit()
    {
        lumora::ScopedManualClock clock(at(2026, 3, 5, 10, 0, 0));
        freshRoot();
        Store store;
        place(store);
        // One such frame takes 1048576 + 16 = 1048592 bytes. Two take 2097184, which is 32 more
        // than 2 MiB, so the second cannot join the first in the buffer.
        const QByteArray big(1024 * 1024, 'x');
        const int64_t t = at(2026, 3, 5, 10, 0, 0);
        QCOMPARE(store->WriteVideoData(0, t, big.constData(), big.size()), 0);
        QCOMPARE(store->WriteVideoData(0, t + 1, big.constData(), big.size()), 0);
        // Nothing has been flushed by hand yet: the second write alone put the first frame on
        // disk. The later flush must append to that file and not replace it.
        QCOMPARE(readAll(hourFile("20260305", 10)), frameBytes(t, big));
        QCOMPARE(store->WriteVideoData(1, 0, nullptr, 0), 0);
        QCOMPARE(readAll(hourFile("20260305", 10)), frameBytes(t, big) + frameBytes(t + 1, big));
    }

    void refusedFramesChangeNothing_data()
    {
        QTest::addColumn<int64_t>("time");
        QTest::addColumn<bool>("nullData");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("result");
        const int64_t t = at(2026, 3, 5, 10, 0, 0);
        QTest::newRow("older than the last frame") << t - 1 << false << 4 << -1;
        QTest::newRow("null data") << t << true << 4 << -1;
        QTest::newRow("length 0") << t << false << 0 << -1;
        QTest::newRow("negative length") << t << false << -5 << -1;
        // The 2 MiB buffer has to hold the 16-byte header as well: 2097152 - 16 = 2097136 is the
        // longest payload, and 2097137 is refused.
        QTest::newRow("one byte over 2 MiB - 16") << t << false << 2097137 << -1;
        QTest::newRow("exactly 2 MiB - 16 fits") << t << false << 2097136 << 0;
    }
    void refusedFramesChangeNothing()
    {
        QFETCH(int64_t, time);
        QFETCH(bool, nullData);
        QFETCH(int, length);
        QFETCH(int, result);
        const int64_t t = at(2026, 3, 5, 10, 0, 0);
        lumora::ScopedManualClock clock(t);
        freshRoot();
        Store store;
        place(store);
        QCOMPARE(store->WriteVideoData(0, t, "keep", 4), 0);
        // A negative length must not reach the QByteArray constructor as a size. The store is
        // still given the original length below.
        const QByteArray payload(qMax(length, 0), 'p');
        QCOMPARE(store->WriteVideoData(0, time, nullData ? nullptr : payload.constData(),
                                       length),
                 result);
        // After a refusal the flush must yield just "keep", which shows that no part of the
        // refused frame entered the buffer.
        QCOMPARE(store->WriteVideoData(1, 0, nullptr, 0), 0);
        QByteArray expected = frameBytes(t, "keep");
        if (result == 0) {
            // The large block did not fit behind the first one: that went out first.
            QCOMPARE(readAll(hourFile("20260305", 10)), expected + frameBytes(time, payload));
        } else {
            QCOMPARE(readAll(hourFile("20260305", 10)), expected);
        }
    }

    void missingRootKeepsTheBuffer()
    {
        const int64_t t = at(2026, 3, 5, 10, 0, 0);
        lumora::ScopedManualClock clock(t);
        freshRoot();
        Store store;
        store->SetDeviceInfo("10.0.0.7", 8000, 2);
        QCOMPARE(store->WriteVideoData(0, t, "kept", 4), 0);
        QCOMPARE(store->WriteVideoData(1, 0, nullptr, 0), -1);  // no root yet
        store->SetRootDir(QFile::encodeName(m_root + "/missing").constData());
        QCOMPARE(store->WriteVideoData(1, 0, nullptr, 0), -1);
        // The store creates folders below the root but not the root itself, so a missing root is a
        // failure that leaves the buffer in memory.
        QVERIFY(!QDir(m_root + "/missing").exists());
        // With a usable root the same flush succeeds, and the frame from before both failures is
        // written.
        place(store);
        QCOMPARE(store->WriteVideoData(1, 0, nullptr, 0), 0);
        QCOMPARE(readAll(hourFile("20260305", 10)), frameBytes(t, "kept"));
    }

    void idleBufferIsWrittenAfterTenMinutes()
    {
        const int64_t t = at(2026, 3, 5, 10, 0, 0);
        lumora::ScopedManualClock clock(t);
        freshRoot();
        Store store;
        place(store);
        QCOMPARE(store->WriteVideoData(0, t, "idle", 4), 0);
        clock->advanceMs(600 * 1000);
        // The manual clock stands still during this wait. The 20 ms of real time give the store
        // the chance to write too early at exactly 600 s; the next step takes it to 601 s.
        QTest::qWait(20);
        QVERIFY(!QFile::exists(hourFile("20260305", 10)));  // 600 s is not yet more than 600
        clock->advanceMs(1000);
        // No call asks for this write; the store makes it on its own, so the test has to poll for
        // the file.
        QTRY_COMPARE(readAll(hourFile("20260305", 10)), frameBytes(t, "idle"));
    }

    void destructionWritesTheBuffer()
    {
        const int64_t t = at(2026, 3, 5, 10, 0, 0);
        lumora::ScopedManualClock clock(t);
        freshRoot();
        {
            // The inner scope drops the only reference before the file is read. No flush is
            // called, and the check follows without polling, so the write must be done when
            // Release() returns.
            Store store;
            place(store);
            QCOMPARE(store->WriteVideoData(0, t, "last", 4), 0);
        }
        QCOMPARE(readAll(hourFile("20260305", 10)), frameBytes(t, "last"));
    }

    // Address texts reach the disk only as one folder name below the day folder.
    void deviceFolderIsOneSafeName_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain address") << QByteArray("10.0.0.7") << "10.0.0.7_8000";
        // Slashes, backslashes, colons and control characters each become an underscore while dots
        // stay, so "../../x" with port 8000 gives .._.._x_8000, a single name.
        QTest::newRow("climbing out") << QByteArray("../../x") << ".._.._x_8000";
        QTest::newRow("separators and colons") << QByteArray("a\\b:c/d") << "a_b_c_d_8000";
        QTest::newRow("control character") << QByteArray("a\nb") << "a_b_8000";
        QTest::newRow("empty") << QByteArray("") << "_8000";
    }
    void deviceFolderIsOneSafeName()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, folder);
        const int64_t t = at(2026, 3, 5, 10, 0, 0);
        lumora::ScopedManualClock clock(t);
        freshRoot();
        Store store;
        place(store);
        // Replaces the address that place() has just set; the root stays.
        store->SetDeviceInfo(address.constData(), 8000, 2);
        QCOMPARE(store->WriteVideoData(0, t, "safe", 4), 0);
        QCOMPARE(store->WriteVideoData(1, 0, nullptr, 0), 0);
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"20260305"});
        // QDir::Hidden is needed because a name such as .._.._x_8000 starts with a dot and would
        // be left out of the list otherwise.
        QCOMPARE(QDir(m_root + "/20260305")
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{folder});
        QCOMPARE(readAll(hourFile("20260305", 10, folder.toUtf8().constData())),
                 frameBytes(t, "safe"));
    }

    void readDeliversTheRangeInFileOrder()
    {
        lumora::ScopedManualClock clock(at(2026, 3, 5, 12, 0, 0));
        freshRoot();
        Store store;
        place(store);
        // 10:58 stays in hour 10; 10:59 is copied into hour 11, where the read looks.
        QCOMPARE(store->WriteVideoData(0, at(2026, 3, 5, 10, 58, 30), "1058", 4), 0);
        QCOMPARE(store->WriteVideoData(1, 0, nullptr, 0), 0);
        QCOMPARE(store->WriteVideoData(0, at(2026, 3, 5, 10, 59, 20), "1059", 4), 0);
        QCOMPARE(store->WriteVideoData(1, 0, nullptr, 0), 0);
        QCOMPARE(store->WriteVideoData(0, at(2026, 3, 5, 11, 0, 30), "1100", 4), 0);
        QCOMPARE(store->WriteVideoData(0, at(2026, 3, 5, 11, 0, 30), "1100b", 5), 0);
        QCOMPARE(store->WriteVideoData(0, at(2026, 3, 5, 11, 2, 0), "1102", 4), 0);
        QCOMPARE(store->WriteVideoData(1, 0, nullptr, 0), 0);

        Reader reader;
        // The read opens the hour of the stop time. Frame 1058 lies in the range but only in the
        // file for hour 10, so it is not delivered; 1102 is in the opened file but after 11:01:00.
        readRange(store, reader, at(2026, 3, 5, 10, 58, 0), at(2026, 3, 5, 11, 1, 0));
        QCOMPARE(reader.payloads(), (QStringList{"1059", "1100", "1100b"}));
        QCOMPARE(reader.received().first().time, at(2026, 3, 5, 10, 59, 20));
        QCOMPARE(reader.address, QByteArray("10.0.0.7"));
        QCOMPARE(reader.port, 8000);
        QCOMPARE(reader.channel, 2);

        // The same store reads again once the first read has ended.
        Reader again;
        // The start is inclusive: both frames of exactly 11:00:30 are delivered.
        readRange(store, again, at(2026, 3, 5, 11, 0, 30), at(2026, 3, 5, 11, 59, 0));
        QCOMPARE(again.payloads(), (QStringList{"1100", "1100b", "1102"}));
    }

    // Hand-made hour files: a read goes as far as the bytes are valid, then ends with its
    // end mark; nothing past the range or the damage is delivered.
    void damagedFilesAreReadAsFarAsValid_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("payloads");
        QTest::addColumn<int>("end");
        // The test reads from 11:00 to 11:30, so this time is inside the range and the next two
        // lie before and after it. All the frames sit in the file for hour 11 regardless.
        const int64_t in = at(2026, 3, 5, 11, 10, 0);
        const int64_t before = at(2026, 3, 5, 10, 59, 0);
        const int64_t after = at(2026, 3, 5, 11, 40, 0);
        const QByteArray a = frameBytes(in, "aaaa");
        const QByteArray b = frameBytes(in + 1, "bbbb");
        const int endOfFile = int(alarmvideo::ScanResult::EndOfFile);
        const int truncated = int(alarmvideo::ScanResult::Truncated);
        const int timeOver = int(alarmvideo::ScanResult::TimeOver);
        const int oversized = int(alarmvideo::ScanResult::Oversized);
        QTest::newRow("clean") << a + b << QStringList{"aaaa", "bbbb"} << endOfFile;
        // The garbage ends in the first three bytes of a tag, right before a real one. The search
        // must start again at the second K or it would miss frame b.
        QTest::newRow("4 garbage bytes between frames")
            << a + QByteArray("\x01KVI", 4) + b << QStringList{"aaaa", "bbbb"} << endOfFile;
        // Every garbage byte looks like the start of a tag, and the last one stands directly
        // before the real tag.
        QTest::newRow("garbage before the first frame")
            << QByteArray(70000, 'K') + a << QStringList{"aaaa"} << endOfFile;
        QTest::newRow("payload cut short") << a + b.left(b.size() - 1) << QStringList{"aaaa"}
                                           << truncated;
        // Nine bytes are the tag and 5 of the 8 time bytes. The 14 bytes in the next row reach 2
        // bytes into the length.
        QTest::newRow("header cut inside the time")
            << a + b.left(9) << QStringList{"aaaa"} << truncated;
        QTest::newRow("header cut inside the length")
            << a + b.left(14) << QStringList{"aaaa"} << truncated;
        // Three bytes do not make a whole tag, so this counts as the plain end of the file and not
        // as a truncated frame.
        QTest::newRow("tag cut at the end") << a + QByteArray("KVI") << QStringList{"aaaa"}
                                            << endOfFile;
        QTest::newRow("zero length frame skipped")
            << a + frameBytes(in, "").left(16) + b << QStringList{"aaaa", "bbbb"} << endOfFile;
        // left(12) keeps the tag and time, so the four bytes after it become the length: ff ff ff
        // ff is -1.
        QTest::newRow("negative length frame skipped")
            << frameBytes(in, "zz").left(12) + QByteArray("\xff\xff\xff\xff", 4) + b
            << QStringList{"bbbb"} << endOfFile;
        // The bytes 00 00 30 00 are 0x300000, a length of 3 MiB. Unlike a zero or negative length
        // this ends the read, so the valid frame b behind it is not delivered.
        QTest::newRow("length over the read buffer ends the read")
            << a + frameBytes(in, "").left(12) + QByteArray("\x00\x00\x30\x00", 4) + b
            << QStringList{"aaaa"} << oversized;
        QTest::newRow("frames before the start are stepped over")
            << frameBytes(before, "early") + a << QStringList{"aaaa"} << endOfFile;
        // A frame before the start is skipped by its length without the size check. 0x7fffffff
        // bytes lead far past the end, so the good frame behind it is lost and the result is
        // EndOfFile, not Oversized.
        QTest::newRow("huge length before the start runs off the end")
            << frameBytes(before, "").left(12) + QByteArray("\xff\xff\xff\x7f", 4) + a
            << QStringList{} << endOfFile;
        // Frame b is inside the range again, but the first frame past the stop time has already
        // ended the read.
        QTest::newRow("first frame after stop ends the read")
            << a + frameBytes(after, "late") + b << QStringList{"aaaa"} << timeOver;
        QTest::newRow("only garbage") << QByteArray(5000, '\xee') << QStringList{} << endOfFile;
        QTest::newRow("empty file") << QByteArray() << QStringList{} << endOfFile;
    }
    void damagedFilesAreReadAsFarAsValid()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, payloads);
        QFETCH(int, end);
        lumora::ScopedManualClock clock(at(2026, 3, 5, 12, 0, 0));
        freshRoot();
        writeFile(hourFile("20260305", 11), file);
        const int64_t start = at(2026, 3, 5, 11, 0, 0);
        const int64_t stop = at(2026, 3, 5, 11, 30, 0);

        Store store;
        place(store);
        Reader reader;
        // The store warns only for these two results. ignoreMessage also fails the test when the
        // message does not come, so this checks the warning too.
        if (end == int(alarmvideo::ScanResult::Truncated)
            || end == int(alarmvideo::ScanResult::Oversized))
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("ReadVideoData---- .*11\\.dav: .* at byte"));
        readRange(store, reader, start, stop);
        QCOMPARE(reader.payloads(), payloads);

        // The reason the read ended, as the reader reports it.
        FILE *stream = fmemopen(file.data(), size_t(file.size()), "rb");
        // fmemopen may reject a size of 0, so the empty file is stood in for by an empty temporary
        // stream.
        if (file.isEmpty())
            stream = tmpfile();
        QVERIFY(stream);
        QByteArray buffer(engine::kPlayerBufferBytes, '\0');
        // The stream and position carry over from call to call, so each call goes on behind the
        // previous frame until a result other than Frame comes back.
        int64_t position = 0;
        int64_t time = 0;
        int length = 0;
        alarmvideo::ScanResult result;
        int frames = 0;
        while ((result = alarmvideo::ReadNextFrame(stream, position, start, stop, buffer.data(),
                                                   buffer.size(), time, length))
               == alarmvideo::ScanResult::Frame)
            ++frames;
        fclose(stream);
        QCOMPARE(frames, payloads.size());
        QCOMPARE(int(result), end);
    }

    // A read of an hour that was not recorded is accepted by StartRead and delivers just the end
    // mark, so consumers see the same ending as for an empty file.
    void missingHourFileEndsTheReadAtOnce()
    {
        lumora::ScopedManualClock clock(at(2026, 3, 5, 12, 0, 0));
        freshRoot();
        Store store;
        place(store);
        Reader reader;
        readRange(store, reader, at(2026, 3, 5, 11, 0, 0), at(2026, 3, 5, 11, 30, 0));
        QVERIFY(reader.received().isEmpty());
    }

    void readOnlyFilesAreRead()
    {
        lumora::ScopedManualClock clock(at(2026, 3, 5, 12, 0, 0));
        freshRoot();
        const QString path = hourFile("20260305", 11);
        writeFile(path, frameBytes(at(2026, 3, 5, 11, 5, 0), "ro"));
        // Takes the write permission away, so the read fails if the store opens the file for
        // writing as well.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        Store store;
        place(store);
        Reader reader;
        readRange(store, reader, at(2026, 3, 5, 11, 0, 0), at(2026, 3, 5, 11, 30, 0));
        QCOMPARE(reader.payloads(), QStringList{"ro"});
    }

    // A consumer that refuses a frame gets the same frame again, then the next one.
    void refusedFrameIsOfferedAgain()
    {
        lumora::ScopedManualClock clock(at(2026, 3, 5, 12, 0, 0));
        freshRoot();
        const int64_t t = at(2026, 3, 5, 11, 5, 0);
        writeFile(hourFile("20260305", 11), frameBytes(t, "one") + frameBytes(t, "two"));
        Store store;
        place(store);
        Reader reader;
        // Three refusals and the accepted fourth offer make four entries of "one"; only then does
        // "two" come.
        reader.refusals = 3;
        readRange(store, reader, at(2026, 3, 5, 11, 0, 0), at(2026, 3, 5, 11, 30, 0));
        QCOMPARE(reader.payloads(), (QStringList{"one", "one", "one", "one", "two"}));
    }

    void startReadRefusals_data()
    {
        QTest::addColumn<bool>("callback");
        QTest::addColumn<int64_t>("start");
        QTest::addColumn<int64_t>("stop");
        const int64_t t = at(2026, 3, 5, 11, 0, 0);
        // The range itself is valid here, so the missing callback is the only ground for refusal.
        QTest::newRow("no callback") << false << t << t + 60;
        QTest::newRow("start equals stop") << true << t << t;
        QTest::newRow("start after stop") << true << t + 60 << t;
        QTest::newRow("start 0") << true << int64_t(0) << t;
        QTest::newRow("negative stop") << true << t << int64_t(-1);
    }
    void startReadRefusals()
    {
        QFETCH(bool, callback);
        QFETCH(int64_t, start);
        QFETCH(int64_t, stop);
        freshRoot();
        Store store;
        place(store);
        Reader reader;
        if (callback)
            store->SetReadCallback(&Reader::callback, &reader);
        QCOMPARE(store->StartRead(start, stop, QFile::encodeName(m_root).constData()), -1);
        QVERIFY(!store->IsReading());
    }

    // A stop takes effect on the store's next step: until the end mark has been delivered,
    // a new read is refused; a stop also ends a read whose frame is being refused.
    void readAfterStopWaitsForTheEndMark()
    {
        lumora::ScopedManualClock clock(at(2026, 3, 5, 12, 0, 0));
        freshRoot();
        const int64_t t = at(2026, 3, 5, 11, 5, 0);
        writeFile(hourFile("20260305", 11), frameBytes(t, "one") + frameBytes(t, "two"));
        Store store;
        place(store);
        Reader reader;
        QSemaphore gate;
        reader.gate = &gate;
        // Far more refusals than the test can use up, so the read stays on "one" until the stop
        // ends it.
        reader.refusals = 1000000;
        store->SetReadCallback(&Reader::callback, &reader);
        const QByteArray root = QFile::encodeName(m_root);
        QCOMPARE(store->StartRead(t - 60, t + 60, root.constData()), 0);
        QVERIFY(reader.entered.tryAcquire(1, 5000));  // the store's thread is in the callback
        QCOMPARE(store->StopRead(), 0);
        // The store's thread is still held in the callback, so the end mark cannot have been sent
        // and the refusal does not depend on timing.
        QCOMPARE(store->StartRead(t - 60, t + 60, root.constData()), -1);
        // One release would free the current call only. The surplus lets a further offer pass too,
        // should one come before the stop is seen.
        gate.release(1000);
        QTRY_COMPARE(reader.endCount(), 1);
        // The stop may be seen right after the held call or after one more offer, so one or two
        // entries are both right.
        QVERIFY(reader.payloads().size() <= 2);
        QVERIFY(!reader.payloads().contains("two"));
        // Safe to change without the lock now: the end mark has come and no read is running that
        // would call back.
        reader.gate = nullptr;
        reader.refusals = 0;
        QCOMPARE(store->StartRead(t - 60, t + 60, root.constData()), 0);
        QTRY_COMPARE(reader.endCount(), 2);
        QVERIFY(reader.payloads().endsWith("two"));
    }

    // The last reference dropped inside the read callback, on the store's own thread: the
    // store is deleted on another thread, and its buffer still reaches the disk.
    void lastReferenceDroppedOnTheStoresThread()
    {
        lumora::ScopedManualClock clock(at(2026, 3, 5, 12, 0, 0));
        freshRoot();
        const int64_t t = at(2026, 3, 5, 11, 5, 0);
        writeFile(hourFile("20260305", 11), frameBytes(t, "one"));
        // A plain pointer and not a Store, because the callback gives up the one reference and a
        // Store would release it again.
        auto *store = new CStorageWriteRead;
        store->AddRef();
        store->SetDeviceInfo("10.0.0.7", 8000, 2);
        store->SetRootDir(QFile::encodeName(m_root).constData());
        QCOMPARE(store->WriteVideoData(0, at(2026, 3, 5, 10, 0, 0), "buffered", 8), 0);
        struct Dropper
        {
            CStorageWriteRead *store;
            std::atomic<int> calls{0};
            static int callback(const char *, int, int, uint32_t, int32_t, const char *data,
                                int, void *user)
            {
                auto *dropper = static_cast<Dropper *>(user);
                // Only the first frame releases the store; a further one must not drop a reference
                // that is gone. The counter is atomic as the callback and the test are on
                // different threads.
                if (data && dropper->calls++ == 0)
                    dropper->store->Release();
                return 0;
            }
        } dropper{store};
        store->SetReadCallback(&Dropper::callback, &dropper);
        QCOMPARE(store->StartRead(t - 60, t + 60, QFile::encodeName(m_root).constData()), 0);
        // The store may be deleted at any moment after StartRead, so the test no longer touches it
        // and watches the file. The buffered frame belongs to hour 10, apart from the hour 11 file
        // being read.
        QTRY_COMPARE(readAll(hourFile("20260305", 10)),
                     frameBytes(at(2026, 3, 5, 10, 0, 0), "buffered"));
        QVERIFY(dropper.calls.load() >= 1);
    }

    void makeFilePathRefusals()
    {
        lumora::ScopedManualClock clock(at(2026, 3, 5, 12, 0, 0));
        freshRoot();
        Store store;
        char path[CStorageWriteRead::kPathBytes];
        store->SetDeviceInfo("10.0.0.7", 8000, 2);
        QCOMPARE(store->MakeFilePath(at(2026, 3, 5, 10, 0, 0), path), -1);  // no root
        place(store);
        QCOMPARE(store->MakeFilePath(0, path), -1);
        QCOMPARE(store->MakeFilePath(at(2026, 3, 5, 10, 0, 0), nullptr), -1);
        // The result is 0 for one file and 1 when minute 59 calls for the next hour's file as
        // well. In both cases the path is filled in, and the folders for it are created.
        QCOMPARE(store->MakeFilePath(at(2026, 3, 5, 10, 58, 0), path), 0);
        QCOMPARE(QFile::decodeName(path), hourFile("20260305", 10));
        QVERIFY(QFileInfo(hourFile("20260305", 10)).dir().exists());
        QCOMPARE(store->MakeFilePath(at(2026, 3, 5, 10, 59, 0), path), 1);
        // A root so long that the hour-file path would not fit its 512 bytes.
        const QString deep = m_root + "/" + QString(200, 'r') + "/" + QString(200, 's') + "/"
                             + QString(100, 't');
        // The folder itself can be created, so only the length is at fault: 503 characters below
        // the root plus 34 for the day, device, channel and file name already make 537.
        QVERIFY(QDir().mkpath(deep));
        store->SetRootDir(QFile::encodeName(deep).constData());
        QCOMPARE(store->MakeFilePath(at(2026, 3, 5, 10, 0, 0), path), -1);
    }
};

// Runs the slots under a QCoreApplication, with no display needed. The .moc include below is
// required because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestAlarmStore)
#include "tst_alarmstore.moc"
