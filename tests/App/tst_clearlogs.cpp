/*
 * Runs ClearLogs and its picture purge against real files in the working folder and checks what is
 * left on disk afterwards. A test writes config.ini, log rows or day folders, starts the purge by
 * a direct call or through onTimeout(), and then compares rows, folders or single files with the
 * expected ones. Tests that depend on dates pin the clock to kToday, so that row times and folder
 * names have fixed ages. init() deletes the files of the previous test, and cleanup() must first
 * have released the log store and waited for the thread pool, or a late purge would work on the
 * next test's files.
 */
#include "Database/AlarmPicturePurge.h"
#include "Database/ClearLogs.h"
#include "Database/SqlLogDatabase.h"
#include "GlobalDataCenter.h"
#include "StoreTestSupport.h"
#include "lumora/Clock.h"

#include <QtTest>

using storetest::RawFile;

namespace {

// 2017-03-10 12:00:00 UTC; the tests run with TZ=UTC, so this is the local day too.
constexpr int64_t kToday = 1489147200;

// Removing the old file first keeps keys of an earlier call from surviving, so a key absent from
// the map is truly missing. The QSettings object is destroyed on return, which writes the values
// out before the purge reads them.
void writeConfig(const QVariantMap &values)
{
    QFile::remove(QStringLiteral("config.ini"));
    QSettings settings(QStringLiteral("config.ini"), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
}

// A failed QVERIFY here marks the test as failed but only returns from this helper, so the caller
// goes on. The QFile destructor closes the file, so the content is on disk on return.
void makeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
}

// Asks for ids 1 to 20 one at a time and skips those without a row, so the list comes out in the
// order the rows were added. A test that adds more than 20 rows needs a higher bound.
QStringList logTexts()
{
    RawFile raw(QStringLiteral("db_log.db"));
    QStringList texts;
    for (int id = 1; id <= 20; ++id) {
        const QVariant text =
            raw.value(QStringLiteral("select log from table_log where id=?"), {id});
        if (text.isValid())
            texts << text.toString();
    }
    return texts;
}

// Day folders of one source, as the alarm module files them: source/day/channel/picture.
void makeDay(const QString &root, const QString &source, const QString &day)
{
    makeFile(root + QStringLiteral("alarmpic/") + source + QLatin1Char('/') + day
        + QStringLiteral("/001/101500_cap.jpg"));
    makeFile(root + QStringLiteral("alarmpic/") + source + QLatin1Char('/') + day
        + QStringLiteral("/002/pre_101500_cap.jpg"));
}

// Sorted by name, so the result can be compared with a plain list: digits sort before letters,
// which puts "notes" last. A source folder that does not exist gives an empty list.
QStringList dayFolders(const QString &root, const QString &source)
{
    return QDir(root + QStringLiteral("alarmpic/") + source)
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, not just around each slot, so no row
// sees the database or settings of the row before it.
class TestClearLogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void settingsAreReadFromTheWorkingFolder();
    void timerRunsEveryFourHours();

    void logPurge_data();
    void logPurge();
    void logPurgeOffOpensNothing();
    void logPurgeOfAFileThatIsNotADatabaseLosesNothing();

    void picturePurge_data();
    void picturePurge();
    void picturePurgeRunsOnThePoolFromTheTimer();
    void picturePurgeNeverFollowsLinks();
    void removeDirKeepsHiddenEntries();
    void exitCancelsARunningPurge();
};

void TestClearLogs::init()
{
    // Entries that are links are removed as links, so clearing "store" does not reach into
    // "outside".
    QDir(QStringLiteral("store")).removeRecursively();
    QDir(QStringLiteral("outside")).removeRecursively();
    QFile::remove(QStringLiteral("db_log.db"));
    QFile::remove(QStringLiteral("config.ini"));
}

void TestClearLogs::cleanup()
{
    // The store is released before the next init() deletes db_log.db, so that the next instance()
    // starts on a new file rather than on an open, deleted one.
    SqlLogDatabase::release();
    QThreadPool::globalInstance()->waitForDone();
}

void TestClearLogs::settingsAreReadFromTheWorkingFolder()
{
    GlobalDataCenter *settings = GlobalDataCenter::instance();
    QCOMPARE(GlobalDataCenter::instance(), settings);
    // The starting values 9 and "x" differ from the expected results, which proves that the
    // getters write 0 and an empty path when config.ini is missing.
    int keep = 9;
    settings->logKeep(keep);
    QCOMPARE(keep, 0);
    QCOMPARE(settings->alarmPicOver(), 0);
    QString root = QStringLiteral("x");
    settings->storePath(root);
    QCOMPARE(root, QString());

    // The same object must now return the new values, so settings may not be cached from the first
    // read.
    writeConfig({{"system/logkeep", 3}, {"system/alarmpicover", 30},
        {"system/storepath", "/data/store"}});
    settings->logKeep(keep);
    QCOMPARE(keep, 3);
    QCOMPARE(settings->alarmPicOver(), 30);
    settings->storePath(root);
    QCOMPARE(root, QStringLiteral("/data/store/"));
    // A missing slash is added to the path, but one that is already there is not doubled. Folder
    // names are appended to this root directly, so the slash decides which folder is meant.
    writeConfig({{"system/storepath", "/data/"}});
    settings->storePath(root);
    QCOMPARE(root, QStringLiteral("/data/"));
}

void TestClearLogs::timerRunsEveryFourHours()
{
    ClearLogs purge;
    QVERIFY(purge.timer()->isActive());
    QVERIFY(!purge.timer()->isSingleShot());
    // 4 h * 3600 s * 1000 = 14400000 ms.
    QCOMPARE(purge.timer()->interval(), 14400000);
    // This is the default pause; tests that wait for a purge to finish set it to 0.
    QCOMPARE(purge.picturePurge().entryPauseMs(), 100);
}

void TestClearLogs::logPurge_data()
{
    // An invalid QVariant stands for a key that is not in the file at all.
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<QStringList>("left");

    // Rows: 2017-03-03 10:00:00 (7 days), 2017-03-02 23:59:59 (8), 2017-02-23 (15),
    // 2017-02-22 (16), 2017-03-05 (5), 2017-03-04 (6), today, empty, malformed.
    QTest::newRow("missing key keeps 7 days") << QVariant()
        << QStringList{"7 days", "5 days", "6 days", "today"};
    QTest::newRow("index 0 keeps 7 days") << QVariant(0)
        << QStringList{"7 days", "5 days", "6 days", "today"};
    // The limit is midnight at the start of the day 15 days back: March 10 minus 15 days is
    // February 23, so the row at 2017-02-23 00:00:00 stays and the one a second earlier goes.
    QTest::newRow("index 1 keeps 15 days") << QVariant(1)
        << QStringList{"7 days", "8 days", "15 days", "5 days", "6 days", "today"};
    // March 10 minus 5 days is March 5, so the row at 2017-03-05 00:00:00 stays and 2017-03-04
    // 23:59:59 goes. Whenever a purge runs, rows with an empty or malformed time go as well.
    QTest::newRow("5 is taken as days") << QVariant(5) << QStringList{"5 days", "today"};
    QTest::newRow("-1 purges nothing") << QVariant(-1)
        << QStringList{"7 days", "8 days", "15 days", "16 days", "5 days", "6 days", "today",
               "empty", "malformed"};
    // A negative period would reach past today and empty the log.
    QTest::newRow("other negative purges nothing") << QVariant(-4)
        << QStringList{"7 days", "8 days", "15 days", "16 days", "5 days", "6 days", "today",
               "empty", "malformed"};
}

void TestClearLogs::logPurge()
{
    QFETCH(QVariant, setting);
    QFETCH(QStringList, left);

    // Must be in place before clearLogs() works out its limit; with the real date, all the rows
    // would be too old.
    lumora::ScopedManualClock clock(kToday);
    writeConfig(setting.isValid() ? QVariantMap{{"system/logkeep", setting}} : QVariantMap());
    // The store keeps its own connection open while the purge runs on its own.
    SqlLogDatabase *store = SqlLogDatabase::instance();
    // The order here is also the order of the expected lists, since logTexts() reads by id. The
    // pairs around midnight pin the limit to the second.
    const QList<QPair<QString, QString>> rows{{"2017-03-03 10:00:00", "7 days"},
        {"2017-03-02 23:59:59", "8 days"}, {"2017-02-23 00:00:00", "15 days"},
        {"2017-02-22 23:59:59", "16 days"}, {"2017-03-05 00:00:00", "5 days"},
        {"2017-03-04 23:59:59", "6 days"}, {"2017-03-10 11:59:59", "today"}, {"", "empty"},
        {"2017-13-40 99:00:00", "malformed"}};
    for (const auto &row : rows) {
        LogDBInfo log;
        log.type = 1001;
        storetest::setText(log.alarmtime, row.first);
        storetest::setText(log.log, row.second);
        store->addLog(log);
        // addLog() writes the id of the new row back into the record, so an id above 0 shows that
        // the row was stored.
        QVERIFY(log.id > 0);
    }

    {
        ClearLogs purge;
        purge.clearLogs();
    }
    QCOMPARE(logTexts(), left);
    // The purge must drop its own connection when it is done, yet leave the one of the store open.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("clearlogs")));
    // The argument false keeps database() from opening the connection itself, which would make the
    // check pass in any case.
    QVERIFY(QSqlDatabase::database(QStringLiteral("sqlite_logs"), false).isOpen());
}

void TestClearLogs::logPurgeOffOpensNothing()
{
    writeConfig({{"system/logkeep", -1}});
    ClearLogs purge;
    purge.clearLogs();
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("clearlogs")));
    // SQLite creates a missing file when it opens it, so the absence of the file shows that the
    // purge stopped before opening anything.
    QVERIFY(!QFile::exists(QStringLiteral("db_log.db")));
}

void TestClearLogs::logPurgeOfAFileThatIsNotADatabaseLosesNothing()
{
    const QByteArray garbage(4096, 'z');
    {
        // The inner scope closes the file, so the purge finds all 4096 bytes on disk.
        QFile file(QStringLiteral("db_log.db"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    {
        ClearLogs purge;
        purge.clearLogs();
    }
    QFile file(QStringLiteral("db_log.db"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), garbage);
}

void TestClearLogs::picturePurge_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("configuredRoot");
    QTest::addColumn<QStringList>("leftOfCamera");

    // In name order, as dayFolders() returns them. "notes" is not a date and has to survive every
    // row.
    const QStringList all{"20170305", "20170306", "20170307", "20170308", "20170310", "notes"};
    QTest::newRow("0 does nothing") << 0 << "store/" << all;
    // March 10 minus 3 days is March 7: 20170307 is exactly three days old and stays, while
    // 20170306 and 20170305 go.
    QTest::newRow("3 deletes day folders older than three days") << 3 << "store/"
        << QStringList{"20170307", "20170308", "20170310", "notes"};
    QTest::newRow("root without its slash names the same folder") << 3 << "store"
        << QStringList{"20170307", "20170308", "20170310", "notes"};
    QTest::newRow("negative does nothing") << -2 << "store/" << all;
}

void TestClearLogs::picturePurge()
{
    QFETCH(int, days);
    QFETCH(QString, configuredRoot);
    QFETCH(QStringList, leftOfCamera);

    lumora::ScopedManualClock clock(kToday);
    const QString root = QStringLiteral("store/");
    for (const char *day : {"20170305", "20170306", "20170307", "20170308", "20170310"})
        makeDay(root, QStringLiteral("cam-01"), QLatin1String(day));
    makeFile(root + QStringLiteral("alarmpic/cam-01/notes/readme.txt"));
    // cam-02 holds nothing but an expired day, which shows what happens to a source folder that
    // becomes empty.
    makeDay(root, QStringLiteral("cam-02"), QStringLiteral("20170301"));
    // A sibling that "storealarmpic" would have named must never be touched.
    makeDay(QStringLiteral("store"), QStringLiteral("cam-03"), QStringLiteral("20170301"));

    ClearLogs purge;
    purge.picturePurge().setEntryPauseMs(0);
    writeConfig({{"system/alarmpicover", days}, {"system/storepath", configuredRoot}});
    // The root passes through storePath() rather than straight into the purge, because the row
    // "store" relies on the slash that is added there.
    int setDays = GlobalDataCenter::instance()->alarmPicOver();
    QString setRoot;
    GlobalDataCenter::instance()->storePath(setRoot);
    // A direct call has finished its deletions when it returns, so the checks below need no wait.
    purge.clearAlarmPictures(setDays, setRoot);

    QCOMPARE(dayFolders(root, QStringLiteral("cam-01")), leftOfCamera);
    // One check for both outcomes: with days at 3 the expired folder is gone, with 0 or -2 it is
    // still there. The emptied source folder itself stays in either case.
    QCOMPARE(dayFolders(root, QStringLiteral("cam-02")).isEmpty(), days > 0);
    QVERIFY(QDir(root + QStringLiteral("alarmpic/cam-02")).exists());
    QVERIFY(QFile::exists(QStringLiteral("storealarmpic/cam-03/20170301/001/101500_cap.jpg")));
    QVERIFY(QFile::exists(
        root + QStringLiteral("alarmpic/cam-01/20170310/002/pre_101500_cap.jpg")));
}

void TestClearLogs::picturePurgeRunsOnThePoolFromTheTimer()
{
    lumora::ScopedManualClock clock(kToday);
    makeDay(QStringLiteral("store/"), QStringLiteral("cam"), QStringLiteral("20170301"));
    makeDay(QStringLiteral("store/"), QStringLiteral("cam"), QStringLiteral("20170309"));
    writeConfig({{"system/alarmpicover", 7}, {"system/storepath", "store/"}});
    ClearLogs purge;
    purge.picturePurge().setEntryPauseMs(0);
    // Unlike a direct call, this hands the picture purge to the global pool, so the result may
    // only be read after waitForDone(). The limit is March 3 here: 20170301 goes and 20170309
    // stays.
    purge.onTimeout();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(dayFolders(QStringLiteral("store/"), QStringLiteral("cam")),
        QStringList{"20170309"});
}

void TestClearLogs::picturePurgeNeverFollowsLinks()
{
    lumora::ScopedManualClock clock(kToday);
    const QString root = QStringLiteral("store/");
    makeFile(QStringLiteral("outside/20170101/001/precious.jpg"));
    makeFile(QStringLiteral("outside/other/001/precious.jpg"));
    makeDay(root, QStringLiteral("cam"), QStringLiteral("20170101"));
    // The link targets have to be absolute, since a relative one would be resolved from the folder
    // that holds the link.
    const QString outside = QDir(QStringLiteral("outside")).absolutePath();
    // A linked day folder, a linked source folder, and a link inside an old day folder.
    QVERIFY(QFile::link(outside + QStringLiteral("/20170101"),
        root + QStringLiteral("alarmpic/cam/20170102")));
    QVERIFY(QFile::link(outside, root + QStringLiteral("alarmpic/linked")));
    QVERIFY(QFile::link(outside + QStringLiteral("/other"),
        root + QStringLiteral("alarmpic/cam/20170101/003")));

    ClearLogs purge;
    purge.picturePurge().setEntryPauseMs(0);
    purge.clearAlarmPictures(3, root);

    QVERIFY(QFile::exists(QStringLiteral("outside/20170101/001/precious.jpg")));
    QVERIFY(QFile::exists(QStringLiteral("outside/other/001/precious.jpg")));
    // The expired day folder goes together with the link inside it, while the files behind that
    // link stay.
    QVERIFY(!QDir(root + QStringLiteral("alarmpic/cam/20170101")).exists());
    // 20170102 is old enough by its name, but as a link it is neither followed nor removed.
    QVERIFY(QFileInfo(root + QStringLiteral("alarmpic/cam/20170102")).isSymLink());

    // A linked picture folder is not purged at all.
    QDir(root + QStringLiteral("alarmpic")).removeRecursively();
    QVERIFY(QFile::link(outside, root + QStringLiteral("alarmpic")));
    // Seen through the link, this path has the shape of an expired day folder, so a purge that
    // entered the linked root would delete it.
    makeFile(QStringLiteral("outside/cam/20170101/001/precious.jpg"));
    purge.clearAlarmPictures(3, root);
    QVERIFY(QFile::exists(QStringLiteral("outside/cam/20170101/001/precious.jpg")));
}

void TestClearLogs::removeDirKeepsHiddenEntries()
{
    makeFile(QStringLiteral("store/folder/a.jpg"));
    makeFile(QStringLiteral("store/folder/sub/b.jpg"));
    makeFile(QStringLiteral("store/folder/.hidden"));
    ClearLogs purge;
    purge.picturePurge().setEntryPauseMs(0);
    purge.removeDir(QStringLiteral("store/folder"));
    // An entry that the purge does not list keeps its parent folder alive, while the visible files
    // and subfolders around it still go.
    QVERIFY(QFile::exists(QStringLiteral("store/folder/.hidden")));
    QVERIFY(!QFile::exists(QStringLiteral("store/folder/a.jpg")));
    QVERIFY(!QDir(QStringLiteral("store/folder/sub")).exists());

    QFile::remove(QStringLiteral("store/folder/.hidden"));
    // Nothing hidden is left now, so the second call can remove the folder itself.
    purge.removeDir(QStringLiteral("store/folder"));
    QVERIFY(!QDir(QStringLiteral("store/folder")).exists());
}

void TestClearLogs::exitCancelsARunningPurge()
{
    lumora::ScopedManualClock clock(kToday);
    makeDay(QStringLiteral("store/"), QStringLiteral("cam"), QStringLiteral("20170101"));
    writeConfig({{"system/alarmpicover", 1}, {"system/storepath", "store/"}});
    auto *purge = new ClearLogs;
    // A pause long enough that only the cancel can end the run in time.
    purge->picturePurge().setEntryPauseMs(600000);
    purge->onTimeout();
    // Deleting the object has to cancel the run that is on the pool. The wait below allows 20
    // seconds against a pause of ten minutes, so it fails if the run sits out its pause.
    delete purge;
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    // The folder is long expired under a limit of one day, so the file is only still there because
    // the run ended before its first deletion.
    QVERIFY(QFile::exists(QStringLiteral("store/alarmpic/cam/20170101/001/101500_cap.jpg")));
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below
// it.
QTEST_GUILESS_MAIN(TestClearLogs)
#include "tst_clearlogs.moc"
