/*
 * Keeps the registry of devices and local-file channels, and answers the requests that log devices
 * in, change them, log them out or operate on them. HandleMessage picks a handler, which checks
 * the fields, works on the device where the request names one, and replies. A quiet login that
 * succeeds is answered later instead, when OnDeviceEvent matches the login-state event to a listed
 * device by its login handle; devices are therefore listed before they log in. The look-ups return
 * a device with a reference, which the handlers keep in a Ref, so a device taken off the list
 * lives until its last holder lets go.
 */
#include "CDataCenter.h"

#include "CDecodeDevice.h"
#include "CEncodeDevice.h"
#include "CoreEngine.h"
#include "EngineRecords.h"
#include "INetBridge.h"
#include "NetBridgeEvents.h"
#include "EngineRecords.h"

#include "lumora/TextUtil.h"

#include <QDebug>

#include <cstring>
#include <new>

namespace engine {

namespace {

constexpr size_t TextCapacity = sizeof(Korv_Proto_t::text2);

// `text` holds a non-empty first text and, after its NUL and inside the field, a second
// one: user NUL password in 401/402, key NUL value in 101/102. A first text whose NUL is
// missing inside the field leaves no room for the second.
bool SplitPair(const char (&text)[TextCapacity], const char **first, const char **second)
{
    // The first text may have at most TextCapacity - 2 characters, so that its NUL and one byte of
    // the second still fit. With a first text of 5 characters the second starts at offset 6. The
    // second may be empty, and its own end is not checked here: callers run ForceTextsTerminated
    // beforehand.
    const size_t length = lumora::boundedLength(text, TextCapacity);
    if (length == 0 || length + 1 >= TextCapacity)
        return false;
    *first = text;
    *second = text + length + 1;
    return true;
}

// An address, user NUL password, and an adding mode above 0.
bool ValidLogin(const Korv_Proto_t &request, const char **user, const char **password)
{
    // When the split fails, the two outputs keep what the caller put in them, which is null in
    // Login and Modify.
    return request.text1[0] != '\0' && SplitPair(request.text2, user, password)
        && request.result > 0;
}

// The login record of a 401 or 402 request; passwords go nowhere else.
DeviceLoginInfo LoginRecord(const Korv_Proto_t &request, int vendorKind, int quiet)
{
    const char *user = nullptr;
    const char *password = nullptr;
    // Both callers have already passed ValidLogin on the same text, so the split succeeds and both
    // pointers are set.
    SplitPair(request.text2, &user, &password);
    DeviceLoginInfo login;
    // Clears the whole record first, so a field not set below goes out as zero.
    std::memset(&login, 0, sizeof login);
    lumora::copyText(login.deviceId, request.text3);
    login.reserved = 1;
    login.addingMode = request.result;
    lumora::copyText(login.address, request.text1);
    login.port = request.count;
    lumora::copyText(login.userName, user);
    lumora::copyText(login.password, password);
    login.vendorKind = vendorKind;
    login.quiet = quiet;
    return login;
}

// The request fields a login reply echoes when it answers an error.
void EchoLoginRequest(Korv_Proto_t &reply, const Korv_Proto_t &request)
{
    // text2 is left out of the echo, because it carries the user name and password.
    reply.count = request.count;
    std::memcpy(reply.text1, request.text1, sizeof reply.text1);
    std::memcpy(reply.text3, request.text3, sizeof reply.text3);
}

} // namespace

CDataCenter::CDataCenter(CoreEngine &engine) : CEngineModule(engine, ENGINE_MODULE_DATA_CENTER)
{
}

// The lists are freed without logging the devices out: the program logs every device out
// before it stops the engine.
CDataCenter::~CDataCenter() = default;

CDevice *CDataCenter::CreateDevice(int deviceClass)
{
    // Null means either an unknown class or no memory, so callers test the class themselves to
    // tell the two apart. A caller must also AddRef the new device before it puts it in a Ref.
    if (deviceClass == DEVICE_CLASS_ENCODER)
        return new (std::nothrow) CEncodeDevice(Engine());
    if (deviceClass == DEVICE_CLASS_DECODER)
        return new (std::nothrow) CDecodeDevice(Engine());
    return nullptr;
}

int CDataCenter::ReplyCreateFailure(const EngineMessage &record, int deviceClass)
{
    (void)deviceClass;
    return Reply(record, ENGINE_ERR_NO_MEMORY,
                 [&](Korv_Proto_t &reply) { EchoLoginRequest(reply, record.proto); });
}

int CDataCenter::HandleMessage(EngineMessage &record)
{
    // Match and DeviceOperation each serve several ids and look at the id again to tell them
    // apart. An id outside the switch returns -1 and gets no reply.
    switch (record.proto.id) {
    case LOT_Data_MatchEntry:
    case LOT_Data_ClearMatch:
        return Match(record);
    case LOT_Device_Login:
        return Login(record);
    case LOT_Device_Modify:
        return Modify(record);
    case LOT_Device_Logout:
        return Logout(record);
    case LOT_Device_Reboot:
    case LOT_Device_GetTime:
    case LOT_Device_SyncTime:
        return DeviceOperation(record);
    case LOT_Device_Search:
        return Search(record);
    case LOT_Device_OpenSession:
        return OpenSession(record);
    case LOT_Device_CloseSession:
        return CloseSession(record);
    default:
        return -1;
    }
}

// The layout depends on both the class and the request. param1 and param2 are countA and countB
// for an encoder, countD and 0 for a decoder. A login gives configValue to both classes and countC
// to decoders only; a modify gives these two to encoders only.
void CDataCenter::FillLoginReply(Korv_Proto_t &reply, const DeviceFields &fields, bool modify)
{
    reply.count = fields.port;
    const bool decoder = fields.deviceClass == DEVICE_CLASS_DECODER;
    reply.param1 = decoder ? fields.countD : fields.countA;
    reply.param2 = decoder ? 0 : fields.countB;
    if (!modify) {
        reply.param3 = fields.configValue;
        if (decoder)
            reply.param4 = fields.countC;
    } else if (!decoder) {
        reply.param3 = fields.configValue;
        reply.param4 = fields.countC;
    }
    lumora::copyText(reply.text1, fields.address);
    // The identity text goes out as its first 64 bytes.
    std::memcpy(reply.text2, fields.identity1, 64);
    lumora::copyText(reply.text3, fields.deviceId);
}

int CDataCenter::Login(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    ForceTextsTerminated(request);
    // These will point into request.text2, not at copies, so they are good only as long as the
    // record is.
    const char *user = nullptr;
    const char *password = nullptr;
    if (!ValidLogin(request, &user, &password)) {
        return Reply(record, ENGINE_ERR_INVALID_PARAM,
                     [&](Korv_Proto_t &reply) { EchoLoginRequest(reply, request); });
    }
    // param1 is the vendor kind and param3 the quiet flag; param2, the device class, is read
    // further down and for a new device only.
    DeviceLoginInfo login = LoginRecord(request, request.param1, int32_t(request.param3));

    // An address and port already listed mean a new login on the existing object, which keeps its
    // class whatever param2 says.
    Ref<CDevice> found(FindDeviceByAddress(request.text1, request.count));
    if (found) {
        // "Already logged in" here is the online flag with a positive login handle.
        int result = 0;
        bool loggedInNow = false;
        if (!found->IsLoggedIn()) {
            // The old handle goes first, so no channel keeps it and the SDK stops retrying
            // it behind the new login.
            found->Logout(nullptr);
            // Login's return value only tells success from failure; the error code for the reply
            // is read from LoginResult.
            result = found->Login(&login, nullptr) == 0 ? 0 : found->LoginResult();
            loggedInNow = result == 0;
        }
        // A quiet login is answered by the SDK's login-state event, which only a new login
        // sends: a failure or an old login is answered here, or the caller never hears it.
        if (login.quiet >= 1 && loggedInNow)
            return 0;
        // Read after the login, so the reply carries the values the device holds now.
        const DeviceFields fields = found->Fields();
        return Reply(record, result,
                     [&](Korv_Proto_t &reply) { FillLoginReply(reply, fields, false); });
    }

    const int deviceClass = request.param2;
    if (deviceClass != DEVICE_CLASS_ENCODER && deviceClass != DEVICE_CLASS_DECODER)
        return 0;
    CDevice *device = CreateDevice(deviceClass);
    if (!device)
        return ReplyCreateFailure(record, deviceClass);
    // Our own reference for the handling; the list takes its own.
    device->AddRef();
    Ref<CDevice> held(device);
    // Listed before the login, so the login-state event can find it. A failed login leaves the
    // device listed, and the next login to the same address and port then runs on this object.
    AddDevice(device);
    const int result = device->Login(&login, nullptr) == 0 ? 0 : device->LoginResult();
    // As for a listed device, a quiet success stays silent here and is answered through
    // OnDeviceEvent and RaiseLoginState.
    if (request.param3 > 0 && result == 0)
        return 0;
    const DeviceFields fields = device->Fields();
    return Reply(record, result,
                 [&](Korv_Proto_t &reply) { FillLoginReply(reply, fields, false); });
}

int CDataCenter::Modify(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    ForceTextsTerminated(request);
    const char *user = nullptr;
    const char *password = nullptr;
    if (!ValidLogin(request, &user, &password)) {
        return Reply(record, ENGINE_ERR_INVALID_PARAM,
                     [&](Korv_Proto_t &reply) { EchoLoginRequest(reply, request); });
    }
    // Found by id and not by address, since the address and port may be the very things that
    // change.
    Ref<CDevice> old(FindDeviceById(request.text3));
    if (!old) {
        return Reply(record, ENGINE_ERR_NOT_FOUND,
                     [&](Korv_Proto_t &reply) { EchoLoginRequest(reply, request); });
    }
    const DeviceFields oldFields = old->Fields();
    // Only address, port, user and password are compared. When they are equal and the device is
    // logged in, the answer comes from the stored fields and the running login is left alone.
    const bool unchanged =
        std::strncmp(oldFields.address, request.text1, sizeof oldFields.address) == 0
        && oldFields.port == request.count
        && std::strncmp(oldFields.userName, user, sizeof oldFields.userName) == 0
        && std::strncmp(oldFields.password, password, sizeof oldFields.password) == 0;
    if (unchanged && old->IsLoggedIn()) {
        return Reply(record, ENGINE_OK,
                     [&](Korv_Proto_t &reply) { FillLoginReply(reply, oldFields, true); });
    }

    // The list's reference comes with the device out of the list.
    CDevice *removed = old.get();
    // Take does not release the device, so `removed` stays usable after `old` is reset. False
    // means the device was no longer listed, and then there is no list reference to give back
    // below.
    const bool listed = m_devices.Take(removed);
    // Logged out only once it is off the list, so no new look-up can hand out the device
    // meanwhile.
    old->Logout(nullptr);
    old.reset();

    const int deviceClass = request.param2;
    CDevice *created = nullptr;
    if (deviceClass == DEVICE_CLASS_ENCODER || deviceClass == DEVICE_CLASS_DECODER)
        created = CreateDevice(deviceClass);
    // The vendor kind is carried over from the old device through oldFields, a copy that does not
    // depend on the device staying alive. Quiet is 0, so the result of the new login is replied
    // directly.
    DeviceLoginInfo login = LoginRecord(request, oldFields.vendorKind, 0);
    // Deleted here unless another thread still holds it.
    if (listed)
        removed->Release();
    if (deviceClass != DEVICE_CLASS_ENCODER && deviceClass != DEVICE_CLASS_DECODER)
        return 0;
    if (!created)
        return ReplyCreateFailure(record, deviceClass);
    // The Ref gives up one reference when it goes. Without this AddRef it would give up the one
    // that belongs to the list.
    created->AddRef();
    Ref<CDevice> device(created);
    // Listed before the login, so the login-state event that follows finds it.
    AddDevice(created);
    const int result = created->Login(&login, nullptr) == 0 ? 0 : created->LoginResult();
    const DeviceFields fields = created->Fields();
    return Reply(record, result,
                 [&](Korv_Proto_t &reply) { FillLoginReply(reply, fields, true); });
}

int CDataCenter::Logout(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    ForceTextsTerminated(request);
    // Either key is enough on its own, but an address counts only with a port above 0. When both
    // are given, the id decides.
    const bool byAddress = request.text1[0] != '\0' && request.count > 0;
    const bool byId = request.text2[0] != '\0';
    auto echo = [&](Korv_Proto_t &reply) {
        reply.count = request.count;
        std::memcpy(reply.text1, request.text1, sizeof reply.text1);
        std::memcpy(reply.text2, request.text2, sizeof reply.text2);
    };
    if (!byAddress && !byId)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    const int kind = request.result;
    // Refused before the look-up, so a wrong kind leaves the device listed and logged in.
    if (kind != 1 && kind != 2)
        return Reply(record, -1, echo);
    Ref<CDevice> device(byId ? FindDeviceById(request.text2)
                             : FindDeviceByAddress(request.text1, request.count));
    if (!device)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    // Copied now, because the reply needs the address, port and id after the device may have been
    // deleted.
    const DeviceFields fields = device->Fields();
    CDevice *removed = device.get();
    // The device leaves the list before the logout and stays out of it even when the logout
    // returns an error.
    const bool listed = m_devices.Take(removed);
    // The kind chooses the logout, whatever the class of the device.
    const int result = kind == 1 ? device->EncoderLogout(nullptr)
                                 : device->DecoderLogout(nullptr);
    // Our reference goes first, then the list's; the device is deleted there unless another holder
    // remains.
    device.reset();
    if (listed)
        removed->Release();
    return Reply(record, result, [&](Korv_Proto_t &reply) {
        reply.count = fields.port;
        lumora::copyText(reply.text1, fields.address);
        lumora::copyText(reply.text2, fields.deviceId);
    });
}

int CDataCenter::DeviceOperation(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    ForceTextsTerminated(request);
    auto echo = [&](Korv_Proto_t &reply) {
        std::memcpy(reply.text1, request.text1, sizeof reply.text1);
    };
    if (request.text1[0] == '\0')
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    Ref<CDevice> device(FindDeviceById(request.text1));
    if (!device)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    const int deviceClass = device->DeviceClass();
    if (deviceClass != DEVICE_CLASS_ENCODER && deviceClass != DEVICE_CLASS_DECODER)
        return Reply(record, -1, echo);
    // Starts zeroed, so the reply has an empty time when GetTime writes nothing.
    char time[64] = {};
    int result = -1;
    switch (request.id) {
    case LOT_Device_Reboot:
        result = device->Reboot();
        break;
    case LOT_Device_GetTime:
        result = device->GetTime(time);
        break;
    // HandleMessage sends three ids here, so the one left for the default is LOT_Device_SyncTime.
    default:
        result = device->SetTime();
        break;
    }
    return Reply(record, result, [&](Korv_Proto_t &reply) {
        echo(reply);
        if (request.id == LOT_Device_GetTime)
            lumora::copyText(reply.text2, time);
    });
}

int CDataCenter::Search(EngineMessage &record)
{
    const int vendorKind = record.proto.result;
    if (vendorKind <= 0)
        return Reply(record, ENGINE_ERR_INVALID_PARAM);
    // The trailing () zeroes the records, so entries the search does not fill are not random
    // memory.
    NetDeviceInfo *found = new (std::nothrow) NetDeviceInfo[m_searchCapacity]();
    if (!found)
        return Reply(record, ENGINE_ERR_FAILED);
    INetBridge *bridge = Engine().Bridge();
    // Goes in as the room in the array and comes back as the number of records. A missing bridge
    // counts as a failed search.
    int count = m_searchCapacity;
    const int result = bridge ? bridge->GetNetDevInfo(vendorKind, found, &count) : -1;
    if (result < 0) {
        // A failed search hands no array to the program, so it has to be freed here.
        delete[] found;
        return Reply(record, ENGINE_ERR_FAILED,
                     [&](Korv_Proto_t &reply) { reply.count = vendorKind; });
    }
    // A count left at the capacity means the search said nothing of its own.
    if (count == m_searchCapacity)
        count = 0;
    // The program reads as many records as the reply says, so a number outside the array is
    // replaced by 0. The array is still handed over in that case.
    if (count < 0 || count > m_searchCapacity) {
        qDebug("----CDataCenter::Search---- the search reported %d records", count);
        count = 0;
    }
    // The array now belongs to the program, which frees it with delete[].
    return Reply(record, ENGINE_OK, [&](Korv_Proto_t &reply) {
        reply.count = vendorKind;
        reply.rects = found;
        reply.param1 = count;
    });
}

int CDataCenter::OpenSession(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    ForceTextsTerminated(request);
    auto echo = [&](Korv_Proto_t &reply) {
        std::memcpy(reply.text1, request.text1, sizeof reply.text1);
        std::memcpy(reply.text2, request.text2, sizeof reply.text2);
    };
    if (request.text1[0] == '\0')
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    Ref<CDevice> device(FindDeviceById(request.text1));
    if (!device)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    // Sessions exist on encoders only; for another device the cast gives null and the answer is
    // -1.
    auto *encoder = dynamic_cast<CEncodeDevice *>(device.get());
    if (!encoder)
        return Reply(record, -1, echo);
    const int result = encoder->OpenSession(request.text2, request.result, request.count,
                                            request.text3, request.param1);
    return Reply(record, result, echo);
}

int CDataCenter::CloseSession(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    ForceTextsTerminated(request);
    auto echo = [&](Korv_Proto_t &reply) {
        std::memcpy(reply.text1, request.text1, sizeof reply.text1);
    };
    if (request.text1[0] == '\0')
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    Ref<CDevice> device(FindDeviceById(request.text1));
    if (!device)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    // A device that is not an encoder has nothing to close and is still answered with ENGINE_OK,
    // unlike in OpenSession.
    if (auto *encoder = dynamic_cast<CEncodeDevice *>(device.get()))
        encoder->CloseSession();
    return Reply(record, ENGINE_OK, echo);
}

int CDataCenter::Match(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    ForceTextsTerminated(request);
    const char *key = nullptr;
    const char *value = nullptr;
    // An empty value fails the check but leaves key set, while a failed split leaves it null. That
    // is why echo tests key before copying it.
    const bool pair = SplitPair(request.text2, &key, &value) && value[0] != '\0';
    auto echo = [&](Korv_Proto_t &reply) {
        reply.count = request.result;
        std::memcpy(reply.text1, request.text1, sizeof reply.text1);
        if (key)
            lumora::copyText(reply.text2, key);
    };
    if (!pair)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    int result = ENGINE_ERR_NOT_FOUND;
    {
        // Held for the search and the update only; the block ends before the reply is sent.
        std::lock_guard<std::mutex> lock(m_matchMutex);
        for (MatchEntry &entry : m_matches) {
            if (std::strncmp(entry.key, key, sizeof entry.key) != 0)
                continue;
            const bool equal = std::strncmp(entry.value, value, sizeof entry.value) == 0;
            // Take an entry with key "a" and value "b". A match request with "b" stores 1 and
            // answers 1; with "c" it stores 0 and answers 0. A clear request with "b" resets the
            // stored result to 0 and answers 1; with "c" it changes nothing and answers 0.
            if (request.id == LOT_Data_MatchEntry)
                entry.result = equal ? 1 : 0;
            else if (equal)
                entry.result = 0;
            result = equal ? 1 : 0;
            // Only the first entry with the key is looked at. Without one, the answer stays
            // ENGINE_ERR_NOT_FOUND.
            break;
        }
    }
    return Reply(record, result, echo);
}

void CDataCenter::OnDeviceEvent(int kind, int, int, void *data, int64_t length)
{
    if (kind != DEVICE_EVENT_LOGIN_STATE || !data)
        return;
    // A shorter block would make the copy below read past its end; a longer one is accepted and
    // its tail ignored.
    if (length < int64_t(sizeof(DeviceStateEvent))) {
        qDebug("----CDataCenter::OnDeviceEvent---- login state of %lld bytes ignored",
               static_cast<long long>(length));
        return;
    }
    DeviceStateEvent event;
    // Copied out instead of cast, so the data needs no particular alignment.
    std::memcpy(&event, data, sizeof event);
    // word0 is compared with the login handles of the listed devices. An event for a device
    // already off the list finds nothing and is dropped.
    Ref<CDevice> device(FindDeviceByLoginHandle(event.word0));
    if (!device)
        return;
    // A value of 0 or above is reported as 0, so 5 becomes 0, while -3 marks the device offline
    // and is reported as -3. The refresh has to come before RaiseLoginState, which reads the
    // device's fields.
    int result = event.value;
    if (event.value >= 0) {
        device->RefreshInfo();
        result = 0;
    } else {
        device->MarkOffline();
    }
    RaiseLoginState(*device, result);
}

void CDataCenter::RaiseLoginState(CDevice &device, int result)
{
    // The event goes to the application under the id of a login reply, so it also serves as the
    // answer to a quiet login. The same three counts and values are filled in whatever the class
    // of the device.
    const DeviceFields fields = device.Fields();
    EngineMessage event{};
    CoreEngine::MakeReply(event, LOT_Device_Login, 0, result, ENGINE_MODULE_APPLICATION,
                          ENGINE_MODULE_DATA_CENTER, 0);
    event.proto.count = fields.port;
    event.proto.param1 = fields.countA;
    event.proto.param2 = fields.countB;
    event.proto.param3 = fields.configValue;
    lumora::copyText(event.proto.text1, fields.address);
    std::memcpy(event.proto.text2, fields.identity1, 64);
    lumora::copyText(event.proto.text3, fields.deviceId);
    Engine().SendReply(event);
}

// Direct operations and look-ups.

int CDataCenter::GetDeviceState(const char *deviceId, int *online, int *liveOpen,
                                int *playbackOpen, int *recording, int *talking)
{
    // Each output is required, and all are written only once the device is found; a return of -1
    // leaves them as they were.
    if (!deviceId || !online || !liveOpen || !playbackOpen || !recording || !talking)
        return -1;
    Ref<CDevice> device(FindDeviceById(deviceId));
    if (!device)
        return -1;
    // The online flag: what every module's online check reads.
    *online = device->IsOnline() ? 1 : 0;
    *liveOpen = device->LiveOpen(-1, 0) ? 1 : 0;
    *playbackOpen = device->PlaybackOpen(-1, 0) ? 1 : 0;
    *recording = device->Recording(-1, 0) ? 1 : 0;
    *talking = device->Talking(-1) ? 1 : 0;
    return 0;
}

int CDataCenter::GetChannelState(const char *deviceId, int channel, int stream, int *liveOpen,
                                 int *playbackOpen, int *recording, int *talking)
{
    // A negative channel is refused, because -1 is what GetDeviceState passes to ask about the
    // device as a whole.
    if (!deviceId || channel < 0 || !liveOpen || !playbackOpen || !recording || !talking)
        return -1;
    Ref<CDevice> device(FindDeviceById(deviceId));
    if (!device)
        return -1;
    *liveOpen = device->LiveOpen(channel, stream) ? 1 : 0;
    *playbackOpen = device->PlaybackOpen(channel, stream) ? 1 : 0;
    *recording = device->Recording(channel, stream) ? 1 : 0;
    *talking = device->Talking(channel) ? 1 : 0;
    return 0;
}

bool CDataCenter::AnyTalkChannel()
{
    return m_devices.Any([](const CDevice &device) { return device.AnyTalk(); });
}

int CDataCenter::SetNvrConfig(const char *deviceId, void *config)
{
    // A null id and an unknown one both leave the Ref empty and end in -1; the next two methods
    // work the same way.
    Ref<CDevice> device(deviceId ? FindDeviceById(deviceId) : nullptr);
    return device ? device->SetNvrConfig(config) : -1;
}

int CDataCenter::CreateNvrUser(const char *deviceId, void *user)
{
    Ref<CDevice> device(deviceId ? FindDeviceById(deviceId) : nullptr);
    return device ? device->CreateNvrUser(user) : -1;
}

int CDataCenter::SetAlarmVideoLocalAbility(const char *deviceId, int enable)
{
    Ref<CDevice> device(deviceId ? FindDeviceById(deviceId) : nullptr);
    if (!device)
        return -1;
    device->SetAlarmVideoLocalAbility(enable);
    return 0;
}

CDevice *CDataCenter::FindDeviceById(const char *deviceId) const
{
    if (!deviceId)
        return nullptr;
    // HasId compares against this fixed 64-byte copy and not against the caller's pointer.
    char id[64];
    lumora::copyText(id, deviceId);
    return m_devices.Find([&](const CDevice &device) { return device.HasId(id); });
}

CDevice *CDataCenter::FindDeviceByAddress(const char *address, int port) const
{
    if (!address || port <= 0)
        return nullptr;
    return m_devices.Find([&](const CDevice &device) { return device.HasAddress(address, port); });
}

CDevice *CDataCenter::FindDeviceByLoginHandle(int loginHandle) const
{
    // LoginResult holds an error code after a failed login. Without this check a negative number
    // could match a device that failed with the same code.
    if (loginHandle < 0)
        return nullptr;
    return m_devices.Find(
        [&](const CDevice &device) { return device.LoginResult() == loginHandle; });
}

CDevice *CDataCenter::FindDeviceBySession(int session) const
{
    if (session <= 0)
        return nullptr;
    return m_devices.Find([&](const CDevice &device) { return device.Session() == session; });
}

CDevice *CDataCenter::FindDeviceByIdentity(const char *identity) const
{
    if (!identity)
        return nullptr;
    // Compares the second identity text, not identity1, which the login replies send.
    return m_devices.Find(
        [&](const CDevice &device) { return device.HasIdentity2(identity); });
}

void CDataCenter::AddDevice(CDevice *device)
{
    // The list takes a reference of its own, so the caller still has to let go of the one it
    // holds.
    if (device)
        m_devices.Append(device);
}

bool CDataCenter::RemoveDevice(CDevice *device)
{
    return device && m_devices.Remove(device);
}

int CDataCenter::DeviceCount() const
{
    return m_devices.Size();
}

// Searches one kind of channel list on the registered devices. The member pointer chooses the
// list, such as &CDevice::LiveChannels, and the matcher chooses the channel, so the look-ups below
// differ only in these two and in their range check.
template <class Matcher>
CChannel *CDataCenter::FindChannel(ChannelListOf list, Matcher match) const
{
    return m_devices.FindThrough<CChannel>(
        [&](CDevice &device) { return (device.*list)().Find(match); });
}

CChannel *CDataCenter::FindLiveChannelByWindow(int window) const
{
    return window > 0 ? FindChannel(&CDevice::LiveChannels, ChannelMatch::ByWindow(window))
                      : nullptr;
}

CChannel *CDataCenter::FindLiveChannelByPlayHandle(int playHandle) const
{
    // 0 is refused because CChannel::PlayHandle answers 0 for a channel without a handle, and a
    // look-up of 0 would return such a channel.
    return playHandle > 0
        ? FindChannel(&CDevice::LiveChannels, ChannelMatch::ByPlayHandle(playHandle))
        : nullptr;
}

CChannel *CDataCenter::FindDownloadChannelByPlayHandle(int playHandle) const
{
    return playHandle > 0
        ? FindChannel(&CDevice::DownloadChannels, ChannelMatch::ByPlayHandle(playHandle))
        : nullptr;
}

CChannel *CDataCenter::FindPlaybackOrDownloadChannelByPlayHandle(int playHandle) const
{
    if (playHandle <= 0)
        return nullptr;
    // Playback channels of all devices are searched before any download channel, so a handle found
    // in both lists gives the playback channel.
    if (CChannel *found =
            FindChannel(&CDevice::PlaybackChannels, ChannelMatch::ByPlayHandle(playHandle)))
        return found;
    return FindDownloadChannelByPlayHandle(playHandle);
}

CChannel *CDataCenter::FindPlaybackChannelByWindow(int window) const
{
    // Matched by the window of the channel's player, unlike the live look-up, which uses ByWindow.
    return window > 0
        ? FindChannel(&CDevice::PlaybackChannels, ChannelMatch::ByPlayerWindow(window))
        : nullptr;
}

CChannel *CDataCenter::FindTalkChannelByHandle(int talkHandle) const
{
    return talkHandle > 0
        ? FindChannel(&CDevice::TalkChannels, ChannelMatch::ByTalkHandle(talkHandle))
        : nullptr;
}

CChannel *CDataCenter::FindAlarmVideoChannelByKey(int key) const
{
    // The base class answers 0 for a channel without an alarm-video key, so 0 cannot be looked up.
    return key > 0 ? FindChannel(&CDevice::AlarmChannels, ChannelMatch::ByAlarmVideoKey(key))
                   : nullptr;
}

void CDataCenter::StopChannelWorkers()
{
    // Ends the background work of the registered channels but leaves them in their lists, so
    // look-ups still find them. StopAndWait is final: a channel cannot go back to work afterwards.
    // A new channel list on CDevice has to be added to the loop below, or its threads would go on
    // running.
    const auto stop = [](CChannel &channel) { channel.StopAndWait(); };
    m_devices.ForEach([&stop](CDevice &device) {
        for (ChannelListOf list : {&CDevice::LiveChannels, &CDevice::TalkChannels,
                                   &CDevice::PlaybackChannels, &CDevice::DownloadChannels,
                                   &CDevice::AlarmChannels})
            (device.*list)().ForEach(stop);
    });
    // Local-file players belong to no device, so the loop over the devices does not reach them.
    m_localFiles.ForEach(stop);
}

void CDataCenter::AddLocalFileChannel(CChannel *channel)
{
    if (channel)
        m_localFiles.Append(channel);
}

bool CDataCenter::RemoveLocalFileChannel(CChannel *channel)
{
    return channel && m_localFiles.Remove(channel);
}

CChannel *CDataCenter::FindLocalFileChannelByWindow(int window) const
{
    if (window <= 0)
        return nullptr;
    return m_localFiles.Find(ChannelMatch::ByPlayerWindow(window));
}

CChannel *CDataCenter::FindLocalFileChannelByPort(int port) const
{
    // Port 0 can be looked up, unlike window 0: CChannel::PlayerPort answers -1 for a channel
    // without a player, so only negative numbers mean none.
    if (port < 0)
        return nullptr;
    return m_localFiles.Find(ChannelMatch::ByPlayerPort(port));
}

} // namespace engine
