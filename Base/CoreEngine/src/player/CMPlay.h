#pragma once

#include "IAddRefAble.h"

#include "lumora/ClockWaiter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class IKorvMPlayer;

namespace engine {

class CoreEngine;
class ITalkAudioTarget;

// When an owner that waits for a port's notice (KORV_NOTICE_*) asks the port again all the
// same: never when every shown picture is told, now when nothing is.
lumora::Due NextLookOf(int notice);

// One play port of the media player, bound to one window (0 for talk audio). Owners close the
// port before dropping their last reference; destruction only forgets it.
class CMPlay : public IAddRefAble
{
public:
    CMPlay(CoreEngine *engine, int vendorKind);
    ~CMPlay() override;

    // The player stream type a vendor kind needs.
    static int StreamTypeOf(int vendorKind);

    void running() override {}

    // 0; -1 no port free; -2 the stream did not open; -3 rendering did not start.
    int OpenStream(int window, int mode, int bufferSize, int flag);
    int OpenTalkStream();
    int OpenFile(int window, const char *path);
    int InputData(const char *data, int length, int dataKind);
    // The fed data not yet decoded is dropped.
    int ResetSourceBuffer();
    int CloseStream();
    int CloseFile();
    int CloseTalkStream();
    int Capture(const char *path);
    int SoundOn();
    int SoundOff();
    int GetVolume();
    // 0 when taken or when no port is held, 1 when the player refused it.
    int SetVolume(int percent);
    int Fast();
    int Slow();
    int Normal();
    int Step();
    int Pause(int flag);
    int GetFrameRate();
    bool SetPosition(float position);
    float GetPosition();
    int GetPlayedTime();
    int GetTotalTime();
    int64_t GetPlayTime();
    int GetColor(int *brightness, int *contrast, int *saturation, int *hue);
    int SetColor(int brightness, int contrast, int saturation, int hue);
    int GetPictureSize(int *valid, int *width, int *height);
    int SetDisplayRegion(int window, int region, const int rectangle[4], int enable, int a,
                         int b);
    int RegisterDraw();
    int OpenAudioCapture(int bits, int sampleRate, int frameBytes, ITalkAudioTarget *talk);
    int CloseAudioCapture();
    int CheckPort(int value) const;
    // Called on the player's threads when the port showed a picture or has room for input
    // it refused; null stops it (and waits for a call under way). Kept through reopening.
    void SetShownListener(std::function<void()> listener);
    // KORV_NOTICE_*: what the listener hears of the open stream. NONE: the port tells
    // nothing, its owner asks it every pass.
    int ShownNotice() const { return m_notice.load(); }
    lumora::Due NextLook() const { return NextLookOf(m_notice.load()); }

    int Port() const { return m_port.load(); }
    int Window() const { return m_window.load(); }
    int Level() const { return m_level.load(); }
    int StreamType() const { return m_streamType; }

    // Player callbacks.
    static void OnDraw(int port, intptr_t deviceContext, void *user);
    static void OnAudioCaptured(const char *data, int length, void *user);
    static void OnFileEvent(int port, void *user);
    static void OnFileEnd(int port, void *user);
    static void OnShown(int port, void *user);

private:
    IKorvMPlayer *Player() const;
    // False once the engine has shut the media player down: its ports went with it.
    bool HasPort() const { return m_port.load() >= 0 && Player(); }
    // Takes a port for this object's stream type; false when none is free.
    bool TakePort();
    void GiveBack();
    int ClosePort(int (IKorvMPlayer::*close)(int), bool talk);

    CoreEngine *m_engine;
    const int m_streamType;
    // Read on stream, draw and file threads while the receiver thread opens and closes.
    std::atomic<int> m_port{-1};
    std::atomic<int> m_window{0};
    std::atomic<int> m_level{0};
    std::atomic<ITalkAudioTarget *> m_talk{nullptr};
    std::atomic<int> m_notice{0};
    std::mutex m_listenerMutex;
    std::function<void()> m_listener;
};

} // namespace engine
