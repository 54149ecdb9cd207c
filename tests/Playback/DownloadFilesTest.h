/*
 * Simulates local-file playback so that tests can drive the pages without a real player. Calls
 * reach FileEngine through the overridden engine methods, which note their arguments and move the
 * window's play state, kept in the base class, through one shared helper; tests then read the
 * calls and the state back. The engine has to be installed before engine() is used, since that
 * accessor casts without checking. Free helpers write recordings to disk, collect message box
 * texts and send notices through the facade.
 */
#pragma once

// Shared by the tests of the save-as copy, the player dialog and the finished downloads: the
// playback model behind the facade, taught to play local files, the message boxes and the
// save question recorded through the kit's hooks, and ".dav" files with their trailer.

#include "PlaybackTestEngine.h"

#include "DEVICENOTICE.h"
#include "MetaTypes.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/SaveFileAsker.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QtTest>

namespace downloadtest {

// The play model of local files: one open file per window handle, pause toggles, fast and
// slow step through the player's rates, a frame step holds the file, sound per window.
class FileEngine : public playbacktest::PlaybackEngine
{
public:
    struct Open
    {
        int type;
        QString path;
        int hwnd;
    };

    int OpenLocalFile(int type, const char *path, int hwnd) override
    {
        std::lock_guard<std::mutex> lock(m_files);
        // Recorded before the check below, so opens() also lists refused calls. The path is
        // decoded into an own QString and does not depend on the caller's buffer.
        m_opens.push_back({type, QString::fromLocal8Bit(path), hwnd});
        // A window holds one file at a time: a second open without a close in between gets -1 and
        // leaves the running state untouched.
        if (m_open.count(hwnd))
            return -1;
        m_open.insert(hwnd);
        PlayState playing;
        playing.playing = 1;
        setState(hwnd, playing);
        return 0;
    }
    int CloseLocalFile(int hwnd) override
    {
        {
            // The inner scope releases m_files before the base class is called.
            std::lock_guard<std::mutex> lock(m_files);
            m_open.erase(hwnd);
        }
        return PlaybackEngine::CloseLocalFile(hwnd);
    }
    int LocalFilePause(int hwnd) override
    {
        return change(hwnd, [](PlayState &s) {
            // Playing 1/0 becomes 0/1 and the next call turns it back. After a frame step both are
            // 0, the swap changes nothing, and the window goes to paused; one more call then
            // plays.
            std::swap(s.playing, s.paused);
            s.stepping = 0;
            if (!s.playing && !s.paused)
                s.paused = 1;
        });
    }
    int LocalFileFast(int hwnd) override
    {
        return change(hwnd, [](PlayState &s) { s.frameRate = faster(s.frameRate); });
    }
    int LocalFileSlow(int hwnd) override
    {
        return change(hwnd, [](PlayState &s) { s.frameRate = slower(s.frameRate); });
    }
    int LocalFileNormal(int hwnd) override
    {
        // Back to plain playing at rate 25 from whatever state the window was in, be it paused,
        // stepped or at another rate.
        return change(hwnd, [](PlayState &s) {
            s.playing = 1;
            s.paused = s.stepping = 0;
            s.frameRate = 25;
        });
    }
    int LocalFileStep(int hwnd, int direction) override
    {
        {
            std::lock_guard<std::mutex> lock(m_files);
            // Noted even when the window has no open file and the call returns -1.
            m_steps.push_back(direction);
        }
        return change(hwnd, [](PlayState &s) {
            s.playing = s.paused = 0;
            s.stepping = 1;
        });
    }
    int OpenSound(const char *, int, int hwnd) override
    {
        std::lock_guard<std::mutex> lock(m_files);
        m_soundCalls.append(QStringLiteral("open %1").arg(hwnd));
        // The lock is already held here and std::mutex is not recursive, so change() is told not
        // to take it again; it would deadlock otherwise.
        return change(hwnd, [](PlayState &s) { s.soundOn = 1; }, false);
    }
    int CloseSound() override
    {
        std::lock_guard<std::mutex> lock(m_files);
        m_soundCalls.append(QStringLiteral("close"));
        return 0;
    }
    int SetVolume(const char *device, int channel, int hwnd, int volume) override
    {
        std::lock_guard<std::mutex> lock(m_files);
        m_soundCalls.append(QStringLiteral("volume %1 %2 %3 %4")
                                .arg(QString::fromLatin1(device))
                                .arg(channel)
                                .arg(hwnd)
                                .arg(volume));
        return 0;
    }

    std::vector<Open> opens()
    {
        std::lock_guard<std::mutex> lock(m_files);
        return m_opens;
    }
    std::vector<int> steps()
    {
        std::lock_guard<std::mutex> lock(m_files);
        return m_steps;
    }
    QStringList soundCalls()
    {
        std::lock_guard<std::mutex> lock(m_files);
        return m_soundCalls;
    }
    // Carries over just the five fields set below; the rest of PlayState keeps its defaults, also
    // when change() writes the result back.
    PlayState stateOf(int hwnd)
    {
        int playing = 0, paused = 0, stepping = 0, rate = 0, sound = 0, stream = 0;
        PlayState s;
        if (GetPlayState(2, hwnd, &playing, &paused, &stepping, &rate, &sound, &stream) == 0) {
            s.playing = playing;
            s.paused = paused;
            s.stepping = stepping;
            s.frameRate = rate;
            s.soundOn = sound;
        } else {
            // A failed query is told by frame rate 0, which faster() and slower() never return.
            s.frameRate = 0;
        }
        return s;
    }

private:
    // First rate above the given one: 25 gives 50, and 125 stays 125. The table must stay
    // ascending.
    static int faster(int rate)
    {
        static const int rates[] = {1, 3, 6, 12, 25, 50, 75, 100, 125};
        for (int r : rates) {
            if (r > rate)
                return r;
        }
        return 125;
    }
    // First rate below the given one: 25 gives 12, and 1 stays 1. The table must stay descending.
    static int slower(int rate)
    {
        static const int rates[] = {125, 100, 75, 50, 25, 12, 6, 3, 1};
        for (int r : rates) {
            if (r < rate)
                return r;
        }
        return 1;
    }
    void setState(int hwnd, const PlayState &state) { setPlayState(hwnd, state); }
    // Reads the window's state, lets `how` edit the copy and stores it; without an open file it
    // returns -1 and `how` does not run. The lock covers only the lookup in m_open. Pass lock =
    // false only while holding m_files.
    template <typename Change>
    int change(int hwnd, Change how, bool lock = true)
    {
        if (lock)
            m_files.lock();
        const bool open = m_open.count(hwnd) > 0;
        if (lock)
            m_files.unlock();
        if (!open)
            return -1;
        PlayState s = stateOf(hwnd);
        how(s);
        setPlayState(hwnd, s);
        return 0;
    }

    // Guards the four containers below; the play states themselves live in the base class.
    std::mutex m_files;
    std::set<int> m_open;
    std::vector<Open> m_opens;
    std::vector<int> m_steps;
    QStringList m_soundCalls;
};

inline FileEngine *engine()
{
    return static_cast<FileEngine *>(playbacktest::engine());
}

inline void installEngine()
{
    playbacktest::installEngine<FileEngine>();
}

inline QStringList &messages()
{
    static QStringList shown;
    return shown;
}

inline void hookMessageBox()
{
    messages().clear();
    NMessageBox::setTestHook([](const QString &text, int, const QString &, int) {
        messages().append(text);
        // Answers Ok at once, so that no box waits for a click.
        return int(NMessageBox::Ok);
    });
}

// A local recording: some stream bytes and the engine's trailer, "manufactory:N" zero-padded.
inline QByteArray trailer(const QByteArray &text)
{
    // Exactly 16 bytes: "manufactory:3" has 13 and gets three zeros. Longer text is cut, so the
    // number has room for four digits.
    return text.leftJustified(16, '\0', true);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // On failure QVERIFY and QCOMPARE mark the test failed and leave only this function; the
    // caller runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

inline void writeRecording(const QString &path, int playType, int streamBytes = 4096)
{
    // With the default size the file has 4096 + 16 = 4112 bytes, the trailer last.
    writeFile(path, QByteArray(streamBytes, 'v')
                        + trailer("manufactory:" + QByteArray::number(playType)));
}

// A notice as the facade makes it; delivered to every page, then released.
inline void sendNotice(int type, int value1)
{
    auto *notice = new DEVICENOTICE;
    // This reference keeps the notice alive while the slots run.
    notice->AddRef();
    notice->type = type;
    notice->value1 = value1;
    emit CCommon::instance()->signalDeviceNotice(notice);
    notice->Release();
}

} // namespace downloadtest

// The engine is installed before the test object is made, so its constructor can already use it.
// The exit code is that of qExec, 0 when all tests passed.
#define DOWNLOAD_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char **argv)                                                              \
    {                                                                                            \
        QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);                       \
        QApplication app(argc, argv);                                                            \
        lumora::installFontRules();                                                              \
        lumora::initLumoraResources();                                                           \
        registerMetaTypes();                                                                     \
        downloadtest::installEngine();                                                           \
        TestClass test;                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&test, argc, argv);                                                  \
    }
