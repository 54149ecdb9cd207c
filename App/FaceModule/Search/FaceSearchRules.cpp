/*
 * Supplies the search widgets with their arithmetic and colours, and fills the gaps in the
 * engine's fixed-size records. A reply passes through filledRecords into a page; when its hits are
 * opened, completeForDetail or completeForStrip walks them up to hitCount and rewrites them in
 * place, from SqlCompareDatabase or from a face server reached through CCommon. Character fields
 * travel through copyField, so an unterminated field cannot be read past its end. checkServer
 * supplies the login handle a query is posted under.
 */
#include "FaceSearchRules.h"

#include "CCommon.h"
#include "Database/SqlCompareDatabase.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Database/StoreCommon.h"
#include "Managers/FaceCompareDataManager.h"
#include "Records/VerifyServerInfo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>

#include <cstring>

namespace facesearch {

const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss";
const char kOfflineText[] = QT_TRANSLATE_NOOP("FaceSearch", "the server is offline!");

namespace {

// Both arrays must have the same size N. Reading stops at N - 1 characters by default, so the zero
// fill leaves a terminator even if the source has none: a full char[8] yields 7 characters and a
// zero.
template <size_t N>
void copyField(char (&to)[N], const char (&from)[N], size_t maxChars = N - 1)
{
    const size_t length = strnlen(from, maxChars);
    std::memset(to, 0, N);
    std::memcpy(to, from, length);
}

template <size_t N>
bool isEmptyField(const char (&field)[N])
{
    return field[0] == '\0';
}

} // namespace

// Each bound belongs to the higher band, so the tests must run downwards: 85 takes the second
// colour, 84 the third, and anything under 65 the grey.
QColor bandColor(int similarity)
{
    if (similarity >= 95)
        return QColor(0xf2, 0x9c, 0x9f);
    if (similarity >= 85)
        return QColor(0xf6, 0xb3, 0x7f);
    if (similarity >= 75)
        return QColor(0xff, 0xf7, 0x99);
    if (similarity >= 65)
        return QColor(0xcc, 0xe1, 0x98);
    return QColor(0xcc, 0xcc, 0xcc);
}

QString bandStyle(int similarity)
{
    return QStringLiteral("QLabel{ border:none;background:%1; }")
        .arg(bandColor(similarity).name());
}

int pageCount(qint64 total)
{
    if (total <= 0)
        return 0;
    // Adding one less than the page size rounds up: 41 records give 50 / 10 = 5 pages, 40 give 49
    // / 10 = 4.
    return int((total + kPageSize - 1) / kPageSize);
}

int hitCount(const QueryAlamrResult &record)
{
    // The count comes from the engine and bounds the loops over targets, so a negative value
    // becomes 0 and a value above five becomes 5.
    return qBound(0, int(record.target_count), kMaxHits);
}

QString hitNames(const QueryAlamrResult &record)
{
    QStringList names;
    for (int i = 0; i < hitCount(record); ++i)
        names << store::fieldText(record.targets[i].szName);
    return names.join(QLatin1Char(','));
}

// Copies the records out, so the result outlives the engine's array. A null array gives an empty
// list, and kept records keep their order even with empty slots between them.
QVector<QueryAlamrResult> filledRecords(const QueryAlamrResult *records, int slotCount)
{
    QVector<QueryAlamrResult> kept;
    if (!records)
        return kept;
    for (int i = 0; i < slotCount; ++i) {
        if (!isEmptyField(records[i].compare_time_text))
            kept.append(records[i]);
    }
    return kept;
}

// The licence is not copied and stays empty, as does any other field not named here.
FaceTargetInfo boundedHit(const FaceTargetInfo &hit)
{
    FaceTargetInfo copy;
    std::memset(&copy, 0, sizeof copy);
    copyField(copy.szTargetId, hit.szTargetId);
    copy.nRate = hit.nRate;
    copyField(copy.szName, hit.szName);
    copyField(copy.szTargetPath, hit.szTargetPath);
    copyField(copy.szAddress, hit.szAddress);
    return copy;
}

// The shares add up to 99% and fractions are cut off: a width of 1000 gives 40, four times 150,
// 250 and 100, which is 990.
QVector<int> columnWidths(int width)
{
    const double w = width;
    const int wide = int(0.15 * w);
    return {int(0.04 * w), wide, wide, wide, wide, int(0.25 * w), int(0.1 * w)};
}

bool completeFromCache(FaceTargetInfo &hit)
{
    char id[sizeof hit.szTargetId];
    copyField(id, hit.szTargetId);
    FaceTargetInfo *rows = nullptr;
    int count = 0;
    SqlCompareDatabase::instance()->getCompareTarget(id, &rows, &count);
    const bool found = rows && count > 0;
    if (found) {
        copyField(hit.szName, rows[0].szName);
        copyField(hit.szAddress, rows[0].szAddress);
        copyField(hit.szLicence, rows[0].szLicence);
        copyField(hit.szTargetPath, rows[0].szTargetPath);
    }
    // The buffer is handed back on a miss too, and after the fields were copied out of it.
    SqlCompareDatabase::freeQueryBuffer(rows, count);
    return found;
}

// Overwrites the three fields even when the answer is blank, because fetched starts zeroed. The
// licence of the hit is left as it was.
FaceTargetInfo completeFromServer(FaceTargetInfo &hit, int handle)
{
    // The id reaches a file name in the transport: hand it over cut to its own field.
    char id[sizeof hit.szTargetId];
    copyField(id, hit.szTargetId);
    FaceTargetInfo fetched;
    std::memset(&fetched, 0, sizeof fetched);
    CCommon::instance()->SaveFacePicture(handle, id, &fetched);
    copyField(hit.szName, fetched.szName);
    copyField(hit.szAddress, fetched.szAddress);
    copyField(hit.szTargetPath, fetched.szTargetPath);
    return fetched;
}

void completeForDetail(QueryAlamrResult &record, int handle)
{
    for (int i = 0; i < hitCount(record); ++i) {
        FaceTargetInfo &hit = record.targets[i];
        // An empty name or path counts as missing. Whether the picture file still exists is
        // checked in completeForStrip, not here.
        if (!isEmptyField(hit.szName) && !isEmptyField(hit.szTargetPath))
            continue;
        if (completeFromCache(hit))
            continue;
        const FaceTargetInfo fetched = completeFromServer(hit, handle);
        // Half an answer, such as a name without a picture path, is not cached, so the next click
        // on the same record asks the server again.
        if (isEmptyField(fetched.szName) || isEmptyField(fetched.szTargetPath))
            continue;
        FaceTargetInfo row;
        std::memset(&row, 0, sizeof row);
        copyField(row.szTargetId, hit.szTargetId);
        copyField(row.szName, hit.szName);
        copyField(row.szAddress, hit.szAddress);
        copyField(row.szTargetPath, hit.szTargetPath);
        SqlCompareDatabase::instance()->addCompareTarget(row);
    }
}

int completeForStrip(QueryAlamrResult &record, int handle)
{
    int fetched = 0;
    for (int i = 0; i < hitCount(record); ++i) {
        FaceTargetInfo &hit = record.targets[i];
        // A path whose file is gone counts as incomplete, so the picture is requested again. The
        // cache is passed over here, as it could return the same stale path.
        const bool complete = !isEmptyField(hit.szName) && !isEmptyField(hit.szTargetPath)
                              && QFileInfo::exists(store::fieldText(hit.szTargetPath));
        if (complete)
            continue;
        completeFromServer(hit, handle);
        ++fetched;
    }
    return fetched;
}

void fillServerCombo(QComboBox *combo)
{
    combo->clear();
    combo->addItem(QCoreApplication::translate("FaceSearch", "select"), 0);
    VerifyServerInfo *rows = nullptr;
    int count = 0;
    SqlVerifyServDatabase::instance()->getVerifyServers(VerifyServerInfo(), &rows, &count);
    // The whole VerifyServerInfo rides along as item data, so a search can take the server from
    // the combo without another database query. Entry 0 carries a plain 0 instead, so callers must
    // rule it out by index first.
    for (int i = 0; rows && i < count; ++i)
        combo->addItem(rows[i].name, QVariant::fromValue(rows[i]));
    SqlVerifyServDatabase::freeVerifyServers(rows, count);
    combo->setCurrentIndex(0);
}

// The handle is 0 unless the result is Ready, so callers must look at the result before using it.
ServerCheck checkServer(const VerifyServerInfo &server, int *handle)
{
    *handle = 0;
    if (server.ip.isEmpty() || server.port <= 0)
        return ServerCheck::Unaddressed;
    FaceServerState state;
    FaceCompareDataManager::instance()->getServerStaus(server.ip, server.port, &state);
    // Handle 0 of a server without a login may be another server's: never ask under it.
    if (!state.online || state.handle < 0)
        return ServerCheck::Offline;
    *handle = state.handle;
    return ServerCheck::Ready;
}

} // namespace facesearch
