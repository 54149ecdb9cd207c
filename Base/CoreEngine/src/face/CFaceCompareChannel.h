#pragma once

#include "CTimedBufferList.h"
#include "IAddRefAble.h"

#include <cstdint>
#include <mutex>

namespace engine {

class CoreEngine;

// A face library kept in the engine. This build has no feature extraction: every feature
// operation answers -1 and touches nothing; the picture compare goes to the transport, and
// its result buffers are freed ten seconds after the reply.
class CFaceCompareChannel : public IAddRefAble
{
public:
    CFaceCompareChannel(CoreEngine &engine, int libraryId);
    ~CFaceCompareChannel() override;

    int LibraryId() const { return m_libraryId; }
    int Capacity() const;
    // A zeroed buffer of `capacity` feature values in place of the old one; false when it
    // cannot be had.
    bool ResetFeatures(int capacity);

    int Load();
    int AddFeature(const void *feature);
    int AddFeatures(const void *features, const void *extra, int value);
    int Compare(const void *feature, int32_t *indexes, int32_t *scores, int wanted);
    // Compares a picture through the transport into `results` (a new[] char array of five
    // FaceTargetInfo), which the channel owns from here.
    int ComparePicture(const void *picture, int length, char *results);

    const CTimedBufferList &ResultBuffers() const { return m_results; }

protected:
    void running() override;
    lumora::Due NextPass() const override { return m_results.NextExpiry(); }

private:
    mutable std::mutex m_featureMutex;
    int32_t *m_features = nullptr;
    const int m_libraryId;
    int m_capacity = 0;
    CoreEngine &m_engine;
    CTimedBufferList m_results;
};

} // namespace engine
