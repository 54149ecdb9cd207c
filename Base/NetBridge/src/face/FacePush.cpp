/*
 * Turns the text of a server push into a capture or compare record and derives the local file path
 * for a face picture. parsePushMessage picks the record type and fills it through small readers
 * that replace missing or wrongly typed values with defaults. The path functions build on each
 * other: facePicturePath joins the folder, the stem from safeFileStem and the ending from
 * pictureExtension. No state is kept between calls.
 */
#include "FacePush.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace netbridge {

namespace {

// No conversion takes place: a number, null or missing member reads as an empty string.
QString textOf(const QJsonObject &object, const char *name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    return value.isString() ? value.toString() : QString();
}

// A number sent as text, such as "0.9", reads as 0.0.
double numberOf(const QJsonObject &object, const char *name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    return value.isDouble() ? value.toDouble() : 0.0;
}

// Milliseconds since 1970, cut toward zero; out-of-range numbers read as 0.
QDateTime timeOf(double ms)
{
    // This must precede the cast, because converting a NaN or a double too large for qint64 is
    // undefined behaviour. The limit of 1e15 ms lies beyond the year 33000. An input of
    // 1700000000123.9 passes and is cut to 1700000000123.
    if (!std::isfinite(ms) || std::fabs(ms) > 1e15)
        ms = 0.0;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::trunc(ms)));
}

} // namespace

// On PushIgnored both records stay untouched; otherwise only the one named by the result is
// written. Its server fields are all assigned, so a reused record keeps nothing from an earlier
// push, but session is left for the caller to fill in.
PushKind parsePushMessage(const QByteArray &utf8, CapturePush &capture, ComparePush &compare)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return PushIgnored;
    const QJsonObject object = document.object();
    if (object.size() == 6) {
        capture.lost = false;
        capture.deviceId = textOf(object, "device_id");
        capture.devName = textOf(object, "dev_name");
        capture.userId = textOf(object, "user_id");
        capture.url = textOf(object, "url");
        capture.username = textOf(object, "username");
        capture.captureTime = timeOf(numberOf(object, "capture_time"));
        return PushCapture;
    }
    if (object.size() == 11) {
        compare.lost = false;
        compare.remark = textOf(object, "remark");
        compare.deviceId = textOf(object, "device_id");
        compare.groupId = textOf(object, "group_id");
        compare.personId = textOf(object, "person_id");
        compare.faceId = textOf(object, "face_id");
        compare.devName = textOf(object, "dev_name");
        compare.userId = textOf(object, "user_id");
        compare.url = textOf(object, "url");
        compare.personName = textOf(object, "person_name");
        compare.groupName = textOf(object, "group_name");
        compare.compareTime = timeOf(numberOf(object, "compare_time"));
        compare.score = numberOf(object, "score");
        return PushCompare;
    }
    return PushIgnored;
}

QString pictureExtension(const QString &url)
{
    // The order of this list decides, not the position in the URL: "jpg/a.png" gives "jpg". Case
    // counts, so "a.PNG" falls through to the default.
    for (const char *name : {"jpg", "bmp", "png"}) {
        if (url.contains(QLatin1String(name), Qt::CaseSensitive))
            return QLatin1String(name);
    }
    return QStringLiteral("jpg");
}

QString safeFileStem(const QString &text)
{
    QString stem;
    // Cutting to 64 UTF-16 units comes first and each rejected unit becomes one '_', so the stem
    // never exceeds 64. Slashes and dots cannot pass, which keeps the name inside its folder:
    // "../x" becomes "___x". Different texts can give the same stem.
    for (const QChar c : text.left(64)) {
        const ushort u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
                           || (u >= '0' && u <= '9') || u == '-' || u == '_';
        stem.append(plain ? c : QLatin1Char('_'));
    }
    return stem.isEmpty() ? QStringLiteral("face") : stem;
}

// For example "pics", "id 7" and "a.png" give "pics/id_7.png". An empty folder adds no slash, so
// the path stays relative instead of starting at the root.
QString facePicturePath(const QString &dir, const QString &faceId, const QString &url)
{
    QString folder = dir;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    return folder + safeFileStem(faceId) + QLatin1Char('.') + pictureExtension(url);
}

} // namespace netbridge
