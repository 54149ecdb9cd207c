#pragma once

#include "Records/VerifyAlarmInfo.h"

#include "FaceServerRecords.h"

#include <QString>

#include <functional>

class DEVICENOTICE;
class SqlCompareDatabase;

// How a face-compare notice becomes a face-match record: which notices count, the record and
// its persons read from the notice's bounded fields, the completion of a person from the
// compare-target cache and the clean-up of pictures the server named for an unknown target.
namespace facematch {

// A face-compare notice the page files: state 3 and alarm type 151 or 153.
bool acceptsNotice(const DEVICENOTICE &notice);
// The record without its persons.
VerifyAlarmInfo recordOf(const DEVICENOTICE &notice);
// How many targets the notice's array holds; 0 without an array, never above the alarm limit.
int targetCount(const DEVICENOTICE &notice);
FaceTargetInfo targetAt(const DEVICENOTICE &notice, int index);
VerifyAlarmInfo::VerifyPersonInfo personOf(const FaceTargetInfo &target);
// The cache row of a person: its texts as UTF-8, cut to the fields on a character boundary.
FaceTargetInfo cacheRowOf(const VerifyAlarmInfo::VerifyPersonInfo &person);

// Completes a person without name or picture from the cache and keeps the cache at one row
// per target id with the person's values. `storePath` is asked only when the pictures of an
// uncached target are to go.
void completeFromCache(VerifyAlarmInfo::VerifyPersonInfo &person, SqlCompareDatabase *cache,
                       const std::function<QString()> &storePath);

// A target id that names one file in a folder: not empty, no separator, not "." or "..",
// no control character.
bool isPlainFileName(const QString &name);
// Deletes "<id>.jpg", "<id>.png" and "<id>.bmp" in the storage folder where they are regular
// files inside it (no symbolic link); returns how many went.
int deleteTargetPictures(const QString &storePath, const QString &targetId);

} // namespace facematch
