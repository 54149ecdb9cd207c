#pragma once

// What the face server pushes on its web socket, as the push listeners see it.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace netbridge {

struct CapturePush
{
    bool lost = false; // set on a connection loss; then only session is meaningful
    int kind = 1;
    QString url;
    QString userId;
    QString devName;
    QString deviceId;
    QString username;
    QDateTime captureTime;
    int session = -1; // the session whose socket carried the message
};

struct ComparePush
{
    bool lost = false;
    int kind = 2;
    QString url;
    QString userId;
    QString devName;
    QString deviceId;
    double score = -1.0;
    QDateTime compareTime;
    QString groupName;
    QString personName;
    QString faceId;
    QString personId;
    QString groupId;
    QString remark;
    int session = -1;
};

// The listener of the pushes; handlers get records valid for the call.
class IPush
{
public:
    virtual ~IPush() = default;
    virtual void OnCapturePush(const CapturePush &push) = 0;
    virtual void OnComparePush(const ComparePush &push) = 0;
};

enum PushKind { PushIgnored = 0, PushCapture = 1, PushCompare = 2 };

// One push text: a JSON object of 6 members is a capture, of 11 a compare result, anything
// else is ignored. The member count alone decides.
PushKind parsePushMessage(const QByteArray &utf8, CapturePush &capture, ComparePush &compare);

// "jpg", "bmp" or "png" by the first of those lower-case names the URL holds, else "jpg".
QString pictureExtension(const QString &url);
// A file name stem made from server text: only letters, digits, '-' and '_' survive.
QString safeFileStem(const QString &text);
// "<dir>/<stem>.<ext>" of a face picture in the picture folder.
QString facePicturePath(const QString &dir, const QString &faceId, const QString &url);

} // namespace netbridge
