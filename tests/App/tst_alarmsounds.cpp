// The alarm sounds: the 3000 ms window, cutting off, failures and the fill callback. SDL runs
// with its dummy audio driver; time moves on the manual clock.

#include "GlobalDataCenter.h"

#include "DebugLines.h"
#include "lumora/Clock.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <SDL.h>

using storetest::DebugLines;

namespace {

// Checks when a requested sound may start, what it does to the one already playing, and which
// bytes the audio callback writes. Two generated WAV files of 16000 and 12000 data bytes let a
// test tell by length which sound is loaded. The playback tests install a manual clock before they
// create the GlobalDataCenter singleton, because its first window counts from its creation. The
// count of started sounds is compared with a value read earlier in the same test, not with a fixed
// number.
constexpr char kSample = 0x10;
constexpr uchar kSilence = 0x80;

// WAV numbers are stored low byte first. Shifting and masking gives that order on any host: 44100
// is 0xAC44 and is written as 44 AC.
void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

// The low half goes first, so 44100 becomes 44 AC 00 00.
void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// An unsigned 8-bit mono WAV, so that its silence byte (0x80) differs from its samples.
QByteArray wave(int dataBytes)
{
    QByteArray out("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data header make 36. With 16000 data bytes the field holds 16036.
    put32(out, 36 + dataBytes);
    out.append("WAVEfmt ");
    put32(out, 16);
    // The format body is 16 bytes: PCM, one channel, sample rate, byte rate, block size and bits
    // per sample. At one byte per sample the byte rate equals the sample rate, hence 44100 twice.
    put16(out, 1);
    put16(out, 1);
    put32(out, 44100);
    put32(out, 44100);
    put16(out, 1);
    put16(out, 8);
    out.append("data");
    put32(out, dataBytes);
    out.append(QByteArray(dataBytes, kSample));
    return out;
}

// Returns the absolute path, or an empty string when the file cannot be opened. The QFile closes
// as the function returns, so the bytes are flushed before the caller uses the path.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(bytes);
    return QFileInfo(file).absoluteFilePath();
}

} // namespace

class TestAlarmSounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void nothingPlaysInTheFirstWindow();
    void secondSoundDroppedThenCutsOff();
    void failedLoadKeepsTheWindow_data();
    void failedLoadKeepsTheWindow();
    void emptyPathDoesNothing();
    void deviceThatCannotOpenReleasesOnce();
    void callbackFillsTheRestWithSilence();
    void builtSoundsLoad();

private:
    // Absolute paths, set once in initTestCase and only read afterwards.
    QString m_first;
    QString m_second;
};

void TestAlarmSounds::initTestCase()
{
    // The run stops here unless the environment already names the dummy driver, so the tests do
    // not depend on sound hardware.
    QVERIFY(qEnvironmentVariable("SDL_AUDIODRIVER") == QLatin1String("dummy"));
    GlobalDataCenter::setApplicationDirectory(QDir::currentPath());
    m_first = writeFile(QStringLiteral("first.wav"), wave(16000));
    m_second = writeFile(QStringLiteral("second.wav"), wave(12000));
    QVERIFY(!m_first.isEmpty() && !m_second.isEmpty());
}

// Runs after each test and each data row, so the next one gets a singleton with a new first
// window. It also runs when the test has destroyed the instance itself or never created one.
void TestAlarmSounds::cleanup()
{
    GlobalDataCenter::destroyInstance();
}

void TestAlarmSounds::nothingPlaysInTheFirstWindow()
{
    lumora::ScopedManualClock clock;
    GlobalDataCenter *settings = GlobalDataCenter::instance();
    const int started = GlobalDataCenter::startedSoundCount();
    // 2999 ms is one short of the window and the request is dropped. One more millisecond makes
    // 3000, which is already enough, so the limit is inclusive.
    clock->advanceMs(2999);
    settings->playSound(m_first);
    QCOMPARE(GlobalDataCenter::startedSoundCount(), started);
    QCOMPARE(GlobalDataCenter::soundLength(), 0u);
    clock->advanceMs(1);
    settings->playSound(m_first);
    QCOMPARE(GlobalDataCenter::startedSoundCount(), started + 1);
    QCOMPARE(GlobalDataCenter::soundLength(), 16000u);
}

// On the clock the first sound starts at 3000, the request at 4000 is dropped, and the one at
// 6000, exactly 3000 ms after the start, cuts the first sound off.
void TestAlarmSounds::secondSoundDroppedThenCutsOff()
{
    lumora::ScopedManualClock clock;
    GlobalDataCenter *settings = GlobalDataCenter::instance();
    clock->advanceMs(3000);
    settings->playSound(m_first);
    const int started = GlobalDataCenter::startedSoundCount();
    QCOMPARE(GlobalDataCenter::soundLength(), 16000u);

    clock->advanceMs(1000);
    settings->playSound(m_second);
    QCOMPARE(GlobalDataCenter::startedSoundCount(), started);
    QCOMPARE(GlobalDataCenter::soundLength(), 16000u);

    // Move the first sound near its end, so a position carried over would show.
    SDL_LockAudio();
    // The audio lock keeps SDL's own thread out of the callback while the test calls it. Taking
    // 15000 of the 16000 bytes leaves at most 1000.
    QByteArray stream(15000, 0);
    GlobalDataCenter::audioCallback(nullptr, reinterpret_cast<uint8_t *>(stream.data()),
                                    stream.size());
    // Not an exact comparison, because the device may have taken some bytes before the lock was
    // held.
    QVERIFY(GlobalDataCenter::soundPosition() >= 15000u);
    SDL_UnlockAudio();

    clock->advanceMs(2000);
    settings->playSound(m_second);
    QCOMPARE(GlobalDataCenter::startedSoundCount(), started + 1);
    QCOMPARE(GlobalDataCenter::soundLength(), 12000u);
    // At most the device's first request has been taken from the new sound's start.
    QVERIFY(GlobalDataCenter::soundPosition() <= 4096u);
    QCOMPARE(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
}

void TestAlarmSounds::failedLoadKeepsTheWindow_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    // The missing and the empty file have the same content, so the exists column is what tells
    // them apart.
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("not a wave") << QByteArray("just some text, no RIFF header at all") << true;
    // Twenty bytes end just after the length field of the format chunk, so the format itself is
    // absent.
    QTest::newRow("truncated header") << wave(4000).left(20) << true;
    QTest::newRow("empty file") << QByteArray() << true;
}

void TestAlarmSounds::failedLoadKeepsTheWindow()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    const QString bad = QDir::current().absoluteFilePath(QStringLiteral("bad.wav"));
    // Removes the file of an earlier row, without which the missing-file row would find one.
    QFile::remove(bad);
    if (exists)
        QVERIFY(!writeFile(QStringLiteral("bad.wav"), content).isEmpty());

    lumora::ScopedManualClock clock;
    GlobalDataCenter *settings = GlobalDataCenter::instance();
    clock->advanceMs(3000);
    settings->playSound(m_first);
    const int started = GlobalDataCenter::startedSoundCount();

    // 3500 ms is past the window, so the bad file is really tried and not merely dropped.
    clock->advanceMs(3500);
    {
        DebugLines lines;
        settings->playSound(bad);
        QVERIFY2(lines.contains(QStringLiteral("SDL load wave error:")), qPrintable(lines.all()));
    }
    // The old sound was cut off and nothing plays in its place.
    QCOMPARE(GlobalDataCenter::soundLength(), 0u);
    QCOMPARE(GlobalDataCenter::startedSoundCount(), started);

    // The window still counts from the last start, so the next request plays at once.
    settings->playSound(m_second);
    QCOMPARE(GlobalDataCenter::startedSoundCount(), started + 1);
    QCOMPARE(GlobalDataCenter::soundLength(), 12000u);
}

void TestAlarmSounds::emptyPathDoesNothing()
{
    lumora::ScopedManualClock clock;
    GlobalDataCenter *settings = GlobalDataCenter::instance();
    clock->advanceMs(3000);
    settings->playSound(m_first);
    const int started = GlobalDataCenter::startedSoundCount();
    // The window has long passed, so only the empty path can be the reason that nothing happens.
    // Unlike a failed load, it leaves the current sound loaded.
    clock->advanceMs(5000);
    DebugLines lines;
    settings->playSound(QString());
    QVERIFY(lines.isEmpty());
    QCOMPARE(GlobalDataCenter::soundLength(), 16000u);
    QCOMPARE(GlobalDataCenter::startedSoundCount(), started);
}

void TestAlarmSounds::deviceThatCannotOpenReleasesOnce()
{
    // Set before instance(), since the audio init error is already expected once the singleton has
    // been created.
    qputenv("SDL_AUDIODRIVER", "lumora-no-such-driver");
    {
        lumora::ScopedManualClock clock;
        DebugLines lines;
        GlobalDataCenter *settings = GlobalDataCenter::instance();
        QVERIFY(lines.contains(QStringLiteral("SDL audio init error!")));
        clock->advanceMs(3000);
        const int started = GlobalDataCenter::startedSoundCount();
        settings->playSound(m_first);
        QVERIFY2(lines.contains(QStringLiteral("SDL open audio failed:")),
                 qPrintable(lines.all()));
        QCOMPARE(GlobalDataCenter::soundLength(), 0u);
        QCOMPARE(GlobalDataCenter::startedSoundCount(), started);
        // A later request tries again and fails the same way; teardown frees nothing twice.
        clock->advanceMs(3000);
        settings->playSound(m_second);
        QCOMPARE(GlobalDataCenter::soundLength(), 0u);
        GlobalDataCenter::destroyInstance();
    }
    // Put back after the broken instance is gone, so the next one starts with the dummy driver
    // again.
    qputenv("SDL_AUDIODRIVER", "dummy");
}

void TestAlarmSounds::callbackFillsTheRestWithSilence()
{
    lumora::ScopedManualClock clock;
    GlobalDataCenter *settings = GlobalDataCenter::instance();
    clock->advanceMs(3000);
    settings->playSound(m_first);
    SDL_LockAudio();
    const int position = int(GlobalDataCenter::soundPosition());
    const int rest = 16000 - position;
    QVERIFY(rest > 0);
    // 0x55 is neither sample nor silence, so a byte the callback left alone would show. If 1000
    // bytes were already played, the stream holds 15300: 15000 samples, then 300 bytes of silence.
    QByteArray stream(rest + 300, char(0x55));
    GlobalDataCenter::audioCallback(nullptr, reinterpret_cast<uint8_t *>(stream.data()),
                                    stream.size());
    QCOMPARE(GlobalDataCenter::soundPosition(), 16000u);
    // With the sound used up, a further request must be silence from its first byte.
    QByteArray again(64, char(0x55));
    GlobalDataCenter::audioCallback(nullptr, reinterpret_cast<uint8_t *>(again.data()),
                                    again.size());
    SDL_UnlockAudio();
    QCOMPARE(stream.left(rest), QByteArray(rest, kSample));
    QCOMPARE(stream.mid(rest), QByteArray(300, char(kSilence)));
    QCOMPARE(again, QByteArray(64, char(kSilence)));
}

void TestAlarmSounds::builtSoundsLoad()
{
    const QString bin = qEnvironmentVariable("LUMORA_BUILD_DIR") + QStringLiteral("/bin/wave/");
    const QStringList names = {"videoshelter", "motiondetect", "videolost", "lineinvade",
        "earainvade", "facedetect", "diskerror", "externalalarm"};
    for (const QString &name : names) {
        const QByteArray path = (bin + name + QStringLiteral(".wav")).toUtf8();
        SDL_AudioSpec spec;
        Uint8 *buffer = nullptr;
        Uint32 length = 0;
        // Loads straight through SDL, without the singleton or its window. SDL allocates the
        // buffer, so it is given back with SDL_FreeWAV.
        QVERIFY2(SDL_LoadWAV(path.constData(), &spec, &buffer, &length), path.constData());
        QVERIFY(length > 1000);
        QCOMPARE(int(spec.channels), 1);
        SDL_FreeWAV(buffer);
    }
}

QTEST_GUILESS_MAIN(TestAlarmSounds)
#include "tst_alarmsounds.moc"
