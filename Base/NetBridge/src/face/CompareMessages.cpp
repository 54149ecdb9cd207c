/*
 * Builds the requests for recognising a picture and for querying the compare log, and reads their
 * JSON replies. Constructors give CMessage the path and the first parameters, and setters insert
 * further values under fixed names. The count and the list query share CCompareLogQuery, which
 * supplies the user id and the time range. Each readReply copies the JSON into members, so the
 * accessors hold a server answer only once a reply has been read.
 */
#include "CompareMessages.h"

#include <QDebug>
#include <QJsonArray>

namespace netbridge {

MCheckFace::MCheckFace() : CMessage(QStringLiteral("api/v2/recognition/detect_identify"))
{
    insertParameter(QStringLiteral("group_id"), QString());
    insertParameter(QStringLiteral("device_id"), QString());
    insertParameter(QStringLiteral("threshold"), QString());
}

void MCheckFace::setGroup(const QString &groupId)
{
    insertParameter(QStringLiteral("group_id"), groupId);
}

void MCheckFace::setThreshold(int threshold)
{
    insertParameter(QStringLiteral("threshold"), QString::number(threshold));
}

void MCheckFace::setDeviceId(const QString &deviceId)
{
    insertParameter(QStringLiteral("device_id"), deviceId);
}

// toObject() gives an empty object when "recognition" is absent or not an object, so the fields
// then take what the faceJson helpers return for an absent key and 0 is still returned. Every
// field of the result is assigned, so nothing from an earlier reply remains.
int MCheckFace::readReply(const QJsonObject &reply)
{
    const QJsonObject recognition = reply.value(QLatin1String("recognition")).toObject();
    m_result.confidence = faceJson::number(recognition, "confidence");
    m_result.personId = faceJson::text(recognition, "person_id");
    m_result.personName = faceJson::text(recognition, "person_name");
    m_result.recognitionId = faceJson::text(recognition, "recognition_id");
    m_result.same = faceJson::boolean(recognition, "same");
    m_result.faceId = faceJson::text(recognition, "face_id");
    return 0;
}

CCompareLogQuery::CCompareLogQuery(const QString &path, const QString &userId) : CMessage(path)
{
    insertParameter(QStringLiteral("user_id"), userId);
}

// Both ends are tested before either is inserted, so a call never sets half a range. A null end
// leaves a range set earlier as it was.
void CCompareLogQuery::setTimeRange(const QDateTime &begin, const QDateTime &end)
{
    if (begin.isNull() || end.isNull())
        return;
    // HH is the 24-hour clock, MM the month and mm the minutes: 5 March 2024, 2:07:09 pm becomes
    // "2024-03-05 14:07:09". No zone is written, so each time goes out in the zone its QDateTime
    // already has.
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    insertParameter(QStringLiteral("begin_date"), begin.toString(format));
    insertParameter(QStringLiteral("end_date"), end.toString(format));
}

MGetCompareLogCount::MGetCompareLogCount(const QString &userId)
    : CCompareLogQuery(QStringLiteral("api/v2/log/compare_count"), userId)
{
}

int MGetCompareLogCount::readReply(const QJsonObject &reply)
{
    m_count = faceJson::integer(reply, "count");
    return 0;
}

MGetCompareLog::MGetCompareLog(const QString &userId)
    : CCompareLogQuery(QStringLiteral("api/v2/log/compare"), userId)
{
}

void MGetCompareLog::setPage(int pageNumber, int pageSize)
{
    insertParameter(QStringLiteral("page_now"), QString::number(pageNumber));
    insertParameter(QStringLiteral("page_size"), QString::number(pageSize));
}

void MGetCompareLog::setPerson(const QString &personId)
{
    insertParameter(QStringLiteral("person_id"), personId);
}

void MGetCompareLog::setGroup(const QString &groupId)
{
    insertParameter(QStringLiteral("group_id"), groupId);
}

void MGetCompareLog::getList(QList<CompareLogInfo> &logs) const
{
    // Replaces whatever the caller's list held; the copy is independent of replies read later.
    logs = m_logs;
    qDebug().noquote() << "----MGetCompareLog::getList----count" << m_logs.size();
}

int MGetCompareLog::readReply(const QJsonObject &reply)
{
    // Without this, a message object used twice would append the new entries to the old ones.
    m_logs.clear();
    // A missing or non-array "compareLogs" gives an empty array, so the outcome is an empty list
    // and 0, not an error.
    const QJsonArray logs = reply.value(QLatin1String("compareLogs")).toArray();
    for (const QJsonValue &element : logs) {
        // An element that is not an object turns into an empty one and still adds a record, which
        // keeps the list as long as the array.
        const QJsonObject object = element.toObject();
        CompareLogInfo log;
        log.url = faceJson::text(object, "url");
        log.score = faceJson::number(object, "score");
        log.nickname = faceJson::text(object, "nickname");
        log.compareTime = faceJson::time(object, "compare_time");
        log.groupName = faceJson::text(object, "group_name");
        log.personName = faceJson::text(object, "person_name");
        log.userId = faceJson::text(object, "user_id");
        log.personId = faceJson::text(object, "person_id");
        log.groupId = faceJson::text(object, "group_id");
        log.faceId = faceJson::text(object, "face_id");
        log.devName = faceJson::text(object, "dev_name");
        log.deviceId = faceJson::text(object, "device_id");
        m_logs.append(log);
    }
    return 0;
}

} // namespace netbridge
