/*
 * Carries live view, record search, playback and talk to the BRQNET SDK and turns the stream data
 * it calls back with into events. A handle or range that fails a check gives -1 before the SDK
 * sees it. The SDK's callbacks are not tied to an instance: they copy its record into an event
 * struct on the stack and pass that through deliverStreamEvent to whichever callbacks are
 * registered at that moment. Callers give times in seconds, the SDK takes local calendar fields,
 * and the two helpers at the top convert between them.
 */
#include "CDirectConnect.h"

#include "NetBridgeEvents.h"

#include "lumora/LocalTime.h"
#include "lumora/TextUtil.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace netbridge {

namespace {

// Capacity of one record search, in items.
constexpr int kRecordCapacity = 100;
constexpr int kRecordSearchTimeoutMs = 5000;

// Seconds since 1970 to the SDK's local date and time; all zero when it has none.
BRQNET_Time sdkTime(int64_t seconds)
{
    BRQNET_Time time;
    std::memset(&time, 0, sizeof time);
    lumora::LocalDateTime local;
    // The leading 0 fills the member ahead of the year; secondsOf does not read it back.
    if (lumora::toLocalDateTime(seconds, local))
        time = {0, local.year, local.month, local.day, local.hour, local.minute, local.second};
    return time;
}

// -1 for an SDK time that is no date and time.
int64_t secondsOf(const BRQNET_Time &time)
{
    const lumora::LocalDateTime local = {time.year, time.month, time.day,
                                         time.hour, time.minute, time.second};
    int64_t seconds = -1;
    return lumora::fromLocalDateTime(local, seconds) ? seconds : -1;
}

} // namespace

// Used in both directions, for the search condition and for the items found: 5 stays 5, while 6 or
// -3 becomes -1.
int CDirectConnect::mapRecordType(int recordType)
{
    return recordType >= 0 && recordType <= 5 ? recordType : -1;
}

int CDirectConnect::startRealPlay(int loginHandle, const RealPlayRecord &record)
{
    if (loginHandle <= 0 || record.channel < 0 || record.stream < 0)
        return -1;
    const int playHandle = BRQNET_StartRealPlay_V30(loginHandle, record.channel, this,
                                                    record.stream, &CDirectConnect::onRealData);
    // A decoder can start only at a key frame, so one is requested at once instead of waiting for
    // the next regular one. The outcome of that request does not change the returned handle.
    if (playHandle >= 0)
        BRQNET_MakeKeyFrame(loginHandle, record.channel, record.stream);
    return playHandle;
}

int CDirectConnect::stopRealPlay(int playHandle)
{
    if (playHandle <= 0)
        return -1;
    BRQNET_StopRealPlay(playHandle);
    return 0;
}

// The array behind items must have room for kRecordCapacity entries, since its size is not passed
// in. On failure neither items nor count is written. A start equal to the stop is accepted.
int CDirectConnect::queryRecordFile(int loginHandle, int channel, int stream,
                                    const RecordQueryCond &cond, RecordAttribute *items,
                                    int *count)
{
    if (loginHandle < 1 || channel < 0 || cond.stopTime < cond.startTime || !items || !count)
        return -1;
    const BRQNET_Time start = sdkTime(cond.startTime);
    const BRQNET_Time stop = sdkTime(cond.stopTime);
    char card[64];
    lumora::copyText(card, sizeof card, cond.cardText);
    std::vector<BRQNET_RecordItem> found(kRecordCapacity);
    std::memset(found.data(), 0, found.size() * sizeof(BRQNET_RecordItem));
    int foundCount = 0;
    const int result = BRQNET_QueryRecordFile(loginHandle, channel, stream,
                                              mapRecordType(cond.recordType), &start, &stop,
                                              found.data(), kRecordCapacity, &foundCount, card,
                                              0, kRecordSearchTimeoutMs, 0);
    if (result < 0)
        return result;
    // The reported count bounds the loop over both arrays, so it is held within the buffer: 130
    // becomes 100, -3 becomes 0.
    foundCount = std::max(0, std::min(foundCount, kRecordCapacity));
    for (int i = 0; i < foundCount; ++i) {
        const BRQNET_RecordItem &item = found[size_t(i)];
        RecordAttribute &out = items[i];
        out.kind = 2;
        out.recordType = mapRecordType(item.recordType);
        // A time that cannot be converted reaches the caller as -1; the item is still listed.
        out.startTime = secondsOf(item.start);
        out.stopTime = secondsOf(item.stop);
        lumora::copyText(out.fileName, sizeof out.fileName, item.fileName);
        out.fileValue = item.value;
    }
    *count = foundCount;
    return 0;
}

int CDirectConnect::startPlayBack(int loginHandle, const RecordAttribute &record)
{
    if (loginHandle <= 0)
        return -1;
    char fileName[sizeof record.fileName + 1];
    lumora::copyText(fileName, sizeof fileName, record.fileName);
    // The same function is given for both callback arguments, because onPlaybackData tells stream
    // data from positions by the type it receives.
    return BRQNET_StartPlayBack_V30(loginHandle, fileName, this, 0, -1, 0,
                                    &CDirectConnect::onPlaybackData,
                                    &CDirectConnect::onPlaybackData);
}

int CDirectConnect::startPlayBackByTime(int loginHandle, int channel, int stream,
                                        const RecordAttribute &record)
{
    if (loginHandle <= 0 || channel < 0)
        return -1;
    const BRQNET_Time start = sdkTime(record.startTime);
    const BRQNET_Time stop = sdkTime(record.stopTime);
    return BRQNET_StartPlayBackByTime_V30(loginHandle, channel, stream, &start, &stop, this, 0,
                                          -1, 0, &CDirectConnect::onPlaybackData,
                                          &CDirectConnect::onPlaybackData);
}

int CDirectConnect::stopPlayBack(int playHandle)
{
    return playHandle <= 0 ? -1 : BRQNET_StopPlayBack(playHandle);
}

int CDirectConnect::pausePlayBack(int playHandle, int pause)
{
    // Anything above 0 is sent as 1; 0 and negative values are sent as 0.
    return playHandle <= 0 ? -1 : BRQNET_PausePlayBack(playHandle, pause > 0 ? 1 : 0);
}

int CDirectConnect::seekPlayBack(int playHandle, int mode, int timeLow)
{
    // The SDK takes the position before the mode, the reverse of this method. The position goes
    // over as unsigned, so -1 would arrive as 4294967295.
    return playHandle <= 0 ? -1 : BRQNET_SeekPlayBack(playHandle, uint32_t(timeLow), mode);
}

int CDirectConnect::startTalk(int loginHandle, int channel)
{
    // The talk must be granted before it is started. The order of the tests keeps a bad handle or
    // channel from reaching BRQNET_ApplyTalk.
    if (loginHandle <= 0 || channel < 0 || BRQNET_ApplyTalk(loginHandle, 0) < 0)
        return -1;
    return BRQNET_StartTalk(loginHandle, channel, this, 0, -1, 0);
}

int CDirectConnect::stopTalk(int talkHandle)
{
    return talkHandle <= 0 ? -1 : BRQNET_StopTalk(talkHandle);
}

int CDirectConnect::sendTalkData(int talkHandle, const void *data, int length)
{
    // The SDK's answer is not the caller's concern: a lost packet of audio is no failure.
    BRQNET_SendTalkData(talkHandle, data, length);
    return 0;
}

namespace {
// The record must be a whole BRQNET_StreamDataRecord; memcpy reads it without relying on its
// alignment. Sub-kinds other than header and frame are dropped. The event carries the SDK's own
// data pointer, and the stream bytes are not copied here.
void sendStreamData(int kind, const void *record)
{
    BRQNET_StreamDataRecord data;
    std::memcpy(&data, record, sizeof data);
    if (data.subKind != BRQNET_STREAM_HEADER && data.subKind != BRQNET_STREAM_FRAME)
        return;
    StreamDataEvent event;
    std::memset(&event, 0, sizeof event);
    event.playHandle = data.playHandle;
    event.subKind = data.subKind;
    event.data = data.data;
    event.dataLength = data.dataLength;
    CDirectConnect::deliverStreamEvent(kind, &event, data.length);
}
} // namespace

// A member, so that the file-local sendStreamData can reach the callbacks through it.
void CDirectConnect::deliverStreamEvent(int kind, void *block, int64_t length)
{
    sendEvent(currentCallbacks(), kind, block, length);
}

void CDirectConnect::onRealData(int type, void *record, intptr_t)
{
    if (type == BRQNET_DATA_REAL && record)
        sendStreamData(DEVICE_EVENT_REAL_DATA, record);
}

void CDirectConnect::onPlaybackData(int type, void *record, intptr_t)
{
    if (!record)
        return;
    // Types other than playback data and position are ignored.
    if (type == BRQNET_DATA_PLAYBACK) {
        sendStreamData(DEVICE_EVENT_PLAYBACK_DATA, record);
    } else if (type == BRQNET_DATA_POSITION) {
        BRQNET_PositionRecord position;
        std::memcpy(&position, record, sizeof position);
        StreamPositionEvent event = {position.playHandle, position.position, 0, 0};
        deliverStreamEvent(DEVICE_EVENT_PLAYBACK_POS, &event, sizeof event);
    }
}

void CDirectConnect::onTalkData(const void *record)
{
    BRQNET_TalkDataRecord talk;
    std::memcpy(&talk, record, sizeof talk);
    TalkDataEvent event;
    std::memset(&event, 0, sizeof event);
    event.talkHandle = talk.talkHandle;
    event.data = talk.data;
    event.dataLength = talk.dataLength;
    // The length given is that of the event struct; the size of the audio travels in dataLength.
    deliverStreamEvent(DEVICE_EVENT_TALK_DATA, &event, sizeof event);
}

} // namespace netbridge
