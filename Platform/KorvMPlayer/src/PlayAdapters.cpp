#include "PlayAdapters.h"

#include "DecoderPlugins.h"

#include "nativewindow/WindowRegistry.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace korv {

namespace {

// The stream header every block for Hik begins with: "KVSH" and 36 more bytes.
constexpr int streamHeaderSize = 40;
constexpr int minLevel = -4;
constexpr int maxLevel = 4;
// Display buffers of the vendor's stream: one keeps live video current, more smooth playback.
constexpr int liveDisplayBuffers = 1;
constexpr int playbackDisplayBuffers = 6;
constexpr int bitmapPicture = 1;
// The vendor kind whose streams Hik plays, written into a header the player makes.
constexpr uint16_t hikVendorKind = 3;
constexpr int decodedPicturesBuffer = 3; // the vendors' buffer kind of decoded pictures

enum AdapterIndex { HikIndex, TqIndex, DhIndex, AdapterCount };

struct AdapterKind
{
    const char *name;
    const char *file;
    int streamType;
};

const AdapterKind adapterKinds[AdapterCount] = {
    {"HikPlayShim", "libHikPlayShim.so", 2},
    {"TqPlayShim", "libTqPlayShim.so", 3},
    {"DhPlayShim", "libDhPlayShim.so", 1},
};

int indexOf(int streamType)
{
    for (int index = 0; index < AdapterCount; ++index) {
        if (adapterKinds[index].streamType == streamType)
            return index;
    }
    return -1;
}

// The ports the adapters' callbacks may name, by adapter identity and adapter port.
struct PortRegistry
{
    std::mutex mutex;
    std::map<std::pair<int, int>, std::weak_ptr<AdapterPort>> ports;
};

PortRegistry &registry()
{
    static PortRegistry table;
    return table;
}

std::shared_ptr<AdapterPort> enrolled(int identity, int adapterPort, const char *callback)
{
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        const auto found = registry().ports.find({identity, adapterPort});
        if (found != registry().ports.end()) {
            if (auto port = found->second.lock())
                return port;
        }
    }
    static std::atomic<uint64_t> dropped{0};
    const uint64_t count = dropped++;
    if (count < 10 || count % 1000 == 0)
        qDebug("----KorvMPlayer::%s---- adapter %d names port %d, which it does not hold; "
               "dropped",
               callback, identity, adapterPort);
    return nullptr;
}

void onAdapterDraw(int port, intptr_t deviceContext, intptr_t, int identity)
{
    if (const auto held = enrolled(identity, port, "DrawCallback"))
        held->relayDraw(deviceContext);
}

void onAdapterFileEnd(int port, intptr_t, int identity)
{
    if (const auto held = enrolled(identity, port, "FileEndCallback"))
        held->relayFileEnd();
}

// The player takes no decoded frames (the adapter shows them itself), only the news that a
// picture was shown.
void onAdapterDecode(int port, const char *, int, const PlaySDK_FrameInfo *, int, int identity)
{
    if (const auto held = enrolled(identity, port, "DecodeCallback"))
        held->relayPicture();
}

// The file-reference callback is handed to the vendor unchanged, so the user value carries
// the adapter's identity.
void onAdapterFileRef(int port, intptr_t identity)
{
    if (const auto held = enrolled(int(identity), port, "FileRefCallback"))
        held->relayFileEvent();
}

bool loadAdapter(PlayAdapter &adapter, const AdapterKind &kind)
{
    const QStringList folders = DecoderLibraries::searchFolders();
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(kind.file));
        if (!QFileInfo::exists(path))
            continue;
        void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            qWarning("----KorvMPlayer::LoadAdapter---- %s: %s", qPrintable(path), dlerror());
            continue;
        }
        int missing = 0;
#define KORV_ADAPTER_RESOLVE(result, name, arguments)                                          \
    adapter.name = reinterpret_cast<result(*) arguments>(dlsym(handle, #name));                \
    missing += adapter.name == nullptr;
        PLAYSDK_EXPORTS(KORV_ADAPTER_RESOLVE)
#undef KORV_ADAPTER_RESOLVE
        if (missing != 0) {
            qWarning("----KorvMPlayer::LoadAdapter---- %s lacks %d of its exports",
                     qPrintable(path), missing);
            dlclose(handle);
            continue;
        }
        adapter.name = kind.name;
        adapter.streamType = kind.streamType;
        // Hik ignores the value given and names itself 2, which is its stream type too.
        adapter.identity = kind.streamType;
        adapter.PlaySDK_Init(adapter.identity);
        adapter.PlaySDK_SetGlobalDecCallBack(onAdapterDecode);
        adapter.PlaySDK_SetGlobalFileEndCallBack(onAdapterFileEnd);
        adapter.loaded = true;
        return true;
    }
    qWarning("----KorvMPlayer::LoadAdapter---- %s not found in %s: stream type %d cannot "
             "be played",
             kind.file, qPrintable(folders.join(':')), kind.streamType);
    return false;
}

} // namespace

const char *PlayAdapter::nameForStreamType(int streamType)
{
    const int index = indexOf(streamType);
    return index < 0 ? nullptr : adapterKinds[index].name;
}

PlayAdapter *PlayAdapter::forStreamType(int streamType, bool *missing)
{
    static PlayAdapter adapters[AdapterCount];
    static std::once_flag once[AdapterCount];
    *missing = false;
    const int index = indexOf(streamType);
    if (index < 0)
        return nullptr;
    std::call_once(once[index], [index] { loadAdapter(adapters[index], adapterKinds[index]); });
    if (!adapters[index].loaded) {
        *missing = true;
        return nullptr;
    }
    return &adapters[index];
}

AdapterPort::AdapterPort(PlayAdapter &adapter, int number) : m_adapter(adapter), m_number(number)
{
    int error = 0;
    int port = -1;
    if (m_adapter.PlaySDK_GetFreePort(&port, &error) && port >= 0)
        m_adapterPort = port;
    else
        qDebug("----KorvMPlayer::GetPort---- %s has no free port (error %d)", m_adapter.name,
               error);
}

AdapterPort::~AdapterPort()
{
    close();
}

void AdapterPort::enrol()
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().ports[{m_adapter.identity, m_adapterPort}] = weak_from_this();
}

uint64_t AdapterPort::acceptedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepted;
}

uint64_t AdapterPort::refusedFeeds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refused;
}

uint64_t AdapterPort::dropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

uint64_t AdapterPort::drawn() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_drawn;
}

bool AdapterPort::usable() const
{
    return !m_released && m_adapterPort >= 0;
}

// Every call into the adapter's port is made under the call lock, and none after the port was
// given back. No other lock is held meanwhile: the vendor may wait for a worker that is
// relaying a callback.
#define KORV_ADAPTER_CALL(fallback, call)                                                     \
    do {                                                                                       \
        std::lock_guard<std::mutex> calling(m_callMutex);                                     \
        if (!usable())                                                                         \
            return fallback;                                                                   \
        int error = 0;                                                                         \
        (void)error;                                                                           \
        return call;                                                                           \
    } while (false)

int AdapterPort::resetSourceBuffer()
{
    std::lock_guard<std::mutex> calling(m_callMutex);
    if (!usable())
        return 0;
    int error = 0;
    if (!m_adapter.PlaySDK_ResetSourceBuffer(m_adapterPort, &error))
        return 0;
    // The vendor keeps the pictures it decoded apart from its source: they go too, so that
    // nothing given before is shown any more.
    m_adapter.PlaySDK_ResetBuffer(m_adapterPort, decodedPicturesBuffer, &error);
    return 1;
}

int AdapterPort::openStream(int mode, int bufferSize)
{
    std::lock_guard<std::mutex> calling(m_callMutex);
    if (!usable())
        return 0;
    int error = 0;
    if (!m_adapter.PlaySDK_SetStreamOpenMode(m_adapterPort, mode, &error))
        return 0;
    const int displayBuffers =
        mode == KORV_STREAM_PLAYBACK ? playbackDisplayBuffers : liveDisplayBuffers;
    if (!m_adapter.PlaySDK_OpenStream(m_adapterPort, bufferSize, displayBuffers, &error))
        return 0;
    m_streamOpen = true;
    m_header.clear();
    m_headerless.Reset();
    m_unread.clear();
    return 1;
}

int AdapterPort::closeStream()
{
    std::lock_guard<std::mutex> calling(m_callMutex);
    if (!usable())
        return 0;
    int error = 0;
    m_streamOpen = false;
    return m_adapter.PlaySDK_CloseStream(m_adapterPort, &error) ? 1 : 0;
}

int AdapterPort::openFile(const char *path, KorvFileCallback onEvent, void *eventUser,
                          KorvFileCallback onEnd, void *endUser)
{
    std::lock_guard<std::mutex> calling(m_callMutex);
    if (!usable() || !path)
        return 0;
    joinEventThread();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_onFileEvent = onEvent;
        m_fileEventUser = eventUser;
        m_onFileEnd = onEnd;
        m_fileEndUser = endUser;
        m_fileCallbacks = true;
    }
    // The callbacks go in before the open: the vendor may raise the file event while the
    // open is still under way, and one raised before them was lost.
    int error = 0;
    const bool hasFileRef = m_adapter.PlaySDK_SetFileRefCallBack(
                                m_adapterPort, onAdapterFileRef, intptr_t(m_adapter.identity),
                                &error)
                            != 0;
    m_adapter.PlaySDK_SetFileEndCallBack(m_adapterPort, intptr_t(m_number), &error);
    if (!m_adapter.PlaySDK_OpenFile(m_adapterPort, path, &error)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fileCallbacks = false;
        return 0;
    }
    m_fileOpen = true;
    m_raiseFileEvent = !hasFileRef;
    m_fileEventRaised = false;
    return 1;
}

int AdapterPort::closeFile()
{
    std::lock_guard<std::mutex> calling(m_callMutex);
    if (!usable())
        return 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fileCallbacks = false;
    }
    joinEventThread();
    m_fileOpen = false;
    int error = 0;
    return m_adapter.PlaySDK_CloseFile(m_adapterPort, &error) ? 1 : 0;
}

int AdapterPort::inputData(const void *data, int length)
{
    std::lock_guard<std::mutex> calling(m_callMutex);
    if (!usable() || !data || length <= 0 || !m_streamOpen)
        return refuse();
    const char *bytes = static_cast<const char *>(data);
    const bool hasHeader = length >= 4 && std::memcmp(bytes, "KVSH", 4) == 0;
    if (hasHeader && length < streamHeaderSize)
        return drop("a stream header cut short");
    // Hik opens its stream with the header of the first block and strips one from every
    // block, so each block goes with the last header seen in front.
    if (m_adapter.streamType == adapterKinds[HikIndex].streamType && !hasHeader) {
        if (m_header.isEmpty())
            return headFirstKeyFrame(bytes, length);
        m_block.resize(streamHeaderSize + length);
        std::memcpy(m_block.data(), m_header.constData(), streamHeaderSize);
        std::memcpy(m_block.data() + streamHeaderSize, bytes, size_t(length));
        return send(m_block.constData(), m_block.size());
    }
    if (hasHeader && (m_header.isEmpty()
                      || std::memcmp(m_header.constData(), bytes, streamHeaderSize) != 0))
        m_header = QByteArray(bytes, streamHeaderSize);
    return send(bytes, length);
}

int AdapterPort::send(const char *bytes, int length)
{
    int error = 0;
    if (!m_adapter.PlaySDK_InputData(m_adapterPort, bytes, length, 0, &error))
        return refuse();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accepted += uint64_t(length);
    return 1;
}

// Stored alarm video and the later segments of a split recording come without a stream
// header. Hik cannot open its stream without one, so the player makes it from the first key
// frame, which names the codec, size and rate; frames before it cannot be decoded anyway and
// are dropped. A frame may come in pieces: its bytes are held until it is whole.
int AdapterPort::headFirstKeyFrame(const char *bytes, int length)
{
    m_unread.append(bytes, length);
    m_headerless.Feed(reinterpret_cast<const uint8_t *>(bytes), size_t(length));
    tqstream2::ParsedFrame frame;
    for (;;) {
        const auto item = m_headerless.Next(&frame);
        if (item == tqstream2::frame_reader::Item::None)
            break;
        if (item == tqstream2::frame_reader::Item::Error)
            continue;
        const int end = m_unread.size() - int(m_headerless.Buffered());
        QByteArray block;
        if (item == tqstream2::frame_reader::Item::StreamHeader) {
            // A header after all, behind the start of the block.
            block = m_unread.mid(end - streamHeaderSize);
            m_header = block.left(streamHeaderSize);
        } else if (frame.mediaKind == tqstream2::MEDIA_H264
                   || frame.mediaKind == tqstream2::MEDIA_H265) {
            tqstream2::StreamHeader made;
            made.codec = frame.mediaKind == tqstream2::MEDIA_H265 ? tqstream2::CODEC_H265
                                                                  : tqstream2::CODEC_H264;
            made.width = frame.width;
            made.height = frame.height;
            if (frame.frameRate != 0)
                made.frameRate = frame.frameRate;
            made.vendorKind = hikVendorKind;
            m_header.resize(streamHeaderSize);
            tqstream2::WriteStreamHeader(reinterpret_cast<uint8_t *>(m_header.data()), made);
            block = m_header + m_unread.mid(end - int(frame.totalLength));
        } else {
            drop("a frame before the first key frame");
            continue;
        }
        m_unread.clear();
        m_headerless.Reset();
        return send(block.constData(), block.size());
    }
    m_unread.remove(0, m_unread.size() - int(m_headerless.Buffered()));
    return 1;
}

int AdapterPort::refuse()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_refused;
    return 0;
}

// A block that cannot be played is taken and dropped, as the player's own ports drop what
// they cannot demux: refusing it would have the caller offer it again for ever.
int AdapterPort::drop(const char *why)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_dropped;
    if (m_dropped <= 10 || m_dropped % 1000 == 0)
        qDebug("----KorvMPlayer::InputData---- port %d: %s; dropped", m_number, why);
    return 1;
}

int AdapterPort::play(int window)
{
    std::lock_guard<std::mutex> calling(m_callMutex);
    if (!usable())
        return 0;
    int error = 0;
    if (!m_adapter.PlaySDK_Play(m_adapterPort, window, 0, &error))
        return 0;
    m_window = window;
    m_level = 0;
    followPictures();
    if (m_fileOpen && m_raiseFileEvent && !m_fileEventRaised) {
        m_fileEventRaised = true;
        // Off the caller's thread, as the player's own file ports raise it from their worker.
        m_eventThread = std::thread([this] { relayFileEvent(); });
    }
    return 1;
}

int AdapterPort::stop()
{
    KORV_ADAPTER_CALL(0, m_adapter.PlaySDK_Stop(m_adapterPort, &error) ? 1 : 0);
}

int AdapterPort::fast(int *level)
{
    std::lock_guard<std::mutex> calling(m_callMutex);
    if (!usable())
        return 0;
    int error = 0;
    if (!m_adapter.PlaySDK_Fast(m_adapterPort, &error))
        return 0;
    m_level = std::min(m_level + 1, maxLevel);
    if (level)
        *level = m_level;
    return 1;
}

int AdapterPort::slow(int *level)
{
    std::lock_guard<std::mutex> calling(m_callMutex);
    if (!usable())
        return 0;
    int error = 0;
    if (!m_adapter.PlaySDK_Slow(m_adapterPort, &error))
        return 0;
    m_level = std::max(m_level - 1, minLevel);
    if (level)
        *level = m_level;
    return 1;
}

int AdapterPort::pause(bool paused)
{
    KORV_ADAPTER_CALL(0, m_adapter.PlaySDK_Pause(m_adapterPort, paused ? 1 : 0, &error) ? 1 : 0);
}

int AdapterPort::setPosition(float position)
{
    KORV_ADAPTER_CALL(0, m_adapter.PlaySDK_SetPlayPos(m_adapterPort, position, &error) ? 1 : 0);
}

float AdapterPort::position()
{
    KORV_ADAPTER_CALL(-1.0f, m_adapter.PlaySDK_GetPlayPos(m_adapterPort, &error));
}

int AdapterPort::oneByOne()
{
    KORV_ADAPTER_CALL(0, m_adapter.PlaySDK_PlayOneByOne(m_adapterPort, &error) ? 1 : 0);
}

int AdapterPort::soundOn(bool on)
{
    KORV_ADAPTER_CALL(0, (on ? m_adapter.PlaySDK_PlaySound(m_adapterPort, &error)
                             : m_adapter.PlaySDK_StopSound(m_adapterPort, &error))
                                 ? 1
                                 : 0);
}

int AdapterPort::capture(const char *path, int format)
{
    if (!path || format != KORV_CAPTURE_BMP)
        return 0;
    KORV_ADAPTER_CALL(0, m_adapter.PlaySDK_CapturePicture(m_adapterPort, path, bitmapPicture,
                                                          &error)
                             ? 1
                             : 0);
}

int AdapterPort::getColor(int *brightness, int *contrast, int *saturation, int *hue)
{
    int values[4] = {0, 0, 0, 0};
    std::lock_guard<std::mutex> calling(m_callMutex);
    if (!usable())
        return 0;
    int error = 0;
    if (!m_adapter.PlaySDK_GetColor(m_adapterPort, &values[0], &values[1], &values[2],
                                    &values[3], &error))
        return 0;
    int *const outputs[4] = {brightness, contrast, saturation, hue};
    for (int i = 0; i < 4; ++i) {
        if (outputs[i])
            *outputs[i] = values[i];
    }
    return 1;
}

int AdapterPort::setColor(int brightness, int contrast, int saturation, int hue)
{
    KORV_ADAPTER_CALL(0, m_adapter.PlaySDK_AdjustColor(m_adapterPort, brightness, contrast,
                                                       saturation, hue, &error)
                             ? 1
                             : 0);
}

int AdapterPort::volume()
{
    KORV_ADAPTER_CALL(0, m_adapter.PlaySDK_GetVolume(m_adapterPort, &error));
}

int AdapterPort::setVolume(int volume)
{
    KORV_ADAPTER_CALL(0, m_adapter.PlaySDK_SetVolume(m_adapterPort, volume, &error) ? 1 : 0);
}

// The player keeps one region per port in pixels of its window, right and bottom inclusive;
// the vendors number their main region 0 and take it in pixels of the decoded picture, right
// and bottom edges exclusive. The window shows the whole picture scaled to its size.
int AdapterPort::setDisplayRegion(int, int left, int top, int right, int bottom, bool enable)
{
    PlaySDK_Rect rect = {left, top, right + 1, bottom + 1};
    if (enable) {
        const QSize window = nativewindow::WindowRegistry::sinkSize(m_window);
        int pictureWidth = 0;
        int pictureHeight = 0;
        // Without both sizes the area the operator drew cannot be found in the picture.
        if (window.isEmpty() || !pictureSize(&pictureWidth, &pictureHeight)
            || pictureWidth <= 0 || pictureHeight <= 0)
            return 0;
        const auto map = [](int value, int to, int from) {
            return int(std::clamp<int64_t>(int64_t(value) * to / from, 0, to));
        };
        rect = {map(left, pictureWidth, window.width()), map(top, pictureHeight, window.height()),
                map(right + 1, pictureWidth, window.width()),
                map(bottom + 1, pictureHeight, window.height())};
        if (rect.right <= rect.left || rect.bottom <= rect.top)
            return 0;
    }
    KORV_ADAPTER_CALL(0, m_adapter.PlaySDK_SetDisplayRegion(m_adapterPort, 0, &rect, m_window,
                                                            enable ? 1 : 0, &error)
                             ? 1
                             : 0);
}

int AdapterPort::pictureSize(int *width, int *height)
{
    int w = 0;
    int h = 0;
    std::lock_guard<std::mutex> calling(m_callMutex);
    if (!usable())
        return 0;
    int error = 0;
    if (!m_adapter.PlaySDK_GetPictureSize(m_adapterPort, &w, &h, &error))
        return 0;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return 1;
}

int AdapterPort::playedSeconds()
{
    KORV_ADAPTER_CALL(-1, m_adapter.PlaySDK_GetPlayTime(m_adapterPort, &error));
}

int64_t AdapterPort::shownSeconds()
{
    KORV_ADAPTER_CALL(int64_t(0), m_adapter.PlaySDK_GetPlayingTime(m_adapterPort, &error));
}

int AdapterPort::totalSeconds()
{
    KORV_ADAPTER_CALL(-1, m_adapter.PlaySDK_GetFileTime(m_adapterPort, &error));
}

int AdapterPort::takeDraw()
{
    if (!usable())
        return 0;
    int error = 0;
    // The adapter keeps one draw callback for every port: the player's own, which finds the
    // port again by the adapter's identity and port number.
    m_drawTaken = m_adapter.PlaySDK_RigisterDrawFun(m_adapterPort, onAdapterDraw,
                                                    intptr_t(m_adapter.identity), &error)
                  != 0;
    return m_drawTaken ? 1 : 0;
}

int AdapterPort::registerDraw(KorvDrawCallback callback, void *user)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_draw = callback;
        m_drawUser = user;
    }
    std::lock_guard<std::mutex> calling(m_callMutex);
    return takeDraw();
}

int AdapterPort::setShownNotice(KorvShownCallback callback, void *user)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shownNotice = callback;
        m_shownUser = user;
    }
    std::lock_guard<std::mutex> calling(m_callMutex);
    return followPictures();
}

// The owner is woken once a picture, also in a window nobody sees, which paints nothing;
// without that it has to look again and again. A port that plays into a window is followed
// by the window's presents, as a window system tells of damage; without a window, by the
// vendor's picture callback, which copies every picture for the bytes it hands on.
int AdapterPort::followPictures()
{
    bool wanted = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wanted = m_shownNotice != nullptr && !m_closed;
    }
    const int window = wanted ? m_window : 0;
    if (window != m_noticeWindow) {
        if (m_noticeWindow != 0)
            nativewindow::WindowRegistry::clearPresentNotice(m_noticeWindow, this);
        if (window != 0) {
            const int identity = m_adapter.identity;
            const int adapterPort = m_adapterPort;
            nativewindow::WindowRegistry::setPresentNotice(window, this, [identity, adapterPort] {
                if (const auto held = enrolled(identity, adapterPort, "WindowPresent"))
                    held->relayPicture();
            });
        }
        m_noticeWindow = window;
    }
    const bool fromVendor = wanted && window == 0;
    if (usable() && fromVendor != m_vendorTells) {
        int error = 0;
        const bool told = m_adapter.PlaySDK_SetVisibleDecCallBack(m_adapterPort, &error,
                                                                  fromVendor ? 1 : 0)
                          != 0;
        m_vendorTells = fromVendor && told;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_picturesTold = window != 0 || m_vendorTells;
    }
    if (window != 0 || m_vendorTells)
        return KORV_NOTICE_SHOWN;
    if (!m_drawTaken && wanted)
        takeDraw();
    return m_drawTaken ? KORV_NOTICE_PAINTED : KORV_NOTICE_NONE;
}

void AdapterPort::joinEventThread()
{
    if (m_eventThread.joinable())
        m_eventThread.join();
}

void AdapterPort::close()
{
    std::lock_guard<std::mutex> calling(m_callMutex);
    {
        // Waits for a callback being relayed; none is relayed afterwards.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    joinEventThread();
    followPictures();
    if (m_released || m_adapterPort < 0)
        return;
    m_released = true;
    {
        std::lock_guard<std::mutex> table(registry().mutex);
        const auto found = registry().ports.find({m_adapter.identity, m_adapterPort});
        if (found != registry().ports.end() && found->second.expired())
            registry().ports.erase(found);
        else if (found != registry().ports.end() && found->second.lock().get() == this)
            registry().ports.erase(found);
    }
    int error = 0;
    // A port given back while it plays is stopped and closed first, so the vendor keeps
    // nothing of it.
    if (m_streamOpen || m_fileOpen)
        m_adapter.PlaySDK_Stop(m_adapterPort, &error);
    if (m_streamOpen)
        m_adapter.PlaySDK_CloseStream(m_adapterPort, &error);
    if (m_fileOpen)
        m_adapter.PlaySDK_CloseFile(m_adapterPort, &error);
    m_streamOpen = m_fileOpen = false;
    m_adapter.PlaySDK_ReleasePort(m_adapterPort, &error);
}

void AdapterPort::relayDraw(intptr_t deviceContext)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return;
    ++m_drawn;
    if (m_draw)
        m_draw(m_number, deviceContext, m_drawUser);
    if (m_shownNotice && !m_picturesTold)
        m_shownNotice(m_number, m_shownUser);
}

void AdapterPort::relayPicture()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_closed && m_picturesTold && m_shownNotice)
        m_shownNotice(m_number, m_shownUser);
}

void AdapterPort::relayFileEvent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_closed && m_fileCallbacks && m_onFileEvent)
        m_onFileEvent(m_number, m_fileEventUser);
}

void AdapterPort::relayFileEnd()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_closed && m_fileCallbacks && m_onFileEnd)
        m_onFileEnd(m_number, m_fileEndUser);
}

} // namespace korv
