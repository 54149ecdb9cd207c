#pragma once

#include "vendorplay/PlayCtrl.h"

#include "AudioDevice.h"

#include <QByteArray>
#include <QFile>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace korv {
class PlayerPort;
}

namespace vendorplay {

struct PictureRef;

// What a port keeps of the settings that only tqplaysdk has; for tests.
struct TqSettings
{
    int streamSetting = 0; // ordinal 98
    int afterPlay = -1;    // ordinal 135's flag, -1 before any
    int ivsTrack = 0;
    int fastOpenVideo = 0;
};

// One vendor play library: 500 ports, each a play port of the shared core decoding through
// libavcodec, with the vendor's last error, callbacks and settings. Every call may come from
// any thread; results are 1 (or a value) on success and 0 on failure with the port's last
// error set. Callbacks run on the ports' workers, never from inside a call.
class VendorLibrary
{
public:
    VendorLibrary();
    ~VendorLibrary();
    VendorLibrary(const VendorLibrary &) = delete;
    VendorLibrary &operator=(const VendorLibrary &) = delete;

    int getPort(int *port);
    int freePort(int port);
    int lastError(int port);

    int setStreamOpenMode(int port, int mode);
    int openStream(int port, const char *header, int headerSize, int bufferSize);
    int closeStream(int port);
    int inputData(int port, const char *data, int length);
    int setDisplayBuffers(int port, int count);
    int openFile(int port, const char *path);
    int closeFile(int port);

    int play(int port, int window);
    int stop(int port);
    int pause(int port, int paused);
    int fast(int port);
    int slow(int port);
    int oneByOne(int port);
    int oneByOneBack(int port);
    int refresh(int port);
    int setPlayPos(int port, float position);
    float playPos(int port);
    int fileTime(int port);
    int playedTime(int port);
    int playedFrames(int port);
    int totalFrames(int port);
    int currentFrame(int port);
    int setCurrentFrame(int port, int frame);
    int pictureSize(int port, int *width, int *height);
    int setColor(int port, int region, int brightness, int contrast, int saturation, int hue);
    int getColor(int port, int region, int *brightness, int *contrast, int *saturation,
                 int *hue);
    int setDisplayRegion(int port, int region, const VendorPlayRect *rect, int window,
                         int enable);
    int bufferValue(int port, int kind);
    int resetBuffer(int port, int kind);
    int sourceBufferRemain(int port);
    int resetSourceBuffer(int port);

    int setDecodeCallback(int port, VendorPlayDecodeCallback callback);
    int setVisibleDecodeCallback(int port, VendorPlayDecodeCallback callback, intptr_t user);
    int setDisplayCallback(int port, PlayM4DisplayCallback callback, intptr_t user);
    int setDecodeStreamKind(int port, int kind);
    int registerDraw(int port, VendorPlayDrawCallback callback, intptr_t user);
    int setFileEndCallback(int port, VendorPlayPortCallback callback, intptr_t user);
    int setFileEndMessage(int port, int window, int message);
    int setFileRefCallback(int port, VendorPlayPortCallback callback, intptr_t user);

    int playSound(int port, bool share);
    int stopSound();
    int stopSoundShare(int port);
    int volume(int port);
    int setVolume(int port, int volume);

    // The shown picture's local time, packed: second bits 0-5, minute 6-11, hour 12-16,
    // day 17-21, month 22-25, year - 2000 26-31; 0 without a picture.
    uint32_t packedTime(int port);
    int queryPlayInfo(int port, int kind, char *buffer, int size, int *returned);
    int getPicture(int port, bool jpeg, unsigned char *buffer, int size, int *written);
    int capturePicture(int port, const char *path, bool jpeg);

    int startRecord(int port, const char *path, int value);
    int stopRecord(int port);
    int openAudioRecord(VendorPlayAudioCallback callback, int bitsPerSample, int sampleRate,
                        int frameBytes, int reserved, intptr_t user);
    int closeAudioRecord();

    int setTqSetting(int port, int which, int value);
    // For tests: the settings a port keeps, and whether it records.
    TqSettings tqSettings(int port);
    bool recording(int port);
    int notSupported(int port);

    enum TqSetting { StreamSetting, AfterPlay, IvsTrack, FastOpenVideo };

private:
    struct Port;
    std::shared_ptr<Port> taken(int number);
    std::shared_ptr<korv::PlayerPort> player(int number, Port **port);
    int fail(int number, int error);
    int fail(Port &port, int error);
    void makePlayer(Port &port);
    static void deliverPicture(Port &port, const PictureRef &picture);
    template <VendorPlayPortCallback Port::*callback, intptr_t Port::*value>
    static void firePortCallback(int, void *user);

    std::mutex m_mutex; // the table
    std::array<std::shared_ptr<Port>, VENDORPLAY_MAX_PORTS> m_ports;
    std::mutex m_captureMutex;
    korv::AudioCapture m_capture;
};

} // namespace vendorplay
