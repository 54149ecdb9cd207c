#pragma once

#include "CEngineModule.h"
#include "IAddRefAble.h"

#include <QByteArray>

#include <map>
#include <mutex>

namespace engine {

class CDevice;
class CRealplayChannel;
using LiveRef = Ref<CRealplayChannel>;

// Live view (module 3): live channels, their player windows, recording and snapshots.
class CRealMonitorProcessor : public CEngineModule
{
public:
    explicit CRealMonitorProcessor(CoreEngine &engine);

    // Direct operations of the engine interface; 0 or -1.
    int SetVideoColor(const char *deviceId, int channel, int brightness, int contrast,
                      int saturation, int hue);
    int GetVideoColor(const char *deviceId, int channel, int *brightness, int *contrast,
                      int *saturation, int *hue);
    int OpenSound(const char *deviceId, int *channel, int window, int *stream);
    int CloseSound(const char *deviceId, int channel, int window);
    int HasLiveChannel(const char *deviceId, int channel, int window);
    int SetVolume(const char *deviceId, int channel, int window, int percent);
    int GetVolume(const char *deviceId, int channel, int window, int *percent);
    int GetVideoSize(int window, int *valid, int *width, int *height);
    int GetStreamFlux(int window, const char *deviceId, int channel, int *stream, int *rate);
    int GetPlayState(int window, int *playing, int *stream);

    // The transport's stream data (kind 2), on the transport's threads.
    void OnDeviceEvent(int kind, int count, int reserved, void *data, int64_t length) override;
    void OnStreamData(int playHandle, int dataKind, const char *data, int length,
                      int playerDataKind);

    // The live channel of a (device, channel, stream), or of a window over all devices; with
    // a reference for the caller.
    CRealplayChannel *FindChannel(const char *deviceId, int channel, int stream) const;
    CRealplayChannel *FindChannelByWindow(int window) const;

protected:
    int HandleMessage(EngineMessage &record) override;

private:
    int StartPlay(const EngineMessage &record);
    int StopPlay(const EngineMessage &record);
    int Record(const EngineMessage &record);
    int CapturePicture(const EngineMessage &record);
    int RegisterDraw(const EngineMessage &record);
    int DisplayRegion(const EngineMessage &record);

    int PlayReply(const EngineMessage &record, int32_t result);
    // The checks and look-ups the requests share: 0 with the device (and, when asked, its
    // live channel of (channel, stream)) found, else the reply's result code.
    int32_t LookUp(const Korv_Proto_t &request, int channel, int stream, Ref<CDevice> &device,
                   LiveRef *live) const;
    CDevice *FindDevice(const char *deviceId) const;
    // The sound and volume look-up: the device's channel showing the window, else the
    // channel's main stream, else its sub stream.
    CRealplayChannel *FindSoundChannel(const char *deviceId, int channel, int window) const;
    // The main stream of the channel, else its sub stream.
    CRealplayChannel *FindMainOrSub(CDevice &device, int channel) const;

    // A stream header that came before its start call had returned the handle.
    void KeepEarlyHeader(int playHandle, const char *data, int length);
    QByteArray TakeEarlyHeader(int playHandle);

    mutable std::mutex m_earlyMutex;
    std::map<int, QByteArray> m_earlyHeaders;
};

} // namespace engine
