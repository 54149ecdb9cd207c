/*
 * Turns one parsed HTTP request into one reply, reading and changing the lists of a FaceStore.
 * handle() is the way in: it serves picture paths, checks prefix and method, lets a login through,
 * then demands an api_key and api_secret pair before it passes the request to one handler. A
 * handler checks its parameters first, looks ids up in the store next, and then builds its JSON
 * from the store's records with the shared ...Json helpers. Device handlers change the store in
 * place, so later requests see the result: a started analysis, for instance, takes up capacity
 * that resource() reports and videoAnalyze() enforces.
 */
#include "FaceApi.h"

#include "FacePicture.h"
#include "Multipart.h"

#include "lumora/Clock.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace facesim {

namespace {

// The trailing slash belongs to the prefix, so cutting it off in handle() leaves a bare route:
// "api/v2/user/login" becomes "user/login". Request paths are compared here without a leading
// slash.
const QString kPrefix = QStringLiteral("api/v2/");
// The format carries no time zone, so QDateTime::fromString reads such a text as local time of the
// machine this runs on.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Reads a decimal integer parameter. On text that is no integer it returns false and *value
// becomes 0, losing what it held before, so a caller must drop the value or work on a copy, as
// deviceSetInfo() does.
bool readInt(const HttpRequest &request, const QString &name, int *value)
{
    bool ok = false;
    *value = request.queryValue(name).toInt(&ok);
    return ok;
}

// The comparison is exact and case-sensitive, so "ONVIF" is refused. An empty text fails too,
// which is why callers have no separate check for a missing protocol.
bool validProtocol(const QString &protocol)
{
    return protocol == QLatin1String("onvif") || protocol == QLatin1String("tq");
}

// A camera address as the server would find it on the wire: a MAC made from the address.
QString macFor(const QString &address)
{
    // The hash depends on the address alone, so within one run deviceCheck() and deviceAdd()
    // arrive at the same MAC for the same address.
    const uint seed = qHash(address);
    // The first octet 02 marks a locally administered unicast address, so the result stays out of
    // the ranges assigned to manufacturers. The four hash bytes follow from high to low, padded to
    // two hex digits: 0x0a1b2c3d gives 02:00:0a:1b:2c:3d.
    return QStringLiteral("02:00:%1:%2:%3:%4")
        .arg((seed >> 24) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((seed >> 16) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((seed >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(seed & 0xff, 2, 16, QLatin1Char('0'));
}

// A reply holding one array: each item of the list through toJson.
template <typename List, typename ToJson>
HttpReply listReply(const char *key, const List &items, ToJson toJson)
{
    // An empty list still yields the key with an empty array, so a client can tell "nothing there"
    // from an error.
    QJsonArray array;
    for (const auto &item : items)
        array.append(toJson(item));
    QJsonObject object;
    object.insert(QLatin1String(key), array);
    return FaceApi::jsonReply(object);
}

// A false here is a regular answer without an error_code. Handlers use it when the request was
// well formed but had no effect, such as a camera check that failed or no analysis capacity.
QJsonObject success(bool ok = true)
{
    QJsonObject object;
    object.insert(QStringLiteral("success"), ok);
    return object;
}

} // namespace

FaceApi::FaceApi(FaceStore &store) : m_store(store) {}

// The error code and the HTTP status are independent: kErrorUnknownId goes out with 404 for a
// picture, but with the default status for an unknown group. A client therefore has to look at
// error_code in the body and not just at the status.
HttpReply FaceApi::errorReply(int code, const QString &message, int status)
{
    QJsonObject object;
    object.insert(QStringLiteral("error_code"), code);
    object.insert(QStringLiteral("sub_error_msg"), message);
    HttpReply reply = jsonReply(object);
    reply.status = status;
    return reply;
}

// Sets nothing but the body, so status and content type stay at the defaults of HttpReply;
// errorReply() puts its status in afterwards. QJsonObject writes its keys in sorted order, so the
// order of the insert calls in this file does not matter to the client.
HttpReply FaceApi::jsonReply(const QJsonObject &object)
{
    HttpReply reply;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

// While an answer is stored for a group, recognize() reports it instead of comparing pictures.
// Neither the group nor the person is checked here; a person without a face shows up later as an
// answer that names nobody.
void FaceApi::setRecognitionAnswer(const QString &groupId, const RecognitionAnswer &answer)
{
    m_answers.insert(groupId, answer);
}

// The order of the checks decides which error wins. A POST to an unknown route under the prefix
// gets 405, since the method is checked first, and an unknown route with a wrong key gets 404,
// since the key result is judged last.
HttpReply FaceApi::handle(const HttpRequest &request, const QString &peer)
{
    const QString &path = request.path;
    // These paths lie outside the API prefix, so they must be taken out before the prefix check,
    // which would answer them with 404.
    if (path.startsWith(QLatin1String("pictures/")) || path.startsWith(QLatin1String("captures/"))) {
        // Picture URLs are fetched as handed out, without the key (the client adds none).
        if (request.method != "GET")
            return errorReply(kErrorBadMethod, QStringLiteral("pictures are read with GET"), 405);
        return picture(path);
    }
    if (!path.startsWith(kPrefix))
        return errorReply(kErrorUnknownPath, QStringLiteral("unknown path"), 404);
    const QString route = path.mid(kPrefix.size());
    // One route takes an upload; this flag picks both the required method and the matching error
    // text below.
    const bool upload = route == QLatin1String("recognition/detect_identify");
    if (request.method != (upload ? "POST" : "GET"))
        return errorReply(kErrorBadMethod,
                          upload ? QStringLiteral("recognition takes a multipart POST")
                                 : QStringLiteral("this path takes GET"),
                          405);
    // Login has to come before the key check because it is the call that hands out the key.
    if (route == QLatin1String("user/login"))
        return login(request, peer);

    // The lookup happens here, but a null result is not acted on until the route is known to
    // exist.
    const FaceUser *caller = m_store.userByKey(request.queryValue(QStringLiteral("api_key")),
                                               request.queryValue(QStringLiteral("api_secret")));
    // This list and the chain of branches below must be kept in step. A route with a branch but no
    // entry here is answered with 404, and a route entered here without a branch falls through to
    // compareLog() at the end.
    static const QStringList known = {
        "user/list", "group/list", "group/get_info", "person/groups", "device/group_list",
        "person/list", "person/get_info", "face/get_info", "person/faces", "device/list",
        "device/check", "device/add", "device/set_info", "device/delete", "device/add_group",
        "device/delete_group", "device/resource", "video/analyze_start", "video/analyze_stop",
        "recognition/detect_identify", "log/compare_count", "log/compare"};
    if (!known.contains(route))
        return errorReply(kErrorUnknownPath, QStringLiteral("unknown path"), 404);
    if (!caller)
        return errorReply(kErrorBadKey, QStringLiteral("invalid api_key or api_secret"));
    // A copy: the handlers below may change the store's lists.
    const FaceUser user = *caller;

    if (route == QLatin1String("user/list"))
        return userList(user);
    if (route == QLatin1String("group/list"))
        return groups(request, QString());
    if (route == QLatin1String("group/get_info"))
        return groups(request, QStringLiteral("group_id"));
    if (route == QLatin1String("person/groups"))
        return groups(request, QStringLiteral("person_id"));
    if (route == QLatin1String("device/group_list"))
        return groups(request, QStringLiteral("device_id"));
    if (route == QLatin1String("person/list"))
        return personList();
    if (route == QLatin1String("person/get_info"))
        return personInfo(request);
    if (route == QLatin1String("face/get_info"))
        return faceInfo(request);
    if (route == QLatin1String("person/faces"))
        return personFaces(request);
    if (route == QLatin1String("device/list"))
        return deviceList();
    if (route == QLatin1String("device/check"))
        return deviceCheck(request);
    if (route == QLatin1String("device/add"))
        return deviceAdd(request, user);
    if (route == QLatin1String("device/set_info"))
        return deviceSetInfo(request);
    if (route == QLatin1String("device/delete"))
        return deviceDelete(request);
    if (route == QLatin1String("device/add_group"))
        return deviceGroup(request, false);
    if (route == QLatin1String("device/delete_group"))
        return deviceGroup(request, true);
    if (route == QLatin1String("device/resource"))
        return resource();
    if (route == QLatin1String("video/analyze_start"))
        return videoAnalyze(request, true);
    if (route == QLatin1String("video/analyze_stop"))
        return videoAnalyze(request, false);
    if (route == QLatin1String("recognition/detect_identify"))
        return recognize(request);
    if (route == QLatin1String("log/compare_count"))
        return compareCount(request, user);
    // No comparison is needed: the known list has let through nothing else but "log/compare" at
    // this point.
    return compareLog(request, user);
}

HttpReply FaceApi::login(const HttpRequest &request, const QString &peer)
{
    const QString username = request.queryValue(QStringLiteral("username"));
    // The password has to be present but may be empty: "password=" goes on to the lookup, while a
    // request without the parameter is refused here.
    if (username.isEmpty() || !request.hasQuery(QStringLiteral("password")))
        return errorReply(kErrorBadParameter, QStringLiteral("username and password required"));
    const FaceUser *user =
        m_store.userByLogin(username, request.queryValue(QStringLiteral("password")));
    // One message covers an unknown name and a wrong password alike, so the reply does not tell
    // which of the two was wrong.
    if (!user)
        return errorReply(kErrorBadLogin, QStringLiteral("wrong user name or password"));
    // Reached after a successful lookup only, so a failed attempt leaves what is recorded for this
    // peer as it was.
    m_loginByPeer.insert(peer, user->userId);
    QJsonObject object;
    object.insert(QStringLiteral("role"), user->role);
    object.insert(QStringLiteral("nickname"), user->nickname);
    object.insert(QStringLiteral("user_id"), user->userId);
    object.insert(QStringLiteral("api_key"), user->apiKey);
    object.insert(QStringLiteral("api_secret"), user->apiSecret);
    return jsonReply(object);
}

HttpReply FaceApi::userList(const FaceUser &caller)
{
    QJsonArray users;
    for (const FaceUser &user : m_store.users) {
        QJsonObject object;
        object.insert(QStringLiteral("user_id"), user.userId);
        object.insert(QStringLiteral("nickname"), user.nickname);
        object.insert(QStringLiteral("role"), user.role);
        // JSON numbers are doubles in Qt, which hold whole numbers exactly up to 2^53 (about
        // 9.0e15). A present-day millisecond time of about 1.7e12 passes without rounding; the
        // other time fields in this file are cast for the same reason.
        object.insert(QStringLiteral("add_time"), double(user.addTime));
        object.insert(QStringLiteral("resources_num"), user.resourcesNum);
        // Another user's credentials are never handed out: the keys stay, empty.
        const bool self = user.userId == caller.userId;
        object.insert(QStringLiteral("api_key"), self ? user.apiKey : QString());
        object.insert(QStringLiteral("api_secret"), self ? user.apiSecret : QString());
        users.append(object);
    }
    QJsonObject object;
    object.insert(QStringLiteral("users"), users);
    return jsonReply(object);
}

QJsonObject FaceApi::groupJson(const FaceGroup &group) const
{
    QJsonObject object;
    object.insert(QStringLiteral("group_id"), group.groupId);
    object.insert(QStringLiteral("group_name"), group.groupName);
    object.insert(QStringLiteral("user_id"), group.userId);
    object.insert(QStringLiteral("open"), group.open);
    // The person and picture counts are asked of the store for each reply instead of being kept in
    // the group, so there is no counter here to update when persons or faces change.
    object.insert(QStringLiteral("person_num"), m_store.personCount(group.groupId));
    object.insert(QStringLiteral("threshold"), group.threshold);
    object.insert(QStringLiteral("add_time"), double(group.addTime));
    object.insert(QStringLiteral("tag"), group.tag);
    // Unlike the other keys, this one is left out when empty, so a client must cope with its
    // absence.
    if (!group.nickname.isEmpty())
        object.insert(QStringLiteral("nickname"), group.nickname);
    object.insert(QStringLiteral("pic_num"), m_store.faceCount(group.groupId));
    return object;
}

// Serves four routes. keyName is both the query parameter to read and the choice of the source:
// empty takes every group, "group_id" one group, "person_id" the groups of a person, and any other
// name is treated as a device id. Each case just gathers ids; turning them into JSON is shared at
// the end.
HttpReply FaceApi::groups(const HttpRequest &request, const QString &keyName)
{
    QStringList ids;
    if (keyName.isEmpty()) {
        for (const FaceGroup &group : m_store.groups)
            ids.append(group.groupId);
    } else {
        const QString value = request.queryValue(keyName);
        if (value.isEmpty())
            return errorReply(kErrorBadParameter, keyName + QStringLiteral(" required"));
        if (keyName == QLatin1String("group_id")) {
            if (!m_store.group(value))
                return errorReply(kErrorUnknownId, QStringLiteral("no such group"));
            ids.append(value);
        } else if (keyName == QLatin1String("person_id")) {
            const FacePerson *person = m_store.person(value);
            if (!person)
                return errorReply(kErrorUnknownId, QStringLiteral("no such person"));
            ids = person->groups;
        } else {
            const AnalysisDevice *device = m_store.device(value);
            if (!device)
                return errorReply(kErrorUnknownId, QStringLiteral("no such device"));
            ids = device->groups;
        }
    }
    QJsonArray list;
    // Ids taken from a person or device may name a group the store does not hold. Those are
    // skipped, so the reply can be shorter than the id list, and a person without groups gets an
    // empty array.
    for (const QString &id : ids)
        if (const FaceGroup *group = m_store.group(id))
            list.append(groupJson(*group));
    QJsonObject object;
    object.insert(QStringLiteral("groups"), list);
    return jsonReply(object);
}

// Both the list and the single-person reply go through here, so a key added here appears in both.
QJsonObject FaceApi::personJson(const FacePerson &person) const
{
    QJsonObject object;
    object.insert(QStringLiteral("person_id"), person.personId);
    object.insert(QStringLiteral("person_name"), person.personName);
    object.insert(QStringLiteral("gender"), person.gender);
    object.insert(QStringLiteral("age"), person.age);
    object.insert(QStringLiteral("race"), person.race);
    object.insert(QStringLiteral("birthday"), person.birthday);
    object.insert(QStringLiteral("id_card"), person.idCard);
    object.insert(QStringLiteral("address"), person.address);
    object.insert(QStringLiteral("tag"), person.tag);
    object.insert(QStringLiteral("remark"), person.remark);
    object.insert(QStringLiteral("add_time"), double(person.addTime));
    object.insert(QStringLiteral("user_id"), person.userId);
    object.insert(QStringLiteral("threshold"), person.threshold);
    return object;
}

HttpReply FaceApi::personList()
{
    return listReply("persons", m_store.persons,
                     [this](const FacePerson &person) { return personJson(person); });
}

HttpReply FaceApi::personInfo(const HttpRequest &request)
{
    const QString id = request.queryValue(QStringLiteral("person_id"));
    if (id.isEmpty())
        return errorReply(kErrorBadParameter, QStringLiteral("person_id required"));
    const FacePerson *person = m_store.person(id);
    if (!person)
        return errorReply(kErrorUnknownId, QStringLiteral("no such person"));
    // The person's keys stand at the top level of the reply.
    return jsonReply(personJson(*person));
}

QJsonObject FaceApi::faceJson(const FaceImage &face) const
{
    QJsonObject object;
    object.insert(QStringLiteral("face_id"), face.faceId);
    object.insert(QStringLiteral("image_id"), face.imageId);
    object.insert(QStringLiteral("person_id"), face.personId);
    object.insert(QStringLiteral("tag"), face.tag);
    object.insert(QStringLiteral("position_x"), face.x);
    object.insert(QStringLiteral("position_y"), face.y);
    object.insert(QStringLiteral("position_w"), face.w);
    object.insert(QStringLiteral("position_h"), face.h);
    object.insert(QStringLiteral("user_id"), face.userId);
    object.insert(QStringLiteral("add_time"), double(face.addTime));
    // picture() recognises a face by comparing the path with the same facePicturePath() result, so
    // both must keep using that function. m_baseUrl has to supply everything before "pictures/",
    // the slash included.
    object.insert(QStringLiteral("url"), QString(m_baseUrl + FaceStore::facePicturePath(face.faceId)));
    return object;
}

HttpReply FaceApi::faceInfo(const HttpRequest &request)
{
    const QString id = request.queryValue(QStringLiteral("face_id"));
    if (id.isEmpty())
        return errorReply(kErrorBadParameter, QStringLiteral("face_id required"));
    const FaceImage *face = m_store.face(id);
    if (!face)
        return errorReply(kErrorUnknownId, QStringLiteral("no such face"));
    QJsonObject object;
    // The face is nested under a "face" key, unlike personInfo(), which puts its keys at the top
    // level.
    object.insert(QStringLiteral("face"), faceJson(*face));
    return jsonReply(object);
}

HttpReply FaceApi::personFaces(const HttpRequest &request)
{
    const QString id = request.queryValue(QStringLiteral("person_id"));
    if (id.isEmpty())
        return errorReply(kErrorBadParameter, QStringLiteral("person_id required"));
    // This lookup separates an unknown person, which is an error, from a known person without
    // faces, who gets an empty array.
    if (!m_store.person(id))
        return errorReply(kErrorUnknownId, QStringLiteral("no such person"));
    QJsonArray list;
    for (const FaceImage &face : m_store.faces)
        if (face.personId == id)
            list.append(faceJson(face));
    QJsonObject object;
    object.insert(QStringLiteral("faces"), list);
    return jsonReply(object);
}

// The groups of a device and its analysing state are not part of this object: groups come from
// device/group_list, and the state shows up just as a number in resource().
QJsonObject FaceApi::deviceJson(const AnalysisDevice &device) const
{
    QJsonObject object;
    object.insert(QStringLiteral("device_id"), device.deviceId);
    object.insert(QStringLiteral("dev_name"), device.devName);
    object.insert(QStringLiteral("address"), device.address);
    object.insert(QStringLiteral("port"), device.port);
    object.insert(QStringLiteral("stream"), device.stream);
    object.insert(QStringLiteral("nickname"), device.nickname);
    object.insert(QStringLiteral("username"), device.username);
    object.insert(QStringLiteral("password"), device.password);
    object.insert(QStringLiteral("protocol"), device.protocol);
    object.insert(QStringLiteral("type"), device.type);
    object.insert(QStringLiteral("vendor"), device.vendor);
    object.insert(QStringLiteral("mac"), device.mac);
    object.insert(QStringLiteral("channel_no"), device.channelNo);
    object.insert(QStringLiteral("add_time"), double(device.addTime));
    object.insert(QStringLiteral("remark"), device.remark);
    object.insert(QStringLiteral("user_id"), device.userId);
    return object;
}

HttpReply FaceApi::deviceList()
{
    return listReply("devices", m_store.devices,
                     [this](const AnalysisDevice &device) { return deviceJson(device); });
}

// Has three outcomes: missing or malformed parameters give an error reply, credentials that match
// no camera give "success" false, and a match gives the MAC and the number of channels.
HttpReply FaceApi::deviceCheck(const HttpRequest &request)
{
    const QString address = request.queryValue(QStringLiteral("address"));
    const QString username = request.queryValue(QStringLiteral("username"));
    const QString password = request.queryValue(QStringLiteral("password"));
    int port = 0;
    // The password is deliberately absent from this test, so an empty one is compared with the
    // cameras like any other. readInt() must stand before the range checks because it fills in
    // port.
    if (address.isEmpty() || username.isEmpty() || !readInt(request, QStringLiteral("port"), &port)
        || port < 1 || port > 65535
        || !validProtocol(request.queryValue(QStringLiteral("protocol"))))
        return errorReply(kErrorBadParameter,
                          QStringLiteral("address, port, username and protocol required"));
    int channels = 0;
    QString mac;
    // This is the fallback for addresses that are not listed: any credentials pass, with one
    // channel. The loop below still runs and overrides it, so with the flag set a listed camera
    // with 4 channels reports 4 and an unlisted address reports 1.
    if (m_store.anyCameraChecks) {
        channels = 1;
        mac = macFor(address);
    }
    for (const CheckableCamera &camera : m_store.cameras) {
        // A camera port of 0 matches any requested port. The first match ends the search, and its
        // channel count replaces the fallback even when it is 0, so a listed camera with 0
        // channels answers "success" false although anyCameraChecks is set.
        if (camera.address == address && (camera.port == 0 || camera.port == port)
            && camera.username == username && camera.password == password) {
            channels = camera.channels;
            mac = camera.mac.isEmpty() ? macFor(address) : camera.mac;
            break;
        }
    }
    if (channels <= 0)
        return jsonReply(success(false)); // the camera did not answer these credentials
    QJsonObject object = success();
    object.insert(QStringLiteral("mac"), mac);
    object.insert(QStringLiteral("channel_num"), channels);
    return jsonReply(object);
}

// The device is built as a local value and joins the store after all checks have passed, so a
// refused request leaves no trace there.
HttpReply FaceApi::deviceAdd(const HttpRequest &request, const FaceUser &caller)
{
    AnalysisDevice device;
    device.devName = request.queryValue(QStringLiteral("dev_name"));
    device.protocol = request.queryValue(QStringLiteral("protocol"));
    device.address = request.queryValue(QStringLiteral("address"));
    device.username = request.queryValue(QStringLiteral("username"));
    device.password = request.queryValue(QStringLiteral("password"));
    device.stream = request.queryValue(QStringLiteral("stream"));
    // Password and stream may be empty. Port 0 is accepted here, whereas deviceCheck() starts at
    // 1.
    if (device.devName.isEmpty() || device.address.isEmpty() || device.username.isEmpty()
        || !validProtocol(device.protocol)
        || !readInt(request, QStringLiteral("port"), &device.port) || device.port < 0
        || device.port > 65535
        || !readInt(request, QStringLiteral("channel_no"), &device.channelNo)
        || device.channelNo < 0)
        return errorReply(kErrorBadParameter, QStringLiteral(
            "dev_name, protocol, address, port, username and channel_no required"));
    // The id is drawn after validation, so refused requests use up none.
    device.deviceId = m_store.nextDeviceId();
    // The owner comes from the key that made the call, not from a request parameter.
    device.userId = caller.userId;
    device.nickname = caller.nickname;
    device.type = QStringLiteral("camera");
    device.mac = macFor(device.address);
    // The clock counts seconds and the store keeps milliseconds: 1700000000 becomes 1700000000000.
    device.addTime = lumora::clock().wallSeconds() * 1000;
    m_store.devices.append(device);
    QJsonObject object = success();
    object.insert(QStringLiteral("device_id"), device.deviceId);
    return jsonReply(object);
}

HttpReply FaceApi::deviceSetInfo(const HttpRequest &request)
{
    const QString id = request.queryValue(QStringLiteral("device_id"));
    if (id.isEmpty())
        return errorReply(kErrorBadParameter, QStringLiteral("device_id required"));
    AnalysisDevice *device = m_store.device(id);
    if (!device)
        return errorReply(kErrorUnknownId, QStringLiteral("no such device"));
    // All edits go to a copy that replaces the device at the very end. A request with a good
    // dev_name and a bad port thus changes nothing, and the 0 that readInt() leaves after a
    // failure is thrown away with the copy.
    AnalysisDevice changed = *device;
    // Pairs each text parameter with the member it sets. Another text field needs just a new row;
    // numbers need their own checks and are handled below.
    const struct { const char *name; QString AnalysisDevice::*field; } texts[] = {
        {"dev_name", &AnalysisDevice::devName}, {"protocol", &AnalysisDevice::protocol},
        {"address", &AnalysisDevice::address}, {"username", &AnalysisDevice::username},
        {"password", &AnalysisDevice::password}, {"stream", &AnalysisDevice::stream},
        {"mac", &AnalysisDevice::mac}, {"remark", &AnalysisDevice::remark},
        {"user_id", &AnalysisDevice::userId}};
    // Presence counts, not content: "remark=" clears the remark, while leaving the parameter out
    // keeps the old one.
    for (const auto &text : texts)
        if (request.hasQuery(QLatin1String(text.name)))
            changed.*text.field = request.queryValue(QLatin1String(text.name));
    // Port and channel are checked just when sent. The protocol is checked each time on the merged
    // result, so a request cannot clear it with "protocol=".
    if ((request.hasQuery(QStringLiteral("port"))
         && (!readInt(request, QStringLiteral("port"), &changed.port) || changed.port < 0
             || changed.port > 65535))
        || (request.hasQuery(QStringLiteral("channel_no"))
            && (!readInt(request, QStringLiteral("channel_no"), &changed.channelNo)
                || changed.channelNo < 0))
        || !validProtocol(changed.protocol))
        return errorReply(kErrorBadParameter, QStringLiteral("malformed port, channel_no "
                                                             "or protocol"));
    *device = changed;
    return jsonReply(success());
}

HttpReply FaceApi::deviceDelete(const HttpRequest &request)
{
    const QString id = request.queryValue(QStringLiteral("device_id"));
    if (id.isEmpty())
        return errorReply(kErrorBadParameter, QStringLiteral("device_id required"));
    // The loop returns right after the removal, so it never continues with indexes that removeAt()
    // has shifted. This also makes "deleted" a fixed 1.
    for (int i = 0; i < m_store.devices.size(); ++i) {
        if (m_store.devices[i].deviceId == id) {
            m_store.devices.removeAt(i);
            QJsonObject object = success();
            object.insert(QStringLiteral("deleted"), 1);
            return jsonReply(object);
        }
    }
    return errorReply(kErrorUnknownId, QStringLiteral("no such device"));
}

// Binds or unbinds a device and a group by editing the group list of the stored device. Both ids
// must exist for either direction.
HttpReply FaceApi::deviceGroup(const HttpRequest &request, bool remove)
{
    const QString deviceId = request.queryValue(QStringLiteral("device_id"));
    const QString groupId = request.queryValue(QStringLiteral("group_id"));
    if (deviceId.isEmpty() || groupId.isEmpty())
        return errorReply(kErrorBadParameter, QStringLiteral("device_id and group_id required"));
    AnalysisDevice *device = m_store.device(deviceId);
    if (!device)
        return errorReply(kErrorUnknownId, QStringLiteral("no such device"));
    if (!m_store.group(groupId))
        return errorReply(kErrorUnknownId, QStringLiteral("no such group"));
    if (remove) {
        // Unbinding a library the device is not bound to changes nothing: success false.
        return jsonReply(success(device->groups.removeAll(groupId) > 0));
    }
    // The check keeps a group from being listed twice. Binding again is still a success, whereas
    // unbinding a second time reports false.
    if (!device->groups.contains(groupId))
        device->groups.append(groupId);
    return jsonReply(success());
}

HttpReply FaceApi::resource()
{
    // "used" counts the devices under analysis; "unused" is what is left of "total".
    int used = 0;
    // Counting the flags each time, instead of keeping a counter, means that deleting a device
    // under analysis frees its place without further work.
    for (const AnalysisDevice &device : m_store.devices)
        if (device.analysing)
            ++used;
    QJsonObject object;
    object.insert(QStringLiteral("total"), m_store.resourceTotal);
    object.insert(QStringLiteral("used"), used);
    // The lower limit matters when the total is smaller than the number already running: total 2
    // with 3 in use gives 0, not -1.
    object.insert(QStringLiteral("unused"), qMax(0, m_store.resourceTotal - used));
    return jsonReply(object);
}

HttpReply FaceApi::videoAnalyze(const HttpRequest &request, bool start)
{
    const QString id = request.queryValue(QStringLiteral("device_id"));
    if (id.isEmpty())
        return errorReply(kErrorBadParameter, QStringLiteral("device_id required"));
    AnalysisDevice *device = m_store.device(id);
    if (!device)
        return errorReply(kErrorUnknownId, QStringLiteral("no such device"));
    // Capacity is checked just for a device that is not yet running. Repeating a start succeeds
    // even when all places are taken, and a stop skips the check altogether.
    if (start && !device->analysing) {
        int used = 0;
        for (const AnalysisDevice &other : m_store.devices)
            used += other.analysing ? 1 : 0;
        // The device to be started is not in the count yet, so equality already means full: with a
        // total of 4 and 4 in use, a fifth is refused.
        if (used >= m_store.resourceTotal)
            return jsonReply(success(false)); // no analysis capacity left
    }
    device->analysing = start;
    return jsonReply(success());
}

// Checks the body, the "img" part, the group, the threshold and the picture in that order, and the
// first fault decides the error. After that the result comes either from a stored answer for the
// group or from a comparison with the faces of the persons in it.
HttpReply FaceApi::recognize(const HttpRequest &request)
{
    const QByteArray boundary = Multipart::boundaryOf(request.header("content-type"));
    QList<MultipartPart> parts;
    QString error;
    // Without a boundary parse() is not run and error stays empty, which is why the message
    // supplies its own "no boundary" text.
    if (boundary.isEmpty() || !Multipart::parse(request.body, boundary, &parts, &error))
        return errorReply(kErrorBadParameter,
                          QStringLiteral("malformed multipart body: %1")
                              .arg(boundary.isEmpty() ? QStringLiteral("no boundary") : error));
    // Points into parts, so that list must stay alive and unchanged until the picture is decoded.
    // The loop does not stop at a match, so with several "img" parts the last one counts.
    const MultipartPart *img = nullptr;
    for (const MultipartPart &part : parts)
        if (part.name == "img")
            img = &part;
    if (!img)
        return errorReply(kErrorBadParameter, QStringLiteral("no \"img\" part"));
    const QString groupId = request.queryValue(QStringLiteral("group_id"));
    if (groupId.isEmpty())
        return errorReply(kErrorBadParameter, QStringLiteral("group_id required"));
    const FaceGroup *group = m_store.group(groupId);
    if (!group)
        return errorReply(kErrorUnknownId, QStringLiteral("no such group"));
    // An empty threshold means the library's own.
    int threshold = group->threshold;
    const QString thresholdText = request.queryValue(QStringLiteral("threshold"));
    if (!thresholdText.isEmpty()) {
        // Whole numbers are required: "80" is taken, "80.5" is an error. No range is enforced.
        bool ok = false;
        threshold = thresholdText.toInt(&ok);
        if (!ok)
            return errorReply(kErrorBadParameter, QStringLiteral("malformed threshold"));
    }
    // Decoding comes before the stored answer is looked up, so even a group with a preset answer
    // needs a readable picture.
    const QImage image = FacePicture::decode(img->data);
    if (image.isNull())
        return errorReply(kErrorNoFace, QStringLiteral("no face found in the picture"));

    // Points at an element of m_store.faces, so that list must not change before the reply has
    // been built.
    const FaceImage *best = nullptr;
    double confidence = 0;
    const auto answer = m_answers.constFind(groupId);
    // The preset answer takes the person's first face in store order and does not ask whether the
    // person belongs to the group. If the person has no face, best stays null and the preset score
    // is not reported.
    if (answer != m_answers.constEnd()) {
        for (const FaceImage &face : m_store.faces) {
            if (face.personId == answer->personId) {
                best = &face;
                break;
            }
        }
        confidence = answer->score;
    } else {
        // The uploaded picture is hashed once, then compared with the hash stored with each face.
        const uint64_t hash = FacePicture::hash(image);
        for (const FaceImage &face : m_store.faces) {
            const FacePerson *person = m_store.person(face.personId);
            // Faces whose person is missing or not in the requested group are no candidates,
            // however similar they are.
            if (!person || !person->groups.contains(groupId))
                continue;
            const double score = FacePicture::similarity(hash, face.hash);
            // The test for a null best lets the first candidate in even with a score of 0, so a
            // group with any face names somebody. The strict comparison keeps the earlier face on
            // a tie: scores 40, 72, 72 select the second face.
            if (!best || score > confidence) {
                best = &face;
                confidence = score;
            }
        }
    }
    // With no face to compare with, the answer names nobody with confidence 0.
    const FacePerson *person = best ? m_store.person(best->personId) : nullptr;
    QJsonObject recognition;
    recognition.insert(QStringLiteral("confidence"), best ? confidence : 0.0);
    recognition.insert(QStringLiteral("person_id"), person ? person->personId : QString());
    recognition.insert(QStringLiteral("person_name"), person ? person->personName : QString());
    // The counter is raised before use and just on this path, so refused requests leave no gaps in
    // the ids.
    recognition.insert(QStringLiteral("recognition_id"), QString::number(++m_recognitionCount));
    // Reaching the threshold is enough: 80 against 80 is true, 79.9 is false. The null test is
    // needed because with a threshold of 0 and no face, 0 >= 0 would claim a match with nobody.
    recognition.insert(QStringLiteral("same"), best != nullptr && confidence >= threshold);
    recognition.insert(QStringLiteral("face_id"), best ? best->faceId : QString());
    QJsonObject object;
    object.insert(QStringLiteral("recognition"), recognition);
    return jsonReply(object);
}

// Shared by compareCount() and compareLog(). On true, logs holds the matching entries in store
// order; on false, *error holds the finished reply for the caller to return. The pointers refer to
// m_store.compareLogs and are good just until that list changes.
bool FaceApi::selectLogs(const HttpRequest &request, const FaceUser &caller,
                         QList<const CompareLogEntry *> *logs, HttpReply *error) const
{
    const QString userId = request.queryValue(QStringLiteral("user_id"));
    if (userId.isEmpty()) {
        *error = errorReply(kErrorBadParameter, QStringLiteral("user_id required"));
        return false;
    }
    // A key reads its own user's log only.
    if (userId != caller.userId) {
        *error = errorReply(kErrorBadParameter, QStringLiteral("user_id is not the key's user"));
        return false;
    }
    // The dates go together: with just one given, the other is read as an empty text, fails to
    // parse and gives an error. With neither, begin stays invalid, and that switches off the date
    // filter in the loop.
    const bool hasBegin = request.hasQuery(QStringLiteral("begin_date"));
    const bool hasEnd = request.hasQuery(QStringLiteral("end_date"));
    QDateTime begin, end;
    if (hasBegin || hasEnd) {
        begin = QDateTime::fromString(request.queryValue(QStringLiteral("begin_date")),
                                      kTimeFormat);
        end = QDateTime::fromString(request.queryValue(QStringLiteral("end_date")), kTimeFormat);
        if (!begin.isValid() || !end.isValid()) {
            *error = errorReply(kErrorBadParameter,
                                QStringLiteral("begin_date and end_date take "
                                               "\"yyyy-MM-dd HH:mm:ss\""));
            return false;
        }
    }
    // The begin time is inclusive. An end of 10:00:05 still takes an entry at 10:00:05.999 but not
    // one at 10:00:06.000. A begin later than the end by a second or more selects nothing and is
    // no error.
    for (const CompareLogEntry &entry : m_store.compareLogs) {
        if (entry.userId != caller.userId)
            continue;
        // Dates have whole seconds: the end date covers its whole second.
        if (begin.isValid() && (entry.compareTime < begin.toMSecsSinceEpoch()
                                || entry.compareTime >= end.toMSecsSinceEpoch() + 1000))
            continue;
        logs->append(&entry);
    }
    return true;
}

// Counts by user and dates alone. person_id and group_id have no effect here, so the count can be
// larger than the list compareLog() returns with those filters.
HttpReply FaceApi::compareCount(const HttpRequest &request, const FaceUser &caller)
{
    QList<const CompareLogEntry *> logs;
    HttpReply error;
    if (!selectLogs(request, caller, &logs, &error))
        return error;
    QJsonObject object;
    object.insert(QStringLiteral("count"), logs.size());
    return jsonReply(object);
}

// Names of the group, person and device come from the entry itself and are not looked up, so a log
// line keeps its text after the device has been renamed or deleted.
QJsonObject FaceApi::compareLogJson(const CompareLogEntry &entry) const
{
    QJsonObject object;
    object.insert(QStringLiteral("url"), QString(m_baseUrl + entry.picturePath));
    object.insert(QStringLiteral("score"), entry.score);
    object.insert(QStringLiteral("nickname"), entry.nickname);
    object.insert(QStringLiteral("compare_time"), double(entry.compareTime));
    object.insert(QStringLiteral("group_name"), entry.groupName);
    object.insert(QStringLiteral("person_name"), entry.personName);
    object.insert(QStringLiteral("user_id"), entry.userId);
    object.insert(QStringLiteral("person_id"), entry.personId);
    object.insert(QStringLiteral("group_id"), entry.groupId);
    object.insert(QStringLiteral("face_id"), entry.faceId);
    object.insert(QStringLiteral("dev_name"), entry.devName);
    object.insert(QStringLiteral("device_id"), entry.deviceId);
    return object;
}

// Checks the paging values, collects the caller's entries, narrows them by person and group,
// sorts, and cuts out one page. The cut must come last, or pages would be taken from an unfiltered
// or unsorted list.
HttpReply FaceApi::compareLog(const HttpRequest &request, const FaceUser &caller)
{
    int page = 0, pageSize = 0;
    if (!readInt(request, QStringLiteral("page_now"), &page) || page < 0
        || !readInt(request, QStringLiteral("page_size"), &pageSize) || pageSize < 1
        || pageSize > 1000)
        return errorReply(kErrorBadParameter,
                          QStringLiteral("page_now (0 or more) and page_size (1 to 1000) "
                                         "required"));
    QList<const CompareLogEntry *> logs;
    HttpReply error;
    if (!selectLogs(request, caller, &logs, &error))
        return error;
    // An empty value means no filter; when both are given, an entry has to match both.
    const QString personId = request.queryValue(QStringLiteral("person_id"));
    const QString groupId = request.queryValue(QStringLiteral("group_id"));
    QList<const CompareLogEntry *> filtered;
    for (const CompareLogEntry *entry : logs)
        if ((personId.isEmpty() || entry->personId == personId)
            && (groupId.isEmpty() || entry->groupId == groupId))
            filtered.append(entry);
    // Newest first; pages count from 1, and page 0 is read as the first page too.
    std::stable_sort(filtered.begin(), filtered.end(),
                     [](const CompareLogEntry *a, const CompareLogEntry *b) {
                         // The comparison must stay strict, as std::stable_sort requires; ">="
                         // would break its contract. Entries with equal times keep their order
                         // from the store, so paging gives the same sequence each time.
                         return a->compareTime > b->compareTime;
                     });
    // Page 3 with 20 per page starts at index 40 and covers 40 to 59. The product is computed in
    // 64 bits because a large page number times 1000 would overflow an int.
    const qint64 first = qint64(qMax(page, 1) - 1) * pageSize;
    QJsonArray list;
    // Both limits are needed: the list size ends a short last page, and a page beyond the end
    // gives an empty array, not an error.
    for (qint64 i = first; i < filtered.size() && i < first + pageSize; ++i)
        list.append(compareLogJson(*filtered[int(i)]));
    QJsonObject object;
    object.insert(QStringLiteral("compareLogs"), list);
    return jsonReply(object);
}

HttpReply FaceApi::picture(const QString &path)
{
    QByteArray jpeg;
    if (path.startsWith(QLatin1String("pictures/"))) {
        // Each face's path is built and compared with the request, so no id has to be parsed out
        // of the path and the form of the path is defined in one place.
        for (const FaceImage &face : m_store.faces)
            if (FaceStore::facePicturePath(face.faceId) == path)
                jpeg = face.jpeg;
    } else {
        // The suffix is optional: "captures/17.jpg" and "captures/17" both look up the id "17".
        QString id = path.mid(int(qstrlen("captures/")));
        if (id.endsWith(QLatin1String(".jpg")))
            id.chop(4);
        // An unknown id gives an empty byte array, which the check below turns into the error.
        jpeg = m_store.captures.value(id);
    }
    // Covers an unknown id as well as an entry that is stored without picture data.
    if (jpeg.isEmpty())
        return errorReply(kErrorUnknownId, QStringLiteral("no such picture"), 404);
    // Built by hand because jsonReply() would write a JSON body; here the JPEG bytes go out
    // unchanged under their own content type.
    HttpReply reply;
    reply.contentType = "image/jpeg";
    reply.body = jpeg;
    return reply;
}

} // namespace facesim
