/*
 * Stores timed video frames in one file per hour and plays a time range back through a callback.
 * WriteVideoData gathers frames in a buffer, which goes to disk when it is full, flushed, idle for
 * too long or at destruction. StartRead only records the range; the worker's running() then reads
 * one frame per step with ReadVideoData, hands it to Deliver and closes with EndRead. m_writeMutex
 * guards the write buffer, m_readMutex the read state and m_placeMutex the device, root and
 * callback. The last is taken after either of the others, never before them.
 */
#include "CStorageWriteRead.h"

#include "AlarmVideoFrames.h"
#include "CMPlay.h"
#include "CStorageSpaceManage.h"
#include "PathComponent.h"

#include "lumora/Clock.h"
#include "lumora/LocalTime.h"
#include "lumora/TextUtil.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace engine {

namespace {

int64_t nowSeconds()
{
    return lumora::clock().wallSeconds();
}

bool isFolder(const QByteArray &path)
{
    // stat follows links, so a link to a folder counts as a folder.
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool makeFolder(const QByteArray &path)
{
    // Trying mkdir first leaves no gap between a check and the creation. An existing entry of that
    // name will do only if it is a folder.
    return ::mkdir(path.constData(), 0777) == 0 || (errno == EEXIST && isFolder(path));
}

QByteArray rootWithoutSlash(const QByteArray &root)
{
    QByteArray text = root;
    while (text.size() > 1 && text.endsWith('/'))
        text.chop(1);
    return text;
}

} // namespace

CStorageWriteRead::CStorageWriteRead()
{
    StartWorker();
}

CStorageWriteRead::~CStorageWriteRead()
{
    // The worker uses both buffers, so it stops before they are written out and freed.
    StopWorker();
    {
        // What is still buffered belongs on disk, not in the bin.
        std::lock_guard<std::mutex> lock(m_writeMutex);
        if (m_writeBuffer && m_writeUsed > 0 && WriteOutLocked() < 0)
            qWarning("----CStorageWriteRead---- %lld buffered bytes could not be written",
                     static_cast<long long>(m_writeUsed));
        FreeWriteBufferLocked();
    }
    std::lock_guard<std::mutex> lock(m_readMutex);
    free(m_readBuffer);
    m_readBuffer = nullptr;
}

void CStorageWriteRead::SetDeviceInfo(const char *address, int port, int channel)
{
    // The place is looked up when the buffer is written out, not when a frame is added, so a
    // change here also applies to frames already buffered.
    std::lock_guard<std::mutex> lock(m_placeMutex);
    lumora::copyText(m_address, address);
    m_port = port;
    m_channel = channel;
}

void CStorageWriteRead::SetRootDir(const char *root)
{
    std::lock_guard<std::mutex> lock(m_placeMutex);
    lumora::copyText(m_root, root);
}

void CStorageWriteRead::SetReadCallback(AlarmVideoReadCallback callback, void *user)
{
    std::lock_guard<std::mutex> lock(m_placeMutex);
    m_callback = callback;
    m_callbackUser = user;
}

CStorageWriteRead::Place CStorageWriteRead::CurrentPlace() const
{
    // All parts are copied under one lock, so a path never mixes an old root with a new device or
    // channel.
    std::lock_guard<std::mutex> lock(m_placeMutex);
    Place place;
    place.root = rootWithoutSlash(QByteArray(m_root));
    const QByteArray device = QByteArray(m_address) + '_' + QByteArray::number(m_port);
    place.device = SafePathComponent(device, QByteArray::number(m_port));
    place.channel = m_channel;
    return place;
}

// For root "/data", device "cam_80", channel 1 and a local time of 07:59 on 5 March 2024 the
// result is "/data/20240305/cam_80/001/07.dav", and lastMinute becomes true.
QByteArray CStorageWriteRead::HourFilePath(const Place &place, int64_t frameTime,
                                           bool *lastMinute)
{
    lumora::LocalDateTime local;
    if (!lumora::toLocalDateTime(frameTime, local))
        return QByteArray();
    char path[kPathBytes];
    const int written = snprintf(path, sizeof path, "%s/%04d%02d%02d/%s/%03d/%02d.dav",
                                 place.root.constData(), local.year, local.month, local.day,
                                 place.device.constData(), place.channel, local.hour);
    // snprintf returns the length it would have needed, so a path that does not fit is refused
    // rather than cut into the name of another file.
    if (written < 0 || written >= int(sizeof path))
        return QByteArray();
    if (lastMinute)
        *lastMinute = local.minute == 59;
    return QByteArray(path, written);
}

// Gives -1 without a usable path, 1 when the time lies in minute 59 and 0 otherwise. The caller's
// array must hold kPathBytes.
int CStorageWriteRead::MakeFilePath(int64_t frameTime, char *path)
{
    if (!path || frameTime <= 0)
        return -1;
    const Place place = CurrentPlace();
    // The root itself has to exist; only the levels below it are created.
    if (place.root.isEmpty() || !isFolder(place.root))
        return -1;
    bool lastMinute = false;
    const QByteArray file = HourFilePath(place, frameTime, &lastMinute);
    if (file.isEmpty())
        return -1;
    // The three folder levels below the root, each created when missing.
    int slash = place.root.size();
    // With root "/data" the rounds make "/data/20240305", then the device folder in it, then the
    // channel folder. The search starts behind the slash that ends the root.
    for (int level = 0; level < 3; ++level) {
        slash = file.indexOf('/', slash + 1);
        if (!makeFolder(file.left(slash)))
            return -1;
    }
    lumora::copyText(path, kPathBytes, file.constData());
    return lastMinute ? 1 : 0;
}

int CStorageWriteRead::AppendToFile(const char *path)
{
    FILE *file = fopen(path, "ab");
    if (!file) {
        qWarning("----CStorageWriteRead---- cannot open %s: %lld bytes dropped", path,
                 static_cast<long long>(m_writeUsed));
        return -1;
    }
    const size_t written = fwrite(m_writeBuffer, 1, size_t(m_writeUsed), file);
    if (fclose(file) != 0 || written != size_t(m_writeUsed))
        qWarning("----CStorageWriteRead---- %s: only %lld of %lld bytes written", path,
                 static_cast<long long>(written), static_cast<long long>(m_writeUsed));
    // Counts what fwrite took, also after a short write. The copy for the next hour passes through
    // here too and is counted as well, since it takes up space of its own.
    CStorageSpaceManage::AccountWritten(int64_t(written));
    return 0;
}

// The caller holds m_writeMutex. The time of the last frame picks the file for the whole buffer.
// -1 means that no path could be made and the buffer is kept; an empty buffer has no frame time
// and ends there too. After 0 the buffer is empty, even if the file did not open.
int CStorageWriteRead::WriteOutLocked()
{
    char path[kPathBytes];
    const int minute = MakeFilePath(m_lastFrameTime, path);
    if (minute < 0)
        return -1;
    if (m_writeUsed > 0) {
        AppendToFile(path);
        // The next hour's file carries the end of this one too, so a read of that hour
        // finds it.
        char next[kPathBytes];
        // ReadVideoData opens only the file of the hour in which the range stops. A range from
        // 07:59:50 to 08:00:10 therefore looks in 08.dav alone and needs the frames from before
        // the hour there.
        if (minute == 1 && MakeFilePath(m_lastFrameTime + kNextHourSeconds, next) >= 0)
            AppendToFile(next);
    }
    m_writeUsed = 0;
    memset(m_writeBuffer, 0, kPlayerBufferBytes);
    // Frame times must not go backwards within one buffer; the reset lets the next buffer start at
    // any time.
    m_lastFrameTime = 0;
    return 0;
}

void CStorageWriteRead::FreeWriteBufferLocked()
{
    free(m_writeBuffer);
    m_writeBuffer = nullptr;
    m_writeUsed = 0;
    m_lastFrameTime = 0;
}

// A flush value of 1 writes the buffer out and ignores the other arguments; with any other value
// the frame is added. Equal frame times are accepted, earlier ones are refused.
int CStorageWriteRead::WriteVideoData(int flush, int64_t frameTime, const char *data,
                                      int length)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    // A frame without a time would leave the buffer with no hour file to go to.
    if (flush != 1
        && (frameTime <= 0 || frameTime < m_lastFrameTime || !data || length <= 0
            || length > kMaxBlockBytes))
        return -1;
    if (!m_writeBuffer) {
        m_writeBuffer = static_cast<char *>(calloc(1, kPlayerBufferBytes));
        if (!m_writeBuffer)
            return -1;
        m_writeUsed = 0;
        m_lastAppendWall = nowSeconds();
        // The worker learns of the buffer's idle write-out.
        WakeWorker();
    }
    // Room is made before the frame is added, so a frame is never divided between two write-outs.
    // If the write-out fails, the new frame is refused and the buffered ones stay.
    if (flush == 1 || m_writeUsed + length + alarmvideo::kFrameHeaderBytes > kPlayerBufferBytes) {
        if (WriteOutLocked() < 0)
            return -1;
        if (flush == 1)
            return 0;
    }
    char *frame = m_writeBuffer + m_writeUsed;
    alarmvideo::PutFrameHeader(frame, frameTime, length);
    memcpy(frame + alarmvideo::kFrameHeaderBytes, data, size_t(length));
    m_writeUsed += alarmvideo::kFrameHeaderBytes + length;
    // Idle time is measured on the wall clock, independent of the frame's own time stored next.
    m_lastAppendWall = nowSeconds();
    m_lastFrameTime = frameTime;
    return 0;
}

int CStorageWriteRead::StartRead(int64_t start, int64_t stop, const char *root)
{
    std::lock_guard<std::mutex> lock(m_readMutex);
    {
        // The scope ends before SetRootDir, which locks the same mutex; a std::mutex must not be
        // locked twice by one thread.
        std::lock_guard<std::mutex> placeLock(m_placeMutex);
        if (!m_callback)
            return -1;
    }
    if (m_reading.load() > 0 || start <= 0 || stop <= 0 || start >= stop)
        return -1;
    m_readStart = start;
    m_readStop = stop;
    // Clears a stop left from before, which would otherwise end the new read in its first step.
    m_stopRequest.store(0);
    SetRootDir(root);
    // Set last, because the worker starts on the read as soon as it sees this; range and root must
    // be in place by then.
    m_reading.store(1);
    WakeWorker();
    return 0;
}

// Only asks for the end and takes none of this class's mutexes. The worker notices the request,
// also inside the frame scan, and sends the end mark.
int CStorageWriteRead::StopRead()
{
    m_stopRequest.store(1);
    WakeWorker();
    return 0;
}

lumora::Due CStorageWriteRead::NextPass() const
{
    lumora::Due due = lumora::Due::never();
    if (m_reading.load() > 0) {
        // A read without a refused frame is due at once. After a refusal the next look depends on
        // m_consumerNotice, so the worker does not spin on the same frame.
        if (!m_refused.load())
            return lumora::Due::now();
        due = NextLookOf(m_consumerNotice.load());
    }
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (!m_writeBuffer)
        return due;
    // Written out in the first second more than the idle time after the last append.
    return due.earliest(lumora::Due::atWallSecond(m_lastAppendWall + kIdleWriteOutSeconds + 1));
}

// On entry length is the room in buffer, on return the size of the frame, or 0 when there is none.
// The file is opened anew for each frame, and m_readPosition carries the place from one call to
// the next.
int CStorageWriteRead::ReadVideoData(int64_t start, int64_t stop, int64_t *frameTime,
                                     char *buffer, int *length)
{
    if (start >= stop || !buffer || !frameTime || !length)
        return -1;
    const QByteArray path = HourFilePath(CurrentPlace(), stop, nullptr);
    // Read-only: alarm video kept on a read-only disk still plays.
    FILE *file = path.isEmpty() ? nullptr : fopen(path.constData(), "rb");
    // A missing hour file counts as an ordinary end and gives no warning.
    alarmvideo::ScanResult result = alarmvideo::ScanResult::EndOfFile;
    if (file) {
        int64_t time = 0;
        int size = 0;
        const int64_t from = m_readPosition;
        result = alarmvideo::ReadNextFrame(file, m_readPosition, start, stop, buffer,
                                           qMax(0, *length), time, size, &m_stopRequest);
        fclose(file);
        if (result == alarmvideo::ScanResult::Frame) {
            *frameTime = time;
            *length = size;
            return 0;
        }
        if (result == alarmvideo::ScanResult::TimeOver)
            qDebug("----CStorageWriteRead::ReadVideoData----time over %lld %lld",
                   static_cast<long long>(m_readPosition), static_cast<long long>(time));
        else if (result == alarmvideo::ScanResult::Truncated
                 || result == alarmvideo::ScanResult::Oversized)
            qWarning("----CStorageWriteRead::ReadVideoData---- %s: %s at byte %lld (read from "
                     "%lld)",
                     path.constData(), alarmvideo::ScanResultText(result),
                     static_cast<long long>(m_readPosition), static_cast<long long>(from));
    }
    // Every kind of end comes here, so the next read begins at the start of its file.
    m_readPosition = 0;
    *length = 0;
    return -1;
}

int CStorageWriteRead::Deliver(int64_t frameTime, const char *data, int length)
{
    AlarmVideoReadCallback callback;
    void *user;
    QByteArray address;
    int port, channel;
    {
        // Only copies are made under the lock. The callback runs without it and may therefore set
        // a new place or callback without blocking itself.
        std::lock_guard<std::mutex> lock(m_placeMutex);
        callback = m_callback;
        user = m_callbackUser;
        address = QByteArray(m_address);
        port = m_port;
        channel = m_channel;
    }
    // Without a callback the frame counts as accepted.
    if (!callback)
        return 0;
    // The time goes out in two halves, low 32 bits first: 4294967301 becomes 5 and 1.
    return callback(address.constData(), port, channel,
                    uint32_t(uint64_t(frameTime) & 0xffffffffu),
                    int32_t(uint64_t(frameTime) >> 32), data, length, user);
}

void CStorageWriteRead::EndRead()
{
    {
        // This scope has to end before the end mark is sent, because a callback that starts the
        // next read from there needs m_readMutex.
        std::lock_guard<std::mutex> lock(m_readMutex);
        m_retry = 0;
        m_refused.store(false);
        m_frameTime = 0;
        m_frameLength = 0;
        m_readPosition = 0;
        m_stopRequest.store(0);
        // A new read may start from here on; its first step runs on this thread, after the
        // end mark below.
        m_reading.store(0);
    }
    // Time 0, no data and length 0 are the end mark.
    Deliver(0, nullptr, 0);
    std::lock_guard<std::mutex> lock(m_readMutex);
    // A read started in the meantime loses nothing: its first step finds no buffer, allocates one
    // and resets the frame state.
    free(m_readBuffer);
    m_readBuffer = nullptr;
}

void CStorageWriteRead::running()
{
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        if (m_writeBuffer && nowSeconds() - m_lastAppendWall > kIdleWriteOutSeconds) {
            // An empty buffer is freed without touching the disk; one with frames goes only after
            // a successful write-out.
            if (m_writeUsed == 0 || WriteOutLocked() == 0) {
                FreeWriteBufferLocked();
            } else {
                // Kept for the next idle turn rather than retried every millisecond.
                qWarning("----CStorageWriteRead---- idle write-out failed, kept %lld bytes",
                         static_cast<long long>(m_writeUsed));
                m_lastAppendWall = nowSeconds();
            }
        }
    }
    if (m_reading.load() <= 0)
        return;

    int result = 0;
    int64_t frameTime = 0;
    int frameLength = 0;
    const char *frame = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_readMutex);
        // A missing buffer marks the first step of a read. If the allocation fails, the read ends
        // below like a stopped one.
        if (!m_readBuffer) {
            m_readBuffer = static_cast<char *>(malloc(kPlayerBufferBytes));
            m_frameTime = 0;
            m_frameLength = 0;
            m_retry = 0;
        }
        if (!m_readBuffer || m_stopRequest.load() != 0) {
            // A stop also ends a read whose frame the consumer keeps refusing.
            result = -1;
        } else if (m_retry <= 0) {
            // Reached only when the last frame was accepted. While m_retry is above 0 this branch
            // is skipped and the frame still in the buffer is offered again.
            int capacity = kPlayerBufferBytes;
            result = ReadVideoData(m_readStart, m_readStop, &m_frameTime, m_readBuffer,
                                   &capacity);
            m_frameLength = capacity;
        }
        // Taken out so that the callback runs without m_readMutex. The pointer stays valid because
        // the buffer is freed only by this thread in EndRead, or by the destructor once the worker
        // has stopped.
        frameTime = m_frameTime;
        frameLength = m_frameLength;
        frame = m_readBuffer;
    }
    if (result < 0) {
        EndRead();
        return;
    }
    // A result above 0 means the consumer refused the frame.
    const int retry = Deliver(frameTime, frame, frameLength);
    std::lock_guard<std::mutex> lock(m_readMutex);
    m_retry = retry;
    // Repeats the refusal in an atomic, which NextPass can read without m_readMutex.
    m_refused.store(retry > 0);
}

} // namespace engine
