#pragma once

#include "AlarmVideoFrames.h"
#include "IAddRefAble.h"
#include "PlayerBuffer.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace engine {

// Receives one stored frame: address, port, channel, the frame time as two 32-bit halves
// (low first), the payload and its length, the user pointer. A result above 0 asks for the
// same frame again on the next step. Time 0, null data and length 0 mark the end of a read.
using AlarmVideoReadCallback = int (*)(const char *address, int port, int channel,
                                       uint32_t timeLow, int32_t timeHigh, const char *data,
                                       int length, void *user);

// The alarm video of one alarm channel on disk: blocks are collected in a 2 MiB buffer and
// appended as "KVIV" frames to hour files "root/YYYYMMDD/address_port/ccc/hh.dav"; a time
// range of one hour file is read back frame by frame into the read callback on the store's
// own thread.
//
// The owner sets the device and the root before each write and before a read starts. Writes
// come on the transport's thread, StartRead and StopRead on the receiver thread.
class CStorageWriteRead : public IAddRefAble
{
public:
    static constexpr int kPathBytes = 512;
    static constexpr int kAddressBytes = 256;
    // A block must fit the write buffer with its frame header.
    static constexpr int kMaxBlockBytes = kPlayerBufferBytes - alarmvideo::kFrameHeaderBytes;
    static constexpr int64_t kIdleWriteOutSeconds = 600;
    // A frame in the last minute of its hour also goes to the file of this much later.
    static constexpr int64_t kNextHourSeconds = 70;

    CStorageWriteRead();
    // Stops the thread, then writes out what the buffer still holds.
    ~CStorageWriteRead() override;

    // flush 1: write out the buffer and store nothing else; otherwise append one frame.
    // -1 for a frame without a time (0 or less) or older than the last one, null data, a
    // length of 0 or less or over
    // kMaxBlockBytes, or a write-out that cannot build its path (the buffer is kept).
    int WriteVideoData(int flush, int64_t frameTime, const char *data, int length);
    // -1 unless a read callback is set, no read runs, and 0 < start < stop.
    int StartRead(int64_t start, int64_t stop, const char *root);
    // The running read ends on the store's next step, with the end mark.
    int StopRead();
    // The next frame of the range from the hour file of `stop` (*length: capacity on entry).
    // 0 with a frame; -1 when the read ends (the position starts over).
    int ReadVideoData(int64_t start, int64_t stop, int64_t *frameTime, char *buffer,
                      int *length);
    // The hour-file path of a time into `path` (kPathBytes), missing folders created.
    // -1 without a root, a time, a buffer or an existing root; 1 in minute 59, else 0.
    int MakeFilePath(int64_t frameTime, char *path);
    void running() override;
    // Ends the store's thread for good: no read callback runs once this returns.
    void StopAndWait() { StopWorker(); }
    // At once while a read runs (a frame a pass) and the consumer took the last frame; a
    // refused frame waits for the consumer (WakeRead) as its notice says; else the idle
    // write-out of a kept buffer.
    lumora::Due NextPass() const override;
    // KORV_NOTICE_* of the consumer of the read: what tells it has room again.
    void SetConsumerNotice(int notice) { m_consumerNotice.store(notice); }
    // The consumer has room again: a refused frame is offered at once.
    void WakeRead() { WakeWorker(); }

    void SetDeviceInfo(const char *address, int port, int channel);
    void SetRootDir(const char *root);
    void SetReadCallback(AlarmVideoReadCallback callback, void *user);
    bool IsReading() const { return m_reading.load() > 0; }

private:
    struct Place
    {
        QByteArray root;
        QByteArray device;  // "address_port", made safe for a folder name
        int channel = 0;
    };
    Place CurrentPlace() const;
    // "root/YYYYMMDD/address_port/ccc/hh.dav"; empty when the time has no local date or the
    // path does not fit. *lastMinute: the time lies in minute 59.
    static QByteArray HourFilePath(const Place &place, int64_t frameTime, bool *lastMinute);
    // Appends the buffer to the file of the last frame (and of the next hour in minute 59)
    // and empties it. Needs the write mutex held.
    int WriteOutLocked();
    int AppendToFile(const char *path);
    void FreeWriteBufferLocked();
    // Calls the read callback without a mutex held; its result.
    int Deliver(int64_t frameTime, const char *data, int length);
    void EndRead();

    // Write side, under m_writeMutex.
    mutable std::mutex m_writeMutex;
    char *m_writeBuffer = nullptr;
    int64_t m_writeUsed = 0;
    int64_t m_lastFrameTime = 0;
    int64_t m_lastAppendWall = 0;

    // Read side: buffer and frame fields under m_readMutex; the position is the reader's.
    std::mutex m_readMutex;
    char *m_readBuffer = nullptr;
    int64_t m_readPosition = 0;
    int64_t m_readStart = 0;
    int64_t m_readStop = 0;
    int64_t m_frameTime = 0;
    int m_frameLength = 0;
    std::atomic<int> m_reading{0};
    int m_retry = 0;
    std::atomic<bool> m_refused{false}; // m_retry, for NextPass
    std::atomic<int> m_consumerNotice{0};
    std::atomic<int> m_stopRequest{0};

    // Where frames go, set by the owner.
    mutable std::mutex m_placeMutex;
    char m_address[kAddressBytes] = {};
    int m_port = 0;
    int m_channel = 0;
    char m_root[kPathBytes] = {};
    AlarmVideoReadCallback m_callback = nullptr;
    void *m_callbackUser = nullptr;
};

} // namespace engine
