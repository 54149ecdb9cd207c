#pragma once

#include "AudioDevice.h"
#include "DavFile.h"
#include "IKorvMPlayer.h"
#include "PictureDecoder.h"
#include "PlaybackPacer.h"
#include "StreamPipeline.h"

#include "lumora/ClockWaiter.h"
#include "nativewindow/VideoFrame.h"

#include <QByteArray>
#include <QRect>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace korv {

// What a port has done so far; for tests and benchmarks.
struct PortStats
{
    uint64_t acceptedBytes = 0;
    uint64_t refusedFeeds = 0;
    uint64_t decoded = 0;
    uint64_t shown = 0;
    uint64_t damaged = 0;
    uint64_t dropped = 0;
    // Talk audio: bytes handed to the audio output, and the largest sample of the last block
    // after the volume.
    uint64_t audioBytes = 0;
    int audioPeak = 0;
    uint64_t audioDropped = 0;
    // The worker has nothing more to do for this state and clock time: it waits for the
    // clock to reach idleClockMs + 1 (or, with AnyTime, for a call).
    bool idle = false;
    uint64_t generation = 0;
    uint64_t idleGeneration = 0;
    int64_t idleClockMs = 0;
    static constexpr int64_t AnyTime = INT64_MIN;
};

// One play port: a stream's bytes in a bounded buffer, a worker that demuxes, decodes and
// shows them (at once when live, by the speed level when played back), and what is shown.
// Every operation may be called from any thread; answers follow the player's convention
// (non-zero for success).
class PlayerPort
{
public:
    // Every decoded picture that is not passed over by a seek, on the port's worker, with
    // its number in the file (0 for a stream's first); the planes stay whole during the call.
    using PictureHook = std::function<void(const StreamPipeline::Picture &picture,
                                           uint64_t frameNumber)>;

    // What waits between the input and the screen.
    struct Queue
    {
        size_t capacity = 0;   // bytes the input may hold
        size_t bytes = 0;      // bytes fed and not yet demuxed
        size_t blocks = 0;     // blocks fed and not yet demuxed
        size_t pictures = 0;   // pictures decoded and not yet shown
    };

    PlayerPort(int number, int streamType, DecoderFactory decoders);
    ~PlayerPort();
    PlayerPort(const PlayerPort &) = delete;
    PlayerPort &operator=(const PlayerPort &) = delete;

    int number() const { return m_number; }
    int streamType() const { return m_streamType; }

    int openStream(int mode, int bufferSize, int flag);
    int closeStream();
    int openFile(const char *path, KorvFileCallback onEvent, void *eventUser,
                 KorvFileCallback onEnd, void *endUser);
    int closeFile();
    int setPosition(float position);
    float position();
    int playedSeconds();
    int totalSeconds();
    int inputData(const void *data, int length);
    int play(int window);
    int stop();
    int fast(int *level);
    int slow(int *level);
    int pause(bool paused);
    int oneByOne();
    // Files only: the picture before the shown one, shown as a single step.
    int oneByOneBack();
    // Files only: decoding goes on from the picture numbered `frame` (from 0).
    int setCurrentFrame(uint64_t frame);
    // Files: the shown picture's number, and how many the file holds; -1 without a file.
    int64_t currentFrame();
    int64_t totalFrames();
    // The shown picture presented again.
    int refresh();
    Queue queue() const;
    // The input not yet demuxed is dropped: what waits here and what the pipeline holds.
    void resetInput();
    // The pictures decoded ahead and not yet shown are dropped.
    void dropDecoded();
    nativewindow::FramePtr shownFrame() const;
    void setPictureHook(PictureHook hook);
    int capture(const char *path, int format);
    int getColor(int *brightness, int *contrast, int *saturation, int *hue);
    int setColor(int brightness, int contrast, int saturation, int hue);
    // In pixels of the window, or of the picture when inPicture is set.
    int setDisplayRegion(int left, int top, int right, int bottom, bool enable,
                         bool inPicture = false);
    int pictureSize(int *width, int *height);
    int64_t shownSeconds();
    int soundOn(bool on);
    int startTalkAudio();
    int stopTalkAudio();
    int volume();
    int setVolume(int volume);
    int registerDraw(KorvDrawCallback callback, void *user);
    // Told on the port's worker when a picture went on screen, and when input that was
    // refused has room again, so a feeder need not ask in short steps. Null stops it.
    void setShownNotice(KorvShownCallback callback, void *user);
    // Stops the stream and the rendering; the port is going away.
    void close();

    PortStats stats() const;

private:
    struct Pending
    {
        std::shared_ptr<nativewindow::VideoFrame> frame;
        int64_t seconds = 0;
        int frameRate = 0;
        uint64_t frameNumber = 0;
    };

    bool startWorker(int mode, int bufferSize);
    void run(size_t maxFrameLength);
    bool feedFromFile(std::unique_lock<std::mutex> &lock, StreamPipeline &pipeline);
    void playTalkAudio(std::unique_lock<std::mutex> &lock, const QByteArray &chunk);
    bool soundIsOn() const { return m_sound < 0 ? m_mode == KORV_STREAM_TALK : m_sound > 0; }
    bool showable() const;
    void show(std::unique_lock<std::mutex> &lock, Pending &pending);
    void republish(std::unique_lock<std::mutex> &lock);
    void publish(std::unique_lock<std::mutex> &lock,
                 std::shared_ptr<nativewindow::VideoFrame> frame, int64_t seconds);
    void markIdle(int64_t clockMs);
    void notifyShown(std::unique_lock<std::mutex> &lock);
    void changed()
    {
        ++m_generation;
        m_wake.notify_all();
        m_clockWaiter.wake();
    }
    void stopWorker(std::unique_lock<std::mutex> &lock);
    void setOverlay(int window);

    void seekFrame(uint64_t frame);
    int decodeHere(std::unique_lock<std::mutex> &lock, const void *data, int length);
    void takeCounters(const StreamPipeline::Counters &counters);

    const int m_number;
    const int m_streamType;
    const DecoderFactory m_decoders;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Where the worker waits for the next picture's time; a call wakes it there too.
    lumora::ClockWaiter m_clockWaiter;
    std::thread m_worker;
    // A live stream's pipeline, decoded by a feeding thread while the worker is parked.
    std::shared_ptr<StreamPipeline> m_livePipeline;
    bool m_workerParked = false; // waits with no input and no picture
    bool m_decodingHere = false; // a feeding thread decodes; the worker keeps off
    std::condition_variable m_decodedHere;
    uint64_t m_liveFrameNumber = 0; // the next live picture's number while not on the worker
    bool m_streamOpen = false;
    bool m_stopping = false;
    int m_mode = KORV_STREAM_LIVE;
    size_t m_capacity = 0;
    size_t m_buffered = 0;
    std::deque<QByteArray> m_input;

    // Sound is kept per port: on, off, or not set (on for talk ports only).
    int m_sound = -1;
    int m_volume = 65535;
    AudioOutput m_audio;
    char m_audioCarry = 0; // half a sample left over from the last block
    bool m_hasAudioCarry = false;

    // A file port plays its file instead of fed bytes.
    std::shared_ptr<const DavFile> m_file;
    size_t m_fileOffset = 0;
    bool m_fileEnded = false;
    bool m_seekPending = false;
    bool m_seekByFrame = false;
    int64_t m_seekSeconds = 0;
    uint64_t m_seekFrame = 0;
    KorvFileCallback m_onFileEvent = nullptr;
    void *m_fileEventUser = nullptr;
    KorvFileCallback m_onFileEnd = nullptr;
    void *m_fileEndUser = nullptr;

    int m_window = 0;
    bool m_rendering = false;
    int m_level = 0;
    bool m_paused = false;
    bool m_stepping = false;
    int m_stepCredits = 0;
    bool m_restartPacing = false;
    nativewindow::ColourAdjust m_colour;
    bool m_regionEnabled = false;
    QRect m_region; // window pixels, right and bottom inclusive as given
    bool m_regionInPicture = false;
    std::shared_ptr<const PictureHook> m_pictureHook;
    size_t m_pendingPictures = 0; // decoded and not yet shown
    bool m_dropDecoded = false;
    // The pipeline's bytes not yet demuxed are dropped before it is fed again.
    bool m_dropFed = false;
    bool m_waitingForDue = false; // the worker sleeps until its pending picture is due
    KorvDrawCallback m_draw = nullptr;
    void *m_drawUser = nullptr;
    KorvShownCallback m_shownNotice = nullptr;
    void *m_shownUser = nullptr;
    bool m_feedRefused = false; // a feed was refused since the input last had room

    nativewindow::FramePtr m_shown;
    int64_t m_shownSeconds = 0;
    uint64_t m_shownFrame = 0;
    PortStats m_stats;
    uint64_t m_generation = 0;
    ThrottledLog m_oversizeLog;
};

} // namespace korv
