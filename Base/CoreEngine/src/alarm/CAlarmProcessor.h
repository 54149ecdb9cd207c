#pragma once

#include "CEngineModule.h"
#include "IAddRefAble.h"

#include <QByteArray>

#include <functional>
#include <mutex>

namespace engine {

class CDevice;
class CChannel;
class CAlarmChannel;
struct PendingAlarm;

// Device, intelligent and face alarms and alarm video (module 9): device alarm events become
// 801, alarm records with their pictures 804 and picture files, alarm-video data goes to the
// alarm channel's store; the requests 802, 805, 807, 809 and 810.
class CAlarmProcessor : public CEngineModule
{
public:
    explicit CAlarmProcessor(CoreEngine &engine);

    // The transport's callbacks (on the transport's threads).
    void OnDeviceEvent(int kind, int count, int reserved, void *data, int64_t length) override;
    virtual void OnDeviceAlarm(int code, int loginHandle, void *record, int size);
    virtual void OnAlarmData(intptr_t loginHandle, intptr_t reserved, intptr_t channel,
                             intptr_t timeText, intptr_t flush, intptr_t data,
                             intptr_t length);

    // Writes one picture file; kind 0 an alarm picture, 1 a pre-alarm picture. The path of
    // the file written, empty when nothing was written.
    QByteArray SaveAlarmPicture(int kind, const char *timeText, const char *identityText,
                                int channel, const char *nameText, const char *data,
                                int length, const char *deviceId);

    // 1 playing or 2 paused is written back.
    int PauseAlarmVideo(const char *deviceId, int channel, int *pause);
    // Alarm-video channel by key: playing 1 in state 1, paused 1 in state 2.
    int GetPlayState(int key, int *playing, int *paused);

    // The alarm channel of a device's channel number, made and added to the device when it
    // has none; with a reference for the caller, null when it cannot be made.
    CAlarmChannel *FindOrCreateChannel(CDevice &device, int channel);

protected:
    int HandleMessage(EngineMessage &record) override;

private:
    void OnPicture(CDevice &device, CAlarmChannel &channel, int code, const void *record);
    CDevice *FindDeviceOfFaceServer(const char *serverDeviceId) const;
    void PostDeviceAlarm(int type, int state, int param1, int extra, const char *deviceId);

    // The alarm channel of a request's device (text1) and channel (result), or the error.
    int32_t FindRequestChannel(Korv_Proto_t &request, Ref<CDevice> &device,
                               Ref<CChannel> &channel) const;
    // The reply of 807, 809 and 810: channel, window and device id echoed.
    int ReplyToChannelRequest(const EngineMessage &record, int32_t result);
    // Finds the request's alarm channel, runs the work on it and replies with its result.
    int OnChannelRequest(EngineMessage &record,
                         const std::function<int32_t(CDevice &, CAlarmChannel &)> &work);
    int ControlOutput(EngineMessage &record);
    int QueryAlarmHistory(EngineMessage &record);
    int ReleaseAlarmData(EngineMessage &record);
    int StartAlarmRecord(EngineMessage &record);
    int StopAlarmRecord(EngineMessage &record);

    // Serialises making alarm channels, so two threads never add two for one channel.
    std::mutex m_createMutex;
};

} // namespace engine
