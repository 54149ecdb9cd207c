/*
 * Answers the playback requests of the program: record queries, playing by file or time, saving,
 * downloads, display regions, snapshots and local files. HandleMessage picks a handler by message
 * id; the handler finds a channel by window or by device, channel and stream, runs the operation
 * on it and sends the outcome through Reply. Transport blocks and positions come in through
 * OnDeviceEvent, which passes them to the channel holding the play handle. Stream headers that
 * arrive before the handle is bound wait in a parked list, which OnDeviceEvent and BindHandle
 * share under one mutex. The direct operations at the end skip messages and return their result at
 * once.
 */
#include "CPlaybackProcessor.h"

#include "CDataCenter.h"
#include "CDevice.h"
#include "CPlayFileChannel.h"
#include "CPlaybackChannel.h"
#include "CoreEngine.h"
#include "EngineRecords.h"
#include "NetBridgeEvents.h"

#include "lumora/TextUtil.h"

#include <QDebug>

#include <cstring>
#include <new>
#include <vector>

namespace engine {

namespace {

// Keeps the low 32 bits and reads them as signed: 0x100000002 gives 2, and 0xffffffff gives -1.
// The high half is dropped without notice, so it suits values known to fit 32 bits.
int32_t LowHalf(int64_t value)
{
    return int32_t(uint32_t(uint64_t(value) & 0xffffffffu));
}

// The look-ups hand over a counted reference. A channel of another class gives it back here and
// the caller sees null; otherwise the reference passes on to the caller, who must release it or
// put it in a Ref.
CPlaybackChannel *AsPlayback(CChannel *channel)
{
    auto *playback = dynamic_cast<CPlaybackChannel *>(channel);
    if (channel && !playback)
        channel->Release();
    return playback;
}

// Same ownership rule as AsPlayback: a non-null result carries a reference that the caller has to
// give back.
CPlayFileChannel *AsLocalFile(CChannel *channel)
{
    auto *file = dynamic_cast<CPlayFileChannel *>(channel);
    if (channel && !file)
        channel->Release();
    return file;
}

// Takes the record that the request carries as raw bytes in text3.
RecordAttribute RecordOf(const Korv_Proto_t &request)
{
    RecordAttribute record;
    // The copy below reads sizeof(RecordAttribute) bytes out of text3, so a record that outgrew
    // the field must stop the build rather than read past it.
    static_assert(sizeof(RecordAttribute) <= sizeof(request.text3), "record fits text3");
    // Copied instead of cast, because a character buffer promises no alignment for the record's
    // wider fields.
    std::memcpy(&record, request.text3, sizeof record);
    // The bytes come from the sender, so both texts get a terminator before anyone reads them as C
    // strings. A text that fills its field loses its last character.
    record.fileName[sizeof record.fileName - 1] = '\0';
    record.text[sizeof record.text - 1] = '\0';
    return record;
}

// A rectangle with area: right beyond left and bottom beyond top.
bool UsableRectangle(const int32_t *rectangle)
{
    // The order is left, top, right, bottom. {0, 0, 1, 1} passes with one pixel each way, while
    // {10, 10, 10, 20} fails because its width is 0. Null fails first, before any element is read.
    return rectangle && rectangle[2] - rectangle[0] >= 1 && rectangle[3] - rectangle[1] >= 1;
}

} // namespace

CPlaybackProcessor::CPlaybackProcessor(CoreEngine &engine)
    : CEngineModule(engine, ENGINE_MODULE_PLAYBACK)
{
}

// Channels are halted here but not removed from their lists, so they may still be found
// afterwards.
int CPlaybackProcessor::OnStop()
{
    CPlaybackChannel::HaltAll(Engine());
    return 0;
}

// An unknown id returns -1 and sends no reply. The handlers return 0 even when they refuse a
// request, since their outcome travels in the reply's code.
int CPlaybackProcessor::HandleMessage(EngineMessage &record)
{
    // Has to come before the dispatch: the handlers copy the message and then test, compare and
    // copy its texts as C strings.
    ForceTextsTerminated(record.proto);
    switch (record.proto.id) {
    case LOT_PlayBack_QueryRecord: return QueryRecord(record);
    case LOT_PlayBack_CloseQuery: return CloseQuery(record);
    case LOT_PlayBack_StartByTime: return StartByTime(record);
    case LOT_PlayBack_Pause: return Pause(record);
    case LOT_PlayBack_Stop: return StopPlayback(record);
    case LOT_PlayBack_Sync: return SyncPlayback(record);
    case LOT_PlayBack_StartRecord: return StartRecord(record);
    case LOT_PlayBack_StopRecord: return StopRecord(record);
    case LOT_PlayBack_StartDownload: return StartDownload(record);
    case LOT_PlayBack_StopDownload: return StopDownload(record);
    case LOT_PlayBack_ShowDisplayRegion: return DisplayRegion(record, true);
    case LOT_PlayBack_SetDisplayRegion: return DisplayRegion(record, false);
    case LOT_PlayBack_CapturePicture: return Capture(record);
    default: return -1;
    }
}

// Look-ups.

CPlaybackChannel *CPlaybackProcessor::FindPlaybackByWindow(int window) const
{
    // The result is a raw pointer that owns a reference, so callers wrap it in a Ref straight
    // away.
    return AsPlayback(Engine().DataCenter()->FindPlaybackChannelByWindow(window));
}

CPlayFileChannel *CPlaybackProcessor::FindLocalFileByWindow(int window) const
{
    return AsLocalFile(Engine().DataCenter()->FindLocalFileChannelByWindow(window));
}

// Playbacks and downloads of a device are listed apart, so the same channel and stream can be
// found in one list and be absent from the other. The flag picks the list.
CPlaybackChannel *CPlaybackProcessor::FindChannelOf(CDevice &device, int channel, int stream,
                                                    bool download) const
{
    CRefList<CChannel> &list = download ? device.DownloadChannels() : device.PlaybackChannels();
    return AsPlayback(list.Find(ChannelMatch::ByChannelStream(channel, stream)));
}

// Finds the playback a request means, by window or by device. The error is written only when null
// is returned, so callers must look at the pointer first.
CPlaybackChannel *CPlaybackProcessor::SelectChannel(const Korv_Proto_t &request, int stream,
                                                    int32_t *error)
{
    // A window takes precedence, and there is no falling back: with param1 = 5 and nothing playing
    // in window 5 the answer is not found, even if text1 and result name a listed channel.
    if (request.param1 > 0) {
        CPlaybackChannel *found = FindPlaybackByWindow(request.param1);
        if (!found)
            *error = ENGINE_ERR_NOT_FOUND;
        return found;
    }
    if (request.result < 0 || request.text1[0] == '\0') {
        *error = ENGINE_ERR_INVALID_PARAM;
        return nullptr;
    }
    // The device reference ends with this function. The channel found through it stays valid
    // because it carries a reference of its own.
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(request.text1));
    CPlaybackChannel *found = device ? FindChannelOf(*device, request.result, stream, false)
                                     : nullptr;
    if (!found)
        *error = ENGINE_ERR_NOT_FOUND;
    return found;
}

// 501: pages of at most 100 records, then an end reply with none.
int CPlaybackProcessor::QueryRecord(EngineMessage &record)
{
    const Korv_Proto_t request = record.proto;
    const int channel = request.count;
    // The stream number is the low half of param3; the whole param3 is still echoed in the
    // replies, so the sender gets back what it sent.
    const int stream = LowHalf(request.param3);
    // Fills what page replies and the end reply have in common, so the receiver can match them all
    // to the query by channel, range, param3 and texts.
    auto echo = [&](Korv_Proto_t &reply) {
        reply.count = channel;
        reply.param1 = request.param1;
        reply.param2 = request.param2;
        reply.param3 = request.param3;
        lumora::copyText(reply.text1, request.text1);
        lumora::copyText(reply.text2, request.text2);
    };
    auto refuse = [&](int32_t code) {
        Reply(record, code, [&](Korv_Proto_t &reply) {
            reply.count = channel;
            reply.param3 = request.param3;
            lumora::copyText(reply.text1, request.text1);
        });
        return 0;
    };
    if (channel < 0 || request.text1[0] == '\0')
        return refuse(ENGINE_ERR_INVALID_PARAM);
    // One sequence variable serves the whole query; its address goes to the request for each
    // further page too.
    uint32_t sequence = Engine().NextRequestSequence();
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(request.text1));
    if (!device)
        return refuse(ENGINE_ERR_NOT_FOUND);
    if (!device->IsLoggedIn())
        return refuse(ENGINE_ERR_NOT_ONLINE);
    // A listed channel is used again, so a repeated query adds its pages to those already kept
    // there.
    Ref<CPlaybackChannel> playback(FindChannelOf(*device, channel, stream, false));
    if (!playback) {
        auto *made = new (std::nothrow)
            CPlaybackChannel(Engine(), CHANNEL_KIND_PLAYBACK, request.text1, channel, stream,
                             device->Fields().vendorKind);
        if (!made)
            return refuse(ENGINE_ERR_NO_MEMORY);
        // The channel is listed before the query runs and stays listed if the query fails, so a
        // later query, start or close can find it.
        device->PlaybackChannels().Append(made);
        // The local Ref gives a reference back when the handler ends. This one is for it, apart
        // from the list's hold on the channel.
        made->AddRef();
        playback.reset(made);
    }
    std::vector<RecordAttribute> page;
    // The vector throws where the other allocations here return null, so the exception is turned
    // into the same kind of refusal.
    try {
        page.resize(CPlaybackChannel::kPageRecords);
    } catch (const std::bad_alloc &) {
        return refuse(ENGINE_ERR_NO_MEMORY);
    }
    RecordQueryCond cond;
    std::memset(&cond, 0, sizeof cond);
    lumora::copyText(cond.deviceId, request.text1);
    cond.channel = channel;
    // The request's result packs two values: 0x00020005 gives resultLow 5 and recordType 2. The
    // unsigned casts keep the shift from dragging a sign bit down.
    cond.resultLow = int32_t(uint32_t(request.result) & 0xffffu);
    cond.recordType = int32_t(uint32_t(request.result) >> 16);
    cond.startTime = request.param1;
    cond.stopTime = request.param2;
    lumora::copyText(cond.cardText, request.text2);
    const int loginHandle = device->LoginResult();

    // Cleared before each page request, so that fields the query leaves alone do not show records
    // of the page before.
    std::memset(page.data(), 0, page.size() * sizeof(RecordAttribute));
    int found = playback->QueryRecords(loginHandle, &cond, page.data(), stream, &sequence);
    // For the first page, nothing found (0) and a failed query (-1) get the same error reply. A
    // range without records is therefore not answered with an empty success.
    if (found <= 0)
        return refuse(ENGINE_ERR_FAILED);
    // 250 records go out as pages of 100, 100 and 50, then the end reply. With exactly 100 the
    // full page leads to one more query, unless the next start already reaches the end of the
    // range. The loop relies on found never exceeding the page size.
    for (;;) {
        // The receiver gets a pointer to this array, not to the working page, which is overwritten
        // in the next round.
        auto *answer = new (std::nothrow) RecordAttribute[size_t(found)];
        // Pages already sent stay valid in this case, since the channel holds them; the receiver
        // then gets an error in place of the end reply.
        if (!answer)
            return refuse(ENGINE_ERR_NO_MEMORY);
        std::memset(answer, 0, size_t(found) * sizeof(RecordAttribute));
        // Copied field by field with bounded texts. Whatever is not named here stays zero from the
        // memset, mode among them, so a receiver that plays a record has to set its mode itself.
        for (int i = 0; i < found; ++i) {
            const RecordAttribute &from = page[size_t(i)];
            RecordAttribute &to = answer[i];
            to.kind = from.kind;
            to.recordType = from.recordType;
            to.startTime = from.startTime;
            to.stopTime = from.stopTime;
            lumora::copyText(to.fileName, sizeof to.fileName, from.fileName);
            to.fileValue = from.fileValue;
            lumora::copyText(to.text, sizeof to.text, from.text);
        }
        // The page lives with the channel until the query is closed.
        playback->AddPage(answer);
        // AddPage has run by now, so the array already has an owner when its address leaves in the
        // reply. The receiver must not free it, nor read it after the query is closed.
        Reply(record, ENGINE_OK, [&](Korv_Proto_t &reply) {
            echo(reply);
            reply.rects = answer;
            reply.param4 = found;
        });
        // A page that is not full is the last one, which saves a query that would find nothing.
        if (found < CPlaybackChannel::kPageRecords)
            break;
        // The next page starts one past the stop of the last record: a stop of 5000 gives 5001.
        // This relies on records coming in time order; the last one would otherwise not mark how
        // far the page reached.
        const int64_t next = page[size_t(found - 1)].stopTime + 1;
        // Ends when the range is used up: with a range stop of 6000, a last record stopping at
        // 5999 gives 6000 and no further query. A stop time of -1 or less cannot serve as a next
        // start and ends it too.
        if (next <= 0 || next >= cond.stopTime)
            break;
        std::memset(page.data(), 0, page.size() * sizeof(RecordAttribute));
        cond.startTime = next;
        found = playback->QueryRecords(loginHandle, &cond, page.data(), stream, &sequence);
        // Past the first page a failure ends the list just as an empty page does; the receiver
        // keeps what it has and still gets the end reply with ENGINE_OK.
        if (found <= 0)
            break;
    }
    Reply(record, ENGINE_OK, echo);
    return 0;
}

// 502: stops the channel, frees its pages and removes it.
int CPlaybackProcessor::CloseQuery(EngineMessage &record)
{
    const Korv_Proto_t request = record.proto;
    auto reply = [&](int32_t code) {
        Reply(record, code, [&](Korv_Proto_t &out) {
            out.count = request.result;
            out.param1 = request.param1;
            lumora::copyText(out.text1, request.text1);
        });
        return 0;
    };
    if (request.result < 0 || request.text1[0] == '\0')
        return reply(ENGINE_ERR_INVALID_PARAM);
    uint32_t sequence = Engine().NextRequestSequence();
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(request.text1));
    if (!device)
        return reply(ENGINE_ERR_NOT_FOUND);
    // Here the channel number is in result and the stream in param1, unlike the query, which
    // carries them in count and param3.
    Ref<CPlaybackChannel> playback(
        FindChannelOf(*device, request.result, request.param1, false));
    if (!playback)
        return reply(ENGINE_ERR_NOT_FOUND);
    // Sound goes first, while the channel still holds its player: PlayerWindow answers 0 once the
    // port is gone, and the sound's window could no longer be named.
    Engine().CloseSoundOfWindow(playback->PlayerWindow());
    // Frees the page arrays, so pointers handed out in earlier query replies end here.
    playback->Close(&sequence);
    // Removal comes after Close, and the local Ref keeps the object alive until the handler
    // returns.
    device->PlaybackChannels().Remove(playback.get());
    return reply(ENGINE_OK);
}

// 503: mode 1 plays the file of the query channel, mode 2 a time range.
int CPlaybackProcessor::StartByTime(EngineMessage &record)
{
    const Korv_Proto_t request = record.proto;
    const int channel = request.result;
    const int window = request.param1;
    const int stream = request.param2;
    auto reply = [&](int32_t code) {
        Reply(record, code, [&](Korv_Proto_t &out) {
            out.count = channel;
            out.param1 = window;
            out.param2 = stream;
            lumora::copyText(out.text1, request.text1);
        });
        return 0;
    };
    if (channel < 0 || request.text1[0] == '\0' || window <= 0)
        return reply(ENGINE_ERR_INVALID_PARAM);
    uint32_t sequence = Engine().NextRequestSequence();
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(request.text1));
    if (!device)
        return reply(ENGINE_ERR_NOT_FOUND);
    // A running download of the same channel and stream refuses the playback. The temporary Ref
    // gives the found reference back as soon as the condition is decided.
    if (Ref<CPlaybackChannel>(FindChannelOf(*device, channel, stream, true)))
        return reply(ENGINE_ERR_INVALID_PARAM);
    const RecordAttribute attribute = RecordOf(request);
    // The rectangle is optional; without one the channel gets four zeros.
    int rectangle[4] = {};
    if (request.rects)
        std::memcpy(rectangle, request.rects, sizeof rectangle);
    Ref<CPlaybackChannel> playback(FindChannelOf(*device, channel, stream, false));
    int started;
    // Playing by file needs the channel that an earlier query listed, so its absence is an error.
    // Playing by time needs no query before it and makes the channel when there is none.
    if (attribute.mode == 1) {
        if (!playback)
            return reply(ENGINE_ERR_INVALID_PARAM);
        started = playback->StartByFile(device->LoginResult(), window, &attribute, rectangle,
                                        &sequence);
    } else if (attribute.mode == 2) {
        if (!playback) {
            auto *made = new (std::nothrow)
                CPlaybackChannel(Engine(), CHANNEL_KIND_PLAYBACK, request.text1, channel, stream,
                                 device->Fields().vendorKind);
            if (!made)
                return reply(ENGINE_ERR_NO_MEMORY);
            // Listed before the start, and it stays listed if the start fails; a second try then
            // finds this channel instead of making another.
            device->PlaybackChannels().Append(made);
            made->AddRef();
            playback.reset(made);
        }
        started = playback->StartByTime(device->LoginResult(), window, &attribute, rectangle,
                                        &sequence);
    } else {
        return reply(-1);
    }
    // Whatever non-zero value the start gave, the program sees one failure code.
    return reply(started == 0 ? ENGINE_OK : ENGINE_ERR_FAILED);
}

// 504: pause or resume; the transport's answer.
int CPlaybackProcessor::Pause(EngineMessage &record)
{
    const Korv_Proto_t request = record.proto;
    auto reply = [&](int32_t code) {
        Reply(record, code, [&](Korv_Proto_t &out) {
            out.count = request.result;
            out.param1 = request.param1;
            out.param2 = request.param2;
            lumora::copyText(out.text1, request.text1);
        });
        return 0;
    };
    int32_t error = 0;
    Ref<CPlaybackChannel> playback(SelectChannel(request, request.param2, &error));
    if (!playback)
        return reply(error);
    uint32_t sequence = Engine().NextRequestSequence();
    const int result = playback->TogglePause(&sequence);
    // Zero and positive answers pass through unchanged; negative ones become ENGINE_ERR_FAILED.
    return reply(result >= 0 ? result : ENGINE_ERR_FAILED);
}

// 505: stops the playback; the channel stays listed.
int CPlaybackProcessor::StopPlayback(EngineMessage &record)
{
    const Korv_Proto_t request = record.proto;
    int32_t error = 0;
    Ref<CPlaybackChannel> playback(SelectChannel(request, request.param2, &error));
    // Read before Stop, because both the sound and the reply need the window, and PlayerWindow
    // gives 0 after the port is released.
    const int window = playback ? playback->PlayerWindow() : 0;
    int result = error;
    if (playback) {
        Engine().CloseSoundOfWindow(window);
        uint32_t sequence = Engine().NextRequestSequence();
        result = playback->Stop(&sequence) == 0 ? ENGINE_OK : ENGINE_ERR_FAILED;
    }
    // On success the reply names the channel itself, so a sender that knew just the window learns
    // device, channel and stream. On failure there may be no channel, so the request's own values
    // go back. ENGINE_OK is reached only with a channel found, which makes the pointer good in
    // that branch.
    Reply(record, result, [&](Korv_Proto_t &out) {
        if (result == ENGINE_OK) {
            out.count = playback->Channel();
            out.param1 = window;
            out.param2 = playback->Stream();
            lumora::copyText(out.text1, playback->DeviceId());
        } else {
            out.count = request.result;
            out.param1 = request.param1;
            out.param2 = request.param2;
            lumora::copyText(out.text1, request.text1);
        }
    });
    return 0;
}

// 506: one window to a moment; the transport's seek answer.
int CPlaybackProcessor::SyncPlayback(EngineMessage &record)
{
    const Korv_Proto_t request = record.proto;
    auto reply = [&](int32_t code) {
        Reply(record, code, [&](Korv_Proto_t &out) {
            out.count = request.result;
            out.param1 = request.param1;
            out.param3 = request.param3;
            lumora::copyText(out.text1, request.text1);
        });
        return 0;
    };
    int32_t error = 0;
    // param2 holds the moment to seek to, so the stream travels in the low half of param3 here,
    // not in param2 as for pause and stop.
    Ref<CPlaybackChannel> playback(SelectChannel(request, LowHalf(request.param3), &error));
    if (!playback)
        return reply(error);
    uint32_t sequence = Engine().NextRequestSequence();
    const int result = playback->Seek(&sequence, request.param2);
    return reply(result >= 0 ? result : ENGINE_ERR_FAILED);
}

// 508: save the played stream in segments of param2 minutes.
int CPlaybackProcessor::StartRecord(EngineMessage &record)
{
    const Korv_Proto_t request = record.proto;
    // The reply differs by outcome: success carries the request's result as count, failure carries
    // the window in param1. A receiver must look at the code before reading either.
    auto reply = [&](int32_t code, bool success) {
        Reply(record, code, [&](Korv_Proto_t &out) {
            if (success)
                out.count = request.result;
            else
                out.param1 = request.param1;
            lumora::copyText(out.text1, request.text1);
        });
        return 0;
    };
    if (request.param1 <= 0)
        return reply(ENGINE_ERR_INVALID_PARAM, false);
    Ref<CPlaybackChannel> playback(FindPlaybackByWindow(request.param1));
    if (!playback)
        return reply(ENGINE_ERR_NOT_FOUND, false);
    // text1 is the target directory in this request, not a device id.
    const int result = playback->StartSave(request.param2, request.text1);
    // A failure code of StartSave goes out as it is, while StopRecord folds its failures into
    // ENGINE_ERR_FAILED.
    return reply(result, result == 0);
}

// 509: the last segment gets its trailer and its ".dav" name.
int CPlaybackProcessor::StopRecord(EngineMessage &record)
{
    const Korv_Proto_t request = record.proto;
    auto reply = [&](int32_t code) {
        Reply(record, code, [&](Korv_Proto_t &out) {
            if (code == ENGINE_OK) {
                out.count = request.result;
                lumora::copyText(out.text1, request.text1);
            } else {
                out.param1 = request.param1;
            }
        });
        return 0;
    };
    if (request.param1 <= 0)
        return reply(ENGINE_ERR_INVALID_PARAM);
    Ref<CPlaybackChannel> playback(FindPlaybackByWindow(request.param1));
    if (!playback)
        return reply(ENGINE_ERR_NOT_FOUND);
    return reply(playback->StopSave() == 0 ? ENGINE_OK : ENGINE_ERR_FAILED);
}

// 510: one file of a time range; its progress comes as 512.
int CPlaybackProcessor::StartDownload(EngineMessage &record)
{
    const Korv_Proto_t request = record.proto;
    const int channel = request.count;
    const int stream = request.param1;
    auto reply = [&](int32_t code, const char *path) {
        Reply(record, code, [&](Korv_Proto_t &out) {
            out.count = channel;
            out.param1 = stream;
            lumora::copyText(out.text1, request.text1);
            lumora::copyText(out.text2, path);
            // The record goes back byte for byte, which gives the sender the same range it later
            // has to name to stop this download.
            std::memcpy(out.text3, request.text3, sizeof out.text3);
        });
        return 0;
    };
    if (channel < 0 || request.text1[0] == '\0' || request.text2[0] == '\0')
        return reply(ENGINE_ERR_INVALID_PARAM, request.text2);
    uint32_t sequence = Engine().NextRequestSequence();
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(request.text1));
    if (!device)
        return reply(ENGINE_ERR_NOT_FOUND, request.text2);
    const RecordAttribute attribute = RecordOf(request);
    // Downloads go by time range, so a record with another mode is refused with -1 before a
    // channel is made.
    if (attribute.mode != 2)
        return reply(-1, request.text2);
    // One download at a time per channel and stream, since StopDownload looks it up by these two
    // numbers.
    if (Ref<CPlaybackChannel>(FindChannelOf(*device, channel, stream, true)))
        return reply(ENGINE_ERR_FAILED, "");
    auto *made = new (std::nothrow) CPlaybackChannel(
        Engine(), CHANNEL_KIND_DOWNLOAD, request.text1, channel, stream,
        device->Fields().vendorKind);
    if (!made)
        return reply(ENGINE_ERR_NO_MEMORY, "");
    // The local Ref gives this reference back on the way out, including when the start below fails
    // and the channel was never listed.
    made->AddRef();
    Ref<CPlaybackChannel> download(made);
    // The stream's first blocks may come before the channel is listed under its handle.
    StreamOpenGate::Opening opening(Engine().StreamGate());
    if (download->StartDownload(device->LoginResult(), request.text2, &attribute, &sequence)
        != 0)
        return reply(ENGINE_ERR_FAILED, "");
    // Listed only after the start succeeded, so a failed download leaves nothing to remove and
    // does not block the next try.
    device->DownloadChannels().Append(made);
    // Claimed after Append: by the time the gate is told the handle, a look-up by that handle can
    // find the channel.
    opening.Claim(StreamOpenGate::Playback, download->PlayHandle());
    // The byte array is held in a local so that its characters stay valid while the reply is
    // filled.
    const QByteArray path = download->DownloadPath();
    return reply(ENGINE_OK, path.constData());
}

// 511: the download of (channel, stream) whose range the record names.
int CPlaybackProcessor::StopDownload(EngineMessage &record)
{
    const Korv_Proto_t request = record.proto;
    auto reply = [&](int32_t code) {
        Reply(record, code, [&](Korv_Proto_t &out) {
            out.count = request.count;
            out.param1 = request.param1;
            lumora::copyText(out.text1, request.text1);
            std::memcpy(out.text3, request.text3, sizeof out.text3);
        });
        return 0;
    };
    if (request.result < 0 || request.count < 0 || request.text1[0] == '\0')
        return reply(ENGINE_ERR_INVALID_PARAM);
    uint32_t sequence = Engine().NextRequestSequence();
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(request.text1));
    if (!device)
        return reply(ENGINE_ERR_NOT_FOUND);
    Ref<CPlaybackChannel> download(FindChannelOf(*device, request.count, request.param1, true));
    const RecordAttribute attribute = RecordOf(request);
    // Both times must match, not just channel and stream. A late stop for 1000 to 2000 thus cannot
    // end a newer download of 3000 to 4000 on the same stream.
    if (!download || download->StartTime() != attribute.startTime
        || download->StopTime() != attribute.stopTime)
        return reply(ENGINE_ERR_INVALID_PARAM);
    // Asked before the stop, because afterwards it no longer tells whether a file was being
    // written.
    const bool downloading = download->IsDownloading();
    const int result = download->StopDownload(&sequence);
    // The channel leaves the list even when the stop reports a failure, so a new download of this
    // stream can be started.
    device->DownloadChannels().Remove(download.get());
    // A file that was not written whole is no saved download.
    return reply(result != 0 && downloading ? ENGINE_ERR_FAILED : result);
}

// 514, 515: no reply on success.
int CPlaybackProcessor::DisplayRegion(EngineMessage &record, bool show)
{
    const Korv_Proto_t request = record.proto;
    auto refuse = [&](int32_t code) {
        Reply(record, code, [&](Korv_Proto_t &out) {
            out.count = request.count;
            out.rects = request.rects;
            out.param1 = request.param1;
            out.param2 = request.result;
            lumora::copyText(out.text1, request.text1);
        });
        return 0;
    };
    const auto *rectangle = static_cast<const int32_t *>(request.rects);
    // param1 is the window and param2 the region number, and both must be above 0. The rectangle
    // is tested before it is copied below, so a null pointer never reaches memcpy.
    if (request.text1[0] == '\0' || request.param1 <= 0 || request.param2 <= 0
        || !UsableRectangle(rectangle))
        return refuse(ENGINE_ERR_INVALID_PARAM);
    int rect[4];
    std::memcpy(rect, rectangle, sizeof rect);
    // Showing always enables the region. Setting takes it from count: 2 gives 1, while 0 or a
    // negative count gives 0 and switches it off.
    const int enable = show ? 1 : (request.count > 0 ? 1 : 0);
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(request.text1));
    // Looks among the playbacks of the named device alone. An unknown device is no error yet: the
    // pointer stays null and the window is tried as a local file next.
    Ref<CPlaybackChannel> playback(
        device ? AsPlayback(device->PlaybackChannels().Find(
                     ChannelMatch::ByPlayerWindow(request.param1)))
               : nullptr);
    int result;
    if (playback) {
        result = playback->SetRegion(request.param1, request.param2, rect, enable,
                                     LowHalf(request.param3), LowHalf(request.param4));
    } else {
        Ref<CPlayFileChannel> file(FindLocalFileByWindow(request.param1));
        if (!file)
            return refuse(ENGINE_ERR_NOT_FOUND);
        result = file->SetRegion(request.param1, request.param2, rect, enable);
    }
    // A region the player could not take is said, not kept quiet.
    return result == 0 ? 0 : refuse(ENGINE_ERR_FAILED);
}

// 517: a snapshot of a playback window, or of a local-file window named after the request.
int CPlaybackProcessor::Capture(EngineMessage &record)
{
    const Korv_Proto_t request = record.proto;
    auto reply = [&](int32_t code) {
        Reply(record, code, [&](Korv_Proto_t &out) {
            out.count = request.result;
            out.param1 = request.param1;
            out.param2 = request.param2;
            lumora::copyText(out.text1, request.text1);
            lumora::copyText(out.text2, request.text2);
        });
        return 0;
    };
    if (request.param1 > 0) {
        // A playback of the window is tried before a local file, the reverse of the order
        // OnPlayerOf uses for sound.
        if (Ref<CPlaybackChannel> playback{FindPlaybackByWindow(request.param1)})
            return reply(playback->Snapshot(request.text2));
        Ref<CPlayFileChannel> file(FindLocalFileByWindow(request.param1));
        if (!file)
            return reply(ENGINE_ERR_NOT_FOUND);
        // The name must be set before Snapshot, which uses it for the picture it writes.
        file->SetSnapshotName(request.text1, request.result);
        return reply(file->Snapshot(request.text2));
    }
    int32_t error = 0;
    // param1 is 0 or less at this point, so SelectChannel goes by device id, channel and stream.
    Ref<CPlaybackChannel> playback(SelectChannel(request, request.param2, &error));
    if (!playback)
        return reply(error);
    return reply(playback->Snapshot(request.text2));
}

// Transport events.

void CPlaybackProcessor::OnDeviceEvent(int kind, int, int, void *data, int64_t)
{
    if (!data)
        return;
    CDataCenter *center = Engine().DataCenter();
    if (kind == DEVICE_EVENT_PLAYBACK_DATA) {
        StreamDataEvent event;
        // The event is copied out of the untyped pointer, which leaves its alignment open and
        // keeps the fields steady for the rest of the call.
        std::memcpy(&event, data, sizeof event);
        if (!event.data || event.dataLength <= 0)
            return;
        const char *bytes = reinterpret_cast<const char *>(event.data);
        Ref<CPlaybackChannel> playback;
        {
            // The look-up and the parking form one step against BindHandle. Without the shared
            // lock, BindHandle could search the list after the look-up here had failed but before
            // the header was parked, and the channel would never get its header.
            std::lock_guard<std::mutex> lock(m_parkMutex);
            playback.reset(
                AsPlayback(center->FindPlaybackOrDownloadChannelByPlayHandle(event.playHandle)));
            if (!playback) {
                // Only headers (subKind 1) are kept for a handle nobody holds yet; data blocks for
                // it are dropped.
                if (event.subKind == 1 && event.playHandle > 0) {
                    // A newer header replaces an older one of the same handle, so the list has at
                    // most one per handle. The step back after a removal keeps the scan complete:
                    // with index 2 removed, the next entry moves to 2 and is looked at next.
                    for (int i = 0; i < m_parked.size(); ++i) {
                        if (m_parked[i].first == event.playHandle)
                            m_parked.removeAt(i--);
                    }
                    // The list is bounded. When full, the oldest header gives way, so handles that
                    // are never bound cannot make it grow.
                    if (m_parked.size() >= kParkedHeaders)
                        m_parked.removeFirst();
                    // This QByteArray constructor copies the bytes, so the header outlives the
                    // transport's buffer.
                    m_parked.append({event.playHandle, QByteArray(bytes, event.dataLength)});
                }
                return;
            }
        }
        // Delivered outside the lock, so a slow channel does not hold up BindHandle; the Ref keeps
        // the channel alive meanwhile. Other sub-kinds are ignored.
        if (event.subKind == 1)
            playback->OnStreamHeader(bytes, event.dataLength);
        else if (event.subKind == 2)
            playback->OnStreamData(bytes, event.dataLength);
        return;
    }
    if (kind != DEVICE_EVENT_PLAYBACK_POS)
        return;
    StreamPositionEvent event;
    std::memcpy(&event, data, sizeof event);
    // Downloads are looked up first, because their positions become progress messages, while a
    // playback's position matters only at its end.
    if (Ref<CPlaybackChannel> download{
            AsPlayback(center->FindDownloadChannelByPlayHandle(event.playHandle))}) {
        // A broken-off download is no complete one: no more reports come, and its file is
        // finished by the stop as far as it got.
        if (event.position == STREAM_POSITION_BROKEN) {
            qWarning("----CPlaybackProcessor---- the download of %s channel %d broke off",
                     download->DeviceId(), download->Channel());
            return;
        }
        // Repeated positions are swallowed: after 40, reports of 40, 40 and 41 raise a single
        // message, for 41.
        if (!download->TakeDownloadPosition(event.position))
            return;
        // No progress is raised for a device that is no longer listed.
        if (!Ref<CDevice>(center->FindDeviceById(download->DeviceId())))
            return;
        EngineMessage progress{};
        CoreEngine::MakeReply(progress, LOT_PlayBack_DownloadProgress, 0, event.position,
                              ENGINE_MODULE_APPLICATION, ENGINE_MODULE_PLAYBACK, 0);
        progress.proto.count = download->Channel();
        // The times are cut to 32 bits to fit the message fields.
        progress.proto.param1 = LowHalf(download->StartTime());
        progress.proto.param2 = LowHalf(download->StopTime());
        // Reads 64 bytes whatever the length of the id, so DeviceId must point at a buffer at
        // least that large; the line after makes sure the text ends.
        std::memcpy(progress.proto.text1, download->DeviceId(), 64);
        progress.proto.text1[63] = '\0';
        lumora::copyText(progress.proto.text2, download->DownloadPath().constData());
        Engine().SendReply(progress);
        return;
    }
    // For a playback, positions other than 100 and the broken mark change nothing.
    Ref<CPlaybackChannel> playback(
        AsPlayback(center->FindPlaybackOrDownloadChannelByPlayHandle(event.playHandle)));
    if (playback && event.position == STREAM_POSITION_BROKEN)
        qWarning("----CPlaybackProcessor---- the playback of window %d broke off",
                 playback->PlayerWindow());
    // A playback that broke off ends as one that reached its end: once what came is shown.
    if (playback && (event.position == 100 || event.position == STREAM_POSITION_BROKEN))
        playback->MarkEnd();
}

// Gives a channel the handle of its started stream. A header parked for that handle is delivered
// first and the handle set after it, all under the park lock: data blocks find the channel by
// handle, so they cannot overtake the header. OnStreamHeader runs inside the lock and must not
// lead back to code that takes it, as the mutex is not recursive.
void CPlaybackProcessor::BindHandle(CPlaybackChannel &channel, int handle)
{
    std::lock_guard<std::mutex> lock(m_parkMutex);
    for (int i = 0; i < m_parked.size(); ++i) {
        if (m_parked[i].first == handle) {
            // takeAt removes the entry as it hands it out, so a later stream with the same handle
            // number cannot get this old header.
            const QByteArray header = m_parked.takeAt(i).second;
            channel.OnStreamHeader(header.constData(), header.size());
            break;
        }
    }
    channel.SetHandle(handle);
}

// Direct operations on playback windows. Sound and volume try the window's local file first.

template <class Operation>
int CPlaybackProcessor::OnPlayerOf(int window, Operation operation) const
{
    // Returns -1 for a bad window or one with no channel. Since the operation may meet either
    // channel class, callers pass a generic lambda, and both classes need the method it calls.
    if (window <= 0)
        return -1;
    if (Ref<CPlayFileChannel> file{FindLocalFileByWindow(window)})
        return operation(*file);
    Ref<CPlaybackChannel> playback(FindPlaybackByWindow(window));
    return playback ? operation(*playback) : -1;
}

// Runs the operation on the window's playback and never looks at local files. The Ref holds the
// channel for the length of the call, so a removal elsewhere cannot destroy it midway.
template <class Operation>
int CPlaybackProcessor::OnPlayback(int window, Operation operation) const
{
    Ref<CPlaybackChannel> playback(FindPlaybackByWindow(window));
    return playback ? operation(*playback) : -1;
}

// The fallback value takes the operation's own return type, which lets one helper serve int, bool
// and float methods. A caller picks a fallback that means failure for its type: -1, false or
// -1.0f.
template <class Operation>
auto CPlaybackProcessor::OnLocalFile(
    int window, Operation operation,
    decltype(operation(std::declval<CPlayFileChannel &>())) missing) const -> decltype(missing)
{
    Ref<CPlayFileChannel> file(FindLocalFileByWindow(window));
    return file ? operation(*file) : missing;
}

int CPlaybackProcessor::OpenSound(int window)
{
    return OnPlayerOf(window, [](auto &channel) { return channel.OpenSound(); });
}

int CPlaybackProcessor::CloseSound(int window)
{
    return OnPlayerOf(window, [](auto &channel) { return channel.CloseSound(); });
}

int CPlaybackProcessor::SetVolume(int window, int percent)
{
    return OnPlayerOf(window, [&](auto &channel) { return channel.SetVolume(percent); });
}

int CPlaybackProcessor::GetVolume(int window, int *percent)
{
    return OnPlayerOf(window, [&](auto &channel) { return channel.GetVolume(percent); });
}

// Tells which kind of channel answers for the window's sound, with local files first, as in
// OnPlayerOf. For a local file only kind is written, so the caller must not read the device id or
// channel when it is 3.
int CPlaybackProcessor::GetSoundOwner(int window, int *kind, char *deviceId, int *channel)
{
    if (window <= 0 || !kind || !deviceId || !channel)
        return -1;
    if (Ref<CPlayFileChannel>(FindLocalFileByWindow(window))) {
        *kind = 3;
        return 0;
    }
    Ref<CPlaybackChannel> playback(FindPlaybackByWindow(window));
    if (!playback)
        return -1;
    *kind = 2;
    // Writes a full 64 bytes, so the caller's buffer must be at least that large.
    std::memcpy(deviceId, playback->DeviceId(), 64);
    *channel = playback->Channel();
    return 0;
}

int CPlaybackProcessor::GetVideoSize(int window, int *kind, int *width, int *height)
{
    return OnPlayback(window,
                      [&](CPlaybackChannel &c) { return c.GetVideoSize(kind, width, height); });
}

int CPlaybackProcessor::GetStreamFlux(int window, int *, int *flux)
{
    if (!flux)
        return -1;
    // The comma expression stores the rate and then yields 0 as the result. When the window has no
    // playback, flux is left as it was.
    return OnPlayback(window, [&](CPlaybackChannel &c) { return *flux = c.FluxRate(), 0; });
}

int CPlaybackProcessor::PlaybackFast(int window)
{
    return OnPlayback(window, [](CPlaybackChannel &c) { return c.Fast(); });
}

int CPlaybackProcessor::PlaybackSlow(int window)
{
    return OnPlayback(window, [](CPlaybackChannel &c) { return c.Slow(); });
}

int CPlaybackProcessor::PlaybackNormal(int window)
{
    return OnPlayback(window, [](CPlaybackChannel &c) { return c.Normal(); });
}

int CPlaybackProcessor::PlaybackStep(int window, int direction)
{
    return OnPlayback(window, [=](CPlaybackChannel &c) { return c.Step(direction); });
}

int CPlaybackProcessor::GetPlaybackFrameRate(int window)
{
    return OnPlayback(window, [](CPlaybackChannel &c) { return c.GetFrameRate(); });
}

int CPlaybackProcessor::GetPlayState(int kind, int window, int *playing, int *paused,
                                     int *stepping, int *frameRate, int *soundOn, int *stream)
{
    if (window <= 0 || !playing || !paused || !stepping || !frameRate || !soundOn)
        return -1;
    // Kind 1 asks a playback and needs the stream pointer as well; kind 2 asks a local file, which
    // has no stream, so that pointer may be null and is not written.
    if (kind == 1) {
        Ref<CPlaybackChannel> playback(FindPlaybackByWindow(window));
        if (!playback || !stream)
            return -1;
        return playback->GetPlayState(playing, paused, stepping, frameRate, soundOn, stream);
    }
    if (kind == 2) {
        Ref<CPlayFileChannel> file(FindLocalFileByWindow(window));
        return file ? file->GetPlayState(playing, paused, stepping, frameRate, soundOn) : -1;
    }
    return -1;
}

// Local files.

int CPlaybackProcessor::OpenLocalFile(int fileType, const char *path, int window)
{
    if (!path || window <= 0)
        return -1;
    CDataCenter *center = Engine().DataCenter();
    // A window holds one local file; the old one must be closed before another can be opened in
    // it.
    if (Ref<CPlayFileChannel>(FindLocalFileByWindow(window)))
        return -1;
    auto *file = new (std::nothrow) CPlayFileChannel(Engine(), fileType, window);
    if (!file)
        return -1;
    // Listed before Open, so look-ups by window can already find the file while it is being
    // opened.
    center->AddLocalFileChannel(file);
    // For the Ref below, which keeps the object alive when a failed Open takes it off the list.
    file->AddRef();
    Ref<CPlayFileChannel> held(file);
    if (held->Open(path) != 0) {
        // A window whose file did not open keeps no player behind it.
        center->RemoveLocalFileChannel(file);
        return -1;
    }
    return 0;
}

int CPlaybackProcessor::CloseLocalFile(int window)
{
    Ref<CPlayFileChannel> file(FindLocalFileByWindow(window));
    if (!file)
        return -1;
    // Closed while still listed and then removed; the Ref keeps the object valid across both
    // steps.
    file->Close();
    Engine().DataCenter()->RemoveLocalFileChannel(file.get());
    return 0;
}

int CPlaybackProcessor::LocalFilePause(int window)
{
    return OnLocalFile(window, [](CPlayFileChannel &f) { return f.TogglePause(); }, -1);
}

int CPlaybackProcessor::LocalFileFast(int window)
{
    return OnLocalFile(window, [](CPlayFileChannel &f) { return f.Fast(); }, -1);
}

int CPlaybackProcessor::LocalFileSlow(int window)
{
    return OnLocalFile(window, [](CPlayFileChannel &f) { return f.Slow(); }, -1);
}

int CPlaybackProcessor::LocalFileNormal(int window)
{
    return OnLocalFile(window, [](CPlayFileChannel &f) { return f.Normal(); }, -1);
}

int CPlaybackProcessor::LocalFileStep(int window, int direction)
{
    return OnLocalFile(window, [=](CPlayFileChannel &f) { return f.Step(direction); }, -1);
}

// False can mean a window without a file as well as a seek that failed.
bool CPlaybackProcessor::SeekLocalFile(int window, float position)
{
    return OnLocalFile(window, [=](CPlayFileChannel &f) { return f.Seek(position); }, false);
}

float CPlaybackProcessor::GetLocalFilePos(int window)
{
    return OnLocalFile(window, [](CPlayFileChannel &f) { return f.Position(); }, -1.0f);
}

int CPlaybackProcessor::GetLocalFileTotalTime(int window)
{
    return OnLocalFile(window, [](CPlayFileChannel &f) { return f.TotalTime(); }, -1);
}

int CPlaybackProcessor::GetLocalFilePlayedTime(int window)
{
    return OnLocalFile(window, [](CPlayFileChannel &f) { return f.PlayedTime(); }, -1);
}

int CPlaybackProcessor::SetLocalFileParam(int window, int value)
{
    return OnLocalFile(window, [=](CPlayFileChannel &f) { return f.CheckParam(value); }, -1);
}

// Turns a notice that knows just the player port into a message for the program, which knows
// windows: the port finds the file, and the file's window goes into param1.
int CPlaybackProcessor::RaiseFileCallback(int port, int id)
{
    // Port 0 is a valid port, so only negative numbers are turned away.
    if (port < 0)
        return -1;
    // Held as a raw pointer with a counted reference, which the last line gives back. A return
    // added between the null test and that line would have to release it too.
    CPlayFileChannel *file = AsLocalFile(Engine().DataCenter()->FindLocalFileChannelByPort(port));
    if (!file)
        return -1;
    EngineMessage event{};
    CoreEngine::MakeReply(event, id, 0, 1, ENGINE_MODULE_APPLICATION, ENGINE_MODULE_PLAYBACK, 0);
    event.proto.param1 = file->PlayerWindow();
    Engine().SendReply(event);
    return file->Release();
}

int CPlaybackProcessor::RaiseFileEnd(int port)
{
    return RaiseFileCallback(port, LOT_PlayBack_FileEnd);
}

int CPlaybackProcessor::RaiseFileEvent(int port)
{
    return RaiseFileCallback(port, LOT_PlayBack_FileEvent);
}

} // namespace engine
