#include "VendorLibrary.h"

#include "AvPictureDecoder.h"
#include "PictureFile.h"
#include "PlayerPort.h"

#include "lumora/LocalTime.h"
#include "tqstream2/stream_header.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vendorplay {

namespace {

constexpr int colourMax = 128;
constexpr int maxDisplayBuffers = 50;
constexpr int volumeMax = 0xffff;
constexpr int streamKindVideo = 1;
constexpr int streamKindBoth = 3;

// Broken-down local time of seconds since 1970; false for a time that has none. The player's
// owner asks for it every pass, so it goes through localtime_r, which reads the zone once,
// and not through QDateTime, which has the C library look at the zone file on every call.
bool localFields(int64_t seconds, int fields[6])
{
    lumora::LocalDateTime local;
    if (!lumora::toLocalDateTime(seconds, local) || local.year < 2000 || local.year > 2063)
        return false;
    const int values[6] = {local.year, local.month, local.day, local.hour, local.minute,
                           local.second};
    std::copy(values, values + 6, fields);
    return true;
}

} // namespace

struct VendorLibrary::Port
{
    explicit Port(int n) : number(n) {}

    const int number;
    std::mutex mutex; // every field below
    int lastError = VENDORPLAY_NOERROR;
    int openMode = VENDORPLAY_STREAM_REALTIME;
    bool isFile = false;
    int displayBuffers = 1;
    VendorPlayDecodeCallback decode = nullptr;
    VendorPlayDecodeCallback visible = nullptr;
    intptr_t visibleUser = 0;
    PlayM4DisplayCallback display = nullptr;
    intptr_t displayUser = 0;
    int decodeKind = streamKindVideo;
    VendorPlayDrawCallback draw = nullptr;
    intptr_t drawUser = 0;
    VendorPlayPortCallback fileEnd = nullptr;
    intptr_t fileEndUser = 0;
    VendorPlayPortCallback fileRef = nullptr;
    intptr_t fileRefUser = 0;
    int endWindow = 0;
    int endMessage = 0;
    bool sound = false;
    bool soundShare = false;
    int volume = volumeMax;
    TqSettings tq;
    QFile record;
    std::vector<char> packed; // the decoding thread's planes for the decode callbacks
    // Last, so that its worker has stopped before anything above goes away.
    std::shared_ptr<korv::PlayerPort> player;
};

// A picture as the decode callbacks get it.
struct PictureRef
{
    const korv::StreamPipeline::Picture *picture;
    uint64_t frameNumber;
};

VendorLibrary::VendorLibrary() = default;

VendorLibrary::~VendorLibrary()
{
    closeAudioRecord();
    std::array<std::shared_ptr<Port>, VENDORPLAY_MAX_PORTS> ports;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ports.swap(m_ports);
    }
}

std::shared_ptr<VendorLibrary::Port> VendorLibrary::taken(int number)
{
    if (number < 0 || number >= VENDORPLAY_MAX_PORTS)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ports[size_t(number)];
}

int VendorLibrary::fail(Port &port, int error)
{
    std::lock_guard<std::mutex> lock(port.mutex);
    port.lastError = error;
    return 0;
}

int VendorLibrary::fail(int number, int error)
{
    const std::shared_ptr<Port> port = taken(number);
    if (!port) {
        qDebug("----VendorPlay---- port %d is not handed out", number);
        return 0;
    }
    return fail(*port, error);
}

int VendorLibrary::getPort(int *port)
{
    if (!port)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int number = 0; number < VENDORPLAY_MAX_PORTS; ++number) {
        if (!m_ports[size_t(number)]) {
            m_ports[size_t(number)] = std::make_shared<Port>(number);
            *port = number;
            return 1;
        }
    }
    qDebug("----VendorPlay::GetPort---- all %d ports are in use", VENDORPLAY_MAX_PORTS);
    return 0;
}

int VendorLibrary::freePort(int number)
{
    std::shared_ptr<Port> port;
    if (number >= 0 && number < VENDORPLAY_MAX_PORTS) {
        std::lock_guard<std::mutex> lock(m_mutex);
        port.swap(m_ports[size_t(number)]);
    }
    if (!port) {
        qDebug("----VendorPlay::FreePort---- port %d is not handed out", number);
        return 0;
    }
    std::shared_ptr<korv::PlayerPort> player;
    {
        std::lock_guard<std::mutex> lock(port->mutex);
        player.swap(port->player);
        port->record.close();
    }
    // Stopped here, outside every lock, since its worker's callbacks take the port's lock.
    if (player)
        player->close();
    return 1;
}

int VendorLibrary::lastError(int number)
{
    const std::shared_ptr<Port> port = taken(number);
    if (!port)
        return VENDORPLAY_NO_SUCH_PORT;
    std::lock_guard<std::mutex> lock(port->mutex);
    return port->lastError;
}

// The port's player when a stream or file is open; null (with the error set) otherwise.
std::shared_ptr<korv::PlayerPort> VendorLibrary::player(int number, Port **out)
{
    const std::shared_ptr<Port> port = taken(number);
    *out = port.get();
    if (!port) {
        qDebug("----VendorPlay---- port %d is not handed out", number);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(port->mutex);
    if (!port->player)
        port->lastError = VENDORPLAY_WRONG_ORDER;
    return port->player;
}

int VendorLibrary::setStreamOpenMode(int number, int mode)
{
    const std::shared_ptr<Port> port = taken(number);
    if (!port)
        return fail(number, VENDORPLAY_NO_SUCH_PORT);
    if (mode != VENDORPLAY_STREAM_REALTIME && mode != VENDORPLAY_STREAM_FILE)
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    std::lock_guard<std::mutex> lock(port->mutex);
    if (port->player) {
        port->lastError = VENDORPLAY_WRONG_ORDER;
        return 0;
    }
    port->openMode = mode;
    return 1;
}

void VendorLibrary::deliverPicture(Port &port, const PictureRef &ref)
{
    VendorPlayDecodeCallback decode;
    VendorPlayDecodeCallback visible;
    intptr_t visibleUser;
    PlayM4DisplayCallback display;
    intptr_t displayUser;
    {
        std::lock_guard<std::mutex> lock(port.mutex);
        const bool video = port.decodeKind == streamKindVideo || port.decodeKind == streamKindBoth;
        decode = video ? port.decode : nullptr;
        visible = port.visible;
        visibleUser = port.visibleUser;
        display = port.display;
        displayUser = port.displayUser;
    }
    if (!decode && !visible && !display)
        return;
    const korv::DecodedPicture &planes = ref.picture->planes;
    const int width = planes.width;
    const int height = planes.height;
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const size_t size = size_t(width) * size_t(height)
                        + 2 * size_t(chromaWidth) * size_t(chromaHeight);
    std::vector<char> &packed = port.packed; // one thread decodes a port at a time
    packed.resize(size);
    char *out = packed.data();
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? chromaWidth : width;
        const int h = plane ? chromaHeight : height;
        for (int line = 0; line < h; ++line, out += w)
            std::memcpy(out, planes.planes[plane] + size_t(line) * size_t(planes.strides[plane]),
                        size_t(w));
    }
    VendorPlayFrameInfo info = {width,
                                height,
                                int32_t(uint32_t(uint64_t(ref.picture->seconds) * 1000)),
                                VENDORPLAY_TYPE_YV12,
                                ref.picture->frameRate,
                                int32_t(ref.frameNumber)};
    if (decode)
        decode(port.number, packed.data(), int(size), &info, 0, 0);
    if (visible)
        visible(port.number, packed.data(), int(size), &info, visibleUser, 0);
    if (display) {
        const PlayM4DisplayInfo shown = {port.number, packed.data(), int32_t(size), width,
                                         height, info.stamp, info.type, displayUser};
        display(&shown);
    }
}

void VendorLibrary::makePlayer(Port &port)
{
    port.player = std::make_shared<korv::PlayerPort>(port.number, 0, AvPictureDecoder::create);
    Port *self = &port;
    port.player->setPictureHook(
        [self](const korv::StreamPipeline::Picture &picture, uint64_t frameNumber) {
            deliverPicture(*self, PictureRef{&picture, frameNumber});
        });
    port.player->registerDraw(
            [](int, intptr_t context, void *user) {
                Port *owner = static_cast<Port *>(user);
                VendorPlayDrawCallback draw;
                intptr_t drawUser;
                {
                    std::lock_guard<std::mutex> lock(owner->mutex);
                    draw = owner->draw;
                    drawUser = owner->drawUser;
                }
                if (draw)
                    draw(owner->number, context, drawUser);
            },
            self);
}

int VendorLibrary::openStream(int number, const char *header, int headerSize, int bufferSize)
{
    const std::shared_ptr<Port> port = taken(number);
    if (!port)
        return fail(number, VENDORPLAY_NO_SUCH_PORT);
    const bool headed = header && headerSize > 0;
    if ((headed && (headerSize != int(tqstream2::StreamHeaderLength)
                    || !tqstream2::ReadStreamHeader(reinterpret_cast<const uint8_t *>(header),
                                                    size_t(headerSize), nullptr)))
        || (!header && headerSize != 0) || bufferSize <= 0) {
        qDebug("----VendorPlay::OpenStream---- port %d: header of %d bytes, buffer %d refused",
               number, headerSize, bufferSize);
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    }
    if (bufferSize > VENDORPLAY_MAX_BUFFER) {
        qDebug("----VendorPlay::OpenStream---- port %d: buffer of %d bytes bounded to %d",
               number, bufferSize, VENDORPLAY_MAX_BUFFER);
        bufferSize = VENDORPLAY_MAX_BUFFER;
    }
    std::shared_ptr<korv::PlayerPort> player;
    int mode;
    {
        std::lock_guard<std::mutex> lock(port->mutex);
        if (port->player) {
            port->lastError = VENDORPLAY_WRONG_ORDER;
            return 0;
        }
        makePlayer(*port);
        port->isFile = false;
        player = port->player;
        mode = port->openMode == VENDORPLAY_STREAM_REALTIME ? KORV_STREAM_LIVE
                                                            : KORV_STREAM_PLAYBACK;
    }
    if (!player->openStream(mode, bufferSize, 0)
        || (headed && !player->inputData(header, headerSize))) {
        std::lock_guard<std::mutex> lock(port->mutex);
        port->player.reset();
        port->lastError = VENDORPLAY_BAD_ARGUMENT;
        return 0;
    }
    return 1;
}

int VendorLibrary::closeStream(int number)
{
    const std::shared_ptr<Port> port = taken(number);
    if (!port)
        return fail(number, VENDORPLAY_NO_SUCH_PORT);
    std::shared_ptr<korv::PlayerPort> player;
    {
        std::lock_guard<std::mutex> lock(port->mutex);
        if (!port->player || port->isFile) {
            port->lastError = VENDORPLAY_WRONG_ORDER;
            return 0;
        }
        player.swap(port->player);
    }
    player->close();
    return 1;
}

int VendorLibrary::inputData(int number, const char *data, int length)
{
    Port *port;
    const std::shared_ptr<korv::PlayerPort> player = this->player(number, &port);
    if (!port)
        return 0;
    if (!data || length <= 0)
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    if (!player)
        return 0;
    if (!player->inputData(data, length))
        return fail(*port, VENDORPLAY_BUFFER_FULL);
    std::lock_guard<std::mutex> lock(port->mutex);
    if (port->record.isOpen() && port->record.write(data, length) != length) {
        qDebug("----VendorPlay::Record---- port %d: %s not written, recording stopped", number,
               qPrintable(port->record.fileName()));
        port->record.close();
    }
    return 1;
}

int VendorLibrary::setDisplayBuffers(int number, int count)
{
    const std::shared_ptr<Port> port = taken(number);
    if (!port)
        return fail(number, VENDORPLAY_NO_SUCH_PORT);
    if (count < 1 || count > maxDisplayBuffers)
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    std::lock_guard<std::mutex> lock(port->mutex);
    port->displayBuffers = count;
    return 1;
}

// A file callback of the port, read when the file event comes.
template <VendorPlayPortCallback VendorLibrary::Port::*callback,
          intptr_t VendorLibrary::Port::*value>
void VendorLibrary::firePortCallback(int, void *user)
{
    auto *owner = static_cast<Port *>(user);
    VendorPlayPortCallback call;
    intptr_t argument;
    {
        std::lock_guard<std::mutex> lock(owner->mutex);
        call = owner->*callback;
        argument = owner->*value;
    }
    if (call)
        call(owner->number, argument);
}

int VendorLibrary::openFile(int number, const char *path)
{
    const std::shared_ptr<Port> port = taken(number);
    if (!port)
        return fail(number, VENDORPLAY_NO_SUCH_PORT);
    if (!path || !*path)
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    std::shared_ptr<korv::PlayerPort> player;
    {
        std::lock_guard<std::mutex> lock(port->mutex);
        if (port->player) {
            port->lastError = VENDORPLAY_WRONG_ORDER;
            return 0;
        }
        makePlayer(*port);
        port->isFile = true;
        player = port->player;
    }
    // The callbacks are the port's, read when they come: they may be set after the open.
    if (!player->openFile(path, &firePortCallback<&Port::fileRef, &Port::fileRefUser>, port.get(),
                          &firePortCallback<&Port::fileEnd, &Port::fileEndUser>, port.get())) {
        std::lock_guard<std::mutex> lock(port->mutex);
        port->player.reset();
        port->lastError = VENDORPLAY_FILE_NOT_OPENED;
        return 0;
    }
    // A file goes on only once it is played.
    player->pause(true);
    return 1;
}

int VendorLibrary::closeFile(int number)
{
    const std::shared_ptr<Port> port = taken(number);
    if (!port)
        return fail(number, VENDORPLAY_NO_SUCH_PORT);
    std::shared_ptr<korv::PlayerPort> player;
    {
        std::lock_guard<std::mutex> lock(port->mutex);
        if (!port->player || !port->isFile) {
            port->lastError = VENDORPLAY_WRONG_ORDER;
            return 0;
        }
        player.swap(port->player);
    }
    player->close();
    return 1;
}

// A call on the port's open stream or file: the player, or 0 with the error set.
#define WITH_PLAYER(number)                                                                    \
    Port *port = nullptr;                                                                      \
    const std::shared_ptr<korv::PlayerPort> player = this->player(number, &port);              \
    if (!player)                                                                               \
        return 0;

int VendorLibrary::play(int number, int window)
{
    WITH_PLAYER(number)
    return player->play(window);
}

int VendorLibrary::stop(int number)
{
    WITH_PLAYER(number)
    player->stop();
    return 1;
}

int VendorLibrary::pause(int number, int paused)
{
    WITH_PLAYER(number)
    return player->pause(paused != 0);
}

int VendorLibrary::fast(int number)
{
    WITH_PLAYER(number)
    int level = 0;
    if (!player->fast(&level))
        return fail(*port, VENDORPLAY_NOT_SUPPORTED);
    return 1;
}

int VendorLibrary::slow(int number)
{
    WITH_PLAYER(number)
    int level = 0;
    if (!player->slow(&level))
        return fail(*port, VENDORPLAY_NOT_SUPPORTED);
    return 1;
}

int VendorLibrary::oneByOne(int number)
{
    WITH_PLAYER(number)
    return player->oneByOne();
}

int VendorLibrary::oneByOneBack(int number)
{
    WITH_PLAYER(number)
    if (player->totalFrames() < 0)
        return fail(*port, VENDORPLAY_NOT_SUPPORTED); // a stream cannot go back
    if (!player->oneByOneBack())
        return fail(*port, VENDORPLAY_NO_PICTURE);
    return 1;
}

int VendorLibrary::refresh(int number)
{
    WITH_PLAYER(number)
    if (!player->refresh())
        return fail(*port, VENDORPLAY_NO_PICTURE);
    return 1;
}

int VendorLibrary::setPlayPos(int number, float position)
{
    WITH_PLAYER(number)
    if (player->totalFrames() < 0)
        return fail(*port, VENDORPLAY_NOT_SUPPORTED);
    if (!player->setPosition(position))
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    return 1;
}

float VendorLibrary::playPos(int number)
{
    Port *port = nullptr;
    const std::shared_ptr<korv::PlayerPort> player = this->player(number, &port);
    if (!player)
        return -1.0f;
    const float position = player->position();
    if (position < 0.0f)
        fail(*port, VENDORPLAY_NOT_SUPPORTED);
    return position;
}

int VendorLibrary::fileTime(int number)
{
    WITH_PLAYER(number)
    const int seconds = player->totalSeconds();
    return seconds < 0 ? fail(*port, VENDORPLAY_NOT_SUPPORTED) : seconds;
}

int VendorLibrary::playedTime(int number)
{
    WITH_PLAYER(number)
    const int seconds = player->playedSeconds();
    return seconds < 0 ? fail(*port, VENDORPLAY_NOT_SUPPORTED) : seconds;
}

int VendorLibrary::playedFrames(int number)
{
    WITH_PLAYER(number)
    return int(std::min<uint64_t>(player->stats().shown, INT32_MAX));
}

int VendorLibrary::totalFrames(int number)
{
    WITH_PLAYER(number)
    const int64_t frames = player->totalFrames();
    return frames < 0 ? fail(*port, VENDORPLAY_NOT_SUPPORTED) : int(std::min<int64_t>(frames, INT32_MAX));
}

int VendorLibrary::currentFrame(int number)
{
    WITH_PLAYER(number)
    const int64_t frame = player->currentFrame();
    return frame < 0 ? fail(*port, VENDORPLAY_NOT_SUPPORTED) : int(std::min<int64_t>(frame, INT32_MAX));
}

int VendorLibrary::setCurrentFrame(int number, int frame)
{
    WITH_PLAYER(number)
    if (player->totalFrames() < 0)
        return fail(*port, VENDORPLAY_NOT_SUPPORTED);
    if (frame < 0 || !player->setCurrentFrame(uint64_t(frame)))
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    return 1;
}

int VendorLibrary::pictureSize(int number, int *width, int *height)
{
    WITH_PLAYER(number)
    if (!width || !height)
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    if (!player->pictureSize(width, height))
        return fail(*port, VENDORPLAY_NO_PICTURE);
    return 1;
}

int VendorLibrary::setColor(int number, int region, int brightness, int contrast,
                            int saturation, int hue)
{
    WITH_PLAYER(number)
    const auto inRange = [](int value) { return value >= 0 && value <= colourMax; };
    if (region != 0 || !inRange(brightness) || !inRange(contrast) || !inRange(saturation)
        || !inRange(hue))
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    return player->setColor(brightness, contrast, saturation, hue);
}

int VendorLibrary::getColor(int number, int region, int *brightness, int *contrast,
                            int *saturation, int *hue)
{
    WITH_PLAYER(number)
    if (region != 0 || !brightness || !contrast || !saturation || !hue)
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    return player->getColor(brightness, contrast, saturation, hue);
}

int VendorLibrary::setDisplayRegion(int number, int region, const VendorPlayRect *rect, int,
                                    int enable)
{
    WITH_PLAYER(number)
    if (region != 0)
        return fail(*port, VENDORPLAY_NOT_SUPPORTED);
    if (!enable)
        return player->setDisplayRegion(0, 0, 0, 0, false, true);
    if (!rect || !player->setDisplayRegion(rect->left, rect->top, rect->right - 1,
                                           rect->bottom - 1, true, true))
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    return 1;
}

int VendorLibrary::bufferValue(int number, int kind)
{
    WITH_PLAYER(number)
    const korv::PlayerPort::Queue queue = player->queue();
    switch (kind) {
    case VENDORPLAY_BUF_SOURCE:
        return int(queue.bytes);
    case VENDORPLAY_BUF_FRAMES:
        return int(queue.blocks);
    case VENDORPLAY_BUF_PICTURES:
        return int(queue.pictures);
    case VENDORPLAY_BUF_DISPLAY:
        return player->shownFrame() ? 1 : 0;
    default:
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    }
}

int VendorLibrary::resetBuffer(int number, int kind)
{
    WITH_PLAYER(number)
    if (kind < VENDORPLAY_BUF_SOURCE || kind > VENDORPLAY_BUF_DISPLAY)
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    // The shown picture stays; the display buffer holds nothing else.
    if (kind == VENDORPLAY_BUF_SOURCE || kind == VENDORPLAY_BUF_FRAMES)
        player->resetInput();
    else if (kind == VENDORPLAY_BUF_PICTURES)
        player->dropDecoded();
    return 1;
}

int VendorLibrary::sourceBufferRemain(int number)
{
    WITH_PLAYER(number)
    const korv::PlayerPort::Queue queue = player->queue();
    return int(queue.capacity - std::min(queue.capacity, queue.bytes));
}

int VendorLibrary::resetSourceBuffer(int number)
{
    WITH_PLAYER(number)
    player->resetInput();
    return 1;
}

#undef WITH_PLAYER

// Setters of a port's own values, open or not.
#define WITH_PORT(number)                                                                      \
    const std::shared_ptr<Port> port = taken(number);                                          \
    if (!port)                                                                                 \
        return fail(number, VENDORPLAY_NO_SUCH_PORT);                                          \
    std::lock_guard<std::mutex> lock(port->mutex);

int VendorLibrary::setDecodeCallback(int number, VendorPlayDecodeCallback callback)
{
    WITH_PORT(number)
    port->decode = callback;
    return 1;
}

int VendorLibrary::setVisibleDecodeCallback(int number, VendorPlayDecodeCallback callback,
                                            intptr_t user)
{
    WITH_PORT(number)
    port->visible = callback;
    port->visibleUser = user;
    return 1;
}

int VendorLibrary::setDisplayCallback(int number, PlayM4DisplayCallback callback, intptr_t user)
{
    WITH_PORT(number)
    port->display = callback;
    port->displayUser = user;
    return 1;
}

int VendorLibrary::setDecodeStreamKind(int number, int kind)
{
    WITH_PORT(number)
    if (kind < streamKindVideo || kind > streamKindBoth) {
        port->lastError = VENDORPLAY_BAD_ARGUMENT;
        return 0;
    }
    port->decodeKind = kind;
    return 1;
}

int VendorLibrary::setFileEndCallback(int number, VendorPlayPortCallback callback,
                                      intptr_t user)
{
    WITH_PORT(number)
    port->fileEnd = callback;
    port->fileEndUser = user;
    return 1;
}

int VendorLibrary::setFileEndMessage(int number, int window, int message)
{
    WITH_PORT(number)
    port->endWindow = window;
    port->endMessage = message;
    return 1;
}

int VendorLibrary::setFileRefCallback(int number, VendorPlayPortCallback callback,
                                      intptr_t user)
{
    WITH_PORT(number)
    port->fileRef = callback;
    port->fileRefUser = user;
    return 1;
}

int VendorLibrary::playSound(int number, bool share)
{
    WITH_PORT(number)
    (share ? port->soundShare : port->sound) = true;
    return 1;
}

int VendorLibrary::stopSoundShare(int number)
{
    WITH_PORT(number)
    port->soundShare = false;
    return 1;
}

int VendorLibrary::volume(int number)
{
    WITH_PORT(number)
    return port->volume;
}

int VendorLibrary::setVolume(int number, int volume)
{
    WITH_PORT(number)
    if (volume < 0 || volume > volumeMax) {
        port->lastError = VENDORPLAY_BAD_ARGUMENT;
        return 0;
    }
    port->volume = volume;
    return 1;
}

int VendorLibrary::setTqSetting(int number, int which, int value)
{
    WITH_PORT(number)
    switch (which) {
    case StreamSetting:
        port->tq.streamSetting = value;
        break;
    case AfterPlay:
        port->tq.afterPlay = value;
        break;
    case IvsTrack:
        port->tq.ivsTrack = value;
        break;
    default:
        port->tq.fastOpenVideo = value;
        break;
    }
    return 1;
}

int VendorLibrary::startRecord(int number, const char *path, int)
{
    WITH_PORT(number)
    if (!path || !*path) {
        port->lastError = VENDORPLAY_BAD_ARGUMENT;
        return 0;
    }
    port->record.close();
    port->record.setFileName(QFile::decodeName(path));
    if (!port->record.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug("----VendorPlay::StartRecord---- port %d: %s cannot be created", number, path);
        port->lastError = VENDORPLAY_FILE_NOT_OPENED;
        return 0;
    }
    return 1;
}

int VendorLibrary::stopRecord(int number)
{
    WITH_PORT(number)
    if (!port->record.isOpen()) {
        port->lastError = VENDORPLAY_WRONG_ORDER;
        return 0;
    }
    port->record.close();
    return 1;
}

TqSettings VendorLibrary::tqSettings(int number)
{
    const std::shared_ptr<Port> port = taken(number);
    if (!port)
        return TqSettings();
    std::lock_guard<std::mutex> lock(port->mutex);
    return port->tq;
}

bool VendorLibrary::recording(int number)
{
    const std::shared_ptr<Port> port = taken(number);
    if (!port)
        return false;
    std::lock_guard<std::mutex> lock(port->mutex);
    return port->record.isOpen();
}

#undef WITH_PORT

int VendorLibrary::registerDraw(int number, VendorPlayDrawCallback callback, intptr_t user)
{
    const std::shared_ptr<Port> port = taken(number);
    if (!port)
        return fail(number, VENDORPLAY_NO_SUCH_PORT);
    // The player's draw hook reads these when the window paints.
    std::lock_guard<std::mutex> lock(port->mutex);
    port->draw = callback;
    port->drawUser = user;
    return 1;
}

int VendorLibrary::notSupported(int number)
{
    return fail(number, VENDORPLAY_NOT_SUPPORTED);
}

int VendorLibrary::stopSound()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::shared_ptr<Port> &port : m_ports) {
        if (!port)
            continue;
        std::lock_guard<std::mutex> portLock(port->mutex);
        port->sound = false;
    }
    return 1;
}

uint32_t VendorLibrary::packedTime(int number)
{
    Port *port = nullptr;
    const std::shared_ptr<korv::PlayerPort> player = this->player(number, &port);
    if (!player)
        return 0;
    int fields[6];
    if (!player->shownFrame() || !localFields(player->shownSeconds(), fields)) {
        fail(*port, VENDORPLAY_NO_PICTURE);
        return 0;
    }
    return uint32_t(fields[5]) | uint32_t(fields[4]) << 6 | uint32_t(fields[3]) << 12
           | uint32_t(fields[2]) << 17 | uint32_t(fields[1]) << 22
           | uint32_t(fields[0] - 2000) << 26;
}

int VendorLibrary::queryPlayInfo(int number, int kind, char *buffer, int size, int *returned)
{
    Port *port = nullptr;
    const std::shared_ptr<korv::PlayerPort> player = this->player(number, &port);
    if (!player)
        return 0;
    if (kind != VENDORPLAY_QUERY_TIME)
        return fail(*port, VENDORPLAY_NOT_SUPPORTED);
    if (!buffer || size < int(6 * sizeof(int32_t)) || !returned)
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    int fields[6];
    if (!player->shownFrame() || !localFields(player->shownSeconds(), fields))
        return fail(*port, VENDORPLAY_NO_PICTURE);
    for (int i = 0; i < 6; ++i) {
        const int32_t value = fields[i];
        std::memcpy(buffer + i * 4, &value, 4);
    }
    *returned = 6 * 4;
    return 1;
}

int VendorLibrary::getPicture(int number, bool jpeg, unsigned char *buffer, int size,
                              int *written)
{
    Port *port = nullptr;
    const std::shared_ptr<korv::PlayerPort> player = this->player(number, &port);
    if (!player)
        return 0;
    if (!buffer || size <= 0 || !written)
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    const nativewindow::FramePtr shown = player->shownFrame();
    if (!shown)
        return fail(*port, VENDORPLAY_NO_PICTURE);
    const QByteArray bytes = korv::encodePicture(
        *shown, jpeg ? korv::PictureFormat::Jpeg : korv::PictureFormat::Bmp);
    if (bytes.isEmpty())
        return fail(*port, VENDORPLAY_NO_PICTURE);
    if (bytes.size() > size) {
        qDebug("----VendorPlay::GetPicture---- port %d: %d bytes do not fit in %d", number,
               bytes.size(), size);
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    }
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    *written = bytes.size();
    return 1;
}

int VendorLibrary::capturePicture(int number, const char *path, bool jpeg)
{
    Port *port = nullptr;
    const std::shared_ptr<korv::PlayerPort> player = this->player(number, &port);
    if (!player)
        return 0;
    if (!path || !*path)
        return fail(*port, VENDORPLAY_BAD_ARGUMENT);
    const nativewindow::FramePtr shown = player->shownFrame();
    if (!shown)
        return fail(*port, VENDORPLAY_NO_PICTURE);
    if (!korv::writePicture(*shown, jpeg ? korv::PictureFormat::Jpeg : korv::PictureFormat::Bmp,
                            QFile::decodeName(path))) {
        qDebug("----VendorPlay::CapturePicture---- port %d: %s not written", number, path);
        return fail(*port, VENDORPLAY_FILE_NOT_OPENED);
    }
    return 1;
}

int VendorLibrary::openAudioRecord(VendorPlayAudioCallback callback, int bitsPerSample,
                                   int sampleRate, int frameBytes, int, intptr_t user)
{
    if (!callback || (bitsPerSample != 8 && bitsPerSample != 16) || sampleRate <= 0
        || frameBytes <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_captureMutex);
    if (m_capture.isOpen())
        return 0;
    return m_capture.open(bitsPerSample, sampleRate, frameBytes,
                          [callback, user](const char *data, int length) {
                              callback(data, length, user);
                          })
               ? 1
               : 0;
}

int VendorLibrary::closeAudioRecord()
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    const bool wasOpen = m_capture.isOpen();
    m_capture.close();
    return wasOpen ? 1 : 0;
}

} // namespace vendorplay
