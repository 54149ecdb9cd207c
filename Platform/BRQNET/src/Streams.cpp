/*
 * Runs the live, talk and playback streams, each over a connection of its own, and holds the
 * exported calls that use them. StreamTable::open() logs in over a new connection, lists a
 * StreamEntry under its handle and lets the connection's StreamLink deliver. The reader thread
 * then passes frames through deliver() to the callbacks. A drop goes to lose(): a playback ends,
 * while live and talk wait for reopenLost() on the retrier thread, which puts a new connection and
 * link under the same handle. Most exported calls first ask the plugin bridge whether the handle
 * is its own.
 */
#include "Streams.h"

#include "Connection.h"
#include "SdkCore.h"
#include "StreamReader.h"
#include "plugin/PluginBridge.h"

#include "lumora/Clock.h"
#include "lumora/LocalTime.h"
#include "lumora/TextUtil.h"

#include <QDebug>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace brqnet {

// One connection of a stream. Its events wait until the stream takes the connection (the
// start call has its handle, or a reopen is done), so no callback names an unknown handle;
// a connection the stream gave up delivers nothing more.
struct StreamLink
{
    std::weak_ptr<StreamEntry> entry;
    // One reader per connection, so a reopened stream has to send its stream header again before
    // its first frame.
    StreamReader reader;
    std::mutex mutex;
    std::condition_variable released;
    // Moves from Waiting to Taken or Dropped, and from Taken to Dropped. Nothing leads out of
    // Dropped, so a late frame of an abandoned connection stays unheard.
    enum State { Waiting, Taken, Dropped } state = Waiting;

    explicit StreamLink(int streamKind) : reader(streamKind) {}

    // Blocks the connection's reader thread until the link is settled. Whoever makes a link that
    // has a connection must therefore settle it on every path, and before closing the connection
    // from another thread: close() waits for this very reader.
    bool waitTaken()
    {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [this] { return state != Waiting; });
        return state == Taken;
    }
    // Taken only from Waiting: a link dropped meanwhile stays dropped. True when it took.
    bool settle(State to)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // open() and reopenLost() settle to Taken after releasing the entry's mutex, so a drop or
        // a stop can come in between and must win.
        if (to == Taken && state != Waiting)
            return false;
        state = to;
        released.notify_all();
        return true;
    }
    bool taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return state == Taken;
    }
};

// What stands behind one stream handle; it outlives the connections that serve it. The handle,
// kind, login, request and callbacks are set before the first connection opens and are read
// without a lock afterwards. The state, connection, link, reopen time and the two flags change
// under the mutex. Where the table's mutex is needed as well, it is taken first.
struct StreamEntry
{
    int handle = 0;
    int kind = 0;
    int loginHandle = 0;
    wire::StreamOpenRequest request;
    StreamTable::Callbacks callbacks;

    // Open: the link delivers. Lost: live and talk wait for the device to be back and are
    // opened again under this handle; a playback ends. Ended: nothing more comes.
    enum State { Open, Lost, Ended };
    std::mutex mutex;
    State state = Open;
    std::shared_ptr<Connection> connection;
    // The link of the current connection. lose() compares against it to tell a drop of this
    // connection from the late drop of a replaced one.
    std::shared_ptr<StreamLink> link;
    // On lumora::clock(), like the re-login times of the sessions.
    int64_t nextReopenMs = 0;
    bool brokenReported = false;
    // A playback that reported its end is complete: losing it later breaks nothing off.
    bool complete = false;

    explicit StreamEntry(const wire::StreamOpenRequest &what) : kind(what.kind), request(what) {}

    // Hands out a shared copy, so a request can wait for its reply without the mutex while the
    // stream is stopped or reopened.
    std::shared_ptr<Connection> currentConnection()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return connection;
    }
};

namespace {

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char *kindName(int kind)
{
    switch (kind) {
    case wire::StreamLive: return "live";
    case wire::StreamTalk: return "talk";
    default: return "playback";
    }
}

bool isPlayback(int kind)
{
    return kind == wire::StreamPlaybackFile || kind == wire::StreamPlaybackTime;
}

void sendPosition(const StreamEntry &entry, int position)
{
    deliverPosition(entry.callbacks, entry.handle, position);
}

// A playback that ended without its end says so once.
void reportBroken(StreamEntry &entry)
{
    {
        // Both lose() and open() may come here for the same stream, so the flag is tested and set
        // in one locked step and one of them reports. A stream that is still open, is no playback
        // or has reached its end leaves here. The callback below runs without the lock.
        std::lock_guard<std::mutex> lock(entry.mutex);
        if (entry.brokenReported || entry.complete || entry.state != StreamEntry::Ended
            || !isPlayback(entry.kind))
            return;
        entry.brokenReported = true;
    }
    qWarning().noquote() << "----StreamTable----" << kindName(entry.kind) << "stream"
                         << entry.handle << "of login" << entry.loginHandle
                         << "broke off: its connection was lost";
    sendPosition(entry, BRQNET_POSITION_BROKEN);
}

// Runs on the stream connection's reader thread.
void deliver(StreamEntry &entry, StreamLink &link, const wire::Frame &frame)
{
    // A frame that was waiting when the link was dropped is discarded here.
    if (!link.waitTaken())
        return;
    const StreamItem item = link.reader.read(frame);
    switch (item.kind) {
    case StreamItem::None:
        return;
    case StreamItem::Invalid:
        qWarning().noquote() << "----StreamTable----" << kindName(entry.kind) << "stream"
                             << entry.handle << "ends:" << item.error.c_str();
        // Nothing more of this stream reaches a callback; the connection closes on Stop.
        {
            std::lock_guard<std::mutex> lock(entry.mutex);
            // Set so that the later drop of this connection finds the state no longer Open: lose()
            // then neither opens the stream again nor reports it broken.
            entry.state = StreamEntry::Ended;
        }
        link.settle(StreamLink::Dropped);
        return;
    case StreamItem::Data: {
        deliverStreamData(entry.callbacks, entry.kind == wire::StreamLive, entry.handle,
                          item.subKind, item.data, item.size);
        return;
    }
    case StreamItem::Position:
        if (item.position >= 100) {
            // Noted before the callback hears of it: a device that closes the connection right
            // after sending 100 has finished, and reportBroken() must stay silent then.
            std::lock_guard<std::mutex> lock(entry.mutex);
            entry.complete = true;
        }
        sendPosition(entry, item.position);
        return;
    case StreamItem::Talk: {
        // Talk audio goes to the status callback of the whole SDK, not to a callback of the
        // stream. It is looked up for each block, so a changed callback takes effect with the next
        // one.
        const SdkCore::Callbacks callbacks = SdkCore::instance().callbacks();
        if (!callbacks.onStatus)
            return;
        BRQNET_TalkDataRecord record;
        std::memset(&record, 0, sizeof record);
        record.size = int32_t(sizeof record);
        record.talkHandle = entry.handle;
        // Points into the frame being delivered, so the callback has to copy what it wants to
        // keep.
        record.data = item.data;
        record.dataLength = int32_t(item.size);
        callbacks.onStatus(BRQNET_STATUS_TALK, &record, callbacks.statusUser);
        return;
    }
    }
}

// The stream's connection is gone without a Stop, on the reader thread of that connection.
void lose(StreamEntry &entry, StreamLink &link)
{
    bool broken = false;
    {
        std::lock_guard<std::mutex> lock(entry.mutex);
        // During open() the entry has no link yet, and during a reopen it still has the old one;
        // both check alive() themselves when they take the connection. A stopped or ended stream
        // is left as it is.
        if (entry.link.get() != &link || entry.state != StreamEntry::Open)
            return;
        if (isPlayback(entry.kind)) {
            // A playback cannot go on where it was: it ends, and says so once.
            entry.state = StreamEntry::Ended;
            broken = true;
        } else {
            // Not at once: a device that keeps closing the stream is not hammered. A device
            // that restarts is logged back in after the same pause.
            entry.state = StreamEntry::Lost;
            entry.nextReopenMs = lumora::clock().monotonicMs() + SdkCore::reloginIntervalMs();
        }
    }
    if (broken) {
        // Before the stream took this link, its start reports it.
        if (link.taken())
            reportBroken(entry);
    } else {
        // An idle retrier sleeps until woken and would not notice the Lost state by itself.
        SdkCore::instance().wakeWorkers();
        qDebug().noquote() << "----StreamTable----" << kindName(entry.kind) << "stream"
                           << entry.handle << "lost its connection; it opens again once its "
                           << "device is back";
    }
    // If the drop came just before open() or reopenLost() settles this link, their change to Taken
    // is now refused.
    link.settle(StreamLink::Dropped);
}

// A connection logged in to the device with the stream opened on it, its events held until
// the stream takes the link; null when the device is away or refuses.
std::shared_ptr<Connection> connectStream(const std::shared_ptr<StreamEntry> &entry,
                                          const DeviceSession &session,
                                          const std::shared_ptr<StreamLink> &link)
{
    const int timeoutMs = SdkCore::loginTimeoutMs();
    // The entry owns the connection and the connection keeps its handlers, so strong pointers here
    // would form a ring that is never freed. Once the stream is gone, the handlers find nothing to
    // lock and do nothing.
    std::weak_ptr<StreamLink> weakLink = link;
    std::weak_ptr<StreamEntry> weakEntry = entry;
    std::shared_ptr<Connection> connection = Connection::open(
        session.host, session.port, timeoutMs,
        [weakEntry, weakLink](const wire::Frame &frame) {
            auto held = weakEntry.lock();
            auto heldLink = weakLink.lock();
            if (held && heldLink)
                deliver(*held, *heldLink, frame);
        },
        [weakEntry, weakLink] {
            auto held = weakEntry.lock();
            auto heldLink = weakLink.lock();
            if (held && heldLink)
                lose(*held, *heldLink);
        });
    if (!connection)
        return nullptr;
    wire::LoginRequest login;
    login.vendor = session.vendor;
    login.user = session.user;
    login.password = session.password;
    wire::Frame reply;
    wire::LoginReply answer;
    int32_t result = -1;
    // The steps depend on each other from left to right: the stream is asked for only after an
    // accepted login. Until the answer to the open request is decoded, result stays -1, so the log
    // line shows -1 for a failed login too.
    if (!connection->call(wire::Login, wire::encode(login), reply, timeoutMs)
        || !wire::decode(reply.payload, answer) || answer.result != wire::LoginOk
        || !connection->call(wire::StreamOpen, wire::encode(entry->request), reply,
                             SdkCore::requestTimeoutMs())
        || !wire::decodeResult(reply.payload, result) || result < 0) {
        qDebug().noquote() << "----StreamTable::open----" << kindName(entry->kind)
                           << "stream of login" << session.loginHandle << "channel"
                           << entry->request.channel << "refused:" << result;
        // Settled before the close: the reader may be holding an early event in waitTaken(), and
        // close() waits for the reader.
        link->settle(StreamLink::Dropped);
        connection->close();
        return nullptr;
    }
    return connection;
}

} // namespace

// Does nothing without a data callback. The record passes the caller's buffer on without a copy,
// so it holds only during the callback. The first argument of the callback tells live data from
// playback.
void deliverStreamData(const StreamTable::Callbacks &callbacks, bool live, int handle,
                       int subKind, const uint8_t *data, size_t size)
{
    if (!callbacks.onData)
        return;
    BRQNET_StreamDataRecord record;
    std::memset(&record, 0, sizeof record);
    record.length = int32_t(size);
    record.playHandle = handle;
    record.subKind = subKind;
    record.data = data;
    record.dataLength = int32_t(size);
    callbacks.onData(live ? BRQNET_DATA_REAL : BRQNET_DATA_PLAYBACK, &record, callbacks.user);
}

void deliverPosition(const StreamTable::Callbacks &callbacks, int handle, int position)
{
    // Without a position callback the data callback gets the position. It must look at the kind
    // first, because BRQNET_DATA_POSITION comes with a BRQNET_PositionRecord instead of a stream
    // data record.
    BRQNET_DataCallback callback = callbacks.onPosition ? callbacks.onPosition : callbacks.onData;
    if (!callback)
        return;
    BRQNET_PositionRecord record = {int32_t(sizeof(BRQNET_PositionRecord)), handle, position};
    callback(BRQNET_DATA_POSITION, &record, callbacks.user);
}

StreamTable &StreamTable::instance()
{
    return SdkCore::instance().streams();
}

// Blocks for connecting, login and open request; returns the stream's handle or -1. The login must
// be online at the start. Callbacks may begin on the reader thread before this returns, as the
// link is released first.
int StreamTable::open(int loginHandle, const wire::StreamOpenRequest &request,
                      const Callbacks &callbacks)
{
    const std::shared_ptr<DeviceSession> session =
        SdkCore::instance().onlineSession(loginHandle);
    if (!session)
        return -1;
    auto entry = std::make_shared<StreamEntry>(request);
    entry->callbacks = callbacks;
    entry->loginHandle = loginHandle;
    // Needed before connecting, since the handlers and log lines read it without a lock. A refused
    // open uses up its number.
    entry->handle = reserveHandle();
    auto link = std::make_shared<StreamLink>(request.kind);
    link->entry = entry;
    const std::shared_ptr<Connection> connection = connectStream(entry, *session, link);
    if (!connection)
        return -1;
    {
        std::lock_guard<std::mutex> lock(entry->mutex);
        entry->connection = connection;
        entry->link = link;
        // A drop before the stream was listed went unheard: it is lost from the start.
        if (!connection->alive()) {
            // The same choice as in lose(), which returned early for this drop because the entry
            // had no link then.
            entry->state = isPlayback(entry->kind) ? StreamEntry::Ended : StreamEntry::Lost;
            entry->nextReopenMs = lumora::clock().monotonicMs() + SdkCore::reloginIntervalMs();
        }
    }
    {
        // Listed before the link is released, so a callback that stops the stream on its very
        // first block finds the handle.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streams[entry->handle] = entry;
    }
    link->settle(StreamLink::Taken);
    // A playback that died before its first block ends as one that died later.
    reportBroken(*entry);
    return entry->handle;
}

// Live, talk and playback streams draw from this one counter, so a handle names one stream
// whatever its kind.
int StreamTable::reserveHandle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int handle = m_nextHandle++;
    if (m_nextHandle <= 0)
        m_nextHandle = 1;
    return handle;
}

// A step of the retrier thread. It collects the streams that are due under the locks and then
// connects them one by one without, since each connection may take its full time-outs.
void StreamTable::reopenLost()
{
    pruneRetired(false);
    std::vector<std::shared_ptr<StreamEntry>> lost;
    const int64_t now = lumora::clock().monotonicMs();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto &stream : m_streams) {
            // Table first, then entry, as in hasPending(). Taking the table's mutex while holding
            // an entry's could deadlock against these two.
            std::lock_guard<std::mutex> entryLock(stream.second->mutex);
            if (stream.second->state == StreamEntry::Lost && stream.second->nextReopenMs <= now)
                lost.push_back(stream.second);
        }
    }
    for (const std::shared_ptr<StreamEntry> &entry : lost) {
        // Only once the SDK has the device back: a re-login comes first.
        const std::shared_ptr<DeviceSession> session =
            SdkCore::instance().onlineSession(entry->loginHandle);
        // The reopen time is left alone, so the stream is looked at in each step and opens in the
        // first one that finds its device online.
        if (!session)
            continue;
        auto link = std::make_shared<StreamLink>(entry->kind);
        link->entry = entry;
        const std::shared_ptr<Connection> connection = connectStream(entry, *session, link);
        std::shared_ptr<Connection> old;
        bool taken = false;
        {
            std::lock_guard<std::mutex> lock(entry->mutex);
            if (!connection) {
                // A refusal starts a new pause from now: refused at 12000 with an interval of 5000
                // ms, the stream is due again at 17000.
                entry->nextReopenMs =
                    lumora::clock().monotonicMs() + SdkCore::reloginIntervalMs();
            } else if (entry->state == StreamEntry::Lost) {
                // Still Lost, so nobody stopped the stream while connectStream() ran. The old
                // connection is only remembered here: retiring it closes it, and that waits for a
                // reader that may want this mutex.
                old = entry->connection;
                entry->connection = connection;
                entry->link = link;
                // A drop between the open request and this point was ignored by lose(), which saw
                // the previous link, so it is caught here.
                entry->state = connection->alive() ? StreamEntry::Open : StreamEntry::Lost;
                taken = true;
            }
        }
        if (!connection)
            continue;
        if (!taken) {
            // Stopped meanwhile.
            link->settle(StreamLink::Dropped);
            // close() found the entry with its old connection, so this new one has to be given up
            // here.
            retire(connection);
            continue;
        }
        qDebug().noquote() << "----StreamTable----" << kindName(entry->kind) << "stream"
                           << entry->handle << "of login" << entry->loginHandle
                           << "is open again";
        link->settle(StreamLink::Taken);
        if (old)
            retire(old);
    }
}

// The shared entry stays valid for the caller even if the stream is closed right after the lookup.
std::shared_ptr<StreamEntry> StreamTable::find(int handle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_streams.find(handle);
    return found == m_streams.end() ? nullptr : found->second;
}

// talk must match the stream: a talk handle given to a video stop returns -1 and the stream goes
// on. With talk false, live and playback are treated alike.
int StreamTable::close(int handle, bool talk)
{
    std::shared_ptr<StreamEntry> entry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_streams.find(handle);
        if (found == m_streams.end() || (found->second->kind == wire::StreamTalk) != talk)
            return -1;
        entry = found->second;
        // Found and erased under one lock, so of two calls with the same handle one stops the
        // stream and the other gets -1.
        m_streams.erase(found);
    }
    stopEntry(entry);
    return 0;
}

// Ended is set before the connection closes, so a drop at the same moment is neither reported as
// broken nor reopened. Link and connection are copied out because closing waits for the reader
// thread, and its handlers lock the entry's mutex.
void StreamTable::stopEntry(const std::shared_ptr<StreamEntry> &entry)
{
    std::shared_ptr<Connection> connection;
    std::shared_ptr<StreamLink> link;
    {
        std::lock_guard<std::mutex> lock(entry->mutex);
        entry->state = StreamEntry::Ended;
        connection = entry->connection;
        link = entry->link;
    }
    // Comes before the close for the reader's sake: one parked in waitTaken() must be let go
    // first. After a stop from within a callback it also silences the frames that follow.
    if (link)
        link->settle(StreamLink::Dropped);
    if (connection)
        retire(connection);
}

// Closes the connection but keeps hold of it until pruneRetired() lets go, because a stop made
// from a stream's own callback runs on the reader thread of this connection. The caller must hold
// neither the table's nor the entry's mutex.
void StreamTable::retire(const std::shared_ptr<Connection> &connection)
{
    connection->close();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_retired.push_back({connection, steadyMs()});
    }
    SdkCore::instance().wakeWorkers();
}

// Tells the retrier to keep ticking. Retired connections count because they are freed by age, and
// nothing would wake the worker when that age is reached; lost streams count even while their
// pause still runs.
bool StreamTable::hasPending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_retired.empty())
        return true;
    for (const auto &stream : m_streams) {
        std::lock_guard<std::mutex> entryLock(stream.second->mutex);
        if (stream.second->state == StreamEntry::Lost)
            return true;
    }
    return false;
}

// Frees retired connections whose reader is done. Without all they must also be older than 1000
// ms: one retired at 4000 stays at 5000 and goes at 5001.
void StreamTable::pruneRetired(bool all)
{
    // Declared outside the locked block, so the connections are destroyed when the function
    // returns, after the table's mutex is free.
    std::vector<Retired> freed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int64_t now = steadyMs();
        for (auto it = m_retired.begin(); it != m_retired.end();) {
            // A reader thread still running its last call keeps the connection a while.
            if (!it->connection->alive() && (all || now - it->sinceMs > 1000)) {
                freed.push_back(std::move(*it));
                it = m_retired.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void StreamTable::closeAll()
{
    std::map<int, std::shared_ptr<StreamEntry>> streams;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Emptied by a swap, since stopEntry() leads to retire(), which locks the same mutex.
        // Handles are unknown from here on.
        streams.swap(m_streams);
    }
    for (auto &stream : streams)
        stopEntry(stream.second);
    // Readers that were stopped from their own callback get a moment to return.
    for (int round = 0; round < 100; ++round) {
        // Ends as soon as the list is empty; otherwise 100 rounds of 5 ms give it about half a
        // second, and the clean-up goes on regardless.
        pruneRetired(true);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_retired.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Returns the device's own result, or -1 for an unknown handle, a stream of the wrong sort or no
// usable answer. The table's mutex is held for the lookup only, not while waiting for the reply.
int StreamTable::request(int handle, uint16_t type, const std::vector<uint8_t> &payload,
                         bool playback)
{
    const std::shared_ptr<StreamEntry> entry = find(handle);
    if (!entry || isPlayback(entry->kind) != playback)
        return -1;
    const std::shared_ptr<Connection> connection = entry->currentConnection();
    wire::Frame reply;
    int32_t result = -1;
    if (!connection || !connection->call(type, payload, reply, SdkCore::requestTimeoutMs())
        || !wire::decodeResult(reply.payload, result))
        return -1;
    return result;
}

int StreamTable::pause(int handle, bool pause)
{
    return request(handle, wire::PlaybackPause, wire::encodePause(pause), true);
}

// Time and mode are passed on as given; the device's result says whether it took them.
int StreamTable::seek(int handle, uint32_t time, int mode)
{
    wire::SeekRequest seek;
    seek.time = time;
    seek.mode = mode;
    return request(handle, wire::PlaybackSeek, wire::encode(seek), true);
}

// Accepts 2 bytes, refuses 0, 3 or a negative length; the sign is tested before the cast, which
// would turn -2 into a huge number. A result of 0 means that the block was sent, as the device
// gives no reply to it.
int StreamTable::sendTalk(int handle, const void *data, int length)
{
    // Whole 16-bit samples only: half a sample would shift every one after it.
    if (!data || length <= 0 || length % 2 != 0 || uint32_t(length) > wire::kMaxTalkBytes)
        return -1;
    const std::shared_ptr<StreamEntry> entry = find(handle);
    if (!entry || entry->kind != wire::StreamTalk)
        return -1;
    const std::shared_ptr<Connection> connection = entry->currentConnection();
    if (!connection)
        return -1;
    const auto *bytes = static_cast<const uint8_t *>(data);
    // The bytes are copied into the message, so the caller may reuse its buffer once this returns.
    return connection->post(wire::TalkData,
                                   std::vector<uint8_t>(bytes, bytes + length),
                                   SdkCore::requestTimeoutMs())
               ? 0
               : -1;
}

// Reads the fields as local time. False when they cannot be converted, and the callers then refuse
// the request.
bool secondsOfTime(const BRQNET_Time &time, int64_t &seconds)
{
    const lumora::LocalDateTime local = {time.year, time.month, time.day,
                                         time.hour, time.minute, time.second};
    return lumora::fromLocalDateTime(local, seconds);
}

// A value that cannot be converted leaves the whole time zero instead of half filled.
void timeOfSeconds(int64_t seconds, BRQNET_Time &time)
{
    std::memset(&time, 0, sizeof time);
    lumora::LocalDateTime local;
    if (lumora::toLocalDateTime(seconds, local))
        time = {0, local.year, local.month, local.day, local.hour, local.minute, local.second};
}

// Returns 0, the device's negative code, or -1 for bad arguments or an unreadable reply; in the
// failing cases items and found stay untouched. Room for 10 and an answer of 25 items gives 10
// written and found at 25, so the caller can see that more exist.
int takeRecordReply(const std::vector<uint8_t> &payload, int channel, BRQNET_RecordItem *items,
                    int capacity, int *found)
{
    wire::RecordQueryReply answer;
    if (!items || capacity <= 0 || !found || !wire::decode(payload, answer))
        return -1;
    if (answer.result < 0)
        return answer.result;
    const size_t written = std::min(answer.items.size(), size_t(capacity));
    for (size_t i = 0; i < written; ++i) {
        const wire::RecordItem &item = answer.items[i];
        BRQNET_RecordItem &out = items[i];
        // Cleared item by item, so entries beyond the written ones keep what the caller had in
        // them.
        std::memset(&out, 0, sizeof out);
        out.size = int32_t(sizeof out);
        out.channel = channel;
        out.recordType = item.recordType;
        lumora::copyText(out.fileName, 65, item.fileName.c_str());
        out.value = item.value;
        timeOfSeconds(item.start, out.start);
        timeOfSeconds(item.stop, out.stop);
    }
    *found = std::max(answer.found, int32_t(written));
    return 0;
}

} // namespace brqnet

using brqnet::PluginBridge;
using brqnet::PluginExports;
using brqnet::SdkCore;
using brqnet::StreamTable;
namespace wire = brqnet::wire;

namespace {

// The device's result is passed through, so a negative value may be its refusal as well as the -1
// for a request without an answer.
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

// onData is required. onPosition may be null, and deliverPosition() then sends positions to
// onData.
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

// A plugin's login is recognised first, and the bridge gets the arguments as they came; the checks
// below hold for logins of the core.
BRQNET_API int BRQNET_StartRealPlay_V30(int loginHandle, int channel, void *user, int stream,
                                        BRQNET_DataCallback onData)
{
    if (PluginBridge::instance().owns(loginHandle)) {
        StreamTable::Callbacks callbacks;
        callbacks.onData = onData;
        callbacks.user = intptr_t(user);
        return PluginBridge::instance().startLive(loginHandle, channel, stream, callbacks);
    }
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
    // The lambda must use the login that the bridge hands in, not loginHandle.
    if (PluginBridge::instance().owns(loginHandle))
        return PluginBridge::instance().call(loginHandle, [&](const PluginExports &e, int login) {
            return e.makeKeyFrame(login, channel, stream);
        });
    return channelStreamCall(loginHandle, wire::KeyFrame, channel, stream);
}

BRQNET_API int BRQNET_StopRealPlay(int playHandle)
{
    if (PluginBridge::instance().ownsStream(playHandle))
        return PluginBridge::instance().stopStream(playHandle, false);
    return StreamTable::instance().close(playHandle, false);
}

BRQNET_API int BRQNET_QueryRecordFile(int loginHandle, int channel, int stream, int recordType,
                                      const BRQNET_Time *start, const BRQNET_Time *stop,
                                      BRQNET_RecordItem *items, int capacity, int *found,
                                      const char *cardText, int, int timeoutMs, int)
{
    if (PluginBridge::instance().owns(loginHandle)) {
        if (!start || !stop || !items || capacity <= 0 || !found)
            return -1;
        // Cleared before the plugin is asked, so a failed query leaves an empty list and not the
        // caller's old data.
        std::memset(items, 0, size_t(capacity) * sizeof(BRQNET_RecordItem));
        *found = 0;
        return PluginBridge::instance().call(loginHandle, [&](const PluginExports &e, int login) {
            return e.queryRecordFile(login, channel, 0, start, stop, capacity, items, found,
                                     timeoutMs, 0, 0, 0, 0);
        });
    }
    wire::RecordQueryRequest request;
    // The order matters: the pointers are tested before secondsOfTime() reads through them, and a
    // successful test fills the request's start and stop on the way.
    if (loginHandle <= 0 || channel < 0 || !start || !stop || !items || capacity <= 0 || !found
        || !brqnet::secondsOfTime(*start, request.start)
        || !brqnet::secondsOfTime(*stop, request.stop))
        return -1;
    request.channel = channel;
    request.stream = stream;
    request.recordType = recordType;
    request.capacity = capacity;
    // At most 64 characters are read; a null card text leaves the field empty.
    if (cardText)
        request.card.assign(cardText, lumora::boundedLength(cardText, 64));
    wire::Frame reply;
    // Waits for the SDK's own request time-out; timeoutMs is passed on for plugin logins only.
    if (SdkCore::instance().call(loginHandle, wire::RecordQuery, wire::encode(request), reply)
        != 0)
        return -1;
    return brqnet::takeRecordReply(reply.payload, channel, items, capacity, found);
}

BRQNET_API int BRQNET_StartPlayBack_V30(int loginHandle, const char *fileName, void *user, int,
                                        int, int, BRQNET_DataCallback onData,
                                        BRQNET_DataCallback onPosition)
{
    if (PluginBridge::instance().owns(loginHandle))
        return PluginBridge::instance().call(loginHandle, [&](const PluginExports &e, int login) {
            return e.playBackByRecordFileV30(login, intptr_t(fileName), intptr_t(user), 0, 0, 0,
                                             intptr_t(onData), intptr_t(onPosition));
        });
    if (!fileName)
        return -1;
    wire::StreamOpenRequest request;
    request.kind = wire::StreamPlaybackFile;
    // The name is cut at 64 characters. It alone selects the recording, so channel and times keep
    // their defaults.
    request.fileName.assign(fileName, lumora::boundedLength(fileName, 64));
    return startPlayback(loginHandle, request, user, onData, onPosition);
}

BRQNET_API int BRQNET_StartPlayBackByTime_V30(int loginHandle, int channel, int stream,
                                              const BRQNET_Time *start, const BRQNET_Time *stop,
                                              void *user, int, int, int,
                                              BRQNET_DataCallback onData,
                                              BRQNET_DataCallback onPosition)
{
    if (PluginBridge::instance().owns(loginHandle)) {
        if (channel < 0 || !start || !stop || !onData)
            return -1;
        StreamTable::Callbacks callbacks;
        callbacks.onData = onData;
        callbacks.onPosition = onPosition;
        callbacks.user = intptr_t(user);
        return PluginBridge::instance().startPlayback(loginHandle, channel, *start, *stop,
                                                      callbacks);
    }
    wire::StreamOpenRequest request;
    request.kind = wire::StreamPlaybackTime;
    request.channel = channel;
    request.stream = stream;
    // Also converts both times into the request. The remaining checks, on login and onData, are
    // made in startPlayback().
    if (channel < 0 || !start || !stop || !brqnet::secondsOfTime(*start, request.start)
        || !brqnet::secondsOfTime(*stop, request.stop))
        return -1;
    return startPlayback(loginHandle, request, user, onData, onPosition);
}

BRQNET_API int BRQNET_StopPlayBack(int playHandle)
{
    if (PluginBridge::instance().ownsStream(playHandle))
        return PluginBridge::instance().stopStream(playHandle, true);
    // The second argument tells the table that this is no talk stream; for the bridge above, the
    // flag marks a playback.
    return StreamTable::instance().close(playHandle, false);
}

BRQNET_API int BRQNET_PausePlayBack(int playHandle, uint8_t pause)
{
    if (PluginBridge::instance().ownsStream(playHandle))
        return PluginBridge::instance().callStream(playHandle, [&](const PluginExports &e, int h) {
            return e.pausePlayBack(h, pause);
        });
    // Any non-zero value pauses, so 2 has the same effect as 1; the plugin gets the number itself.
    return StreamTable::instance().pause(playHandle, pause != 0);
}

BRQNET_API int BRQNET_SeekPlayBack(int playHandle, uint32_t time, int mode)
{
    if (PluginBridge::instance().ownsStream(playHandle))
        return PluginBridge::instance().callStream(playHandle, [&](const PluginExports &e, int h) {
            return e.seekPlayBack(h, intptr_t(time), mode, 0);
        });
    return StreamTable::instance().seek(playHandle, time, mode);
}

// Sends nothing for a login of the core: it answers 0 if the device is online now and -1 if not.
// The talk connection is made in BRQNET_StartTalk().
BRQNET_API int BRQNET_ApplyTalk(int loginHandle, int)
{
    if (PluginBridge::instance().owns(loginHandle))
        return PluginBridge::instance().call(loginHandle, [&](const PluginExports &e, int login) {
            return e.applyTalk(login, 0, 0);
        });
    return loginHandle > 0 && SdkCore::instance().onlineSession(loginHandle) ? 0 : -1;
}

// The stream has no data callback: audio from the device arrives at the status callback as
// BRQNET_STATUS_TALK with the handle returned here.
BRQNET_API int BRQNET_StartTalk(int loginHandle, int channel, void *user, int, int, int)
{
    if (PluginBridge::instance().owns(loginHandle))
        return PluginBridge::instance().call(loginHandle, [&](const PluginExports &e, int login) {
            return e.startTalk(login, channel, intptr_t(user), 0, 0, 0);
        });
    if (loginHandle <= 0 || channel < 0)
        return -1;
    wire::StreamOpenRequest request;
    request.kind = wire::StreamTalk;
    request.channel = channel;
    StreamTable::Callbacks callbacks;
    callbacks.user = intptr_t(user);
    return StreamTable::instance().open(loginHandle, request, callbacks);
}

// Stops talk streams only; the handle of a live stream or playback gives -1 and leaves that stream
// running.
BRQNET_API int BRQNET_StopTalk(int talkHandle)
{
    return StreamTable::instance().close(talkHandle, true);
}

BRQNET_API int BRQNET_SendTalkData(int talkHandle, const void *data, int length)
{
    return StreamTable::instance().sendTalk(talkHandle, data, length);
}
