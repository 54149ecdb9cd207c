/*
 * Turns what the transport reports about devices into engine events and carries out the alarm
 * requests other modules send. An intelligent alarm takes two calls: OnDeviceAlarm parks the
 * record on its alarm channel under a key, and a later picture call with the same key takes it
 * back, writes the file and posts the event. The record has to come first, since a picture that
 * finds nothing waiting is stored but not reported. Plain state changes go through OnDeviceEvent
 * and are posted at once. Requests enter through HandleMessage, and those needing an existing
 * channel share one find, work and reply path. Per-channel state lives in CAlarmChannel objects,
 * which are held by reference while in use.
 */
#include "CAlarmProcessor.h"

#include "AlarmEvents.h"
#include "CAlarmChannel.h"
#include "CDataCenter.h"
#include "CEncodeDevice.h"
#include "CStorageWriteRead.h"
#include "CoreEngine.h"
#include "FaceServerRecords.h"
#include "IFaceCameraFinder.h"
#include "INetBridge.h"
#include "NetBridgeAlarms.h"
#include "NetBridgeEvents.h"
#include "PathComponent.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

namespace engine {

namespace {

// Device alarm types the alarm channel keeps an on/off flag for, and the others 801 names.
constexpr int kTypeVideoLoss = 2;
constexpr int kTypeMotion = 3;
constexpr int kTypeVideoBlock = 4;
constexpr int kTypeOutAlarm = 5;
constexpr int kTypeDeviceOffline = 22;
constexpr int kTypeSessionClosed = 23;
constexpr int kTypeSessionOpened = 24;
constexpr int kTypeFaceServerDevice = 25;
// The one state that may create an alarm channel in OnDeviceEvent; with any other state the
// channel has to exist already.
constexpr int kStateStarted = 1;

// 805: one page of the compare log, at most as many entries as the result buffer holds.
constexpr int kHistoryRecords = 50;
// Each query asks for this page alone, so a caller gets at most kHistoryRecords entries however
// many match.
constexpr int kHistoryPage = 1;
constexpr int kHistoryFaceServerKind = 2;
constexpr int kFaceKnownType = 153;
constexpr int32_t kFaceKnownKind = 202;

// Same name, same second: tries at a unique file name before the picture is given up.
constexpr int kMaxPictureSuffix = 1000;

// Picks the record layout as well as the path: a picture record starts with channel and key, while
// the other records have those two in their third and fourth words.
bool isPictureCode(int code)
{
    return code == DEVICE_ALARM_PICTURE || code == 24 || code == DEVICE_ALARM_FACE_PUSH_PICTURE;
}

// For these codes the handle passed in is a session, not a login handle. Code 24 is in this range
// and is a picture code too, so its device is looked up by session and its record is then handled
// as a picture.
bool isSessionCode(int code)
{
    return code >= 21 && code <= 24;
}

// For these codes the handle is not used to find the device; the source text inside the record
// names it instead.
bool isFacePushCode(int code)
{
    return code == DEVICE_ALARM_FACE_PUSH || code == DEVICE_ALARM_FACE_PUSH_PICTURE;
}

// Gives the event number to use when the alarm came from an alarm input and not a video channel.
// Four numbers change, each for its own shape or code: 65 becomes 66 for an intelligent record but
// stays 65 for a compare record. Anything else passes through unchanged.
int renumberedInputEvent(AlarmRecordCopy::Shape shape, int code, int32_t eventCode)
{
    if (shape == AlarmRecordCopy::Intelligent && eventCode == 65)
        return 66;
    if (code == DEVICE_ALARM_BEHAVIOUR && eventCode == 118)
        return 119;
    if (code == DEVICE_ALARM_BEHAVIOUR2 && eventCode == 426)
        return 432;
    if (shape == AlarmRecordCopy::Compare && eventCode == 303)
        return 304;
    return eventCode;
}

} // namespace

CAlarmProcessor::CAlarmProcessor(CoreEngine &engine) : CEngineModule(engine, ENGINE_MODULE_ALARM)
{
}

CAlarmChannel *CAlarmProcessor::FindOrCreateChannel(CDevice &device, int channel)
{
    if (channel < 0)
        return nullptr;
    // Held across both the search and the append. If it were released between them, two transport
    // threads could each miss the channel and each add one.
    std::lock_guard<std::mutex> lock(m_createMutex);
    if (CChannel *found = device.AlarmChannels().Find(ChannelMatch::ByChannel(channel)))
        return static_cast<CAlarmChannel *>(found);
    const DeviceFields fields = device.Fields();
    auto *created = new (std::nothrow)
        CAlarmChannel(Engine(), channel, fields.deviceId, fields.vendorKind, fields.countA,
                      fields.countB);
    if (!created)
        return nullptr;
    // The list takes the reference the object was created with, and AddRef adds a second one for
    // the caller. Callers put the result straight into a Ref, which gives that second one back.
    device.AlarmChannels().Append(created);
    created->AddRef();
    return created;
}

// Goes from a face server's device id to the camera's address and port, then to the device
// registered under them. Null when there is no finder, the id is empty, the finder reports
// anything but 0, or the address or port is unusable. A device found comes with a reference that
// the callers hand to a Ref.
CDevice *CAlarmProcessor::FindDeviceOfFaceServer(const char *serverDeviceId) const
{
    IFaceCameraFinder *finder = Engine().FaceCameraFinder();
    if (!finder || !serverDeviceId || !*serverDeviceId)
        return nullptr;
    char address[256] = {};
    int port = 0, stream = 0, channel = 0;
    if (finder->FindCameraOfServerDevice(serverDeviceId, address, &port, &stream, &channel) != 0)
        return nullptr;
    address[sizeof address - 1] = '\0';
    if (!address[0] || port <= 0)
        return nullptr;
    return Engine().DataCenter()->FindDeviceByAddress(address, port);
}

// Posts one 801 event, stamped with the local time of posting and not a time from the device.
// param1 carries the channel number for ordinary alarms, but the device number for face server
// devices, whose deviceId text is left empty.
void CAlarmProcessor::PostDeviceAlarm(int type, int state, int param1, int extra,
                                      const char *deviceId)
{
    EngineMessage event{};
    CoreEngine::MakeReply(event, LOT_Alarm_DeviceAlarm, 0, type, ENGINE_MODULE_APPLICATION,
                          ENGINE_MODULE_ALARM, 0);
    event.proto.count = state;
    event.proto.param1 = param1;
    event.proto.param2 = extra;
    lumora::copyText(event.proto.text1, 64, deviceId);
    lumora::copyText(event.proto.text2, LocalTimeText().constData());
    Engine().SendReply(event);
}

void CAlarmProcessor::OnDeviceEvent(int kind, int, int, void *data, int64_t length)
{
    // A longer record is accepted and only its known front part is read; a shorter one would make
    // the copy below run past the end.
    if (kind != DEVICE_EVENT_ALARM || !data || length < int64_t(sizeof(DeviceStateEvent)))
        return;
    DeviceStateEvent record;
    std::memcpy(&record, data, sizeof record);
    lumora::forceTerminated(record.text);
    const int handle = record.word0;
    const int channelNumber = record.word1;
    const int type = record.value;
    const int state = record.state;
    CDataCenter *center = Engine().DataCenter();

    // Session opened and face server types are dealt with before the channel logic, because
    // neither needs a channel and each finds its device by text instead of by handle.
    if (type == kTypeSessionOpened) {
        Ref<CDevice> device(center->FindDeviceByIdentity(record.text));
        if (device)
            device->SetSession(handle);
        return;
    }
    if (type == kTypeFaceServerDevice) {
        // A dropped push socket names no camera; the program hears of it with device 0.
        Ref<CDevice> device(FindDeviceOfFaceServer(record.text));
        const int number = device ? std::atoi(device->Fields().deviceId) : 0;
        PostDeviceAlarm(type, state, number, record.reserved, "");
        return;
    }
    // word0 means two things: a session handle when a session closes, a login handle for every
    // other type that gets this far.
    Ref<CDevice> device(type == kTypeSessionClosed ? center->FindDeviceBySession(handle)
                                                   : center->FindDeviceByLoginHandle(handle));
    if (!device || channelNumber < 0)
        return;
    Ref<CChannel> channel(device->AlarmChannels().Find(ChannelMatch::ByChannel(channelNumber)));
    if (!channel) {
        // An end of an alarm never seen begun leaves no trace.
        if (state != kStateStarted)
            return;
        channel.reset(FindOrCreateChannel(*device, channelNumber));
        if (!channel)
            return;
    }
    auto &alarmChannel = static_cast<CAlarmChannel &>(*channel);
    switch (type) {
    case kTypeVideoLoss:
    case kTypeMotion:
    case kTypeVideoBlock:
    case kTypeOutAlarm:
        // A nonzero answer from the channel suppresses the event, so 801 is posted for these four
        // types only when the channel accepts the new state.
        if (alarmChannel.SetAlarmState(type, state) != 0)
            return;
        break;
    case kTypeDeviceOffline:
        device->MarkOffline();
        break;
    case kTypeSessionClosed:
        // Clears the stored session and returns, so a closed session posts no 801, unlike a device
        // going offline.
        device->SetSession(0);
        return;
    default:
        break;
    }
    PostDeviceAlarm(type, state, channelNumber, record.reserved, device->Fields().deviceId);
}

// Checks a raw record, finds its device and channel, then either handles a picture at once or
// parks a copy until its picture comes. It posts nothing itself. Unknown codes, short records,
// negative channels or keys and unknown devices are dropped without a word.
void CAlarmProcessor::OnDeviceAlarm(int code, int handle, void *record, int size)
{
    if (!record || size <= 0)
        return;
    const bool picture = isPictureCode(code);
    const AlarmRecordCopy::Shape shape = AlarmRecordCopy::ShapeOf(code);
    if (!picture && shape == AlarmRecordCopy::None)
        return;
    // The size is checked against the layout the code implies before anything is read, since the
    // casts and copies below rely on the whole structure being there.
    const int needed = picture ? int(sizeof(AlarmPictureRecord)) : AlarmRecordCopy::SizeOf(shape);
    if (size < needed)
        return;

    // Every alarm record begins with family, event code, channel and key.
    int32_t words[4];
    std::memcpy(words, record, sizeof words);
    const int channelNumber = picture ? words[0] : words[2];
    const int key = picture ? words[1] : words[3];
    if (channelNumber < 0 || key < 0)
        return;

    CDataCenter *center = Engine().DataCenter();
    Ref<CDevice> device;
    if (isSessionCode(code)) {
        device.reset(center->FindDeviceBySession(handle));
    } else if (isFacePushCode(code)) {
        char source[64];
        // Copied into a local buffer so it can be terminated without writing into the transport's
        // record.
        std::memcpy(source,
                    picture ? static_cast<const AlarmPictureRecord *>(record)->sourceText
                            : static_cast<const IntelligentAlarmRecord *>(record)->sourceText,
                    sizeof source);
        source[sizeof source - 1] = '\0';
        device.reset(FindDeviceOfFaceServer(source));
    } else {
        device.reset(center->FindDeviceByLoginHandle(handle));
    }
    if (!device)
        return;

    if (picture) {
        Ref<CAlarmChannel> channel(FindOrCreateChannel(*device, channelNumber));
        if (channel)
            OnPicture(*device, *channel, code, record);
        return;
    }

    auto pending = std::make_shared<PendingAlarm>();
    // The record is copied because it must outlast this callback: its picture arrives in a
    // separate call, while the pointer given here is only used during this one.
    if (!pending->record.Take(code, record, size)) {
        qDebug().noquote() << "----CAlarmProcessor::OnDeviceAlarm---- refusing a broken record"
                           << "of code" << code;
        return;
    }
    Ref<CAlarmChannel> channel(FindOrCreateChannel(*device, channelNumber));
    if (!channel)
        return;
    pending->deviceNumber = handle;
    pending->channel = channelNumber;
    pending->key = key;
    pending->code = code;
    pending->time = lumora::clock().wallSeconds();
    // Alarm inputs are counted after the video channels.
    const int countB = device->Fields().countB;
    // With countB at 16, channel 18 is input 2: the record's channel becomes 18 - 16 = 2 and its
    // event code may be renumbered. A compare record still keeps 18 in pending->channel. The
    // CAlarmChannel was looked up with 18 before this, so the picture has to arrive with the
    // unshifted 18 to find the alarm.
    if (countB > 0 && channelNumber >= countB) {
        pending->record.SetEventCode(
            renumberedInputEvent(shape, code, pending->record.EventCode()));
        pending->record.SetChannel(channelNumber - countB);
        if (shape != AlarmRecordCopy::Compare)
            pending->channel = channelNumber - countB;
    }
    channel->AddPendingAlarm(pending);
}

// Pairs a picture with its waiting alarm, saves the file, queues face identification where it
// applies and posts the finished event. The saving does not depend on the pairing, so an unmatched
// alarm picture or a pre-alarm picture still reaches the disk and then ends here.
void CAlarmProcessor::OnPicture(CDevice &device, CAlarmChannel &channel, int code,
                                const void *record)
{
    AlarmPictureRecord picture;
    std::memcpy(&picture, record, sizeof picture);
    lumora::forceTerminated(picture.timeText);
    // Data and length must agree: both present within the limit, or both absent. An empty picture
    // is allowed, so an alarm can still be reported without a file.
    if (picture.length < 0 || picture.length > kMaxAlarmPictureBytes
        || (picture.length > 0 && !picture.data) || (picture.data && picture.length == 0)) {
        qDebug().noquote() << "----CAlarmProcessor::OnDeviceAlarm---- refusing a picture of"
                           << "length" << picture.length << "of code" << code;
        return;
    }
    const char *data = reinterpret_cast<const char *>(picture.data);
    const DeviceFields fields = device.Fields();

    // Only the alarm picture answers a pending alarm; a pre-alarm picture leaves it waiting.
    PendingAlarmPtr pending;
    QByteArray name;
    if (picture.kind == ALARM_PICTURE) {
        // Taking removes the alarm from the channel, so a second alarm picture with the same key
        // finds nothing and posts no second event.
        pending = channel.TakePendingAlarm(picture.alarmKey);
        if (pending)
            name = pending->record.PictureName();
    } else {
        name = channel.PendingPictureName(picture.alarmKey);
    }

    IntelAlarmEvent event;
    const bool reported = pending && pending->record.shape != AlarmRecordCopy::None;
    if (reported) {
        AlarmRecordCopy &copy = pending->record;
        event.type = AlarmTypeOf(pending->code, copy.EventCode());
        if (copy.shape == AlarmRecordCopy::Intelligent) {
            // Rectangles win over faces, and hits are added to either. The count follows the last
            // array filled: 3 faces with 2 hits keep both arrays but set the count to 2.
            if (!copy.rects.empty()) {
                pending->eventRects = copy.rects;
                event.count = int(copy.rects.size());
            } else if (!copy.faces.empty()) {
                pending->eventFaces = copy.faces;
                event.count = int(copy.faces.size());
            }
            if (!copy.hits.empty()) {
                pending->eventHits = copy.hits;
                event.count = int(copy.hits.size());
            }
        } else if (copy.shape == AlarmRecordCopy::Behaviour) {
            // The count stays 1 here however many rectangles there are, because they all describe
            // one behaviour event.
            pending->eventRects = copy.rects;
            event.count = 1;
        }
        // An empty picture leaves the length already stored in the pending alarm as it was.
        if (picture.length > 0)
            pending->pictureLength = picture.length;
    }

    // The file is there before any event names it.
    QByteArray path;
    // An empty path means nothing was written, and the event is still posted with that empty path.
    if (picture.kind == ALARM_PICTURE || picture.kind == ALARM_PICTURE_PRE)
        path = SaveAlarmPicture(picture.kind, picture.timeText, fields.identity1,
                                channel.Channel(), name.constData(), data, picture.length,
                                fields.deviceId);
    if (!reported)
        return;

    char library[64] = {};
    int session = 0;
    // Identification needs a binding on this channel, real picture bytes and a face capture alarm.
    // It comes before the event type check, so a capture whose type maps to 0 is still identified
    // although no event is posted for it.
    if (channel.GetFaceBinding(library, &session) > 0 && data && picture.length > 0
        && pending->code == DEVICE_ALARM_FACE_CAPTURE)
        channel.QueueIdentify(&pending->record, std::atoi(fields.deviceId), data,
                              picture.length, path.constData());
    if (event.type == 0)
        return;
    // Runs once the event arrays in the pending alarm have their final contents. The local pointer
    // keeps that alarm alive until PostIntelAlarm has returned.
    AttachEventArrays(*pending, event);
    event.channel = pending->record.Channel();
    event.key = pending->key;
    event.pictureLength = pending->pictureLength;
    event.deviceText = QByteArray(fields.deviceId);
    event.timeText = pending->record.TimeText();
    event.picturePath = path;
    PostIntelAlarm(Engine(), event);
}

// Builds root/identity/date/channel/, creates the missing folders and writes one .jpg under a name
// not yet taken. Every refusal or failure returns an empty path: no root folder, no data,
// unreadable time, another kind, or a failed write.
QByteArray CAlarmProcessor::SaveAlarmPicture(int kind, const char *timeText,
                                             const char *identityText, int channel,
                                             const char *nameText, const char *data,
                                             int length, const char *deviceId)
{
    QByteArray root = Engine().AlarmPictureDir();
    int t[6];
    if (root.isEmpty() || !data || length <= 0 || channel < 0 || !ReadTimeText(timeText, t)
        || (kind != ALARM_PICTURE && kind != ALARM_PICTURE_PRE))
        return QByteArray();
    if (!root.endsWith('/'))
        root += '/';
    // The identity text comes from the device and turns into a folder name, so it goes through
    // SafePathComponent first, with the device id as the fallback.
    const QByteArray identity = SafePathComponent(QByteArray(identityText), QByteArray(deviceId));
    char folder[512];
    std::snprintf(folder, sizeof folder, "%s%s/%04d%02d%02d/%03d/", root.constData(),
                  identity.constData(), t[0], t[1], t[2], channel);
    if (!QDir().mkpath(QFile::decodeName(folder)))
        return QByteArray();
    char name[256];
    // A picture taken at 07:08:09 on channel 3 goes into folder 003 as 070809_ plus the alarm's
    // name, with pre_ in front for a pre-alarm picture. The whole name is then cleaned as one
    // component, so separators in the alarm's name cannot add folders.
    std::snprintf(name, sizeof name, "%s%02d%02d%02d_%s", kind == ALARM_PICTURE_PRE ? "pre_" : "",
                  t[3], t[4], t[5], nameText ? nameText : "");
    char stem[512];
    std::snprintf(stem, sizeof stem, "%s%s", folder,
                  SafePathComponent(QByteArray(name), QByteArray("_")).constData());
    // Tries stem.jpg, then stem_1.jpg, up to stem_999.jpg. NewOnly makes the open itself fail if
    // the file exists, so two threads saving under the same name cannot overwrite each other.
    for (int suffix = 0; suffix < kMaxPictureSuffix; ++suffix) {
        char path[560];
        if (suffix == 0)
            std::snprintf(path, sizeof path, "%s.jpg", stem);
        else
            std::snprintf(path, sizeof path, "%s_%d.jpg", stem, suffix);
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // An existing file only means the name is taken. Any other open failure, such as
            // missing rights, would repeat for each suffix, so it ends the search.
            if (file.exists())
                continue;
            return QByteArray();
        }
        // The flush belongs to the check: QFile buffers writes, so a full disk may only show
        // there. The partial file is removed so that no broken picture stays behind.
        if (file.write(data, length) != length || !file.flush()) {
            file.close();
            file.remove();
            return QByteArray();
        }
        return QByteArray(path);
    }
    return QByteArray();
}

// Passes one block of alarm video to the store of its channel. Blocks are dropped when the device
// has no local alarm video ability or the channel does not exist; this path never creates a
// channel. A block of length 0 may come without data.
void CAlarmProcessor::OnAlarmData(intptr_t loginHandle, intptr_t, intptr_t channelNumber,
                                  intptr_t timeText, intptr_t flush, intptr_t data,
                                  intptr_t length)
{
    const auto *time = reinterpret_cast<const char *>(timeText);
    if (!time || channelNumber < 0 || length < 0 || length > CStorageWriteRead::kMaxBlockBytes
        || (length > 0 && !data))
        return;
    char timeCopy[64];
    // At most 63 characters are read, so time text without a terminator is cut off there and the
    // copy is always terminated.
    const size_t timeLength = lumora::boundedLength(time, sizeof timeCopy - 1);
    std::memcpy(timeCopy, time, timeLength);
    timeCopy[timeLength] = '\0';
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceByLoginHandle(int(loginHandle)));
    if (!device || device->AlarmVideoLocalAbility() <= 0)
        return;
    Ref<CChannel> channel(
        device->AlarmChannels().Find(ChannelMatch::ByChannel(int(channelNumber))));
    if (!channel)
        return;
    const DeviceFields fields = device->Fields();
    static_cast<CAlarmChannel &>(*channel).StoreAlarmData(
        fields.address, fields.port, int(flush), timeCopy, reinterpret_cast<const char *>(data),
        int(length));
}

// Returns -1 on bad arguments or when the device or its channel is unknown, and leaves *pause
// untouched then. Otherwise the channel writes the new state and its result is handed on.
int CAlarmProcessor::PauseAlarmVideo(const char *deviceId, int channelNumber, int *pause)
{
    if (!deviceId || channelNumber < 0 || !pause)
        return -1;
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(deviceId));
    if (!device)
        return -1;
    Ref<CChannel> channel(device->AlarmChannels().Find(ChannelMatch::ByChannel(channelNumber)));
    if (!channel)
        return -1;
    return static_cast<CAlarmChannel &>(*channel).PauseAlarmVideo(pause);
}

// Splits one play state into two flags: state 1 gives 1 and 0, state 2 gives 0 and 1, any other
// state gives 0 and 0. On -1 neither output is written.
int CAlarmProcessor::GetPlayState(int key, int *playing, int *paused)
{
    if (!playing || !paused)
        return -1;
    Ref<CChannel> channel(Engine().DataCenter()->FindAlarmVideoChannelByKey(key));
    if (!channel)
        return -1;
    const int state = static_cast<CAlarmChannel &>(*channel).PlayState();
    *playing = state == 1 ? 1 : 0;
    *paused = state == 2 ? 1 : 0;
    return 0;
}

// Dispatches by message id. An id not listed returns -1 without sending any reply.
int CAlarmProcessor::HandleMessage(EngineMessage &record)
{
    switch (record.proto.id) {
    case LOT_Alarm_ControlOutput:
        return ControlOutput(record);
    case LOT_Alarm_QueryAlarmHistory:
        return QueryAlarmHistory(record);
    case LOT_Alarm_ReleaseAlarmData:
        return ReleaseAlarmData(record);
    case LOT_Alarm_StartAlarmRecord:
        return StartAlarmRecord(record);
    case LOT_Alarm_StopAlarmRecord:
        return StopAlarmRecord(record);
    default:
        return -1;
    }
}

// Answers only when the device is unknown. The request's result and count fields are passed on to
// the encoder as they came.
int CAlarmProcessor::ControlOutput(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    lumora::forceTerminated(request.text1);
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(request.text1));
    if (!device) {
        return Reply(record, ENGINE_ERR_NOT_FOUND, [&](Korv_Proto_t &reply) {
            reply.count = request.result;
            std::memcpy(reply.text1, request.text1, sizeof reply.text1);
        });
    }
    // A switched output answers nothing; a decoder has none to switch.
    if (device->DeviceClass() == DEVICE_CLASS_ENCODER)
        static_cast<CEncodeDevice &>(*device).ControlOutput(request.result, request.count);
    return 0;
}

// Fetches one page of a channel's history from the bridge, copies it into an array of exact size,
// caches that array on the channel and replies with it. Each exit sends a reply; the failing ones
// carry a null array and 0 records.
int CAlarmProcessor::QueryAlarmHistory(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    lumora::forceTerminated(request.text1);
    lumora::forceTerminated(request.text2);
    // The alarm type sits in the upper 16 bits of result: 0x00990001 gives 0x99, which is 153. The
    // full value still goes into the condition below.
    const int alarmType = (uint32_t(request.result) >> 16) & 0xffff;
    auto reply = [&](int32_t result, QueryAlamrResult *array, int64_t records) {
        return Reply(record, result, [&](Korv_Proto_t &out) {
            out.count = request.count;
            out.rects = array;
            out.param1 = request.param1;
            out.param2 = request.param2;
            out.param3 = alarmType;
            out.param4 = records;
            std::memcpy(out.text1, request.text1, sizeof out.text1);
            std::memcpy(out.text2, request.text2, sizeof out.text2);
        });
    };
    if (request.text1[0] == '\0' || request.count < 0)
        return reply(ENGINE_ERR_INVALID_PARAM, nullptr, 0);
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(request.text1));
    if (!device)
        return reply(ENGINE_ERR_NOT_FOUND, nullptr, 0);
    // The channel is created if needed because the result is cached on it. In this request count
    // holds the channel number, not an amount.
    Ref<CAlarmChannel> channel(FindOrCreateChannel(*device, request.count));
    std::unique_ptr<QueryAlamrResult[]> buffer(new (std::nothrow)
                                                   QueryAlamrResult[kHistoryRecords]());
    if (!channel || !buffer)
        return reply(ENGINE_ERR_NO_MEMORY, nullptr, 0);

    int32_t condition[kHistoryConditionWords];
    BuildHistoryCondition(request.result, request.param1, request.param2, request.text2,
                          kHistoryPage, kHistoryRecords, condition);

    // count stays 0 when there is no bridge or the query brings nothing, and both cases end as
    // ENGINE_ERR_FAILED, so an empty history is reported as a failure.
    uint32_t sequence = Engine().NextRequestSequence();
    int count = 0;
    INetBridge *bridge = Engine().Bridge();
    if (bridge)
        bridge->QueryHistoryAlarm(
            device->Session(), reinterpret_cast<void *>(intptr_t(request.count)),
            kHistoryFaceServerKind, condition[0], condition[1], condition[2], condition[3],
            condition[4], condition[5], condition[6], condition[7], condition[8], condition[9],
            condition[10], condition[11], condition[12], condition[13], condition[14],
            condition[15], &sequence, buffer.get(), &count);
    if (count <= 0)
        return reply(ENGINE_ERR_FAILED, nullptr, 0);
    // The count is the total in the range; the array holds one page of it.
    const int records = std::min(count, kHistoryRecords);
    // A total of 120 gives 50 records and a total of 7 gives 7, so the loop never reads past the
    // page buffer. This array outlives the call, while the buffer is freed on return.
    auto *array = new (std::nothrow) QueryAlamrResult[size_t(records)];
    if (!array)
        return reply(ENGINE_ERR_NO_MEMORY, nullptr, 0);
    const DeviceFields fields = device->Fields();
    for (int i = 0; i < records; ++i) {
        array[i] = buffer[i];
        // Entries get the engine's own device id, so the receiver can match them with its devices,
        // and kind 202 is mapped to the alarm type 153.
        lumora::copyText(array[i].device_id, fields.deviceId);
        if (array[i].alarm_kind == kFaceKnownKind)
            array[i].alarm_kind = kFaceKnownType;
    }
    // The channel gets the array before the reply carries the same pointer out, so it is already
    // on record when a release request for it arrives.
    channel->CacheHistory(alarmType, array);
    return reply(ENGINE_OK, array, records);
}

// Fills both references for the caller, so device and channel stay alive during the work that
// follows. An unknown device leaves channel null, so it gives the same not found error as an
// unknown channel.
int32_t CAlarmProcessor::FindRequestChannel(Korv_Proto_t &request, Ref<CDevice> &device,
                                            Ref<CChannel> &channel) const
{
    lumora::forceTerminated(request.text1);
    if (request.result < 0 || request.text1[0] == '\0')
        return ENGINE_ERR_INVALID_PARAM;
    device.reset(Engine().DataCenter()->FindDeviceById(request.text1));
    if (device)
        channel.reset(device->AlarmChannels().Find(ChannelMatch::ByChannel(request.result)));
    return channel ? ENGINE_OK : ENGINE_ERR_NOT_FOUND;
}

// Copies text1 whole, relying on FindRequestChannel having terminated it. A start request also
// gets text3 back, the bytes its range was read from.
int CAlarmProcessor::ReplyToChannelRequest(const EngineMessage &record, int32_t result)
{
    const Korv_Proto_t &request = record.proto;
    return Reply(record, result, [&](Korv_Proto_t &out) {
        out.count = request.result;
        out.param1 = request.param1;
        std::memcpy(out.text1, request.text1, sizeof out.text1);
        if (request.id == LOT_Alarm_StartAlarmRecord)
            std::memcpy(out.text3, request.text3, sizeof out.text3);
    });
}

// Sends exactly one reply per request: the lookup error, or whatever the work returned. The work
// runs only with both objects found, so it needs no null checks.
int CAlarmProcessor::OnChannelRequest(
    EngineMessage &record, const std::function<int32_t(CDevice &, CAlarmChannel &)> &work)
{
    Ref<CDevice> device;
    Ref<CChannel> channel;
    const int32_t found = FindRequestChannel(record.proto, device, channel);
    if (found != ENGINE_OK)
        return ReplyToChannelRequest(record, found);
    return ReplyToChannelRequest(record, work(*device, static_cast<CAlarmChannel &>(*channel)));
}

// param1 tells the channel which cached history to drop. The answer is ENGINE_OK once the channel
// is found, whether or not anything was cached.
int CAlarmProcessor::ReleaseAlarmData(EngineMessage &record)
{
    return OnChannelRequest(record, [&](CDevice &, CAlarmChannel &channel) {
        channel.ReleaseHistory(record.proto.param1);
        return ENGINE_OK;
    });
}

int CAlarmProcessor::StartAlarmRecord(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    // The id is logged before FindRequestChannel terminates it, hence the bounded length.
    qDebug().noquote() << "----CAlarmProcessor::StartAlarmVideo----"
                       << QByteArray(request.text1, int(lumora::boundedLength(
                                                            request.text1, sizeof request.text1)))
                       << request.result;
    return OnChannelRequest(record, [&](CDevice &device, CAlarmChannel &channel) {
        // One window shows one alarm video at a time.
        const int window = request.param1;
        // Stops whatever this device plays in the window, the requested channel included. The loop
        // ends only when no channel matches the window any more, so it relies on StopAlarmVideo
        // detaching the channel from it. Window 0 skips the step.
        while (window != 0) {
            Ref<CChannel> playing(
                device.AlarmChannels().Find(ChannelMatch::ByPlayerWindow(window)));
            if (!playing)
                break;
            static_cast<CAlarmChannel &>(*playing).StopAlarmVideo();
        }
        RecordAttribute range;
        // The range travels as raw bytes in a text field, which may not be aligned for
        // RecordAttribute, so it is copied out instead of cast.
        std::memcpy(&range, request.text3, sizeof range);
        const DeviceFields fields = device.Fields();
        return channel.StartAlarmVideo(fields.address, fields.port, &ReadAlarmVideoData, window,
                                       &range)
                == 0
            ? ENGINE_OK
            : ENGINE_ERR_FAILED;
    });
}

// Stops the playback of the channel named in the request. It replies ENGINE_OK even if nothing was
// playing, so repeated stops do no harm to the caller.
int CAlarmProcessor::StopAlarmRecord(EngineMessage &record)
{
    return OnChannelRequest(record, [](CDevice &, CAlarmChannel &channel) {
        channel.StopAlarmVideo();
        return ENGINE_OK;
    });
}

} // namespace engine
