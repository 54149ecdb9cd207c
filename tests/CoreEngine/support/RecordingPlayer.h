/*
 * Replaces the media player by an object that turns calls into text lines, slot number first and
 * then arguments, and answers from a table keyed by slot. The test stores its object in
 * instance(), and the static factory functions hand that same object to whoever asks for a player.
 * The call list has a lock, so calls may come from several threads. The answer table and the plain
 * public fields are read without it, so set them before another thread uses the player.
 */
#pragma once

#include "IKorvMPlayer.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

// A media player that writes down each call with its arguments and answers what a test set
// for its slot (nonzero success by default).
class RecordingPlayer final : public IKorvMPlayer
{
public:
    // Returns a reference to the pointer, so a test assigns its own player through it. Until then
    // factoryCreate gives null. factoryDestroy ignores its argument, which leaves ownership with
    // the test.
    static RecordingPlayer *&instance()
    {
        static RecordingPlayer *player = nullptr;
        return player;
    }
    static int factoryInit() { return 1; }
    static IKorvMPlayer *factoryCreate() { return instance(); }
    static int factoryDestroy(IKorvMPlayer *) { return 1; }
    static int factoryUninit() { return 1; }

    // Hands out a copy made under the lock, so a test can walk through it while further calls are
    // being noted.
    QStringList calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }
    // Takes effect for the slots that go through answer(): 2, 4, 6, 9, 11, 13, 14, 34 and 47.
    // Other methods return fixed values or public fields. An answer stays until it is replaced, as
    // clear() empties the call list alone.
    void force(int slot, int answer) { m_answers[slot] = answer; }

    // What GetPort returns unless force(2, ...) has set another answer.
    int port = 7;
    int levelAnswer = 0;
    int volume = 0;
    // What the time of the frame on screen reads.
    std::atomic<int64_t> playedTime{0};
    // The last registered callback and its user pointer are kept, so a test can call back as the
    // player would.
    KorvDrawCallback draw = nullptr;
    void *drawUser = nullptr;
    KorvCaptureCallback capture = nullptr;
    void *captureUser = nullptr;

    int Initialize() override { return 1; }
    int Shutdown() override { return 1; }
    // With the arguments 1, 0, 0, 0 the line reads "2 1 0 0 0" and the default answer is 7.
    int GetPort(int type, int a, int b, int c) override
    {
        note(QString("2 %1 %2 %3 %4").arg(type).arg(a).arg(b).arg(c));
        return answer(2, port);
    }
    // note() returns nothing, so the comma expression notes the call and then yields 1. Methods
    // written like this cannot be made to fail through force().
    int FreePort(int p) override { return note(QString("3 %1").arg(p)), 1; }
    int OpenStream(int p, int mode, int size, int flag) override
    {
        note(QString("4 %1 %2 %3 %4").arg(p).arg(mode).arg(size).arg(flag));
        return answer(4, 1);
    }
    int CloseStream(int p) override { return note(QString("5 %1").arg(p)), 1; }
    // The callbacks and their user pointers are dropped and do not appear in the noted line.
    int OpenFile(int p, const char *path, KorvFileCallback, void *, KorvFileCallback,
                 void *) override
    {
        note(QString("6 %1 %2").arg(p).arg(path));
        return answer(6, 1);
    }
    int CloseFile(int p) override { return note(QString("7 %1").arg(p)), 1; }
    int Reserved8() override { return 0; }
    // The kind and length are noted but not the bytes, so a test cannot check the content from the
    // call list.
    int InputData(int p, const void *, int kind, int length) override
    {
        note(QString("9 %1 %2 %3").arg(p).arg(kind).arg(length));
        return answer(9, 1);
    }
    int ResetSourceBuffer(int p) override { return note(QString("10 %1").arg(p)), 1; }
    int Play(int p, int window, int flag) override
    {
        note(QString("11 %1 %2 %3").arg(p).arg(window).arg(flag));
        return answer(11, 1);
    }
    int Stop(int p) override { return note(QString("12 %1").arg(p)), 1; }
    // The level is written before the answer is looked up, so the caller gets it even when the
    // answer is forced to 0. The pointer must not be null.
    int Fast(int p, int *level) override
    {
        note(QString("13 %1").arg(p));
        *level = levelAnswer;
        return answer(13, 1);
    }
    int Slow(int p, int *level) override
    {
        note(QString("14 %1").arg(p));
        *level = levelAnswer;
        return answer(14, 1);
    }
    int Pause(int p, unsigned char pause) override
    {
        return note(QString("15 %1 %2").arg(p).arg(pause)), 1;
    }
    // The position itself is left out of the line.
    int SetPosition(int p, float) override { return note(QString("16 %1").arg(p)), 1; }
    float GetPosition(int) override { return 0.5f; }
    int OneByOne(int p) override { return note(QString("18 %1").arg(p)), 1; }
    int Reserved19() override { return 0; }
    int Reserved20() override { return 0; }
    int Reserved21() override { return 0; }
    int Reserved22() override { return 0; }
    int Reserved23() override { return 0; }
    int Reserved24() override { return 0; }
    int PlaySound(int p) override { return note(QString("25 %1").arg(p)), 1; }
    int StopSound(int p) override { return note(QString("26 %1").arg(p)), 1; }
    int StartTalkAudio(int p) override { return note(QString("27 %1").arg(p)), 1; }
    int StopTalkAudio(int p) override { return note(QString("28 %1").arg(p)), 1; }
    int Capture(int p, const char *, int format) override
    {
        return note(QString("29 %1 %2").arg(p).arg(format)), 1;
    }
    int GetColor(int, int *b, int *c, int *s, int *h) override
    {
        *b = 1, *c = 2, *s = 3, *h = 4;
        return 1;
    }
    int SetColor(int p, int b, int c, int s, int h) override
    {
        return note(QString("31 %1 %2 %3 %4 %5").arg(p).arg(b).arg(c).arg(s).arg(h)), 1;
    }
    int Reserved32() override { return 0; }
    int GetVolume(int) override { return volume; }
    int SetVolume(int p, int v) override
    {
        note(QString("34 %1 %2").arg(p).arg(v));
        return answer(34, 1);
    }
    int Reserved35() override { return 0; }
    int Reserved36() override { return 0; }
    int SetDisplayRegion(int, int, int, int, int, int, unsigned char) override { return 1; }
    int Reserved38() override { return 0; }
    int GetPictureSize(int, int *w, int *h) override
    {
        *w = 0, *h = 0;
        return 1;
    }
    int GetPlayedTime(int) override { return 0; }
    int64_t GetPlayedTimeEx(int) override { return playedTime.load(); }
    int GetFileTotalTime(int) override { return 0; }
    int Reserved43() override { return 0; }
    int Reserved44() override { return 0; }
    int Reserved45() override { return 0; }
    int Reserved46() override { return 0; }
    // The callback is stored even when a forced answer reports failure, so a non-null capture does
    // not prove that the open succeeded.
    int OpenAudioCapture(KorvCaptureCallback callback, int bits, int rate, int frameBytes,
                         int reserved, void *user) override
    {
        note(QString("47 %1 %2 %3 %4").arg(bits).arg(rate).arg(frameBytes).arg(reserved));
        capture = callback;
        captureUser = user;
        return answer(47, 1);
    }
    int CloseAudioCapture() override { return note("48"), 1; }
    int Reserved49() override { return 0; }
    int Reserved50() override { return 0; }
    int Reserved51() override { return 0; }
    int Reserved52() override { return 0; }
    int RegisterDrawCallback(int p, KorvDrawCallback callback, void *user) override
    {
        note(QString("53 %1").arg(p));
        draw = callback;
        drawUser = user;
        return 1;
    }

private:
    void note(const QString &call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.append(call);
    }
    // The fallback applies when the slot has no entry, so a forced 0 counts as an answer of its
    // own.
    int answer(int slot, int fallback) const { return m_answers.value(slot, fallback); }

    // Mutable so that the const calls() can take the lock.
    mutable std::mutex m_mutex;
    QStringList m_calls;
    QMap<int, int> m_answers;
};
