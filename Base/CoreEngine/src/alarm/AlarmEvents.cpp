/*
 * Builds what the alarm module sends out: the event record for the application and the packed
 * condition for a history query. For an event, the arrays are first padded and attached, then the
 * record is filled and sent with pointers into them. The history condition is laid out as a struct
 * and copied into plain words, so its field order and sizes are part of the transport's format.
 * The time helpers write and read one common text form.
 */
#include "AlarmEvents.h"

#include "CAlarmChannel.h"
#include "CoreEngine.h"
#include "EngineProto.h"

#include "lumora/Clock.h"
#include "lumora/LocalTime.h"
#include "lumora/TextUtil.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

// Grows a non-empty vector to at least count items and returns its storage. With 1 item and a
// count of 3, items 1 and 2 become zeros; a longer vector is left as it is. T must be trivially
// copyable, because the filler is made with memset.
template <class T>
void *attach(std::vector<T> &items, int count)
{
    if (items.empty())
        return nullptr;
    if (int(items.size()) < count) {
        T zero;
        std::memset(&zero, 0, sizeof zero);
        items.resize(size_t(count), zero);
    }
    return items.data();
}

} // namespace

void PostIntelAlarm(CoreEngine &engine, const IntelAlarmEvent &event)
{
    EngineMessage record{};
    // The header is made first and the event's own values are written after it, so they are what
    // SendReply finds in the record.
    CoreEngine::MakeReply(record, LOT_Alarm_IntelAlarm, 0, event.type, ENGINE_MODULE_APPLICATION,
                          ENGINE_MODULE_ALARM, 0);
    Korv_Proto_t &proto = record.proto;
    proto.count = event.count;
    proto.rects = event.rects;
    proto.faces = event.faces;
    proto.hits = event.hits;
    proto.param1 = event.channel;
    proto.param2 = event.key;
    proto.param3 = event.pictureLength;
    // The device id is a 64-byte text everywhere it is kept.
    lumora::copyText(proto.text1, 64, event.deviceText.constData());
    lumora::copyText(proto.text2, event.timeText.constData());
    lumora::copyText(proto.text3, event.picturePath.constData());
    engine.SendReply(record);
}

void AttachEventArrays(PendingAlarm &alarm, IntelAlarmEvent &event)
{
    event.rects = attach(alarm.eventRects, event.count);
    event.faces = attach(alarm.eventFaces, event.count);
    event.hits = attach(alarm.eventHits, event.count);
}

QByteArray LocalTimeText()
{
    lumora::LocalDateTime t;
    // If the clock value cannot be converted the text is empty, so callers must allow for an event
    // without a time.
    if (!lumora::toLocalDateTime(lumora::clock().wallSeconds(), t))
        return QByteArray();
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return QByteArray(text);
}

bool ReadTimeText(const char *text, int *fields)
{
    if (!text || !fields)
        return false;
    return std::sscanf(text, "%04d-%02d-%02d %02d:%02d:%02d", &fields[0], &fields[1],
                       &fields[2], &fields[3], &fields[4], &fields[5])
        == 6;
}

namespace {

// The two leading int32 fields put start at offset 8, its natural alignment, so the struct has no
// padding: 8 + 16 + 32 + 8 = 64 bytes. The asserts below stop the build if a change moves a field.
struct HistoryCondition
{
    int32_t queryKind;
    int32_t compareKind;
    int64_t start;
    int64_t stop;
    char filter[32];
    int32_t page;
    int32_t pageSize;
};
static_assert(sizeof(HistoryCondition) == 64, "history condition layout");
static_assert(offsetof(HistoryCondition, filter) == 24, "history condition layout");
static_assert(offsetof(HistoryCondition, page) == 56, "history condition layout");

constexpr uint32_t kKnownFaceType = 153;
constexpr int32_t kServerCompareKind = 202;

} // namespace

void BuildHistoryCondition(int32_t kindAndType, int64_t start, int64_t stop, const char *filter,
                           int page, int pageSize, int32_t (&words)[kHistoryConditionWords])
{
    static_assert(sizeof words == sizeof(HistoryCondition), "history condition words");
    HistoryCondition condition{};
    // The casts to unsigned keep the shift below free of sign extension. For 0x00990001 the low
    // half gives query kind 1 and the high half is 0x99, which is 153, so the compare kind becomes
    // 202; other high halves give 0.
    condition.queryKind = int32_t(uint32_t(kindAndType) & 0xffffu);
    condition.compareKind = (uint32_t(kindAndType) >> 16) == kKnownFaceType ? kServerCompareKind
                                                                            : 0;
    condition.start = start;
    condition.stop = stop;
    // copyText keeps at most 31 characters and the NUL.
    lumora::copyText(condition.filter, filter ? filter : "");
    condition.page = page;
    condition.pageSize = pageSize;
    // A byte copy avoids reading the struct through an int32 pointer. The start time lands in
    // words 2 and 3, the filter in words 6 to 13, and page and size in words 14 and 15.
    std::memcpy(words, &condition, sizeof words);
}

} // namespace engine
