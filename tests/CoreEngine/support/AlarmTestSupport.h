/*
 * Turns engine deliveries into alarm copies that stay readable after the callback returns, and
 * builds the input records for such alarms. AlarmEventLog hooks into a DeliveryLog, copies the
 * item arrays on the delivering thread, and lets a test fetch them later by id. The record
 * builders clear the whole struct first, so a field they don't set reads as zero or null.
 */
#pragma once

// What the alarm tests share: a collector that copies 801 and 804 events with their item
// arrays while the callback runs, and the alarm records the transport hands the engine.

#include "EngineFixture.h"
#include "IFaceCameraFinder.h"
#include "NetBridgeAlarms.h"
#include "NetBridgeEvents.h"

#include "lumora/TextUtil.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QVector>

#include <cstring>
#include <mutex>

// One alarm event as the program saw it during the callback.
struct SeenAlarm
{
    // A plain copy: its rects, faces and hits still hold the engine's addresses, so after the
    // callback read the three lists below instead.
    Korv_Proto_t proto;
    QVector<AlarmRectItem> rects;
    QVector<FaceDetectItem> faces;
    QVector<FaceTargetInfo> hits;
    bool pictureOnDisk = false;  // the file text3 names existed when the event arrived
};

class AlarmEventLog
{
public:
    // Installs itself on the delivery log; arrays are copied `count` items each, as the
    // program copies them.
    void attach(DeliveryLog &log)
    {
        // Replaces a hook set earlier, as the log holds just one. The lambda keeps `this`, so this
        // object must outlive the deliveries.
        log.setOnDeliver([this](const EngineMessage &record) {
            const Korv_Proto_t &p = record.proto;
            if (p.id != LOT_Alarm_DeviceAlarm && p.id != LOT_Alarm_IntelAlarm)
                return;
            SeenAlarm seen;
            seen.proto = p;
            if (p.id == LOT_Alarm_IntelAlarm && p.text3[0])
                seen.pictureOnDisk = QFile::exists(QString::fromUtf8(p.text3));
            // A device alarm gets n = 0, so its array pointers are not followed. An intelligent
            // alarm with count 2 and only faces set yields two faces, no rects and no hits.
            const int n = p.id == LOT_Alarm_IntelAlarm ? p.count : 0;
            for (int i = 0; i < n; ++i) {
                if (p.rects)
                    seen.rects << static_cast<const AlarmRectItem *>(p.rects)[i];
                if (p.faces)
                    seen.faces << static_cast<const FaceDetectItem *>(p.faces)[i];
                if (p.hits)
                    seen.hits << static_cast<const FaceTargetInfo *>(p.hits)[i];
            }
            // Taken only after the copying; it guards m_seen against a test thread inside of().
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen << seen;
        });
    }
    QList<SeenAlarm> of(int id) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QList<SeenAlarm> found;
        for (const SeenAlarm &seen : m_seen) {
            if (seen.proto.id == id)
                found << seen;
        }
        return found;
    }
    int count(int id) const { return of(id).size(); }

private:
    mutable std::mutex m_mutex;
    QList<SeenAlarm> m_seen;
};

// A face module that knows one camera for one face-server device id.
class FakeCameraFinder : public engine::IFaceCameraFinder
{
public:
    // A return of 0 does not mean a match: an unknown id also gives 0 and leaves the outputs as
    // they were. On a match port, stream and channel are written without a null check.
    int FindCameraOfServerDevice(const char *deviceId, char *address, int *port, int *stream,
                                 int *channel) override
    {
        if (!address)
            return -1;
        if (deviceId && serverDeviceId == deviceId) {
            lumora::copyText(address, 256, cameraAddress.constData());
            *port = cameraPort;
            *stream = 0;
            *channel = 0;
        }
        return 0;
    }

    QByteArray serverDeviceId = "fs-dev-1";
    QByteArray cameraAddress = "127.0.0.1";
    int cameraPort = 0;
};

inline IntelligentAlarmRecord intelligentRecord(int eventCode, int channel, int key,
                                                const char *time = "2026-01-01 08:30:15",
                                                const char *name = "cap")
{
    IntelligentAlarmRecord record;
    std::memset(&record, 0, sizeof record);
    record.family = 100;
    record.eventCode = eventCode;
    record.channel = channel;
    record.alarmKey = key;
    lumora::copyText(record.timeText, time);
    lumora::copyText(record.pictureName, name);
    return record;
}

// The record borrows the picture: data points into `bytes`, so that array must stay alive and
// unchanged while the record is used. A temporary passed here is gone after the full expression.
inline AlarmPictureRecord pictureRecord(int channel, int key, const QByteArray &bytes,
                                        int kind = ALARM_PICTURE,
                                        const char *time = "2026-01-01 08:30:16")
{
    AlarmPictureRecord record;
    std::memset(&record, 0, sizeof record);
    record.channel = channel;
    record.alarmKey = key;
    lumora::copyText(record.timeText, time);
    record.kind = kind;
    record.data = reinterpret_cast<const uint8_t *>(bytes.constData());
    record.length = bytes.size();
    return record;
}

inline DeviceStateEvent deviceAlarm(int handle, int channel, int type, int state,
                                    const char *text = "")
{
    DeviceStateEvent event;
    std::memset(&event, 0, sizeof event);
    event.word0 = handle;
    event.word1 = channel;
    event.value = type;
    event.state = state;
    lumora::copyText(event.text, text);
    return event;
}

// Only the name and the rate are set; the other fields stay zero.
inline FaceTargetInfo hitNamed(const char *name, int rate)
{
    FaceTargetInfo hit;
    std::memset(&hit, 0, sizeof hit);
    lumora::copyText(hit.szName, name);
    hit.nRate = rate;
    return hit;
}
