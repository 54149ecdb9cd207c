/*
 * Serves devices' live video, playback and talk over sockets, each stream on its own thread.
 * request answers record queries and key frame requests at once; an accepted stream open instead
 * moves the socket into a Session, whose thread runs the loop for its kind and closes the socket
 * at the end. Each loop queues bytes in out, flushes what the socket takes, polls, and lets pump
 * read and answer the client. DeviceState carries what threads share about a device; m_mutex
 * guards the session list. Finished sessions stay listed until a later request, command or stop
 * joins them.
 */
#include "StreamService.h"

#include "UnitSentHook.h"

#include "brqnet_wire_net.h"

#include "lumora/Clock.h"
#include "tqstream2/stream_build.h"
#include "tqstream2/stream_header.h"

#include <QDebug>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>

namespace devsim {

namespace wire = brqnet::wire;

namespace {

constexpr size_t kKeptCommands = 64;
// Live frames are dropped while this much waits for a slow client; playback waits instead.
constexpr size_t kLiveBacklog = 4 * 1024 * 1024;
// Tested before a frame is added, so out can pass either limit by the size of what is appended
// last.
constexpr size_t kPlaybackBacklog = 512 * 1024;
// Nothing wakes a sleeping poll when another thread sets stopping or releases a hold, so this
// bounds how late a loop notices.
constexpr int kIdlePollMs = 50;

// Paces the live loop. A steady clock cannot jump when the system time is set, which would
// otherwise stall the stream or make it rush.
int64_t steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void appendFrame(std::vector<uint8_t> &out, uint16_t type, uint16_t flags, uint32_t id,
                 const std::vector<uint8_t> &payload)
{
    const std::vector<uint8_t> bytes = wire::encodeFrame(type, flags, id, payload);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Collects the pieces of one built frame into a StreamData payload.
class FrameCollector : public tqstream2::build_listener
{
public:
    std::vector<uint8_t> bytes;

    int OnVideoFrame(const tqstream2::FrameInfo &frame, intptr_t) override
    {
        // assign drops what an earlier frame left, so bytes holds one payload: the kind byte
        // followed by the pieces in order.
        bytes.assign(1, wire::SubKindFrame);
        for (uint32_t i = 0; i < frame.pieceCount; ++i)
            bytes.insert(bytes.end(), frame.pieces[i], frame.pieces[i] + frame.lengths[i]);
        return 0;
    }
    int OnAudioFrame(const tqstream2::FrameInfo &, intptr_t) override { return -1; }
};

// One picture of a clip as a StreamData payload: the data kind byte, then the TQAV frame.
// Empty when the builder refuses it.
std::vector<uint8_t> clipFrame(const Clip &clip, size_t unit, int channel, uint32_t sequence,
                               int64_t seconds, uint32_t microseconds)
{
    FrameCollector collector;
    tqstream2::stream_build builder(0, &collector, 1, uint8_t(channel));
    tqstream2::FrameInfo info;
    info.mediaKind = clip.spec.codec == VideoCodec::H264 ? tqstream2::MEDIA_H264
                                                         : tqstream2::MEDIA_H265;
    info.frameType = clip.key[unit] ? tqstream2::FRAME_KEY : tqstream2::FRAME_OTHER;
    info.frameRate = uint8_t(clip.spec.fps);
    info.width = uint16_t(clip.spec.width);
    info.height = uint16_t(clip.spec.height);
    info.sequence = sequence;
    info.seconds = seconds;
    info.microseconds = microseconds;
    info.pieceCount = 1;
    // The piece points straight into the clip's memory, so the clip has to outlive Build. The
    // collector makes its own copy.
    info.pieces[0] = clip.units[unit].data();
    info.lengths[0] = uint32_t(clip.units[unit].size());
    if (builder.Build(info) < 0)
        return {};
    return collector.bytes;
}

// Keeps client text in one field of the command answers, where spaces part the entries and commas
// the fields: "a b,c" becomes "a_b_c".
std::string safeText(const std::string &text)
{
    std::string out = text;
    for (char &c : out) {
        if (c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t')
            c = '_';
    }
    return out;
}

} // namespace

// Held by shared_ptr from the device map and from each session, so a running stream keeps its
// device when start swaps the map. The fields before the mutex are filled before other threads can
// see the object and only read afterwards, hence without a lock.
struct StreamService::DeviceState
{
    std::string name;
    int vendorKind = 0;
    int channels = 0;
    DeviceStreamConfig streams;

    std::mutex mutex;
    // A growing count rather than a flag, so that several live sessions of one stream each notice
    // the same request without having to clear it for the others.
    std::map<std::pair<int, int>, int> keyRequests;  // (channel, stream) -> generation
    int keyRequestCount = 0;
    std::deque<std::string> searches;
    std::deque<std::string> playbackCommands;
    int64_t talkReceived = 0;
    int64_t talkSent = 0;
    std::atomic<int64_t> holdAfter{-1};  // pictures a playback may send; -1 without a hold

    int keyGeneration(int channel, int stream)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = keyRequests.find({channel, stream});
        return found == keyRequests.end() ? 0 : found->second;
    }
    // Appends under the lock and drops the oldest entry once there are more than 64, so a long run
    // does not grow the list without end.
    void keep(std::deque<std::string> &list, const std::string &entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(entry);
        if (list.size() > kKeptCommands)
            list.pop_front();
    }
};

// A stretch of one recording that a playback serves, in frames of its clip.
struct Span
{
    // Points into the device's recordings, which the session keeps alive through its device
    // pointer.
    const Recording *recording = nullptr;
    int64_t first = 0;   // frame index from the recording's start
    int64_t end = 0;     // one past the last
};

// Belongs to its own thread once that has started. Other threads touch just the atomics, the
// thread handle and the fields that are fixed by then, such as device and kind; the position, out
// and the reader have no lock.
struct StreamService::Session
{
    std::shared_ptr<DeviceState> device;
    int kind = 0;
    int channel = 0;
    int stream = 0;
    int fd = -1;
    // Bytes queued but not yet taken by the socket. It starts with the output the connection still
    // owed before the stream was opened.
    std::vector<uint8_t> out;
    std::shared_ptr<const Clip> clip;
    std::vector<Span> spans;
    std::atomic<bool> stopping{false};
    // Set as the thread's last act. From then on reap may join the thread and destroy the session.
    std::atomic<bool> done{false};
    std::thread thread;

    // Playback position.
    size_t span = 0;
    int64_t frame = 0;
    int64_t total = 0;
    // The last percentage told to the client; -1 makes the next picture report its position
    // whatever the value.
    int lastPercent = -1;
    bool paused = false;
    bool ended = false;
    uint32_t sequence = 0;
    // Counts over the whole session. A seek does not reset it, so a hold limits the pictures sent
    // in total and not those since the seek.
    int64_t sentPictures = 0;
    std::atomic<bool> held{false};  // stopped at the device's hold with nothing left to send

    wire::FrameReader reader;

    void run();
    bool pump();             // reads and answers what came; false when the stream is over
    bool flush();            // false on a dead socket
    void handle(const wire::Frame &frame);
    void appendVideo(size_t unit, int64_t seconds, uint32_t microseconds);
    void appendHeader();
    void liveLoop();
    void playbackLoop();
    void talkLoop();
    bool nextPlaybackFrame();
    bool holdingBack() const;
    int64_t framesBefore(size_t spanIndex) const;
    bool seekTo(uint32_t time);
    const char *name() const { return device->name.c_str(); }
};

void StreamService::Session::appendHeader()
{
    tqstream2::StreamHeader header;
    header.codec = clip->spec.codec == VideoCodec::H264 ? tqstream2::CODEC_H264
                                                        : tqstream2::CODEC_H265;
    header.width = uint16_t(clip->spec.width);
    header.height = uint16_t(clip->spec.height);
    header.frameRate = uint16_t(clip->spec.fps);
    header.vendorKind = uint16_t(device->vendorKind);
    uint8_t bytes[tqstream2::StreamHeaderLength];
    tqstream2::WriteStreamHeader(bytes, header);
    appendFrame(out, wire::StreamData, wire::FlagEvent, 0,
                wire::encodeStreamData(wire::SubKindHeader, bytes, sizeof bytes));
}

void StreamService::Session::appendVideo(size_t unit, int64_t seconds, uint32_t microseconds)
{
    // The sequence number moves on even when the builder refuses the picture, so a refused picture
    // leaves a gap in the numbers.
    const std::vector<uint8_t> bytes =
        clipFrame(*clip, unit, channel, sequence++, seconds, microseconds);
    if (bytes.empty())
        return;
    appendFrame(out, wire::StreamData, wire::FlagEvent, 0, bytes);
    // Reported when the picture is queued in out, which is before flush gives it to the socket.
    unitSent(device->name, clip->units[unit].data(), clip->units[unit].size());
}

// Sends until out is empty or the socket is full. A full or interrupted socket still returns true
// with the rest kept in out, and the caller's poll then waits for POLLOUT.
bool StreamService::Session::flush()
{
    while (!out.empty()) {
        // MSG_NOSIGNAL turns writing to a closed connection into an error; otherwise SIGPIPE would
        // by default end the whole process.
        const ssize_t sent = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            out.erase(out.begin(), out.begin() + sent);
            continue;
        }
        return sent < 0 && (errno == EAGAIN || errno == EINTR);
    }
    return true;
}

bool StreamService::Session::pump()
{
    uint8_t buffer[16384];
    // At most 16 reads of 16384 bytes, 256 KiB, per call, so a client that sends without pause
    // cannot keep the loop from its own sending.
    for (int round = 0; round < 16; ++round) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0) {
            if (reader.pending())
                qWarning().noquote() << "----StreamService----" << name()
                                     << ": stream client closed in the middle of a frame";
            return false;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR)
                break;
            return false;
        }
        reader.feed(buffer, size_t(got));
    }
    // One read can complete several frames or none, so frames are taken until the reader needs
    // more. An incomplete one stays in the reader for the next call.
    wire::Frame frame;
    for (;;) {
        const wire::FrameReader::Status status = reader.next(frame);
        if (status == wire::FrameReader::NeedMore)
            return !stopping;
        if (status == wire::FrameReader::Broken) {
            qWarning().noquote() << "----StreamService----" << name()
                                 << ": dropping a stream:" << reader.error();
            return false;
        }
        handle(frame);
        if (stopping)
            return false;
    }
}

// Events get no reply and matter only as talk audio in a talk session. Replies are ignored. Any
// other frame is a request and gets exactly one result with its own id, kUnknownRequest if this
// kind of stream does not support it.
void StreamService::Session::handle(const wire::Frame &frame)
{
    const bool playback =
        kind == wire::StreamPlaybackFile || kind == wire::StreamPlaybackTime;
    if (frame.isEvent()) {
        if (frame.type != wire::TalkData || kind != wire::StreamTalk)
            return;
        const size_t size = frame.payload.size();
        if (size == 0 || size % 2 != 0 || size > wire::kMaxTalkBytes) {
            qWarning().noquote() << "----StreamService----" << name() << ": talk audio of"
                                 << size << "bytes ends the talk";
            stopping = true;
            return;
        }
        // The device answers what it hears: the operator hears himself back. A client that
        // stops reading loses the echo rather than filling the device's memory.
        const bool echoed = out.size() < kLiveBacklog;
        if (echoed)
            appendFrame(out, wire::TalkData, wire::FlagEvent, 0, frame.payload);
        // The totals are shared by the device's talk sessions and read by the "talk" command from
        // another thread. Received counts dropped echoes too, so it can exceed sent.
        std::lock_guard<std::mutex> lock(device->mutex);
        device->talkReceived += int64_t(size);
        device->talkSent += echoed ? int64_t(size) : 0;
        return;
    }
    if (frame.isReply())
        return;
    int32_t result = wire::kUnknownRequest;
    if (playback && frame.type == wire::PlaybackPause) {
        bool pause = false;
        result = -1;
        if (wire::decodePause(frame.payload, pause)) {
            paused = pause;
            device->keep(device->playbackCommands, pause ? "pause" : "resume");
            result = 0;
        }
    } else if (playback && frame.type == wire::PlaybackSeek) {
        wire::SeekRequest seek;
        result = -1;
        if (wire::decode(frame.payload, seek)) {
            // Logged before it is tried, so a seek outside the playback shows up as well. The mode
            // is recorded but does not affect where the seek lands.
            device->keep(device->playbackCommands, "seek," + std::to_string(seek.time) + ","
                                                       + std::to_string(seek.mode));
            result = seekTo(seek.time) ? 0 : -1;
        }
    }
    // The reply goes out ahead of the new header, so the client learns that the seek worked before
    // the stream restarts.
    appendFrame(out, frame.type, wire::FlagReply, frame.id, wire::encodeResult(result));
    // The stream starts again from its header at the new position, so the client can tell
    // the frames of the old position, still on their way, from the new ones.
    if (frame.type == wire::PlaybackSeek && result == 0)
        appendHeader();
}

// Passing spans.size() gives the length of the whole playback, which is how playbackLoop gets
// total.
int64_t StreamService::Session::framesBefore(size_t spanIndex) const
{
    int64_t count = 0;
    for (size_t i = 0; i < spanIndex && i < spans.size(); ++i)
        count += spans[i].end - spans[i].first;
    return count;
}

// Finds the first span holding the asked second. A time in a gap between recordings, or outside
// them, fails and leaves the position as it was.
bool StreamService::Session::seekTo(uint32_t time)
{
    const int fps = clip->spec.fps;
    for (size_t i = 0; i < spans.size(); ++i) {
        const Recording &recording = *spans[i].recording;
        const int64_t index = (int64_t(time) - recording.start) * fps;
        if (index < spans[i].first || index >= spans[i].end)
            continue;
        // Decoding starts again at a key frame at or before the asked time.
        const int64_t unit = index % int64_t(clip->size());
        // A recording repeats its clip, so the key frame is looked up within the clip and the same
        // distance taken off the recording's index. With 25 fps, 10 seconds in, index is 250; in a
        // 100-picture clip that is unit 50, and with a key at 25 the frame becomes 225.
        frame = index - (unit - int64_t(clip->keyAtOrBefore(size_t(unit))));
        span = i;
        // A playback that has run out keeps its loop and socket, so clearing this makes it send
        // again.
        ended = false;
        lastPercent = -1;
        return true;
    }
    qWarning().noquote() << "----StreamService----" << name() << ": seek to" << time
                         << "lies outside the playback";
    return false;
}

// Queues one picture and moves the position on. False means that the last picture has just been
// queued or that there was none left, and playbackLoop then marks the playback ended.
bool StreamService::Session::nextPlaybackFrame()
{
    if (span >= spans.size())
        return false;
    const Span &current = spans[span];
    const int fps = clip->spec.fps;
    const size_t unit = size_t(frame % int64_t(clip->size()));
    // The stamp comes from the place in the recording, not from the time of sending. Frame 60 at
    // 25 fps is 2 seconds after the start plus 10 * 1000000 / 25 = 400000 microseconds.
    appendVideo(unit, current.recording->start + frame / fps,
                uint32_t((frame % fps) * 1000000 / fps));
    ++sentPictures;
    const int64_t done = framesBefore(span) + (frame - current.first) + 1;
    // The second test runs only when the span is used up. After the last span, span equals
    // spans.size(), which the code below takes as the end.
    if (++frame >= current.end && ++span < spans.size())
        frame = spans[span].first;
    // Capped at 99 so that 100 is reported with the last picture alone: 999 of 1000 gives 99, and
    // so would 995. Sending on change keeps the position from being repeated for each picture.
    const int percent = span >= spans.size() ? 100 : int(std::min<int64_t>(99, done * 100 / total));
    if (percent != lastPercent) {
        lastPercent = percent;
        appendFrame(out, wire::StreamPosition, wire::FlagEvent, 0, wire::encodePosition(percent));
    }
    return span < spans.size();
}

bool StreamService::Session::holdingBack() const
{
    // Read afresh on each call, so a hold or release acts on playbacks already running. A limit of
    // 0 stops a playback before its first picture.
    const int64_t limit = device->holdAfter;
    return limit >= 0 && sentPictures >= limit;
}

void StreamService::Session::liveLoop()
{
    appendHeader();
    const int64_t periodUs = 1000000 / clip->spec.fps;
    int64_t due = steadyUs();
    size_t unit = 0;
    // Taken before the first picture, so key frame requests made before this stream opened do not
    // make it skip.
    int generation = device->keyGeneration(channel, stream);
    bool needKey = false;
    while (!stopping) {
        const int64_t now = steadyUs();
        if (now >= due) {
            const int asked = device->keyGeneration(channel, stream);
            // Both a new request and recovery from a backlog skip forward to the next key picture;
            // one already due is sent as it is. If the backlog then drops that picture, needKey
            // carries the wish over to the next round.
            if (asked != generation || needKey) {
                generation = asked;
                if (!clip->key[unit])
                    unit = clip->nextKey(unit);
            }
            if (out.size() < kLiveBacklog) {
                const int64_t wall = lumora::clock().wallSeconds();
                appendVideo(unit, wall, uint32_t(now % 1000000));
                needKey = false;
            } else {
                // A client that fell behind starts again on a key frame.
                needKey = true;
            }
            // Moves on for dropped pictures too, so a slow client misses part of the clip instead
            // of falling ever further behind.
            unit = (unit + 1) % clip->size();
            // Adding to due rather than to now keeps the average rate when a wake-up is late. More
            // than a second behind, the debt is dropped: with due 5.04 s and now 7 s it restarts
            // at 7 s instead of sending a burst.
            due += periodUs;
            if (due < now - 1000000)
                due = now;
        }
        if (!flush())
            return;
        // POLLOUT is asked for only while bytes are waiting. An idle socket is nearly always
        // writable, so asking regardless would make poll return at once and the loop spin.
        pollfd p = {fd, short(POLLIN | (out.empty() ? 0 : POLLOUT)), 0};
        const int waitMs = int(std::max<int64_t>(0, (due - steadyUs()) / 1000));
        ::poll(&p, 1, std::min(waitMs, kIdlePollMs));
        // Hang-ups and errors go through pump as well, where recv tells whether the connection is
        // over.
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !pump())
            return;
    }
}

void StreamService::Session::playbackLoop()
{
    appendHeader();
    // At least 1, because nextPlaybackFrame divides by it.
    total = std::max<int64_t>(1, framesBefore(spans.size()));
    // Needs at least one span, which prepare ensures by refusing a playback without any.
    frame = spans.front().first;
    lastPercent = 0;
    appendFrame(out, wire::StreamPosition, wire::FlagEvent, 0, wire::encodePosition(0));
    while (!stopping) {
        // As fast as the client takes it; the player paces what it shows.
        while (!paused && !ended && out.size() < kPlaybackBacklog && !holdingBack())
            ended = !nextPlaybackFrame();
        if (!flush())
            return;
        const bool holding = !ended && holdingBack();
        // Set only after out has drained, so "held" tells that every allowed picture has been
        // handed to the socket, not merely queued.
        held = holding && out.empty();
        // With room to queue more, poll just looks and returns. Otherwise it sleeps, and when the
        // queue is full POLLOUT wakes it as the client reads. An ended or paused playback stays
        // here waiting for a seek, a resume or the close.
        const bool more = !paused && !ended && !holding && out.size() < kPlaybackBacklog;
        pollfd p = {fd, short(POLLIN | (out.empty() ? 0 : POLLOUT)), 0};
        ::poll(&p, 1, more ? 0 : kIdlePollMs);
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !pump())
            return;
    }
}

// Makes no data of its own: pump hands incoming audio to handle, which queues the echo, and the
// next round flushes it.
void StreamService::Session::talkLoop()
{
    while (!stopping) {
        if (!flush())
            return;
        pollfd p = {fd, short(POLLIN | (out.empty() ? 0 : POLLOUT)), 0};
        ::poll(&p, 1, kIdlePollMs);
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !pump())
            return;
    }
}

void StreamService::Session::run()
{
    if (kind == wire::StreamLive)
        liveLoop();
    else if (kind == wire::StreamTalk)
        talkLoop();
    else
        playbackLoop();
    brqnet::net::closeSocket(fd);
    fd = -1;
    // Must stay last, since reap joins on seeing it and then frees the session. The socket is
    // closed by then.
    done = true;
}

StreamService::StreamService() = default;

StreamService::~StreamService()
{
    stop();
}

bool StreamService::start(const SiteConfig &config, QString &error)
{
    // Read once, so the recordings of all devices are placed against the same moment.
    const int64_t now = lumora::clock().wallSeconds();
    // Built aside and swapped in at the end, so a config that fails to parse leaves the current
    // devices untouched. Of two devices with the same name the later one stays.
    std::map<std::string, std::shared_ptr<DeviceState>> devices;
    for (const DeviceConfig &device : config.devices) {
        auto state = std::make_shared<DeviceState>();
        state->name = device.name;
        state->vendorKind = device.vendorKind;
        state->channels = device.channels;
        if (!parseStreamConfig(device, now, state->streams, error))
            return false;
        devices[device.name] = state;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.swap(devices);
    return true;
}

void StreamService::stop()
{
    // Taking the list out under the lock lets the joins below run without it, so other callers are
    // not blocked while threads wind down.
    std::list<std::unique_ptr<Session>> sessions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sessions.swap(m_sessions);
    }
    // All are told to stop before the first join, so they finish side by side rather than each
    // costing its own poll wait.
    for (auto &session : sessions)
        session->stopping = true;
    for (auto &session : sessions) {
        if (session->thread.joinable())
            session->thread.join();
    }
}

bool StreamService::handles(uint16_t type)
{
    return type == wire::RecordQuery || type == wire::KeyFrame || type == wire::StreamOpen;
}

// Has to match the verbs handled in command, which answers any verb it does not test for with the
// playback list.
bool StreamService::isCommand(const std::string &verb)
{
    return verb == "search" || verb == "playback" || verb == "talk" || verb == "streams"
        || verb == "hold" || verb == "release" || verb == "held";
}

// Hands out a shared pointer, so the device stays valid after the lock is released even if start
// replaces the map.
std::shared_ptr<StreamService::DeviceState> StreamService::find(const std::string &device) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_devices.find(device);
    return found == m_devices.end() ? nullptr : found->second;
}

// The join is short, because done is set as the thread's last statement. Sessions still running
// are left alone.
void StreamService::reap()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = m_sessions.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<uint8_t> StreamService::recordQuery(DeviceState &device, const wire::Frame &frame)
{
    wire::RecordQueryRequest request;
    wire::RecordQueryReply answer;
    if (!wire::decode(frame.payload, request) || request.channel < 0
        || request.channel >= device.channels || request.stop < request.start
        || request.capacity < 0) {
        answer.result = -1;
        return wire::encode(answer);
    }
    device.keep(device.searches,
                std::to_string(request.channel) + "," + std::to_string(request.stream) + ","
                    + std::to_string(request.recordType) + "," + std::to_string(request.start)
                    + "," + std::to_string(request.stop) + "," + safeText(request.card));
    const size_t room = size_t(std::min(request.capacity, wire::kMaxRecordItems));
    // A recording that only touches the asked range at either end still counts here, while prepare
    // leaves such a recording out. A negative record type matches all types.
    for (const Recording &recording : device.streams.recordings) {
        if (recording.channel != request.channel || recording.stop < request.start
            || recording.start > request.stop
            || (request.recordType >= 0 && recording.recordType != request.recordType))
            continue;
        // Counted before the room is checked, so the client learns of matches that did not fit:
        // with a capacity of 2 and 5 matches, found is 5 and 2 items are returned. A capacity of 0
        // just counts.
        ++answer.found;
        if (answer.items.size() >= room)
            continue;
        wire::RecordItem item;
        item.recordType = recording.recordType;
        item.fileName = recording.fileName;
        item.value = recording.value;
        item.start = recording.start;
        item.stop = recording.stop;
        answer.items.push_back(item);
    }
    return wire::encode(answer);
}

// Sends no picture itself. It raises the count that liveLoop compares before each picture, and the
// live sessions of that channel and stream then skip to a key picture.
std::vector<uint8_t> StreamService::keyFrame(DeviceState &device, const wire::Frame &frame)
{
    wire::ChannelStream request;
    if (!wire::decode(frame.payload, request) || !device.streams.profile(request.channel,
                                                                          request.stream))
        return wire::encodeResult(-1);
    std::lock_guard<std::mutex> lock(device.mutex);
    ++device.keyRequests[{request.channel, request.stream}];
    ++device.keyRequestCount;
    return wire::encodeResult(0);
}

std::unique_ptr<StreamService::Session>
StreamService::prepare(const std::shared_ptr<DeviceState> &device,
                       const wire::StreamOpenRequest &request)
{
    auto session = std::make_unique<Session>();
    session->device = device;
    session->kind = request.kind;
    session->channel = request.channel;
    session->stream = request.stream;
    // Doubles as the state of the checks: once it is set the later steps are skipped, and the log
    // line at the end gives the reason.
    const char *refusal = nullptr;
    if (request.kind < wire::StreamLive || request.kind > wire::StreamTalk)
        refusal = "an unknown kind of stream";
    else if (request.kind == wire::StreamTalk)
        return request.channel >= 0 && request.channel < std::max(device->channels, 1)
                   ? std::move(session)
                   : nullptr;
    const Recording *named = nullptr;
    if (!refusal && request.kind == wire::StreamPlaybackFile) {
        // There is no break, so among recordings with the same name the last one is played. Its
        // channel then replaces the requested one.
        for (const Recording &recording : device->streams.recordings) {
            if (recording.fileName == request.fileName)
                named = &recording;
        }
        if (!named)
            refusal = "no recording of that name";
        else
            session->channel = named->channel;
    }
    // Playback uses stream 0 whatever the request says; the requested stream counts for live video
    // alone.
    const ClipSpec *spec = refusal ? nullptr
                                   : device->streams.profile(session->channel,
                                                             request.kind == wire::StreamLive
                                                                 ? request.stream
                                                                 : 0);
    if (!refusal && !spec)
        refusal = "no such channel or stream";
    if (!refusal) {
        QString error;
        session->clip = m_clips.clip(*spec, error);
        if (!session->clip) {
            qWarning().noquote() << "----StreamService----" << error;
            refusal = "no clip";
        }
    }
    if (!refusal && request.kind != wire::StreamLive) {
        const int fps = session->clip->spec.fps;
        const int64_t from = named ? named->start : request.start;
        const int64_t to = named ? named->stop : request.stop;
        // The recordings are in time order, so the spans are too, which playback relies on when it
        // goes from one to the next. A file request matches by address and so takes that one
        // recording.
        for (const Recording &recording : device->streams.recordings) {
            if ((named && &recording != named) || recording.channel != session->channel
                || recording.stop <= from || recording.start >= to)
                continue;
            Span span;
            span.recording = &recording;
            const int64_t first = (std::max(from, recording.start) - recording.start) * fps;
            const int64_t unit = first % int64_t(session->clip->size());
            // Starts the span at a key picture, as seekTo does, so a playback may begin a little
            // before the asked time. For a recording from 1000 to 1600 at 25 fps asked from 1010,
            // first is 250 before this step back and end is 15000.
            span.first = first - (unit - int64_t(session->clip->keyAtOrBefore(size_t(unit))));
            span.end = (std::min(to, recording.stop) - recording.start) * fps;
            if (span.end > span.first)
                session->spans.push_back(span);
        }
        if (session->spans.empty())
            refusal = "nothing recorded in that range";
    }
    if (refusal) {
        qDebug().noquote() << "----StreamService----" << device->name.c_str()
                           << ": refusing a stream of channel" << request.channel << ":"
                           << refusal;
        return nullptr;
    }
    return session;
}

// Either fills in a reply for the caller to send or, for an accepted stream, takes the socket and
// sets tookSocket; the caller must then leave fd alone, as the session's thread uses and closes
// it. A refused stream leaves the socket with the caller.
StreamService::Outcome StreamService::request(const std::string &deviceName, int fd,
                                              const std::vector<uint8_t> &pendingOut,
                                              const wire::Frame &frame)
{
    reap();
    Outcome outcome;
    const std::shared_ptr<DeviceState> device = find(deviceName);
    if (!device) {
        outcome.reply = wire::encodeResult(-1);
        return outcome;
    }
    if (frame.type == wire::RecordQuery) {
        outcome.reply = recordQuery(*device, frame);
        return outcome;
    }
    if (frame.type == wire::KeyFrame) {
        outcome.reply = keyFrame(*device, frame);
        return outcome;
    }
    wire::StreamOpenRequest request;
    std::unique_ptr<Session> session;
    if (wire::decode(frame.payload, request))
        session = prepare(device, request);
    if (!session) {
        outcome.reply = wire::encodeResult(-1);
        return outcome;
    }
    session->fd = fd;
    // Output the connection still owed goes first and the reply to the open after it, so the
    // client sees its answers in order and before any stream data.
    session->out = pendingOut;
    appendFrame(session->out, frame.type, wire::FlagReply, frame.id, wire::encodeResult(0));
    // The move below hands over the unique_ptr, not the Session itself, so this address stays good
    // while the session is in the list.
    Session *running = session.get();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions.push_back(std::move(session));
    }
    running->thread = std::thread(&Session::run, running);
    outcome.tookSocket = true;
    return outcome;
}

// Builds pictures without a session or socket. All carry the same second and are told apart by
// sequence and microseconds: picture 3 at 25 fps gets 120000. An unknown device or channel, a
// missing clip or one refused picture gives an empty list.
std::vector<std::vector<uint8_t>> StreamService::cameraFrames(const std::string &deviceName,
                                                              int channel, int count,
                                                              int64_t seconds)
{
    std::vector<std::vector<uint8_t>> frames;
    const std::shared_ptr<DeviceState> device = find(deviceName);
    const ClipSpec *spec = device ? device->streams.profile(channel, 0) : nullptr;
    if (!spec)
        return frames;
    QString error;
    const std::shared_ptr<const Clip> clip = m_clips.clip(*spec, error);
    if (!clip)
        return frames;
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> bytes =
            clipFrame(*clip, size_t(i) % clip->size(), channel, uint32_t(i), seconds,
                      uint32_t(i * 1000000 / std::max(1, clip->spec.fps)));
        if (bytes.empty())
            return {};
        // Alarm video has no data kind byte in front.
        frames.emplace_back(bytes.begin() + 1, bytes.end());
    }
    return frames;
}

// Only raises the flags. The threads end by themselves within about one poll wait, and a later
// reap or stop joins them.
void StreamService::dropDevice(const std::string &device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto &session : m_sessions) {
        if (session->device->name == device)
            session->stopping = true;
    }
}

std::string StreamService::command(const std::string &verb, const std::string &deviceName,
                                   const std::string &argument)
{
    reap();
    const std::shared_ptr<DeviceState> device = find(deviceName);
    if (!device)
        return "ERR no device " + deviceName;
    std::string answer = "OK";
    if (verb == "hold") {
        std::istringstream in(argument);
        int64_t pictures = -1;
        if (!(in >> pictures) || pictures < 0)
            return "ERR hold needs a number of pictures";
        // Applies to the playbacks of the device, running and future, until a release; live and
        // talk streams do not look at it.
        device->holdAfter = pictures;
        return answer;
    }
    if (verb == "release") {
        device->holdAfter = -1;
        return answer;
    }
    if (verb == "held") {
        int held = 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Adds one per session for which all three tests hold. A finished session can still be in
        // the list, so done is tested too.
        for (const auto &session : m_sessions)
            held += session->device == device && !session->done && session->held;
        return answer + " held=" + std::to_string(held);
    }
    if (verb == "streams") {
        int live = 0, playback = 0, talk = 0;
        {
            // The inner block releases m_mutex before the device's mutex is taken, so the two are
            // never held together and no lock order has to be kept.
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto &session : m_sessions) {
                if (session->device != device || session->done)
                    continue;
                (session->kind == wire::StreamLive ? live
                 : session->kind == wire::StreamTalk ? talk
                                                     : playback)++;
            }
        }
        std::lock_guard<std::mutex> lock(device->mutex);
        return answer + " live=" + std::to_string(live) + " playback=" + std::to_string(playback)
            + " talk=" + std::to_string(talk) + " keyframes="
            + std::to_string(device->keyRequestCount);
    }
    if (verb == "talk") {
        int sessions = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto &session : m_sessions)
                sessions += session->device == device && !session->done
                            && session->kind == wire::StreamTalk;
        }
        std::lock_guard<std::mutex> lock(device->mutex);
        return answer + " sessions=" + std::to_string(sessions) + " received="
            + std::to_string(device->talkReceived) + " sent="
            + std::to_string(device->talkSent);
    }
    // What is left is "search" and "playback": the kept entries, oldest first, separated by
    // spaces.
    std::lock_guard<std::mutex> lock(device->mutex);
    for (const std::string &entry : verb == "search" ? device->searches
                                                     : device->playbackCommands)
        answer += " " + entry;
    return answer;
}

} // namespace devsim
