#pragma once

#include "FaceServerRecords.h"

#include <QColor>
#include <QString>
#include <QVector>

class QComboBox;
struct VerifyServerInfo;

// What the two face search tabs and the compare detail decide apart from their widgets: the
// similarity bands, the history's paging arithmetic, bounded copies of the engine's records,
// the completion of hits from the compare-target cache or the face server, and the check of
// the server a request goes to.
namespace facesearch {

constexpr int kHistoryAlarmType = 153; // "Face Known"
constexpr int kPageSize = 10;
constexpr int kMaxHits = 5;
constexpr int kWaitTimeoutMs = 30000;
constexpr int kInsertDelayMs = 100;
extern const char kTimeFormat[];

QColor bandColor(int similarity);
// The similarity label's style sheet with the band colour.
QString bandStyle(int similarity);

// ceil(total / 10); 0 for a total of 0 or less.
int pageCount(qint64 total);
// The hits a record holds, read within its five slots.
int hitCount(const QueryAlamrResult &record);
// The names of the record's hits joined with ",".
QString hitNames(const QueryAlamrResult &record);
// The records of a reply's ten slots that carry a time; empty slots are not kept.
QVector<QueryAlamrResult> filledRecords(const QueryAlamrResult *records, int slotCount);
// A 906 hit copied field by field within its bounds, the rest zero.
FaceTargetInfo boundedHit(const FaceTargetInfo &hit);
// The history table's seven column widths for a table `width` wide.
QVector<int> columnWidths(int width);

// Fills the first cached row's name, address, licence and picture into the hit; false when
// the cache does not know the target.
bool completeFromCache(FaceTargetInfo &hit);
// Asks the face server under `handle` for the hit's target and takes its name, address and
// picture path (empty where the server gave nothing); returns what the server gave.
FaceTargetInfo completeFromServer(FaceTargetInfo &hit, int handle);
// The detail button: every hit without name or picture from the cache, else from the server,
// whose answer is cached when it carries both name and picture.
void completeForDetail(QueryAlamrResult &record, int handle);
// The detail strip: every hit without name, picture or picture file from the server.
// Returns how many hits were fetched.
int completeForStrip(QueryAlamrResult &record, int handle);

// "select" with 0, then every stored face server in store order, entry 0 selected.
void fillServerCombo(QComboBox *combo);

enum class ServerCheck {
    Unaddressed, // no address or port: nothing is asked and nothing said
    Offline,     // the face-server manager lists no online login for it
    Ready,
};
ServerCheck checkServer(const VerifyServerInfo &server, int *handle);
extern const char kOfflineText[];

} // namespace facesearch
