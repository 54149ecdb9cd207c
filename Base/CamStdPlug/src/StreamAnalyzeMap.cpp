/*
 * Keeps the stream parsers by handle and lets each feed run on a counted reference. The lock
 * guards only the map: parsing and the listener's callbacks run outside it, so a slow listener
 * does not hold up the other streams.
 */
#include "StreamAnalyzeMap.h"

#include "StreamAnalyze.h"

#include <vector>

CStreamAnalyzeMap::~CStreamAnalyzeMap()
{
    std::map<int32_t, CStreamAnalyze *> streams;
    {
        CsGuard guard(m_lock);
        // Emptying the map under the lock and releasing afterwards keeps parser destructors from
        // running while it is held.
        streams.swap(m_streams);
    }
    for (auto &entry : streams)
        entry.second->Release();
}

int CStreamAnalyzeMap::CreateStream(int handle)
{
    CsGuard guard(m_lock);
    // A handle in use keeps its parser and the bytes buffered there.
    if (m_streams.count(handle))
        return -1;
    auto *stream = new CStreamAnalyze(handle, this);
    stream->AddRef();
    m_streams[handle] = stream;
    return 0;
}

CStreamAnalyze *CStreamAnalyzeMap::Acquire(int handle)
{
    CsGuard guard(m_lock);
    const auto found = m_streams.find(handle);
    if (found == m_streams.end())
        return nullptr;
    found->second->AddRef();
    return found->second;
}

int CStreamAnalyzeMap::ResetStream(int handle)
{
    CStreamAnalyze *stream = Acquire(handle);
    if (!stream)
        return -1;
    stream->Reset();
    stream->Release();
    return 0;
}

int CStreamAnalyzeMap::FeedStream(int handle, const uint8_t *data, int length, bool unitEnds)
{
    // The length comes back for null data, an unknown handle and a real feed alike, so it does not
    // tell whether the bytes were used.
    if (!data || length <= 0)
        return length;
    CStreamAnalyze *stream = Acquire(handle);
    if (!stream)
        return length;
    stream->InputData(data, size_t(length));
    if (unitEnds)
        stream->EndAccessUnit();
    stream->Release();
    return length;
}

int CStreamAnalyzeMap::ReleaseStream(int handle)
{
    CStreamAnalyze *stream = nullptr;
    {
        CsGuard guard(m_lock);
        const auto found = m_streams.find(handle);
        if (found == m_streams.end())
            return 0;
        stream = found->second;
        // A feed still running holds its own reference, so the parser lives until that feed lets
        // go.
        m_streams.erase(found);
    }
    stream->Release();
    return 0;
}

bool CStreamAnalyzeMap::HasStream(int handle)
{
    CsGuard guard(m_lock);
    return m_streams.count(handle) != 0;
}
