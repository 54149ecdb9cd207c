/*
 * Writes the blocks of one channel to disk as a chain of files, all under one mutex. Begin opens
 * the first file for both kinds of start, Write appends to it, CheckSplit closes it and opens the
 * next, and FinishLocked ends the chain for Stop and for a start that meets a running recording.
 * Two flags carry failures: m_fileFailed belongs to the open file, while m_recordingFailed gathers
 * them over the chain until the end reports them. Methods ending in Locked expect the caller to
 * hold m_mutex.
 */
#include "CRecordFile.h"

#include "lumora/Clock.h"
#include "lumora/LocalTime.h"
#include "lumora/TextUtil.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

constexpr int kDefaultIntervalMinutes = 5;

} // namespace

CRecordFile::CRecordFile(Kind kind, int vendorKind) : m_kind(kind), m_vendorKind(vendorKind) {}

CRecordFile::~CRecordFile()
{
    Stop();
}

QByteArray CRecordFile::Trailer(int vendorKind)
{
    // The array is zero-filled, so the bytes after the text are zero. Kind 7 gives the 13
    // characters "manufactory:7" and three zero bytes; kind 1234 would need 16 characters and
    // loses its last digit.
    char text[kTrailerBytes] = {};
    // Cut to 15 characters: the last byte stays zero.
    std::snprintf(text, sizeof text, "manufactory:%d", vendorKind);
    return QByteArray(text, kTrailerBytes);
}

QByteArray CRecordFile::TimeText(int64_t seconds)
{
    lumora::LocalDateTime t;
    if (!lumora::toLocalDateTime(seconds, t))
        return QByteArray();
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return QByteArray(text);
}

QByteArray CRecordFile::BaseName(const char *deviceId, int channel, int64_t seconds)
{
    const QByteArray time = TimeText(seconds);
    // An empty name is how a time that does not convert travels on: OpenLocked and SnapshotPath
    // both refuse it.
    if (time.isEmpty())
        return QByteArray();
    return QByteArray(deviceId) + '_' + QByteArray::number(channel) + '_' + time;
}

QByteArray CRecordFile::SnapshotPath(const char *folder, const char *deviceId, int channel,
                                     int64_t seconds)
{
    if (!folder || !deviceId)
        return QByteArray();
    const QByteArray base = BaseName(deviceId, channel, seconds);
    if (base.isEmpty())
        return QByteArray();
    return QByteArray(folder) + '/' + base + ".bmp";
}

int CRecordFile::Start(const char *folder, int intervalMinutes, const char *deviceId,
                       int channel)
{
    if (intervalMinutes < 0)
        return -1;
    return Begin(folder, deviceId, channel,
                 intervalMinutes == 0 ? kDefaultIntervalMinutes : intervalMinutes, 0, 0);
}

int CRecordFile::StartDownload(const char *folder, const char *deviceId, int channel,
                               int64_t fromSeconds, int64_t toSeconds)
{
    lumora::LocalDateTime from;
    lumora::LocalDateTime to;
    // Both ends are checked here because Begin joins their texts without a look: a time that does
    // not convert would just be missing from the file name.
    if (!lumora::toLocalDateTime(fromSeconds, from) || !lumora::toLocalDateTime(toSeconds, to))
        return -1;
    return Begin(folder, deviceId, channel, 0, fromSeconds, toSeconds);
}

int CRecordFile::Begin(const char *folder, const char *deviceId, int channel,
                       int intervalMinutes, int64_t fromSeconds, int64_t toSeconds)
{
    if (!folder || !deviceId)
        return -1;
    // A cut folder or name would write somewhere else.
    if (std::strlen(folder) > size_t(kFolderChars) || std::strlen(deviceId) > size_t(kBaseChars))
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    // FinishLocked clears the folder, device id and start time, so it has to run before the new
    // values are stored.
    if (m_recording)
        FinishLocked();
    lumora::copyText(m_folder, folder);
    lumora::copyText(m_deviceId, deviceId);
    m_channel = channel;
    // The 0 of a download also keeps CheckSplit and NextSplit from splitting it.
    m_intervalMinutes = intervalMinutes;
    m_startSeconds = lumora::clock().wallSeconds();
    m_headerPending = m_kind != Talk;
    m_recordingFailed = false;
    QByteArray base;
    if (intervalMinutes > 0) {
        base = BaseName(m_deviceId, m_channel, m_startSeconds);
    } else {
        // A download is one file named from its range; an older file of that name goes.
        base = QByteArray(m_deviceId) + '_' + QByteArray::number(m_channel) + '_'
               + TimeText(fromSeconds) + '_' + TimeText(toSeconds);
        const QByteArray finalPath = QByteArray(m_folder) + '/' + base + ".dav";
        // OpenLocked refuses a name that is too long, so the older file is left alone in that
        // case.
        if (base.size() <= kBaseChars)
            std::remove(finalPath.constData());
    }
    // A download starts its file afresh: an old partial file of that name is no part of it.
    if (!OpenLocked(base, intervalMinutes > 0 ? "a+b" : "w+b")) {
        // m_recording is already false here; clearing the texts and the time leaves the object
        // idle.
        m_folder[0] = m_deviceId[0] = m_baseName[0] = '\0';
        m_startSeconds = 0;
        m_headerPending = false;
        return -1;
    }
    m_recording = true;
    return 0;
}

bool CRecordFile::OpenLocked(const QByteArray &base, const char *mode)
{
    if (base.isEmpty() || base.size() > kBaseChars)
        return false;
    lumora::copyText(m_baseName, base.constData());
    m_path = QByteArray(m_folder) + '/' + base;
    if (m_kind == Talk)
        m_path += ".dav";
    // The flag starts afresh with each file, so a recording that lost a write goes on in its next
    // split file. m_recordingFailed still remembers the loss.
    m_fileFailed = false;
    m_file = std::fopen(m_path.constData(), mode);
    if (!m_file) {
        qDebug("----CRecordFile---- cannot open %s", m_path.constData());
        m_path.clear();
        return false;
    }
    return true;
}

// Trailer, close and final name of the open file; no block follows the trailer.
bool CRecordFile::CloseLocked()
{
    // No file is open after a split whose new file did not open; m_recordingFailed already holds
    // that failure.
    if (!m_file)
        return true;
    const QByteArray trailer = Trailer(m_vendorKind);
    // The test stops at m_fileFailed, so a file that lost a write gets no trailer.
    bool written = !m_fileFailed
                   && std::fwrite(trailer.constData(), 1, size_t(trailer.size()), m_file)
                          == size_t(trailer.size());
    // Buffered bytes reach the disk here: a full disk shows in the flush or the close.
    written = std::fflush(m_file) == 0 && written;
    // The call stands before the && so that it also runs after a failure and the handle is
    // released either way.
    written = std::fclose(m_file) == 0 && written;
    m_file = nullptr;
    const QByteArray finalPath = m_kind == Talk ? m_path : m_path + ".dav";
    bool named = true;
    if (!written) {
        qWarning("----CRecordFile---- %s was not written whole; it is no recording",
                 m_path.constData());
        // A talk file is written under its final name: it gives that name up.
        if (m_kind == Talk) {
            QByteArray kept = m_path;
            // Takes off the four characters ".dav". Should the rename fail, the file is deleted
            // instead.
            kept.chop(4);
            if (std::rename(m_path.constData(), kept.constData()) != 0)
                std::remove(m_path.constData());
        }
    } else if (m_kind != Talk && std::rename(m_path.constData(), finalPath.constData()) != 0) {
        qWarning("----CRecordFile---- cannot rename %s: %s", m_path.constData(),
                 std::strerror(errno));
        named = false;
    }
    m_path.clear();
    m_fileFailed = false;
    if (!written || !named)
        m_recordingFailed = true;
    return written && named;
}

// The result of CloseLocked is not needed here, because it is also kept in m_recordingFailed,
// together with failures of earlier files of the chain. m_header is left as it is, so the next
// recording on this object begins with the same header unless SetStreamHeader changes it.
bool CRecordFile::FinishLocked()
{
    CloseLocked();
    const bool whole = !m_recordingFailed;
    m_recordingFailed = false;
    m_recording = false;
    m_headerPending = false;
    m_startSeconds = 0;
    m_folder[0] = m_baseName[0] = m_deviceId[0] = '\0';
    return whole;
}

int CRecordFile::Write(const char *data, int length)
{
    if (!data || length <= 0)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_recording || !m_file || m_fileFailed)
        return -1;
    bool written = true;
    if (m_headerPending) {
        // Cleared before the write, so the header is tried once. If none has arrived by the first
        // block, the recording goes without one.
        m_headerPending = false;
        if (!m_header.isEmpty())
            written = std::fwrite(m_header.constData(), 1, size_t(m_header.size()), m_file)
                      == size_t(m_header.size());
    }
    written = written && std::fwrite(data, 1, size_t(length), m_file) == size_t(length);
    if (!written) {
        // Later calls now return -1 until a split opens a new file; CloseLocked turns this flag
        // into the failure that Stop reports.
        m_fileFailed = true;
        qWarning("----CRecordFile---- cannot write %s: %s", m_path.constData(),
                 std::strerror(errno));
        return -1;
    }
    return 0;
}

int CRecordFile::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_recording)
        return 0;
    return FinishLocked() ? 0 : -1;
}

void CRecordFile::CheckSplit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_recording || !m_file || m_startSeconds <= 0 || m_intervalMinutes <= 0)
        return;
    const int64_t now = lumora::clock().wallSeconds();
    // With a start at 1000 and an interval of 5 minutes, second 1300 is still part of the file and
    // 1301 splits it, the same second NextSplit computes.
    if (now - m_startSeconds <= int64_t(m_intervalMinutes) * 60)
        return;
    CloseLocked();
    // The new start both names the next file and begins the next interval, so it is set before
    // BaseName uses it.
    m_startSeconds = now;
    // The next file has no stream header; a file that does not open drops the blocks, and
    // the recording's stop says so.
    if (!OpenLocked(BaseName(m_deviceId, m_channel, m_startSeconds), "a+b"))
        m_recordingFailed = true;
}

lumora::Due CRecordFile::NextSplit() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // These are the conditions of CheckSplit. After a failed open m_file is null, so no further
    // split is due and the recording waits for Stop.
    if (!m_recording || !m_file || m_startSeconds <= 0 || m_intervalMinutes <= 0)
        return lumora::Due::never();
    // Split in the first second that lies more than the interval after the start.
    return lumora::Due::atWallSecond(m_startSeconds + int64_t(m_intervalMinutes) * 60 + 1);
}

// The bytes are copied, so the caller may reuse its buffer. A header set after the first block
// does not reach the running recording, because m_headerPending is already false.
void CRecordFile::SetStreamHeader(const char *data, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!data || length <= 0)
        m_header.clear();
    else
        m_header = QByteArray(data, length);
}

bool CRecordFile::IsRecording() const
{
    // Stays true after a split that could not open its file, until Stop or a new start ends the
    // recording.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recording;
}

QByteArray CRecordFile::CurrentPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

} // namespace engine
