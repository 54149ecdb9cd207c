// The configuration dialog: the check-box rules, export, selecting an archive and importing
// it, with the live stores written and released by their own classes.

#include "KitTest.h"
#include "SetupTest.h"

#include "CCommon.h"
#include "Database/PasswordHash.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlDeviceDatabase.h"
#include "Database/SqlEventDatabase.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "InstanceSegment.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "Managers/TvWallManage.h"
#include "Setup/ExportConfigWidget.h"

#include <KZip>

#include <QCheckBox>
#include <QLineEdit>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QtTest>

using setuptest::WorkFolder;

namespace {

// The seven files that liveStores reads. Comparing them as a set lets a test see that a store
// outside the chosen kinds kept its bytes.
const QStringList kStores{"db_device.db", "db_subscribe.db", "db_eventplan.db", "db_tvwall.db",
    "db_viewplan.db", "db_alarm.db", "db_log.db"};

// The contains check keeps an unknown connection name from being looked up, and the false argument
// stops database() from opening the connection itself. Without it the question would change the
// answer.
bool connectionOpen(const char *name)
{
    return QSqlDatabase::contains(QLatin1String(name))
        && QSqlDatabase::database(QLatin1String(name), false).isOpen();
}

// A working folder with every store written by its own class, the message boxes and the
// file dialog answered, and a single-instance segment of the test's own.
class Site : public WorkFolder
{
public:
    // The process id in the key keeps two runs of this test on one machine from sharing a segment.
    Site() : segment(QStringLiteral("lumora-setup-test-%1").arg(QCoreApplication::applicationPid()))
    {
        // The hashing cost and the logout pause are set before fillStores runs, because that is
        // the step that adds a user with a password and creates the managers.
        PasswordHash::setIterations(1000);
        CDevManager::setLogoutPauseMs(0);
        setInstanceSegmentKey(segment.key());
        segment.create(16);
        // Answers are taken from the front, one per file dialog. With the list empty the hook
        // returns an empty string, the same as a cancelled dialog.
        ExportConfigWidget::setFileHook([this](int) { return fileAnswers.isEmpty()
                                                        ? QString() : fileAnswers.takeFirst(); });
        // Adds up the requested milliseconds, so a test can check how long the import meant to
        // wait.
        ExportConfigWidget::setWaitHook([this](int ms) { waited += ms; });
        fillStores(QStringLiteral("live"));
    }
    // The hooks go first because two of them hold this object and the copy hook may hold a test's
    // local variables. The stores are released here, in the body, since the WorkFolder base is
    // destroyed after it.
    ~Site()
    {
        ExportConfigWidget::setFileHook(nullptr);
        ExportConfigWidget::setWaitHook(nullptr);
        ConfigArchive::setCopyHook(nullptr);
        releaseAll();
        CCommon::destroyInstance();
    }

    // Takes the managers down before the database classes, with MessageCenter last. It is static
    // so that a test can also call it midway: the next instance() then starts afresh and reads
    // what the files hold now.
    static void releaseAll()
    {
        EventPlanManage::destroyInstance();
        TvWallManage::destroyInstance();
        AlarmSubscribeManage::destroyInstance();
        CDevManager::destroyInstance();
        SqlDeviceDatabase::release();
        SqlEventDatabase::release();
        SqlLogDatabase::release();
        MessageCenter::destroyInstance();
    }

    // Each store through its owner, named after `tag` where it holds a name.
    void fillStores(const QString &tag)
    {
        // The device is put in group 1, which is added just below.
        // importDevicesWithoutGroupsRegroups relies on this link, as it expects the device to end
        // in group 0 once the groups are left out.
        SqlDeviceDatabase *devices = SqlDeviceDatabase::instance();
        devices->ensureOpen();
        devices->createTables();
        DeviceInfo device;
        device.deviceId = 1;
        device.name = tag + QStringLiteral(" camera");
        device.ip = QStringLiteral("10.0.0.1");
        device.port = 8001;
        device.myGroup = 1;
        device.videoInNum = 1;
        devices->addDevice(device);
        GroupInfo group;
        group.groupId = 1;
        group.name = tag + QStringLiteral(" hall");
        devices->addGroup(group, false);
        // Creating these three managers is the whole step for their stores; no subscription, plan
        // or wall is added here.
        AlarmSubscribeManage::instance();
        EventPlanManage::instance();
        TvWallManage::instance();
        {
            PlanViewDatabase plans;
            plans.openDatabase();
            plans.createTables();
            // With the tag "live" this row is named "live view", the single row that
            // importPlanViewsReadThroughOpenInstance expects to find after its import.
            PlanViewDBInfo view;
            view.planviewId = 1;
            view.name = tag + QStringLiteral(" view");
            view.wndNum = 4;
            plans.addPlanView(view);
        }
        SqlEventDatabase::instance();
        SqlLogDatabase *log = SqlLogDatabase::instance();
        UserInfo user;
        store::setFieldText(user.name, tag + QStringLiteral(" operator"));
        user.role = 1;
        log->addUser(user, QStringLiteral("pass-%1").arg(tag));
        // A log record goes in beside the user, so that the User import has something to empty
        // while it keeps "live operator".
        LogDBInfo entry;
        store::setFieldText(entry.user, tag);
        log->addLog(entry);
    }

    // Reads whole files rather than rows, so a change anywhere in a store makes two snapshots
    // differ.
    QMap<QString, QByteArray> liveStores() const
    {
        QMap<QString, QByteArray> bytes;
        for (const QString &store : kStores)
            bytes.insert(store, setuptest::readAll(file(store)));
        return bytes;
    }

    // Copies the first three bytes while the lock is held. This QByteArray constructor makes its
    // own copy, so the result stays valid after the unlock. After an import that restarts, the
    // bytes read "BBB".
    QByteArray segmentBytes()
    {
        segment.lock();
        const QByteArray bytes(static_cast<const char *>(segment.constData()), 3);
        segment.unlock();
        return bytes;
    }

    // Stays attached for as long as the site lives, so the mark left by a restart request can
    // still be read afterwards.
    QSharedMemory segment;
    QStringList fileAnswers;
    int waited = 0;
};

// Opens the dialog for import and selects the archive through its file dialog.
void selectArchive(Site &site, ExportConfigWidget &dialog, const QString &path)
{
    // The path has to be queued before the slot is called, because the file hook takes it during
    // that call. With nothing queued the dialog would see a cancelled choice.
    dialog.setMode(ExportConfigWidget::ImportMode);
    site.fileAnswers << path;
    dialog.onSlotChoosePathToSave();
}

// Uses click() rather than setChecked(), so a box toggles as it does for a user: naming a box
// twice checks and then unchecks it. A name that matches no kind's box text is passed over
// silently, so a misspelt name shows up only in the flags.
void clickBoxes(ExportConfigWidget &dialog, const QStringList &boxes)
{
    for (const QString &name : boxes) {
        for (int bit = 0; bit < ConfigArchive::kKindCount; ++bit) {
            if (QLatin1String(ConfigArchive::kKinds[bit].boxText) == name)
                dialog.box(bit)->click();
        }
    }
}

// The names are sorted so the comparison does not depend on the order of writing. An archive that
// does not open gives an empty list, which fails against the expected entries.
QStringList zipNames(const QString &path)
{
    KZip zip(path);
    if (!zip.open(QIODevice::ReadOnly))
        return {};
    QStringList names = zip.directory()->entries();
    names.sort();
    return names;
}

} // namespace

class ConfigArchiveDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void checkBoxRules_data();
    void checkBoxRules();
    void exportWritesChosenStores_data();
    void exportWritesChosenStores();
    void exportRefusals_data();
    void exportRefusals();
    void selectionRefusedKeepsForm();
    void selectionEnablesHeldKinds();
    void importReplacesChosenStoresAndRestarts();
    void importAnsweredNoChangesNothing();
    void importDevicesWithoutGroupsRegroups();
    void importUserKeepsUsersEmptiesRecords();
    void importPlanViewsReadThroughOpenInstance();
    void importRefusesPathNotRead();
    void importCopyFailureKeepsEverything();

private:
    // Exports the site's stores of `boxes` to a ".cfg" in the folder.
    static QString exportArchive(Site &site, const QStringList &boxes);
};

// Bit n of the flags stands for box n. For tvwall, 0x13 is 0x01 + 0x02 + 0x10: devices, groups and
// the wall itself.
void ConfigArchiveDialogTest::checkBoxRules_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("flags");
    QTest::newRow("devices") << QStringList{"devices"} << 0x01;
    // Groups cannot be chosen without devices, so one click gives 0x01 + 0x02.
    QTest::newRow("groups") << QStringList{"groups"} << 0x03;
    QTest::newRow("alarmsub") << QStringList{"alarmsub"} << 0x07;
    QTest::newRow("eventplan") << QStringList{"eventplan"} << 0x0B;
    QTest::newRow("tvwall") << QStringList{"tvwall"} << 0x13;
    QTest::newRow("viewplan") << QStringList{"viewplan"} << 0x23;
    // Alarm events bring the subscriptions along as well as devices and groups: 0x40 + 0x04 + 0x02
    // + 0x01 is 0x47.
    QTest::newRow("alarmevent") << QStringList{"alarmevent"} << 0x47;
    QTest::newRow("User alone") << QStringList{"User"} << 0x80;
    // The first three clicks build 0x13, then 0x57, then 0xD7. The last click finds devices
    // already checked, so it unchecks that box, and the rest goes with it, User included.
    QTest::newRow("unchecking devices unchecks all")
        << QStringList{"tvwall", "alarmevent", "User", "devices"} << 0x00;
    // Starts from the same 0xD7, but the last click takes groups away and leaves devices alone at
    // 0x01. User is cleared here too, although it can be checked without groups.
    QTest::newRow("unchecking groups keeps devices")
        << QStringList{"tvwall", "alarmevent", "User", "groups"} << 0x01;
    // The second click removes 0x10 and leaves 0x03: the boxes that tvwall pulled in stay checked.
    QTest::newRow("unchecking tvwall keeps the rest") << QStringList{"tvwall", "tvwall"} << 0x03;
}

void ConfigArchiveDialogTest::checkBoxRules()
{
    QFETCH(QStringList, clicks);
    QFETCH(int, flags);
    WorkFolder folder;
    ExportConfigWidget dialog;
    dialog.setMode(ExportConfigWidget::ExportMode);
    clickBoxes(dialog, clicks);
    QCOMPARE(dialog.checkedFlags(), flags);
}

// The file dialog answers "site" with no suffix and the result is looked for at "site.cfg", so the
// dialog has to add the ending. A successful export leaves its message in site.messages, which is
// why the import tests that compare messages clear the list first.
QString ConfigArchiveDialogTest::exportArchive(Site &site, const QStringList &boxes)
{
    ExportConfigWidget dialog;
    dialog.setMode(ExportConfigWidget::ExportMode);
    site.fileAnswers << site.file("site");
    dialog.onSlotChoosePathToSave();
    clickBoxes(dialog, boxes);
    dialog.onSlotExportConfigFunc();
    return site.file("site.cfg");
}

void ConfigArchiveDialogTest::exportWritesChosenStores_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("config");
    // The last byte of the config entry equals the check-box flags: 0x80 for User here and 0x13
    // for tvwall below.
    QTest::newRow("User") << QStringList{"User"} << QStringList{"config", "db_log.db"}
                          << QByteArray::fromHex("E1E2E3E500000080");
    // Three kinds are checked but two stores are packed, because devices and groups share
    // db_device.db.
    QTest::newRow("tvwall") << QStringList{"tvwall"}
                            << QStringList{"config", "db_device.db", "db_tvwall.db"}
                            << QByteArray::fromHex("E1E2E3E500000013");
}

void ConfigArchiveDialogTest::exportWritesChosenStores()
{
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, config);
    Site site;
    const QString path = exportArchive(site, boxes);
    QCOMPARE(site.messages, QStringList{"export successfully!"});
    QCOMPARE(zipNames(path), entries);
    KZip zip(path);
    QVERIFY(zip.open(QIODevice::ReadOnly));
    // The cast relies on the entry being there. The comparison of names above has already ended
    // the test if it was not.
    QCOMPARE(static_cast<const KArchiveFile *>(zip.directory()->entry("config"))->data(), config);
    // The device and subscription stores are open again.
    QVERIFY(connectionOpen(SqlDeviceDatabase::kConnectionName));
    QVERIFY(connectionOpen("ASS"));
}

void ConfigArchiveDialogTest::exportRefusals_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("message");
    // The path is typed, not chosen, so no suffix is added and the wrong ending is refused.
    QTest::newRow("typed without .cfg") << "typed.zip" << QStringList{"User"}
                                        << "the path of config file is invalid!";
    QTest::newRow("empty path") << "" << QStringList{"User"}
                                << "the path of config file is invalid!";
    QTest::newRow("no box") << "none.cfg" << QStringList{} << "select the type of export data!";
    // Passes the checks on path and boxes, then fails while writing because the folder "missing"
    // does not exist.
    QTest::newRow("unwritable folder") << "missing/folder.cfg" << QStringList{"tvwall"}
                                       << "Fail to export!";
}

void ConfigArchiveDialogTest::exportRefusals()
{
    QFETCH(QString, path);
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    Site site;
    ExportConfigWidget dialog;
    dialog.setMode(ExportConfigWidget::ExportMode);
    // An empty path is passed as it stands. Joined to the site's folder it would no longer be
    // empty, and the case would test something else.
    dialog.findChild<QLineEdit *>("pathEdit")->setText(path.isEmpty() ? path : site.file(path));
    clickBoxes(dialog, boxes);
    dialog.onSlotExportConfigFunc();
    QCOMPARE(site.messages, QStringList{message});
    QVERIFY(path.isEmpty() || !QFileInfo::exists(site.file(path)));
    // The device connection must be open after a refusal too, including the one where the export
    // fails while writing.
    QVERIFY(connectionOpen(SqlDeviceDatabase::kConnectionName));
}

void ConfigArchiveDialogTest::selectionRefusedKeepsForm()
{
    Site site;
    const QString good = exportArchive(site, {"eventplan"});
    // An archive with a config entry and an entry whose name leads one folder up. The selection
    // has to refuse it as a whole.
    setuptest::RawZip hostile;
    hostile.add("config", QByteArray::fromHex("E1E2E3E500000001"));
    hostile.add("../outside.db", setuptest::readAll(site.file("db_device.db")));
    QVERIFY(setuptest::writeAll(site.file("hostile.cfg"), hostile.bytes()));
    ExportConfigWidget dialog;
    dialog.setMode(ExportConfigWidget::ImportMode);
    site.fileAnswers << good << site.file("hostile.cfg");
    dialog.onSlotChoosePathToSave();
    // Taken after the good selection, because selecting an archive already unpacks it into
    // "extractdir". Taken earlier, the snapshot would differ for that reason alone.
    const auto before = setuptest::tree(site.path());
    site.messages.clear();
    dialog.onSlotChoosePathToSave();
    QCOMPARE(site.messages, QStringList{"invalid config file!"});
    QCOMPARE(dialog.findChild<QLineEdit *>("pathEdit")->text(), good);
    // Still the kinds of the first archive: devices, groups and eventplan, 0x01 + 0x02 + 0x08.
    QCOMPARE(dialog.checkedFlags(), 0x0B);
    QCOMPARE(setuptest::tree(site.path()), before);
    // Seen from "extractdir", the entry's name leads into the site's folder, which the tree
    // comparison covers. Seen from the site's folder it leads outside, so that place is checked
    // here.
    QVERIFY(!QFileInfo::exists(site.file("../outside.db")));
}

void ConfigArchiveDialogTest::selectionEnablesHeldKinds()
{
    Site site;
    const QString path = exportArchive(site, {"eventplan"});
    ExportConfigWidget dialog;
    selectArchive(site, dialog, path);
    QCOMPARE(dialog.findChild<QLineEdit *>("pathEdit")->text(), path);
    dialog.resize(500, 400);
    // The picture is saved for a person to look at; nothing compares it.
    dialog.grab().save(kittest::outputDir() + "/import_dialog.png");
    for (int bit = 0; bit < ConfigArchive::kKindCount; ++bit) {
        // True for bits 0, 1 and 3. Bit 2, for example, gives 0x0B & 0x04 = 0, so the alarmsub box
        // must be both unchecked and disabled.
        const bool held = 0x0B & (1 << bit);
        QCOMPARE(dialog.box(bit)->isChecked(), held);
        QCOMPARE(dialog.box(bit)->isEnabled(), held);
    }
}

void ConfigArchiveDialogTest::importReplacesChosenStoresAndRestarts()
{
    Site site;
    const QString path = exportArchive(site, {"eventplan"});
    ExportConfigWidget dialog;
    selectArchive(site, dialog, path);
    // Selecting has already unpacked the archive. Its files are read now, so the later comparison
    // does not depend on what the import does with the folder.
    const QByteArray extractedDevice = setuptest::readAll(site.file("extractdir/db_device.db"));
    const QByteArray extractedPlans = setuptest::readAll(site.file("extractdir/db_eventplan.db"));
    // The live stores change after the export, so a replaced file shows.
    QVERIFY(setuptest::runSql(site.file("db_tvwall.db"), {"CREATE TABLE later (v)"}));
    // Taken after the extra table was added to db_tvwall.db. That store is not among the chosen
    // kinds, so the table has to survive the import.
    const auto before = site.liveStores();
    QSignalSpy reboot(CCommon::instance(), &CCommon::signalAppReboot);
    site.messages.clear();
    site.answers << NMessageBox::Yes;
    dialog.onSlotImportConfigFunc();
    // The question is the one message box of a successful import; the restart follows without a
    // further notice.
    QCOMPARE(site.messages, QStringList{"import will cover the old config and restart,continue?"});
    // Dispatch stays paused after success, as a restart is on its way. The failure test below
    // expects it to be running again.
    QVERIFY(CCommon::instance()->IsAlarmDispatchPaused());
    QVERIFY(!connectionOpen(SqlDeviceDatabase::kConnectionName));
    // The owner of a replaced store is gone, while the wall manager, whose store was not chosen,
    // is left in place.
    QVERIFY(!EventPlanManage::existing());
    QVERIFY(TvWallManage::existing());
    QCOMPARE(site.waited, 50);
    const auto after = site.liveStores();
    QCOMPARE(after.value("db_device.db"), extractedDevice);
    QCOMPARE(after.value("db_eventplan.db"), extractedPlans);
    for (const QString &store : kStores) {
        if (store != "db_device.db" && store != "db_eventplan.db")
            QCOMPARE(after.value(store), before.value(store));
    }
    QCOMPARE(site.segmentBytes(), QByteArray("BBB"));
    QCOMPARE(reboot.count(), 1);
    QVERIFY(dialog.isHidden());
}

void ConfigArchiveDialogTest::importAnsweredNoChangesNothing()
{
    Site site;
    const QString path = exportArchive(site, {"tvwall"});
    ExportConfigWidget dialog;
    selectArchive(site, dialog, path);
    const auto before = site.liveStores();
    QSignalSpy reboot(CCommon::instance(), &CCommon::signalAppReboot);
    // A refusal has to come before any side effect: the managers still exist, the connection is
    // open and dispatch was never left paused.
    site.answers << NMessageBox::No;
    dialog.onSlotImportConfigFunc();
    QCOMPARE(site.liveStores(), before);
    QVERIFY(TvWallManage::existing());
    QVERIFY(connectionOpen(SqlDeviceDatabase::kConnectionName));
    QVERIFY(!CCommon::instance()->IsAlarmDispatchPaused());
    QCOMPARE(reboot.count(), 0);
}

void ConfigArchiveDialogTest::importDevicesWithoutGroupsRegroups()
{
    Site site;
    const QString path = exportArchive(site, {"groups"});
    ExportConfigWidget dialog;
    selectArchive(site, dialog, path);
    dialog.box(1)->click(); // groups off: devices travel alone
    QCOMPARE(dialog.checkedFlags(), 0x01);
    site.answers << NMessageBox::Yes;
    dialog.onSlotImportConfigFunc();
    // Drops the instances so that the loads below read the imported file and not something held in
    // memory.
    Site::releaseAll();
    QMap<int, DeviceInfo> devices;
    QMap<int, GroupInfo> groups;
    SqlDeviceDatabase::instance()->loadDevices(devices);
    SqlDeviceDatabase::instance()->loadGroups(groups);
    QCOMPARE(devices.size(), 1);
    // The device was exported in group 1. Without its group it must not point to a missing one, so
    // it lands in group 0.
    QCOMPARE(devices.first().myGroup, 0);
    QCOMPARE(groups.size(), 0);
}

void ConfigArchiveDialogTest::importUserKeepsUsersEmptiesRecords()
{
    Site site;
    const QString path = exportArchive(site, {"User"});
    ExportConfigWidget dialog;
    selectArchive(site, dialog, path);
    site.answers << NMessageBox::Yes;
    dialog.onSlotImportConfigFunc();
    // The store is released before tableValues reads the file on its own.
    SqlLogDatabase::release();
    QCOMPARE(setuptest::tableValues(site.file("db_log.db"), "select name from table_user"),
             QStringList{"live operator"});
    // The records are emptied and the user stays, although both were in the exported db_log.db.
    for (const char *table : {"table_chanright", "table_download", "table_keep", "table_log",
             "table_mark", "table_searchlog"})
        QCOMPARE(setuptest::tableValues(site.file("db_log.db"),
                                        QStringLiteral("select count(*) from %1")
                                            .arg(QLatin1String(table))),
                 QStringList{"0"});
}

void ConfigArchiveDialogTest::importPlanViewsReadThroughOpenInstance()
{
    Site site;
    const QString path = exportArchive(site, {"viewplan"});
    // The live store gets another row after the export; the import brings the archive's back.
    PlanViewDatabase reader;
    // This object stays alive across the import, while the file beneath it is replaced.
    QVERIFY(reader.openDatabase());
    PlanViewDBInfo later;
    later.planviewId = 2;
    later.name = QStringLiteral("later view");
    QVERIFY(reader.addPlanView(later));
    ExportConfigWidget dialog;
    selectArchive(site, dialog, path);
    site.answers << NMessageBox::Yes;
    dialog.onSlotImportConfigFunc();
    // Opened again through the same object. Two rows here would mean that it still saw the store
    // from before the import.
    QVERIFY(reader.openDatabase());
    QList<PlanViewDBInfo> views;
    reader.getPlanViews(0, views);
    QCOMPARE(views.size(), 1);
    QCOMPARE(views.first().name, QStringLiteral("live view"));
}

void ConfigArchiveDialogTest::importRefusesPathNotRead()
{
    Site site;
    const QString path = exportArchive(site, {"tvwall"});
    ExportConfigWidget dialog;
    dialog.setMode(ExportConfigWidget::ImportMode);
    // The archive is valid, but its path is typed in and never went through the selection, so the
    // dialog has not read it. Box 4 is tvwall; checking it rules out an empty choice as the reason
    // for the refusal.
    dialog.findChild<QLineEdit *>("pathEdit")->setText(path);
    dialog.box(4)->setChecked(true);
    const auto before = site.liveStores();
    site.messages.clear();
    dialog.onSlotImportConfigFunc();
    QCOMPARE(site.messages, QStringList{"invalid config file!"});
    QCOMPARE(site.liveStores(), before);
}

void ConfigArchiveDialogTest::importCopyFailureKeepsEverything()
{
    Site site;
    const QString path = exportArchive(site, {"alarmevent"});
    ExportConfigWidget dialog;
    selectArchive(site, dialog, path);
    int copies = 0;
    // The first two copies are really made and each one from the third on fails, so the import
    // breaks off with work already done and has to undo it.
    ConfigArchive::setCopyHook([&](const QString &from, const QString &to) {
        return ++copies < 3 && QFile::copy(from, to);
    });
    // Covers the whole folder, not just the stores, so a leftover file from the broken import
    // would show as well.
    const auto before = setuptest::tree(site.path());
    QSignalSpy reboot(CCommon::instance(), &CCommon::signalAppReboot);
    site.messages.clear();
    site.answers << NMessageBox::Yes;
    dialog.onSlotImportConfigFunc();
    // Compares the last message because the question about covering the old config comes before
    // it.
    QCOMPARE(site.messages.last(), QStringLiteral("Failed to import config, nothing was changed!"));
    QCOMPARE(setuptest::tree(site.path()), before);
    QVERIFY(connectionOpen(SqlDeviceDatabase::kConnectionName));
    QVERIFY(SqlEventDatabase::existing());
    QVERIFY(!CCommon::instance()->IsAlarmDispatchPaused());
    QCOMPARE(reboot.count(), 0);
}

KIT_TEST_MAIN(ConfigArchiveDialogTest)
#include "tst_config_archive_dialog.moc"
