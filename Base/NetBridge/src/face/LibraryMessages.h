#pragma once

// Read-only queries of the face libraries (groups), their persons and the persons' faces.

#include "CMessage.h"
#include "FaceRecords.h"

namespace netbridge {

class MGetGroup : public CMessage
{
public:
    // The key name chooses the path: "device_id", "group_id", "person_id", or empty for all
    // libraries (then nothing is inserted).
    void setQuery(const QString &value, const QString &keyName);
    const QList<FaceGroupInfo> &groups() const { return m_groups; }

protected:
    int readReply(const QJsonObject &reply) override;

private:
    QList<FaceGroupInfo> m_groups;
};

class MPersonList : public CMessage
{
public:
    MPersonList();
    const QList<FacePersonInfo> &persons() const { return m_persons; }

protected:
    int readReply(const QJsonObject &reply) override;

private:
    QList<FacePersonInfo> m_persons;
};

class MPersonInfo : public CMessage
{
public:
    MPersonInfo();
    void setPerson(const QString &personId);
    const FacePersonInfo &person() const { return m_person; }

protected:
    // The person keys stand at the top level of the reply.
    int readReply(const QJsonObject &reply) override;

private:
    FacePersonInfo m_person;
};

class MGetFace : public CMessage
{
public:
    enum Kind { FacesOfPerson = 0, OneFace = 1 };
    explicit MGetFace(Kind kind);
    void setId(const QString &id);
    const QList<FaceImagePtr> &faces() const { return m_faces; }

protected:
    int readReply(const QJsonObject &reply) override;

private:
    Kind m_kind;
    QList<FaceImagePtr> m_faces;
};

} // namespace netbridge
