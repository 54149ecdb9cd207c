// What the SDK stand-in reads of a device's alarm frames and of a discovery answer, over
// arbitrary peer bytes. The first byte picks the frame type; the rest is its payload. The
// callbacks touch every byte a record points to, so a count that outruns its array shows.

#include "alarms/AlarmEvents.h"
#include "brqnet.h"
#include "brqnet_alarms.h"
#include "brqnet_wire_alarms.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace wire = brqnet::wire;

namespace {

// Volatile, so the compiler must keep each read and store that touch makes; with a plain variable
// it could drop the loop, and a bad pointer would go unnoticed.
volatile uint8_t g_sink = 0;

// Reads count * sizeof(Item) bytes: two items of 8 bytes give 16 reads. A count of 0 reads
// nothing, while a negative one becomes a huge size_t and runs off the array, which makes a wrong
// count visible.
template <typename Item>
void touch(const Item *items, int32_t count)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(items);
    for (size_t i = 0; i < size_t(count) * sizeof(Item); ++i)
        g_sink = g_sink ^ bytes[i];
}

void onMessage(int type, int, void *record, intptr_t)
{
    switch (type) {
    case 12:
    case 16:
    case 17: {
        const auto *alarm = static_cast<const BRQNET_IntelligentRecord *>(record);
        touch(alarm->rects, alarm->rectCount);
        touch(alarm->faces, alarm->faceCount);
        touch(alarm->hits, alarm->hitCount);
        break;
    }
    case 15: {
        const auto *alarm = static_cast<const BRQNET_CompareRecord *>(record);
        // blockCount only says whether there is a block: a positive value of any size reads
        // kBRQNET_CompareBlockSize elements once, and zero or less reads none.
        touch(alarm->block, alarm->blockCount > 0 ? int32_t(kBRQNET_CompareBlockSize) : 0);
        touch(alarm->hits, alarm->hitCount);
        break;
    }
    case 18: {
        const auto *picture = static_cast<const BRQNET_PictureRecord *>(record);
        touch(picture->data, picture->length);
        break;
    }
    default:
        break;
    }
}

void onAlarmData(intptr_t, intptr_t, intptr_t, intptr_t time, intptr_t, intptr_t data,
                 intptr_t length)
{
    // The addresses arrive as integers. One byte of time is read whatever the length is, so time
    // has to be readable even when data is empty.
    touch(reinterpret_cast<const char *>(time), 1);
    touch(reinterpret_cast<const uint8_t *>(data), int32_t(length));
}

void onStatus(int, void *record, intptr_t)
{
    touch(static_cast<const BRQNET_AlarmStatusRecord *>(record), 1);
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

bool started()
{
    qInstallMessageHandler(quiet);
    static const int32_t config[2] = {1, 0};
    BRQNET_Init(config, onMessage, onMessage, onAlarmData);
    BRQNET_SetCallBack(onStatus, 0);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The static initialiser runs started() once per process, on the first input, so the callbacks
    // are registered before any event is delivered.
    static const bool ready = started();
    (void)ready;
    if (size == 0)
        return 0;
    wire::Frame frame;
    // The remainder is 0 to 4, so a first byte of 7 gives AlarmStatus + 2.
    frame.type = uint16_t(wire::AlarmStatus + data[0] % 5);
    frame.flags = wire::FlagEvent;
    // An input of one byte gives an empty range, hence an empty payload.
    frame.payload.assign(data + 1, data + size);
    if (frame.type == wire::Discover) {
        wire::DiscoverReply reply;
        // A discovery answer is decoded directly, without the callbacks; a refused payload is an
        // ordinary outcome.
        if (wire::decode(frame.payload, reply))
            g_sink = g_sink ^ uint8_t(reply.devices.size());
        return 0;
    }
    brqnet::deliverAlarmEvent(1, nullptr, frame);
    return 0;
}
