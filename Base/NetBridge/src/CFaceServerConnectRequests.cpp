// The connector's request operations: users, analysis devices, libraries, persons, faces,
// recognition and the compare history, copied into the engine's fixed-size records.

#include "CFaceServerConnect.h"

#include "face/FaceServiceApi.h"

#include "lumora/TextUtil.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace netbridge {

namespace {

// Shared by the add times of users, groups, persons and faces, so those records all carry the same
// 19-character text, such as 2024-03-05 14:07:09.
const char kAddTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// N is deduced from the array, so the copy gets the field's real size, and a plain pointer does
// not compile here. The temporary byte array lives until the end of the statement, which keeps
// constData valid during the copy.
template <size_t N>
void copyUtf8(char (&target)[N], const QString &text)
{
    lumora::copyText(target, text.toUtf8().constData());
}

// Same as copyUtf8 but in the platform's local 8-bit encoding. The two are not interchangeable:
// user, group and person records are filled with this one, device records and recognition hits
// with UTF-8, and readers of a record depend on its encoding.
template <size_t N>
void copyLocal(char (&target)[N], const QString &text)
{
    lumora::copyText(target, text.toLocal8Bit().constData());
}

// A null pointer becomes a null QString, so optional arguments such as the device id of a
// recognition may be left out by the caller.
QString fromText(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The time is written in whatever time zone the QDateTime carries, without conversion. An invalid
// time gives an empty text.
QString addTime(const QDateTime &time)
{
    return time.toString(QLatin1String(kAddTimeFormat));
}

// A score or confidence cut toward zero; out-of-range values read as 0.
int rateOf(double value)
{
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined in C++. So 87.9 gives 87, while NaN and 3e9 give 0.
    if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0)
        return 0;
    return static_cast<int>(value);
}

// How many records a reply fills: the capacity, or fewer when the server sent fewer.
int fillCount(const int *count, int available)
{
    // On entry the caller's count is the capacity of its array. Capacity 10 with 3 records gives
    // 3, capacity 2 with 5 records gives 2 and drops the rest, and a negative capacity gives 0, so
    // the copy loops do not run.
    return qMax(0, qMin(*count, available));
}

// The flag decides what becomes of kinds other than 1 and 6. Kind 3, for example, gives an empty
// text when a device is added (flag false) but "onvif" when one is modified (flag true).
QString protocolText(int kind, bool otherIsOnvif)
{
    if (kind == 1)
        return QStringLiteral("tq");
    if (kind == 6 || otherIsOnvif)
        return QStringLiteral("onvif");
    return QString();
}

} // namespace

// The count goes in as the capacity of the users array and comes out as the number filled. On
// failure both the array and the count stay as they were. The other list operations here follow
// the same pattern.
int CFaceServerConnect::GetFaceServerUsers(int session, FaceServer_User *users, int *count)
{
    // The service object exists only once a login has made it, so before that every operation must
    // stop here rather than use a null pointer.
    if (!api() || !users || !count)
        return -1;
    QList<FaceUserInfo> list;
    if (api()->http().getUsers(api()->key(session), list) != 0)
        return -1;
    const int filled = fillCount(count, list.size());
    for (int i = 0; i < filled; ++i) {
        copyLocal(users[i].nickname, list[i].nickname);
        copyLocal(users[i].role, list[i].role);
        copyLocal(users[i].add_time, addTime(list[i].addTime));
        users[i].resources_num = list[i].resourcesNum;
    }
    *count = filled;
    return 0;
}

// Tests the device through the server first and adds it only when the test passes, then hands the
// id from the server back in deviceId.
int CFaceServerConnect::AddAnalyzeDevice(int session, const char *address, int port,
                                         const char *user, const char *password,
                                         const char *name, int protocolKind, int channelNo,
                                         int stream, int mode, char *deviceId)
{
    if (!api())
        return -1;
    const QString protocol = protocolText(protocolKind, false);
    // Only mode 2 contacts the server. Any other mode reports success with 0 and leaves deviceId
    // untouched, so a result of 0 alone does not mean that an id was written.
    if (mode != 2)
        return 0;
    if (!deviceId)
        return -1;
    HttpProcess &http = api()->http();
    const FaceLoginKey key = api()->key(session);
    // The test succeeds only with a positive answer. Zero is a failure here, unlike most of the
    // other requests, where zero means success.
    if (http.testDevice(key, fromText(address), port, fromText(user), fromText(password),
                        protocol)
        <= 0)
        return -1;
    const QString id = http.addDevice(key, fromText(address), port, fromText(user),
                                      fromText(password), fromText(name), protocol, channelNo,
                                      stream);
    // The add reports failure through an empty id, not through a result code.
    if (id.isEmpty())
        return -1;
    // The pointer carries no size, so the caller's buffer must have room for 64 bytes.
    lumora::copyText(deviceId, 64, id.toUtf8().constData());
    return 0;
}

// Shares one request with RemoveDeviceFromGroup. The last argument is false to add and true to
// remove, and the request's own answer is returned unchanged.
int CFaceServerConnect::AddDeviceToGroup(int session, const char *deviceId, const char *groupId)
{
    if (!api() || !deviceId || !groupId)
        return -1;
    return api()->http().setDeviceGroup(api()->key(session), fromText(deviceId),
                                        fromText(groupId), false);
}

int CFaceServerConnect::RemoveDeviceFromGroup(int session, const char *deviceId,
                                              const char *groupId)
{
    if (!api() || !deviceId || !groupId)
        return -1;
    return api()->http().setDeviceGroup(api()->key(session), fromText(deviceId),
                                        fromText(groupId), true);
}

// Sends the whole record, so every field must hold its wanted value, not just the changed ones.
// Texts are read with the field's size as a bound, because a completely filled field may have no
// terminator.
int CFaceServerConnect::ModifyAnalyzeDevice(int session, const FaceServer_Device *device)
{
    if (!api() || !device)
        return -1;
    AnalyzeDeviceInfo info;
    info.deviceId = QString::fromUtf8(device->device_id, int(lumora::boundedLength(
                                                             device->device_id, 64)));
    // The id tells the server which device to change, so a record without one is refused before
    // any request is made.
    if (info.deviceId.isEmpty())
        return -1;
    auto text = [](const char *field, size_t size) {
        return QString::fromUtf8(field, int(lumora::boundedLength(field, size)));
    };
    info.devName = text(device->dev_name, sizeof(device->dev_name));
    info.address = text(device->address, sizeof(device->address));
    info.port = device->port;
    info.channelNo = device->channel_no;
    // The stream is a number in the engine's record but text in the request. GetAnalyzeDevices
    // does the reverse conversion.
    info.stream = QString::number(device->stream);
    info.username = text(device->username, sizeof(device->username));
    info.password = text(device->password, sizeof(device->password));
    // With true, every protocol number except 1 is sent as "onvif", so a modify never sends an
    // empty protocol.
    info.protocol = protocolText(device->protocol, true);
    info.mac = text(device->mac, sizeof(device->mac));
    info.remark = text(device->remark, sizeof(device->remark));
    return api()->http().modifyDevice(api()->key(session), info);
}

// At most 64 bytes of the id are used, matching the size of the id field in the device record.
int CFaceServerConnect::DeleteAnalyzeDevice(int session, const char *deviceId)
{
    if (!api() || !deviceId)
        return -1;
    return api()->http().deleteDevice(api()->key(session),
                                      QString::fromUtf8(deviceId,
                                                        int(lumora::boundedLength(deviceId, 64))));
}

// Differs from StopVideoAnalyze only in the final flag, so a change to how the id is read belongs
// in both.
int CFaceServerConnect::StartVideoAnalyze(int session, const char *deviceId)
{
    if (!api() || !deviceId)
        return -1;
    return api()->http().videoAnalyze(
        api()->key(session), QString::fromUtf8(deviceId, int(lumora::boundedLength(deviceId, 64))),
        true);
}

int CFaceServerConnect::StopVideoAnalyze(int session, const char *deviceId)
{
    if (!api() || !deviceId)
        return -1;
    return api()->http().videoAnalyze(
        api()->key(session), QString::fromUtf8(deviceId, int(lumora::boundedLength(deviceId, 64))),
        false);
}

int CFaceServerConnect::GetAnalyzeDevices(int session, FaceServer_Device *devices, int *count)
{
    qDebug().noquote()
        << "-------------CFaceServerConnect::GetAnalyzeDevices-------------------";
    if (!api() || !devices || !count)
        return -1;
    QList<AnalyzeDeviceInfo> list;
    if (api()->http().getDevices(api()->key(session), list) != 0)
        return -1;
    const int filled = fillCount(count, list.size());
    for (int i = 0; i < filled; ++i) {
        const AnalyzeDeviceInfo &info = list[i];
        FaceServer_Device &device = devices[i];
        copyUtf8(device.device_id, info.deviceId);
        copyUtf8(device.dev_name, info.devName);
        copyUtf8(device.address, info.address);
        device.port = info.port;
        device.channel_no = info.channelNo;
        bool ok = false;
        const int stream = info.stream.toInt(&ok);
        // A stream text that is not a number, including an empty one, reads as 0 and does not fail
        // the whole list.
        device.stream = ok ? stream : 0;
        copyUtf8(device.username, info.username);
        copyUtf8(device.password, info.password);
        // Everything but "tq" reads as 6, including an empty protocol. A record read here and
        // passed to ModifyAnalyzeDevice is therefore sent back as "tq" or "onvif".
        device.protocol = info.protocol == QLatin1String("tq") ? 1 : 6;
        copyUtf8(device.mac, info.mac);
        copyUtf8(device.remark, info.remark);
    }
    *count = filled;
    return 0;
}

int CFaceServerConnect::GetFaceServerResource(int session, int *total, int *used, int *unused)
{
    if (!api() || !total || !used || !unused)
        return -1;
    // The three numbers are collected in locals first, so the caller's values change together or,
    // on failure, not at all.
    int t = 0, u = 0, n = 0;
    if (api()->http().getResource(api()->key(session), t, u, n) != 0)
        return -1;
    *total = t;
    *used = u;
    *unused = n;
    return 0;
}

// Unpacks a device record into the arguments of AddAnalyzeDevice and writes the new id back into
// the same record.
int CFaceServerConnect::AddAnalyzeDeviceRecord(int session, FaceServer_Device *device, int mode)
{
    if (!device)
        return -1;
    char id[64] = {};
    // The copies have the same sizes as the record's fields, so no text that fits its field is
    // shortened on the way.
    char address[sizeof(device->address)];
    char user[sizeof(device->username)];
    char password[sizeof(device->password)];
    lumora::copyText(address, device->address);
    lumora::copyText(user, device->username);
    lumora::copyText(password, device->password);
    // The server keeps the decimal channel number as the device's name.
    const QByteArray name = QByteArray::number(device->channel_no);
    // The name is a local byte array because constData must stay valid for the whole call. Channel
    // 12 is sent as the name "12".
    const int result = AddAnalyzeDevice(session, address, device->port, user, password,
                                        name.constData(), device->protocol, device->channel_no,
                                        device->stream, mode, id);
    // Other modes return 0 without producing an id. Copying then would overwrite the record's
    // existing id with zeros.
    if (result >= 0 && mode == 2)
        std::memcpy(device->device_id, id, sizeof(id));
    return result;
}

// ---- Libraries, persons and faces.

int CFaceServerConnect::GetGroupList(int session, int kind, const char *key,
                                     FaceServer_Groups *groups, int *count)
{
    qDebug().noquote() << "-------------CFaceServerConnect::GetGroupList-------------------"
                       << session;
    // The key may not be null even for kind 3, which takes no key. Callers pass an empty text
    // there.
    if (!api() || !key || !groups || !count)
        return -1;
    const QString value = QString::fromUtf8(key);
    QString keyName;
    // The kind selects which parameter the key is sent as, and so whether groups are looked up by
    // device, group or person.
    switch (kind) {
    case 0: keyName = QStringLiteral("device_id"); break;
    case 1: keyName = QStringLiteral("group_id"); break;
    case 2: keyName = QStringLiteral("person_id"); break;
    case 3:
        // Kind 3 asks without a key name, so a key given with it is refused instead of being
        // silently ignored.
        if (!value.isEmpty())
            return -1;
        break;
    default: return -1;
    }
    QList<FaceGroupInfo> list;
    // Only a negative answer is a failure here, whereas the other list requests treat any nonzero
    // answer as one.
    if (api()->http().getGroups(api()->key(session), value, list, keyName) < 0)
        return -1;
    const int filled = fillCount(count, list.size());
    for (int i = 0; i < filled; ++i) {
        const FaceGroupInfo &info = list[i];
        copyLocal(groups[i].group_id, info.groupId);
        copyLocal(groups[i].group_name, info.groupName);
        copyLocal(groups[i].tag, info.tag);
        groups[i].open = info.open ? 1 : 0;
        groups[i].person_num = info.personNum;
        groups[i].threshold = info.threshold;
        copyLocal(groups[i].add_time, addTime(info.addTime));
    }
    *count = filled;
    return 0;
}

namespace {
// Shared by the single read and the list. It does not touch add_time, which GetPersonById writes
// itself afterwards.
void fillPerson(FaceServer_Person &person, const FacePersonInfo &info)
{
    copyLocal(person.person_id, info.personId);
    copyLocal(person.person_name, info.personName);
    copyLocal(person.gender, info.gender);
    person.age = info.age;
    person.race = info.race;
    copyLocal(person.birthday, info.birthday);
    copyLocal(person.id_card, info.idCard);
    copyLocal(person.address, info.address);
    copyLocal(person.tag, info.tag);
    copyLocal(person.remark, info.remark);
}

// The caller passes the copy function because the encoding differs: GetPersonFaces uses the local
// one, GetFaceById uses UTF-8. The copy must take the field by reference to keep its array size.
// The face_id is not filled here.
template <typename Copy>
void fillFace(FaceServer_Face &face, const FaceImageInfo &info, Copy copy)
{
    copy(face.image_id, info.imageId);
    face.position_x = info.positionX;
    face.position_y = info.positionY;
    face.position_w = info.positionW;
    face.position_h = info.positionH;
    copy(face.add_time, addTime(info.addTime));
    copy(face.person_id, info.personId);
    copy(face.url, info.url);
}
} // namespace

// The record is both input and output: its person_id is read as the key, and the rest is filled
// only after the server has answered.
int CFaceServerConnect::GetPersonById(int session, FaceServer_Person *person)
{
    if (!api() || !person)
        return -1;
    FacePersonInfo info;
    info.personId = QString::fromUtf8(person->person_id,
                                      int(lumora::boundedLength(person->person_id, 64)));
    if (info.personId.isEmpty() || api()->http().getPersonInfo(api()->key(session), info) != 0)
        return -1;
    fillPerson(*person, info);
    copyLocal(person->add_time, addTime(info.addTime));
    return 0;
}

// Reads into a local record and copies it out in one piece, so a failed read leaves the caller's
// buffer and count alone. The buffer must have room for a whole FaceServer_Person, and being
// copied bytewise it needs no particular alignment.
int CFaceServerConnect::GetPersonCopy(int session, const char *personId, void *out, int *count)
{
    FaceServer_Person person{};
    lumora::copyText(person.person_id, personId);
    if (GetPersonById(session, &person) != 0)
        return -1;
    std::memcpy(out, &person, sizeof(person));
    *count = 1;
    return 0;
}

int CFaceServerConnect::GetPersonList(int session, FaceServer_Person *persons, int *count)
{
    if (!api() || !persons || !count)
        return -1;
    QList<FacePersonInfo> list;
    if (api()->http().getPersons(api()->key(session), list) != 0)
        return -1;
    const int filled = fillCount(count, list.size());
    for (int i = 0; i < filled; ++i)
        fillPerson(persons[i], list[i]);
    *count = filled;
    return 0;
}

int CFaceServerConnect::GetPersonFaces(int session, const char *personId, FaceServer_Face *faces,
                                       int *count)
{
    // The order of the tests matters: the first character of the id is read only after the pointer
    // is known not to be null.
    if (!api() || !personId || !faces || !count || !*personId)
        return -1;
    QList<FaceImagePtr> list;
    if (api()->http().getPersonFaces(api()->key(session), QString::fromUtf8(personId), list) != 0)
        return -1;
    const int filled = fillCount(count, list.size());
    for (int i = 0; i < filled; ++i) {
        copyLocal(faces[i].face_id, list[i]->faceId);
        // The generic lambda takes the field as a reference to its array, which lets copyLocal
        // deduce the size of each field.
        fillFace(faces[i], *list[i], [](auto &field, const QString &t) { copyLocal(field, t); });
    }
    *count = filled;
    return 0;
}

int CFaceServerConnect::GetFaceById(int session, const char *faceId, FaceServer_Face *face)
{
    if (!api() || !faceId || !face || !*faceId)
        return -1;
    FaceImageInfo info;
    info.faceId = QString::fromUtf8(faceId);
    if (api()->http().getFaceInfo(api()->key(session), info) != 0)
        return -1;
    fillFace(*face, info, [](auto &field, const QString &t) { copyUtf8(field, t); });
    return 0;
}

// Puts the path into the hit before the download and does not use the download's answer. The path
// thus says where the picture belongs, not that the file is there.
void CFaceServerConnect::fetchFacePicture(int session, const FaceImageInfo &face,
                                          FaceTargetInfo *hit, bool keepExisting)
{
    const QString dir = QString::fromUtf8(pictureDir());
    const QString path = facePicturePath(dir, face.faceId, face.url);
    copyUtf8(hit->szTargetPath, path);
    // The path is built from the face id, so a file already present can be reused and the request
    // saved.
    if (keepExisting && QFileInfo::exists(path))
        return;
    api()->http().downloadFile(api()->key(session), face.url, path, dir);
}

// Returns -1 only for missing arguments or a missing service. An unknown face gives 0 with the hit
// untouched, so callers must look at the hit to see whether anything was found.
int CFaceServerConnect::SaveFacePicture(int session, const char *faceId, FaceTargetInfo *hit)
{
    if (!api() || !faceId || !hit)
        return -1;
    const FaceLoginKey key = api()->key(session);
    FaceImageInfo face;
    face.faceId = QString::fromUtf8(faceId);
    if (face.faceId.isEmpty() || api()->http().getFaceInfo(key, face) != 0)
        return 0;
    // The requested id is set again because the lookup fills the same object. The picture's path
    // then depends on the id that was asked for, not on what the reply left there.
    face.faceId = QString::fromUtf8(faceId);
    fetchFacePicture(session, face, hit, false);
    FacePersonInfo person;
    person.personId = face.personId;
    // The person is optional. When the face has none or the lookup fails, the picture path stays
    // in the hit, the person fields keep their old values and the result is still 0.
    if (!person.personId.isEmpty() && api()->http().getPersonInfo(key, person) == 0) {
        copyUtf8(hit->szName, person.personName);
        copyUtf8(hit->szLicence, person.idCard);
        copyUtf8(hit->szGender, person.gender);
        copyUtf8(hit->szBirthday, person.birthday);
        copyUtf8(hit->szAddress, person.address);
        hit->nAge = person.age;
    }
    return 0;
}

// Common part of the file and memory forms, which check their pointers before calling. The
// fromFile flag changes two things: the local threshold test, and whether a picture already on
// disk is kept.
int CFaceServerConnect::recognize(int session, const QByteArray &picture, const char *groupId,
                                  const char *deviceId, int threshold, FaceTargetInfo *hit,
                                  bool fromFile)
{
    if (picture.size() > kRecognizeLimit)
        return -1;
    const FaceLoginKey key = api()->key(session);
    RecognizeResult result;
    const int answer = api()->http().recognize(key, result, picture, QString::fromUtf8(groupId),
                                               fromText(deviceId), threshold);
    // For files the confidence must be strictly above the threshold: 80 against a threshold of 80
    // returns 0 with the hit untouched. The negated comparison also rejects NaN. The memory form
    // fills the hit from any successful answer.
    if (answer != 0 || (fromFile && !(result.confidence > threshold)))
        return answer;
    FaceImageInfo face;
    face.faceId = result.faceId;
    // The face lookup serves only the picture. If it fails, the hit still gets its id, name and
    // rate below.
    if (!face.faceId.isEmpty() && api()->http().getFaceInfo(key, face) == 0) {
        face.faceId = result.faceId;
        fetchFacePicture(session, face, hit, fromFile);
    }
    // The licence field carries the recognition id here, while SaveFacePicture puts the person's
    // card number in it.
    copyUtf8(hit->szLicence, result.recognitionId);
    copyUtf8(hit->szTargetId, result.faceId);
    copyUtf8(hit->szName, result.personName);
    hit->nRate = rateOf(result.confidence);
    return answer;
}

int CFaceServerConnect::RecognizeFaceMemory(int session, const char *bytes, int length,
                                            const char *groupId, const char *deviceId,
                                            int threshold, FaceTargetInfo *hit)
{
    // The length is checked before the byte array is built, so an oversized or negative length
    // never leads to a copy.
    if (!api() || !bytes || length <= 0 || !groupId || !hit || length > kRecognizeLimit)
        return -1;
    return recognize(session, QByteArray(bytes, length), groupId, deviceId, threshold, hit,
                     false);
}

int CFaceServerConnect::RecognizeFaceFile(int session, const char *path, const char *groupId,
                                          const char *deviceId, int threshold,
                                          FaceTargetInfo *hit)
{
    if (!api() || !path || !groupId || !hit)
        return -1;
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kRecognizeLimit)
        return -1;
    // Reads up to one byte past the limit on purpose. A file that grew after the size check yields
    // 3145729 bytes, which recognize rejects, instead of a picture cut off at the limit.
    const QByteArray picture = file.read(kRecognizeLimit + 1);
    return recognize(session, picture, groupId, deviceId, threshold, hit, true);
}

// ---- The compare history.

int64_t CFaceServerConnect::joinWords(int low, int high)
{
    // Both halves pass through uint32_t so that a negative low word does not spread its sign into
    // the high half. High 1 and low 2 give 4294967298, and high 0 with low -1 gives 4294967295.
    return int64_t((uint64_t(uint32_t(high)) << 32) | uint32_t(low));
}

int CFaceServerConnect::QueryHistoryAlarm(int session, int64_t start, int64_t stop,
                                          const int32_t (&filter)[8], int page, int pageSize,
                                          int *count, QueryAlamrResult *results)
{
    // The eight ints are 32 bytes of text in memory order. The extra zero byte ends the text even
    // when all 32 are used.
    char text[sizeof(filter) + 1] = {};
    std::memcpy(text, filter, sizeof(filter));
    // The char array selects the overload taking const char *, so this call does not come back to
    // itself.
    return QueryHistoryAlarm(session, start, stop, text, page, pageSize, count, results);
}

// Asks for the number of matches first and then for one page, and fills one result per log entry
// with its pictures. The results array must hold pageSize entries, because count is only written
// here and not read as a capacity.
int CFaceServerConnect::QueryHistoryAlarm(int session, int64_t start, int64_t stop,
                                          const char *filter, int page, int pageSize,
                                          int *count, QueryAlamrResult *results)
{
    if (!api() || session < 0 || stop < start || !filter || !results || !count)
        return -1;
    // The times are seconds since 1970 and only their low 32 bits are used, so values from 0 to
    // 4294967295 pass unchanged.
    const QDateTime begin = QDateTime::fromSecsSinceEpoch(static_cast<uint32_t>(start));
    const QDateTime end = QDateTime::fromSecsSinceEpoch(static_cast<uint32_t>(stop));
    const FaceLoginKey key = api()->key(session);
    HttpProcess &http = api()->http();
    // The count is asked for by the time range alone; the filter goes only to the page request
    // below.
    const int total = http.getCompareCount(key, begin, end);
    qDebug().noquote() << "----CFaceServerConnect::QueryHistoryAlarm----" << start << stop
                       << total;
    // No matches is reported as -1, the same as a failure, and leaves the caller's count
    // unchanged. Once this test is passed, count holds the total even if the page request then
    // fails.
    if (total <= 0)
        return -1;
    *count = total;
    QList<CompareLogInfo> logs;
    const int pageResult = http.getCompareLog(key, logs, page, pageSize, begin, end,
                                              QString::fromUtf8(filter), QString());
    qDebug().noquote() << "----CFaceServerConnect::QueryHistoryAlarm----" << start << stop
                       << page << pageSize << session << pageResult << logs.size();
    if (pageResult != 0)
        return -1;
    const QString dir = QString::fromUtf8(pictureDir());
    QString folder = dir;
    // The slash is added only where needed. An empty picture folder stays empty, which makes the
    // capture names relative paths.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    // Bounded by the page size as well as by the reply, so a server sending more entries than
    // asked for cannot run past the caller's array.
    const int entries = qMax(0, qMin(pageSize, int(logs.size())));
    for (int i = 0; i < entries; ++i) {
        const CompareLogInfo &log = logs[i];
        QueryAlamrResult &result = results[i];
        // The name comes from the page and the index, so the first entry of page 2 is 2_0.jpg. The
        // same page of a later query uses the same names, which is why captures are downloaded
        // each time without looking for an existing file.
        const QString capture = folder + QStringLiteral("%1_%2.jpg").arg(page).arg(i);
        copyUtf8(result.capture_path, capture);
        http.downloadFile(key, log.url, capture, dir);
        // A log entry names one matched face, so only the first target is filled and target_count
        // is 1.
        FaceTargetInfo &target = result.targets[0];
        copyUtf8(target.szTargetId, log.faceId);
        target.nRate = rateOf(log.score);
        copyUtf8(target.szName, log.personName);
        copyUtf8(target.szGroupName, log.groupName);
        FaceImageInfo face;
        face.faceId = log.faceId;
        if (!face.faceId.isEmpty() && http.getFaceInfo(key, face) == 0) {
            face.faceId = log.faceId;
            // Several entries can match the same face, and the file name depends on the face id,
            // so an existing picture is kept and not fetched again.
            fetchFacePicture(session, face, &target, true);
        }
        copyUtf8(result.device_id, log.deviceId);
        result.alarm_kind = 202;
        // The same moment is given twice: as seconds since 1970, independent of time zone, and
        // below as text in this machine's local time.
        result.compare_time = log.compareTime.toSecsSinceEpoch();
        copyUtf8(result.compare_time_text,
                 log.compareTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        result.target_count = 1;
    }
    qDebug().noquote() << "----CFaceServerConnect::QueryHistoryAlarm----  end" << total;
    // Returns the total over the whole time range, not the number of entries filled. With 57
    // matches and a page size of 20 it returns 57, though at most 20 results were written.
    return total;
}

} // namespace netbridge
