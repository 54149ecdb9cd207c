#pragma once

#include "DecoderBlocks.h"
#include "Records/DeviceInfo.h"

#include <QString>

#include <cstring>
#include <new>

class DEVICENOTICE;
class QObject;
class TickTimer;

// The steps the window cells, free windows and screens share on the sources of one decoder
// window.
namespace wallsources {

// A zero-filled block allocated as new char[], as every block a request carries must be
// (the facade releases them with releaseNoticeData); null when memory is short.
template <typename Block>
Block *newBlock()
{
    char *bytes = new (std::nothrow) char[sizeof(Block)];
    if (!bytes)
        return nullptr;
    std::memset(bytes, 0, sizeof(Block));
    return reinterpret_cast<Block *>(bytes);
}

// Frees a block of newBlock() that no request took.
void freeBlock(void *block);
// Frees the block a reply brought back to its requester, unless someone took it already.
void freeNoticeBlock(DEVICENOTICE &notice);
// A stopped single-shot timer of that interval, owned by parent.
TickTimer *singleShotTimer(QObject *parent, int ms);

// Adds the first source of `one` to a window's sources: nothing for a source already there
// (same port, address and channel) or when the window holds 16; the source goes to the first
// slot without an address or port. True when it was added.
bool appendSource(TvWallBindDetails &to, const TvWallBindDetails &one);

// Zeroes the sources and names the window.
void clearSources(TvWallBindDetails &details, int window);

// One camera as the single source of `out` (zeroed first): window, channel (0-based),
// stream 0, dwell time, protocol, the device's address and port, user and password as
// Latin-1.
void cameraSource(TvWallBindDetails &out, int window, const DeviceInfo &device, int channel,
                  int dwellTime, int protocol);

// The window's sources as the list message 1014 sends; zeroStream writes stream 0 for every
// source.
void toSourceList(const TvWallBindDetails &details, WindowSourceList &list, bool zeroStream);

// Whether the master decoder's cached virtual matrix has a screen of that id.
bool matrixHoldsScreen(int masterDecoder, const QString &screenId);

// The source count of a block that may come from outside, cut to 0..16.
int sourceCount(const TvWallBindDetails &details);

} // namespace wallsources
