/*
 * Holds the gate's decisions as free functions that keep no state: picking a candidate, building
 * the visit row, forming the time text and decoding a picture.
 */
#include "VisitorGateRules.h"

#include "Database/StoreCommon.h"

#include <QByteArray>

namespace visitorgate {

Candidate bestCandidate(int count, const int32_t *personIds, const int32_t *scores)
{
    Candidate best;
    if (count <= 0 || !personIds || !scores)
        return best;
    for (int i = 0; i < count; ++i) {
        // The comparison is strict, so the earlier of two equal scores wins: ids 7, 8, 9 with
        // scores 40, 90, 90 give id 8. If no score is above 0, id and score both stay 0, which
        // isMatch() turns down.
        if (scores[i] > best.score) {
            best.score = scores[i];
            best.personId = personIds[i];
        }
    }
    return best;
}

VisitorRegisterInfo visitRecord(const PersonDBInfo &person, const QDateTime &time)
{
    VisitorRegisterInfo visit;
    visit.personId = person.personId;
    // Person texts may come without their terminator: each is read to its field's end.
    store::setFieldText(visit.name, store::fieldText(person.name));
    visit.sex = person.sex;
    visit.type = person.type;
    store::setFieldText(visit.certificate, store::fieldText(person.certificate));
    store::setFieldText(visit.company, store::fieldText(person.company));
    store::setFieldText(visit.picturePath, store::fieldText(person.picturePath));
    visit.passReason = kPassAutomatic;
    // Without an AM/PM mark in the format, hh runs from 00 to 23, so three in the afternoon is
    // written as 15:00:00.
    store::setFieldText(visit.visitTime, time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    return visit;
}

QString captureTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy:MM:dd")) + QLatin1Char(':')
        + time.toString(QStringLiteral("HH:mm:ss"));
}

QImage decodeJpeg(const char *bytes, int length)
{
    QImage image;
    if (bytes && length > 0)
        image.loadFromData(reinterpret_cast<const uchar *>(bytes), length, "jpg");
    return image;
}

} // namespace visitorgate
