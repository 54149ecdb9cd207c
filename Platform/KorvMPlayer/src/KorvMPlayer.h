#pragma once

#include "IKorvMPlayer.h"

#include "PlayAdapters.h"
#include "PlayerPort.h"

#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace korv {

// The player object: a table of play ports, each with its stream or file, worker and window.
class KorvMPlayer final : public IKorvMPlayer
{
public:
    KorvMPlayer();
    ~KorvMPlayer();

    bool initialised() const { return m_initialised.load(); }
    // What a port has done; empty for a port not handed out.
    PortStats portStats(int port) const;
    // Which way a port is played: its adapter's name, "own", or empty for a port not handed
    // out.
    QString portRoute(int port) const;
    // KORV_NOTICE_*: what the notice of the port covers; NONE for a port not handed out.
    int setShownNotice(int port, KorvShownCallback callback, void *user);

    int Initialize() override;
    int Shutdown() override;
    int GetPort(int streamType, int a, int b, int c) override;
    int FreePort(int port) override;
    int OpenStream(int port, int mode, int bufferSize, int flag) override;
    int CloseStream(int port) override;
    int OpenFile(int port, const char *path, KorvFileCallback onEvent, void *eventUser,
                 KorvFileCallback onEnd, void *endUser) override;
    int CloseFile(int port) override;
    int Reserved8() override { return 0; }
    int InputData(int port, const void *data, int dataKind, int length) override;
    int ResetSourceBuffer(int port) override;
    int Play(int port, int window, int flag) override;
    int Stop(int port) override;
    int Fast(int port, int *level) override;
    int Slow(int port, int *level) override;
    int Pause(int port, unsigned char pause) override;
    int SetPosition(int port, float position) override;
    float GetPosition(int port) override;
    int OneByOne(int port) override;
    int Reserved19() override { return 0; }
    int Reserved20() override { return 0; }
    int Reserved21() override { return 0; }
    int Reserved22() override { return 0; }
    int Reserved23() override { return 0; }
    int Reserved24() override { return 0; }
    int PlaySound(int port) override;
    int StopSound(int port) override;
    int StartTalkAudio(int port) override;
    int StopTalkAudio(int port) override;
    int Capture(int port, const char *path, int format) override;
    int GetColor(int port, int *brightness, int *contrast, int *saturation, int *hue) override;
    int SetColor(int port, int brightness, int contrast, int saturation, int hue) override;
    int Reserved32() override { return 0; }
    int GetVolume(int port) override;
    int SetVolume(int port, int volume) override;
    int Reserved35() override { return 0; }
    int Reserved36() override { return 0; }
    int SetDisplayRegion(int port, int region, int left, int top, int right, int bottom,
                         unsigned char enable) override;
    int Reserved38() override { return 0; }
    int GetPictureSize(int port, int *width, int *height) override;
    int GetPlayedTime(int port) override;
    int64_t GetPlayedTimeEx(int port) override;
    int GetFileTotalTime(int port) override;
    int Reserved43() override { return 0; }
    int Reserved44() override { return 0; }
    int Reserved45() override { return 0; }
    int Reserved46() override { return 0; }
    int OpenAudioCapture(KorvCaptureCallback callback, int bitsPerSample, int sampleRate,
                         int frameBytes, int reserved, void *user) override;
    int CloseAudioCapture() override;
    int Reserved49() override { return 0; }
    int Reserved50() override { return 0; }
    int Reserved51() override { return 0; }
    int Reserved52() override { return 0; }
    int RegisterDrawCallback(int port, KorvDrawCallback callback, void *user) override;

private:
    // A port is played by the player's own pipeline or through an adapter.
    struct Held
    {
        std::shared_ptr<PlayerPort> own;
        std::shared_ptr<AdapterPort> adapter;
    };

    Held port(int number) const;
    Held talkPort(int number, const Held &held);
    void freeAllPorts();

    std::atomic<bool> m_initialised{false};
    mutable std::mutex m_portsMutex;
    std::array<Held, KORV_MAX_PORTS> m_ports;
    // The one microphone of the workstation.
    std::mutex m_captureMutex;
    AudioCapture m_capture;
};

} // namespace korv
