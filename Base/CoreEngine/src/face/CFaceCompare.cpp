/*
 * Serves face comparison on two sides: local feature libraries, and sessions on face servers with
 * their records, devices and compare history. HandleMessage terminates the request's texts and
 * routes by id; a handler checks its fields, finds its library or session, calls it and replies.
 * Sessions enter `m_users` through Login and leave through Logout, so server requests need a login
 * first; binding a camera to its alarm channel works without one. Libraries are created on demand
 * and stay listed until the module is destroyed. History arrays belong to the requester until it
 * sends them back, and `m_historyArrays` records which ones are out.
 */
#include "CFaceCompare.h"

#include "AlarmEvents.h"
#include "CAlarmChannel.h"
#include "CAlarmProcessor.h"
#include "CDataCenter.h"
#include "CDevice.h"
#include "CFaceCompareChannel.h"
#include "CFaceServerUser.h"
#include "CoreEngine.h"
#include "FaceServerRecords.h"

#include "lumora/TextUtil.h"

#include <QDebug>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace engine {

namespace {

// The size of the result buffer in both ComparePicture and IdentifyFace. The assertion below stops
// the build when a change to the hit capacity or to FaceTargetInfo alters the total.
constexpr int kIdentifyBufferSize = CFaceServerUser::IdentifyHitCapacity * sizeof(FaceTargetInfo);
// As the mode of an add or delete request, this selects the camera's local alarm channel instead
// of a device on the server.
constexpr int kBindAlarmChannel = 1;
constexpr int kAddWithServerId = 2;
constexpr int kFaceKnownAlarm = 153;
// History records of this kind are renamed to `kFaceKnownAlarm` before they are handed out.
constexpr int kServerCompareKind = 202;

static_assert(kIdentifyBufferSize == 5400, "identification buffer");

// The array references fix both sizes, so a field of another length does not compile. All 256
// bytes are copied, including those after the terminator.
void CopyText(char (&target)[256], const char (&source)[256])
{
    std::memcpy(target, source, sizeof target);
}

// The channel number of a history record, in the bytes the transport leaves to the caller.
void SetHistoryChannel(QueryAlamrResult &record, int32_t channel)
{
    static_assert(sizeof record.reserved1 == sizeof channel, "history channel field");
    std::memcpy(record.reserved1, &channel, sizeof channel);
}

} // namespace

CFaceCompare::CFaceCompare(CoreEngine &engine) : CEngineModule(engine, ENGINE_MODULE_FACE_COMPARE)
{
}

// Drops the references held by the lists. For libraries this is the one place where they leave the
// list; sessions may have gone earlier, by a logout or by a later login that got the same number.
CFaceCompare::~CFaceCompare()
{
    m_users.ReleaseAll();
    m_libraries.ReleaseAll();
}

// Null when no login holds this session. Callers put the result straight into a Ref, which keeps
// the user alive if another request takes it off the list meanwhile.
CFaceServerUser *CFaceCompare::FindServerUser(int session) const
{
    return m_users.Find([session](const CFaceServerUser &user) {
        return user.Session() == session;
    });
}

CFaceCompareChannel *CFaceCompare::FindLibrary(int libraryId) const
{
    return m_libraries.Find([libraryId](const CFaceCompareChannel &channel) {
        return channel.LibraryId() == libraryId;
    });
}

CFaceCompareChannel *CFaceCompare::FindOrCreateLibrary(int libraryId)
{
    // The lock spans both the search and the append. Without it two requests for a new id could
    // both find nothing and list two libraries under the same number.
    std::lock_guard<std::mutex> lock(m_libraryCreateMutex);
    if (CFaceCompareChannel *found = FindLibrary(libraryId))
        return found;
    auto *channel = new (std::nothrow) CFaceCompareChannel(Engine(), libraryId);
    if (!channel)
        return nullptr;
    m_libraries.Append(channel);
    // A reference for the caller, beside the list's own use of the channel; the callers hand the
    // pointer to a Ref.
    channel->AddRef();
    return channel;
}

// Asks the logged-in users which camera stands behind a server's device id. A return of 0 does not
// mean a match: it also covers a null id and an unknown one. A caller should preset the outputs
// and test them afterwards; -1 means that `address` was null.
int CFaceCompare::FindCameraOfServerDevice(const char *deviceId, char *address, int *port,
                                           int *stream, int *channel)
{
    if (!address)
        return -1;
    if (!deviceId)
        return 0;
    m_users.Any([&](const CFaceServerUser &user) {
        bool found = false;
        user.FindDevice(deviceId, address, port, stream, channel, &found);
        return found;
    });
    return 0;
}

int CFaceCompare::HandleMessage(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    const int id = request.id;
    // The two history messages have alarm ids outside the face range, so they are tested by
    // themselves. Anything else outside it returns -1 without a reply.
    if (id != LOT_Alarm_QueryIntelCompare && id != LOT_Alarm_FreeIntelCompare
        && (id < LOT_FaceLib_Reserved || id > LOT_FServer_GetResource))
        return -1;
    // Handlers pass these texts on as C strings and test their first character, so this must run
    // before the switch.
    ForceTextsTerminated(request);
    switch (id) {
    case LOT_Alarm_QueryIntelCompare:
        return QueryHistoryAlarmEx(record);
    case LOT_Alarm_FreeIntelCompare:
        return FreeHistory(record);
    // Answered with a failure code whatever it contains; `text3` goes back unchanged.
    case LOT_FaceLib_Reserved:
        return Reply(record, ENGINE_ERR_FAILED,
                     [&](Korv_Proto_t &reply) { std::memcpy(reply.text3, request.text3,
                                                            sizeof reply.text3); });
    case LOT_FaceLib_Open:
        return OpenLibrary(record);
    case LOT_FaceLib_AddFeature:
        return AddFeature(record);
    case LOT_FaceLib_AddFeatures:
        return AddFeatures(record);
    case LOT_FaceLib_Compare:
        return CompareFeature(record);
    case LOT_FServer_IdentifyFace:
        return IdentifyFace(record);
    case LOT_FaceLib_ComparePicture:
        return ComparePicture(record);
    case LOT_FServer_Login:
        return Login(record);
    case LOT_FServer_Logout:
        return Logout(record);
    case LOT_FServer_GetUsers:
    case LOT_FServer_SearchGroups:
    case LOT_FServer_SearchPersons:
    case LOT_FServer_SearchFaces:
        return ListRecords(record);
    case LOT_FServer_AddDevToServer:
        return AddDevice(record);
    case LOT_FServer_ModDevToServer:
        return ModifyDevice(record);
    case LOT_FServer_DelDevToServer:
        return DeleteDevice(record);
    case LOT_FServer_GetDevsFromServer:
        return GetDevices(record);
    case LOT_FServer_StartAnalyze:
    case LOT_FServer_StopAnalyze:
        return Analyze(record);
    case LOT_FServer_GetResource:
        return GetResource(record);
    default:
        return -1;
    }
}

// ---- Compare history.

int CFaceCompare::QueryHistoryAlarmEx(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    uint32_t sequence = Engine().NextRequestSequence();
    // The session arrives in the 64-bit `param4` but is echoed in `param3`, because a successful
    // reply needs `param4` for the total.
    const int64_t session = request.param4;
    auto echo = [&](Korv_Proto_t &reply) {
        reply.count = request.count;
        reply.param1 = request.param1;
        reply.param2 = request.param2;
        reply.param3 = session;
    };
    if (session < 0)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    // The range test precedes the narrowing. Without it 4294967297 would typically become 1 and
    // reach the user of session 1.
    Ref<CFaceServerUser> user(session <= INT32_MAX ? FindServerUser(int(session)) : nullptr);
    if (!user)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);

    // One field packs two numbers: 0x00140002 means page 2 with 20 records a page. The unsigned
    // casts make the shift bring in zeros, so the page size stays within 0 to 65535.
    const int page = int(uint32_t(request.count) & 0xffffu);
    const int pageSize = int(uint32_t(request.count) >> 16);
    // Zeroed, because the whole page is copied and mapped later, including rows the server left
    // unfilled.
    std::unique_ptr<QueryAlamrResult[]> first(new (std::nothrow) QueryAlamrResult[pageSize]());
    if (!first)
        return Reply(record, ENGINE_ERR_NO_MEMORY, echo);

    int32_t words[kHistoryConditionWords];
    BuildHistoryCondition(request.result, request.param1, request.param2, request.text2, page,
                          pageSize, words);

    const int total = user->QueryHistory(int(session), words, first.get(), &sequence);
    // An empty history takes this path too: the requester gets a failure code and no array to
    // return.
    if (total < 1)
        return Reply(record, ENGINE_ERR_FAILED, echo);
    qDebug().noquote() << "----CFaceCompare::QueryHistoryAlarmEx----" << total;
    // The requester's copy. It is a plain array because its ownership leaves this function, and
    // its type must match the one FreeHistory deletes.
    QueryAlamrResult *array = new (std::nothrow) QueryAlamrResult[pageSize];
    if (!array)
        return Reply(record, ENGINE_ERR_NO_MEMORY, echo);
    std::memcpy(static_cast<void *>(array), first.get(), sizeof(QueryAlamrResult) * pageSize);
    qDebug().noquote() << "----CFaceCompare::QueryHistoryAlarmEx----copy";
    first.reset();

    // Mapping has to be finished before the reply, since the requester may read or return the
    // array from then on.
    MapHistoryDevices(*user, array, pageSize);
    qDebug().noquote() << "----CFaceCompare::QueryHistoryAlarmEx----write";
    {
        // Registered before the reply goes out: a requester could answer at once with a free
        // request, which would be refused if the pointer were not yet listed.
        std::lock_guard<std::mutex> lock(m_historyMutex);
        m_historyArrays.insert(array);
    }
    const int result = Reply(record, 0, [&](Korv_Proto_t &reply) {
        echo(reply);
        reply.rects = array;
        reply.param4 = total;
        CopyText(reply.text2, request.text2);
    });
    qDebug().noquote() << "----CFaceCompare::QueryHistoryAlarmEx----send";
    return result;
}

// Replaces the server's device id in each record with the id of the local camera behind it, and
// adds the channel number. A record whose camera cannot be resolved keeps the server's id.
void CFaceCompare::MapHistoryDevices(CFaceServerUser &user, QueryAlamrResult *records,
                                     int count) const
{
    for (int i = 0; i < count; ++i) {
        QueryAlamrResult &entry = records[i];
        // Done ahead of the lookups, so the kind changes even in records that are skipped below.
        if (entry.alarm_kind == kServerCompareKind)
            entry.alarm_kind = kFaceKnownAlarm;
        lumora::forceTerminated(entry.device_id);
        char address[256] = {};
        int port = 0, stream = 0, channel = 0;
        bool found = false;
        user.FindDevice(entry.device_id, address, &port, &stream, &channel, &found);
        // Besides a match, both an address and a port are needed, as the data centre is searched
        // by that pair.
        if (!found || address[0] == '\0' || port == 0)
            continue;
        Ref<CDevice> device(Engine().DataCenter()->FindDeviceByAddress(address, port));
        if (!device)
            continue;
        const DeviceFields fields = device->Fields();
        // The server's id is overwritten only now, after the lookup that depended on it.
        std::memcpy(entry.device_id, fields.deviceId, sizeof entry.device_id);
        SetHistoryChannel(entry, channel);
    }
}

int CFaceCompare::FreeHistory(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    auto echo = [&](Korv_Proto_t &reply) { reply.param1 = request.param1; };
    if (request.param1 < 0)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    // A session must be logged in, but not necessarily the one that made the query, as the set
    // does not record which it was. Arrays therefore have to come back while a login exists.
    Ref<CFaceServerUser> user(FindServerUser(request.param1));
    if (!user)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    // Only an array this module handed out is freed, and only once.
    bool ours = false;
    {
        std::lock_guard<std::mutex> lock(m_historyMutex);
        // Test and removal are one step under the lock, so of two requests with the same pointer
        // just one gets true and goes on to delete it.
        ours = request.rects && m_historyArrays.remove(request.rects);
    }
    if (!ours)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    // The cast restores the element type used with `new[]`; deleting through a void pointer would
    // be undefined.
    delete[] static_cast<QueryAlamrResult *>(request.rects);
    return Reply(record, 0, echo);
}

// ---- The local face libraries.

int CFaceCompare::OpenLibrary(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const int libraryId = request.result;
    if (libraryId < 0 || request.count <= 0)
        return Reply(record, ENGINE_ERR_INVALID_PARAM);
    Ref<CFaceCompareChannel> library(FindOrCreateLibrary(libraryId));
    if (!library || !library->ResetFeatures(request.count))
        return Reply(record, ENGINE_ERR_NO_MEMORY);
    library->Load();
    return Reply(record, 0, [&](Korv_Proto_t &reply) { reply.count = libraryId; });
}

// The library id is in `count` here, and the reply moves it to `param1`; the request's `result`
// comes back in `count`. The library must exist already, since this handler does not create one.
int CFaceCompare::AddFeature(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    Ref<CFaceCompareChannel> library(request.rects ? FindLibrary(request.count) : nullptr);
    const int result = library ? library->AddFeature(request.rects) : ENGINE_ERR_INVALID_PARAM;
    return Reply(record, result, [&](Korv_Proto_t &reply) {
        reply.count = request.result;
        reply.rects = request.rects;
        reply.param1 = request.count;
    });
}

// Adds a batch from two parallel pointers, both of them required. The reply shifts the request's
// numbers along to make room: `result` goes to `param1`, `count` to `param2` and `param1` to
// `param3`, while `count` holds how many were added. A batch that adds 0 to a known library still
// replies with code 0.
int CFaceCompare::AddFeatures(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const bool buffers = request.rects && request.faces;
    Ref<CFaceCompareChannel> library(buffers ? FindLibrary(request.count) : nullptr);
    int added = 0;
    if (library)
        added = library->AddFeatures(request.rects, request.faces, request.param1);
    return Reply(record, library ? 0 : ENGINE_ERR_INVALID_PARAM, [&](Korv_Proto_t &reply) {
        if (library)
            reply.count = added;
        reply.rects = request.rects;
        reply.faces = request.faces;
        reply.param1 = request.result;
        reply.param2 = request.count;
        reply.param3 = request.param1;
    });
}

int CFaceCompare::CompareFeature(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    auto invalid = [&] {
        return Reply(record, ENGINE_ERR_INVALID_PARAM, [](Korv_Proto_t &reply) {
            reply.count = 0;
        });
    };
    // `count` holds the library id, and 0 is refused here although OpenLibrary accepts it.
    if (request.count <= 0 || request.param1 < 0 || !request.rects)
        return invalid();
    Ref<CFaceCompareChannel> library(FindLibrary(request.count));
    if (!library)
        return invalid();
    const int size = qMin(library->Capacity(), request.count);
    // Both arrays belong to the program once replied.
    std::unique_ptr<int32_t[]> indexes(new (std::nothrow) int32_t[size]());
    std::unique_ptr<int32_t[]> scores(new (std::nothrow) int32_t[size]());
    // If just one allocation succeeds, its unique_ptr frees it on this return.
    if (!indexes || !scores)
        return Reply(record, ENGINE_ERR_NO_MEMORY);
    const int found = library->Compare(request.rects, indexes.get(), scores.get(), size);
    return Reply(record, 0, [&](Korv_Proto_t &reply) {
        // A negative compare result is reported as 0 matches, with code 0.
        reply.count = found > 0 ? found : 0;
        reply.rects = request.rects;
        // Ownership moves while the reply is being filled in; up to this point the unique_ptrs
        // still free both arrays.
        reply.faces = indexes.release();
        reply.hits = scores.release();
        reply.param1 = request.result;
        reply.param2 = request.param2;
    });
}

// Compares one picture with a library, creating the library if it is unknown, which CompareFeature
// does not do.
int CFaceCompare::ComparePicture(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const int libraryId = request.result;
    const int length = request.param1;
    // The length selects the source: 5000 takes the bytes at `rects`, while 0 takes the text in
    // `text1`. The library receives the same length and so can tell the two apart.
    const void *picture = length != 0 ? request.rects
                                      : static_cast<const void *>(request.text1);
    if (libraryId < 1 || length < 0 || (length != 0 && !picture)
        || (length == 0 && request.text1[0] == '\0'))
        return Reply(record, ENGINE_ERR_INVALID_PARAM);
    Ref<CFaceCompareChannel> library(FindOrCreateLibrary(libraryId));
    // A missing library leaves `results` null as well, so the single test below covers both
    // failures and `library` can be used after it.
    char *results = library ? new (std::nothrow) char[kIdentifyBufferSize]() : nullptr;
    if (!results)
        return Reply(record, ENGINE_ERR_NO_MEMORY);
    const int compared = library->ComparePicture(picture, length, results);
    // Code 0 says that the comparison was run; its outcome is in `count`. The buffer goes to the
    // requester and is not freed here.
    return Reply(record, 0, [&](Korv_Proto_t &reply) {
        reply.count = compared;
        reply.rects = results;
        reply.param1 = libraryId;
        CopyText(reply.text1, request.text1);
    });
}

// ---- Face servers.

int CFaceCompare::IdentifyFace(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const int session = request.param2;
    auto echoSession = [&](Korv_Proto_t &reply) { reply.param2 = session; };
    if (request.result <= 0 || !request.rects || request.param1 <= 0 || session < 0)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echoSession);
    Ref<CFaceServerUser> user(FindServerUser(session));
    if (!user)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echoSession);
    char *hits = new (std::nothrow) char[kIdentifyBufferSize]();
    if (!hits)
        return Reply(record, ENGINE_ERR_NO_MEMORY, echoSession);
    // The server user frees the buffer ten seconds from now, whatever the outcome.
    const int found = user->Identify(session, static_cast<const char *>(request.rects),
                                     request.param1, hits, request.result);
    // Fewer than one hit counts as a failure. On success the requester must read or copy the hits
    // before the buffer's ten seconds are over, since the reply carries the pointer and not the
    // data.
    return Reply(record, found >= 1 ? 0 : ENGINE_ERR_FAILED, [&](Korv_Proto_t &reply) {
        echoSession(reply);
        CopyText(reply.text1, request.text1);
        if (found >= 1) {
            reply.count = found;
            reply.rects = hits;
        }
    });
}

// Creates a user, logs it in and lists it under the session the server side returned. The
// requester gets that number in `param1` and sends it with its later requests.
int CFaceCompare::Login(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    auto echo = [&](Korv_Proto_t &reply) {
        reply.count = request.result;
        CopyText(reply.text1, request.text1);
        CopyText(reply.text2, request.text2);
        std::memcpy(reply.text3, request.text3, sizeof reply.text3);
    };
    if (request.result <= 0)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    Ref<CFaceServerUser> user(new (std::nothrow) CFaceServerUser(Engine()));
    if (!user)
        return Reply(record, ENGINE_ERR_NO_MEMORY, echo);
    user->AddRef();
    const int session = user->Login(request.text1, request.result, request.text2,
                                    request.text3);
    // The user is not listed yet, so a failed login leaves the existing sessions as they were.
    if (session < 0)
        return Reply(record, ENGINE_ERR_FAILED, echo);
    // The transport gives a server and user it knows the same session again: the new login
    // takes the place of the old one.
    m_users.RemoveIf([session](const CFaceServerUser &old) { return old.Session() == session; });
    // Must follow the removal above: the new user has the same session number and would otherwise
    // be removed along with the old one.
    m_users.Append(user.get());
    return Reply(record, 0, [&](Korv_Proto_t &reply) {
        echo(reply);
        reply.param1 = session;
    });
}

int CFaceCompare::Logout(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const int session = request.param1;
    auto echo = [&](Korv_Proto_t &reply) { reply.param1 = session; };
    if (session < 0)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    Ref<CFaceServerUser> user(FindServerUser(session));
    if (!user)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    // Off the list first: a failed logout leaves no user behind.
    m_users.Remove(user.get());
    // The Ref still holds the user after its removal from the list, so this call has a live
    // object.
    const int result = user->Logout(session);
    return Reply(record, result < 0 ? ENGINE_ERR_FAILED : 0, echo);
}

// Lists users, groups, persons or faces into the requester's own array at `rects`. The message id
// decides the record type, so the array must have room for `capacity` records of that type.
int CFaceCompare::ListRecords(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const int id = request.id;
    const int session = request.param1;
    // 910 carries its capacity in `result`; 911-913 a kind or type there and the capacity
    // in `count`.
    const bool users = id == LOT_FServer_GetUsers;
    const int kind = users ? 0 : request.result;
    const int capacity = users ? request.result : request.count;
    auto error = [&](int32_t code) {
        return Reply(record, code, [&](Korv_Proto_t &reply) { reply.count = capacity; });
    };
    // A capacity of 0 is refused for users but allowed for the three searches.
    if (!request.rects || session < 0 || kind < 0 || capacity < 0 || (users && capacity == 0))
        return error(ENGINE_ERR_INVALID_PARAM);
    Ref<CFaceServerUser> user(FindServerUser(session));
    if (!user)
        return error(ENGINE_ERR_NOT_FOUND);
    // Goes in as the capacity and comes out as the count to report: with room for 100 and 7 groups
    // written, the reply says 7. Errors return the capacity instead.
    int count = capacity;
    int result = -1;
    switch (id) {
    case LOT_FServer_GetUsers:
        result = user->GetUsers(session, static_cast<FaceServer_User *>(request.rects), &count);
        break;
    case LOT_FServer_SearchGroups:
        result = user->GetGroups(session, kind, request.text1,
                                 static_cast<FaceServer_Groups *>(request.rects), &count);
        break;
    case LOT_FServer_SearchPersons:
        result = user->GetPersons(session, kind, request.text1,
                                  static_cast<FaceServer_Person *>(request.rects), &count);
        break;
    // Faces: HandleMessage sends just four ids here, and the other three have their own cases.
    default:
        result = user->GetFaces(session, kind, request.text1,
                                static_cast<FaceServer_Face *>(request.rects), &count);
        break;
    }
    if (result < 0)
        return error(ENGINE_ERR_FAILED);
    return Reply(record, 0, [&](Korv_Proto_t &reply) {
        reply.count = count;
        reply.rects = request.rects;
        reply.param1 = session;
        // The user list takes neither a kind nor a text, so there is nothing more to echo for it.
        if (!users) {
            reply.param2 = kind;
            CopyText(reply.text1, request.text1);
        }
    });
}

// Adds a device to a server session, or with mode 1 binds a camera's alarm channel instead. The
// position of the mode differs in the replies: failures return it in `count`, while success puts
// the request's `count` there and the mode in `param2`.
int CFaceCompare::AddDevice(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    const int mode = request.result;
    auto echo = [&](Korv_Proto_t &reply) {
        reply.count = mode;
        reply.rects = request.rects;
        reply.param1 = request.param1;
        CopyText(reply.text1, request.text1);
    };
    if (mode < 0 || !request.rects || request.param1 < 0)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    // Branches off before the session lookup, because a binding is made even when no user has this
    // session.
    if (mode == kBindAlarmChannel)
        return BindAlarmChannel(record);
    Ref<CFaceServerUser> user(FindServerUser(request.param1));
    if (!user)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    auto *device = static_cast<FaceServer_Device *>(request.rects);
    if (user->AddDevice(request.param1, device, mode, request.text1) < 0)
        return Reply(record, ENGINE_ERR_FAILED, echo);
    return Reply(record, 0, [&](Korv_Proto_t &reply) {
        reply.count = request.count;
        reply.rects = request.rects;
        reply.param1 = request.param1;
        reply.param2 = mode;
        CopyText(reply.text1, request.text1);
        // The record's first bytes: its device id, as the server wrote it.
        std::memcpy(reply.text2, device, sizeof reply.text2);
        lumora::forceTerminated(reply.text2);
    });
}

// Marks a camera's alarm channel as bound to a face library and session, then tries to register
// the camera with that session's server. The second step is optional: the reply is a success
// without it, and `text2` shows which case applied.
int CFaceCompare::BindAlarmChannel(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    auto *target = static_cast<FaceServer_Device *>(request.rects);
    auto echo = [&](Korv_Proto_t &reply) {
        reply.count = request.result;
        reply.rects = request.rects;
        reply.param1 = request.param1;
        CopyText(reply.text1, request.text1);
    };
    char address[sizeof target->address];
    // Terminated in a copy, so that the requester's record keeps its address field as sent.
    std::memcpy(address, target->address, sizeof address);
    lumora::forceTerminated(address);
    if (target->channel_no < 0)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceByAddress(address, target->port));
    if (!device)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    // Puts the device's login number into the requester's record as decimal text, 12 becoming
    // "12". It is written before the channel is looked up, so it remains even if that step fails.
    std::snprintf(target->device_id, sizeof target->device_id, "%d", device->LoginResult());
    Ref<CChannel> channel(FindOrCreateAlarmChannel(*device, target->channel_no));
    if (!channel)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    // The 1 switches the binding on; DeleteDevice tests and clears the same binding. It stands
    // whatever the server answers below.
    channel->SetFaceBinding(1, request.text1, request.param1);
    char serverDevice[sizeof target->device_id] = {};
    // `serverDevice` is meaningful only when this returns true, hence the choice made for `text2`
    // in the reply.
    const bool analysed = AddToSessionServer(request.param1, *target, request.text1, serverDevice);
    const DeviceFields fields = device->Fields();
    return Reply(record, 0, [&](Korv_Proto_t &reply) {
        reply.count = request.count;
        reply.rects = request.rects;
        reply.param1 = request.param1;
        reply.param2 = request.result;
        CopyText(reply.text1, request.text1);
        // The requester starts the analysis of the device this text names.
        lumora::copyText(reply.text2, analysed ? serverDevice : fields.deviceId);
    });
}

// Returns true when the session exists, its server accepted the camera and an id came back. On
// false `serverDevice` is left untouched.
bool CFaceCompare::AddToSessionServer(int session, const FaceServer_Device &camera,
                                      const char *groupText, char (&serverDevice)[64])
{
    Ref<CFaceServerUser> user(FindServerUser(session));
    if (!user)
        return false;
    // The server analyses the camera's video besides the pictures the channel sends: it gets
    // the camera as an analysis device of the library (one it already has is reused).
    FaceServer_Device added = camera;
    // Emptied so that an id found after the call must have been written by it; the login number
    // that BindAlarmChannel stored would otherwise pass for one. Working on a copy keeps that
    // number in the requester's record.
    std::memset(added.device_id, 0, sizeof added.device_id);
    // Acceptance alone is not enough: without an id the requester would have no device to start
    // the analysis on.
    const bool ok = user->AddDevice(session, &added, kAddWithServerId, groupText) >= 0
                    && added.device_id[0] != '\0';
    if (ok) {
        std::memcpy(serverDevice, added.device_id, sizeof serverDevice);
        lumora::forceTerminated(serverDevice);
    } else {
        qDebug().noquote() << "----CFaceCompare::BindAlarmChannel----not analysed by the server"
                           << session << camera.port << camera.channel_no << camera.protocol;
    }
    std::memset(&added, 0, sizeof added); // holds the camera's password
    return ok;
}

// Changes a device on the session's server from the record at `rects`. Any negative result is
// turned into the one general failure code.
int CFaceCompare::ModifyDevice(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    auto echo = [&](Korv_Proto_t &reply) {
        reply.rects = request.rects;
        reply.param1 = request.param1;
    };
    if (!request.rects || request.param1 < 0)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    Ref<CFaceServerUser> user(FindServerUser(request.param1));
    if (!user)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    const int result =
        user->ModifyDevice(request.param1, static_cast<FaceServer_Device *>(request.rects));
    return Reply(record, result < 0 ? ENGINE_ERR_FAILED : 0, echo);
}

// Deletes a device from a server, or with mode 1 undoes a channel binding. The fields change
// meaning with the mode: for a binding `text1` is the camera's address, `count` its port and
// `param2` its channel, otherwise both texts go to the server user.
int CFaceCompare::DeleteDevice(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const int mode = request.result;
    auto echo = [&](Korv_Proto_t &reply) {
        reply.count = mode;
        reply.param1 = request.param1;
        CopyText(reply.text1, request.text1);
        CopyText(reply.text2, request.text2);
        // Port and channel have meaning just for a binding, so other replies leave these fields
        // alone.
        if (mode == kBindAlarmChannel) {
            reply.param2 = request.param2;
            reply.param3 = request.count;
        }
    };
    if (request.param1 < 0 || (mode == kBindAlarmChannel && request.param2 < 0))
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    if (mode == kBindAlarmChannel) {
        Ref<CDevice> device(
            Engine().DataCenter()->FindDeviceByAddress(request.text1, request.count));
        // Searches without creating: a channel that does not exist cannot be bound. An unknown
        // camera also ends in the null test below.
        Ref<CChannel> channel(
            device ? device->AlarmChannels().Find(ChannelMatch::ByChannel(request.param2))
                   : nullptr);
        if (!channel)
            return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
        // Removing a binding that is not set is a failure, so a repeated request gets a different
        // answer from the first.
        if (channel->GetFaceBinding(nullptr, nullptr) == 0)
            return Reply(record, ENGINE_ERR_FAILED, echo);
        // Clears the flag, the library text and the session together. No server user is called in
        // this branch, so removing a device registered by AddToSessionServer takes a separate
        // request in another mode.
        channel->SetFaceBinding(0, "", 0);
        return Reply(record, 0, echo);
    }
    Ref<CFaceServerUser> user(FindServerUser(request.param1));
    if (!user)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    const int result = user->DeleteDevice(request.param1, request.text1, request.text2);
    return Reply(record, result < 0 ? ENGINE_ERR_FAILED : 0, echo);
}

// Fills the requester's array with the devices of a session. As in ListRecords, `count` carries
// the capacity in and the number of records out, and errors return the capacity.
int CFaceCompare::GetDevices(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const int capacity = request.result;
    auto error = [&](int32_t code) {
        return Reply(record, code, [&](Korv_Proto_t &reply) { reply.count = capacity; });
    };
    if (capacity <= 0 || !request.rects || request.param1 < 0)
        return error(ENGINE_ERR_INVALID_PARAM);
    Ref<CFaceServerUser> user(FindServerUser(request.param1));
    if (!user)
        return error(ENGINE_ERR_NOT_FOUND);
    int count = capacity;
    if (user->GetDevices(static_cast<FaceServer_Device *>(request.rects), &count) < 0)
        return error(ENGINE_ERR_FAILED);
    return Reply(record, 0, [&](Korv_Proto_t &reply) {
        reply.count = count;
        reply.rects = request.rects;
        reply.param1 = request.param1;
    });
}

// Starts or stops the server's analysis of the device named in `text1`. Both messages share their
// checks and their reply; the id is consulted only for the final call.
int CFaceCompare::Analyze(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    auto echo = [&](Korv_Proto_t &reply) {
        reply.param1 = request.param1;
        CopyText(reply.text1, request.text1);
    };
    if (request.param1 < 0)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    Ref<CFaceServerUser> user(FindServerUser(request.param1));
    if (!user)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    // Anything but a start is taken as a stop, which holds because HandleMessage routes just these
    // two ids here.
    const int result = request.id == LOT_FServer_StartAnalyze
                           ? user->StartAnalyze(request.param1, request.text1)
                           : user->StopAnalyze(request.param1, request.text1);
    return Reply(record, result < 0 ? ENGINE_ERR_FAILED : 0, echo);
}

int CFaceCompare::GetResource(EngineMessage &record)
{
    const Korv_Proto_t &request = record.proto;
    const int session = request.param1;
    // The session is echoed in `param3`, since success needs `param1` for the used amount. With 16
    // in total, 5 used and 11 unused, the reply has `count` 16, `param1` 5 and `param2` 11.
    auto echo = [&](Korv_Proto_t &reply) { reply.param3 = session; };
    if (session < 0)
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echo);
    Ref<CFaceServerUser> user(FindServerUser(session));
    if (!user)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echo);
    int total = 0, used = 0, unused = 0;
    if (user->GetResource(session, &total, &used, &unused) < 0)
        return Reply(record, ENGINE_ERR_FAILED, echo);
    return Reply(record, 0, [&](Korv_Proto_t &reply) {
        echo(reply);
        reply.count = total;
        reply.param1 = used;
        reply.param2 = unused;
    });
}

// The alarm module makes alarm channels, so a channel bound before its first alarm is the
// one that alarm will find.
CChannel *CFaceCompare::FindOrCreateAlarmChannel(CDevice &device, int channel)
{
    // BindAlarmChannel puts the result into a Ref and answers a null with not found.
    return Engine().Alarm()->FindOrCreateChannel(device, channel);
}

} // namespace engine
