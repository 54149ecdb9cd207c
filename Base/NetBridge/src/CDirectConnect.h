#pragma once

#include "INetBridge.h"

#include "brqnet.h"

#include <QObject>

#include <mutex>

namespace netbridge {

// The transport's device side: the one object through which every device operation reaches
// the device SDK and the SDK's callbacks reach the engine.
class CDirectConnect : public QObject
{
    Q_OBJECT

public:
    // The process-wide connector, created on first use.
    static CDirectConnect *instance();
    // Deletes the connector; the next use makes an empty one.
    static void release();

    // Starts the SDK with the connector's callbacks; 0, or -1 when a step failed.
    int startSdk();

    // Kept only when onEvent, onAlarm2 and onAlarmData are all given.
    void setCallbacks(DeviceEventCallback onEvent, DeviceAlarmCallback onAlarm,
                      DeviceAlarmCallback onAlarm2, AlarmDataCallback onAlarmData, void *user);

    struct Callbacks
    {
        DeviceEventCallback onEvent = nullptr;
        DeviceAlarmCallback onAlarm = nullptr;
        DeviceAlarmCallback onAlarm2 = nullptr;
        AlarmDataCallback onAlarmData = nullptr;
        void *user = nullptr;
    };
    Callbacks callbacks() const;

    // SDK login codes in engine terms; every other value passes unchanged.
    static int mapLoginCode(int sdkCode);
    // The SDK's text of a vendor kind; empty for a kind it does not know.
    static const char *vendorText(int vendorKind);
    // Alarms and the LAN search.
    // The engine alarm type of an SDK device alarm kind; 0 for a kind it does not know.
    static int alarmTypeOf(int sdkAlarmKind);
    // Devices of a vendor kind on the LAN: 0 with *count records, else -1.
    int searchDevices(int vendorKind, NetDeviceInfo *buffer, int *count);
    // False, with a log line, when an alarm record's counts, pointers or lengths are unsound.
    static bool alarmRecordSound(int messageType, const void *record);
    // The SDK login record of an engine login record: every byte not filled is 0.
    static void fillLoginRecord(const DeviceLoginInfo &login, BRQNET_LoginRecord &record);

    // Device operations; every non-positive handle, negative channel or output gives -1
    // without reaching the SDK.
    int login(DeviceLoginInfo *login);
    int logout(int deviceHandle);
    void readDeviceInfo(int loginHandle, char *identityText1, int *countA, int *countB,
                        char *identityText2, int *configValue, int *countC);
    int reboot(int loginHandle);
    int deviceTime(int loginHandle, int64_t *seconds);
    int setDeviceTime(int loginHandle, int64_t seconds);
    int ptzControl(int loginHandle, int channel, int command, int value1, int value2,
                   int value3, int value4);
    int controlIo(int loginHandle, int output, int value);

    // Streams: live video, record search, playback, talk (CDirectConnectStreams.cpp).
    int startRealPlay(int loginHandle, const RealPlayRecord &record);
    int stopRealPlay(int playHandle);
    int queryRecordFile(int loginHandle, int channel, int stream, const RecordQueryCond &cond,
                        RecordAttribute *items, int *count);
    int startPlayBack(int loginHandle, const RecordAttribute &record);
    int startPlayBackByTime(int loginHandle, int channel, int stream,
                            const RecordAttribute &record);
    int stopPlayBack(int playHandle);
    int pausePlayBack(int playHandle, int pause);
    int seekPlayBack(int playHandle, int mode, int timeLow);
    int startTalk(int loginHandle, int channel);
    int stopTalk(int talkHandle);
    int sendTalkData(int talkHandle, const void *data, int length);
    // The engine's record types 0-5 pass; any other becomes -1.
    static int mapRecordType(int recordType);
    static void onRealData(int type, void *record, intptr_t user);
    static void onPlaybackData(int type, void *record, intptr_t user);
    // Status type 7: the device's talk audio.
    static void onTalkData(const void *record);
    // One stream event to the engine, when an event callback is set.
    static void deliverStreamEvent(int kind, void *block, int64_t length);

    // The SDK's callbacks.
    static void onMessage(int type, int loginHandle, void *record, intptr_t user);
    static void onAlarmData(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e,
                            intptr_t f, intptr_t g);
    static void onStatus(int type, void *record, intptr_t user);

private:
    CDirectConnect() = default;
    ~CDirectConnect() override;

    // The stored callbacks of the live connector, or none when there is no connector.
    static Callbacks currentCallbacks();
    static void sendEvent(const Callbacks &callbacks, int kind, void *data, int64_t length);
    static void sendDeviceAlarm(const Callbacks &callbacks, const void *record);

    mutable std::mutex m_mutex;
    Callbacks m_callbacks;

public:
    // Runs as the connector is deleted; lets a test see what the SDK looks like then.
    static void (*destroyHook)();
};

} // namespace netbridge
