/*
 * A ring buffer of records, each a head of four 32-bit values (the data length and three caller
 * values) followed by the data. Write appends a whole record or nothing, and Read removes the
 * oldest one. Between resets both positions only grow and are reduced modulo the capacity just for
 * copying, so their difference is the number of bytes in use. One mutex guards storage and
 * positions; Write and Read fail until Allocate has succeeded.
 */
#include "CBufferEx.h"

#include <cstring>
#include <limits>
#include <new>

namespace engine {

bool CBufferEx::Allocate(uint32_t capacity)
{
    if (capacity == 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The old storage goes first, so a failed allocation leaves capacity 0 and no storage, and
    // Write and Read then return -1.
    m_storage.reset();
    m_capacity = 0;
    m_storage.reset(new (std::nothrow) char[capacity]);
    if (!m_storage)
        return false;
    std::memset(m_storage.get(), 0, capacity);
    m_capacity = capacity;
    return true;
}

bool CBufferEx::IsEmpty() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readPosition >= m_writePosition;
}

bool CBufferEx::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readPosition = 0;
    m_writePosition = 0;
    if (m_storage)
        std::memset(m_storage.get(), 0, m_capacity);
    return true;
}

uint32_t CBufferEx::Capacity() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_capacity;
}

uint64_t CBufferEx::Used() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writePosition - m_readPosition;
}

// 100 less the whole percent of free space, in single precision: 0.5 % used reads 1.
int CBufferEx::FillLocked() const
{
    const uint64_t free = m_readPosition + m_capacity - m_writePosition;
    return 100 - int(float(free) / float(m_capacity) * 100.0f);
}

// Splits the copy where the ring ends: with capacity 100, position 290 and length 30, 10 bytes go
// to offset 90 and the other 20 to offset 0.
void CBufferEx::CopyIn(uint64_t position, const char *data, uint64_t length)
{
    const uint64_t at = position % m_capacity;
    const uint64_t first = std::min<uint64_t>(length, m_capacity - at);
    std::memcpy(m_storage.get() + at, data, first);
    if (first < length)
        std::memcpy(m_storage.get(), data + first, length - first);
}

void CBufferEx::CopyOut(uint64_t position, char *data, uint64_t length) const
{
    const uint64_t at = position % m_capacity;
    const uint64_t first = std::min<uint64_t>(length, m_capacity - at);
    std::memcpy(data, m_storage.get() + at, first);
    if (first < length)
        std::memcpy(data + first, m_storage.get(), length - first);
}

// Returns the length when stored, 0 when the record does not fit now, and -1 on bad arguments or
// missing storage. The fill reported on success is the level before this record was added.
int CBufferEx::Write(const char *data, int length, int value1, int value2, int value3, int *fill)
{
    if (!data || length <= 0 || !fill)
        return -1;
    *fill = 100;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_storage)
        return -1;
    const uint64_t needed = uint64_t(length) + kHeadBytes;
    // Keeps the sum in the next check from wrapping round, which would make a full ring look free.
    if (m_writePosition > std::numeric_limits<uint64_t>::max() - needed)
        return -1;
    if (m_writePosition + needed > m_readPosition + m_capacity)
        return 0;
    *fill = FillLocked();
    const int32_t head[4] = {length, value1, value2, value3};
    CopyIn(m_writePosition, reinterpret_cast<const char *>(head), kHeadBytes);
    CopyIn(m_writePosition + kHeadBytes, data, uint64_t(length));
    m_writePosition += needed;
    return length;
}

int CBufferEx::Read(char *destination, int capacity, int *length, int *value1, int *value2,
                    int *value3, int *fill)
{
    if (!destination || capacity < 0 || !length || !value1 || !value2 || !value3 || !fill)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_storage)
        return -1;
    if (m_readPosition + kHeadBytes >= m_writePosition)
        return 0;
    int32_t head[4];
    CopyOut(m_readPosition, reinterpret_cast<char *>(head), kHeadBytes);
    const uint64_t held = m_writePosition - m_readPosition - kHeadBytes;
    if (head[0] < 1 || uint64_t(head[0]) > held) {
        // Only a fault of the ring itself gets here; what it holds cannot be trusted.
        m_readPosition = m_writePosition = 0;
        return -1;
    }
    *length = head[0];
    *value1 = head[1];
    *value2 = head[2];
    *value3 = head[3];
    // A record larger than the destination is still consumed, so it cannot block those behind it;
    // its size is already in *length.
    const int result = head[0] > capacity ? kDropped : head[0];
    if (result > 0)
        CopyOut(m_readPosition + kHeadBytes, destination, uint64_t(head[0]));
    m_readPosition += uint64_t(head[0]) + kHeadBytes;
    *fill = FillLocked();
    return result;
}

} // namespace engine
