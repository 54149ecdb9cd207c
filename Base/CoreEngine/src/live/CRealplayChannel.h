#pragma once

#include "CChannel.h"
#include "CFluxCalc.h"
#include "CRecordFile.h"

#include <QByteArray>

#include <map>
#include <mutex>
#include <vector>

struct RealPlayRecord;

namespace engine {

class CMPlay;
class CoreEngine;

// One live stream of a (device, channel, stream): one transport stream feeding one player port
// per window that shows it. Its worker thread runs only while it records, for the splits.
class CRealplayChannel : public CChannel
{
public:

    CRealplayChannel(CoreEngine &engine, int channel, const char *deviceId, int stream,
                     int vendorKind);
    ~CRealplayChannel() override;

    // A player for the window, then the transport stream unless it already runs.
    int Open(int loginHandle, const RealPlayRecord &record, int window);
    // Closes one window; the last one also stops the stream and the recording.
    int CloseWindow(int window, int *remaining);
    // Every player, the stream and the recording; -1 when the stream is not open.
    int CloseAll();
    void SetHeader(const char *data, int length);
    // One block of the transport: each player gets it behind the held header.
    int InputData(const char *data, int length, int dataKind);
    int Capture(const char *folder);
    int SoundOn(int window);
    int SoundOff(int window);
    int RegisterDraw(int window);
    int SetDisplayRegion(int window, int region, const int rectangle[4], int enable);
    int StartRecord(int minutes, const char *folder);
    int StopRecord();
    // One PTZ request (kind: its message id) on this channel's camera; -1 while the stream is
    // not open or for an unknown kind, else the transport's answer.
    int PtzControl(int loginHandle, int channel, int kind, int command, int value2, int value3,
                   int value4);

    int PlayHandle() const override;
    bool IsRecording() const override;
    // The logout of the device ends the stream before its list lets the channel go.
    int OnClose() override;

    int SoundWindow() const;
    bool HasPlayer(int window) const;
    int PlayerCount() const;
    // With a reference for the caller; null when none.
    CMPlay *PlayerOf(int window) const;
    CMPlay *LowestPlayer() const;
    CMPlay *SoundPlayer() const;
    int FluxRate() const { return m_flux.Rate(); }
    QByteArray Header() const;

protected:
    void running() override;
    lumora::Due NextPass() const override { return m_record.NextSplit(); }

private:
    void CloseAllPlayers();
    void StopStream();

    CoreEngine &m_engine;
    // Read on the transport's thread (look-up by handle) while requests change it.
    std::atomic<int> m_playHandle{0};

    mutable std::mutex m_playerMutex;
    std::map<int, CMPlay *> m_players;  // one reference each
    int m_soundWindow = 0;
    QByteArray m_header;
    std::vector<char> m_feedBuffer; // header and block, under the player lock

    CRecordFile m_record;
    CFluxCalc m_flux;
};

} // namespace engine
