#pragma once

// The SDK's stream functions: live video, record search, playback, talk. Streams start with
// one 40-byte stream header and go on with TQAV frames; talk audio is PCM, 16-bit
// little-endian, mono, 8000 Hz, both ways.

#include "brqnet.h"

#include <cstddef>
#include <cstdint>

// Date and time in the workstation's local time.
struct BRQNET_Time
{
    int32_t reserved;  // 0
    int32_t year;      // four digits
    int32_t month;     // 1-12
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
};

static_assert(sizeof(BRQNET_Time) == 28, "BRQNET_Time layout");
static_assert(offsetof(BRQNET_Time, year) == 4, "BRQNET_Time layout");
static_assert(offsetof(BRQNET_Time, second) == 24, "BRQNET_Time layout");

// One recording found by BRQNET_QueryRecordFile.
struct BRQNET_RecordItem
{
    int32_t size;          // 276
    int32_t channel;
    int32_t recordType;
    char fileName[128];    // at most 64 characters
    int32_t value;         // the device's number of the file
    BRQNET_Time start;
    BRQNET_Time stop;
    char reserved[76];
};

static_assert(sizeof(BRQNET_RecordItem) == 276, "BRQNET_RecordItem layout");
static_assert(offsetof(BRQNET_RecordItem, recordType) == 8, "BRQNET_RecordItem layout");
static_assert(offsetof(BRQNET_RecordItem, fileName) == 12, "BRQNET_RecordItem layout");
static_assert(offsetof(BRQNET_RecordItem, value) == 140, "BRQNET_RecordItem layout");
static_assert(offsetof(BRQNET_RecordItem, start) == 144, "BRQNET_RecordItem layout");
static_assert(offsetof(BRQNET_RecordItem, stop) == 172, "BRQNET_RecordItem layout");

// Types of the data callbacks.
enum BRQNET_DataType : int32_t {
    BRQNET_DATA_REAL = 2,       // live stream data (BRQNET_StreamDataRecord)
    BRQNET_DATA_PLAYBACK = 3,   // playback stream data (BRQNET_StreamDataRecord)
    BRQNET_DATA_POSITION = 4,   // playback position (BRQNET_PositionRecord)
};

// Sub-kinds of stream data.
enum BRQNET_StreamSubKind : int32_t {
    BRQNET_STREAM_HEADER = 1,
    BRQNET_STREAM_FRAME = 2,
};

// Stream data of types 2 and 3; the bytes live for the call only.
struct BRQNET_StreamDataRecord
{
    int32_t length;        // the data length again, as the record's first word
    int32_t playHandle;
    int32_t subKind;
    int32_t reserved;
    const uint8_t *data;
    int32_t dataLength;
    int32_t reserved2;
};

static_assert(sizeof(BRQNET_StreamDataRecord) == 32, "BRQNET_StreamDataRecord layout");
static_assert(offsetof(BRQNET_StreamDataRecord, subKind) == 8, "BRQNET_StreamDataRecord layout");
static_assert(offsetof(BRQNET_StreamDataRecord, data) == 16, "BRQNET_StreamDataRecord layout");
static_assert(offsetof(BRQNET_StreamDataRecord, dataLength) == 24,
              "BRQNET_StreamDataRecord layout");

// Playback position of type 4: 0-100, 100 once at the end; BRQNET_POSITION_BROKEN once when
// the stream's connection to the device was lost before its end (nothing follows it).
enum { BRQNET_POSITION_BROKEN = -1 };

struct BRQNET_PositionRecord
{
    int32_t size;          // 12
    int32_t playHandle;
    int32_t position;
};

static_assert(sizeof(BRQNET_PositionRecord) == 12, "BRQNET_PositionRecord layout");

// Talk audio from the device, through the status callback with status type 7.
struct BRQNET_TalkDataRecord
{
    int32_t size;          // 24
    int32_t talkHandle;
    const uint8_t *data;
    int32_t dataLength;
    int32_t reserved;
};

static_assert(sizeof(BRQNET_TalkDataRecord) == 24, "BRQNET_TalkDataRecord layout");
static_assert(offsetof(BRQNET_TalkDataRecord, data) == 8, "BRQNET_TalkDataRecord layout");
static_assert(offsetof(BRQNET_TalkDataRecord, dataLength) == 16, "BRQNET_TalkDataRecord layout");

// Live video of a channel's stream (0 main, 1 sub): a play handle (1 or more) or -1. The
// callback gets type 2 on the stream's own thread, with user as its user value.
BRQNET_API int BRQNET_StartRealPlay_V30(int loginHandle, int channel, void *user, int stream,
                                        BRQNET_DataCallback onData);
// The next frame of every live stream of that channel and stream is a key frame.
BRQNET_API int BRQNET_MakeKeyFrame(int loginHandle, int channel, int stream);
BRQNET_API int BRQNET_StopRealPlay(int playHandle);

// Recordings of a channel between two times, of a record type (-1 every type). Writes at
// most capacity items in time order and the number of matches into *found; negative on
// failure. timeoutMs bounds the wait for the device.
BRQNET_API int BRQNET_QueryRecordFile(int loginHandle, int channel, int stream, int recordType,
                                      const BRQNET_Time *start, const BRQNET_Time *stop,
                                      BRQNET_RecordItem *items, int capacity, int *found,
                                      const char *cardText, int reserved1, int timeoutMs,
                                      int reserved2);

// Playback of one recorded file (its name, at most 64 characters) or of a time range: a play
// handle or -1. onData gets types 3, onPosition type 4 (one callback may serve both).
// The data comes as fast as the caller takes it.
BRQNET_API int BRQNET_StartPlayBack_V30(int loginHandle, const char *fileName, void *user,
                                        int reserved1, int reserved2, int reserved3,
                                        BRQNET_DataCallback onData,
                                        BRQNET_DataCallback onPosition);
BRQNET_API int BRQNET_StartPlayBackByTime_V30(int loginHandle, int channel, int stream,
                                              const BRQNET_Time *start, const BRQNET_Time *stop,
                                              void *user, int reserved1, int reserved2,
                                              int reserved3, BRQNET_DataCallback onData,
                                              BRQNET_DataCallback onPosition);
BRQNET_API int BRQNET_StopPlayBack(int playHandle);
// pause 1 holds the data, 0 lets it go on.
BRQNET_API int BRQNET_PausePlayBack(int playHandle, uint8_t pause);
// Goes on from a time (seconds since 1970, low 32 bits) inside the playback's range; mode 0.
BRQNET_API int BRQNET_SeekPlayBack(int playHandle, uint32_t time, int mode);

// Asks the device for its talk channel: 0 when it has one.
BRQNET_API int BRQNET_ApplyTalk(int loginHandle, int reserved);
// Two-way audio: a talk handle or -1; the device's audio arrives as status type 7.
BRQNET_API int BRQNET_StartTalk(int loginHandle, int channel, void *user, int reserved1,
                                int reserved2, int reserved3);
BRQNET_API int BRQNET_StopTalk(int talkHandle);
// PCM to the device: 0, or -1 for an unknown handle or too much data at once.
BRQNET_API int BRQNET_SendTalkData(int talkHandle, const void *data, int length);
