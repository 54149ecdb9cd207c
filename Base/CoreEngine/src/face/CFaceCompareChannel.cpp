/*
 * Keeps a zeroed feature buffer for one library id and sends picture compares to the transport.
 * ComparePicture hands its result buffer to m_results and wakes the worker, whose running() frees
 * expired buffers. The feature pointer and its capacity change together under m_featureMutex,
 * while Load, AddFeature, AddFeatures and Compare leave both alone.
 */
#include "CFaceCompareChannel.h"

#include "CoreEngine.h"
#include "INetBridge.h"

#include <cstdlib>

namespace engine {

namespace {

// Kind of the result buffers of a picture compare.
constexpr int kPictureCompareKind = 2;
constexpr int kCompareHits = 5;

} // namespace

CFaceCompareChannel::CFaceCompareChannel(CoreEngine &engine, int libraryId)
    : m_libraryId(libraryId), m_engine(engine)
{
    StartWorker();
}

CFaceCompareChannel::~CFaceCompareChannel()
{
    // The worker must end first, because running() works on the same list that FreeAll empties.
    StopWorker();
    m_results.FreeAll();
    std::free(m_features);
}

int CFaceCompareChannel::Capacity() const
{
    std::lock_guard<std::mutex> lock(m_featureMutex);
    return m_capacity;
}

bool CFaceCompareChannel::ResetFeatures(int capacity)
{
    if (capacity <= 0)
        return false;
    // calloc: a large library costs nothing until its features are written.
    auto *features = static_cast<int32_t *>(std::calloc(size_t(capacity), sizeof(int32_t)));
    if (!features)
        return false;
    // The allocation is done by now, so a refused capacity or a failed calloc has left the old
    // buffer and capacity in place.
    std::lock_guard<std::mutex> lock(m_featureMutex);
    std::free(m_features);
    m_features = features;
    m_capacity = capacity;
    return true;
}

int CFaceCompareChannel::Load()
{
    return -1;
}

int CFaceCompareChannel::AddFeature(const void *)
{
    return -1;
}

int CFaceCompareChannel::AddFeatures(const void *, const void *, int)
{
    return -1;
}

int CFaceCompareChannel::Compare(const void *, int32_t *, int32_t *, int)
{
    return -1;
}

int CFaceCompareChannel::ComparePicture(const void *picture, int length, char *results)
{
    INetBridge *bridge = m_engine.Bridge();
    int result = -1;
    if (bridge) {
        // The length and the hit count travel as pointer values: 5 arrives as the address 5, which
        // must not be dereferenced.
        result = bridge->CompareFacePicture(const_cast<void *>(picture),
                                            reinterpret_cast<void *>(intptr_t(length)),
                                            reinterpret_cast<void *>(intptr_t(kCompareHits)),
                                            results);
    }
    // Added after the call, so the worker cannot free the buffer while it is being filled, and
    // added without a bridge too, so it still gets freed.
    m_results.Add(results, kPictureCompareKind);
    WakeWorker();
    return result;
}

void CFaceCompareChannel::running()
{
    m_results.FreeOneExpired();
}

} // namespace engine
