/*
 * Drives one port of the media player library by its number: an open takes a port, opens a stream,
 * talk stream or file on it and starts play, and the other calls then act on that port. The three
 * closes share ClosePort, which stops play, closes the source and gives the port back. With no
 * port held, or with the engine's player gone, calls return a fallback value instead of reaching
 * the player. The state is atomic because the player's callbacks come in on its own threads, where
 * the static handlers turn the user pointer back into this object or the engine.
 */
#include "CMPlay.h"

#include "CoreEngine.h"
#include "EngineProto.h"
#include "ITalkAudioTarget.h"
#include "IKorvMPlayer.h"

#include "lumora/Clock.h"

#include <QtGlobal>

namespace engine {

namespace {

// The player reports success by a nonzero answer.
int Result(int answer)
{
    return answer != 0 ? 0 : -1;
}

constexpr int kTalkMode = 2;
constexpr int kTalkBufferBytes = 1048576;

} // namespace

CMPlay::CMPlay(CoreEngine *engine, int vendorKind)
    : m_engine(engine), m_streamType(StreamTypeOf(vendorKind))
{
}

// Forgets the port, but gives back the talk channel's reference a capture still held (the
// engine's stop takes the player library away before the last talks are released).
CMPlay::~CMPlay()
{
    // The exchange hands the pointer to one caller only, so the reference is released once.
    if (ITalkAudioTarget *held = m_talk.exchange(nullptr))
        held->Release();
}

int CMPlay::StreamTypeOf(int vendorKind)
{
    switch (vendorKind) {
    case VENDOR_DAHUA:
        return 1;
    case VENDOR_HIK:
        return 2;
    case VENDOR_XM:
        return 11;
    case VENDOR_TVT:
        return 17;
    case VENDOR_LG:
        return 25;
    // An unlisted kind gets type 3. The constructor fixes the type, so each reopened port keeps
    // it.
    default:
        return 3;
    }
}

IKorvMPlayer *CMPlay::Player() const
{
    return m_engine ? m_engine->Player() : nullptr;
}

bool CMPlay::TakePort()
{
    IKorvMPlayer *player = Player();
    if (!player)
        return false;
    const int port = player->GetPort(m_streamType, 0, 0, 0);
    // A refused take leaves m_port as it was, since the number is stored only after this check.
    if (port < 0)
        return false;
    m_port.store(port);
    return true;
}

void CMPlay::GiveBack()
{
    // The number is forgotten before it is freed, so HasPort already fails on other threads when
    // the player may hand the port out again. A second call finds -1 and frees nothing.
    const int port = m_port.exchange(-1);
    IKorvMPlayer *player = Player();
    if (port >= 0 && player)
        player->FreePort(port);
}

int CMPlay::OpenStream(int window, int mode, int bufferSize, int flag)
{
    m_window.store(window);
    if (!TakePort())
        return -1;
    IKorvMPlayer *player = Player();
    const int port = m_port.load();
    if (player->OpenStream(port, mode, bufferSize, flag) == 0) {
        GiveBack();
        return -2;
    }
    // The stream is open by now, so a failed start has to close it before the port goes back.
    if (player->Play(port, window, 0) == 0) {
        player->CloseStream(port);
        GiveBack();
        return -3;
    }
    // Only a played-back stream has an owner that waits for its pictures.
    if (mode == KORV_STREAM_PLAYBACK)
        m_notice.store(m_engine->SetShownNotice(port, &CMPlay::OnShown, this));
    return 0;
}

// Once the stream has opened the result is 0; the answers of Play and StartTalkAudio do not change
// it. Window 0 means nothing is rendered.
int CMPlay::OpenTalkStream()
{
    m_window.store(0);
    if (!TakePort())
        return -1;
    IKorvMPlayer *player = Player();
    const int port = m_port.load();
    if (player->OpenStream(port, kTalkMode, kTalkBufferBytes, 0) == 0) {
        GiveBack();
        return -1;
    }
    player->Play(port, 0, 0);
    player->StartTalkAudio(port);
    return 0;
}

int CMPlay::OpenFile(int window, const char *path)
{
    m_window.store(window);
    if (!path || !TakePort())
        return -1;
    IKorvMPlayer *player = Player();
    const int port = m_port.load();
    // The user pointer for both file callbacks is the engine, not this object, so they can run
    // without touching a CMPlay.
    if (player->OpenFile(port, path, &CMPlay::OnFileEvent, m_engine, &CMPlay::OnFileEnd,
                         m_engine) == 0) {
        player->CloseStream(port);
        GiveBack();
        return -1;
    }
    // A file that opened but cannot be shown is no open file.
    if (player->Play(port, window, 0) == 0) {
        player->CloseFile(port);
        GiveBack();
        return -1;
    }
    return 0;
}

int CMPlay::InputData(const char *data, int length, int dataKind)
{
    if (!HasPort() || !data || length <= 0)
        return -1;
    // The player takes the kind before the length, the reverse of this method's order. Both are
    // ints, so the compiler would not notice a swap.
    return Result(Player()->InputData(m_port.load(), data, dataKind, length));
}

int CMPlay::ResetSourceBuffer()
{
    if (!HasPort())
        return -1;
    return Result(Player()->ResetSourceBuffer(m_port.load()));
}

// Stop, the close of the kind opened (after the talk audio for a talk port), give back.
int CMPlay::ClosePort(int (IKorvMPlayer::*close)(int), bool talk)
{
    if (!HasPort()) {
        // Without a player only the port number is left to forget.
        m_port.store(-1);
        return -1;
    }
    IKorvMPlayer *player = Player();
    const int port = m_port.load();
    // Only a stream that registered a notice has a nonzero value here. The registration holds a
    // pointer to this object, so it is withdrawn before the port is closed and freed.
    if (m_notice.exchange(0) != 0)
        m_engine->SetShownNotice(port, nullptr, nullptr);
    player->Stop(port);
    if (talk)
        player->StopTalkAudio(port);
    (player->*close)(port);
    // The port goes back last, because the stop and close calls above still need to own its
    // number.
    GiveBack();
    return 0;
}

int CMPlay::CloseStream()
{
    return ClosePort(&IKorvMPlayer::CloseStream, false);
}

int CMPlay::CloseFile()
{
    return ClosePort(&IKorvMPlayer::CloseFile, false);
}

int CMPlay::CloseTalkStream()
{
    return ClosePort(&IKorvMPlayer::CloseStream, true);
}

int CMPlay::Capture(const char *path)
{
    if (!HasPort() || !path)
        return -1;
    return Result(Player()->Capture(m_port.load(), path, KORV_CAPTURE_BMP));
}

int CMPlay::SoundOn()
{
    if (!HasPort())
        return -1;
    return Result(Player()->PlaySound(m_port.load()));
}

int CMPlay::SoundOff()
{
    if (!HasPort())
        return -1;
    return Result(Player()->StopSound(m_port.load()));
}

int CMPlay::GetVolume()
{
    if (!HasPort())
        return 0;
    // The volume is read from the low 16 bits, where 65535 is 100 percent. The fraction is cut, so
    // 32767 gives 49.
    const int volume = Player()->GetVolume(m_port.load()) & 0xFFFF;
    return int(volume / 65535.0 * 100);
}

int CMPlay::SetVolume(int percent)
{
    if (!HasPort())
        return 0;
    // Scales to the player's range: 100 becomes 65535, and 50 becomes 32767 with the fraction cut.
    const int volume = int(percent / 100.0f * 65535);
    return Player()->SetVolume(m_port.load(), volume) != 0 ? 0 : 1;
}

int CMPlay::Fast()
{
    // The level runs from -4 to 4 with 0 as normal speed, and at the top the player is not asked.
    if (!HasPort() || m_level.load() >= 4)
        return -1;
    int level = m_level.load();
    // The player gets a local copy to update, so a refusal leaves m_level unchanged.
    if (Player()->Fast(m_port.load(), &level) == 0)
        return -1;
    m_level.store(level);
    return 0;
}

int CMPlay::Slow()
{
    if (!HasPort() || m_level.load() <= -4)
        return -1;
    int level = m_level.load();
    if (Player()->Slow(m_port.load(), &level) == 0)
        return -1;
    m_level.store(level);
    return 0;
}

int CMPlay::Normal()
{
    if (!HasPort())
        return -1;
    // Normal speed comes from playing again into the stored window, not from stepping the level
    // back. The level returns to 0 whatever the player answers.
    const int answer = Player()->Play(m_port.load(), m_window.load(), 0);
    m_level.store(0);
    return Result(answer);
}

int CMPlay::Step()
{
    if (!HasPort())
        return -1;
    Player()->Pause(m_port.load(), 0);
    // Only the answer of the single step is reported, not that of the Pause call before it.
    return Result(Player()->OneByOne(m_port.load()));
}

int CMPlay::Pause(int flag)
{
    if (!HasPort())
        return -1;
    // Only the low byte of the flag reaches the player, so 256 would arrive as 0.
    Player()->Pause(m_port.load(), static_cast<unsigned char>(flag & 0xFF));
    return 0;
}

int CMPlay::GetFrameRate()
{
    if (!HasPort())
        return -1;
    static const int kRates[9] = {1, 3, 6, 12, 25, 50, 75, 100, 125};
    const int level = m_level.load();
    // The player writes the level through Fast and Slow, so it is checked before it becomes an
    // index. Level -4 reads entry 0 (1), level 0 entry 4 (25), level 4 entry 8 (125).
    if (level < -4 || level > 4)
        return 25;
    return kRates[level + 4];
}

bool CMPlay::SetPosition(float position)
{
    if (!HasPort())
        return false;
    return Player()->SetPosition(m_port.load(), position) != 0;
}

float CMPlay::GetPosition()
{
    if (!HasPort())
        return -1.0f;
    return Player()->GetPosition(m_port.load());
}

int CMPlay::GetPlayedTime()
{
    if (!HasPort())
        return -1;
    return Player()->GetPlayedTime(m_port.load());
}

int CMPlay::GetTotalTime()
{
    if (!HasPort())
        return -1;
    return Player()->GetFileTotalTime(m_port.load());
}

int64_t CMPlay::GetPlayTime()
{
    // No port gives 0 here, while GetPlayedTime and GetTotalTime give -1.
    if (!HasPort())
        return 0;
    return Player()->GetPlayedTimeEx(m_port.load());
}

int CMPlay::GetColor(int *brightness, int *contrast, int *saturation, int *hue)
{
    if (!HasPort() || !brightness || !contrast || !saturation || !hue)
        return -1;
    *brightness = *contrast = *saturation = *hue = 0;
    // The outputs are zeroed first, so a value the player does not write reads as 0.
    Player()->GetColor(m_port.load(), brightness, contrast, saturation, hue);
    return 0;
}

int CMPlay::SetColor(int brightness, int contrast, int saturation, int hue)
{
    if (!HasPort())
        return -1;
    // Maps percent to a scale of 128 and cuts the fraction: 50 becomes 64, 100 becomes 128.
    auto scale = [](int percent) { return int(percent / 100.0 * 128 + 0.01); };
    Player()->SetColor(m_port.load(), scale(brightness), scale(contrast), scale(saturation),
                       scale(hue));
    return 0;
}

int CMPlay::GetPictureSize(int *valid, int *width, int *height)
{
    if (!HasPort() || !valid || !width || !height)
        return -1;
    int w = 0;
    int h = 0;
    Player()->GetPictureSize(m_port.load(), &w, &h);
    // Until the player knows a real size the call fails and leaves all three outputs untouched, so
    // callers go by the result and not by *valid.
    if (w <= 0 || h <= 0)
        return -1;
    *valid = 1;
    *width = w;
    *height = h;
    return 0;
}

// The unnamed arguments are ignored: the region applies to the port, which is already bound to its
// window.
int CMPlay::SetDisplayRegion(int, int region, const int rectangle[4], int enable, int, int)
{
    if (!HasPort() || !rectangle)
        return -1;
    Player()->SetDisplayRegion(m_port.load(), region, rectangle[0], rectangle[1], rectangle[2],
                               rectangle[3], static_cast<unsigned char>(enable));
    return 0;
}

int CMPlay::RegisterDraw()
{
    if (!HasPort())
        return -1;
    Player()->RegisterDrawCallback(m_port.load(), &CMPlay::OnDraw, this);
    return 0;
}

int CMPlay::OpenAudioCapture(int bits, int sampleRate, int frameBytes, ITalkAudioTarget *talk)
{
    if (!HasPort() || !talk)
        return -1;
    // The reference is taken and the target published before capture opens, so the first captured
    // block already finds it. A target left from an earlier capture is released once replaced.
    talk->AddRef();
    ITalkAudioTarget *previous = m_talk.exchange(talk);
    if (previous)
        previous->Release();
    if (Player()->OpenAudioCapture(&CMPlay::OnAudioCaptured, bits, sampleRate, frameBytes, 0,
                                   this) == 0) {
        // Capture did not open, so the reference taken above is given back.
        if (ITalkAudioTarget *held = m_talk.exchange(nullptr))
            held->Release();
        return -1;
    }
    return 0;
}

int CMPlay::CloseAudioCapture()
{
    if (!HasPort())
        return -1;
    // Capture is closed before the target is released, because OnAudioCaptured uses the target
    // without a reference of its own.
    const int answer = Player()->CloseAudioCapture();
    if (ITalkAudioTarget *held = m_talk.exchange(nullptr))
        held->Release();
    return Result(answer);
}

int CMPlay::CheckPort(int value) const
{
    return HasPort() ? value : -1;
}

void CMPlay::OnDraw(int, intptr_t deviceContext, void *user)
{
    qDebug("----cmplay---fpnDrawFunc----%lld", static_cast<long long>(deviceContext));
    auto *self = static_cast<CMPlay *>(user);
    if (!self)
        return;
    // Keeps the object alive until the engine has finished drawing, even if an owner lets go
    // meanwhile.
    self->AddRef();
    if (self->HasPort() && self->m_engine)
        self->m_engine->OnDraw(self->m_window.load(), deviceContext);
    self->Release();
}

lumora::Due NextLookOf(int notice)
{
    // A port played through an adapter tells only of pictures its window paints: without a
    // window that paints, it is still looked at this often.
    constexpr int64_t unpaintedLookMs = 10;
    switch (notice) {
    case KORV_NOTICE_SHOWN:
        return lumora::Due::never();
    case KORV_NOTICE_PAINTED:
        // At a monotonic time of 5000 ms the next look is due at 5010.
        return lumora::Due::atMonotonicMs(lumora::clock().monotonicMs() + unpaintedLookMs);
    default:
        return lumora::Due::now();
    }
}

void CMPlay::SetShownListener(std::function<void()> listener)
{
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    m_listener = std::move(listener);
}

void CMPlay::OnShown(int, void *user)
{
    auto *self = static_cast<CMPlay *>(user);
    if (!self)
        return;
    // The listener runs under this lock, so it must not call SetShownListener itself: the mutex is
    // not recursive and the thread would block on itself.
    std::lock_guard<std::mutex> lock(self->m_listenerMutex);
    if (self->m_listener)
        self->m_listener();
}

void CMPlay::OnAudioCaptured(const char *data, int length, void *user)
{
    auto *self = static_cast<CMPlay *>(user);
    if (!self)
        return;
    ITalkAudioTarget *talk = self->m_talk.load();
    // With no capture target set, the block is dropped.
    if (talk)
        talk->SendTalkAudio(data, length);
}

void CMPlay::OnFileEvent(int port, void *user)
{
    // OpenFile passed the engine as user; the port number is what tells it which file is meant.
    auto *engine = static_cast<CoreEngine *>(user);
    if (engine && port >= 0)
        engine->OnLocalFileEvent(port);
}

void CMPlay::OnFileEnd(int port, void *user)
{
    auto *engine = static_cast<CoreEngine *>(user);
    if (engine && port >= 0)
        engine->OnLocalFileEnd(port);
}

} // namespace engine
