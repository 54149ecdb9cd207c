#pragma once

#include "IAddRefAble.h"

#include <QList>

#include <mutex>

namespace engine {

// What a channel object is, set by its subclass.
enum ChannelKind : int {
    CHANNEL_KIND_NONE = 0,
    CHANNEL_KIND_LIVE = 1,
    CHANNEL_KIND_TALK = 2,
    CHANNEL_KIND_PLAYBACK = 3,
    CHANNEL_KIND_DOWNLOAD = 4,
    CHANNEL_KIND_ALARM = 5,
    CHANNEL_KIND_LOCAL_FILE = 6,
};

// The base of the channels the modules open on a device (live, talk, playback, download,
// alarm) and of local-file players. Subclasses with background work start the thread in their
// constructor and stop it (StopAndWait) in their destructor before freeing their buffers.
class CChannel : public IAddRefAble
{
public:
    CChannel(int kind, int channel, const char *deviceId, int stream, int vendorKind);
    ~CChannel() override;

    int Kind() const { return m_kind; }
    int Channel() const { return m_channel; }
    const char *DeviceId() const { return m_deviceId; }
    int Stream() const { return m_stream; }
    int VendorKind() const { return m_vendorKind; }

    // The windows the channel plays into.
    void AddWindow(int window);
    void RemoveWindow(int window);
    bool HasWindow(int window) const;
    QList<int> Windows() const;

    virtual int OnOpen() { return 0; }
    virtual int OnClose() { return 0; }

    // The keys the registry's look-ups match; each subclass answers those it has.
    virtual int PlayHandle() const { return 0; }    // the transport's play handle
    virtual int PlayerWindow() const { return 0; }  // the window of the channel's player
    virtual int PlayerPort() const { return -1; }   // the media player's port number
    virtual int TalkHandle() const { return 0; }
    virtual int AlarmVideoKey() const { return 0; }
    virtual bool IsRecording() const { return false; }

    // Ends the channel's background work for good; a channel with helper threads ends them too.
    virtual void StopAndWait() { StopWorker(); }

    // The face library (64 bytes) of a face server that an alarm channel's capture pictures are
    // identified against. Set by the face module, read on the alarm channel's thread.
    int GetFaceBinding(char *libraryText, int *session) const;
    void SetFaceBinding(int enabled, const char *libraryText, int session);

protected:
    void running() override {}

    // Used by the alarm channel.
    mutable std::mutex m_faceBindingMutex;
    int m_faceEnabled = 0;
    int m_faceSession = 0;
    int m_alarmValue = 0;
    char m_faceLibrary[64] = {};
    int m_alarmExtra = 0;

private:
    const int m_kind;
    const int m_channel;
    char m_deviceId[64] = {};
    char m_secondText[64] = {};
    mutable std::mutex m_windowMutex;
    QList<int> m_windows;
    const int m_stream;
    const int m_vendorKind;
};

} // namespace engine
