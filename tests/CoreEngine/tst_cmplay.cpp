/*
 * Drives a CMPlay port against a recording player and compares the exact calls that reach the
 * player, each written as text with the call number first. Every test gets a fresh recorder,
 * engine fixture and play object from init. A test steers the recorder through forced answers or
 * its level and volume fields, acts on the play object and then reads the call list. The recorder
 * hands out port 7, so "11 7 99 0" is call 11 on port 7 with window 99. The draw and microphone
 * tests go the other way and invoke the callbacks the play object left in the recorder.
 */
#include "CMPlay.h"
#include "ITalkAudioTarget.h"
#include "EngineFixture.h"
#include "RecordingPlayer.h"

#include <QtTest>

using engine::CMPlay;

namespace {

struct DrawLog
{
    std::mutex mutex;
    QList<QPair<int, intptr_t>> calls;
    // Static so that it fits a plain function pointer; the log object comes back through the user
    // pointer given to SetDrawCallback.
    static void callback(int window, intptr_t context, void *user)
    {
        auto *log = static_cast<DrawLog *>(user);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->calls.append({window, context});
    }
};

// A voice-talk channel that keeps what the microphone sent.
class TalkTarget final : public engine::ITalkAudioTarget
{
public:
    void running() override {}
    int SendTalkAudio(const char *data, int length) override
    {
        // Copies by length, so the buffer needs no terminator and may be reused after the call.
        sent += QByteArray(data, length);
        return 0;
    }
    QByteArray sent;
};

enum OpenKind { Stream, Talk, File };

} // namespace

class TestCMPlay : public QObject
{
    Q_OBJECT

private:
    // Has to outlive the fixture, because the engine's player factory leads to this recorder;
    // cleanup resets it last.
    std::unique_ptr<RecordingPlayer> m_owned;
    RecordingPlayer &player() { return *m_owned; }
    std::unique_ptr<EngineFixture> m_fixture;
    CMPlay *m_play = nullptr;

    // The caller owns the one reference taken here and gives it back with Release. A new object
    // starts at count 0, which is why the draw test still reads 1 at its end.
    CMPlay *makePlay(int vendor)
    {
        auto *play = new CMPlay(m_fixture->engine.get(), vendor);
        play->AddRef();
        return play;
    }
    // A port opened for live view into window 99, at the given speed level.
    void openAtLevel(int level)
    {
        QCOMPARE(m_play->OpenStream(99, 0, 2097152, 2), 0);
        // The play object takes its level from the player's report, not from counting steps, so
        // one Fast call reaches any level, even -4 or 9.
        player().levelAnswer = level;
        if (level != 0)
            QCOMPARE(m_play->Fast(), 0);
        QCOMPARE(m_play->Level(), level);
        // Drops the opening calls, so a test's expected list starts with its own actions.
        player().clear();
    }

private slots:
    void init()
    {
        m_owned = std::make_unique<RecordingPlayer>();
        // The factory entries carry no object pointer, so the recorder is published before the
        // engine is given them.
        RecordingPlayer::instance() = m_owned.get();
        m_fixture = std::make_unique<EngineFixture>();
        m_fixture->engine->SetPlayerFactory(
            {&RecordingPlayer::factoryInit, &RecordingPlayer::factoryCreate,
             &RecordingPlayer::factoryDestroy, &RecordingPlayer::factoryUninit});
        QCOMPARE(m_fixture->init(), 0);
        m_play = makePlay(VENDOR_DAHUA);
    }
    void cleanup()
    {
        // The play object was built on the engine, so it goes first, then the engine, then the
        // recorder.
        m_play->Release();
        m_fixture.reset();
        RecordingPlayer::instance() = nullptr;
        m_owned.reset();
    }

    void vendorKindChoosesStreamType_data()
    {
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("type");
        QTest::newRow("tq") << 1 << 3;
        QTest::newRow("dahua") << 2 << 1;
        QTest::newRow("hik") << 3 << 2;
        QTest::newRow("xm") << 4 << 11;
        QTest::newRow("tvt") << 5 << 17;
        QTest::newRow("onvif") << 6 << 3;
        QTest::newRow("lg") << 7 << 25;
        // A kind outside the table falls back to type 3, the same as kinds 1 and 6.
        QTest::newRow("unknown kind") << 42 << 3;
    }
    void vendorKindChoosesStreamType()
    {
        QFETCH(int, vendor);
        QFETCH(int, type);
        CMPlay *play = makePlay(vendor);
        QCOMPARE(play->OpenStream(5, 0, 2097152, 2), 0);
        // The stream type is the second field of the first call: vendor 5 gives "2 17 0 0 0".
        // value(0) yields an empty string instead of asserting if nothing was recorded.
        QCOMPARE(player().calls().value(0), QString("2 %1 0 0 0").arg(type));
        play->CloseStream();
        play->Release();
    }

    // In each row slot is the player call to force and answer is what it returns; slot 0 forces
    // nothing.
    void openResultsAndPortGivenBack_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("calls");
        // The port from init is of the Dahua kind, hence type 1 here.
        const QString take = "2 1 0 0 0";
        QTest::newRow("stream opens") << int(Stream) << 0 << 0 << 0
                                      << QStringList{take, "4 7 0 2097152 2", "11 7 99 0"};
        QTest::newRow("stream: no free port") << int(Stream) << 2 << -1 << -1
                                              << QStringList{take};
        QTest::newRow("stream refused") << int(Stream) << 4 << 0 << -2
                                        << QStringList{take, "4 7 0 2097152 2", "3 7"};
        // A stream tells its failing step by the result: -1 no port, -2 stream refused, -3 render
        // refused. Here the stream was already open, so call 5 comes before call 3; a refused
        // stream needs only call 3.
        QTest::newRow("render refused")
            << int(Stream) << 11 << 0 << -3
            << QStringList{take, "4 7 0 2097152 2", "11 7 99 0", "5 7", "3 7"};
        // Talk plays without a window, so call 11 gets 0 instead of 99, and call 27 follows once
        // that has worked.
        QTest::newRow("talk opens") << int(Talk) << 0 << 0 << 0
                                    << QStringList{take, "4 7 2 1048576 0", "11 7 0 0", "27 7"};
        QTest::newRow("talk: no free port") << int(Talk) << 2 << -1 << -1 << QStringList{take};
        QTest::newRow("talk stream refused")
            << int(Talk) << 4 << 0 << -1 << QStringList{take, "4 7 2 1048576 0", "3 7"};
        QTest::newRow("file opens") << int(File) << 0 << 0 << 0
                                    << QStringList{take, "6 7 /r/a.dav", "11 7 99 0"};
        QTest::newRow("file: no free port") << int(File) << 2 << -1 << -1 << QStringList{take};
        // Unlike a refused stream, a refused file still gets call 5 before the port is given back.
        QTest::newRow("file refused")
            << int(File) << 6 << 0 << -1 << QStringList{take, "6 7 /r/a.dav", "5 7", "3 7"};
    }
    void openResultsAndPortGivenBack()
    {
        QFETCH(int, kind);
        QFETCH(int, slot);
        QFETCH(int, answer);
        QFETCH(int, result);
        QFETCH(QStringList, calls);
        if (slot)
            player().force(slot, answer);
        int got = 0;
        if (kind == Stream)
            got = m_play->OpenStream(99, 0, 2097152, 2);
        else if (kind == Talk)
            got = m_play->OpenTalkStream();
        else
            got = m_play->OpenFile(99, "/r/a.dav");
        QCOMPARE(got, result);
        QCOMPARE(player().calls(), calls);
        // A failed open must leave -1 behind, or later methods would act on a port already given
        // back.
        QCOMPARE(m_play->Port(), result == 0 ? 7 : -1);
    }

    void speedLimitsDoNotCallThePlayer()
    {
        openAtLevel(4);
        QCOMPARE(m_play->Fast(), -1);
        QVERIFY(player().calls().isEmpty());
        player().levelAnswer = 3;
        QCOMPARE(m_play->Slow(), 0);
        QCOMPARE(player().calls(), QStringList{"14 7"});
        player().levelAnswer = 4;
        QCOMPARE(m_play->Fast(), 0); // at 3 the player is still asked
        QCOMPARE(m_play->Level(), 4);

        player().clear();
        player().levelAnswer = -4;
        QCOMPARE(m_play->Slow(), 0);
        player().clear();
        QCOMPARE(m_play->Slow(), -1);
        QVERIFY(player().calls().isEmpty());
        QCOMPARE(m_play->Normal(), 0);
        // Normal goes back in one step, by playing again into window 99 of the open, not by four
        // calls to Fast.
        QCOMPARE(player().calls(), QStringList{"11 7 99 0"});
        QCOMPARE(m_play->Level(), 0);
    }

    void frameRateOfEachLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("rate");
        // Indexed by level + 4: level -4 reads rates[0] = 1, level 0 reads rates[4] = 25 and level
        // 4 reads rates[8] = 125.
        const int rates[9] = {1, 3, 6, 12, 25, 50, 75, 100, 125};
        for (int level = -4; level <= 4; ++level)
            QTest::newRow(qPrintable(QString("level %1").arg(level))) << level << rates[level + 4];
        QTest::newRow("a level the table lacks") << 9 << 25;
    }
    void frameRateOfEachLevel()
    {
        QFETCH(int, level);
        QFETCH(int, rate);
        QCOMPARE(m_play->GetFrameRate(), -1);
        openAtLevel(level);
        QCOMPARE(m_play->GetFrameRate(), rate);
    }

    void colourAndVolumeScaling()
    {
        openAtLevel(0);
        QCOMPARE(m_play->SetColor(50, 50, 50, 50), 0);
        // Colour runs from 0 to 100 outside and 0 to 128 at the player, so 50 becomes 64 and 100
        // becomes 128.
        QCOMPARE(m_play->SetColor(100, 0, 0, 0), 0);
        QCOMPARE(player().calls(), (QStringList{"31 7 64 64 64 64", "31 7 128 0 0 0"}));
        // Starting at -1 makes an output that was left unwritten fail the comparison.
        int b = -1, c = -1, s = -1, h = -1;
        QCOMPARE(m_play->GetColor(&b, &c, &s, &h), 0);
        QCOMPARE((QList<int>{b, c, s, h}), (QList<int>{1, 2, 3, 4}));

        player().clear();
        QCOMPARE(m_play->SetVolume(100), 0);
        QCOMPARE(player().calls(), QStringList{"34 7 65535"});
        player().volume = 0x10000 | 32767; // only the low 16 bits are the volume
        // 32767 * 100 / 65535 is 49.99, and the fraction is cut off, not rounded.
        QCOMPARE(m_play->GetVolume(), 49);
        // A player answer of 0 is a refusal, which SetVolume reports as 1; its own 0 means
        // success.
        player().force(34, 0);
        QCOMPARE(m_play->SetVolume(30), 1);
    }

    void withoutAPortNothingReachesThePlayer()
    {
        // SetVolume reports 0 without a port too, so its result alone does not tell that the
        // player was reached.
        QCOMPARE(m_play->SetVolume(50), 0);
        QCOMPARE(m_play->GetVolume(), 0);
        QCOMPARE(m_play->Fast(), -1);
        QCOMPARE(m_play->Normal(), -1);
        QCOMPARE(m_play->SetPosition(0.5f), false);
        QCOMPARE(m_play->GetPosition(), -1.0f);
        QCOMPARE(m_play->GetPlayTime(), int64_t(0));
        QCOMPARE(m_play->InputData("x", 1, 2), -1);
        QCOMPARE(m_play->Capture("/tmp/x.bmp"), -1);
        QCOMPARE(m_play->CloseStream(), -1);
        QCOMPARE(m_play->CheckPort(5), -1);
        QVERIFY(player().calls().isEmpty());
        openAtLevel(0);
        QCOMPARE(m_play->InputData(nullptr, 4, 2), -1);
        QCOMPARE(m_play->InputData("abcd", 0, 2), -1);
        QCOMPARE(m_play->InputData("abcd", 4, 2), 0);
        // The recorded order is port, the third argument, then the length.
        QCOMPARE(player().calls(), QStringList{"9 7 2 4"});
        // CheckPort hands back its argument while a port is held, not the port number 7.
        QCOMPARE(m_play->CheckPort(5), 5);
    }

    void drawRelayOnlyWhileThePortIsHeld()
    {
        DrawLog log;
        m_fixture->engine->SetDrawCallback(&DrawLog::callback, &log);
        openAtLevel(0);
        QCOMPARE(m_play->RegisterDraw(), 0);
        QVERIFY(player().draw);
        player().draw(7, 1234, player().drawUser);
        // A call without the user pointer cannot be matched to a play object and is dropped.
        player().draw(7, 1234, nullptr);
        QCOMPARE(m_play->CloseStream(), 0);
        QCOMPARE(player().calls(), (QStringList{"53 7", "12 7", "5 7", "3 7"}));
        player().draw(7, 5678, player().drawUser);
        QCOMPARE(log.calls.size(), 1);
        // The relay reports window 99 of the open, not the port number 7 that the player passed
        // in.
        QCOMPARE(log.calls.value(0).first, 99);
        QCOMPARE(log.calls.value(0).second, intptr_t(1234));
        QCOMPARE(m_play->RefCount(), 1);
    }

    void microphoneRelayHoldsTheTalkChannel()
    {
        TalkTarget talk;
        // The test's own reference keeps the relay's release from being the last one on this stack
        // object.
        talk.AddRef();
        QCOMPARE(m_play->OpenAudioCapture(16, 8000, 320, &talk), -1); // no port yet
        QCOMPARE(m_play->OpenTalkStream(), 0);
        player().clear();
        QCOMPARE(m_play->OpenAudioCapture(16, 8000, 320, &talk), 0);
        QCOMPARE(player().calls(), QStringList{"47 16 8000 320 0"});
        QCOMPARE(talk.RefCount(), 2);
        player().capture("ab", 2, player().captureUser);
        player().capture("zz", 2, nullptr);
        QCOMPARE(talk.sent, QByteArray("ab"));
        QCOMPARE(m_play->CloseAudioCapture(), 0);
        QCOMPARE(talk.RefCount(), 1);
        // Late audio after the close still carries the old user pointer and must not reach the
        // channel.
        player().capture("cd", 2, player().captureUser);
        QCOMPARE(talk.sent, QByteArray("ab"));
        // A refused capture keeps no reference.
        player().force(47, 0);
        QCOMPARE(m_play->OpenAudioCapture(16, 8000, 320, &talk), -1);
        QCOMPARE(talk.RefCount(), 1);
        player().clear();
        QCOMPARE(m_play->CloseTalkStream(), 0);
        QCOMPARE(player().calls(), (QStringList{"12 7", "28 7", "5 7", "3 7"}));
    }

    // After the engine's stop no port can be closed; dropping the port still lets the talk
    // channel go.
    void droppedPortGivesTheTalkChannelBack()
    {
        TalkTarget talk;
        talk.AddRef();
        CMPlay *port = makePlay(VENDOR_HIK);
        QCOMPARE(port->OpenTalkStream(), 0);
        QCOMPARE(port->OpenAudioCapture(16, 16000, 1280, &talk), 0);
        QCOMPARE(talk.RefCount(), 2);
        // Neither close method is called, so the reference to the channel has to be given back as
        // the play object goes away.
        port->Release();
        QCOMPARE(talk.RefCount(), 1);
    }
};

// Runs on QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCMPlay)
#include "tst_cmplay.moc"
