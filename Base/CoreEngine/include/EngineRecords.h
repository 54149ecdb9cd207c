#pragma once

// Records of the engine's requests and replies that cross into the transport.

#include <cstddef>
#include <cstdint>

// One recorded segment: results of a record query, and the parameter of playback, download
// and alarm-video requests (carried in text3).
struct RecordAttribute
{
    int32_t mode;        // playback mode in a request: 1 by file, 2 by time; 0 in results
    int32_t kind;        // 2 in query results
    int32_t recordType;  // 0 to 5 in query results
    int32_t reserved0;
    int64_t startTime;   // seconds since 1970
    int64_t stopTime;
    char fileName[64];   // file name on the device
    int32_t fileValue;   // copied from the device's file record; not interpreted
    char text[512];
    int32_t reserved1;
};

static_assert(sizeof(RecordAttribute) == 616, "RecordAttribute layout");
static_assert(offsetof(RecordAttribute, kind) == 4, "RecordAttribute layout");
static_assert(offsetof(RecordAttribute, recordType) == 8, "RecordAttribute layout");
static_assert(offsetof(RecordAttribute, startTime) == 16, "RecordAttribute layout");
static_assert(offsetof(RecordAttribute, stopTime) == 24, "RecordAttribute layout");
static_assert(offsetof(RecordAttribute, fileName) == 32, "RecordAttribute layout");
static_assert(offsetof(RecordAttribute, fileValue) == 96, "RecordAttribute layout");
static_assert(offsetof(RecordAttribute, text) == 100, "RecordAttribute layout");
static_assert(offsetof(RecordAttribute, reserved1) == 612, "RecordAttribute layout");

// The search condition of a record query.
struct RecordQueryCond
{
    char deviceId[64];
    int32_t channel;
    int32_t resultLow;   // low 16 bits of the request's result; not read by the transport
    int32_t recordType;  // high 16 bits of the request's result; 0 to 5
    int32_t reserved;
    int64_t startTime;
    int64_t stopTime;
    char cardText[64];
};

static_assert(sizeof(RecordQueryCond) == 160, "RecordQueryCond layout");
static_assert(offsetof(RecordQueryCond, channel) == 64, "RecordQueryCond layout");
static_assert(offsetof(RecordQueryCond, resultLow) == 68, "RecordQueryCond layout");
static_assert(offsetof(RecordQueryCond, recordType) == 72, "RecordQueryCond layout");
static_assert(offsetof(RecordQueryCond, startTime) == 80, "RecordQueryCond layout");
static_assert(offsetof(RecordQueryCond, stopTime) == 88, "RecordQueryCond layout");
static_assert(offsetof(RecordQueryCond, cardText) == 96, "RecordQueryCond layout");

// The live-play request handed by value to the transport.
struct RealPlayRecord
{
    char deviceId[128];  // at most 63 characters, zero-filled behind them
    int32_t channel;
    int32_t window;
    int32_t stream;
    int32_t reserved;
};

static_assert(sizeof(RealPlayRecord) == 144, "RealPlayRecord layout");
static_assert(offsetof(RealPlayRecord, channel) == 128, "RealPlayRecord layout");
static_assert(offsetof(RealPlayRecord, stream) == 136, "RealPlayRecord layout");

// The login record the engine builds for each device login; the transport writes the SDK's
// device handle back into it.
struct DeviceLoginInfo
{
    char deviceId[64];      // decimal text
    int32_t reserved;       // always 1
    int32_t addingMode;     // greater than 0
    char address[256];
    int32_t port;
    char userName[64];
    char password[64];
    int32_t vendorKind;     // DeviceVendor, 1 to 7
    char address2[256];
    int32_t port2;
    char text3[256];
    int32_t value3;
    int32_t deviceHandle;   // written back by the transport
    int32_t quiet;          // 1 or more: no device-information query after login
};

static_assert(sizeof(DeviceLoginInfo) == 992, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, reserved) == 64, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, addingMode) == 68, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, address) == 72, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, port) == 328, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, userName) == 332, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, password) == 396, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, vendorKind) == 460, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, address2) == 464, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, port2) == 720, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, text3) == 724, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, value3) == 980, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, deviceHandle) == 984, "DeviceLoginInfo layout");
static_assert(offsetof(DeviceLoginInfo, quiet) == 988, "DeviceLoginInfo layout");

// One target rectangle of an intelligent alarm: four ints as the device delivered them.
struct AlarmRectItem
{
    int32_t values[4];
};

static_assert(sizeof(AlarmRectItem) == 16, "AlarmRectItem layout");

// One detected face of a face-capture alarm; the bytes not named are the producer's and are
// passed through.
struct FaceDetectItem
{
    int32_t channel;       // 0-based
    int32_t alarmKey;      // joins the face with its alarm and pictures
    char timeText[64];     // capture time, "%04d-%02d-%02d %02d:%02d:%02d"
    char reserved0[128];
    int32_t faceRect[4];   // the face rectangle in the picture
    char reserved1[28];
};

static_assert(sizeof(FaceDetectItem) == 244, "FaceDetectItem layout");
static_assert(offsetof(FaceDetectItem, alarmKey) == 4, "FaceDetectItem layout");
static_assert(offsetof(FaceDetectItem, timeText) == 8, "FaceDetectItem layout");
static_assert(offsetof(FaceDetectItem, faceRect) == 200, "FaceDetectItem layout");

// One device found by the LAN search, in the SDK's byte layout.
struct NetDeviceInfo
{
    int32_t vendorKind;    // DeviceVendor number
    char address[128];     // dotted IPv4 address
    int32_t port;          // login port
    char reserved[384];    // the SDK's own; never read
    char model[32];
    int32_t reverseFlag;   // 1: added with "Reverse Login"
    char serialNo[64];
};

static_assert(sizeof(NetDeviceInfo) == 620, "NetDeviceInfo layout");
// The room the engine makes for the records of one LAN search reply.
constexpr int kDeviceSearchCapacity = 1024;
static_assert(offsetof(NetDeviceInfo, address) == 4, "NetDeviceInfo layout");
static_assert(offsetof(NetDeviceInfo, port) == 132, "NetDeviceInfo layout");
static_assert(offsetof(NetDeviceInfo, reserved) == 136, "NetDeviceInfo layout");
static_assert(offsetof(NetDeviceInfo, model) == 520, "NetDeviceInfo layout");
static_assert(offsetof(NetDeviceInfo, reverseFlag) == 552, "NetDeviceInfo layout");
static_assert(offsetof(NetDeviceInfo, serialNo) == 556, "NetDeviceInfo layout");
