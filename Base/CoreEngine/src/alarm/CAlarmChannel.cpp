/*
 * Tracks the alarms of one channel from arrival to clean-up and plays its stored alarm video. An
 * alarm waits in the pending list until its picture is matched or its time runs out, then stays in
 * the handled list while its event may still point to its arrays. Capture pictures go through the
 * identify list to the face server and end in the same handled list. For video, the store reads
 * frames and hands them to the player port, whose shown pictures wake both the worker and the
 * store. Each list has its own mutex, and calls to the store or bridge that may take long are
 * mostly made on a reference taken beforehand.
 */
#include "CAlarmChannel.h"

#include "AlarmEvents.h"
#include "CDataCenter.h"
#include "CMPlay.h"
#include "CoreEngine.h"
#include "EngineProto.h"
#include "INetBridge.h"
#include "PlayerBuffer.h"

#include "lumora/Clock.h"
#include "lumora/LocalTime.h"
#include "lumora/TextUtil.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// A pending alarm whose picture has not come is reported once it is older than this.
constexpr int64_t kPendingTimeoutSeconds = 15;
// A reported alarm keeps its arrays this long, so its event is delivered before they go.
constexpr int64_t kHandledLifeSeconds = 10;
// Identification asks the face server for hits above this similarity.
constexpr int kIdentifyThreshold = 80;
// RecognizeFace's picture in memory.
constexpr int kRecognizeFromMemory = 2;
// The event code an identified capture reports.
constexpr int32_t kIdentifiedEventCode = 153;
// An alarm with this event code hands its hits to the event even when it times out.
constexpr int32_t kFaceKnownEventCode = 202;
// The player stream of stored alarm video.
constexpr int kAlarmVideoStreamMode = 1;
constexpr int kAlarmVideoStreamFlag = 2;

// Replaces `target` with at most kMaxAlarmRecordItems items. A count of 100 keeps the first 64,
// while a negative count or a count without an array is refused and leaves `target` as it was.
template <class T>
bool copyItems(std::vector<T> &target, int32_t count, const T *items)
{
    if (count < 0 || (count > 0 && !items))
        return false;
    count = std::min(count, kMaxAlarmRecordItems);
    target.assign(items, items + count);
    return true;
}

// Translates the device's event code to the engine's alarm type. The two number ranges overlap
// without matching: event 54 is type 53, while event 62 is type 54. Event 201 alone also needs the
// record's code, and gives 154 for a face push but 52 for an intelligent alarm. Unknown codes give
// 0.
int intelligentType(int code, int32_t eventCode)
{
    switch (eventCode) {
    case 51: return 51;
    case 54: return 53;
    case 57: return 56;
    case 59: return 57;
    case 60: return 58;
    case 61: return 59;
    case 62: return 54;
    case 63: return 55;
    case 65: case 66: return 5;
    case 67: return 76;
    case 68: return 77;
    case 69: return 78;
    case 70: return 79;
    case 71: return 60;
    case 72: return 80;
    case 73: return 81;
    case 74: return 82;
    case 75: return 83;
    case 201:
        switch (code) {
        case DEVICE_ALARM_INTELLIGENT: return 52;
        case DEVICE_ALARM_FACE_CAPTURE: return 151;
        case DEVICE_ALARM_FACE_PUSH: return 154;
        default: return 0;
        }
    case 202: return 153;
    case 205: return 152;
    case 651: return 201;
    case 652: return 202;
    case 653: return 203;
    case 654: return 204;
    case 655: return 3;
    default: return 0;
    }
}

int behaviourType(int32_t eventCode)
{
    switch (eventCode) {
    case 101: return 102;
    case 102: return 104;
    case 103: return 101;
    case 104: return 103;
    case 105: return 105;
    case 114: return 110;
    case 115: return 106;
    case 117: return 107;
    case 118: case 119: return 5;
    case 120: return 108;
    case 121: return 109;
    default: return 0;
    }
}

// The second behaviour family has its own table, so one event code can mean something in one
// family and nothing in the other: 101 is type 102 in the first and 0 here.
int behaviour2Type(int32_t eventCode)
{
    switch (eventCode) {
    case 402: return 183;
    case 404: return 182;
    case 408: return 181;
    case 418: return 185;
    case 426: case 432: return 5;
    case 428: return 186;
    case 429: return 187;
    case 430: return 188;
    case 431: return 189;
    case 435: return 184;
    default: return 0;
    }
}

// Codes whose timed-out alarm reports its type and time text.
bool reportsOnTimeout(int code)
{
    switch (code) {
    case DEVICE_ALARM_INTELLIGENT:
    case DEVICE_ALARM_BEHAVIOUR:
    case DEVICE_ALARM_BEHAVIOUR2:
    case DEVICE_ALARM_FACE_CAPTURE:
    case DEVICE_ALARM_INTELLIGENT2:
    case DEVICE_ALARM_FACE_PUSH:
        return true;
    default:
        return false;
    }
}

int64_t now() { return lumora::clock().wallSeconds(); }

} // namespace

// This switch decides which struct a raw record is read as. A code added here must deliver that
// exact layout, since Take copies the bytes by the shape alone.
AlarmRecordCopy::Shape AlarmRecordCopy::ShapeOf(int code)
{
    switch (code) {
    case 10: case 14: case 21: case 22: case 25: case 26:
        return Intelligent;
    case 11: case 12:
        return Behaviour;
    case 13: case 23:
        return Compare;
    default:
        return None;
    }
}

int AlarmRecordCopy::SizeOf(Shape shape)
{
    switch (shape) {
    case Intelligent: return int(sizeof(IntelligentAlarmRecord));
    case Behaviour: return int(sizeof(BehaviourAlarmRecord));
    case Compare: return int(sizeof(CompareAlarmRecord));
    default: return 0;
    }
}

// Makes the record independent of the memory it came from: first the fixed struct, then the arrays
// its pointers lead to. The length is checked against the whole struct before anything is copied.
// When an array is refused, the shape is already set and part of the data is in place, so a copy
// that returned false must be discarded.
bool AlarmRecordCopy::Take(int code, const void *record, int length)
{
    const Shape wanted = ShapeOf(code);
    if (wanted == None || !record || length < SizeOf(wanted))
        return false;
    shape = wanted;
    switch (shape) {
    case Intelligent: {
        std::memcpy(&intelligent, record, sizeof intelligent);
        const IntelligentAlarmRecord &in = intelligent;
        if (!copyItems(rects, in.rectCount, in.rects) || !copyItems(faces, in.faceCount, in.faces)
            || !copyItems(hits, in.hitCount, in.hits))
            return false;
        // The counts follow the vectors, so a record that claimed 100 rectangles now says 64 and a
        // loop over the count stays inside the vector.
        intelligent.rectCount = int32_t(rects.size());
        intelligent.faceCount = int32_t(faces.size());
        intelligent.hitCount = int32_t(hits.size());
        intelligent.rects = nullptr;
        intelligent.faces = nullptr;
        intelligent.hits = nullptr;
        // TimeText and PictureName read these fields up to the first NUL, so a field the device
        // filled to its last byte needs an end.
        lumora::forceTerminated(intelligent.timeText);
        lumora::forceTerminated(intelligent.sourceText);
        lumora::forceTerminated(intelligent.pictureName);
        return true;
    }
    case Behaviour:
        std::memcpy(&behaviour, record, sizeof behaviour);
        lumora::forceTerminated(behaviour.timeText);
        lumora::forceTerminated(behaviour.pictureName);
        // A behaviour record holds one rectangle in the struct itself; placing it in `rects` lets
        // readers treat it like an intelligent record's.
        rects.assign(1, behaviour.rect);
        return true;
    case Compare: {
        std::memcpy(&compare, record, sizeof compare);
        if (compare.blockCount < 0 || (compare.blockCount > 0 && !compare.block)
            || !copyItems(hits, compare.hitCount, compare.hits))
            return false;
        if (compare.blockCount > 0)
            block.assign(compare.block, compare.block + kCompareBlockSize);
        compare.hitCount = int32_t(hits.size());
        compare.block = nullptr;
        compare.hits = nullptr;
        lumora::forceTerminated(compare.timeText);
        return true;
    }
    default:
        return false;
    }
}

int32_t AlarmRecordCopy::EventCode() const
{
    switch (shape) {
    case Intelligent: return intelligent.eventCode;
    case Behaviour: return behaviour.eventCode;
    case Compare: return compare.eventCode;
    default: return 0;
    }
}

// The shape picks which of the three records is changed. With shape None the call does nothing.
void AlarmRecordCopy::SetEventCode(int32_t code)
{
    switch (shape) {
    case Intelligent: intelligent.eventCode = code; break;
    case Behaviour: behaviour.eventCode = code; break;
    case Compare: compare.eventCode = code; break;
    default: break;
    }
}

int32_t AlarmRecordCopy::Channel() const
{
    switch (shape) {
    case Intelligent: return intelligent.channel;
    case Behaviour: return behaviour.channel;
    case Compare: return compare.channel;
    default: return 0;
    }
}

void AlarmRecordCopy::SetChannel(int32_t channel)
{
    switch (shape) {
    case Intelligent: intelligent.channel = channel; break;
    case Behaviour: behaviour.channel = channel; break;
    case Compare: compare.channel = channel; break;
    default: break;
    }
}

QByteArray AlarmRecordCopy::TimeText() const
{
    switch (shape) {
    case Intelligent: return QByteArray(intelligent.timeText);
    case Behaviour: return QByteArray(behaviour.timeText);
    case Compare: return QByteArray(compare.timeText);
    default: return QByteArray();
    }
}

QByteArray AlarmRecordCopy::PictureName() const
{
    switch (shape) {
    case Intelligent: return QByteArray(intelligent.pictureName);
    case Behaviour: return QByteArray(behaviour.pictureName);
    default: return QByteArray();
    }
}

// Compare records have a shape but no alarm type, so they give 0 just like codes without a record.
int AlarmTypeOf(int code, int32_t eventCode)
{
    switch (AlarmRecordCopy::ShapeOf(code)) {
    case AlarmRecordCopy::Intelligent:
        return intelligentType(code, eventCode);
    case AlarmRecordCopy::Behaviour:
        return code == DEVICE_ALARM_BEHAVIOUR ? behaviourType(eventCode)
                                              : behaviour2Type(eventCode);
    default:
        return 0;
    }
}

CAlarmChannel::CAlarmChannel(CoreEngine &engine, int channel, const char *deviceId,
                             int vendorKind, int countA, int countB)
    : CChannel(CHANNEL_KIND_ALARM, channel, deviceId, 0, vendorKind),
      m_engine(engine),
      m_countA(countA),
      m_countB(countB)
{
    // Started last, when the counts are set and the lists and mutexes exist, because the worker
    // may begin a pass at once.
    StartWorker();
}

// The order matters. The worker ends first, so no pass touches the lists or the player while they
// are taken down; then the video stops, which still needs the store; only then is the channel's
// reference to the store given back. That happens outside the lock, so nothing the release sets
// off can wait for m_storeMutex.
CAlarmChannel::~CAlarmChannel()
{
    StopWorker();
    StopAlarmVideo();
    CStorageWriteRead *store = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_storeMutex);
        std::swap(store, m_store);
    }
    if (store)
        store->Release();
    std::lock_guard<std::mutex> lock(m_historyMutex);
    for (const auto &entry : m_history)
        delete[] entry.second;
    m_history.clear();
}

// Accepts changes only: a first state 1 returns 0 and a second one returns -1 until a state 2 has
// cleared the flag. States above 2 return 0 and leave the flag alone, so callers can pass them
// through.
int CAlarmChannel::SetAlarmState(int type, int state)
{
    std::lock_guard<std::mutex> lock(m_flagMutex);
    int *flag = nullptr;
    switch (type) {
    case 2: flag = &m_videoLoss; break;
    case 3: flag = &m_motion; break;
    case 4: flag = &m_videoBlock; break;
    case 5: flag = &m_alarmOutput; break;
    default: return -1;
    }
    if (state <= 0)
        return -1;
    if (state == 1) {
        if (*flag)
            return -1;
        *flag = 1;
    } else if (state == 2) {
        if (!*flag)
            return -1;
        *flag = 0;
    }
    return 0;
}

void CAlarmChannel::AddPendingAlarm(const PendingAlarmPtr &alarm)
{
    if (!alarm)
        return;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        m_pending.append(alarm);
    }
    // The worker may be sleeping towards a later time or without one, so it has to work out its
    // next pass again with this alarm's deadline.
    WakeWorker();
}

// Taking the alarm out of the pending list is what keeps the worker from also reporting it as
// timed out. The caller and the handled list then share the alarm, so arrays an event points to
// outlive the caller's pointer. The two mutexes are taken one after the other, not together, which
// leaves no lock order to keep. An unknown key gives null.
PendingAlarmPtr CAlarmChannel::TakePendingAlarm(int key)
{
    PendingAlarmPtr found;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        for (int i = 0; i < m_pending.size(); ++i) {
            if (m_pending.at(i)->key == key) {
                found = m_pending.takeAt(i);
                break;
            }
        }
    }
    if (!found)
        return found;
    // Marked before it joins the handled list, so the clean-up counts its ten seconds from now.
    {
        std::lock_guard<std::mutex> lock(m_handledMutex);
        found->handled = 1;
        found->time = now();
        m_handled.append(found);
    }
    WakeWorker();
    return found;
}

QByteArray CAlarmChannel::PendingPictureName(int key) const
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    for (const PendingAlarmPtr &alarm : m_pending) {
        if (alarm->key == key)
            return alarm->record.PictureName();
    }
    return QByteArray();
}

// Builds a new alarm from the record and leaves the given one untouched. The old hits are not
// copied and the count is set to 0, since IdentifyOne fills in the hit it finds. The picture bytes
// are copied, so the caller may free its buffer on return. A length of 0 or less still queues the
// entry, with an empty picture.
int CAlarmChannel::QueueIdentify(const AlarmRecordCopy *record, int deviceNumber,
                                 const char *picture, int length, const char *path)
{
    if (!record || record->shape != AlarmRecordCopy::Intelligent || !picture)
        return -1;
    auto entry = std::make_shared<PendingAlarm>();
    entry->deviceNumber = deviceNumber;
    entry->channel = record->Channel();
    entry->key = record->intelligent.alarmKey;
    entry->code = DEVICE_ALARM_FACE_CAPTURE;
    entry->time = now();
    char pathCopy[512];
    lumora::copyText(pathCopy, path);
    entry->picturePath = QByteArray(pathCopy);
    entry->record.shape = AlarmRecordCopy::Intelligent;
    entry->record.intelligent = record->intelligent;
    entry->record.intelligent.eventCode = kIdentifiedEventCode;
    entry->record.intelligent.hitCount = 0;
    entry->record.rects = record->rects;
    entry->record.faces = record->faces;
    if (length > 0) {
        entry->picture = QByteArray(picture, length);
        entry->pictureLength = length;
    }
    {
        std::lock_guard<std::mutex> lock(m_identifyMutex);
        m_identify.append(entry);
    }
    WakeWorker();
    return 0;
}

// The channel takes over the array, which must come from new[] because it is freed with delete[].
// Several arrays may be kept under one key.
void CAlarmChannel::CacheHistory(int key, QueryAlamrResult *array)
{
    if (!array)
        return;
    std::lock_guard<std::mutex> lock(m_historyMutex);
    m_history.append(qMakePair(key, array));
}

// Frees all arrays of the key; an unknown key is no error. The walk goes backwards so that takeAt
// does not shift entries still to be looked at, and the deleting is done after the lock is
// released.
int CAlarmChannel::ReleaseHistory(int key)
{
    QList<QueryAlamrResult *> freed;
    {
        std::lock_guard<std::mutex> lock(m_historyMutex);
        for (int i = m_history.size() - 1; i >= 0; --i) {
            if (m_history.at(i).first == key)
                freed << m_history.takeAt(i).second;
        }
    }
    for (QueryAlamrResult *array : freed)
        delete[] array;
    return 0;
}

int CAlarmChannel::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    return m_pending.size();
}

int CAlarmChannel::HandledCount() const
{
    std::lock_guard<std::mutex> lock(m_handledMutex);
    return m_handled.size();
}

int CAlarmChannel::IdentifyCount() const
{
    std::lock_guard<std::mutex> lock(m_identifyMutex);
    return m_identify.size();
}

int CAlarmChannel::HistoryCount() const
{
    std::lock_guard<std::mutex> lock(m_historyMutex);
    return m_history.size();
}

// Handles at most one alarm of each list per pass, which keeps a pass short when many fall due
// together. Those left over keep their passed deadlines, so NextPass asks for another pass for
// them. All steps share one reading of the clock.
void CAlarmChannel::running()
{
    const int64_t seconds = now();
    TimeOutOnePending(seconds);
    FreeOneHandled(seconds);
    IdentifyOne(seconds);
    ReportPlayedTime();
}

lumora::Due CAlarmChannel::NextPass() const
{
    {
        std::lock_guard<std::mutex> lock(m_identifyMutex);
        if (!m_identify.isEmpty())
            return lumora::Due::now();
    }
    // The played time is looked at when the player tells of a shown picture.
    lumora::Due due = lumora::Due::never();
    {
        // The same test as in TakePlayer: without a player, or once the engine's media player is
        // gone, ReportPlayedTime does nothing and the worker need not wake for it.
        std::lock_guard<std::mutex> lock(m_playMutex);
        if (m_player && m_engine.Player())
            due = m_player->NextLook();
    }
    // Each times out in the first second more than its life after its time.
    {
        // An alarm of second 1000 is not yet over at 1015, because the difference must be above
        // 15. It is at 1016, which is 1000 + 15 + 1; waking a second earlier would find nothing to
        // do.
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        for (const PendingAlarmPtr &alarm : m_pending)
            due = due.earliest(
                lumora::Due::atWallSecond(alarm->time + kPendingTimeoutSeconds + 1));
    }
    std::lock_guard<std::mutex> lock(m_handledMutex);
    for (const PendingAlarmPtr &alarm : m_handled)
        due = due.earliest(lumora::Due::atWallSecond(alarm->time + kHandledLifeSeconds + 1));
    return due;
}

// Reports an alarm without its picture. The alarm leaves the pending list under the lock before
// the event is built, so TakePendingAlarm can no longer return it and it is not reported twice.
void CAlarmChannel::TimeOutOnePending(int64_t seconds)
{
    PendingAlarmPtr alarm;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        for (int i = 0; i < m_pending.size(); ++i) {
            if (seconds - m_pending.at(i)->time > kPendingTimeoutSeconds) {
                alarm = m_pending.takeAt(i);
                break;
            }
        }
    }
    if (!alarm)
        return;
    // A record without a shape has nothing to report, but the alarm still goes to the handled list
    // and is freed from there.
    if (alarm->record.shape != AlarmRecordCopy::None) {
        const int32_t eventCode = alarm->record.EventCode();
        IntelAlarmEvent event;
        event.type = reportsOnTimeout(alarm->code) ? AlarmTypeOf(alarm->code, eventCode) : 0;
        if (eventCode == kFaceKnownEventCode && !alarm->record.hits.empty()) {
            // The event points into eventHits, not into a local copy, so the hits must be stored
            // in the alarm before the arrays are attached.
            alarm->eventHits = alarm->record.hits;
            event.count = int(alarm->eventHits.size());
            AttachEventArrays(*alarm, event);
        }
        event.channel = alarm->channel;
        event.key = alarm->key;
        event.deviceText = QByteArray(DeviceId());
        if (reportsOnTimeout(alarm->code))
            event.timeText = alarm->record.TimeText();
        PostIntelAlarm(m_engine, event);
    }
    // The time is set anew, so the ten seconds of the handled list count from the report and not
    // from the alarm's arrival. Until it is appended, the local pointer keeps the alarm alive.
    std::lock_guard<std::mutex> lock(m_handledMutex);
    alarm->handled = 1;
    alarm->time = seconds;
    m_handled.append(alarm);
}

void CAlarmChannel::FreeOneHandled(int64_t seconds)
{
    // Declared before the lock, so it is destroyed after it: the alarm and its arrays are freed
    // once the mutex is open again.
    PendingAlarmPtr freed;
    std::lock_guard<std::mutex> lock(m_handledMutex);
    for (int i = 0; i < m_handled.size(); ++i) {
        if (seconds - m_handled.at(i)->time > kHandledLifeSeconds) {
            freed = m_handled.takeAt(i);
            break;
        }
    }
}

// Asks the face server about the oldest waiting capture. The entry is taken out first and the
// request runs without a lock, so QueueIdentify is not held up while the server answers. Without a
// bridge the result is -1 and the entry is treated like one without a hit.
void CAlarmChannel::IdentifyOne(int64_t seconds)
{
    PendingAlarmPtr entry;
    {
        std::lock_guard<std::mutex> lock(m_identifyMutex);
        if (m_identify.isEmpty())
            return;
        entry = m_identify.takeFirst();
    }
    char library[64] = {};
    int session = 0;
    GetFaceBinding(library, &session);
    FaceTargetInfo hit;
    // Zeroed so that a call that succeeds without writing a hit leaves nRate at 0 and fails the
    // test below.
    std::memset(&hit, 0, sizeof hit);
    INetBridge *bridge = m_engine.Bridge();
    const int result = bridge ? bridge->RecognizeFace(session, kRecognizeFromMemory, nullptr,
                                                      entry->picture.constData(),
                                                      entry->pictureLength, library, nullptr,
                                                      kIdentifyThreshold, &hit)
                              : -1;
    if (result == 0 && hit.nRate > 0) {
        entry->record.hits.assign(1, hit);
        entry->record.intelligent.hitCount = 1;
        IntelAlarmEvent event;
        event.type = kIdentifiedEventCode;
        event.count = 1;
        // The event's arrays are filled before AttachEventArrays links them. They stay in the
        // entry, which the handled list keeps after this method returns.
        entry->eventRects = entry->record.rects;
        entry->eventFaces = entry->record.faces;
        entry->eventHits = entry->record.hits;
        AttachEventArrays(*entry, event);
        event.channel = entry->channel;
        event.key = entry->key;
        event.pictureLength = entry->pictureLength;
        event.deviceText = QByteArray::number(entry->deviceNumber);
        event.timeText = entry->record.TimeText();
        event.picturePath = entry->picturePath;
        PostIntelAlarm(m_engine, event);
    }
    // The picture is no longer needed and may be large, so it goes now; the entry with its arrays
    // stays for the handled time. Captures without a hit take the same way.
    entry->picturePath.clear();
    entry->picture.clear();
    std::lock_guard<std::mutex> lock(m_handledMutex);
    entry->handled = 1;
    entry->time = seconds;
    m_handled.append(entry);
}

// The worker ends before the store is waited for. The wait runs on an own reference and without
// m_storeMutex, because the player's shown listener takes that mutex and would otherwise be
// blocked for the whole wait.
void CAlarmChannel::StopAndWait()
{
    StopWorker();
    CStorageWriteRead *store = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_storeMutex);
        if (m_store) {
            store = m_store;
            store->AddRef();
        }
    }
    Ref<CStorageWriteRead> held(store);
    if (held)
        held->StopAndWait();
}

CMPlay *CAlarmChannel::TakePlayer() const
{
    std::lock_guard<std::mutex> lock(m_playMutex);
    // Once the engine has shut its media player down, a port has nothing left to ask.
    if (!m_player || !m_engine.Player())
        return nullptr;
    // The reference is added under the lock, so StopAlarmVideo cannot give up the last one between
    // the check and the caller's use.
    m_player->AddRef();
    return m_player;
}

// Tells the window's owner how far the video has played, only when the time has grown: readings of
// 5, 5 and 6 send 5 and 6.
void CAlarmChannel::ReportPlayedTime()
{
    Ref<CMPlay> player(TakePlayer());
    if (!player)
        return;
    const int64_t played = player->GetPlayTime();
    int window = 0;
    {
        // The player was asked without the lock, so the video may have been stopped or given
        // another player since. The comparison with m_player drops such a late reading.
        std::lock_guard<std::mutex> lock(m_playMutex);
        if (played <= 0 || played <= m_lastPlayedTime || player.get() != m_player)
            return;
        m_lastPlayedTime = played;
        window = m_window;
    }
    EngineMessage event{};
    CoreEngine::MakeReply(event, LOT_PlayBack_Progress, 0, 1, ENGINE_MODULE_APPLICATION,
                          ENGINE_MODULE_PLAYBACK, 0);
    event.proto.param1 = window;
    event.proto.param2 = int32_t(played & 0xffffffff);
    m_engine.SendReply(event);
}

// The store has read the range to its end (the end mark): the window's owner hears it as
// a playback's end, once, unless the video was stopped meanwhile.
void CAlarmChannel::RaiseAlarmVideoEnd()
{
    int window = 0;
    {
        std::lock_guard<std::mutex> lock(m_playMutex);
        if (m_playState == 0 || !m_player)
            return;
        window = m_window;
    }
    // Sent after the lock is released, with the 100 that sets an end apart from the 1 of a
    // progress message. No played time is filled in.
    EngineMessage event{};
    CoreEngine::MakeReply(event, LOT_PlayBack_Progress, 0, 100, ENGINE_MODULE_APPLICATION,
                          ENGINE_MODULE_PLAYBACK, 0);
    event.proto.param1 = window;
    m_engine.SendReply(event);
}

int CAlarmChannel::PlayState() const
{
    std::lock_guard<std::mutex> lock(m_playMutex);
    return m_playState;
}

int CAlarmChannel::Window() const
{
    std::lock_guard<std::mutex> lock(m_playMutex);
    return m_window;
}

// Passes one piece of device data to the store, which is made here if need be. Without a directory
// for alarm video nothing is written and the result is -1.
int CAlarmChannel::StoreAlarmData(const char *address, int port, int flush,
                                  const char *timeText, const char *data, int length)
{
    Ref<CStorageWriteRead> store(TakeStore());
    if (!store)
        return -1;
    int values[6];
    lumora::LocalDateTime fields;
    // 0 stands for no usable time: it is passed on when the text cannot be read or names no valid
    // local time, and the data is still written.
    int64_t seconds = 0;
    if (ReadTimeText(timeText, values)) {
        fields = {values[0], values[1], values[2], values[3], values[4], values[5]};
        if (!lumora::fromLocalDateTime(fields, seconds))
            seconds = 0;
    }
    if (address && port > 0)
        store->SetDeviceInfo(address, port, Channel());
    const QByteArray root = m_engine.AlarmVideoDir();
    if (root.isEmpty())
        return -1;
    store->SetRootDir(root.constData());
    return store->WriteVideoData(flush, seconds, data, length);
}

// Sets up the way from store to player before any frame moves: player port, window and state, open
// stream, store settings, then the read. A range and the engine's media player are required. A
// running video is not refused; its stream is closed and its port used again for the new range.
int CAlarmChannel::StartAlarmVideo(const char *address, int port,
                                   AlarmVideoReadCallback callback, int window,
                                   const RecordAttribute *range)
{
    if (!range || !m_engine.Player())
        return -1;
    Ref<CStorageWriteRead> store(TakeStore());
    if (!store)
        return -1;
    Ref<CMPlay> player(TakePlayer());
    if (player) {
        player->CloseStream();
    } else {
        auto *created = new CMPlay(&m_engine, VendorKind());
        // Two references are needed: this one belongs to the local `player`, the one added further
        // down to m_player. StopAlarmVideo gives back only the second.
        created->AddRef();
        // A shown picture is a new played time, and room for the frame the store holds.
        created->SetShownListener([this] {
            WakeWorker();
            std::lock_guard<std::mutex> lock(m_storeMutex);
            if (m_store)
                m_store->WakeRead();
        });
        player.reset(created);
        {
            std::lock_guard<std::mutex> lock(m_playMutex);
            created->AddRef();
            m_player = created;
        }
        // Its played time is reported from the next pass on.
        WakeWorker();
    }
    qDebug().noquote() << "----CAlarmChannel::StartAlarmVideo----" << address << port
                       << Channel() << window << range->startTime << range->stopTime;
    {
        // The last played time goes back to 0, since a new range may begin before the point the
        // old one had reached and its progress would otherwise be held back.
        std::lock_guard<std::mutex> lock(m_playMutex);
        m_window = window;
        m_playState = 1;
        m_lastPlayedTime = 0;
    }
    if (player->OpenStream(window, kAlarmVideoStreamMode, kPlayerBufferBytes,
                           kAlarmVideoStreamFlag)
        != 0) {
        // The local reference goes first, then StopAlarmVideo drops the member's and clears window
        // and state, so a failed start leaves the channel stopped.
        player.reset();
        StopAlarmVideo();
        return -1;
    }
    if (address && port > 0)
        store->SetDeviceInfo(address, port, Channel());
    // Notice and callback must be in place before StartRead, whose first frame may need them at
    // once.
    store->SetConsumerNotice(player->ShownNotice());
    store->SetReadCallback(callback, &m_engine);
    const QByteArray root = m_engine.AlarmVideoDir();
    return store->StartRead(range->startTime, range->stopTime, root.constData());
}

CStorageWriteRead *CAlarmChannel::TakeStore()
{
    std::lock_guard<std::mutex> lock(m_storeMutex);
    if (!m_store) {
        m_store = new (std::nothrow) CStorageWriteRead;
        if (!m_store)
            return nullptr;
        // This reference is the channel's own and lasts until the destructor; the next one is the
        // caller's, added on every call. A failed allocation gives null and is tried again on the
        // next call.
        m_store->AddRef();
    }
    m_store->AddRef();
    return m_store;
}

// Ends the reading first, so the store is told to stop before the stream it feeds is closed. The
// members are cleared under the lock and the player is closed outside it. Calling this with
// nothing playing does no harm.
int CAlarmChannel::StopAlarmVideo()
{
    {
        std::lock_guard<std::mutex> lock(m_storeMutex);
        if (m_store)
            m_store->StopRead();
    }
    CMPlay *player = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_playMutex);
        player = m_player;
        m_player = nullptr;
        m_playState = 0;
        m_window = 0;
        m_lastPlayedTime = 0;
    }
    if (player) {
        // The listener holds a bare `this`, and another holder of a reference may keep the player
        // longer than the channel lives, so it is taken off before the release.
        player->SetShownListener(nullptr);
        if (m_engine.Player())
            player->CloseStream();
        player->Release();
    }
    return 0;
}

// `pause` goes both ways: above 0 asks for a pause, otherwise for play, and it comes back as the
// state, 0 stopped, 1 playing or 2 paused. Without a player the wish is ignored and the state is
// still returned.
int CAlarmChannel::PauseAlarmVideo(int *pause)
{
    if (!pause)
        return -1;
    // Fetched before the lock below, because TakePlayer locks the same mutex, which cannot be
    // locked twice by one thread.
    Ref<CMPlay> player(TakePlayer());
    std::lock_guard<std::mutex> lock(m_playMutex);
    if (player) {
        const bool paused = *pause > 0;
        player->Pause(paused ? 1 : 0);
        m_playState = paused ? 2 : 1;
    }
    *pause = m_playState;
    return 0;
}

// Receives what the store has read. Missing data or a length of 0 or less is the end mark. When
// the player does not take a frame the result is 1, so the store offers it again; without a player
// it is 0, which lets the frame go instead of having it offered over and over.
int CAlarmChannel::InputAlarmVideoData(int64_t, const char *data, int length)
{
    if (!data || length <= 0) {
        RaiseAlarmVideoEnd();
        return 0;
    }
    Ref<CMPlay> player(TakePlayer());
    if (!player)
        return 0;
    const int result = player->InputData(data, length, 0);
    qDebug().noquote() << "-----CAlarmChannel::InputAlarmVideoData------" << Window() << result;
    return result == 0 ? 0 : 1;
}

// Finds the channel anew for each frame by address, port and number, so a device or channel that
// has gone in the meantime gives -1. The references keep both alive during the call. Empty data is
// let through, as it is the end mark.
int ReadAlarmVideoData(const char *address, int port, int channel, uint32_t timeLow,
                       int32_t timeHigh, const char *data, int length, void *user)
{
    auto *engine = static_cast<CoreEngine *>(user);
    if (!address || port <= 0 || !engine)
        return -1;
    // The low half is unsigned, so it widens without a sign and cannot disturb the high half: low
    // 5 and high 1 give 4294967301.
    const int64_t time = int64_t(timeLow) | (int64_t(timeHigh) << 32);
    qDebug().noquote() << "-----__stdcall ReadAlarmVideoData------" << address << port << channel
                       << time << length;
    Ref<CDevice> device(engine->DataCenter()->FindDeviceByAddress(address, port));
    if (!device)
        return -1;
    Ref<CChannel> alarm(device->AlarmChannels().Find(ChannelMatch::ByChannel(channel)));
    if (!alarm)
        return -1;
    // The cast relies on the device's alarm list holding CAlarmChannel objects only.
    return static_cast<CAlarmChannel &>(*alarm).InputAlarmVideoData(time, data, length);
}

} // namespace engine
