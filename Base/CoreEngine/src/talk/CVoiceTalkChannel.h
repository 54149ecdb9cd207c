#pragma once

#include "CChannel.h"
#include "CRecordFile.h"
#include "ITalkAudioTarget.h"

#include <atomic>
#include <mutex>

namespace engine {

class CMPlay;
class CoreEngine;

// How the microphone is captured for a device.
struct TalkAudioParameters
{
    int bitsPerSample = 0;
    int sampleRate = 0;
    int frameBytes = 0;
};

// One running voice talk with a channel of a device, kept in the device's talk list: the
// device's audio is played through a talk port and may be recorded to ".dav" files, the
// operator's microphone is captured by the same port and sent to the device. The worker runs
// the recording's split check from creation to destruction.
class CVoiceTalkChannel : public CChannel
{
public:
    CVoiceTalkChannel(CoreEngine &engine, int channel, const char *deviceId, int vendorKind);
    ~CVoiceTalkChannel() override;

    static TalkAudioParameters AudioParametersOf(int vendorKind, int encoding);

    // The process has one microphone: one talk holds it from its start to its stop, and a
    // start while it is taken fails.
    static bool MicrophoneTaken();

    // 0 or -1; a start that fails after the transport talk started stops it again.
    int Start(int loginHandle, int channel, int encoding, int vendorKind, void *sequence);
    // 0 or -1; a transport that refuses the stop leaves the talk handle.
    int Stop(void *sequence);
    // The device's audio, from the transport's thread.
    int InputData(const char *data, int length);
    // One captured microphone frame, from the player's capture thread.
    int SendAudio(const char *data, int length);
    int StartRecord(int minutes, const char *folder);
    int StopRecord();

    int TalkHandle() const override { return m_talkHandle.load(); }
    bool IsTalking() const { return m_talking.load() != 0; }
    bool IsRecording() const override { return m_record.IsRecording(); }
    QByteArray RecordingPath() const { return m_record.CurrentPath(); }

protected:
    void running() override;
    lumora::Due NextPass() const override { return m_record.NextSplit(); }

private:
    // What the talk port hands captured frames to. The port holds references on it, not on
    // the channel; the channel detaches it before it goes, so no frame reaches a channel
    // being destroyed.
    class MicrophoneRelay final : public ITalkAudioTarget
    {
    public:
        explicit MicrophoneRelay(CVoiceTalkChannel *channel) : m_channel(channel) {}
        int SendTalkAudio(const char *data, int length) override;
        void Detach();

    protected:
        void running() override {}

    private:
        std::mutex m_mutex;
        CVoiceTalkChannel *m_channel;
    };

    // Closes capture and the talk port, drops the player and frees the microphone.
    void CloseTalkPort();

    CoreEngine &m_engine;
    MicrophoneRelay *m_relay;
    std::atomic<int> m_loginHandle{0};
    std::atomic<int> m_encoding{0};
    std::atomic<int> m_talkHandle{0};
    std::atomic<int> m_talking{0};
    bool m_holdsMicrophone = false;
    TalkAudioParameters m_audio;
    // Guards the player pointer; InputData uses the player with a reference held.
    mutable std::mutex m_playerMutex;
    CMPlay *m_player = nullptr;
    CRecordFile m_record;
};

} // namespace engine
