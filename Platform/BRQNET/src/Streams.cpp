#include "Streams.h"

#include "Connection.h"
#include "SdkCore.h"
#include "StreamReader.h"

#include "lumora/LocalTime.h"
#include "lumora/TextUtil.h"

#include <QDebug>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace brqnet {

struct StreamEntry
{
    int handle = 0;
    int kind = 0;
    StreamTable::Callbacks callbacks;
    std::shared_ptr<Connection> connection;
    StreamReader reader;
    // Events wait until the start call has its handle, so no callback names an unknown one.
    std::mutex mutex;
    std::condition_variable released;
    bool started = false;
    bool stopped = false;

    explicit StreamEntry(int streamKind) : kind(streamKind), reader(streamKind) {}

    bool waitStarted()
    {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [this] { return started || stopped; });
        return !stopped;
    }
    void release(bool stop)
    {
        std::lock_guard<std::mutex> lock(mutex);
        (stop ? stopped : started) = true;
        released.notify_all();
    }
};

namespace {

const char *kindName(int kind)
{
    switch (kind) {
    case wire::StreamLive: return "live";
    case wire::StreamTalk: return "talk";
    default: return "playback";
    }
}

// Runs on the stream connection's reader thread.
void deliver(StreamEntry &entry, const wire::Frame &frame)
{
    if (!entry.waitStarted())
        return;
    const StreamItem item = entry.reader.read(frame);
    switch (item.kind) {
    case StreamItem::None:
        return;
    case StreamItem::Invalid:
        qWarning().noquote() << "----StreamTable----" << kindName(entry.kind) << "stream"
                             << entry.handle << "ends:" << item.error.c_str();
        // Nothing more of this stream reaches a callback; the connection closes on Stop.
        entry.release(true);
        return;
    case StreamItem::Data: {
        if (!entry.callbacks.onData)
            return;
        BRQNET_StreamDataRecord record;
        std::memset(&record, 0, sizeof record);
        record.length = int32_t(item.size);
        record.playHandle = entry.handle;
        record.subKind = item.subKind;
        record.data = item.data;
        record.dataLength = int32_t(item.size);
        entry.callbacks.onData(entry.kind == wire::StreamLive ? BRQNET_DATA_REAL
                                                              : BRQNET_DATA_PLAYBACK,
                               &record, entry.callbacks.user);
        return;
    }
    case StreamItem::Position: {
        BRQNET_DataCallback callback =
            entry.callbacks.onPosition ? entry.callbacks.onPosition : entry.callbacks.onData;
        if (!callback)
            return;
        BRQNET_PositionRecord record = {int32_t(sizeof(BRQNET_PositionRecord)), entry.handle,
                                        item.position};
        callback(BRQNET_DATA_POSITION, &record, entry.callbacks.user);
        return;
    }
    case StreamItem::Talk: {
        const SdkCore::Callbacks callbacks = SdkCore::instance().callbacks();
        if (!callbacks.onStatus)
            return;
        BRQNET_TalkDataRecord record;
        std::memset(&record, 0, sizeof record);
        record.size = int32_t(sizeof record);
        record.talkHandle = entry.handle;
        record.data = item.data;
        record.dataLength = int32_t(item.size);
        callbacks.onStatus(BRQNET_STATUS_TALK, &record, callbacks.statusUser);
        return;
    }
    }
}

bool isPlayback(int kind)
{
    return kind == wire::StreamPlaybackFile || kind == wire::StreamPlaybackTime;
}

} // namespace

StreamTable &StreamTable::instance()
{
    return SdkCore::instance().streams();
}

int StreamTable::open(int loginHandle, const wire::StreamOpenRequest &request,
                      const Callbacks &callbacks)
{
    const std::shared_ptr<DeviceSession> session =
        SdkCore::instance().onlineSession(loginHandle);
    if (!session)
        return -1;
    auto entry = std::make_shared<StreamEntry>(request.kind);
    entry->callbacks = callbacks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        entry->handle = m_nextHandle++;
        if (m_nextHandle <= 0)
            m_nextHandle = 1;
    }
    const int timeoutMs = SdkCore::loginTimeoutMs();
    std::weak_ptr<StreamEntry> weak = entry;
    std::shared_ptr<Connection> connection = Connection::open(
        session->host, session->port, timeoutMs,
        [weak](const wire::Frame &frame) {
            if (auto held = weak.lock())
                deliver(*held, frame);
        },
        [weak] {
            if (auto held = weak.lock()) {
                qDebug().noquote() << "----StreamTable----" << kindName(held->kind) << "stream"
                                   << held->handle << "lost its connection";
                held->release(true);
            }
        });
    if (!connection)
        return -1;
    wire::LoginRequest login;
    login.vendor = session->vendor;
    login.user = session->user;
    login.password = session->password;
    wire::Frame reply;
    wire::LoginReply answer;
    int32_t result = -1;
    if (!connection->call(wire::Login, wire::encode(login), reply, timeoutMs)
        || !wire::decode(reply.payload, answer) || answer.result != wire::LoginOk
        || !connection->call(wire::StreamOpen, wire::encode(request), reply,
                             SdkCore::requestTimeoutMs())
        || !wire::decodeResult(reply.payload, result) || result < 0) {
        qDebug().noquote() << "----StreamTable::open----" << kindName(request.kind)
                           << "stream of login" << loginHandle << "channel" << request.channel
                           << "refused:" << result;
        entry->release(true);
        connection->close();
        return -1;
    }
    entry->connection = connection;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streams[entry->handle] = entry;
    }
    entry->release(false);
    return entry->handle;
}

std::shared_ptr<StreamEntry> StreamTable::find(int handle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_streams.find(handle);
    return found == m_streams.end() ? nullptr : found->second;
}

int StreamTable::close(int handle, bool talk)
{
    std::shared_ptr<StreamEntry> entry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_streams.find(handle);
        if (found == m_streams.end() || (found->second->kind == wire::StreamTalk) != talk)
            return -1;
        entry = found->second;
        m_streams.erase(found);
    }
    entry->release(true);
    // From the stream's own callback this returns without waiting for its reader.
    entry->connection->close();
    return 0;
}

void StreamTable::closeAll()
{
    std::map<int, std::shared_ptr<StreamEntry>> streams;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        streams.swap(m_streams);
    }
    for (auto &stream : streams) {
        stream.second->release(true);
        stream.second->connection->close();
    }
}

int StreamTable::request(int handle, uint16_t type, const std::vector<uint8_t> &payload,
                         bool playback)
{
    const std::shared_ptr<StreamEntry> entry = find(handle);
    if (!entry || isPlayback(entry->kind) != playback)
        return -1;
    wire::Frame reply;
    int32_t result = -1;
    if (!entry->connection->call(type, payload, reply, SdkCore::requestTimeoutMs())
        || !wire::decodeResult(reply.payload, result))
        return -1;
    return result;
}

int StreamTable::pause(int handle, bool pause)
{
    return request(handle, wire::PlaybackPause, wire::encodePause(pause), true);
}

int StreamTable::seek(int handle, uint32_t time, int mode)
{
    wire::SeekRequest seek;
    seek.time = time;
    seek.mode = mode;
    return request(handle, wire::PlaybackSeek, wire::encode(seek), true);
}

int StreamTable::sendTalk(int handle, const void *data, int length)
{
    // Whole 16-bit samples only: half a sample would shift every one after it.
    if (!data || length <= 0 || length % 2 != 0 || uint32_t(length) > wire::kMaxTalkBytes)
        return -1;
    const std::shared_ptr<StreamEntry> entry = find(handle);
    if (!entry || entry->kind != wire::StreamTalk)
        return -1;
    const auto *bytes = static_cast<const uint8_t *>(data);
    return entry->connection->post(wire::TalkData,
                                   std::vector<uint8_t>(bytes, bytes + length),
                                   SdkCore::requestTimeoutMs())
               ? 0
               : -1;
}

bool secondsOfTime(const BRQNET_Time &time, int64_t &seconds)
{
    const lumora::LocalDateTime local = {time.year, time.month, time.day,
                                         time.hour, time.minute, time.second};
    return lumora::fromLocalDateTime(local, seconds);
}

void timeOfSeconds(int64_t seconds, BRQNET_Time &time)
{
    std::memset(&time, 0, sizeof time);
    lumora::LocalDateTime local;
    if (lumora::toLocalDateTime(seconds, local))
        time = {0, local.year, local.month, local.day, local.hour, local.minute, local.second};
}

} // namespace brqnet

using brqnet::SdkCore;
using brqnet::StreamTable;
namespace wire = brqnet::wire;

namespace {

int channelStreamCall(int loginHandle, uint16_t type, int channel, int stream)
{
    wire::ChannelStream message;
    message.channel = channel;
    message.stream = stream;
    wire::Frame reply;
    int32_t result = -1;
    if (loginHandle <= 0
        || SdkCore::instance().call(loginHandle, type, wire::encode(message), reply) != 0
        || !wire::decodeResult(reply.payload, result))
        return -1;
    return result;
}

int startPlayback(int loginHandle, const wire::StreamOpenRequest &request, void *user,
                  BRQNET_DataCallback onData, BRQNET_DataCallback onPosition)
{
    if (loginHandle <= 0 || !onData)
        return -1;
    StreamTable::Callbacks callbacks;
    callbacks.onData = onData;
    callbacks.onPosition = onPosition;
    callbacks.user = intptr_t(user);
    return StreamTable::instance().open(loginHandle, request, callbacks);
}

} // namespace

BRQNET_API int BRQNET_StartRealPlay_V30(int loginHandle, int channel, void *user, int stream,
                                        BRQNET_DataCallback onData)
{
    if (loginHandle <= 0 || channel < 0 || stream < 0 || !onData)
        return -1;
    wire::StreamOpenRequest request;
    request.kind = wire::StreamLive;
    request.channel = channel;
    request.stream = stream;
    StreamTable::Callbacks callbacks;
    callbacks.onData = onData;
    callbacks.user = intptr_t(user);
    return StreamTable::instance().open(loginHandle, request, callbacks);
}

BRQNET_API int BRQNET_MakeKeyFrame(int loginHandle, int channel, int stream)
{
    return channelStreamCall(loginHandle, wire::KeyFrame, channel, stream);
}

BRQNET_API int BRQNET_StopRealPlay(int playHandle)
{
    return StreamTable::instance().close(playHandle, false);
}

BRQNET_API int BRQNET_QueryRecordFile(int loginHandle, int channel, int stream, int recordType,
                                      const BRQNET_Time *start, const BRQNET_Time *stop,
                                      BRQNET_RecordItem *items, int capacity, int *found,
                                      const char *cardText, int, int, int)
{
    wire::RecordQueryRequest request;
    if (loginHandle <= 0 || channel < 0 || !start || !stop || !items || capacity <= 0 || !found
        || !brqnet::secondsOfTime(*start, request.start)
        || !brqnet::secondsOfTime(*stop, request.stop))
        return -1;
    request.channel = channel;
    request.stream = stream;
    request.recordType = recordType;
    request.capacity = capacity;
    if (cardText)
        request.card.assign(cardText, lumora::boundedLength(cardText, 64));
    wire::Frame reply;
    wire::RecordQueryReply answer;
    if (SdkCore::instance().call(loginHandle, wire::RecordQuery, wire::encode(request), reply)
            != 0
        || !wire::decode(reply.payload, answer))
        return -1;
    if (answer.result < 0)
        return answer.result;
    const size_t written = std::min(answer.items.size(), size_t(capacity));
    for (size_t i = 0; i < written; ++i) {
        const wire::RecordItem &item = answer.items[i];
        BRQNET_RecordItem &out = items[i];
        std::memset(&out, 0, sizeof out);
        out.size = int32_t(sizeof out);
        out.channel = channel;
        out.recordType = item.recordType;
        lumora::copyText(out.fileName, 65, item.fileName.c_str());
        out.value = item.value;
        brqnet::timeOfSeconds(item.start, out.start);
        brqnet::timeOfSeconds(item.stop, out.stop);
    }
    *found = std::max(answer.found, int32_t(written));
    return 0;
}

BRQNET_API int BRQNET_StartPlayBack_V30(int loginHandle, const char *fileName, void *user, int,
                                        int, int, BRQNET_DataCallback onData,
                                        BRQNET_DataCallback onPosition)
{
    if (!fileName)
        return -1;
    wire::StreamOpenRequest request;
    request.kind = wire::StreamPlaybackFile;
    request.fileName.assign(fileName, lumora::boundedLength(fileName, 64));
    return startPlayback(loginHandle, request, user, onData, onPosition);
}

BRQNET_API int BRQNET_StartPlayBackByTime_V30(int loginHandle, int channel, int stream,
                                              const BRQNET_Time *start, const BRQNET_Time *stop,
                                              void *user, int, int, int,
                                              BRQNET_DataCallback onData,
                                              BRQNET_DataCallback onPosition)
{
    wire::StreamOpenRequest request;
    request.kind = wire::StreamPlaybackTime;
    request.channel = channel;
    request.stream = stream;
    if (channel < 0 || !start || !stop || !brqnet::secondsOfTime(*start, request.start)
        || !brqnet::secondsOfTime(*stop, request.stop))
        return -1;
    return startPlayback(loginHandle, request, user, onData, onPosition);
}

BRQNET_API int BRQNET_StopPlayBack(int playHandle)
{
    return StreamTable::instance().close(playHandle, false);
}

BRQNET_API int BRQNET_PausePlayBack(int playHandle, uint8_t pause)
{
    return StreamTable::instance().pause(playHandle, pause != 0);
}

BRQNET_API int BRQNET_SeekPlayBack(int playHandle, uint32_t time, int mode)
{
    return StreamTable::instance().seek(playHandle, time, mode);
}

BRQNET_API int BRQNET_ApplyTalk(int loginHandle, int)
{
    return loginHandle > 0 && SdkCore::instance().onlineSession(loginHandle) ? 0 : -1;
}

BRQNET_API int BRQNET_StartTalk(int loginHandle, int channel, void *user, int, int, int)
{
    if (loginHandle <= 0 || channel < 0)
        return -1;
    wire::StreamOpenRequest request;
    request.kind = wire::StreamTalk;
    request.channel = channel;
    StreamTable::Callbacks callbacks;
    callbacks.user = intptr_t(user);
    return StreamTable::instance().open(loginHandle, request, callbacks);
}

BRQNET_API int BRQNET_StopTalk(int talkHandle)
{
    return StreamTable::instance().close(talkHandle, true);
}

BRQNET_API int BRQNET_SendTalkData(int talkHandle, const void *data, int length)
{
    return StreamTable::instance().sendTalk(talkHandle, data, length);
}
