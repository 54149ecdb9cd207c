/*
 * Builds the queries for groups, persons and faces and turns their JSON replies into records. The
 * path is chosen in the constructor or in setQuery(), and the setters add the id parameter, so
 * they must be called before the message is sent. Each readReply() replaces the results of an
 * earlier reply and returns 0, which means a missing array reads as an empty list and not as an
 * error.
 */
#include "LibraryMessages.h"

#include <QJsonArray>

namespace netbridge {

namespace {

// Expects the person's fields directly in the given object, which lets the list and the single
// query share it.
FacePersonInfo readPerson(const QJsonObject &object)
{
    FacePersonInfo person;
    person.personId = faceJson::text(object, "person_id");
    person.personName = faceJson::text(object, "person_name");
    person.gender = faceJson::text(object, "gender");
    person.age = faceJson::integer(object, "age");
    person.race = faceJson::integer(object, "race");
    person.birthday = faceJson::text(object, "birthday");
    person.idCard = faceJson::text(object, "id_card");
    person.address = faceJson::text(object, "address");
    person.tag = faceJson::text(object, "tag");
    person.remark = faceJson::text(object, "remark");
    person.addTime = faceJson::time(object, "add_time");
    person.userId = faceJson::text(object, "user_id");
    person.threshold = faceJson::integer(object, "threshold");
    return person;
}

// Returns a shared pointer, so copying a list of faces copies pointers and the records stay
// shared.
FaceImagePtr readFace(const QJsonObject &object)
{
    auto face = FaceImagePtr::create();
    face->faceId = faceJson::text(object, "face_id");
    face->imageId = faceJson::text(object, "image_id");
    face->personId = faceJson::text(object, "person_id");
    face->tag = faceJson::text(object, "tag");
    face->positionX = faceJson::integer(object, "position_x");
    face->positionY = faceJson::integer(object, "position_y");
    face->positionW = faceJson::integer(object, "position_w");
    face->positionH = faceJson::integer(object, "position_h");
    face->userId = faceJson::text(object, "user_id");
    face->addTime = faceJson::time(object, "add_time");
    face->url = faceJson::text(object, "url");
    return face;
}

} // namespace

// The key name selects both the path and the parameter: "person_id" with value 12 asks
// api/v2/person/groups with person_id=12. An empty key name lists groups without a parameter and
// ignores the value. Any other name sets no path, which HttpProcess::getGroups() relies on to
// refuse it.
void MGetGroup::setQuery(const QString &value, const QString &keyName)
{
    if (keyName == QLatin1String("device_id"))
        setPath(QStringLiteral("api/v2/device/group_list"));
    else if (keyName == QLatin1String("group_id"))
        setPath(QStringLiteral("api/v2/group/get_info"));
    else if (keyName == QLatin1String("person_id"))
        setPath(QStringLiteral("api/v2/person/groups"));
    else if (keyName.isEmpty())
        setPath(QStringLiteral("api/v2/group/list"));
    if (!keyName.isEmpty())
        insertParameter(keyName, value);
}

int MGetGroup::readReply(const QJsonObject &reply)
{
    m_groups.clear();
    const QJsonArray groups = reply.value(QLatin1String("groups")).toArray();
    for (const QJsonValue &element : groups) {
        // An element that is not an object becomes an empty one, so it still adds a record and the
        // count matches the array.
        const QJsonObject object = element.toObject();
        FaceGroupInfo group;
        group.groupId = faceJson::text(object, "group_id");
        group.groupName = faceJson::text(object, "group_name");
        group.open = faceJson::boolean(object, "open");
        group.personNum = faceJson::integer(object, "person_num");
        group.threshold = faceJson::integer(object, "threshold");
        group.addTime = faceJson::time(object, "add_time");
        group.userId = faceJson::text(object, "user_id");
        // Optional keys keep their defaults when absent.
        if (object.contains(QLatin1String("tag")))
            group.tag = faceJson::text(object, "tag");
        if (object.contains(QLatin1String("nickname")))
            group.nickname = faceJson::text(object, "nickname");
        if (object.contains(QLatin1String("pic_num")))
            group.picNum = faceJson::integer(object, "pic_num");
        m_groups.append(group);
    }
    return 0;
}

MPersonList::MPersonList() : CMessage(QStringLiteral("api/v2/person/list")) {}

int MPersonList::readReply(const QJsonObject &reply)
{
    m_persons.clear();
    const QJsonArray persons = reply.value(QLatin1String("persons")).toArray();
    for (const QJsonValue &element : persons)
        m_persons.append(readPerson(element.toObject()));
    return 0;
}

MPersonInfo::MPersonInfo() : CMessage(QStringLiteral("api/v2/person/get_info")) {}

void MPersonInfo::setPerson(const QString &personId)
{
    insertParameter(QStringLiteral("person_id"), personId);
}

int MPersonInfo::readReply(const QJsonObject &reply)
{
    // The fields sit at the top level of this reply, not inside a nested object as with a single
    // face.
    m_person = readPerson(reply);
    return 0;
}

// The kind is fixed here because path, parameter name and reply layout must agree; setId() and
// readReply() test the same member.
MGetFace::MGetFace(Kind kind)
    : CMessage(kind == OneFace ? QStringLiteral("api/v2/face/get_info")
                               : QStringLiteral("api/v2/person/faces")),
      m_kind(kind)
{
}

// An id of 5 goes out as face_id=5 for OneFace and as person_id=5 for the faces of a person.
void MGetFace::setId(const QString &id)
{
    insertParameter(m_kind == OneFace ? QStringLiteral("face_id") : QStringLiteral("person_id"),
                    id);
}

int MGetFace::readReply(const QJsonObject &reply)
{
    m_faces.clear();
    if (m_kind == OneFace) {
        // Adds exactly one record even if "face" is absent, so the size check in
        // HttpProcess::getFaceInfo() does not detect a missing face.
        m_faces.append(readFace(reply.value(QLatin1String("face")).toObject()));
        return 0;
    }
    const QJsonArray faces = reply.value(QLatin1String("faces")).toArray();
    for (const QJsonValue &element : faces)
        m_faces.append(readFace(element.toObject()));
    return 0;
}

} // namespace netbridge
