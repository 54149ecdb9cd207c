/*
 * Builds the playback and download requests that the tests post, and lets them look at the outcome
 * by polling the delivery log, reading a written file back and working out the expected trailer
 * bytes. A range from recordRange is copied byte for byte into text3 by startRequest or
 * downloadRequest, so the request does not point back at the caller's record. The two builders use
 * different fields for the channel: result for a start, count for a download.
 */
#pragma once

// Requests and transport events shared by the playback tests.

#include "RegistryTestSupport.h"

#include "EngineRecords.h"
#include "NetBridgeEvents.h"
#include "lumora/TextUtil.h"

#include <QFile>
#include <QtTest>

#include <cstring>

// The struct is zeroed first because the request builders copy it as raw bytes, and unset fields
// or padding would otherwise carry garbage. The order of start and stop is not checked.
inline RecordAttribute recordRange(int mode, int64_t start, int64_t stop)
{
    RecordAttribute record;
    std::memset(&record, 0, sizeof record);
    record.mode = mode;
    record.kind = 1;
    record.recordType = 1;
    record.startTime = start;
    record.stopTime = stop;
    return record;
}

// 503: play (device, channel, stream) into a window.
inline Korv_Proto_t startRequest(const char *deviceId, int channel, int window,
                                 const RecordAttribute &record, int stream = 0)
{
    Korv_Proto_t request = makeRequest(LOT_PlayBack_StartByTime, 0x503);
    request.result = channel;
    request.param1 = window;
    request.param2 = stream;
    lumora::copyText(request.text1, deviceId);
    std::memcpy(request.text3, &record, sizeof record);
    return request;
}

// 510 and 511: a download of a range of (device, channel, stream).
inline Korv_Proto_t downloadRequest(int id, const char *deviceId, int channel,
                                    const char *directory, const RecordAttribute &record,
                                    int stream = 0)
{
    Korv_Proto_t request = makeRequest(id, 0x510);
    request.count = channel;
    request.param1 = stream;
    lumora::copyText(request.text1, deviceId);
    lumora::copyText(request.text2, directory);
    std::memcpy(request.text3, &record, sizeof record);
    return request;
}

// The first record with this id delivered from the skip-th on, waiting up to 5 s.
inline bool waitFor(const DeliveryLog &log, int id, int skip, EngineMessage *out,
                    int timeoutMs = 5000)
{
    // The log is scanned before the time is checked, so a record that is already there is found
    // even with a timeout of 0.
    QElapsedTimer timer;
    timer.start();
    do {
        // A fresh snapshot is taken on each round and scanned again from skip, so the oldest match
        // wins. Pass the log size from before the action as skip to ignore earlier records.
        const QList<Delivered> records = log.records();
        for (int i = skip; i < records.size(); ++i) {
            if (records[i].record.proto.id == id) {
                if (out)
                    *out = records[i].record;
                return true;
            }
        }
        QTest::qWait(5);
    } while (timer.elapsed() < timeoutMs);
    return false;
}

// A file that cannot be opened gives the same empty array as an empty file.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The prefix takes 12 of the 16 bytes, which leaves room for a vendor number of up to four digits.
// Vendor 1 gives 13 characters and three zero bytes.
inline QByteArray trailerOf(int vendor)
{
    QByteArray trailer = "manufactory:" + QByteArray::number(vendor);
    trailer.append(QByteArray(16 - trailer.size(), '\0'));
    return trailer;
}
