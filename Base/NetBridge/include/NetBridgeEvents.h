#pragma once

// Event kinds of DeviceEventCallback and the blocks they carry.

#include <cstddef>
#include <cstdint>

enum DeviceEventKind : int32_t {
    DEVICE_EVENT_LOGIN_STATE = 0,
    DEVICE_EVENT_REAL_DATA = 2,
    DEVICE_EVENT_PLAYBACK_DATA = 7,
    DEVICE_EVENT_PLAYBACK_POS = 8,
    DEVICE_EVENT_ALARM = 9,
    DEVICE_EVENT_TALK_DATA = 20,
};

// Kinds 0 and 9: an 84-byte block of plain ints (and a text for the face push).
struct DeviceStateEvent
{
    int32_t word0;     // kind 0: SDK login handle; kind 9: SDK record word 1
    int32_t word1;     // kind 9: SDK record word 2
    int32_t value;     // kind 0: login state; kind 9: alarm type
    int32_t state;     // kind 9: 1 on, 2 off
    int32_t reserved;
    char text[64];     // the face push's text
};

static_assert(sizeof(DeviceStateEvent) == 84, "DeviceStateEvent layout");
static_assert(offsetof(DeviceStateEvent, value) == 8, "DeviceStateEvent layout");
static_assert(offsetof(DeviceStateEvent, text) == 20, "DeviceStateEvent layout");

// Kinds 2 and 7: stream data. The data pointer takes 8 bytes here, so the block is 24 bytes
// and its length travels as the data length. The bytes live for the call only.
struct StreamDataEvent
{
    int32_t playHandle;
    int32_t subKind;        // 1 stream header, 2 stream data
    const uint8_t *data;
    int32_t dataLength;
    int32_t reserved;
};

static_assert(sizeof(StreamDataEvent) == 24, "StreamDataEvent layout");
static_assert(offsetof(StreamDataEvent, subKind) == 4, "StreamDataEvent layout");
static_assert(offsetof(StreamDataEvent, data) == 8, "StreamDataEvent layout");
static_assert(offsetof(StreamDataEvent, dataLength) == 16, "StreamDataEvent layout");

// Kind 8: playback or download position, 0-100; no pointer, so 16 bytes as ever.
// A playback or download whose device connection was lost before its end reports this
// position once; nothing of it follows.
enum { STREAM_POSITION_BROKEN = -1 };

struct StreamPositionEvent
{
    int32_t playHandle;
    int32_t position;
    int32_t reserved0;
    int32_t reserved1;
};

static_assert(sizeof(StreamPositionEvent) == 16, "StreamPositionEvent layout");
static_assert(offsetof(StreamPositionEvent, position) == 4, "StreamPositionEvent layout");

// Kind 20: talk audio from the device, PCM 16-bit mono 8000 Hz.
struct TalkDataEvent
{
    int32_t talkHandle;
    int32_t reserved0;
    const uint8_t *data;
    int32_t dataLength;
    int32_t reserved1;
};

static_assert(sizeof(TalkDataEvent) == 24, "TalkDataEvent layout");
static_assert(offsetof(TalkDataEvent, data) == 8, "TalkDataEvent layout");
static_assert(offsetof(TalkDataEvent, dataLength) == 16, "TalkDataEvent layout");
