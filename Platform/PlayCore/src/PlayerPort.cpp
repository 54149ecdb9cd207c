#include "PlayerPort.h"

#include "PictureFile.h"
#include "StreamPipeline.h"
#include "lumora/Clock.h"
#include "nativewindow/WindowRegistry.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <pthread.h>

namespace korv {

namespace {

// Streams of up to this many bytes of buffer are opened.
constexpr int maxBufferSize = 256 * 1024 * 1024;
constexpr int colourMax = 128;
constexpr int captureBmp = 1;
// A file is fed to its demux in pieces of this size, so a seek or a stop is seen soon.
constexpr size_t fileChunk = 64 * 1024;
constexpr int talkSampleRate = 8000;
// A recording is decoded ahead of its pictures' times by at most this many bytes of pictures,
// and this many pictures: enough that most decodes follow another while the decoder is still
// in the caches (sixteen 640x360 pictures), few enough that a 1080p stream keeps one.
constexpr size_t aheadBytes = size_t(11) << 19; // 5.5 MiB
constexpr int maxAhead = 16;

int picturesAheadFor(int width, int height)
{
    const size_t bytes = size_t(std::max(width, 1)) * size_t(std::max(height, 1)) * 3 / 2;
    return int(std::clamp<size_t>(aheadBytes / bytes, 1, maxAhead));
}

// The display region is given in pixels of the window; the picture is shown scaled to it.
QRect cropOf(const QRect &region, const QSize &window, int width, int height)
{
    const QSize scale = window.isEmpty() ? QSize(width, height) : window;
    const auto map = [](int value, int to, int from) {
        return int(int64_t(value) * to / from);
    };
    const int left = map(region.left(), width, scale.width());
    const int top = map(region.top(), height, scale.height());
    const int right = map(region.right() + 1, width, scale.width());
    const int bottom = map(region.bottom() + 1, height, scale.height());
    return QRect(left, top, right - left, bottom - top).intersected(QRect(0, 0, width, height));
}

bool onGuiThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

PlayerPort::PlayerPort(int number, int streamType, DecoderFactory decoders)
    : m_number(number), m_streamType(streamType), m_decoders(std::move(decoders))
{
}

PlayerPort::~PlayerPort()
{
    close();
}

void PlayerPort::close()
{
    closeStream();
    closeFile();
    stopTalkAudio();
    stop();
}

int PlayerPort::openStream(int mode, int bufferSize, int)
{
    if (mode < KORV_STREAM_LIVE || mode > KORV_STREAM_TALK || bufferSize <= 0
        || bufferSize > maxBufferSize) {
        qDebug("----KorvMPlayer::OpenStream---- port %d: mode %d, buffer %d refused", m_number,
               mode, bufferSize);
        return 0;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_streamOpen) {
        qDebug("----KorvMPlayer::OpenStream---- port %d already has a stream", m_number);
        return 0;
    }
    return startWorker(mode, bufferSize) ? 1 : 0;
}

bool PlayerPort::startWorker(int mode, int bufferSize)
{
    m_streamOpen = true;
    m_stopping = false;
    m_mode = mode;
    m_capacity = size_t(bufferSize);
    m_buffered = 0;
    m_input.clear();
    m_hasAudioCarry = false;
    changed();
    // A frame longer than the whole buffer could never have been fed; it is damage.
    m_worker = std::thread([this, bufferSize] { run(size_t(bufferSize)); });
    // Named, so that its share of the process's time and wake-ups can be told apart.
    pthread_setname_np(m_worker.native_handle(), "play-port");
    return true;
}

int PlayerPort::openFile(const char *path, KorvFileCallback onEvent, void *eventUser,
                         KorvFileCallback onEnd, void *endUser)
{
    if (!path || !*path) {
        qDebug("----KorvMPlayer::OpenFile---- port %d: no path", m_number);
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_streamOpen) {
            qDebug("----KorvMPlayer::OpenFile---- port %d already has a stream", m_number);
            return 0;
        }
    }
    // Read outside the lock: a large file takes a while.
    auto file = std::make_shared<DavFile>();
    QString error;
    if (!file->load(QFile::decodeName(path), &error)) {
        qDebug("----KorvMPlayer::OpenFile---- port %d: %s %s", m_number, path,
               qPrintable(error));
        return 0;
    }
    if (file->damagedRuns() > 0)
        qDebug("----KorvMPlayer::OpenFile---- port %d: %s has %llu damaged runs, passed over",
               m_number, path, static_cast<unsigned long long>(file->damagedRuns()));
    if (file->incompleteBytes() > 0)
        qDebug("----KorvMPlayer::OpenFile---- port %d: %s ends with %zu bytes of a frame cut "
               "short, played up to them",
               m_number, path, file->incompleteBytes());
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_streamOpen)
        return 0;
    m_file = std::move(file);
    m_fileOffset = 0;
    m_fileEnded = false;
    m_seekPending = false;
    m_onFileEvent = onEvent;
    m_fileEventUser = eventUser;
    m_onFileEnd = onEnd;
    m_fileEndUser = endUser;
    m_shownSeconds = 0;
    return startWorker(KORV_STREAM_PLAYBACK, int(tqstream2::frame_reader::DefaultMaxFrameLength))
               ? 1
               : 0;
}

int PlayerPort::closeFile()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_streamOpen || !m_file)
        return 0;
    m_streamOpen = false;
    stopWorker(lock);
    m_file.reset();
    return 1;
}

int PlayerPort::setPosition(float position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file || !(position >= 0.0f && position <= 1.0f))
        return 0;
    const int64_t total = m_file->lastSeconds() - m_file->firstSeconds();
    m_seekSeconds = m_file->firstSeconds() + std::llround(double(position) * double(total));
    m_seekPending = true;
    m_seekByFrame = false;
    changed();
    return 1;
}

float PlayerPort::position()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return -1.0f;
    const int64_t total = m_file->lastSeconds() - m_file->firstSeconds();
    if (total <= 0 || m_stats.shown == 0)
        return m_fileEnded && m_stats.shown ? 1.0f : 0.0f;
    const int64_t played = std::clamp<int64_t>(m_shownSeconds - m_file->firstSeconds(), 0, total);
    return float(double(played) / double(total));
}

int PlayerPort::playedSeconds()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return -1;
    if (m_stats.shown == 0)
        return 0;
    return int(std::clamp<int64_t>(m_shownSeconds - m_file->firstSeconds(), 0, INT32_MAX));
}

int PlayerPort::totalSeconds()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return -1;
    return int(std::clamp<int64_t>(m_file->lastSeconds() - m_file->firstSeconds(), 0, INT32_MAX));
}

void PlayerPort::stopWorker(std::unique_lock<std::mutex> &lock)
{
    m_stopping = true;
    changed();
    m_decodedHere.wait(lock, [this] { return !m_decodingHere; });
    std::thread worker = std::move(m_worker);
    lock.unlock();
    if (worker.joinable())
        worker.join();
    lock.lock();
}

int PlayerPort::closeStream()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_streamOpen || m_file)
        return 0;
    m_streamOpen = false;
    stopWorker(lock);
    m_input.clear();
    m_buffered = 0;
    return 1;
}

int PlayerPort::inputData(const void *data, int length)
{
    if (!data || length <= 0)
        return 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_streamOpen || m_file)
        return 0;
    if (size_t(length) > m_capacity) {
        ++m_stats.refusedFeeds;
        m_feedRefused = true;
        if (m_oversizeLog.shouldLog())
            qDebug("----KorvMPlayer::InputData---- port %d: %d bytes are more than the buffer "
                   "of %zu, dropped",
                   m_number, length, m_capacity);
        return 0;
    }
    // A live block for a worker that waits with nothing to do is decoded on this thread:
    // handing it over would cost a thread wake-up a frame. Never on the GUI thread, which
    // has the windows to paint.
    if (m_workerParked && !m_decodingHere && m_input.empty() && !m_stopping && m_livePipeline
        && !onGuiThread())
        return decodeHere(lock, data, length);
    if (m_buffered + size_t(length) > m_capacity) {
        ++m_stats.refusedFeeds;
        m_feedRefused = true;
        return 0;
    }
    // The caller feeds every window under one lock: a busy worker gets a copy to decode.
    m_input.emplace_back(static_cast<const char *>(data), length);
    m_buffered += size_t(length);
    m_stats.acceptedBytes += uint64_t(length);
    // A worker waiting for its pending picture's time takes input only once it showed it:
    // the block changes nothing it waits for, so it sleeps on, and stays settled.
    if (m_waitingForDue) {
        ++m_generation;
        m_stats.idleGeneration = m_generation;
    } else {
        changed();
    }
    return 1;
}

// Called with the worker parked and the input empty, so the pipeline is this thread's
// until m_decodingHere is cleared.
int PlayerPort::decodeHere(std::unique_lock<std::mutex> &lock, const void *data, int length)
{
    m_decodingHere = true;
    ++m_generation;
    m_stats.acceptedBytes += uint64_t(length);
    if (m_feedRefused) {
        m_feedRefused = false;
        notifyShown(lock);
    }
    const std::shared_ptr<StreamPipeline> pipeline = m_livePipeline;
    const std::shared_ptr<const PictureHook> hook = m_pictureHook;
    const bool dropFed = std::exchange(m_dropFed, false);
    lock.unlock();
    nativewindow::WindowRegistry::setConvertsOnPresentingThread(true);
    if (dropFed)
        pipeline->dropBuffered();
    pipeline->feed(static_cast<const uint8_t *>(data), size_t(length));
    StreamPipeline::Picture picture;
    while (pipeline->next(&picture)) {
        const uint64_t number = m_liveFrameNumber++;
        if (hook)
            (*hook)(picture, number);
        Pending pending{nativewindow::VideoFrame::showing(std::move(picture.planes.pixels)),
                        picture.seconds, picture.frameRate, number};
        pending.frame->timeMs = picture.seconds * 1000;
        lock.lock();
        takeCounters(pipeline->counters());
        // Shown as the worker shows live pictures: at once, or passed over while held.
        if (showable() && !m_stopping)
            show(lock, pending);
        lock.unlock();
    }
    lock.lock();
    takeCounters(pipeline->counters());
    m_decodingHere = false;
    // Input queued meanwhile, or a stop, is the worker's again.
    if (!m_input.empty() || m_stopping)
        changed();
    else
        m_stats.idleGeneration = m_generation;
    m_decodedHere.notify_all();
    return 1;
}

void PlayerPort::takeCounters(const StreamPipeline::Counters &counters)
{
    m_stats.decoded = counters.pictures;
    m_stats.damaged = counters.damaged;
    m_stats.dropped = counters.dropped;
}

void PlayerPort::setOverlay(int window)
{
    if (!m_draw || window == 0)
        return;
    const KorvDrawCallback callback = m_draw;
    void *user = m_drawUser;
    const int port = m_number;
    nativewindow::WindowRegistry::setOverlay(
        window, this, [callback, user, port](QPainter &painter, const QRect &) {
            callback(port, reinterpret_cast<intptr_t>(&painter), user);
        });
}

int PlayerPort::play(int window)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_window != window)
        nativewindow::WindowRegistry::clearOverlay(m_window, this);
    m_window = window;
    m_rendering = true;
    setOverlay(window);
    // Playing again is also the way back to normal speed out of pause and single steps.
    m_level = 0;
    m_paused = false;
    m_stepping = false;
    m_stepCredits = 0;
    m_restartPacing = true;
    changed();
    republish(lock);
    return 1;
}

int PlayerPort::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    nativewindow::WindowRegistry::clearOverlay(m_window, this);
    const bool wasRendering = m_rendering;
    m_rendering = false;
    changed();
    return wasRendering ? 1 : 0;
}

int PlayerPort::fast(int *level)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool moved = m_level < FastestLevel;
    if (moved)
        ++m_level;
    if (level)
        *level = m_level;
    changed();
    return moved ? 1 : 0;
}

int PlayerPort::slow(int *level)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool moved = m_level > SlowestLevel;
    if (moved)
        --m_level;
    if (level)
        *level = m_level;
    changed();
    return moved ? 1 : 0;
}

int PlayerPort::pause(bool paused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_paused && !paused)
        m_restartPacing = true; // resuming does not rush through the time spent paused
    m_paused = paused;
    changed();
    return 1;
}

int PlayerPort::oneByOne()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stepping = true;
    ++m_stepCredits;
    changed();
    return 1;
}

void PlayerPort::seekFrame(uint64_t frame)
{
    m_seekFrame = frame;
    m_seekByFrame = true;
    m_seekPending = true;
    changed();
}

int PlayerPort::oneByOneBack()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file || m_stats.shown == 0 || m_shownFrame == 0)
        return 0;
    seekFrame(m_shownFrame - 1);
    m_stepping = true;
    m_stepCredits = 1;
    return 1;
}

int PlayerPort::setCurrentFrame(uint64_t frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file || frame >= m_file->frameCount())
        return 0;
    seekFrame(frame);
    return 1;
}

int64_t PlayerPort::currentFrame()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return -1;
    return int64_t(m_shownFrame);
}

int64_t PlayerPort::totalFrames()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file ? int64_t(m_file->frameCount()) : -1;
}

int PlayerPort::refresh()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_shown)
        return 0;
    republish(lock);
    return 1;
}

PlayerPort::Queue PlayerPort::queue() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_capacity, m_buffered, m_input.size(), m_pendingPictures};
}

void PlayerPort::resetInput()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_input.clear();
    m_buffered = 0;
    m_dropFed = true;
    changed();
}

void PlayerPort::dropDecoded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropDecoded = true;
    m_pendingPictures = 0;
    changed();
}

nativewindow::FramePtr PlayerPort::shownFrame() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

void PlayerPort::setPictureHook(PictureHook hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pictureHook = hook ? std::make_shared<const PictureHook>(std::move(hook)) : nullptr;
}

int PlayerPort::capture(const char *path, int format)
{
    nativewindow::FramePtr shown;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        shown = m_shown;
    }
    if (!path || !*path || format != captureBmp || !shown) {
        qDebug("----KorvMPlayer::Capture---- port %d: nothing captured (format %d%s)", m_number,
               format, shown ? "" : ", no picture shown");
        return 0;
    }
    if (!writePicture(*shown, PictureFormat::Bmp, QFile::decodeName(path))) {
        qDebug("----KorvMPlayer::Capture---- port %d: %s not written", m_number, path);
        return 0;
    }
    return 1;
}

int PlayerPort::getColor(int *brightness, int *contrast, int *saturation, int *hue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (brightness)
        *brightness = m_colour.brightness;
    if (contrast)
        *contrast = m_colour.contrast;
    if (saturation)
        *saturation = m_colour.saturation;
    if (hue)
        *hue = m_colour.hue;
    return 1;
}

int PlayerPort::setColor(int brightness, int contrast, int saturation, int hue)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto scale = [](int value) { return std::clamp(value, 0, colourMax); };
    m_colour = {scale(brightness), scale(contrast), scale(saturation), scale(hue)};
    changed();
    republish(lock);
    return 1;
}

int PlayerPort::setDisplayRegion(int left, int top, int right, int bottom, bool enable,
                                 bool inPicture)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (enable && (right <= left || bottom <= top))
        return 0;
    m_regionEnabled = enable;
    m_regionInPicture = inPicture;
    m_region = enable ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
    changed();
    republish(lock);
    return 1;
}

int PlayerPort::pictureSize(int *width, int *height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int w = m_shown ? m_shown->width : 0;
    const int h = m_shown ? m_shown->height : 0;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return width && height && w > 0 && h > 0 ? 1 : 0;
}

int64_t PlayerPort::shownSeconds()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shownSeconds;
}

int PlayerPort::registerDraw(KorvDrawCallback callback, void *user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    nativewindow::WindowRegistry::clearOverlay(m_window, this);
    m_draw = callback;
    m_drawUser = user;
    if (m_rendering)
        setOverlay(m_window);
    return 1;
}

void PlayerPort::setShownNotice(KorvShownCallback callback, void *user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shownNotice = callback;
    m_shownUser = user;
}

void PlayerPort::notifyShown(std::unique_lock<std::mutex> &lock)
{
    const KorvShownCallback notice = m_shownNotice;
    void *user = m_shownUser;
    if (!notice)
        return;
    lock.unlock();
    notice(m_number, user);
    lock.lock();
}

int PlayerPort::soundOn(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sound = on ? 1 : 0;
    return 1;
}

int PlayerPort::startTalkAudio()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_audio.isOpen())
        return 1;
    if (!m_audio.open(talkSampleRate)) {
        qDebug("----KorvMPlayer::StartTalkAudio---- port %d: talk audio is not heard", m_number);
        return 0;
    }
    return 1;
}

int PlayerPort::stopTalkAudio()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool wasOpen = m_audio.isOpen();
    m_audio.close();
    return wasOpen ? 1 : 0;
}

int PlayerPort::volume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volume;
}

int PlayerPort::setVolume(int volume)
{
    if (volume < 0 || volume > 65535) {
        qDebug("----KorvMPlayer::SetVolume---- port %d: volume %d refused", m_number, volume);
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_volume = volume;
    return 1;
}

// Talk audio is PCM 16-bit little-endian mono at 8000 Hz, in blocks of any length.
void PlayerPort::playTalkAudio(std::unique_lock<std::mutex> &lock, const QByteArray &chunk)
{
    QByteArray bytes;
    if (m_hasAudioCarry)
        bytes.append(m_audioCarry);
    bytes.append(chunk);
    m_hasAudioCarry = bytes.size() % 2 != 0;
    if (m_hasAudioCarry) {
        m_audioCarry = bytes.back();
        bytes.chop(1);
    }
    if (bytes.isEmpty() || !soundIsOn() || !m_audio.isOpen())
        return;
    const int volume = m_volume;
    lock.unlock();
    std::vector<int16_t> samples(size_t(bytes.size()) / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(uint8_t(bytes[int(2 * i)]))
                             | uint16_t(uint8_t(bytes[int(2 * i + 1)])) << 8);
    const int peak = scaleSamples(samples.data(), samples.size(), volume);
    lock.lock();
    if (m_audio.play(samples.data(), samples.size())) {
        m_stats.audioBytes += uint64_t(bytes.size());
        m_stats.audioPeak = peak;
    } else {
        ++m_stats.audioDropped;
    }
}

PortStats PlayerPort::stats() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    PortStats stats = m_stats;
    stats.generation = m_generation;
    return stats;
}

void PlayerPort::markIdle(int64_t clockMs)
{
    m_stats.idle = true;
    m_stats.idleGeneration = m_generation;
    m_stats.idleClockMs = clockMs;
}

// Shows the newest shown picture again with the current colour and region, so that a change
// is seen at once, also while paused.
void PlayerPort::republish(std::unique_lock<std::mutex> &lock)
{
    if (m_shown)
        publish(lock, std::make_shared<nativewindow::VideoFrame>(*m_shown), m_shownSeconds);
}

bool PlayerPort::showable() const
{
    if (m_stepping)
        return m_stepCredits > 0;
    return !m_paused;
}

void PlayerPort::show(std::unique_lock<std::mutex> &lock, Pending &pending)
{
    if (m_stepping && m_stepCredits > 0)
        --m_stepCredits;
    ++m_stats.shown;
    m_shownFrame = pending.frameNumber;
    publish(lock, std::move(pending.frame), pending.seconds);
    notifyShown(lock);
}

void PlayerPort::publish(std::unique_lock<std::mutex> &lock,
                         std::shared_ptr<nativewindow::VideoFrame> frame, int64_t seconds)
{
    const int window = m_rendering ? m_window : 0;
    const bool regionEnabled = m_regionEnabled;
    const bool inPicture = m_regionInPicture;
    const QRect region = m_region;
    frame->colour = m_colour;
    lock.unlock();
    // The frame is not shared yet, so it is finished outside the lock.
    const QSize scale = inPicture ? QSize() : nativewindow::WindowRegistry::sinkSize(window);
    frame->crop = regionEnabled ? cropOf(region, scale, frame->width, frame->height) : QRect();
    lock.lock();
    m_shown = frame;
    m_shownSeconds = seconds;
    lock.unlock();
    if (window)
        nativewindow::WindowRegistry::present(window, frame);
    lock.lock();
}

// Feeds the next piece of the file, or tells once that it has been played to its end.
bool PlayerPort::feedFromFile(std::unique_lock<std::mutex> &lock, StreamPipeline &pipeline)
{
    const std::shared_ptr<const DavFile> file = m_file;
    const QByteArray &bytes = file->stream();
    if (m_fileOffset < size_t(bytes.size())) {
        const size_t length = std::min(fileChunk, size_t(bytes.size()) - m_fileOffset);
        const size_t at = m_fileOffset;
        m_fileOffset += length;
        lock.unlock();
        pipeline.feed(reinterpret_cast<const uint8_t *>(bytes.constData()) + at, length);
        lock.lock();
        return true;
    }
    if (m_fileEnded)
        return false;
    m_fileEnded = true;
    const KorvFileCallback onEnd = m_onFileEnd;
    void *user = m_fileEndUser;
    if (onEnd) {
        lock.unlock();
        onEnd(m_number, user);
        lock.lock();
    }
    return true;
}

void PlayerPort::run(size_t maxFrameLength)
{
    std::shared_ptr<StreamPipeline> pipeline =
        std::make_shared<StreamPipeline>(maxFrameLength, m_decoders);
    PlaybackPacer pacer;
    // Pictures decoded and not yet shown, oldest first. A recording's pictures are decoded
    // a few at a time, one after another while the decoder is still in this thread's
    // caches, and then shown as they fall due; a live picture is shown at once.
    std::deque<Pending> ahead;
    bool refilling = false;
    int64_t hiddenBefore = INT64_MIN;
    uint64_t hiddenFrames = 0; // pictures still to pass over after a seek to a frame
    uint64_t frameNumber = 0;  // of the next picture decoded
    // Pictures are converted to window size here as they are shown: no conversion thread is
    // woken, and a port's pictures are due 40 ms apart, a conversion takes a fraction.
    nativewindow::WindowRegistry::setConvertsOnPresentingThread(true);
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool live = m_mode != KORV_STREAM_PLAYBACK;
    int aheadWanted = 1; // known once a picture tells the stream's size
    // Feeding threads may decode a live stream's blocks while the worker waits (inputData).
    if (m_mode == KORV_STREAM_LIVE)
        m_livePipeline = pipeline;
    if (m_file && m_onFileEvent) {
        const KorvFileCallback onEvent = m_onFileEvent;
        void *user = m_fileEventUser;
        lock.unlock();
        onEvent(m_number, user);
        lock.lock();
    }
    while (!m_stopping) {
        m_stats.idle = false;
        if (m_seekPending) {
            // Decoding starts again at the key frame before the target; the pictures before
            // the target are decoded but not shown.
            m_seekPending = false;
            // Dropped first, so the old decoder need not copy a picture nobody will show.
            ahead.clear();
            refilling = false;
            m_pendingPictures = 0;
            pipeline = std::make_shared<StreamPipeline>(maxFrameLength, m_decoders);
            pipeline->keepPictures(aheadWanted);
            const QByteArray &header = m_file->streamHeader();
            pipeline->feed(reinterpret_cast<const uint8_t *>(header.constData()),
                           size_t(header.size()));
            const DavFile::KeyFrame key = m_seekByFrame
                                              ? m_file->keyBeforeFrame(size_t(m_seekFrame))
                                              : m_file->keyBeforeSeconds(m_seekSeconds);
            m_fileOffset = key.offset;
            m_fileEnded = false;
            frameNumber = key.frame;
            hiddenBefore = m_seekByFrame ? INT64_MIN : m_seekSeconds;
            hiddenFrames = m_seekByFrame ? m_seekFrame - key.frame : 0;
            pacer.restart();
            continue;
        }
        if (m_decodingHere) {
            m_decodedHere.wait(lock);
            continue;
        }
        if (m_dropDecoded) {
            m_dropDecoded = false;
            ahead.clear();
            refilling = false;
            m_pendingPictures = 0;
        }
        if (m_dropFed) {
            // Only bytes of the input dropped can be there: new input is taken only after
            // this point.
            m_dropFed = false;
            pipeline->dropBuffered();
        }
        if (m_workerParked) {
            // Live pictures decoded by feeding threads meanwhile took numbers after ours.
            m_workerParked = false;
            frameNumber = m_liveFrameNumber;
        }
        const size_t aheadLimit = live ? 1 : size_t(pipeline->picturesKept());
        // A picture that falls due while the ones after it are decoded is shown first.
        const bool headDue = refilling && !ahead.empty() && showable() && !m_restartPacing
                             && (m_stepping || pacer.due(lumora::clock().monotonicMs()));
        if (ahead.empty() || (refilling && ahead.size() < aheadLimit && !headDue)) {
            const std::shared_ptr<const PictureHook> hook = m_pictureHook;
            lock.unlock();
            StreamPipeline::Picture picture;
            std::shared_ptr<nativewindow::VideoFrame> frame;
            bool decoded = pipeline->next(&picture);
            while (decoded && (picture.seconds < hiddenBefore || hiddenFrames > 0)) {
                ++frameNumber;
                if (hiddenFrames > 0)
                    --hiddenFrames;
                decoded = pipeline->next(&picture);
            }
            const uint64_t number = frameNumber;
            if (decoded && !live) {
                const int wanted = picturesAheadFor(picture.planes.width, picture.planes.height);
                if (wanted != aheadWanted) {
                    aheadWanted = wanted;
                    pipeline->keepPictures(wanted);
                }
            }
            if (decoded) {
                ++frameNumber;
                if (hook)
                    (*hook)(picture, number);
                hiddenBefore = INT64_MIN;
                // The frame shows the decoder's planes where they are; the decoder copies
                // them only if the frame is still held when it needs them back.
                frame = nativewindow::VideoFrame::showing(std::move(picture.planes.pixels));
                frame->timeMs = picture.seconds * 1000;
            }
            const StreamPipeline::Counters counters = pipeline->counters();
            lock.lock();
            takeCounters(counters);
            if (frame) {
                ahead.push_back({frame, picture.seconds, picture.frameRate, number});
                m_pendingPictures = ahead.size();
                refilling = ahead.size() < aheadLimit;
                continue;
            }
            // The end of a file is told once its last picture has been shown.
            if (m_file && (ahead.empty() || m_fileOffset < size_t(m_file->stream().size()))
                && feedFromFile(lock, *pipeline))
                continue;
            if (m_input.empty() && !ahead.empty()) {
                // Nothing more to decode for now: the pictures held are shown first.
                refilling = false;
                continue;
            }
            if (m_input.empty()) {
                // The lock was let go while decoding: a stop may have come meanwhile.
                markIdle(PortStats::AnyTime);
                if (!m_stopping) {
                    m_liveFrameNumber = frameNumber;
                    m_workerParked = true;
                    m_wake.wait(lock);
                }
                continue;
            }
            QByteArray chunk = std::move(m_input.front());
            m_input.pop_front();
            m_buffered -= size_t(chunk.size());
            if (m_feedRefused) {
                m_feedRefused = false;
                notifyShown(lock);
            }
            if (m_mode == KORV_STREAM_TALK) {
                playTalkAudio(lock, chunk);
                continue;
            }
            lock.unlock();
            pipeline->feed(reinterpret_cast<const uint8_t *>(chunk.constData()),
                          size_t(chunk.size()));
            lock.lock();
            continue;
        }
        if (live) {
            // Live pictures are shown as they come; held ones are passed over, so the stream
            // keeps draining.
            if (showable())
                show(lock, ahead.front());
            ahead.pop_front();
            m_pendingPictures = ahead.size();
            continue;
        }
        if (!showable()) {
            markIdle(PortStats::AnyTime);
            if (!m_stopping)
                m_wake.wait(lock);
            continue;
        }
        // Taken before the clock is read: a test's clock that moves after the reading ends
        // the wait below at once.
        const uint64_t clockMoves = m_clockWaiter.moveToken();
        const int64_t now = lumora::clock().monotonicMs();
        if (m_restartPacing) {
            if (m_stats.shown == 0)
                pacer.restart();
            else
                pacer.resume(now, frameRateOfLevel(m_level, ahead.front().frameRate));
            m_restartPacing = false;
        }
        if (m_stepping || pacer.due(now)) {
            if (m_stepping)
                pacer.restart();
            else
                pacer.shown(now, frameRateOfLevel(m_level, ahead.front().frameRate));
            show(lock, ahead.front());
            ahead.pop_front();
            m_pendingPictures = ahead.size();
            continue;
        }
        // The shared clock decides when the next picture is due: the wait lasts until then,
        // a move of a test's clock or a call.
        markIdle(now);
        const lumora::Due due = lumora::Due::atMonotonicMs(now + pacer.msUntilDue(now));
        m_waitingForDue = true;
        lock.unlock();
        m_clockWaiter.waitUntil(due, clockMoves);
        lock.lock();
        m_waitingForDue = false;
    }
    // A worker that was parked when the stop came leaves here: the next stream's worker is
    // not parked until it says so.
    m_workerParked = false;
    m_livePipeline.reset();
}

} // namespace korv
