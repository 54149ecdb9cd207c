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
