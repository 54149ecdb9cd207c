#pragma once

// Recognition of an uploaded picture and the server's compare log (its history of matches).

#include "CMessage.h"
#include "FaceRecords.h"

namespace netbridge {

class MCheckFace : public CMessage
{
public:
    // "group_id", "device_id" and "threshold" always travel, empty until set.
    MCheckFace();
    void setPicture(const QByteArray &picture) { setPictureBytes(picture); }
    void setGroup(const QString &groupId);
    void setThreshold(int threshold);
    void setDeviceId(const QString &deviceId);
    const RecognizeResult &result() const { return m_result; }

protected:
    int readReply(const QJsonObject &reply) override;

private:
    RecognizeResult m_result;
};

// The compare-log queries name the login's user id.
class CCompareLogQuery : public CMessage
{
public:
    CCompareLogQuery(const QString &path, const QString &userId);
    // Both times as "yyyy-MM-dd HH:mm:ss", or neither when either is null.
    void setTimeRange(const QDateTime &begin, const QDateTime &end);
};

class MGetCompareLogCount : public CCompareLogQuery
{
public:
    explicit MGetCompareLogCount(const QString &userId);
    int count() const { return m_count; }

protected:
    int readReply(const QJsonObject &reply) override;

private:
    int m_count = 0;
};

class MGetCompareLog : public CCompareLogQuery
{
public:
    explicit MGetCompareLog(const QString &userId);
    void setPage(int pageNumber, int pageSize);
    void setPerson(const QString &personId);
    void setGroup(const QString &groupId);
    void getList(QList<CompareLogInfo> &logs) const;
    const QList<CompareLogInfo> &logs() const { return m_logs; }

protected:
    int readReply(const QJsonObject &reply) override;

private:
    QList<CompareLogInfo> m_logs;
};

} // namespace netbridge
