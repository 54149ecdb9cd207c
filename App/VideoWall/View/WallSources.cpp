/*
 * Fills, merges and converts the fixed-size source blocks of decoder windows, and frees the heap
 * blocks that requests and replies carry. A block from newBlock() goes back through freeBlock()
 * when no request took it, or through freeNoticeBlock() when a reply returned it. Source counts
 * pass through sourceCount() before they bound a loop, so a wrong count can't run past the arrays.
 * Text fields are measured within their size, since they may fill it without a terminator.
 */
#include "WallSources.h"

#include "DEVICENOTICE.h"
#include "Database/StoreCommon.h"
#include "Managers/NvdDataManager.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "Widgets/TickTimer.h"
#include "lumora/TextUtil.h"

#include <algorithm>

namespace wallsources {

namespace {

// Compares only the text, so bytes left behind it don't make equal fields differ.
template <size_t N>
bool sameField(const char (&a)[N], const char (&b)[N])
{
    const size_t length = lumora::boundedLength(a, N);
    return length == lumora::boundedLength(b, N) && std::memcmp(a, b, length) == 0;
}

template <size_t N>
void copyField(char (&to)[N], const char (&from)[N])
{
    store::setFieldBytes(to, N, from, lumora::boundedLength(from, N));
}

// Characters outside Latin-1 don't survive the conversion.
template <size_t N>
void setLatin1(char (&to)[N], const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    store::setFieldBytes(to, N, bytes.constData(), size_t(bytes.size()));
}

} // namespace

void freeBlock(void *block)
{
    releaseNoticeData(block);
}

void freeNoticeBlock(DEVICENOTICE &notice)
{
    // takeData() marks the block as taken before it is released. The pointer is cleared in either
    // case, so a second call does nothing.
    if (notice.data && !notice.dataTaken())
        releaseNoticeData(notice.takeData());
    notice.data = nullptr;
}

TickTimer *singleShotTimer(QObject *parent, int ms)
{
    auto *timer = new TickTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    return timer;
}

int sourceCount(const TvWallBindDetails &details)
{
    return std::clamp(details.count, 0, wallblocks::kWindowSources);
}

// Returns false for an empty `one`, a duplicate or a full window, and leaves `to` unchanged in
// each case. User, password and stream type play no part in the duplicate test.
bool appendSource(TvWallBindDetails &to, const TvWallBindDetails &one)
{
    if (sourceCount(one) < 1)
        return false;
    const TvWallBindSource &source = one.sources[0];
    const int held = sourceCount(to);
    for (int i = 0; i < held; ++i) {
        const TvWallBindSource &s = to.sources[i];
        if (s.port == source.port && s.channel == source.channel
            && sameField(s.address, source.address))
            return false;
    }
    if (held >= wallblocks::kWindowSources)
        return false;
    // With slots 0 to 2 filled and the rest zeroed, slot 3 is chosen and the count goes from 3 to
    // 4.
    int slot = 0;
    for (int i = 0; i < wallblocks::kWindowSources; ++i) {
        if (to.sources[i].address[0] == '\0' || to.sources[i].port <= 0) {
            slot = i;
            break;
        }
    }
    // The target takes over the window number of `one`, so the caller must have set it there.
    to.window = one.window;
    TvWallBindSource &into = to.sources[slot];
    into.reserved0 = source.reserved0;
    into.channel = source.channel;
    into.streamType = source.streamType;
    into.dwellTime = source.dwellTime;
    into.protocol = source.protocol;
    copyField(into.address, source.address);
    into.port = source.port;
    copyField(into.user, source.user);
    copyField(into.password, source.password);
    to.count = held + 1;
    return true;
}

void clearSources(TvWallBindDetails &details, int window)
{
    std::memset(&details, 0, sizeof details);
    details.window = window;
}

void cameraSource(TvWallBindDetails &out, int window, const DeviceInfo &device, int channel,
                  int dwellTime, int protocol)
{
    std::memset(&out, 0, sizeof out);
    out.window = window;
    out.count = 1;
    TvWallBindSource &source = out.sources[0];
    source.channel = channel;
    source.streamType = 0;
    source.dwellTime = dwellTime;
    source.protocol = protocol;
    store::setFieldText(source.address, device.ip);
    source.port = device.port;
    setLatin1(source.user, device.user);
    // The decoder logs in to the camera itself, so it gets the camera's own password.
    setLatin1(source.password, device.passwd);
}

void toSourceList(const TvWallBindDetails &details, WindowSourceList &list, bool zeroStream)
{
    // Zeroed first so that slots past the count go out empty.
    std::memset(&list, 0, sizeof list);
    list.sourceCount = sourceCount(details);
    for (int i = 0; i < list.sourceCount; ++i) {
        wallblocks::toSceneSource(details.sources[i], list.sources[i]);
        if (zeroStream)
            list.sources[i].streamType = 0;
    }
}

// Also false when the decoder has no cached entry or matrix, so false alone doesn't show that the
// screen doesn't exist.
bool matrixHoldsScreen(int masterDecoder, const QString &screenId)
{
    const NvdInfoEntry *entry =
        NvdDataManager::instance()->findVirtualInfo(QString::number(masterDecoder));
    const NvdVirtualMatrix *matrix = entry ? entry->virtualMatrix() : nullptr;
    if (!matrix)
        return false;
    const QByteArray wanted = screenId.toUtf8();
    const int screens = std::clamp(matrix->screenCount, 0, wallblocks::kMatrixScreens);
    for (int i = 0; i < screens; ++i) {
        const VirtualMatrixScreen &screen = matrix->screens[i];
        const size_t length = lumora::boundedLength(screen.screenID, sizeof screen.screenID);
        // Compares the UTF-8 bytes exactly, so case matters.
        if (QByteArray(screen.screenID, int(length)) == wanted)
            return true;
    }
    return false;
}

} // namespace wallsources
