#pragma once

// Alarms and the LAN search of the device network SDK.
//
// Message callback (BRQNET_Init), by message type, with the record it carries; the records are
// laid out as the transport's alarm records (NetBridgeAlarms.h) and live for the call only:
//   12 intelligent alarm, 13 and 14 behaviour alarms of two families, 15 compare alarm,
//   16 face capture, 17 intelligent alarm of the second kind, 18 alarm picture.
// Status callback type 6 carries a BRQNET_AlarmStatusRecord. The alarm-data callback carries
// (login handle, 0, channel, time text, flush, data, length), the text and data as pointers.

#include <cstddef>
#include <cstdint>

#define BRQNET_ALARMS_API extern "C" __attribute__((visibility("default")))

enum BRQNET_MessageType : int32_t {
    BRQNET_MSG_INTELLIGENT = 12,
    BRQNET_MSG_BEHAVIOUR = 13,
    BRQNET_MSG_BEHAVIOUR2 = 14,
    BRQNET_MSG_COMPARE = 15,
    BRQNET_MSG_FACE_CAPTURE = 16,
    BRQNET_MSG_INTELLIGENT2 = 17,
    BRQNET_MSG_PICTURE = 18,
};

// Device alarm kinds of the alarm status.
enum BRQNET_AlarmKind : int32_t {
    BRQNET_ALARM_VIDEO_LOSS = 1,
    BRQNET_ALARM_INPUT = 2,
    BRQNET_ALARM_MOTION = 3,
    BRQNET_ALARM_VIDEO_BLOCK = 4,
    BRQNET_ALARM_DISK_FULL = 5,
    BRQNET_ALARM_DISK_ERROR = 6,
    BRQNET_ALARM_OFFLINE = 7,
};

// Status type 6: a device alarm started or ended.
struct BRQNET_AlarmStatusRecord
{
    int32_t size;          // 20
    int32_t loginHandle;
    int32_t channel;       // the channel or alarm input, 0-based
    int32_t alarmKind;     // BRQNET_AlarmKind, or what else the device sends
    uint8_t state;         // 0 ended, anything else started
    uint8_t reserved[3];
};

static_assert(sizeof(BRQNET_AlarmStatusRecord) == 20, "BRQNET_AlarmStatusRecord layout");
static_assert(offsetof(BRQNET_AlarmStatusRecord, alarmKind) == 12,
              "BRQNET_AlarmStatusRecord layout");
static_assert(offsetof(BRQNET_AlarmStatusRecord, state) == 16,
              "BRQNET_AlarmStatusRecord layout");

// Size of one found-device record (the NetDeviceInfo layout).
constexpr int kBRQNET_NetDevInfoSize = 620;

// LAN search: asks the site's discovery service (DEVSIM_DISCOVERY, host:port) for the devices
// of a vendor text and waits at most timeoutMs for its answer. buffer holds *count records of
// kBRQNET_NetDevInfoSize bytes; *count in: capacity, out: the records written. The number of
// records written, or -1 on failure (no service, no answer, a broken answer). The environment
// may shorten the wait: BRQNET_SEARCH_TIMEOUT_MS.
BRQNET_ALARMS_API int BRQNET_GetNetDevInfo(const char *vendor, void *buffer, int *count,
                                           int timeoutMs);
