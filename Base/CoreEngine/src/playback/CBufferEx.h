#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <mutex>

namespace engine {

// A ring of variable-length frames between one writer and one reader. Each frame is a 16-byte
// head (payload length and three values of the writer) followed by its payload, wrapped byte by
// byte at the end of the storage. Every operation reports how full the ring is in percent,
// which the playback channel uses to hold and release the device's stream.
class CBufferEx : public QObject
{
public:
    static constexpr int kHeadBytes = 16;
    // Read's answer for a frame larger than the room the reader gave: the frame is consumed
    // and dropped.
    static constexpr int kDropped = -2;

    CBufferEx() = default;
    ~CBufferEx() override = default;

    // False for capacity 0 (nothing changes) or when the storage cannot be had (the ring then
    // has none). The positions are left as they are.
    bool Allocate(uint32_t capacity);
    // Both positions 0 and the storage zero-filled.
    bool Reset();
    // The length stored; 0 when the frame does not fit (dropped, fill 100); -1 for bad
    // arguments or a ring without storage.
    int Write(const char *data, int length, int value1, int value2, int value3, int *fill);
    // The payload length copied to the destination of `capacity` bytes; 0 when the ring is
    // empty; kDropped for a frame larger than capacity; -1 for bad arguments, a ring without
    // storage or a damaged head (the ring is then emptied).
    int Read(char *destination, int capacity, int *length, int *value1, int *value2,
             int *value3, int *fill);

    uint32_t Capacity() const;
    uint64_t Used() const;

    // True when no frame waits; the fill figure reads 0 already below one percent.
    bool IsEmpty() const;

private:
    int FillLocked() const;
    void CopyIn(uint64_t position, const char *data, uint64_t length);
    void CopyOut(uint64_t position, char *data, uint64_t length) const;

    mutable std::mutex m_mutex;
    uint64_t m_readPosition = 0;
    uint64_t m_writePosition = 0;
    std::unique_ptr<char[]> m_storage;
    uint32_t m_capacity = 0;
};

} // namespace engine
