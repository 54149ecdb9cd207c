/*
 * Turns a raw alarm notice into the record that gets stored. buildEvent() asks route() which way
 * the notice goes, and the builder for that way resets the record before filling it. Both builders
 * share fillCommon() for device, channel and time; the intelligent one adds the picture, the
 * family from family() and the target rectangles. The functions keep no state between calls, so a
 * result depends on the notice and, when its time is malformed, on the clock.
 */
#include "EventIntake.h"

#include "DEVICENOTICE.h"
#include "Database/StoreCommon.h"
#include "Records/EventDBInfo.h"

#include "lumora/Clock.h"

#include <QDebug>
#include <QFileInfo>
#include <QVector>

#include <cstring>

namespace eventintake {

namespace {

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// The whole text must be a decimal number once trimmed: " 12 " gives 12, while "12a" and an empty
// text give 0.
int decimalOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// Needs a record that was already reset, as it sets no more than these three fields.
void fillCommon(const DEVICENOTICE &notice, EventDBInfo &event)
{
    event.devId = decimalOrZero(notice.deviceId);
    event.chanId = notice.channel;
    store::setFieldText(event.alarmTime, notice.time);
    // The store refuses a batch holding a time out of its fixed form: such an alarm keeps
    // its arrival time instead, so neither it nor the rest of its second is lost.
    if (!store::storeTime(QString::fromUtf8(event.alarmTime)).isValid()) {
        qDebug() << "alarm time" << notice.time << "is malformed; the arrival time is kept";
        store::setFieldText(event.alarmTime,
                            store::storeTimeText(lumora::clock().localNow()));
    }
}

// Leaves the record's rectangles as they are when the count is below 1 or the array the family
// asks for is null, so the record must have been reset before.
void takeRects(const DEVICENOTICE &notice, RectSource source, EventDBInfo &event)
{
    const int count = notice.itemCount;
    if (count < 1)
        return;
    QVector<EventDBInfo::RectItem> rects(count);
    if (source == RectSource::RectItems && notice.rectItems) {
        // A raw copy of `count` items: the notice's entries must have exactly the layout of
        // RectItem.
        std::memcpy(rects.data(), notice.rectItems, sizeof(EventDBInfo::RectItem) * size_t(count));
    } else if (source == RectSource::FaceItems && notice.faceItems) {
        // Each face item is 244 bytes long with its rectangle at byte 200, so the rectangle of
        // item 2 is read from byte 2 * 244 + 200 = 688.
        for (int i = 0; i < count; ++i)
            std::memcpy(&rects[i], notice.faceItems + size_t(i) * kFaceItemBytes + kFaceRectOffset,
                        sizeof(EventDBInfo::RectItem));
    } else {
        return;
    }
    event.setItems(rects.constData(), count);
}

} // namespace

Route route(int alarmType, bool hasPicture, int state)
{
    if (alarmType > 0 && alarmType < 50 && !hasPicture)
        return Route::Plain;
    // Types 1 to 49 without a picture have left above, so this drops 0 and below, 50 and anything
    // over 204. Type 120 without a picture goes on, and so does type 30 with one.
    if ((alarmType <= 50 || alarmType > 204) && !hasPicture)
        return Route::Drop;
    if ((alarmType == 151 || alarmType == 153) && state == kStateFaceCompare)
        return Route::Drop;
    return Route::Intelligent;
}

// Maps a type to its family's base number and keeps the type itself as the subtype: 62 becomes
// 50/62. The bases 50, 75, 100, 150, 180 and 200 lie in none of the ranges and give 0/0, as does
// anything above 204.
Family family(int type)
{
    if (type <= 49)
        return {type, type, RectSource::None};
    if (type == 51 || inRange(type, 56, 59))
        return {50, type, RectSource::RectItems};
    if (type == 52)
        return {50, type, RectSource::FaceItems};
    if (inRange(type, 53, 55) || inRange(type, 60, 74))
        return {50, type, RectSource::None};
    if (inRange(type, 76, 99))
        return {75, type, RectSource::None};
    if (inRange(type, 101, 149))
        return {100, type, RectSource::RectItems};
    // 153 carries compare hits, not face detections, so its events get no rectangles.
    if (type == 153)
        return {150, type, RectSource::None};
    if (inRange(type, 151, 179))
        return {150, type, RectSource::FaceItems};
    if (inRange(type, 181, 199))
        return {180, type, RectSource::RectItems};
    if (inRange(type, 201, 204))
        return {200, type, RectSource::RectItems};
    return {0, 0, RectSource::None};
}

int levelFromPlan(int planLevel)
{
    switch (planLevel) {
    case 0: return 4;
    case 1: return 3;
    case 2: return 2;
    default: return 1;
    }
}

// The path comes back absolute: "/alarm/a.jpg" gives "/alarm/pre_a.jpg". Only the name is worked
// out; the file need not exist.
QString previewPicturePath(const QString &picturePath)
{
    if (picturePath.isEmpty())
        return QString();
    const QFileInfo info(picturePath);
    const QString name = info.fileName();
    QString preview = info.absolutePath() + QStringLiteral("/pre_") + info.baseName();
    // Without this test a name that has no dot would end in a bare one.
    if (name.contains(QLatin1Char('.')))
        preview += QLatin1Char('.') + info.suffix();
    return preview;
}

void buildPlainEvent(const DEVICENOTICE &notice, EventDBInfo &event)
{
    event.reset();
    event.alarmType = notice.code;
    event.alarmSubType = notice.code;
    fillCommon(notice, event);
}

void buildIntelligentEvent(const DEVICENOTICE &notice, EventDBInfo &event)
{
    // Must come first: the picture and rectangle steps below may set nothing, and a reused record
    // would then keep those of an earlier event.
    event.reset();
    event.alarmParam = notice.value3;
    fillCommon(notice, event);
    store::setFieldText(event.picture, notice.picturePath);
    store::setFieldText(event.hisPicture, previewPicturePath(notice.picturePath));
    if (notice.pictureData && notice.pictureSize > 0)
        event.setPicture(notice.pictureData, notice.pictureSize);
    const Family f = family(notice.code);
    event.alarmType = f.alarmType;
    event.alarmSubType = f.alarmSubType;
    takeRects(notice, f.rects, event);
}

// Whether there is a picture is judged by the path, not by the picture bytes. A dropped notice
// leaves `event` untouched.
bool buildEvent(const DEVICENOTICE &notice, EventDBInfo &event)
{
    switch (route(notice.code, !notice.picturePath.isEmpty(), notice.state)) {
    case Route::Plain:
        buildPlainEvent(notice, event);
        return true;
    case Route::Intelligent:
        buildIntelligentEvent(notice, event);
        return true;
    case Route::Drop:
        break;
    }
    return false;
}

} // namespace eventintake
