/*
 * Turns an intelligent or face alarm into an event record for the application and supplies the
 * time texts that go with it. AttachEventArrays has to run before PostIntelAlarm, since posting
 * copies only the array pointers and the count. The arrays stay in the PendingAlarm, which must
 * therefore stay alive and unchanged until delivery is over.
 */
#include "AlarmEvents.h"

#include "CAlarmChannel.h"
#include "CoreEngine.h"
#include "EngineProto.h"

#include "lumora/Clock.h"
#include "lumora/LocalTime.h"
#include "lumora/TextUtil.h"

#include <cstdio>
#include <cstring>

namespace engine {

namespace {

template <class T>
void *attach(std::vector<T> &items, int count)
{
    // An empty vector stays empty and yields null, which tells the receiver that this kind of data
    // is absent instead of handing it a block of zeros.
    if (items.empty())
        return nullptr;
    if (int(items.size()) < count) {
        T zero;
        std::memset(&zero, 0, sizeof zero);
        items.resize(size_t(count), zero);
    }
    // Taken after the resize, which may move the storage; any later growth of the vector makes
    // this pointer stale.
    return items.data();
}

} // namespace

void PostIntelAlarm(CoreEngine &engine, const IntelAlarmEvent &event)
{
    EngineMessage record{};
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
    // All six numbers must be read. A text that ends after the month gives 2 and so false, with
    // the first two fields already overwritten.
    return std::sscanf(text, "%04d-%02d-%02d %02d:%02d:%02d", &fields[0], &fields[1],
                       &fields[2], &fields[3], &fields[4], &fields[5])
        == 6;
}

} // namespace engine
