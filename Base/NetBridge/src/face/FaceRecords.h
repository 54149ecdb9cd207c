#pragma once

// The face server's answers as the message parsers read them. Plain values: a copy is a
// whole, independent record. Ints that the server did not send start at -1.

#include <QDateTime>
#include <QList>
#include <QSharedPointer>
#include <QString>

namespace netbridge {

struct FaceUserInfo
{
    QString userId;
    QString nickname;
    QString role;
    QDateTime addTime;
    int resourcesNum = -1;
    QString apiKey;
    QString apiSecret;
};

struct FaceGroupInfo
{
    QString groupId;
    QString groupName;
    QString tag;
    QString userId;
    QString nickname;
    bool open = false;
    int personNum = -1;
    int threshold = -1;
    int picNum = -1;
    QDateTime addTime;
};

struct FacePersonInfo
{
    QString personId;
    QString personName;
    QString gender;
    int age = -1;
    int race = -1;
    QString birthday;
    QString idCard;
    QString address;
    QString tag;
    QString remark;
    QDateTime addTime;
    QString userId;
    int threshold = -1;
};

struct FaceImageInfo
{
    QString faceId;
    QString imageId;
    int positionX = -1;
    int positionY = -1;
    int positionW = -1;
    int positionH = -1;
    QDateTime addTime;
    QString userId;
    QString personId;
    QString tag;
    QString url;
};

// Face lists hold shared records.
using FaceImagePtr = QSharedPointer<FaceImageInfo>;

struct AnalyzeDeviceInfo
{
    QString deviceId;
    QString devName;
    QString address;
    int port = -1;
    QString stream;
    int channelNo = -1;
    QString nickname;
    QString username;
    QString password;
    QString protocol;
    QString type;
    QString vendor;
    QString mac;
    QString remark;
    QString userId;
    QDateTime addTime;
};

struct RecognizeResult
{
    QString personId;
    QString personName;
    QString faceId;
    double confidence = -1.0;
    QString recognitionId;
    bool same = false;
};

struct CompareLogInfo
{
    int reserved = -1; // filled by no exchange
    double score = 0.0;
    QString url;
    QString nickname;
    QDateTime compareTime;
    QString devName;
    QString groupName;
    QString personName;
    QString faceId;
    QString personId;
    QString groupId;
    QString deviceId;
    QString userId;
    QString reservedText; // filled by no exchange
};

} // namespace netbridge
