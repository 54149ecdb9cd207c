/*
 * Serves live view: requests that start, stop, record, capture or draw, and direct calls for
 * sound, colour, picture size and play state. HandleMessage picks a handler, which finds the
 * device and its live channel, acts on the channel and replies with some request fields echoed.
 * Stream data takes another path, from OnDeviceEvent to OnStreamData, which finds the channel by
 * play handle. The two paths meet in m_earlyHeaders, where a stream header waits if it arrives
 * before its channel can be found. The finders return channels with a reference, which callers
 * hold in a LiveRef or pass on.
 */
#include "CRealMonitorProcessor.h"

#include "CDataCenter.h"
#include "CDevice.h"
#include "CMPlay.h"
#include "CRealplayChannel.h"
#include "CoreEngine.h"
#include "EngineRecords.h"
#include "NetBridgeEvents.h"

#include "lumora/TextUtil.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

constexpr int kMainStream = 0;
constexpr int kSubStream = 1;
// Headers that wait for their start call; a failed start leaves its header behind.
constexpr size_t kEarlyHeaderCapacity = 16;

// The live list holds nothing but live channels.
CRealplayChannel *AsLive(CChannel *channel)
{
    // The channel arrives with a reference. One of another kind is released here, because the
    // caller gets null and could not give it back.
    if (channel && channel->Kind() != CHANNEL_KIND_LIVE) {
        channel->Release();
        return nullptr;
    }
    return static_cast<CRealplayChannel *>(channel);
}

CRealplayChannel *LiveOfWindow(CDevice &device, int window)
{
    return AsLive(device.LiveChannels().Find(ChannelMatch::ByWindow(window)));
}

CRealplayChannel *LiveOf(CDevice &device, int channel, int stream)
{
    return AsLive(device.LiveChannels().Find(ChannelMatch::ByChannelStream(channel, stream)));
}

// The folder of a 206 or 208 request. An empty one would name the root of the file system,
// and one that fills the whole field may have been cut by the request's 256 bytes: neither
// is used.
bool FolderOf(const char (&text)[256], char (&folder)[256])
{
    // With a 256-byte field, lengths 1 to 254 pass. A length of 255 is refused even if the path
    // happened to be whole, since the two cases look the same.
    const size_t length = lumora::boundedLength(text, sizeof text);
    if (length == 0 || length >= sizeof text - 1)
        return false;
    lumora::copyText(folder, text);
    return true;
}

// The reply fields every live reply echoes: the channel in `count`, the device id text.
void EchoDevice(Korv_Proto_t &reply, const Korv_Proto_t &request, int channel)
{
    // Replies carry the channel in `count` even where the request had it in `result`, as with
    // recording and snapshots.
    reply.count = channel;
    std::memcpy(reply.text1, request.text1, sizeof reply.text1);
}

} // namespace

CRealMonitorProcessor::CRealMonitorProcessor(CoreEngine &engine)
    : CEngineModule(engine, ENGINE_MODULE_LIVE_VIEW)
{
}

int CRealMonitorProcessor::HandleMessage(EngineMessage &record)
{
    // The device id text is read as at most 255 characters.
    record.proto.text1[255] = '\0';
    // Messages that share a handler are told apart there by proto.id. An id outside this list
    // gives -1 with no reply from here.
    switch (record.proto.id) {
    case LOT_Real_StartPlay:
        return StartPlay(record);
    case LOT_Real_StopPlay:
        return StopPlay(record);
    case LOT_Real_StartRecord:
    case LOT_Real_StopRecord:
        return Record(record);
    case LOT_Real_CapturePicture:
        return CapturePicture(record);
    case LOT_Real_RegisterDraw:
        return RegisterDraw(record);
    case LOT_Real_ShowDisplayRegion:
    case LOT_Real_SetDisplayRegion:
        return DisplayRegion(record);
    default:
        return -1;
    }
}

CDevice *CRealMonitorProcessor::FindDevice(const char *deviceId) const
{
    if (!deviceId || deviceId[0] == '\0')
        return nullptr;
    return Engine().DataCenter()->FindDeviceById(deviceId);
}

CRealplayChannel *CRealMonitorProcessor::FindChannel(const char *deviceId, int channel,
                                                     int stream) const
{
    Ref<CDevice> device(FindDevice(deviceId));
    // The device reference ends with this call; the channel carries its own, which passes to the
    // caller.
    return device && channel >= 0 ? LiveOf(*device, channel, stream) : nullptr;
}

CRealplayChannel *CRealMonitorProcessor::FindChannelByWindow(int window) const
{
    // Window numbers start at 1 here; 0 or less means that no window was given.
    return window > 0 ? AsLive(Engine().DataCenter()->FindLiveChannelByWindow(window))
                      : nullptr;
}

CRealplayChannel *CRealMonitorProcessor::FindMainOrSub(CDevice &device, int channel) const
{
    if (channel < 0)
        return nullptr;
    // The main stream wins when both are open. If channel 3 is open only as a sub stream, the
    // second lookup returns that one.
    if (CRealplayChannel *main = LiveOf(device, channel, kMainStream))
        return main;
    return LiveOf(device, channel, kSubStream);
}

CRealplayChannel *CRealMonitorProcessor::FindSoundChannel(const char *deviceId, int channel,
                                                          int window) const
{
    Ref<CDevice> device(FindDevice(deviceId));
    if (!device)
        return nullptr;
    // A window above 0 decides alone, and the channel number is then ignored. Without a window,
    // the channel's main or sub stream is taken. The device must be known in both cases.
    if (window > 0)
        return LiveOfWindow(*device, window);
    return FindMainOrSub(*device, channel);
}

// The reply of 201 and 203: channel, stream and window of the request.
int CRealMonitorProcessor::PlayReply(const EngineMessage &record, int32_t result)
{
    const Korv_Proto_t &request = record.proto;
    // The reply is laid out differently from the request: the stream moves from `result` to
    // `param1` and the window from `param1` to `param2`. For channel 3, stream 1 and window 7, the
    // reply has count 3, param1 1 and param2 7.
    return Reply(record, result, [&](Korv_Proto_t &r) {
        EchoDevice(r, request, request.count);
        r.param1 = request.result;
        r.param2 = request.param1;
    });
}

int32_t CRealMonitorProcessor::LookUp(const Korv_Proto_t &request, int channel, int stream,
                                      Ref<CDevice> &device, LiveRef *live) const
{
    // The order of the checks decides the error: a missing id or negative channel is an invalid
    // parameter, and only then can something be not found.
    if (request.text1[0] == '\0' || channel < 0)
        return ENGINE_ERR_INVALID_PARAM;
    device.reset(FindDevice(request.text1));
    if (!device)
        return ENGINE_ERR_NOT_FOUND;
    // A null `live` asks for the device alone. StartPlay needs this, since a channel that is not
    // open yet is no error there.
    if (!live)
        return ENGINE_OK;
    live->reset(LiveOf(*device, channel, stream));
    return *live ? ENGINE_OK : ENGINE_ERR_NOT_FOUND;
}

// 201: a window joins the live channel of (device, channel, stream), made on first use.
int CRealMonitorProcessor::StartPlay(const EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const int stream = request.result;
    const int channel = request.count;
    const int window = request.param1;
    Ref<CDevice> device;
    if (const int32_t failed = LookUp(request, channel, stream, device, nullptr))
        return PlayReply(record, failed);
    LiveRef live(LiveOf(*device, channel, stream));
    bool made = false;
    if (!live) {
        auto *fresh = new (std::nothrow)
            CRealplayChannel(Engine(), channel, request.text1, stream,
                             device->Fields().vendorKind);
        if (!fresh)
            return PlayReply(record, ENGINE_ERR_NO_MEMORY);
        // `live` gives back one reference when it ends. A found channel comes with that reference,
        // so a new one has to take it here.
        fresh->AddRef();
        live.reset(fresh);
        // Listed before Open, so that stream data can find the channel as soon as its play handle
        // is stored.
        device->LiveChannels().Append(fresh);
        made = true;
    }
    RealPlayRecord play;
    // The zero fill also supplies the terminator: of an 80-character id, the first 63 are copied
    // and byte 63 stays 0.
    std::memset(&play, 0, sizeof play);
    // At most 63 characters, zero-filled behind them.
    std::memcpy(play.deviceId, request.text1, std::min<size_t>(std::strlen(request.text1), 63));
    play.channel = channel;
    play.window = window;
    play.stream = stream;
    if (live->Open(device->LoginResult(), play, window) != 0) {
        // A channel made by this request must not stay listed without a stream. One that was there
        // before may serve other windows and is kept.
        if (made)
            device->LiveChannels().Remove(live.get());
        return PlayReply(record, ENGINE_ERR_FAILED);
    }
    // The handle is known only after Open, but the header may have arrived on a callback thread
    // before that. A channel that already has a header keeps it, and the parked one is dropped.
    const QByteArray early = TakeEarlyHeader(live->PlayHandle());
    if (!early.isEmpty() && live->Header().isEmpty())
        live->SetHeader(early.constData(), early.size());
    return PlayReply(record, ENGINE_OK);
}

// 203: the window leaves its live channel; the last window ends the channel.
int CRealMonitorProcessor::StopPlay(const EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const int window = request.param1;
    Ref<CDevice> device;
    LiveRef live;
    if (const int32_t failed = LookUp(request, request.count, request.result, device, &live))
        return PlayReply(record, failed);
    // The sound goes before the video that carries it.
    Engine().CloseSoundOfWindow(window);
    // CloseWindow reports how many windows are left. With two windows on one channel, the first
    // stop leaves 1 and the channel stays listed; the second leaves 0 and removes it.
    int remaining = 0;
    if (live->CloseWindow(window, &remaining) != 0)
        return PlayReply(record, ENGINE_ERR_FAILED);
    // `live` still holds its reference, so the channel outlives its removal from the list until
    // this function returns.
    if (remaining == 0)
        device->LiveChannels().Remove(live.get());
    return PlayReply(record, ENGINE_OK);
}

// 206 and 207: recording of an open live channel into ".dav" files.
int CRealMonitorProcessor::Record(const EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const bool start = request.id == LOT_Real_StartRecord;
    // Both messages share this reply, but only a start echoes the folder text.
    const auto reply = [&](int32_t result) {
        return Reply(record, result, [&](Korv_Proto_t &r) {
            EchoDevice(r, request, request.result);
            r.param1 = request.param1;
            if (start)
                std::memcpy(r.text2, request.text2, sizeof r.text2);
        });
    };
    Ref<CDevice> device;
    LiveRef live;
    // These requests carry the channel in `result` and the stream in `param1`, unlike 201 and 203,
    // which use `count` and `result`.
    if (const int32_t failed = LookUp(request, request.result, request.param1, device, &live))
        return reply(failed);
    if (!start) {
        // Stopping a channel that is not recording gets its own error, separate from a recording
        // that failed to close.
        if (!live->IsRecording())
            return reply(ENGINE_ERR_NOT_ACTIVE);
        // A file that was not written whole is no saved recording.
        return reply(live->StopRecord() == 0 ? ENGINE_OK : ENGINE_ERR_FAILED);
    }
    char folder[sizeof request.text2];
    if (!FolderOf(request.text2, folder))
        return reply(-1);
    return reply(live->StartRecord(request.param2, folder));
}

// 208: a snapshot of the channel's picture.
int CRealMonitorProcessor::CapturePicture(const EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const int channel = request.result;
    const int stream = request.count;
    const int window = request.param1;
    const auto reply = [&](int32_t result) {
        return Reply(record, result, [&](Korv_Proto_t &r) {
            EchoDevice(r, request, channel);
            r.param1 = window;
        });
    };
    // Either a device id with a channel or a window is enough to pass this check. The device
    // lookup below still needs the id, so a window without one ends as not found.
    if (!((channel >= 0 && request.text1[0] != '\0') || window > 0))
        return reply(ENGINE_ERR_INVALID_PARAM);
    Ref<CDevice> device(FindDevice(request.text1));
    if (!device)
        return reply(ENGINE_ERR_NOT_FOUND);
    // A window above 0 takes precedence, and the request's channel and stream are then not used
    // for the search.
    LiveRef live(window > 0 ? LiveOfWindow(*device, window) : LiveOf(*device, channel, stream));
    if (!live)
        return reply(ENGINE_ERR_NOT_FOUND);
    char folder[sizeof request.text2];
    if (!FolderOf(request.text2, folder))
        return reply(-1);
    return reply(live->Capture(folder));
}

// 215.
int CRealMonitorProcessor::RegisterDraw(const EngineMessage &record)
{
    const int window = record.proto.param1;
    const auto reply = [&](int32_t result) {
        return Reply(record, result, [&](Korv_Proto_t &r) { r.param1 = window; });
    };
    // The window alone identifies the channel, so no device id is needed. A window without a live
    // channel is reported as an invalid parameter, not as not found.
    LiveRef live(FindChannelByWindow(window));
    if (!live)
        return reply(ENGINE_ERR_INVALID_PARAM);
    return reply(live->RegisterDraw(window));
}

// 218 always shows the region; 219 shows it while `count` is above 0 (digital zoom).
int CRealMonitorProcessor::DisplayRegion(const EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const int window = request.param1;
    const int region = request.param2;
    if (request.text1[0] == '\0' || window <= 0 || region <= 0 || !request.rects)
        return Reply(record, ENGINE_ERR_INVALID_PARAM);
    int rectangle[4];
    // `rects` must point to at least four ints, which are copied before use.
    std::memcpy(rectangle, request.rects, sizeof rectangle);
    // Values 2 and 3 must exceed values 0 and 1 by at least 1: {10, 10, 10, 50} is refused because
    // 10 - 10 is 0.
    if (rectangle[2] - rectangle[0] < 1 || rectangle[3] - rectangle[1] < 1)
        return Reply(record, ENGINE_ERR_INVALID_PARAM);
    Ref<CDevice> device(FindDevice(request.text1));
    LiveRef live(device ? LiveOfWindow(*device, window) : nullptr);
    if (!live)
        return Reply(record, ENGINE_ERR_NOT_FOUND);
    const int enable = request.id == LOT_Real_ShowDisplayRegion ? 1 : (request.count > 0);
    return Reply(record, live->SetDisplayRegion(window, region, rectangle, enable));
}

void CRealMonitorProcessor::OnDeviceEvent(int kind, int, int, void *data, int64_t length)
{
    if (kind != DEVICE_EVENT_REAL_DATA || !data)
        return;
    // `data` must point to a complete StreamDataEvent. The copy avoids any demand on its
    // alignment.
    StreamDataEvent event;
    std::memcpy(&event, data, sizeof event);
    // For this event the `length` argument is passed on as the player's data kind; the byte count
    // is in event.dataLength.
    OnStreamData(event.playHandle, event.subKind, reinterpret_cast<const char *>(event.data),
                 event.dataLength, int(length));
}

void CRealMonitorProcessor::OnStreamData(int playHandle, int dataKind, const char *data,
                                         int length, int playerDataKind)
{
    // Kind 1 is handled as the stream header and kind 2 as the data that follows; other kinds are
    // dropped.
    if (dataKind != 1 && dataKind != 2)
        return;
    LiveRef live(AsLive(Engine().DataCenter()->FindLiveChannelByPlayHandle(playHandle)));
    if (!live) {
        // Only a header is worth keeping for a channel that cannot be found yet. Data for an
        // unknown handle is dropped.
        if (dataKind == 1)
            KeepEarlyHeader(playHandle, data, length);
        return;
    }
    if (dataKind == 1)
        live->SetHeader(data, length);
    else
        live->InputData(data, length, playerDataKind);
}

void CRealMonitorProcessor::KeepEarlyHeader(int playHandle, const char *data, int length)
{
    if (playHandle <= 0 || !data || length <= 0)
        return;
    {
        // The lock ends with this block. TakeEarlyHeader locks the same mutex further down, so
        // holding it any longer would block this thread on itself.
        std::lock_guard<std::mutex> lock(m_earlyMutex);
        // A full store gives up its first entry in container order, which keeps headers of failed
        // starts from piling up.
        if (m_earlyHeaders.size() >= kEarlyHeaderCapacity)
            m_earlyHeaders.erase(m_earlyHeaders.begin());
        // QByteArray copies the bytes, so the header does not depend on the callback's buffer. A
        // second header for the same handle replaces the first.
        m_earlyHeaders[playHandle] = QByteArray(data, length);
    }
    // The start call may have stored the handle meanwhile and looked for its header already.
    LiveRef live(AsLive(Engine().DataCenter()->FindLiveChannelByPlayHandle(playHandle)));
    // Without a channel the header stays parked, and StartPlay takes it once Open has returned.
    if (!live)
        return;
    // StartPlay may have taken the header in the meantime; an empty result then means there is
    // nothing left to do.
    const QByteArray header = TakeEarlyHeader(playHandle);
    if (!header.isEmpty())
        live->SetHeader(header.constData(), header.size());
}

QByteArray CRealMonitorProcessor::TakeEarlyHeader(int playHandle)
{
    // Finding and erasing happen under one lock, so when StartPlay and KeepEarlyHeader both ask,
    // just one of them gets the header.
    std::lock_guard<std::mutex> lock(m_earlyMutex);
    const auto found = m_earlyHeaders.find(playHandle);
    if (found == m_earlyHeaders.end())
        return QByteArray();
    QByteArray header = found->second;
    m_earlyHeaders.erase(found);
    return header;
}

// Direct operations.

int CRealMonitorProcessor::OpenSound(const char *deviceId, int *channel, int window,
                                     int *stream)
{
    if (!channel || !stream)
        return -1;
    // `*channel` is read here as the wanted channel and afterwards overwritten with the one found.
    // Without a window this may be the sub stream, which `*stream` then tells the caller.
    LiveRef live(FindSoundChannel(deviceId, *channel, window));
    if (!live)
        return -1;
    *channel = live->Channel();
    *stream = live->Stream();
    // Both outputs are already set at this point, even if switching the sound on fails.
    return live->SoundOn(window);
}

int CRealMonitorProcessor::CloseSound(const char *deviceId, int channel, int window)
{
    LiveRef live(FindSoundChannel(deviceId, channel, window));
    return live ? live->SoundOff(window) : -1;
}

int CRealMonitorProcessor::HasLiveChannel(const char *deviceId, int channel, int window)
{
    LiveRef live(FindSoundChannel(deviceId, channel, window));
    // The channel is only looked up; its reference ends with the return and nothing about it
    // changes.
    return live ? 0 : -1;
}

int CRealMonitorProcessor::SetVolume(const char *deviceId, int channel, int window, int percent)
{
    LiveRef live(FindSoundChannel(deviceId, channel, window));
    // `play` is declared after `live`, so the player is released before the channel it came from.
    // A channel without a sound player gives -1.
    Ref<CMPlay> play(live ? live->SoundPlayer() : nullptr);
    return play ? play->SetVolume(percent) : -1;
}

int CRealMonitorProcessor::GetVolume(const char *deviceId, int channel, int window,
                                     int *percent)
{
    if (!percent)
        return -1;
    LiveRef live(FindSoundChannel(deviceId, channel, window));
    Ref<CMPlay> play(live ? live->SoundPlayer() : nullptr);
    // Without a player the caller's percent is left unchanged.
    if (!play)
        return -1;
    *percent = play->GetVolume();
    return 0;
}

int CRealMonitorProcessor::GetVideoSize(int window, int *valid, int *width, int *height)
{
    LiveRef live(FindChannelByWindow(window));
    // This asks for the player of this very window, not the sound player or the channel's lowest
    // one.
    Ref<CMPlay> play(live ? live->PlayerOf(window) : nullptr);
    if (!play)
        return -1;
    return play->GetPictureSize(valid, width, height);
}

int CRealMonitorProcessor::GetStreamFlux(int window, const char *deviceId, int channel,
                                         int *stream, int *rate)
{
    if (!stream || !rate)
        return -1;
    // `*stream` is an input when no window is given, where it selects the stream to look for. With
    // a window it is only written.
    LiveRef live(window > 0 ? FindChannelByWindow(window)
                            : FindChannel(deviceId, channel, *stream));
    if (!live)
        return -1;
    *stream = live->Stream();
    *rate = live->FluxRate();
    return 0;
}

int CRealMonitorProcessor::GetPlayState(int window, int *playing, int *stream)
{
    if (!playing || !stream)
        return -1;
    LiveRef live(FindChannelByWindow(window));
    // A window without a live channel gives -1 and leaves both outputs alone, so `*playing` is
    // never set to 0 here.
    if (!live)
        return -1;
    *playing = 1;
    *stream = live->Stream();
    return 0;
}

int CRealMonitorProcessor::SetVideoColor(const char *deviceId, int channel, int brightness,
                                         int contrast, int saturation, int hue)
{
    Ref<CDevice> device(FindDevice(deviceId));
    // No stream is given, so the main stream's picture is adjusted if it is open, otherwise that
    // of the sub stream.
    LiveRef live(device ? FindMainOrSub(*device, channel) : nullptr);
    Ref<CMPlay> play(live ? live->LowestPlayer() : nullptr);
    return play ? play->SetColor(brightness, contrast, saturation, hue) : -1;
}

int CRealMonitorProcessor::GetVideoColor(const char *deviceId, int channel, int *brightness,
                                         int *contrast, int *saturation, int *hue)
{
    Ref<CDevice> device(FindDevice(deviceId));
    // The same search as in SetVideoColor, so the values are read from the player that a set would
    // change as long as the open channels stay the same.
    LiveRef live(device ? FindMainOrSub(*device, channel) : nullptr);
    Ref<CMPlay> play(live ? live->LowestPlayer() : nullptr);
    return play ? play->GetColor(brightness, contrast, saturation, hue) : -1;
}

} // namespace engine
