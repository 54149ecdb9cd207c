/*
 * Runs one voice talk in both directions. Start claims the process's microphone, starts the
 * transport talk and opens the player's talk port with capture; Stop and the destructor undo this.
 * Device audio enters through InputData and goes to the player and the recording, while captured
 * frames come through the relay to SendAudio and the transport. These calls come on different
 * threads, so the player pointer is shared under a mutex and the talk handle is atomic.
 */
#include "CVoiceTalkChannel.h"

#include "CMPlay.h"
#include "CoreEngine.h"
#include "INetBridge.h"

#include <new>
#include <utility>

namespace engine {

namespace {

// Shared by all talks; m_holdsMicrophone tells which channel set it, so only that one clears it.
std::atomic<bool> g_microphoneClaimed{false};

} // namespace

CVoiceTalkChannel::CVoiceTalkChannel(CoreEngine &engine, int channel, const char *deviceId,
                                     int vendorKind)
    : CChannel(CHANNEL_KIND_TALK, channel, deviceId, 0, vendorKind),
      m_engine(engine),
      m_relay(new MicrophoneRelay(this)),
      m_record(CRecordFile::Talk, vendorKind)
{
    m_relay->AddRef();
    StartWorker();
}

CVoiceTalkChannel::~CVoiceTalkChannel()
{
    // First, so that no split check runs while the recording and the port are closed below.
    StopWorker();
    // A device that logs out releases its talks without stopping them.
    if (m_talkHandle.load() > 0)
        Stop(nullptr);
    // Stop returns early without a talk handle, and a recording may run without one.
    m_record.Stop();
    CloseTalkPort();
    // Waits for a frame being sent; a port that still holds the relay gets -1 from it afterwards.
    m_relay->Detach();
    m_relay->Release();
}

// The vendor gives the defaults and the encoding then overrides them. VENDOR_DAHUA with encoding 4
// ends at 16 bits, 8000 Hz and 320 bytes, with encoding 1 at 8 bits, 8000 Hz and 1024 bytes.
TalkAudioParameters CVoiceTalkChannel::AudioParametersOf(int vendorKind, int encoding)
{
    TalkAudioParameters audio;
    switch (vendorKind) {
    case VENDOR_TQ:
    case VENDOR_XM:
        audio = {16, 8000, 640};
        break;
    case VENDOR_DAHUA:
    case VENDOR_TVT:
        audio = {16, 8000, 1024};
        break;
    case VENDOR_HIK:
        audio = {16, 16000, 1280};
        break;
    default:
        audio = {0, 0, 1024};
        break;
    }
    if ((vendorKind == VENDOR_DAHUA || vendorKind == VENDOR_TVT)
        && (encoding == 1 || encoding == 2))
        audio.bitsPerSample = 8, audio.sampleRate = 8000;
    if (vendorKind == VENDOR_DAHUA) {
        switch (encoding) {
        case 1: case 2: audio.frameBytes = 1024; break;
        case 3: case 5: audio.frameBytes = 640; break;
        case 4: case 6: audio.frameBytes = 320; break;
        default: break;
        }
    }
    return audio;
}

bool CVoiceTalkChannel::MicrophoneTaken()
{
    return g_microphoneClaimed.load();
}

void CVoiceTalkChannel::CloseTalkPort()
{
    CMPlay *player = nullptr;
    {
        // Swapping under the lock gives the pointer to one caller only. Closing then runs without
        // the lock, and a player in use by InputData lives on through that call's own reference.
        std::lock_guard<std::mutex> lock(m_playerMutex);
        std::swap(player, m_player);
    }
    if (player) {
        // After the engine's stop the player library is gone, and its ports with it.
        if (m_engine.Player()) {
            player->CloseAudioCapture();
            player->CloseTalkStream();
        }
        player->Release();
    }
    if (m_holdsMicrophone) {
        m_holdsMicrophone = false;
        g_microphoneClaimed.store(false);
    }
}

int CVoiceTalkChannel::Start(int loginHandle, int channel, int encoding, int vendorKind,
                             void *sequence)
{
    if (encoding < 0 || vendorKind < 0 || channel != Channel() || m_talkHandle.load() > 0)
        return -1;
    // The exchange lets one of several simultaneous starts win; the others fail before the
    // transport is touched.
    bool expected = false;
    if (!m_holdsMicrophone && !g_microphoneClaimed.compare_exchange_strong(expected, true))
        return -1;
    m_holdsMicrophone = true;
    m_loginHandle = loginHandle;
    m_encoding = encoding;
    m_audio = AudioParametersOf(vendorKind, encoding);

    INetBridge *bridge = m_engine.Bridge();
    const int handle = bridge ? bridge->StartTalk(loginHandle, channel, sequence) : -1;
    // A handle of 0 could never be stopped or sent to.
    if (handle <= 0) {
        CloseTalkPort();
        return -1;
    }
    // Set before capture opens: SendAudio refuses frames without a handle, and the Stop below
    // needs it to end the transport talk.
    m_talkHandle = handle;

    CMPlay *player = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_playerMutex);
        if (!m_player) {
            m_player = new (std::nothrow) CMPlay(&m_engine, vendorKind);
            if (m_player)
                m_player->AddRef();
        }
        player = m_player;
    }
    if (!player || player->OpenTalkStream() != 0
        || player->OpenAudioCapture(m_audio.bitsPerSample, m_audio.sampleRate,
                                    m_audio.frameBytes, m_relay)
               != 0) {
        Stop(sequence);
        return -1;
    }
    m_talking = 1;
    return 0;
}

int CVoiceTalkChannel::Stop(void *sequence)
{
    const int handle = m_talkHandle.load();
    if (handle <= 0)
        return -1;
    m_record.Stop();
    CloseTalkPort();
    INetBridge *bridge = m_engine.Bridge();
    int ownSequence = 0;
    if (!bridge || bridge->StopTalk(handle, sequence ? sequence : &ownSequence) < 0)
        return -1;
    // Cleared only once the transport has accepted, so a refused stop can be repeated, although
    // recording and port are closed by then.
    m_talkHandle = 0;
    m_talking = 0;
    return 0;
}

int CVoiceTalkChannel::InputData(const char *data, int length)
{
    if (!data || length <= 0)
        return -1;
    CMPlay *player = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_playerMutex);
        // The reference is taken under the lock, so CloseTalkPort on another thread cannot free
        // the player during the call.
        player = m_player;
        if (player)
            player->AddRef();
    }
    if (player) {
        player->InputData(data, length, 0);
        player->Release();
    }
    m_record.Write(data, length);
    return 0;
}

int CVoiceTalkChannel::SendAudio(const char *data, int length)
{
    const int handle = m_talkHandle.load();
    INetBridge *bridge = m_engine.Bridge();
    if (handle < 1 || !bridge || !data || length <= 0)
        return -1;
    int sequence = 0;
    return bridge->SendTalkData(handle, &sequence, const_cast<char *>(data), length);
}

int CVoiceTalkChannel::StartRecord(int minutes, const char *folder)
{
    if (!folder || folder[0] == '\0' || minutes < 0)
        return -1;
    const int result = m_record.Start(folder, minutes, DeviceId(), Channel());
    // The worker sleeps until the recording's next split, which a new recording changes, so it has
    // to ask again.
    WakeWorker();
    return result;
}

int CVoiceTalkChannel::StopRecord()
{
    return m_record.Stop();
}

void CVoiceTalkChannel::running()
{
    m_record.CheckSplit();
}

int CVoiceTalkChannel::MicrophoneRelay::SendTalkAudio(const char *data, int length)
{
    // Held during the send, which is what makes Detach wait for it.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channel ? m_channel->SendAudio(data, length) : -1;
}

void CVoiceTalkChannel::MicrophoneRelay::Detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channel = nullptr;
}

} // namespace engine
