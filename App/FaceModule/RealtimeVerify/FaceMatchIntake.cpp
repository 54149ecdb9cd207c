/*
 * Turns a raw notice into record and person values and matches each person against the
 * compare-target cache. A caller checks acceptsNotice(), takes recordOf(), then reads targetAt()
 * for each index below targetCount(), converts it with personOf() and hands the person to
 * completeFromCache(). That last step may fill in the person, write the cache or delete pictures
 * from the storage folder. Texts pass between the fixed-width fields and QString through the
 * store's helpers.
 */
#include "FaceMatchIntake.h"

#include "FaceMatchTypes.h"

#include "DEVICENOTICE.h"
#include "Database/SqlCompareDatabase.h"
#include "Database/StoreCommon.h"
#include "Records/AlarmItems.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace facematch {

namespace {

constexpr int kFaceCompareState = 3;

QString timeFormat()
{
    return QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

// Whether a cached row reads back as the row about to be written (the store gives back one
// byte less of each text than a field holds).
bool sameCacheValues(const FaceTargetInfo &cached, const FaceTargetInfo &row)
{
    // Equal text is not enough: the written bytes must also stay below the stored width less one.
    // With a 128-byte field, 126 bytes can count as the same, while 127 bytes are written again.
    const auto same = [](const char *stored, size_t storedWidth, const char *written,
                         size_t width) {
        return store::fieldText(written, width) == store::fieldText(stored, storedWidth)
            && std::strlen(written) < storedWidth - 1;
    };
    // Rows built by cacheRowOf() leave the licence empty, so a cached row that has one differs
    // from them.
    return cached.nRate == row.nRate && cached.szLicence[0] == '\0'
        && same(cached.szName, sizeof cached.szName, row.szName, sizeof row.szName)
        && same(cached.szAddress, sizeof cached.szAddress, row.szAddress, sizeof row.szAddress)
        && same(cached.szTargetPath, sizeof cached.szTargetPath, row.szTargetPath,
                sizeof row.szTargetPath);
}

} // namespace

bool acceptsNotice(const DEVICENOTICE &notice)
{
    return notice.state == kFaceCompareState
        && (notice.code == kHitType || notice.code == kCaptureType);
}

VerifyAlarmInfo recordOf(const DEVICENOTICE &notice)
{
    VerifyAlarmInfo record;
    record.alarmType = notice.code;
    bool number = false;
    const int device = notice.deviceId.toInt(&number, 10);
    // A device id that is not wholly a decimal number, such as "12a", becomes 0.
    record.deviceId = number ? device : 0;
    record.channel = notice.channel;
    record.picturePath = notice.picturePath;
    // A time text in another form gives an invalid QDateTime, and the record is still returned.
    record.time = QDateTime::fromString(notice.time, timeFormat());
    return record;
}

int targetCount(const DEVICENOTICE &notice)
{
    if (!notice.targetItems)
        return 0;
    // The count comes with the notice, so it is clamped: -1 gives 0, and a count above
    // kMaxAlarmItems gives that limit.
    return qBound(0, notice.itemCount, kMaxAlarmItems);
}

FaceTargetInfo targetAt(const DEVICENOTICE &notice, int index)
{
    FaceTargetInfo target;
    // Targets lie one after another in steps of kFaceTargetItemSize. Nothing is checked here, so
    // the index must be at least 0 and below targetCount().
    std::memcpy(&target, notice.targetItems + size_t(index) * kFaceTargetItemSize,
                sizeof target);
    return target;
}

VerifyAlarmInfo::VerifyPersonInfo personOf(const FaceTargetInfo &target)
{
    VerifyAlarmInfo::VerifyPersonInfo person;
    person.similarity = target.nRate;
    person.targetId = store::fieldText(target.szTargetId);
    person.name = store::fieldText(target.szName);
    person.address = store::fieldText(target.szAddress);
    person.picturePath = store::fieldText(target.szTargetPath);
    return person;
}

FaceTargetInfo cacheRowOf(const VerifyAlarmInfo::VerifyPersonInfo &person)
{
    FaceTargetInfo row;
    // Zeroing leaves the fields not set below empty, which sameCacheValues() relies on for the
    // licence.
    std::memset(&row, 0, sizeof row);
    store::setFieldText(row.szTargetId, person.targetId);
    row.nRate = person.similarity;
    store::setFieldText(row.szName, person.name);
    store::setFieldText(row.szAddress, person.address);
    store::setFieldText(row.szTargetPath, person.picturePath);
    return row;
}

void completeFromCache(VerifyAlarmInfo::VerifyPersonInfo &person, SqlCompareDatabase *cache,
                       const std::function<QString()> &storePath)
{
    // Without a target id there is no cache key, so the person stays as the notice gave it.
    if (person.targetId.isEmpty() || !cache)
        return;
    FaceTargetInfo key;
    std::memset(&key, 0, sizeof key);
    store::setFieldText(key.szTargetId, person.targetId);

    FaceTargetInfo *rows = nullptr;
    int count = 0;
    cache->getCompareTarget(key.szTargetId, &rows, &count);
    const bool cached = rows && count > 0;
    bool written = false;
    // With a name or picture missing there are three cases. A cached row with a name replaces all
    // three texts, even one the notice did bring; a cached row without a name is overwritten with
    // the person's values; with no row, pictures stored under the id are deleted and the person is
    // still added below.
    if (person.picturePath.isEmpty() || person.name.isEmpty()) {
        if (cached && rows[0].szName[0] != '\0') {
            person.name = store::fieldText(rows[0].szName);
            person.address = store::fieldText(rows[0].szAddress);
            person.picturePath = store::fieldText(rows[0].szTargetPath);
        } else if (cached) {
            cache->modifyCompareTarget(cacheRowOf(person));
            written = true;
        } else {
            deleteTargetPictures(storePath ? storePath() : QString(), person.targetId);
        }
    }
    // One row per target id: a known id is brought up to date instead of added again, and
    // not written at all when its row already holds these values.
    const FaceTargetInfo row = cacheRowOf(person);
    // When the id has more than one row, the values are written even if the first row matches.
    const bool unchanged = cached && count == 1 && sameCacheValues(rows[0], row);
    // The comparison above is the last use of the rows, so they are freed here, ahead of both ways
    // out.
    if (rows)
        SqlCompareDatabase::freeQueryBuffer(rows, count);
    if (written || unchanged)
        return;
    if (cached)
        cache->modifyCompareTarget(row);
    else
        cache->addCompareTarget(row);
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

int deleteTargetPictures(const QString &storePath, const QString &targetId)
{
    if (storePath.isEmpty() || !isPlainFileName(targetId)) {
        qDebug() << "face match: no pictures deleted for target" << targetId << "in"
                 << storePath;
        return 0;
    }
    // The resolved path is empty when the folder does not exist; the comparison in the loop needs
    // this form, with links already followed.
    const QString folder = QFileInfo(storePath).canonicalFilePath();
    if (folder.isEmpty())
        return 0;
    int deleted = 0;
    for (const char *extension : {".jpg", ".png", ".bmp"}) {
        const QString path = QDir(folder).filePath(targetId + QLatin1String(extension));
        const QFileInfo file(path);
        // This test comes before isFile(), which follows a link and would accept one that points
        // to a file.
        if (file.isSymLink()) {
            qDebug() << "face match: a link is not a target picture:" << path;
            continue;
        }
        if (!file.isFile() || QFileInfo(file.canonicalFilePath()).absolutePath() != folder)
            continue;
        if (QFile::remove(path))
            ++deleted;
    }
    return deleted;
}

} // namespace facematch
