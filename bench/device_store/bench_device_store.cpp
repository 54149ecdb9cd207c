// Device store at start-up: loadDevices and loadGroups over 1,000 devices and 1,000 groups of
// 16 channel entries (one channel query per group), beside the sqlite3 library reading the same
// rows in the same run. Prints figures; never run as a test.
#include "Database/SqlDeviceDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kDevices = 1000;
constexpr int kGroups = 1000;
constexpr int kEntriesPerGroup = 16;
constexpr int kRuns = 7;

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Sorts its own copy. With kRuns at 7 the result is index 3, the fourth smallest; the vector must
// not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void fillStore()
{
    SqlDeviceDatabase *store = SqlDeviceDatabase::instance();
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(SqlDeviceDatabase::kConnectionName));
    // All devices and groups go in under a single transaction, which spares a separate commit for
    // each insert.
    db.transaction();
    for (int id = 1; id <= kDevices; ++id) {
        DeviceInfo device;
        device.deviceId = id;
        device.name = QStringLiteral("camera %1").arg(id);
        // The id fills three octets, so the second stays 0 below 65536: id 1000 becomes
        // 10.0.3.232.
        device.ip = QStringLiteral("10.%1.%2.%3").arg(id / 65536).arg(id / 256 % 256).arg(id % 256);
        device.port = 37777;
        device.user = QStringLiteral("admin");
        device.passwd = QStringLiteral("password-%1").arg(id);
        // The remainder keeps the value within 1 to kGroups: id 999 gives 1000 and id 1000 wraps
        // to 1.
        device.myGroup = 1 + id % kGroups;
        // Pads the number with zeros to twelve digits, so id 7 becomes SN000000000007 and all
        // serials have equal length.
        device.seqNum = QStringLiteral("SN%1").arg(id, 12, 10, QLatin1Char('0'));
        device.manufactory = 1 + id % 7;
        device.addingMode = 1;
        // Every fiftieth id gets class 2, which makes 20 of the 1,000 devices.
        device.devclass = id % 50 == 0 ? 2 : 1;
        device.devstyle = QStringLiteral("IPC-4");
        device.videoInNum = 16;
        device.alarmInNum = 4;
        device.alarmOutNum = 2;
        store->addDevice(device);
    }
    for (int id = 1; id <= kGroups; ++id) {
        GroupInfo group;
        group.groupId = id;
        group.name = QStringLiteral("group %1").arg(id);
        // Groups 1 to 10 keep 0, and the later ones point at one of those ten: group 11 gets 2,
        // group 19 gets 10 and group 20 gets 1.
        group.myGroup = id > 10 ? 1 + id % 10 : 0;
        for (int e = 0; e < kEntriesPerGroup; ++e) {
            ChannelInfo entry;
            // Each group takes 16 consecutive device ids, wrapping at the end: group 1 takes 17 to
            // 32, group 62 takes 993 to 1000 and then 1 to 8. As 16 is below kDevices, no device
            // comes twice in a group, so each key in its channels map holds one entry.
            entry.myDevice = 1 + (id * kEntriesPerGroup + e) % kDevices;
            entry.waynum = 1 + e;
            entry.style = 1;
            entry.name = QStringLiteral("camera %1-%2").arg(entry.myDevice).arg(entry.waynum);
            group.channels[entry.myDevice].append(entry);
        }
        store->addGroup(group, false);
    }
    db.commit();
    // Empties the local handle before release(), because Qt warns when a connection is removed
    // while a copy of it is still in use.
    db = QSqlDatabase();
    SqlDeviceDatabase::release();
}

// Every column of every row, copied out as the store does.
int stepAll(sqlite3 *db, const char *sql, std::vector<std::string> &texts)
{
    sqlite3_stmt *statement = nullptr;
    // A failed prepare leaves the statement null, so there is nothing to finalize on this path.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return -1;
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            // The text pointer is valid only until the next step or finalize, so the string must
            // be copied here. Other column types are read as int and turned into text; a NULL
            // column comes out as "0".
            if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                texts.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            else
                texts.emplace_back(std::to_string(sqlite3_column_int(statement, c)));
        }
        ++rows;
    }
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so each
    // call cleans up its own.
    sqlite3_finalize(statement);
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        std::fprintf(stderr, "no working folder\n");
        return 1;
    }
    fillStore();

    std::vector<double> open, devices, groups, whole;
    int deviceCount = 0, groupCount = 0, entryCount = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Timed in every run, because release() at the end of the loop body drops the instance
        // that the previous run used.
        SqlDeviceDatabase *store = SqlDeviceDatabase::instance();
        open.push_back(ms(timer));
        QMap<int, DeviceInfo> deviceMap;
        // The map is constructed before the restart, so the figure covers the load alone.
        timer.restart();
        store->loadDevices(deviceMap);
        devices.push_back(ms(timer));
        QMap<int, GroupInfo> groupMap;
        timer.restart();
        store->loadGroups(groupMap);
        groups.push_back(ms(timer));
        // Adds up the three parts of the same run, so the median printed for the whole is that of
        // real runs and can differ from the sum of the three medians.
        whole.push_back(open.back() + devices.back() + groups.back());
        deviceCount = deviceMap.size();
        groupCount = groupMap.size();
        entryCount = 0;
        for (const GroupInfo &group : groupMap) {
            for (const QList<ChannelInfo> &entries : group.channels)
                entryCount += entries.size();
        }
        SqlDeviceDatabase::release();
    }

    std::vector<double> rawDevices, rawGroupsOneQuery, rawGroupsPerGroup;
    for (int run = 0; run < kRuns; ++run) {
        sqlite3 *db = nullptr;
        // Read-only mode doesn't create a missing file, so this depends on fillStore() having
        // written the store in the current folder.
        if (sqlite3_open_v2(SqlDeviceDatabase::kFileName, &db, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            std::fprintf(stderr, "cannot open the store file\n");
            return 1;
        }
        std::vector<std::string> texts;
        QElapsedTimer timer;
        timer.start();
        stepAll(db, "SELECT * FROM DeviceTable", texts);
        rawDevices.push_back(ms(timer));
        timer.restart();
        // Two selects fetch both tables whole, as a lower bound to set beside the per-group
        // reading below.
        stepAll(db, "SELECT * FROM GroupTable", texts);
        stepAll(db, "SELECT * FROM ChannelTable", texts);
        rawGroupsOneQuery.push_back(ms(timer));
        timer.restart();
        stepAll(db, "SELECT * FROM GroupTable", texts);
        // Issues one channel query per group id, the same pattern as loadGroups, with 1,000
        // prepares and finalizes. Building the SQL text is part of the measured time.
        for (int id = 1; id <= kGroups; ++id) {
            const std::string sql = "SELECT * FROM ChannelTable where myGroup=" + std::to_string(id);
            stepAll(db, sql.c_str(), texts);
        }
        rawGroupsPerGroup.push_back(ms(timer));
        sqlite3_close(db);
    }

    std::printf("device store, %d devices, %d groups, %d channel entries (median of %d runs)\n",
        deviceCount, groupCount, entryCount, kRuns);
    std::printf("  store open + createTables       %8.2f ms\n", median(open));
    std::printf("  loadDevices                     %8.2f ms\n", median(devices));
    std::printf("  loadGroups (1 query per group)  %8.2f ms\n", median(groups));
    std::printf("  store share of start-up         %8.2f ms (budget for the whole start-up: 2000 ms)\n",
        median(whole));
    std::printf("  sqlite3 devices                 %8.2f ms\n", median(rawDevices));
    std::printf("  sqlite3 groups, 2 selects       %8.2f ms\n", median(rawGroupsOneQuery));
    std::printf("  sqlite3 groups, 1 per group     %8.2f ms\n", median(rawGroupsPerGroup));
    return 0;
}
