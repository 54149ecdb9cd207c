#pragma once

#include <QByteArray>

#include <cstdint>

namespace engine {

class CoreEngine;
struct PendingAlarm;

// The fields of one intelligent or face alarm event (804). The arrays belong to the alarm that
// raised it and must outlive the event's delivery.
struct IntelAlarmEvent
{
    int type = 0;
    int count = 0;
    void *rects = nullptr;
    void *faces = nullptr;
    void *hits = nullptr;
    int channel = 0;
    int key = 0;
    int64_t pictureLength = 0;
    QByteArray deviceText;
    QByteArray timeText;
    QByteArray picturePath;
};

// Posts 804 from the alarm module to the program.
void PostIntelAlarm(CoreEngine &engine, const IntelAlarmEvent &event);

// Points the event at the alarm's event arrays that hold items, after zero-filling each of
// them up to the event's count: the program copies `count` items from every array it gets.
void AttachEventArrays(PendingAlarm &alarm, IntelAlarmEvent &event);

// The 64-byte history condition of 805 and 806, as the sixteen int32 words the transport
// takes: the query kind from the low half of `kindAndType`, 202 when its high half is the
// known-face type 153, the time range, the first 31 characters of `filter`, page and size.
constexpr int kHistoryConditionWords = 16;
void BuildHistoryCondition(int32_t kindAndType, int64_t start, int64_t stop, const char *filter,
                           int page, int pageSize, int32_t (&words)[kHistoryConditionWords]);

// The workstation's local time now as "%04d-%02d-%02d %02d:%02d:%02d".
QByteArray LocalTimeText();

// Reads a "%04d-%02d-%02d %02d:%02d:%02d" text; false for anything else.
bool ReadTimeText(const char *text, int *fields);

} // namespace engine
