#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace facesim {

struct FaceUser
{
    QString userId, username, password, nickname, role, apiKey, apiSecret;
    qint64 addTime = 0; // ms since 1970
    int resourcesNum = 0;
};

struct FaceGroup
{
    QString groupId, groupName, tag, userId, nickname;
    bool open = true;
    int threshold = 80;
    qint64 addTime = 0;
};

struct FacePerson
{
    QString personId, personName, gender, birthday, idCard, address, tag, remark, userId;
    int age = 0, race = 0, threshold = 80;
    qint64 addTime = 0;
    QStringList groups;
};

struct FaceImage
{
    QString faceId, imageId, personId, tag, userId;
    int x = 0, y = 0, w = 0, h = 0;
    qint64 addTime = 0;
    QByteArray jpeg;
    uint64_t hash = 0;
};

struct AnalysisDevice
{
    QString deviceId, devName, address, stream, nickname, username, password, protocol, type,
        vendor, mac, remark, userId;
    int port = 0, channelNo = 0;
    qint64 addTime = 0;
    QStringList groups;
    bool analysing = false;
};

// A camera the server can reach for a device check.
struct CheckableCamera
{
    QString address, username, password, mac;
    int port = 0; // 0: any port
    int channels = 1;
};

struct CompareLogEntry
{
    double score = 0;
    QString picturePath; // server path of the capture picture ("captures/c1.jpg")
    QString nickname, devName, groupName, personName, faceId, personId, groupId, deviceId,
        userId;
    qint64 compareTime = 0;
};

// Everything the simulated server knows, held in memory and loaded from its config.
class FaceStore
{
public:
    // Loads a config object; picture files are read relative to baseDir. False with an error
    // text for a config that cannot be used (nothing half-loaded stays).
    bool load(const QJsonObject &config, const QString &baseDir, QString *error);

    QList<FaceUser> users;
    QList<FaceGroup> groups;
    QList<FacePerson> persons;
    QList<FaceImage> faces;
    QList<AnalysisDevice> devices;
    QList<CheckableCamera> cameras; // empty: every well-formed check succeeds with 1 channel
    bool anyCameraChecks = true;
    QList<CompareLogEntry> compareLogs;
    QMap<QString, QByteArray> captures; // capture picture id to JPEG
    int resourceTotal = 16;

    const FaceUser *userByKey(const QString &apiKey, const QString &apiSecret) const;
    const FaceUser *userByLogin(const QString &username, const QString &password) const;
    const FaceUser *userById(const QString &userId) const;
    const FaceGroup *group(const QString &groupId) const;
    FacePerson *person(const QString &personId);
    const FaceImage *face(const QString &faceId) const;
    AnalysisDevice *device(const QString &deviceId);
    int personCount(const QString &groupId) const;
    int faceCount(const QString &groupId) const;
    // The next free decimal device id (the client reads device ids as numbers).
    QString nextDeviceId() const;
    // Stores a capture picture and returns its server path.
    QString addCapture(const QByteArray &jpeg);

    static QString facePicturePath(const QString &faceId);
};

} // namespace facesim
