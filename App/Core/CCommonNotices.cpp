// The engine's callback, the raw queue and the conversion of records into notices.

#include "CCommon.h"

#include "DEVICENOTICE.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Records/AlarmItems.h"

#include "DecoderBlocks.h"
#include "EngineRecords.h"
#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QDebug>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <new>

namespace {

// Reply counts are never trusted beyond these.
constexpr int kMaxFaceHits = 1000;
// A query reply with more records than this is cut to it both when it is copied in the callback
// and when it is converted, so the two sizes agree.
constexpr int kMaxRecordPage = 4096;
// Limits how many device records convert changes in place, whatever count the reply claims.
constexpr int kMaxServerDevices = 1024;
// The virtual-matrix block: an entry count at byte 256, then its entries from byte 260.
constexpr size_t kVirtualMatrixCountAt = 256;
// Entry i begins at 260 + i * 17016, so the second one lies at 17276.
constexpr size_t kVirtualMatrixEntriesAt = 260;
constexpr size_t kVirtualMatrixEntrySize = 17016;
// Taken from the array in the block's own type, so a bounded count cannot lead past its last
// entry.
constexpr int kVirtualMatrixMaxEntries =
    int(sizeof(NvdVirtualMatrix::screens) / sizeof(NvdVirtualMatrix::screens[0]));
// About 15 MB for one zeroed plan, which is one more reason to wait for each reply before the next
// plan is sent.
constexpr size_t kDecodePlanSize = 15270552;
constexpr size_t kTvWallBindDetailsSize = 35208;
constexpr size_t kRecordAttributeSize = sizeof(RecordAttribute);
constexpr size_t kFaceServerDeviceSize = 720;
// Offset of the 32-bit counter within one device record of 720 bytes.
constexpr size_t kFaceServerDeviceCounterAt = 388;
// Replies without a request wrapper of their own.
constexpr int kDeviceStatusReply = 408;
constexpr int kPtzStateReply = 604;

// A record copied in the callback, with copies of the arrays the engine frees on its own
// schedule (face hits after 10 s, decoder reports after about 5 s, record pages at 502).
struct RawRecord
{
    // A bytewise copy, so its pointers still lead to the engine's memory, except rects once it has
    // been turned to the block below. That block is freed with the record: whatever a notice is to
    // keep has to be copied again.
    Korv_Proto_t proto;
    std::unique_ptr<char[]> block;
};

// Guards rawMessageQueue. Both stand outside the class, so they are shared by whatever facade is
// bound.
std::mutex rawMessageMutex;
// Owns its records: whoever takes one out has to delete it or put it back.
std::deque<RawRecord *> rawMessageQueue;

// The facade the static callback works for; null while none is bound.
std::atomic<CCommon *> g_bound{nullptr};

// Forces a count into 0 to the maximum: -3 gives 0, and 5000 with a maximum of 4096 gives 4096.
int bounded(int count, int maximum)
{
    return count < 0 ? 0 : (count > maximum ? maximum : count);
}

// The field's size comes from its type, so the text is read to its end or to the end of the field,
// whichever comes first.
template <size_t N>
QString textOf(const char (&text)[N])
{
    return QString::fromUtf8(text, int(lumora::boundedLength(text, N)));
}

// A new char[] of `bytes`, copied from the source or zeroed without one.
char *copyBytes(const void *source, size_t bytes)
{
    // Returns null instead of throwing when memory is short, so callers have to check. A null
    // source gives zeroed bytes, not null.
    char *copy = new (std::nothrow) char[bytes];
    if (copy && source)
        std::memcpy(copy, source, bytes);
    else if (copy)
        std::memset(copy, 0, bytes);
    return copy;
}

// Bytes of the `rects` array the drain will read later, for the ids whose array the engine
// frees on its own; 0 for the others.
size_t blockToCopy(const Korv_Proto_t &record)
{
    if (!record.rects)
        return 0;
    switch (record.id) {
    case LOT_PlayBack_QueryRecord:
        // Query replies carry their number of records in param4, not in count.
        return size_t(bounded(int(record.param4), kMaxRecordPage)) * kRecordAttributeSize;
    case LOT_FServer_IdentifyFace:
    case LOT_FaceLib_ComparePicture:
        return size_t(bounded(record.count, kMaxFaceHits)) * kFaceTargetItemSize;
    case LOT_Decode_GetDECState:
        // The count tells the kind of report here: 4 is the full wall details, 3 a single integer
        // with the split mode. Other kinds have nothing the drain would read.
        if (record.count == 4)
            return kTvWallBindDetailsSize;
        if (record.count == 3)
            return sizeof(int32_t);
        return 0;
    default:
        return 0;
    }
}

// Copied bytewise, since the offset need not be aligned. There is no null check: callers test the
// block first.
int readInt(const void *block, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, static_cast<const char *>(block) + at, sizeof value);
    return value;
}

// Changes the block in place, so each later reader sees the new value; it must run once per block.
void addToInt(void *block, size_t at, int delta)
{
    const int32_t value = readInt(block, at) + delta;
    std::memcpy(static_cast<char *>(block) + at, &value, sizeof value);
}

// Turns a decoder's split mode into its number of windows: mode 6 gives 9 and modes 7 to 10 give
// 16. An unknown mode gives 0.
int splitWindows(int mode)
{
    switch (mode) {
    case 1: return 1;
    case 2: return 4;
    case 3: return 6;
    case 4: case 5: return 8;
    case 6: return 9;
    case 7: case 8: case 9: case 10: return 16;
    case 11: case 12: return 25;
    case 13: return 36;
    default: return 0;
    }
}

} // namespace

// One facade at a time: a later call replaces the earlier facade.
void CCommon::bindCallbacks(CCommon *facade)
{
    g_bound.store(facade);
}

// Messages that come in after this are dropped at the start of onLogicMessage. Do this before
// releaseQueues, or new records can follow the ones it frees.
void CCommon::unbindCallbacks()
{
    g_bound.store(nullptr);
}

// Called by the engine, so it only copies and queues; signals wait for the timer. Most alarms go
// to queueAlarm and playback progress goes straight to SetPlaybackTime. What remains, the
// device-offline alarm included, waits in the raw queue for drainRawMessage.
void CCommon::onLogicMessage(const EngineMessage *message, void *)
{
    CCommon *facade = g_bound.load();
    if (!message || !facade)
        return;
    // Held by a smart pointer, so that each early return below frees it.
    std::unique_ptr<RawRecord> raw(new (std::nothrow) RawRecord);
    if (!raw) {
        qDebug() << "bad_alloc Korv_Proto_t";
        return;
    }
    std::memcpy(&raw->proto, &message->proto, sizeof raw->proto);
    Korv_Proto_t &record = raw->proto;
    // Done before any text is read: the strcmp further down relies on a terminator within the
    // field.
    lumora::forceTerminated(record.text1);
    lumora::forceTerminated(record.text2);
    lumora::forceTerminated(record.text3);

    if ((record.id == LOT_Alarm_DeviceAlarm && record.count == 1)
        || record.id == LOT_Alarm_IntelAlarm) {
        // Alarms get a queue of their own, because the raw queue gives up only one record a tick
        // and they would wait behind other replies.
        facade->queueAlarm(record);
        // The device-offline alarm also reaches the pages as a drained notice.
        if (!(record.id == LOT_Alarm_DeviceAlarm && record.result == 22))
            return;
    } else if (record.id == LOT_PlayBack_Progress) {
        // A position update needs no notice: only the latest time for this playback is kept.
        facade->SetPlaybackTime(record.param1, int64_t(record.param2));
        return;
    }

    const size_t bytes = blockToCopy(record);
    if (bytes > 0) {
        raw->block.reset(copyBytes(record.rects, bytes));
        // From here on the record points to its own copy and no longer depends on when the engine
        // frees the array. If there was no memory, both counts are set to 0 so that nothing is
        // read from the missing array.
        record.rects = raw->block.get();
        if (!raw->block)
            record.count = 0, record.param4 = 0;
    }
    std::lock_guard<std::mutex> lock(rawMessageMutex);
    // A download reports every percent but only one record leaves the queue a tick: a newer
    // position of the same download takes the place of one still waiting, so ten downloads
    // cannot hold the bars and every other reply back by minutes.
    if (record.id == LOT_PlayBack_DownloadProgress) {
        // The result is left out of the comparison because it is what has changed: a waiting
        // report of 37 gives way to 38, while another download differs in one of the compared
        // fields.
        for (auto it = rawMessageQueue.rbegin(); it != rawMessageQueue.rend(); ++it) {
            Korv_Proto_t &queued = (*it)->proto;
            if (queued.id == LOT_PlayBack_DownloadProgress && queued.value == record.value
                && queued.count == record.count
                && queued.param1 == record.param1 && queued.param2 == record.param2
                && std::strcmp(queued.text1, record.text1) == 0) {
                // The new record takes the old one's place, so the download does not lose its
                // turn. release hands it to the queue, which deletes it later.
                delete *it;
                *it = raw.release();
                return;
            }
        }
    }
    rawMessageQueue.push_back(raw.release());
}

// Builds the alarm's notice in the callback, arrays included, since the engine's pointers may not
// outlive it. Refused alarms leave nothing behind; accepted ones wait in m_pendingNotices.
void CCommon::queueAlarm(const Korv_Proto_t &record)
{
    DEVICENOTICE *notice = new (std::nothrow) DEVICENOTICE;
    if (!notice)
        return;
    // This reference belongs to m_pendingNotices once the notice is queued; on a refusal it is
    // given back right here.
    notice->AddRef();
    notice->requestValue = record.value;
    notice->deviceId = textOf(record.text1);
    notice->type = record.id;
    // The engine counts channels from 0, notices from 1.
    notice->channel = record.param1 + 1;
    notice->code = record.result;
    notice->time = textOf(record.text2);
    notice->value3 = record.param2;
    if (record.id == LOT_Alarm_DeviceAlarm) {
        // Always 1 at this point, since onLogicMessage sends device alarms here only with a count
        // of 1.
        notice->state = record.count;
    } else {
        notice->state = 1;
        notice->picturePath = textOf(record.text3);
        // Code 154 is passed on as 151 with state 3. This has to happen before the gate and the
        // choice of the array, which both go by the new code.
        if (notice->code == 154) {
            notice->code = 151;
            notice->state = 3;
        }
    }
    // Asked before the arrays are copied, so an alarm that is refused costs no large copy.
    if (!AlarmSubscribeManage::gate(notice->deviceId.toInt(), notice->channel, notice->code,
                                    notice->time)) {
        notice->Release();
        return;
    }
    if (record.id == LOT_Alarm_IntelAlarm) {
        // The bounded count sizes the copy and is also what receivers loop over, so the two cannot
        // differ.
        notice->itemCount = bounded(record.count, kMaxAlarmItems);
        if (notice->itemCount > 0) {
            const size_t items = size_t(notice->itemCount);
            // The code decides which of the record's three arrays holds the items: faces for 52
            // and 151, hits for 153, rects for the rest. A former 154 is already 151 and copies
            // faces.
            if (notice->code == 52 || notice->code == 151) {
                notice->faceItems = copyBytes(record.faces, items * kFaceDetectItemSize);
            } else if (notice->code == 153) {
                notice->state = 3;
                notice->targetItems = copyBytes(record.hits, items * kFaceTargetItemSize);
            } else {
                notice->rectItems = copyBytes(record.rects, items * kAlarmRectItemSize);
            }
            // The copy failed for want of memory, so the count must not promise items.
            if (!notice->faceItems && !notice->targetItems && !notice->rectItems)
                notice->itemCount = 0;
        }
    }
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pendingNotices.append(notice);
}

// Handles one record a call: takes it from the queue, turns it into a notice, emits that and keeps
// it in m_recentNotices for a while. Records leave in the order in which they came.
void CCommon::drainRawMessage()
{
    RawRecord *raw = nullptr;
    {
        // Held just for taking the record out, so the callback can go on queueing while the record
        // is converted and receivers run.
        std::lock_guard<std::mutex> lock(rawMessageMutex);
        if (rawMessageQueue.empty())
            return;
        raw = rawMessageQueue.front();
        rawMessageQueue.pop_front();
    }
    DEVICENOTICE *notice = new (std::nothrow) DEVICENOTICE;
    if (!notice) {
        std::lock_guard<std::mutex> lock(rawMessageMutex);
        // Put back at the front, so the order holds and the next tick tries again.
        rawMessageQueue.push_front(raw);
        return;
    }
    notice->AddRef();
    notice->requestValue = raw->proto.value;
    // The age that onNoticeTimer checks counts from here, not from the engine's callback.
    notice->created = lumora::clock().wallSeconds();
    // A false result means no signal. The notice still goes into the recent list below, so it is
    // released on the same path as the others.
    if (convert(*notice, raw->proto))
        emit signalDeviceNotice(notice);
    // The 414 array goes right after the emission: receivers copy what they need. The engine
    // made it with new NetDeviceInfo[], so it goes back the same way.
    if (notice->type == LOT_Device_Search && notice->data && !notice->dataTaken()) {
        delete[] static_cast<NetDeviceInfo *>(notice->data);
        // Cleared so that nothing later reads or frees the array again.
        notice->data = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_recentMutex);
        // Kept after the emission, because receivers get a bare pointer and may still be using it.
        m_recentNotices.append(notice);
    }
    // Frees the copied array too, so convert must not leave a pointer to it in the notice.
    delete raw;
}

// A tick drains at most one record and releases at most one notice. The list is in order of
// arrival, so checking its first entry is enough.
void CCommon::onNoticeTimer()
{
    drainRawMessage();
    DEVICENOTICE *oldest = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_recentMutex);
        if (m_recentNotices.isEmpty())
            return;
        // Taken out of the list, so that its age is checked and it is released without the lock.
        oldest = m_recentNotices.takeFirst();
    }
    // A clock set back keeps the notice until the clock has passed its time by 10 s.
    if (lumora::clock().wallSeconds() - oldest->created > 10) {
        oldest->Release();
        return;
    }
    std::lock_guard<std::mutex> lock(m_recentMutex);
    // Back to the front, where it stays the next one to be checked.
    m_recentNotices.prepend(oldest);
}

// Empties the three queues. Each is swapped into a local under its lock and freed afterwards, so
// no lock is held while notices and records are destroyed.
void CCommon::releaseQueues()
{
    QList<DEVICENOTICE *> pending;
    QList<DEVICENOTICE *> recent;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        pending.swap(m_pendingNotices);
    }
    {
        std::lock_guard<std::mutex> lock(m_recentMutex);
        recent.swap(m_recentNotices);
    }
    for (DEVICENOTICE *notice : pending + recent)
        notice->Release();
    std::deque<RawRecord *> raws;
    {
        std::lock_guard<std::mutex> lock(rawMessageMutex);
        raws.swap(rawMessageQueue);
    }
    for (RawRecord *raw : raws)
        delete raw;
}

// Fills the notice from one engine record; true means that it is to be emitted. Each id uses the
// record's fields in its own way, so a case has to be changed together with the receivers of its
// notices. Pointers taken over without a copy are those blockToCopy leaves alone.
bool CCommon::convert(DEVICENOTICE &n, Korv_Proto_t &r)
{
    const auto device = [&] { n.deviceId = textOf(r.text1); };
    const auto number = [](int value) { return QString::number(value); };
    // Sets the defaults and therefore comes first in a case, which then overrides what differs.
    // The state is the result plus 1, so a result of 0 becomes 1 and -1 becomes 0.
    const auto reply = [&] {
        n.type = r.id;
        n.code = r.id;
        n.state = r.result + 1;
    };
    // Uses the same limit as blockToCopy, so it reads no more than the callback copied. The second
    // copy is needed because the raw record's block goes with the record.
    const auto copyHits = [&] {
        n.count = bounded(r.count, kMaxFaceHits);
        if (n.count > 0)
            n.targetItems = copyBytes(r.rects, size_t(n.count) * kFaceTargetItemSize);
        if (!n.targetItems)
            n.count = 0;
    };
    switch (r.id) {
    case LOT_Real_StartPlay:
    case LOT_Real_StopPlay:
        reply(); device(); n.channel = r.count + 1; n.value1 = r.param2;
        return true;
    case LOT_Real_StartRecord:
    case LOT_Real_StopRecord:
        reply(); device(); n.channel = r.count + 1;
        return true;
    case LOT_Real_CapturePicture:
        // The channel is taken as it comes for this id, whereas the live start and stop replies
        // above add 1.
        reply(); device(); n.channel = r.count;
        return true;
    case LOT_Real_ShowDisplayRegion:
        // The block of the request comes back with the reply and is freed here; no notice is sent
        // for it.
        reply(); releaseNoticeData(r.rects);
        return false;
    case LOT_Real_SetDisplayRegion:
        reply(); n.code = r.count; device(); n.value1 = r.param1; n.value2 = r.count;
        return false;
    case LOT_Device_Login:
    case LOT_Device_Modify:
        reply();
        // The device number stands in text3 for these two ids, in text2 for the logout and in
        // text1 for most others.
        n.deviceId = textOf(r.text3);
        n.auxText = textOf(r.text2);
        n.channel = r.param1;
        n.value2 = r.param2;
        n.auxValue = int32_t(r.param3);
        // Replaces the default state: 0 still becomes 1, but an error keeps its own number instead
        // of being raised by 1.
        n.state = r.result == 0 ? 1 : r.result;
        return true;
    case LOT_Device_Logout:
        reply(); n.deviceId = textOf(r.text2);
        return true;
    case kDeviceStatusReply:
        reply(); n.code = 0; n.value1 = r.count; n.value2 = r.param1;
        return true;
    case LOT_Device_Search:
        // Cleared before the result is looked at, so a failed search ends the running state too.
        SetDeviceSearchRunning(false);
        reply();
        n.count = r.param1;
        // Only a successful search with hits hands its array on, and drainRawMessage frees that
        // after the emission. Otherwise it is freed here, with the same delete[] on the same type.
        if (r.result == 0 && n.count > 0)
            n.data = r.rects;
        else if (r.rects)
            delete[] static_cast<NetDeviceInfo *>(r.rects);
        return true;
    case LOT_Device_OpenSession:
        reply(); device(); n.text = textOf(r.text2);
        // The link state follows successful replies only; a failed open or close leaves it as it
        // was.
        if (n.state == 1)
            m_linkOpen = true;
        return true;
    case LOT_Device_CloseSession:
        reply(); device();
        if (n.state == 1)
            m_linkOpen = false;
        return true;
    case LOT_PlayBack_QueryRecord: {
        reply(); n.code = 1010; device(); n.channel = r.count;
        // The copy made in the callback holds exactly the bounded count of records.
        const int entries = r.rects ? bounded(int(r.param4), kMaxRecordPage) : 0;
        if (entries > 0)
            n.attachOwnedData(copyBytes(r.rects, size_t(entries) * kRecordAttributeSize),
                              entries);
        // Without records, or without memory for them, the count must not promise any.
        if (!n.data)
            n.count = 0;
        return true;
    }
    case LOT_PlayBack_StartByTime:
    case LOT_PlayBack_Stop:
        reply(); device(); n.channel = r.count; n.value1 = r.param1;
        return true;
    case LOT_PlayBack_Pause:
        reply(); device(); n.channel = r.count;
        return true;
    case LOT_PlayBack_StartDownload:
        reply(); device(); n.channel = r.count; n.text = textOf(r.text2);
        // text3 carries a record attribute for this id, not text, so it is copied as bytes with
        // its full size.
        n.attachOwnedData(copyBytes(r.text3, kRecordAttributeSize), 1);
        return true;
    case LOT_PlayBack_StopDownload:
        reply(); device(); n.channel = r.count;
        n.attachOwnedData(copyBytes(r.text3, kRecordAttributeSize), 1);
        return true;
    case LOT_PlayBack_DownloadProgress: {
        // The result is the progress for this id, so value2 carries it unchanged, beside the state
        // that reply() derived from it.
        reply(); device(); n.channel = r.count; n.value2 = r.result;
        n.text = textOf(r.text2);
        // The reply has no attribute of its own, so a zeroed one is built with the two 64-bit
        // values at the offsets 16 and 24. Receivers can then read it like those of the start and
        // stop replies.
        char *attribute = copyBytes(nullptr, kRecordAttributeSize);
        if (attribute) {
            const int64_t first = r.param1;
            const int64_t second = r.param2;
            std::memcpy(attribute + 16, &first, sizeof first);
            std::memcpy(attribute + 24, &second, sizeof second);
        }
        n.attachOwnedData(attribute, 1);
        return true;
    }
    case LOT_PlayBack_SetDisplayRegion:
        // The rectangle echoed here was freed once the request returned.
        reply(); n.code = r.count; device(); n.value1 = r.param1; n.value2 = r.param2;
        return true;
    case LOT_PlayBack_FileEnd:
    case LOT_PlayBack_FileEvent:
        reply(); n.value1 = r.param1; n.text = textOf(r.text3);
        return true;
    case LOT_PlayBack_CapturePicture:
        reply(); device(); n.channel = r.count; n.value1 = r.param1;
        n.text = textOf(r.text2);
        return true;
    case LOT_PTZ_Direction:
    case LOT_PTZ_Lens:
        reply(); device(); n.channel = r.count; n.value1 = r.param1; n.value2 = r.param2;
        return true;
    case kPtzStateReply:
        reply(); device(); n.channel = r.param1;
        return false;
    case LOT_Talk_Start:
    case LOT_Talk_Stop:
        reply(); device(); n.channel = r.count + 1;
        return true;
    case LOT_Talk_StartRecord:
    case LOT_Talk_StopRecord:
        reply(); device(); n.channel = r.count; n.text = textOf(r.text2);
        return true;
    case LOT_Alarm_DeviceAlarm:
        // Reached by the device-offline alarm and by device alarms whose count is not 1. Unlike in
        // queueAlarm, the channel is not raised by 1.
        reply(); n.code = r.result; n.state = r.count; device(); n.channel = r.param1;
        n.time = textOf(r.text2);
        if (n.state == 2)
            return false;
        // Goes out before the notice itself, which drainRawMessage emits after this returns.
        emit signalDeviceDown(n.deviceId.toInt());
        return true;
    case LOT_Alarm_QueryIntelCompare:
        // The state is fixed at 0 here, so the outcome has to be read from value1.
        reply(); n.state = 0; n.value1 = r.result;
        n.deviceId = QString::number(r.param3);
        n.count = int32_t(r.param4);
        n.data = r.rects;
        return true;
    case LOT_Alarm_StartAlarmRecord:
    case LOT_Alarm_StopAlarmRecord:
        reply(); device(); n.channel = r.count + 1; n.value1 = r.param1;
        return false;
    case LOT_FaceLib_Reserved:
        reply(); n.value1 = r.result;
        return true;
    case LOT_FaceLib_AddFeature:
        reply(); n.data = r.rects;
        return true;
    case LOT_FaceLib_AddFeatures:
        reply(); n.value1 = r.param1; n.value2 = r.param2; n.count = r.count;
        // The arrays are passed on as pointers, not copied.
        n.data2 = r.rects; n.data3 = r.faces;
        return true;
    case LOT_FaceLib_Compare:
        reply(); n.value1 = r.param1; n.value2 = r.count;
        n.data = r.rects; n.data2 = r.faces; n.data3 = r.hits;
        return true;
    case LOT_FServer_IdentifyFace:
        // The outcome moves to value1 as result plus 1, whereas the picture comparison below puts
        // the bare result there. The state says nothing for either.
        reply(); n.state = 0; n.value1 = r.result + 1; n.value2 = r.param1;
        copyHits();
        return true;
    case LOT_FaceLib_ComparePicture:
        reply(); n.code = 0; n.state = 0; n.value1 = r.result; n.value2 = r.param1;
        n.text = textOf(r.text1);
        copyHits();
        return true;
    case LOT_FServer_Login:
        reply(); n.text = number(r.param1); device(); n.channel = r.count;
        n.time = textOf(r.text2); n.picturePath = textOf(r.text3);
        return true;
    case LOT_FServer_Logout:
        reply(); n.text = number(r.param1);
        return true;
    case LOT_FServer_GetUsers:
        reply(); n.text = number(r.param1); n.count = r.count; n.data = r.rects;
        return true;
    case LOT_FServer_SearchGroups:
    case LOT_FServer_SearchPersons:
    case LOT_FServer_SearchFaces:
        reply(); n.text = number(r.param1); n.count = r.count; n.value1 = r.param2;
        n.auxText = textOf(r.text1); n.data = r.rects;
        return true;
    case LOT_FServer_AddDevToServer:
        reply(); n.text = number(r.param1); n.auxText = textOf(r.text1);
        n.deviceId = textOf(r.text2); n.data = r.rects;
        // Raised in the very block the notice hands on, so receivers must not add the 1 again.
        if (r.rects)
            addToInt(r.rects, kFaceServerDeviceCounterAt, 1);
        return true;
    case LOT_FServer_ModDevToServer:
        reply(); n.text = number(r.param1); n.data = r.rects;
        return true;
    case LOT_FServer_DelDevToServer:
        reply(); n.subCode = r.count; n.value1 = r.param2; n.value2 = int32_t(r.param3);
        n.text = number(r.param1); n.auxText = textOf(r.text2); device();
        return true;
    case LOT_FServer_GetDevsFromServer:
        reply(); n.text = number(r.param1); n.count = r.count; n.data = r.rects;
        if (r.rects) {
            // The loop trusts the count only up to the limit. The counter of record i lies at i *
            // 720 + 388, so at 1108 for the second.
            const int devices = bounded(r.count, kMaxServerDevices);
            for (int i = 0; i < devices; ++i)
                addToInt(r.rects, size_t(i) * kFaceServerDeviceSize
                                      + kFaceServerDeviceCounterAt, 1);
        }
        return true;
    case LOT_FServer_StartAnalyze:
    case LOT_FServer_StopAnalyze:
        reply(); n.text = number(r.param1); device();
        return true;
    case LOT_FServer_GetResource:
        reply(); n.deviceId = QString::number(r.param3); n.count = r.count;
        n.value1 = r.param1; n.value2 = r.param2;
        return true;
    case LOT_Decode_GetDECState:
        reply(); n.code = 0; device(); n.value1 = r.count;
        // Copied once more, since the raw record's block is gone after the drain. For kind 3 only
        // the first integer is needed, and it is turned into a window count at once.
        if (r.count == 4 && r.rects)
            n.attachOwnedData(copyBytes(r.rects, kTvWallBindDetailsSize), 1);
        else if (r.count == 3 && r.rects)
            n.value2 = splitWindows(readInt(r.rects, 0));
        return true;
    case LOT_Decode_SetDECMode:
        reply(); n.code = 0; device(); n.value1 = r.param1;
        releaseNoticeData(r.rects);
        return true;
    case LOT_Decode_ControlDECPlay:
        reply(); n.code = 0; device();
        if (r.count == 5 || r.count == 6) {
            n.subCode = r.count;
            // Only these two kinds free the block here; for other counts it is left alone.
            releaseNoticeData(r.rects);
        }
        return true;
    case LOT_Decode_SearchDecodeNode:
        reply(); device(); n.count = r.count; n.data = r.rects;
        return true;
    case LOT_Decode_ControlDecodeNode:
        reply(); n.code = r.count; device(); n.text = textOf(r.text2); n.data = r.rects;
        return true;
    case LOT_Decode_GetNodeState:
    case LOT_Decode_GetVideoOutCfg:
    case LOT_Decode_SetVideoOutCfg:
    case LOT_Decode_GetVirtualMatrix:
        reply(); device(); n.data = r.rects;
        return true;
    case LOT_Decode_VideoOutShowName:
        reply(); n.code = r.param1; device(); n.text = textOf(r.text2);
        return true;
    case LOT_Decode_SetVirtualMatrix:
        reply(); device();
        convertVirtualMatrix(n, r);
        return true;
    case LOT_Decode_OpenDecodeWindow:
        reply(); n.code = r.count; device(); n.text = textOf(r.text2);
        n.value1 = r.param2; n.value2 = r.param1; n.data = r.rects;
        return true;
    case LOT_Decode_ControlDecodeWinPlay:
        reply(); n.code = r.count; device(); n.text = textOf(r.text2);
        n.value1 = r.param1; n.data = r.rects;
        return true;
    case LOT_Decode_ControlScenePlay:
        reply(); n.code = r.count; device(); n.text = textOf(r.text2);
        // A successful reply of kind 1 whose integer at offset 4 is 0 carries nothing to pass on,
        // so the block is freed; otherwise the notice takes it.
        if (n.code == 1 && r.rects && readInt(r.rects, 4) == 0)
            releaseNoticeData(r.rects);
        else
            n.data = r.rects;
        return true;
    case LOT_Decode_ControlDecodePlanPlay:
        reply(); n.code = r.count; device(); n.text = textOf(r.text2);
        n.value1 = r.param1; n.value2 = r.param2;
        // sendNextClearedPlan puts the facade's own address in as request value, which tells its
        // plans from those that others requested.
        if (n.requestValue == reinterpret_cast<intptr_t>(this)) {
            // A cleared plan of a written matrix: freed here, whatever the answer.
            releaseNoticeData(r.rects);
            // The answer to one plan sends the next, which keeps a decoder at one cleared plan at
            // a time.
            sendNextClearedPlan(n.deviceId);
        } else if (n.code == 1 && r.rects && readInt(r.rects, 20) == 0) {
            releaseNoticeData(r.rects);
        } else {
            n.data = r.rects;
        }
        return true;
    default:
        // Unknown ids send no signal; their notice only ages in the recent list.
        return false;
    }
}

// After a matrix has been written, collects the names of its entries and has an empty decode plan
// sent for each. The block itself is freed here and does not reach the receivers.
void CCommon::convertVirtualMatrix(DEVICENOTICE &n, Korv_Proto_t &r)
{
    if (!r.rects)
        return;
    n.data = r.rects;
    const char *block = static_cast<const char *>(r.rects);
    // A failed write counts as 0 entries, so it queues no plans and also drops those still waiting
    // for this decoder.
    const int entries = n.state == 1
        ? bounded(readInt(block, kVirtualMatrixCountAt), kVirtualMatrixMaxEntries)
        : 0;
    QStringList names;
    for (int i = 0; i < entries; ++i) {
        const char *entry = block + kVirtualMatrixEntriesAt + size_t(i) * kVirtualMatrixEntrySize;
        // The name stands at the start of the entry. It goes through a buffer of fixed size, so a
        // field without a terminator cannot run on into the rest of the entry.
        char name[256];
        lumora::copyText(name, sizeof name, entry);
        names.append(QString::fromUtf8(name));
    }
    // A newer matrix of the decoder replaces what was left of an older one.
    if (names.isEmpty())
        m_clearedPlanQueue.remove(n.deviceId);
    else
        m_clearedPlanQueue.insert(n.deviceId, names);
    // The names are copies by now, so freeing the block afterwards takes nothing from the queue.
    sendNextClearedPlan(n.deviceId);
    releaseNoticeData(r.rects);
    // Cleared because the block is freed; the notice is still emitted and must not point to it.
    n.data = nullptr;
}

// Sends the next waiting plan of this decoder and returns once one was accepted; its reply calls
// this again. With three names the first goes out now and the others follow, one per reply.
void CCommon::sendNextClearedPlan(const QString &deviceId)
{
    auto pending = m_clearedPlanQueue.find(deviceId);
    while (pending != m_clearedPlanQueue.end() && !pending->isEmpty()) {
        // Taken off before the attempt, so a name that fails is not tried again and the loop comes
        // to an end.
        const QString name = pending->takeFirst();
        // A zeroed plan is what clears the decoder's plan of that name. If there is no memory for
        // it, the name is skipped.
        char *plan = copyBytes(nullptr, kDecodePlanSize);
        if (!plan)
            continue;
        int third = 0;
        // The plan belongs to the call from here on: an accepted one is freed in convert when its
        // reply comes.
        const int result = ControlDecodePlanPlay(1, 1, third, plan, name, deviceId,
                                                 reinterpret_cast<intptr_t>(this), 0);
        qDebug() << "virtual matrix: decode plan" << deviceId << name << result;
        // A refused post has freed its plan already and gets no reply: go on at once.
        if (result >= 0 && m_engine)
            return;
    }
    // Reached when no name is left, or when the decoder had no entry at all. Without an engine no
    // reply would come, so the loop has then run through the names.
    if (pending != m_clearedPlanQueue.end())
        m_clearedPlanQueue.erase(pending);
}
