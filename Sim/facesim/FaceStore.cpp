/*
 * Builds the simulated server's data from a JSON config and answers lookups on it. load() fills a
 * local store section by section, in an order that lets later sections look up earlier ones:
 * persons check their groups, and compare logs resolve faces, persons, groups, devices and users.
 * Only a completely read store replaces the current one. The lookups scan the lists from the front
 * and return pointers into them, so a pointer must not be kept across a change to its list or
 * another load.
 */
#include "FaceStore.h"

#include "FacePicture.h"

#include "lumora/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace facesim {

namespace {

// Numbers are accepted as text, so an id may be written as 7 or "7"; 15 significant digits keep
// whole numbers of up to 15 digits free of an exponent. The fallback applies to a missing key or
// another type, but not to an empty string, which is returned as it is.
QString text(const QJsonObject &object, const char *key, const QString &fallback = QString())
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return fallback;
}

int number(const QJsonObject &object, const char *key, int fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // toInt() also returns the fallback for a fraction such as 1.5 or a value beyond the int
    // range.
    return value.isDouble() ? value.toInt(fallback) : fallback;
}

QStringList texts(const QJsonObject &object, const char *key)
{
    QStringList list;
    const QJsonArray array = object.value(QLatin1String(key)).toArray();
    // A missing key or a value that is no array gives an empty list. Numeric items become decimal
    // text, so [3, "a"] yields "3" and "a".
    for (const QJsonValue &value : array)
        list.append(value.isString() ? value.toString() : QString::number(value.toInt()));
    return list;
}

// A time given as milliseconds, as local "yyyy-MM-dd HH:mm:ss", or as "seconds_ago".
qint64 timeMs(const QJsonObject &object, const char *key, qint64 nowMs)
{
    // The forms are tried in turn, and a string that does not parse as a date falls through to
    // "seconds_ago" and then to nowMs. With "seconds_ago": 90 the result is nowMs - 90000.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble())
        return qint64(value.toDouble());
    if (value.isString()) {
        const QDateTime at =
            QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (at.isValid())
            return at.toMSecsSinceEpoch();
    }
    const QJsonValue ago = object.value(QLatin1String("seconds_ago"));
    if (ago.isDouble())
        return nowMs - qint64(ago.toDouble() * 1000);
    return nowMs;
}

// A picture of a config entry: a file ("picture", relative to the config) or a generated
// face ("seed").
bool loadPicture(const QJsonObject &object, const QString &baseDir, int fallbackSeed,
                 QByteArray *jpeg, QString *error)
{
    const QString file = text(object, "picture");
    if (!file.isEmpty()) {
        // filePath() leaves an absolute path as it is and puts baseDir before a relative one. The
        // size is tested before anything is read, so a file above 4 MiB (4194304 bytes) is refused
        // without loading it.
        QFile input(QDir(baseDir).filePath(file));
        if (!input.open(QIODevice::ReadOnly) || input.size() > 4 * 1024 * 1024) {
            *error = QStringLiteral("cannot read picture %1").arg(file);
            return false;
        }
        *jpeg = input.readAll();
        return true;
    }
    *jpeg = FacePicture::encodeJpeg(FacePicture::generate(number(object, "seed", fallbackSeed)));
    if (jpeg->isEmpty()) {
        *error = QStringLiteral("no JPEG encoder");
        return false;
    }
    return true;
}

// The record of a list whose id field holds id, or null.
template <typename List, typename Record>
auto findById(List &list, QString Record::*field, const QString &id) -> decltype(&list[0])
{
    // The loop goes by reference because the address of the element itself is returned, not that
    // of a copy. With duplicate ids the first record wins. An empty list gives null; the &list[0]
    // in the return type is never evaluated.
    for (auto &record : list)
        if (record.*field == id)
            return &record;
    return nullptr;
}

} // namespace

// Builds the path from the id alone, "f1" giving "pictures/f1.jpg"; whether such a face exists is
// not checked here.
QString FaceStore::facePicturePath(const QString &faceId)
{
    return QStringLiteral("pictures/") + faceId + QStringLiteral(".jpg");
}

bool FaceStore::load(const QJsonObject &config, const QString &baseDir, QString *error)
{
    // Each error return below leaves with only this local store changed, so the data in use
    // survives a bad config.
    FaceStore loaded;
    // Read once, so that entries without a time of their own all get the same one.
    const qint64 nowMs = lumora::clock().wallSeconds() * 1000;
    int seed = 1;

    for (const QJsonValue &value : config.value(QLatin1String("users")).toArray()) {
        const QJsonObject o = value.toObject();
        FaceUser user;
        user.username = text(o, "username");
        user.password = text(o, "password");
        // The default id is the user's position in the list: "1" for the first user, "2" for the
        // second.
        user.userId = text(o, "user_id", QString::number(loaded.users.size() + 1));
        user.nickname = text(o, "nickname", user.username);
        user.role = text(o, "role", QStringLiteral("admin"));
        user.apiKey = text(o, "api_key");
        user.apiSecret = text(o, "api_secret");
        user.resourcesNum = number(o, "resources_num", 0);
        user.addTime = timeMs(o, "add_time", nowMs);
        if (user.username.isEmpty() || user.apiKey.isEmpty() || user.apiSecret.isEmpty()) {
            *error = QStringLiteral("a user needs username, api_key and api_secret");
            return false;
        }
        loaded.users.append(user);
    }
    // Records below that name no user_id belong to the first user; without users their owner is
    // empty.
    const QString owner = loaded.users.isEmpty() ? QString() : loaded.users.first().userId;

    for (const QJsonValue &value : config.value(QLatin1String("groups")).toArray()) {
        const QJsonObject o = value.toObject();
        FaceGroup group;
        group.groupId = text(o, "group_id");
        group.groupName = text(o, "group_name", group.groupId);
        group.tag = text(o, "tag");
        group.userId = text(o, "user_id", owner);
        group.nickname = text(o, "nickname");
        group.open = o.value(QLatin1String("open")).toBool(true);
        group.threshold = number(o, "threshold", 80);
        group.addTime = timeMs(o, "add_time", nowMs);
        if (group.groupId.isEmpty()) {
            *error = QStringLiteral("a group needs a group_id");
            return false;
        }
        loaded.groups.append(group);
    }

    for (const QJsonValue &value : config.value(QLatin1String("persons")).toArray()) {
        const QJsonObject o = value.toObject();
        FacePerson person;
        person.personId = text(o, "person_id");
        person.personName = text(o, "person_name");
        person.gender = text(o, "gender");
        person.age = number(o, "age", 0);
        person.race = number(o, "race", 0);
        person.birthday = text(o, "birthday");
        person.idCard = text(o, "id_card");
        person.address = text(o, "address");
        person.tag = text(o, "tag");
        person.remark = text(o, "remark");
        person.userId = text(o, "user_id", owner);
        person.threshold = number(o, "threshold", 80);
        person.addTime = timeMs(o, "add_time", nowMs);
        person.groups = texts(o, "groups");
        if (person.personId.isEmpty()) {
            *error = QStringLiteral("a person needs a person_id");
            return false;
        }
        for (const QString &groupId : person.groups) {
            // Groups are already loaded at this point, so the order of "groups" and "persons" in
            // the config text does not matter, but the order of these loops does.
            if (!loaded.group(groupId)) {
                *error = QStringLiteral("person %1 names unknown group %2")
                             .arg(person.personId, groupId);
                return false;
            }
        }
        // Faces listed under a person belong to it.
        for (const QJsonValue &faceValue : o.value(QLatin1String("faces")).toArray()) {
            QJsonObject face = faceValue.toObject();
            face.insert(QStringLiteral("person_id"), person.personId);
            FaceImage image;
            image.faceId = text(face, "face_id");
            image.personId = person.personId;
            if (image.faceId.isEmpty()) {
                *error = QStringLiteral("a face needs a face_id");
                return false;
            }
            // The image id defaults to the face id, so a config needs to give just one of them.
            image.imageId = text(face, "image_id", image.faceId);
            image.tag = text(face, "tag");
            image.userId = text(face, "user_id", owner);
            image.x = number(face, "position_x", 24);
            image.y = number(face, "position_y", 16);
            image.w = number(face, "position_w", 48);
            image.h = number(face, "position_h", 64);
            image.addTime = timeMs(face, "add_time", nowMs);
            // seed++ runs for each face, even one with a file or a seed of its own. The default
            // therefore follows the position: the third face gets seed 3 whatever the first two
            // use, and giving one face a picture does not shift the others.
            if (!loadPicture(face, baseDir, seed++, &image.jpeg, error))
                return false;
            // Hashing the decoded JPEG rather than the generated image treats files and generated
            // faces alike and includes what the compression changed.
            image.hash = FacePicture::hash(FacePicture::decode(image.jpeg));
            loaded.faces.append(image);
        }
        loaded.persons.append(person);
    }

    for (const QJsonValue &value : config.value(QLatin1String("devices")).toArray()) {
        const QJsonObject o = value.toObject();
        AnalysisDevice device;
        // The default is worked out from the devices read so far: after a device "7" as the
        // highest, an entry without an id becomes "8".
        device.deviceId = text(o, "device_id", loaded.nextDeviceId());
        device.channelNo = number(o, "channel_no", 1);
        device.devName = text(o, "dev_name", QString::number(device.channelNo));
        device.address = text(o, "address");
        device.port = number(o, "port", 0);
        device.stream = text(o, "stream", QStringLiteral("0"));
        device.nickname = text(o, "nickname");
        device.username = text(o, "username");
        device.password = text(o, "password");
        device.protocol = text(o, "protocol", QStringLiteral("onvif"));
        device.type = text(o, "type", QStringLiteral("camera"));
        device.vendor = text(o, "vendor");
        device.mac = text(o, "mac");
        device.remark = text(o, "remark");
        device.userId = text(o, "user_id", owner);
        device.addTime = timeMs(o, "add_time", nowMs);
        device.groups = texts(o, "groups");
        device.analysing = o.value(QLatin1String("analysing")).toBool(false);
        loaded.devices.append(device);
    }

    const QJsonValue cameraList = config.value(QLatin1String("cameras"));
    // A missing list and an empty one differ: without an array the flag is true, while "cameras":
    // [] makes it false and leaves the list empty.
    loaded.anyCameraChecks = !cameraList.isArray();
    for (const QJsonValue &value : cameraList.toArray()) {
        const QJsonObject o = value.toObject();
        CheckableCamera camera;
        camera.address = text(o, "address");
        camera.port = number(o, "port", 0);
        camera.username = text(o, "username");
        camera.password = text(o, "password");
        camera.channels = number(o, "channels", 1);
        camera.mac = text(o, "mac");
        loaded.cameras.append(camera);
    }

    for (const QJsonValue &value : config.value(QLatin1String("compare_logs")).toArray()) {
        const QJsonObject o = value.toObject();
        CompareLogEntry entry;
        entry.faceId = text(o, "face_id");
        // What an entry leaves out is derived from its face. If face f1 belongs to person p1 with
        // groups g2 and g5, an entry with only "face_id": "f1" gets person p1, group g2 and their
        // names. An unknown face gives null here, and the derived defaults stay empty. The
        // pointers hold through the iteration because only captures and compareLogs grow in this
        // loop.
        const FaceImage *image = loaded.face(entry.faceId);
        FacePerson *person = image ? loaded.person(image->personId) : nullptr;
        entry.personId = text(o, "person_id", person ? person->personId : QString());
        entry.personName = text(o, "person_name", person ? person->personName : QString());
        entry.groupId = text(o, "group_id",
                             person && !person->groups.isEmpty() ? person->groups.first()
                                                                 : QString());
        // Looked up by the final id, so a group_id written in the entry also gets its name filled
        // in. Device and user below work the same way.
        const FaceGroup *group = loaded.group(entry.groupId);
        entry.groupName = text(o, "group_name", group ? group->groupName : QString());
        entry.deviceId = text(o, "device_id");
        AnalysisDevice *device = loaded.device(entry.deviceId);
        entry.devName = text(o, "dev_name", device ? device->devName : QString());
        entry.userId = text(o, "user_id", owner);
        const FaceUser *user = loaded.userById(entry.userId);
        entry.nickname = text(o, "nickname", user ? user->nickname : QString());
        entry.score = o.value(QLatin1String("score")).toDouble(90.0);
        entry.compareTime = timeMs(o, "compare_time", nowMs);
        QByteArray capture;
        // An explicit capture seed comes first, then the picture of the known face, and last a
        // generated face. That last case goes on with the counter the persons' faces used: after
        // five faces the first such log gets seed 6.
        if (o.contains(QLatin1String("capture_seed"))) {
            capture = FacePicture::encodeJpeg(
                FacePicture::generate(number(o, "capture_seed", 0)));
        } else if (image) {
            capture = image->jpeg;
        } else {
            capture = FacePicture::encodeJpeg(FacePicture::generate(seed++));
        }
        entry.picturePath = loaded.addCapture(capture);
        loaded.compareLogs.append(entry);
    }

    // The assignment below replaces every member, so records and captures added since an earlier
    // load are dropped, and pointers handed out before it no longer hold.
    loaded.resourceTotal = number(config.value(QLatin1String("resource")).toObject(), "total", 16);
    *this = loaded;
    return true;
}

const FaceUser *FaceStore::userByKey(const QString &apiKey, const QString &apiSecret) const
{
    // An empty key or secret matches nobody. load() refuses users without them, but the users list
    // is public and can be filled in other ways.
    if (apiKey.isEmpty() || apiSecret.isEmpty())
        return nullptr;
    for (const FaceUser &user : users)
        if (user.apiKey == apiKey && user.apiSecret == apiSecret)
            return &user;
    return nullptr;
}

// Both values must match exactly, including upper and lower case; null means that no user has this
// pair.
const FaceUser *FaceStore::userByLogin(const QString &username, const QString &password) const
{
    for (const FaceUser &user : users)
        if (user.username == username && user.password == password)
            return &user;
    return nullptr;
}

const FaceUser *FaceStore::userById(const QString &userId) const
{
    return findById(users, &FaceUser::userId, userId);
}

const FaceGroup *FaceStore::group(const QString &groupId) const
{
    return findById(groups, &FaceGroup::groupId, groupId);
}

// Not const, unlike group() and face(), so the caller can change the record in place. Null when
// the id is unknown.
FacePerson *FaceStore::person(const QString &personId)
{
    return findById(persons, &FacePerson::personId, personId);
}

const FaceImage *FaceStore::face(const QString &faceId) const
{
    return findById(faces, &FaceImage::faceId, faceId);
}

AnalysisDevice *FaceStore::device(const QString &deviceId)
{
    return findById(devices, &AnalysisDevice::deviceId, deviceId);
}

int FaceStore::personCount(const QString &groupId) const
{
    int count = 0;
    // contains() counts a person once even if its list names the group twice.
    for (const FacePerson &person : persons)
        if (person.groups.contains(groupId))
            ++count;
    return count;
}

// A face has no group of its own and counts through its person: one whose person is in two groups
// counts in both, and one whose person is not in the list counts in neither.
int FaceStore::faceCount(const QString &groupId) const
{
    int count = 0;
    for (const FaceImage &face : faces) {
        for (const FacePerson &person : persons)
            if (person.personId == face.personId && person.groups.contains(groupId))
                ++count;
    }
    return count;
}

QString FaceStore::nextDeviceId() const
{
    // Ids that are no decimal number convert to 0 and so do not affect the maximum: "3", "12" and
    // "cam" give "13", and an empty list gives "1". Starting from the highest id rather than the
    // number of devices keeps the result clear of ids in use when there are gaps.
    qint64 highest = 0;
    for (const AnalysisDevice &device : devices)
        highest = qMax(highest, device.deviceId.toLongLong());
    return QString::number(highest + 1);
}

QString FaceStore::addCapture(const QByteArray &jpeg)
{
    // The map key is the bare id, "c1" for the first capture, while the returned path is
    // "captures/c1.jpg". Ids come from the size of the map, so they stay unique only while nothing
    // is removed from it: with c1 gone from c1 and c2, the next would be c2 again and replace that
    // picture.
    const QString id = QStringLiteral("c") + QString::number(captures.size() + 1);
    captures.insert(id, jpeg);
    return QStringLiteral("captures/") + id + QStringLiteral(".jpg");
}

} // namespace facesim
