#pragma once

// The stream parsers, one per play or playback handle of the ONVIF device SDK. The map holds
// one reference on each; a feed works under a reference of its own outside the lock.

#include "BaseTool.h"

#include <map>

class CStreamAnalyze;
class IH264ToKorvListen;

class CStreamAnalyzeMap
{
public:
    explicit CStreamAnalyzeMap(IH264ToKorvListen *listener) : m_listener(listener) {}
    ~CStreamAnalyzeMap();
    CStreamAnalyzeMap(const CStreamAnalyzeMap &) = delete;
    CStreamAnalyzeMap &operator=(const CStreamAnalyzeMap &) = delete;

    int CreateStream(int handle);
    int ResetStream(int handle);
    // unitEnds: the bytes end an access unit, which leaves at once.
    int FeedStream(int handle, const uint8_t *data, int length, bool unitEnds = false);
    int ReleaseStream(int handle);

    IH264ToKorvListen *Listener() const { return m_listener; }
    bool HasStream(int handle);

private:
    CStreamAnalyze *Acquire(int handle);

    IH264ToKorvListen *m_listener;
    CsLock m_lock;
    std::map<int32_t, CStreamAnalyze *> m_streams;
};
