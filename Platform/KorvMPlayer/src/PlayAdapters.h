#pragma once

#include "IKorvMPlayer.h"
#include "PlaySDK.h"
#include "tqstream2/frame_reader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace korv {

// One play adapter module with its exports, loaded once per process at the first port that
// needs it, never unloaded. Its identity is the stream type it serves.
struct PlayAdapter
{
#define KORV_ADAPTER_POINTER(result, name, arguments) result(*name) arguments = nullptr;
    PLAYSDK_EXPORTS(KORV_ADAPTER_POINTER)
#undef KORV_ADAPTER_POINTER

    const char *name = nullptr; // "HikPlayShim"
    int streamType = 0;
    // What the adapter appends to its callbacks: Hik always 2, the others what Init was given.
    int identity = 0;
    bool loaded = false;

    // The adapter of a stream type: the loaded one, or null when the type has none (the
    // player's own pipeline serves it). missing is set when the type has one that is not
    // installed.
    static PlayAdapter *forStreamType(int streamType, bool *missing);
    // The adapter name serving a stream type, or null.
    static const char *nameForStreamType(int streamType);
};

// A player port served by an adapter: every slot maps to the adapter's calls on the adapter's
// own port. Callbacks of the adapter reach the engine through the process-wide tables of this
// file, by the adapter's identity and port; none comes after the port was given back.
class AdapterPort : public std::enable_shared_from_this<AdapterPort>
{
public:
    // Takes the adapter's port; valid() tells whether it got one.
    AdapterPort(PlayAdapter &adapter, int number);
    ~AdapterPort();
    AdapterPort(const AdapterPort &) = delete;
    AdapterPort &operator=(const AdapterPort &) = delete;

    bool valid() const { return m_adapterPort >= 0; }
    // Makes the port reachable by the adapter's callbacks.
    void enrol();
    const char *adapterName() const { return m_adapter.name; }
    int adapterPort() const { return m_adapterPort; }
    int streamType() const { return m_adapter.streamType; }
    uint64_t acceptedBytes() const;
    uint64_t refusedFeeds() const;
    uint64_t dropped() const;
    uint64_t drawn() const;

    int openStream(int mode, int bufferSize);
    int closeStream();
    int openFile(const char *path, KorvFileCallback onEvent, void *eventUser,
                 KorvFileCallback onEnd, void *endUser);
    int closeFile();
    int inputData(const void *data, int length);
    int resetSourceBuffer();
    int play(int window);
    int stop();
    int fast(int *level);
    int slow(int *level);
    int pause(bool paused);
    int setPosition(float position);
    float position();
    int oneByOne();
    int soundOn(bool on);
    int capture(const char *path, int format);
    int getColor(int *brightness, int *contrast, int *saturation, int *hue);
    int setColor(int brightness, int contrast, int saturation, int hue);
    int volume();
    int setVolume(int volume);
    int setDisplayRegion(int region, int left, int top, int right, int bottom, bool enable);
    int pictureSize(int *width, int *height);
    int playedSeconds();
    int64_t shownSeconds();
    int totalSeconds();
    int registerDraw(KorvDrawCallback callback, void *user);
    // The notice follows every picture the port shows, painted or not: KORV_NOTICE_SHOWN,
    // told by the presents to its window, or without a window by the adapter's picture
    // callback. An adapter that takes no such callback is followed by its draw callback:
    // KORV_NOTICE_PAINTED, or NONE when it took no draw callback either.
    int setShownNotice(KorvShownCallback callback, void *user);
    // Stops what runs and gives the adapter's port back; no call reaches it afterwards.
    void close();

    // From the adapters' callbacks, on the vendors' threads.
    void relayDraw(intptr_t deviceContext);
    void relayPicture();
    void relayFileEvent();
    void relayFileEnd();

private:
    bool usable() const; // under m_callMutex
    int refuse();
    int drop(const char *why);
    int takeDraw(); // under m_callMutex
    int followPictures(); // under m_callMutex
    int send(const char *bytes, int length); // under m_callMutex
    int headFirstKeyFrame(const char *bytes, int length); // under m_callMutex
    void joinEventThread(); // under m_callMutex

    PlayAdapter &m_adapter;
    const int m_number;
    int m_adapterPort = -1;

    // Serialises the calls into the adapter's port and guards what they change; never held
    // by a callback.
    std::mutex m_callMutex;
    bool m_released = false;
    bool m_streamOpen = false;
    bool m_fileOpen = false;
    int m_window = 0;
    int m_level = 0;
    int m_noticeWindow = 0;     // whose presents tell the owner of shown pictures
    bool m_vendorTells = false; // the adapter's picture callback tells them
    QByteArray m_header; // the last stream header fed, for adapters that want it on every block
    QByteArray m_block;
    // Hik without a stream header yet: the bytes read so far, up to the first key frame.
    tqstream2::frame_reader m_headerless;
    QByteArray m_unread;
    // Adapters without a file-reference callback: the player raises the file event itself.
    bool m_raiseFileEvent = false;
    bool m_fileEventRaised = false;
    std::thread m_eventThread;

    // Guards the counters and the engine's callbacks, and is held while one is relayed, so
    // none is relayed after the port closed.
    mutable std::mutex m_mutex;
    bool m_closed = false;
    bool m_fileCallbacks = false;
    uint64_t m_accepted = 0;
    uint64_t m_refused = 0;
    uint64_t m_drawn = 0;
    uint64_t m_dropped = 0;
    KorvDrawCallback m_draw = nullptr;
    void *m_drawUser = nullptr;
    KorvShownCallback m_shownNotice = nullptr;
    void *m_shownUser = nullptr;
    bool m_drawTaken = false; // the adapter calls our draw callback for this port
    bool m_picturesTold = false; // every picture it shows is told
    KorvFileCallback m_onFileEvent = nullptr;
    void *m_fileEventUser = nullptr;
    KorvFileCallback m_onFileEnd = nullptr;
    void *m_fileEndUser = nullptr;
};

} // namespace korv
