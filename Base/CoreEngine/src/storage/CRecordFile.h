#pragma once

#include "lumora/ClockWaiter.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace engine {

// One recording of a channel into ".dav" files: the stream header first (live and copies),
// the data blocks as received, and the 16-byte vendor trailer last. A long recording is split
// into files of the chosen interval; a file being written has no ".dav" ending until it is
// finished (talk files are written under their final name).
class CRecordFile
{
public:
    enum Kind { Live, Copy, Talk };  // downloads are Copy files started with StartDownload

    static constexpr int kTrailerBytes = 16;
    static constexpr int kFolderChars = 511;
    static constexpr int kBaseChars = 127;

    CRecordFile(Kind kind, int vendorKind);
    ~CRecordFile();
    CRecordFile(const CRecordFile &) = delete;
    CRecordFile &operator=(const CRecordFile &) = delete;

    // -1 for a null or too long folder or device id, a negative interval, or a file that does
    // not open; 0 means 5 minutes. A running recording is finished first.
    int Start(const char *folder, int intervalMinutes, const char *deviceId, int channel);
    // One file "deviceId_channel_from_to" for a downloaded range, never split; an existing
    // finished file of that name is removed first.
    int StartDownload(const char *folder, const char *deviceId, int channel,
                      int64_t fromSeconds, int64_t toSeconds);
    // Appends one data block; the first block after the start carries the stream header.
    // After a failed write the file takes nothing more: it would only hold a gap.
    int Write(const char *data, int length);
    // Trailer, close, final name. A no-op while nothing is recorded. -1 when a file of this
    // recording could not be written whole; such a file keeps the name it was written under
    // (a talk file loses its ".dav"), so no half-written file passes for a recording.
    int Stop();
    // The worker's step: splits the file once the interval has passed.
    void CheckSplit();
    // When CheckSplit splits the open file; never while nothing can be split.
    lumora::Due NextSplit() const;
    // The header block the stream delivered before its data (kept as received).
    void SetStreamHeader(const char *data, int length);

    bool IsRecording() const;
    // The name of the file being written (empty while none is open).
    QByteArray CurrentPath() const;

    // The 16 trailer bytes for a vendor kind.
    static QByteArray Trailer(int vendorKind);
    // "folder/deviceId_channel_YYYYMMDDhhmmss.bmp" for a capture at that time; empty when a
    // text is missing.
    static QByteArray SnapshotPath(const char *folder, const char *deviceId, int channel,
                                   int64_t seconds);

private:
    static QByteArray TimeText(int64_t seconds);
    static QByteArray BaseName(const char *deviceId, int channel, int64_t seconds);
    // intervalMinutes 0: a download of the range from..to.
    int Begin(const char *folder, const char *deviceId, int channel, int intervalMinutes,
              int64_t fromSeconds, int64_t toSeconds);
    bool OpenLocked(const QByteArray &base, const char *mode);
    // False when the file, its trailer or its close failed, or it kept no final name.
    bool CloseLocked();
    bool FinishLocked();

    const Kind m_kind;
    const int m_vendorKind;

    mutable std::mutex m_mutex;
    FILE *m_file = nullptr;
    bool m_recording = false;
    bool m_headerPending = false;
    // The open file lost a write; a file of this recording failed (reported at Stop).
    bool m_fileFailed = false;
    bool m_recordingFailed = false;
    QByteArray m_header;
    char m_folder[kFolderChars + 1] = {};
    char m_baseName[kBaseChars + 1] = {};
    char m_deviceId[kBaseChars + 1] = {};
    int m_channel = 0;
    int64_t m_startSeconds = 0;
    int m_intervalMinutes = 5;
    QByteArray m_path;
};

} // namespace engine
