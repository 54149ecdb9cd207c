// The facade's caches and helpers: node keys, page maps, the preview, presets, the current
// user and the small file and text helpers.

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlPresetDatabase.h"
#include "Widgets/KitResources.h"
#include "NodeKey.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QtTest>

namespace {

// playTime 10 is the baseline that clearAndResetPreview checks when it shows a dwell change did
// not reach another window. Pass planView when the row goes straight into a store; playStored
// overwrites it anyway.
ChannelBindDBInfo bind(int window, int device, int channel, int planView = 1)
{
    ChannelBindDBInfo row;
    row.wndIndex = window;
    row.deviceId = device;
    row.waynum = channel;
    row.planViewId = planView;
    row.playTime = 10;
    return row;
}

// A tvSN other than 0 makes this a wall plan view, whose channels the preview counts up by one.
// The row's own id is not set here, only planviewId, which is the number the bindings refer to.
PlanViewDBInfo planView(int planviewId, const QString &name, int windows, int tvSN = 0)
{
    PlanViewDBInfo view;
    view.planviewId = planviewId;
    view.name = name;
    view.wndNum = windows;
    view.switchState = 0;
    view.tvSN = tvSN;
    return view;
}

PresetPointDBInfo preset(int presetPointId, const QString &name, int device, int channel)
{
    PresetPointDBInfo point;
    point.presetPointId = presetPointId;
    point.name = name;
    point.myDevice = device;
    point.waynum = channel;
    return point;
}

// Stores a plan view of these bindings afresh and plays it on a live page (index 0 to 3).
void playStored(int pageIndex, int planViewId, const QList<ChannelBindDBInfo> &binds)
{
    {
        // The inner block ends the store's life before the facade is asked to play the plan view,
        // so everything is written by then.
        PlanViewDatabase store;
        QVERIFY(store.openDatabase());
        store.createTables();
        QVERIFY(store.addPlanView(planView(planViewId, QStringLiteral("Stored"), 4)));
        // Each row is taken by value because its planViewId is replaced before storing. Whatever
        // number bind() gave it, the row ends up under the plan view being played.
        for (ChannelBindDBInfo row : binds) {
            row.planViewId = planViewId;
            QVERIFY(store.addChannelBind(row));
        }
    }
    // This call takes the zero-based page index, while calls such as IsPageBindingEmpty take page
    // numbers 1 to 4.
    CCommon::instance()->PlayPlanView(planViewId, pageIndex);
}

// Replaces any content left from an earlier run. The file is closed when it goes out of scope, so
// the bytes are on disk when the caller reads them. QVERIFY returns on failure, which is why this
// helper must stay void.
void touch(const QString &path, const QByteArray &bytes = QByteArray("x"))
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Drops the folders and sorts, so a comparison depends neither on the working directory nor on the
// order in which the files were listed.
QStringList names(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result.append(QFileInfo(path).fileName());
    result.sort();
    return result;
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. Facade state is shared through CCommon::instance(), so a test may rely on
// default values only because cleanup() drops that instance between runs.
class TestFacadeCaches : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. fontRule reads back the substitutions installed here.
    void initTestCase() { lumora::installFontRules(); }
    // Runs after every test and after every data row, so the next row gets a new facade. Database
    // files stay on disk, which is why tests that count stored rows remove the file first.
    void cleanup() { CCommon::destroyInstance(); }

    void nodeKeyRoundTrip_data();
    void nodeKeyRoundTrip();
    void splitCounts_data();
    void splitCounts();
    void pageNumbersAddressPageIndexes_data();
    void pageNumbersAddressPageIndexes();
    void removeDeviceKeepsEmptyWindows();
    void previewFromTheStore_data();
    void previewFromTheStore();
    void clearAndResetPreview();
    void planViewCache();
    void presetCache();
    void currentUser_data();
    void currentUser();
    void updateUserRight();
    void pictureFileType_data();
    void pictureFileType();
    void elideAtExactWidth();
    void listMediaFiles();
    void centerOnCursorScreen();
    void flagsAndHandOver();
    void fontRule();
};

void TestFacadeCaches::nodeKeyRoundTrip_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("survives");
    // The key is 12 * 10000 + 3 * 10 + 1 = 120031.
    QTest::newRow("device 12 channel 3 kind 1") << 12 << 3 << 1 << true;
    QTest::newRow("device only") << 5 << 0 << 0 << true;
    QTest::newRow("channel 999") << 7 << 999 << 2 << true;
    // The channel has room for three digits. Here the key is 70000 + 10000 + 2 = 80002, which is
    // also the key of device 8, channel 0, kind 2, so the parts cannot be recovered.
    QTest::newRow("channel 1000 does not survive") << 7 << 1000 << 2 << false;
    // 30000 + 12340 + 1 = 42341 reads back as device 4, channel 234, kind 1.
    QTest::newRow("channel 1234 does not survive") << 3 << 1234 << 1 << false;
}

void TestFacadeCaches::nodeKeyRoundTrip()
{
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(int, kind);
    QFETCH(bool, survives);
    const int key = nodeKey(device, channel, kind);
    // The formula holds for every row, including those whose channel spills over into the device
    // digits.
    QCOMPARE(key, device * 10000 + channel * 10 + kind);
    // Starting at -1, which no row uses, makes an output that was never written show up as a
    // mismatch.
    int d = -1, c = -1, k = -1;
    splitNodeKey(key, d, c, k);
    // For the rows that do not survive, at least one part has to differ.
    QCOMPARE(d == device && c == channel && k == kind, survives);
}

void TestFacadeCaches::splitCounts_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("afterSet");
    QTest::newRow("page 1") << 1 << 9;
    QTest::newRow("page 4") << 4 << 9;
    // Pages are numbered from 1 here. A set outside 1 to 4 has no effect, and a read outside that
    // range answers 1 instead of the default 4.
    QTest::newRow("page 0 ignored, reads 1") << 0 << 1;
    QTest::newRow("page 5 ignored, reads 1") << 5 << 1;
}

void TestFacadeCaches::splitCounts()
{
    QFETCH(int, page);
    QFETCH(int, afterSet);
    CCommon *facade = CCommon::instance();
    // The default of 4 applies to real pages only, so pages 0 and 5 skip this check.
    if (page >= 1 && page <= 4)
        QCOMPARE(facade->GetSplitCount(page), 4);
    facade->SetSplitCount(page, 9);
    QCOMPARE(facade->GetSplitCount(page), afterSet);
    // Setting one page must leave the others at 4. For page 0 or 5 this loop covers all four real
    // pages, showing that the ignored set did not land on one of them.
    for (int other = 1; other <= 4; ++other) {
        if (other != page)
            QCOMPARE(facade->GetSplitCount(other), 4);
    }
}

void TestFacadeCaches::pageNumbersAddressPageIndexes_data()
{
    QTest::addColumn<int>("pageIndex");
    QTest::addColumn<int>("page");
    QTest::newRow("page 1 is index 0") << 0 << 1;
    QTest::newRow("page 2 is index 1") << 1 << 2;
    QTest::newRow("page 3 is index 2") << 2 << 3;
    QTest::newRow("page 4 is index 3") << 3 << 4;
}

void TestFacadeCaches::pageNumbersAddressPageIndexes()
{
    QFETCH(int, pageIndex);
    QFETCH(int, page);
    CCommon *facade = CCommon::instance();
    for (int p = 1; p <= 4; ++p)
        QVERIFY(facade->IsPageBindingEmpty(p));
    // Each row plays its own plan view, 30 to 33, so the RunningPlanView check below can tell the
    // pages apart.
    playStored(pageIndex, 30 + pageIndex, {bind(2, 7, 1), bind(3, 7, 2)});
    for (int p = 1; p <= 4; ++p)
        QCOMPARE(facade->IsPageBindingEmpty(p), p != page);
    // A page number out of range counts as empty, and SetPageWindowBindFlag hands the same number
    // back instead of the 0 it returns on success. For page 0 the two results look alike.
    for (int outside : {0, 5, -1, 100}) {
        QVERIFY(facade->IsPageBindingEmpty(outside));
        QCOMPARE(facade->SetPageWindowBindFlag(outside, 2, 1), outside);
    }
    QCOMPARE(facade->SetPageWindowBindFlag(page, 2, 1), 0);
    const auto windows = facade->PageBindings(pageIndex);
    // The flag arrives in the spare field of the binding in window 2, while window 3 on the same
    // page keeps 0.
    QCOMPARE(windows.value(2).first().spare, 1);
    QCOMPARE(windows.value(3).first().spare, 0);
    QCOMPARE(facade->RunningPlanView(pageIndex), 30 + pageIndex);
}

void TestFacadeCaches::removeDeviceKeepsEmptyWindows()
{
    CCommon *facade = CCommon::instance();
    // Device 7 is spread over two live pages and the preview, next to bindings of devices 8 and 9
    // that have to stay.
    playStored(0, 40, {bind(1, 7, 1), bind(2, 8, 1)});
    playStored(3, 41, {bind(1, 7, 2)});
    facade->AddPreviewBinding(4, bind(4, 7, 3));
    facade->AddPreviewBinding(5, bind(5, 9, 3));
    facade->RemoveDeviceBindings(7);
    auto page1 = facade->PageBindings(0);
    // Removing a device empties the window's list but keeps its key, so window 1 is still known to
    // the page.
    QCOMPARE(page1.keys(), (QList<int>{1, 2}));
    QVERIFY(page1.value(1).isEmpty());
    QCOMPARE(page1.value(2).size(), 1);
    QVERIFY(facade->PageBindings(3).contains(1));
    // Page 4 is index 3. It still has an entry for window 1, yet it counts as empty because no
    // binding is left in it.
    QVERIFY(facade->IsPageBindingEmpty(4));
    QMap<int, QList<ChannelBindDBInfo>> preview;
    facade->GetPreviewBindings(preview);
    // The preview follows the same rule as the pages: window 4 stays as an empty entry, and window
    // 5 keeps its binding to device 9.
    QCOMPARE(preview.keys(), (QList<int>{4, 5}));
    QVERIFY(preview.value(4).isEmpty());
    QCOMPARE(preview.value(5).size(), 1);
}

void TestFacadeCaches::previewFromTheStore_data()
{
    QTest::addColumn<int>("tvSN");
    QTest::addColumn<int>("reload");
    QTest::addColumn<QList<int>>("channels");
    // The stored channels 0 and 3 come back as 1 and 4 because tvSN is not 0.
    QTest::newRow("wall plan view counts channels up") << 2 << 1 << QList<int>{1, 4};
    QTest::newRow("plain plan view keeps them") << 0 << 1 << QList<int>{0, 3};
    // Without a reload no bindings are read, but the preview id is still set to the requested plan
    // view.
    QTest::newRow("no reload reads nothing") << 2 << 0 << QList<int>{};
}

void TestFacadeCaches::previewFromTheStore()
{
    QFETCH(int, tvSN);
    QFETCH(int, reload);
    QFETCH(QList<int>, channels);
    // Plan views stored by earlier tests or rows would otherwise still be in the file.
    QFile::remove(QStringLiteral("db_viewplan.db"));
    {
        PlanViewDatabase store;
        QVERIFY(store.openDatabase());
        store.createTables();
        store.addPlanView(planView(5, "Lobby", 4, tvSN));
        store.addChannelBind(bind(1, 7, 0, 5));
        store.addChannelBind(bind(2, 8, 3, 5));
        // This row belongs to plan view 6 and must not appear in the preview of plan view 5.
        store.addChannelBind(bind(1, 9, 6, 6));
    }
    CCommon *facade = CCommon::instance();
    facade->ReloadPlanViewBinds(5, reload);
    QCOMPARE(facade->GetPreviewId(), 5);
    QMap<int, QList<ChannelBindDBInfo>> preview;
    facade->GetPreviewBindings(preview);
    QList<int> got;
    // QMap iterates in key order, so the channels are collected by window number and can be
    // compared as a list.
    for (const auto &window : qAsConst(preview)) {
        for (const ChannelBindDBInfo &b : window)
            got.append(b.waynum);
    }
    QCOMPARE(got, channels);
    if (reload == 1) {
        QCOMPARE(facade->GetPreviewPlanView().name, QStringLiteral("Lobby"));
        // A reload creates one switch time for each bound window, starting at 0.
        QCOMPARE(facade->GetPreviewSwitchTimes().keys(), (QList<int>{1, 2}));
        QCOMPARE(facade->GetPreviewSwitchTimes().value(1), int64_t(0));
    }
}

void TestFacadeCaches::clearAndResetPreview()
{
    CCommon *facade = CCommon::instance();
    facade->AddPreviewBinding(1, bind(1, 7, 1));
    facade->AddPreviewBinding(3, bind(3, 7, 2));
    // A second binding in window 3 lets the checks below show that stream and dwell reach every
    // binding of the window, not just the first.
    facade->AddPreviewBinding(3, bind(3, 8, 2));
    facade->SetPreviewWindowStream(3, 1);
    facade->SetPreviewWindowDwell(3, 45);
    QMap<int, QList<ChannelBindDBInfo>> preview;
    facade->GetPreviewBindings(preview);
    QCOMPARE(preview.value(3).at(1).frameType, 1);
    QCOMPARE(preview.value(3).at(1).playTime, 45);
    // Window 1 keeps the 10 seconds given by bind(), so the dwell change stayed within window 3.
    QCOMPARE(preview.value(1).at(0).playTime, 10);

    // A window number clears that window only; its entry stays.
    facade->ClearPlanViewBinds(3);
    facade->GetPreviewBindings(preview);
    QCOMPARE(preview.keys(), (QList<int>{1, 3}));
    QVERIFY(preview.value(3).isEmpty());
    QCOMPARE(preview.value(1).size(), 1);
    // 0 clears every window.
    facade->AddPreviewBinding(3, bind(3, 8, 2));
    facade->ClearPlanViewBinds(0);
    facade->GetPreviewBindings(preview);
    QVERIFY(preview.value(1).isEmpty() && preview.value(3).isEmpty());
    QVERIFY(facade->GetPreviewSwitchTimes().isEmpty());

    facade->AddPreviewBinding(2, bind(2, 9, 1));
    facade->RemovePreviewDevice(9);
    facade->GetPreviewBindings(preview);
    QVERIFY(preview.value(2).isEmpty());

    facade->ResetPreview();
    // The map still holds windows from the earlier calls. It can only come back empty if the
    // getter replaces its content instead of adding to it.
    facade->GetPreviewBindings(preview);
    QVERIFY(preview.isEmpty());
    QCOMPARE(facade->GetPreviewId(), -1);
    const PlanViewDBInfo view = facade->GetPreviewPlanView();
    // After a reset the plan view has no identity, with both ids at -1, but it still describes a
    // layout of 4 windows.
    QCOMPARE(view.id, -1);
    QCOMPARE(view.planviewId, -1);
    QCOMPARE(view.wndNum, 4);
    QVERIFY(view.name.isEmpty() && view.demo.isEmpty());

    QCOMPARE(facade->GetPlanViewPreviewState(), 2);
    facade->SetPlanViewPreviewState(0);
    QCOMPARE(facade->GetPlanViewPreviewState(), 0);
    // Only the active flag is checked. No event loop runs between start and stop, so the timer has
    // no chance to fire.
    QVERIFY(!facade->IsPlanViewTimerActive());
    facade->StartPlanViewTimer();
    QVERIFY(facade->IsPlanViewTimerActive());
    facade->StopPlanViewTimer();
    QVERIFY(!facade->IsPlanViewTimerActive());
}

void TestFacadeCaches::planViewCache()
{
    QFile::remove(QStringLiteral("db_viewplan.db"));
    {
        PlanViewDatabase store;
        QVERIFY(store.openDatabase());
        store.createTables();
        store.addPlanView(planView(3, "Gate", 4));
        store.addPlanView(planView(9, "Yard", 9));
        store.addChannelBind(bind(1, 7, 1, 3));
        store.addChannelBind(bind(2, 8, 1, 9));
        store.addChannelBind(bind(1, 8, 2, 9));
    }
    CCommon *facade = CCommon::instance();
    // The file already holds plan views 3 and 9, so 0 shows that the cache stays empty until
    // LoadPlanViews is called.
    QCOMPARE(facade->MaxPlanViewId(), 0);
    QVERIFY(facade->LoadPlanViews());
    QList<PlanViewDBInfo> views;
    facade->GetPlanViews(views);
    QCOMPARE(views.size(), 2);
    QCOMPARE(views.at(0).name, QStringLiteral("Gate"));
    QCOMPARE(facade->MaxPlanViewId(), 9);
    QVERIFY(facade->HasPlanViewWithWindowCount(9));
    QVERIFY(!facade->HasPlanViewWithWindowCount(16));
    QCOMPARE(facade->GetPlanViewName(9), QStringLiteral("Yard"));
    QCOMPARE(facade->GetPlanViewName(4), QString());
    // An unknown id gives -1 as its window count and an empty string as its name.
    QCOMPARE(facade->GetPlanViewWindowCount(4), -1);
    PlanViewDBInfo found;
    QVERIFY(facade->FindPlanViewByName(QStringLiteral("Yard"), found));
    QCOMPARE(found.planviewId, 9);
    // The name lookup is case sensitive.
    QVERIFY(!facade->FindPlanViewByName(QStringLiteral("yard"), found));
    // For an unknown id GetPlanView leaves its output alone, so a caller has to preset it to
    // recognise a miss.
    PlanViewDBInfo untouched = planView(77, "x", 1);
    facade->GetPlanView(4, untouched);
    QCOMPARE(untouched.planviewId, 77);
    facade->ModifyPlanView(3, planView(3, "Gate 2", 16));
    QCOMPARE(facade->GetPlanViewWindowCount(3), 16);
    facade->AddPlanView(planView(12, "Dock", 4));
    // Adding an id twice is accepted. The single delete below must remove both entries, since one
    // left behind would keep the maximum at 12 instead of 9.
    facade->AddPlanView(planView(12, "Dock copy", 4));
    facade->DeletePlanView(12);
    QCOMPARE(facade->MaxPlanViewId(), 9);

    QVERIFY(facade->LoadPlanViewBinds());
    QList<ChannelBindDBInfo> binds;
    facade->GetPlanViewBinds(9, binds);
    QCOMPARE(binds.size(), 2);
    // Window 2 was stored before window 1, so the bindings come back ordered by window and not by
    // insertion.
    QCOMPARE(binds.at(0).wndIndex, 1);
    QMap<int, QList<ChannelBindDBInfo>> map;
    QVERIFY(facade->LoadPlanViewBindMap(9, map));
    QCOMPARE(map.keys(), (QList<int>{1, 2}));
}

void TestFacadeCaches::presetCache()
{
    QFile::remove(QStringLiteral("db_preset.db"));
    {
        SqlPresetDatabase store;
        QVERIFY(store.openDatabase());
        store.createTables();
        store.addPresetPoint(preset(1, "Door", 7, 1));
        store.addPresetPoint(preset(2, "Gate", 7, 2));
        store.closeDatabase();
    }
    CCommon *facade = CCommon::instance();
    QCOMPARE(facade->MaxPresetPointId(), 0);
    QVERIFY(facade->LoadPresetPoints());
    QCOMPARE(facade->MaxPresetPointId(), 2);
    // The id is already in the cache. The lookup below has to return this later entry instead of
    // the one loaded from the store.
    facade->AddPresetPoint(preset(1, "Door later", 8, 1));
    PresetPointDBInfo found;
    facade->GetPresetPoint(found, 1);
    QCOMPARE(found.name, QStringLiteral("Door later"));
    PresetPointDBInfo untouched = preset(99, "none", 0, 0);
    // As with plan views, an unknown id leaves the output untouched.
    facade->GetPresetPoint(untouched, 5);
    QCOMPARE(untouched.presetPointId, 99);
    // The first entry's name is still found after the later one was added. The match needs the
    // exact case and also the right number, as the next two checks show.
    QVERIFY(facade->PresetPointNameExists(QStringLiteral("Door"), 1));
    QVERIFY(!facade->PresetPointNameExists(QStringLiteral("door"), 1));
    QVERIFY(!facade->PresetPointNameExists(QStringLiteral("Door"), 2));
    QList<PresetPointDBInfo> ofChannel;
    facade->GetPresetPoints(ofChannel, 7, 2);
    QCOMPARE(ofChannel.size(), 1);
    facade->DeletePresetPoint(1);
    facade->GetPresetPoint(found, 1);
    QCOMPARE(found.myDevice, 8);
}

void TestFacadeCaches::currentUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("verifier");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("32 characters") << QString(32, 'a') << QByteArray() << true;
    QTest::newRow("33 characters") << QString(33, 'a') << QByteArray() << false;
    QTest::newRow("empty name") << QString() << QByteArray() << false;
    // The limit on the name is 32 bytes of UTF-8, not 32 characters. This character takes three
    // bytes, so ten of them make 30 and fit, while eleven make 33.
    QTest::newRow("ten three-byte characters")
        << QString(10, QChar(0x76d1)) << QByteArray() << true;
    QTest::newRow("eleven three-byte characters are 33 bytes")
        << QString(11, QChar(0x76d1)) << QByteArray() << false;
    // The verifier has its own limit of 64 bytes, and exceeding it rejects the whole call even
    // when the name is fine.
    QTest::newRow("64-byte verifier") << "admin" << QByteArray(64, 'h') << true;
    QTest::newRow("65-byte verifier") << "admin" << QByteArray(65, 'h') << false;
}

void TestFacadeCaches::currentUser()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, verifier);
    QFETCH(bool, accepted);
    CCommon *facade = CCommon::instance();
    // A known user is set first, so a rejected call can be shown to leave name, verifier and right
    // all as they were.
    QVERIFY(facade->SetCurrentUser(QStringLiteral("before"), QByteArray(), 3));
    QCOMPARE(facade->SetCurrentUser(name, verifier, 0x1f), accepted);
    QString gotName;
    // Prefilled so that an empty verifier in the result proves the getter wrote it.
    QByteArray gotVerifier = "x";
    QVERIFY(facade->GetCurrentUser(gotName, gotVerifier));
    QCOMPARE(gotName, accepted ? name : QStringLiteral("before"));
    QCOMPARE(facade->GetCurrentUserName(), gotName);
    QCOMPARE(gotVerifier, accepted ? verifier : QByteArray());
    QCOMPARE(facade->GetUserRight(), accepted ? 0x1f : 3);
}

void TestFacadeCaches::updateUserRight()
{
    CCommon *facade = CCommon::instance();
    // With no user set, an empty name must not count as a match, so the right stays 0.
    facade->UpdateUserRight(QString(), 9);
    QCOMPARE(facade->GetUserRight(), 0);
    QVERIFY(facade->SetCurrentUser(QStringLiteral("operator"), QByteArray(), 1));
    facade->UpdateUserRight(QStringLiteral("admin"), 0xff);
    QCOMPARE(facade->GetUserRight(), 1);
    // The name has to match the current user exactly, including case, before the right is
    // replaced.
    facade->UpdateUserRight(QStringLiteral("Operator"), 0xff);
    QCOMPARE(facade->GetUserRight(), 1);
    facade->UpdateUserRight(QStringLiteral("operator"), 6);
    QCOMPARE(facade->GetUserRight(), 6);
}

void TestFacadeCaches::pictureFileType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("type");
    // The length is given because the data contains zero bytes, where a plain string constructor
    // would stop.
    QTest::newRow("bmp") << "a.bmp" << QByteArray("BM\x10\0\0\0", 6) << 0;
    QTest::newRow("jpg") << "a.jpg" << QByteArray("\xFF\xD8\xFF\xE0", 4) << 1;
    // The type comes from the content and not from the extension: 0 is BMP, 1 is JPEG, 2 is PNG
    // and 3 is anything else.
    QTest::newRow("png named jpg") << "p.jpg" << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << 2;
    // Only 6 of the 8 bytes of the PNG signature are present, which is not enough to be
    // recognised.
    QTest::newRow("png cut short") << "s.png" << QByteArray("\x89PNG\r\n", 6) << 3;
    QTest::newRow("text") << "t.png" << QByteArray("hello world") << 3;
    QTest::newRow("empty file") << "e.bmp" << QByteArray() << 3;
    // An empty name makes the test skip creating a file and ask for a path that does not exist.
    QTest::newRow("missing file") << "" << QByteArray() << 3;
}

void TestFacadeCaches::pictureFileType()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, type);
    QString path = QStringLiteral("missing.png");
    if (!name.isEmpty()) {
        path = name;
        touch(path, content);
    }
    // The leading :: is required, because inside this class the plain name means the test method.
    QCOMPARE(::pictureFileType(path), type);
    QCOMPARE(::pictureFileType(QString()), 3);
}

void TestFacadeCaches::elideAtExactWidth()
{
    const QFont font(QStringLiteral("Microsoft YaHei"), 10);
    const QString text = QStringLiteral("Camera at the north gate");
    // Measured with the same font that is passed to elideText, since the checks below depend on a
    // single pixel.
    const int width = QFontMetrics(font).horizontalAdvance(text);
    // A text exactly as wide as the space is still shortened. It needs one spare pixel to stay
    // whole.
    QVERIFY(elideText(font, text, width) != text);
    QCOMPARE(elideText(font, text, width + 1), text);
    QVERIFY(elideText(font, text, width / 2).endsWith(QChar(0x2026)));
}

void TestFacadeCaches::listMediaFiles()
{
    // A folder whose name fits both the prefix and the extension must not be listed.
    QDir().mkpath(QStringLiteral("media/12_folder.jpg"));
    touch(QStringLiteral("media/12_20240101.jpg"));
    // Extensions are matched without regard to case, so PNG and Bmp count as pictures.
    touch(QStringLiteral("media/12_20240102.PNG"));
    touch(QStringLiteral("media/12_20240103.Bmp"));
    touch(QStringLiteral("media/12_20240104.dav"));
    // This name contains "12_" but does not start with it, so it must be left out.
    touch(QStringLiteral("media/112_20240101.jpg"));
    touch(QStringLiteral("media/13_20240101.jpg"));
    // A link to a matching picture is left out as well. Its target is absolute because a relative
    // one would be resolved from the link's own folder.
    QFile::link(QDir::current().absoluteFilePath("media/12_20240101.jpg"),
                QStringLiteral("media/12_link.jpg"));
    // Type 2 asks for pictures, and type 0 further down returns the .dav recording under the same
    // prefix.
    const QStringList pictures = ::listMediaFiles(QStringLiteral("media"), "12_", 2);
    QCOMPARE(names(pictures), (QStringList{"12_20240101.jpg", "12_20240102.PNG",
                                           "12_20240103.Bmp"}));
    for (const QString &path : pictures) {
        QVERIFY(QDir::isAbsolutePath(path));
        QVERIFY(!path.contains(QLatin1Char('\\')));
    }
    QCOMPARE(names(::listMediaFiles(QStringLiteral("media"), "12_", 0)),
             QStringList{"12_20240104.dav"});
    // A missing folder gives an empty list.
    QVERIFY(::listMediaFiles(QStringLiteral("no-such-folder"), "12_", 2).isEmpty());
}

void TestFacadeCaches::centerOnCursorScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QRect area = screen->geometry();
    // Puts the cursor on the primary screen, so the expected position can be worked out from that
    // screen's geometry.
    QCursor::setPos(area.center());
    QWidget small;
    small.resize(200, 100);
    ::centerOnCursorScreen(&small);
    // On a screen of 1920 x 1080 starting at 0,0 this gives (1920 - 200) / 2 = 860 and (1080 -
    // 100) / 2 = 490.
    QCOMPARE(small.pos(), QPoint(area.left() + (area.width() - 200) / 2,
                                 area.top() + (area.height() - 100) / 2));
    QWidget large;
    // Plain centering would give an offset of -25 in both directions. The widget is placed at the
    // screen's top left corner instead, so its upper left part stays visible.
    large.resize(area.width() + 50, area.height() + 50);
    ::centerOnCursorScreen(&large);
    QCOMPARE(large.pos(), area.topLeft());
    ::centerOnCursorScreen(nullptr);
}

void TestFacadeCaches::flagsAndHandOver()
{
    CCommon *facade = CCommon::instance();
    QCOMPARE(facade->GetLivePanelMode(), 0);
    facade->SetLivePanelMode(1);
    QCOMPARE(facade->GetLivePanelMode(), 1);
    QVERIFY(!facade->IsPlanViewConfigOpen());
    QVERIFY(!facade->IsPlanEventConfigOpen());
    facade->SetPlanViewConfigOpen(true);
    facade->SetPlanEventConfigOpen(true);
    QVERIFY(facade->IsPlanViewConfigOpen() && facade->IsPlanEventConfigOpen());
    QCOMPARE(facade->GetGateDeviceId(), 0);

    QWidget pages[4];
    QWidget preview;
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(facade->GetMonitorPage(i), nullptr);
        facade->SetMonitorPage(i, &pages[i]);
    }
    // Index 4 lies past the four live pages, so this call stores nothing and the read below gives
    // nullptr. The preview widget is kept through its own setter.
    facade->SetMonitorPage(4, &preview);
    facade->SetPreviewMonitor(&preview);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(facade->GetMonitorPage(i), &pages[i]);
    QCOMPARE(facade->GetMonitorPage(4), nullptr);
    QCOMPARE(facade->GetMonitorPage(-1), nullptr);
    QCOMPARE(facade->GetPreviewMonitor(), &preview);
}

void TestFacadeCaches::fontRule()
{
    // The font is known under a Latin and a Chinese family name, and each needs its own
    // substitution. The comparison ignores case so that the stored spelling does not matter.
    for (const QString &family : {QStringLiteral("Microsoft YaHei"),
                                  QString::fromUtf8("微软雅黑")})
        QVERIFY2(QFont::substitutes(family).contains(QStringLiteral("WenQuanYi Micro Hei"),
                                                     Qt::CaseInsensitive),
                 qPrintable(family));
}

// The tests use widgets, fonts, the cursor and screens, so they need the application object this
// macro creates. The moc file is included because the Q_OBJECT class is declared in this source
// file.
QTEST_MAIN(TestFacadeCaches)
#include "tst_facadecaches.moc"
