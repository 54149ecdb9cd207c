#pragma once

#include "CChannel.h"
#include "CStorageWriteRead.h"
#include "EngineRecords.h"
#include "FaceServerRecords.h"
#include "NetBridgeAlarms.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class CoreEngine;
class CMPlay;

// Items one record may bring along; a device that claims more is cut to this.
constexpr int32_t kMaxAlarmRecordItems = 64;

// The engine's copy of one alarm record, with copies of the arrays it pointed to. The pointer
// fields of the copied record are cleared: the vectors hold the items.
struct AlarmRecordCopy
{
    enum Shape { None, Intelligent, Behaviour, Compare };

    Shape shape = None;
    IntelligentAlarmRecord intelligent{};
    BehaviourAlarmRecord behaviour{};
    CompareAlarmRecord compare{};
    std::vector<AlarmRectItem> rects;
    std::vector<FaceDetectItem> faces;
    std::vector<FaceTargetInfo> hits;
    std::vector<uint8_t> block;

    // The shape of a code's record and its size; 0 for codes that carry no alarm record.
    static Shape ShapeOf(int code);
    static int SizeOf(Shape shape);
    // Copies a record of `length` bytes; false for a short record, a negative count, a count
    // without its array, or no record of that code.
    bool Take(int code, const void *record, int length);

    int32_t EventCode() const;
    void SetEventCode(int32_t code);
    int32_t Channel() const;
    void SetChannel(int32_t channel);
    // NUL-terminated texts; empty for shapes that have none.
    QByteArray TimeText() const;
    QByteArray PictureName() const;
};

// One alarm record waiting for its picture, or a capture picture waiting for identification.
struct PendingAlarm
{
    int deviceNumber = 0;    // the callback's handle; the device's numeric id when identifying
    int channel = 0;         // after the alarm-input renumbering
    int key = 0;
    int code = 0;            // the DeviceAlarmCallback code of the record
    int pictureLength = 0;
    QByteArray picture;      // identification entries only
    AlarmRecordCopy record;
    int handled = 0;
    int64_t time = 0;        // creation time, the handling time once reported
    QByteArray picturePath;  // identification entries only
    // The arrays an event of this alarm points to. They live with the alarm, so they outlast
    // the event's delivery; each holds at least the event's count items.
    std::vector<AlarmRectItem> eventRects;
    std::vector<FaceDetectItem> eventFaces;
    std::vector<FaceTargetInfo> eventHits;
};

using PendingAlarmPtr = std::shared_ptr<PendingAlarm>;

// The alarm type an alarm record reports: intelligent records (10, 14, 21, 22, 25, 26) and
// the two behaviour families (11, 12); 0 for every other code or event code.
int AlarmTypeOf(int code, int32_t eventCode);

// The store reading the channel's alarm video hands each frame to this; the user is the
// engine. Above 0 asks for the same frame again.
int ReadAlarmVideoData(const char *address, int port, int channel, uint32_t timeLow,
                       int32_t timeHigh, const char *data, int length, void *user);

// What the engine knows about the alarms of one channel of one device, and the player of the
// channel's stored alarm video. Lives in its device's alarm list; runs a worker that times out
// pending alarms, frees handled ones, identifies capture pictures and reports the played time.
class CAlarmChannel : public CChannel
{
public:
    CAlarmChannel(CoreEngine &engine, int channel, const char *deviceId, int vendorKind,
                  int countA, int countB);
    ~CAlarmChannel() override;

    int CountA() const { return m_countA; }
    int CountB() const { return m_countB; }

    // Type 3 motion, 2 video loss, 4 video block, 5 alarm output. 0, or -1 for a repeated
    // start or end and for a state of 0 or less.
    int SetAlarmState(int type, int state);

    void AddPendingAlarm(const PendingAlarmPtr &alarm);
    // Moves the first pending alarm with the key to the handled list, marked handled now.
    PendingAlarmPtr TakePendingAlarm(int key);
    // The picture name of the first pending alarm with the key, without taking it.
    QByteArray PendingPictureName(int key) const;
    int QueueIdentify(const AlarmRecordCopy *record, int deviceNumber, const char *picture,
                      int length, const char *path);

    // 805's result arrays, kept until 807 frees them; freed with the channel too.
    void CacheHistory(int key, QueryAlamrResult *array);
    int ReleaseHistory(int key);

    int StoreAlarmData(const char *address, int port, int flush, const char *timeText,
                       const char *data, int length);
    int StartAlarmVideo(const char *address, int port, AlarmVideoReadCallback callback, int window,
                        const RecordAttribute *range);
    int StopAlarmVideo();
    int PauseAlarmVideo(int *pause);
    int InputAlarmVideoData(int64_t time, const char *data, int length);

    int PlayState() const;
    int Window() const;
    // The alarm-video key the registry finds a playing channel by: its window, 0 when stopped.
    int AlarmVideoKey() const override { return Window(); }
    int PlayerWindow() const override { return Window(); }

    // For tests: how many alarms each list holds.
    int PendingCount() const;
    int HandledCount() const;
    int IdentifyCount() const;
    int HistoryCount() const;

    // One pass of the worker.
    void running() override;
    // Also ends the store's thread, which hands read frames to the player port.
    void StopAndWait() override;
    // At once while a capture waits for identification or alarm video plays (its played
    // time is asked each pass), else when the oldest pending or handled alarm times out.
    lumora::Due NextPass() const override;

private:
    void TimeOutOnePending(int64_t now);
    void FreeOneHandled(int64_t now);
    void IdentifyOne(int64_t now);
    void RaiseAlarmVideoEnd();
    void ReportPlayedTime();
    // The channel's store, made on first use, with a reference for the caller.
    CStorageWriteRead *TakeStore();
    // The player port with a reference for the caller, or null.
    CMPlay *TakePlayer() const;
    void DropPlayer();

    CoreEngine &m_engine;
    const int m_countA;
    const int m_countB;

    std::mutex m_storeMutex;
    CStorageWriteRead *m_store = nullptr;

    mutable std::mutex m_playMutex;
    CMPlay *m_player = nullptr;
    int m_window = 0;
    int m_playState = 0;
    int64_t m_lastPlayedTime = 0;

    std::mutex m_flagMutex;
    int m_motion = 0;
    int m_videoLoss = 0;
    int m_videoBlock = 0;
    int m_alarmOutput = 0;

    mutable std::mutex m_pendingMutex;
    QList<PendingAlarmPtr> m_pending;
    mutable std::mutex m_handledMutex;
    QList<PendingAlarmPtr> m_handled;
    mutable std::mutex m_historyMutex;
    QList<QPair<int, QueryAlamrResult *>> m_history;
    mutable std::mutex m_identifyMutex;
    QList<PendingAlarmPtr> m_identify;
};

} // namespace engine
