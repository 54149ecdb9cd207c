// The facade behind a fake engine: binding, the conversion of every reply into a notice, the
// alarm path and the pacing of the notice queues.

#include "FakeCoreEngine.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "DecoderBlocks.h"
#include "EngineRecords.h"
#include "Managers/AlarmSubscribeManage.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

#include <functional>
#include <memory>

using facadetest::FakeCoreEngine;
using facadetest::currentFake;
using facadetest::record;

namespace {

// Says what conversionTable checks on the notice's data pointer. None checks nothing, Passed wants
// the sender's own pointer at emission and no ownership, Copy wants another address that the
// notice owns, and Released wants a null pointer once the tick is over.
enum class Data { None, Passed, Copy, Released };

// Expected notice of one conversionTable row. The defaults describe a plain successful reply,
// where result 0 becomes state 1, so a row sets just the fields in which it differs. A -1 in type
// or code is replaced by the row's id when the test compares.
struct Expect
{
    int type = -1;  // -1: the id
    int state = 1;
    int code = -1;  // -1: the id
    int channel = 0;
    QString deviceId;
    QString auxText;
    QString text;
    QString time;
    QString picturePath;
    int value1 = 0;
    int value2 = 0;
    int subCode = 0;
    int auxValue = 0;
    int count = 0;
    Data data = Data::None;
    // With false, the test checks that the notice reached the recent list and that no signal came,
    // and then returns. The other fields of such a row are not compared.
    bool emitted = true;
    // Used as a yes or no: above 0 the notice must have a targetItems array. The length itself is
    // not compared here; copiedReplyArraysOutliveTheEngine compares the bytes.
    int targetItems = 0;
};

// Everything a listener saw of one notice during its emission.
struct Seen
{
    // Holds the reference that the listener added in makeFacade, so the notice can still be read
    // after the facade has dropped its own.
    DEVICENOTICE *notice = nullptr;
    // Kept apart from the notice because its data pointer can be cleared straight after the
    // emission, as happens with the device search reply.
    void *dataAtEmission = nullptr;
    int recentAtEmission = 0;
};

// Standard field values of the table's records.
constexpr int kCount = 3;
// The five standard values differ from one another, so a notice field filled from the wrong record
// field shows up. A value1 of 9, for example, points to param2 and not to param1.
constexpr int kParam1 = 7;
constexpr int kParam2 = 9;
constexpr int kParam3 = 11;
constexpr int kParam4 = 2;

} // namespace

// Lets QVariant hold an Expect, which addColumn and QFETCH need. The macro has to stand in the
// global namespace, after the complete type.
Q_DECLARE_METATYPE(Expect)

class FacadeTest : public QObject
{
    Q_OBJECT

private:
    // Each entry owns one reference to its notice. cleanup() releases them, so a test that empties
    // the list itself must release the notice itself.
    std::vector<Seen> m_seen;
    std::vector<int> m_downs;

    // Installs the fake engine's factory before the first instance() call, because the facade
    // creates and initialises its engine while it is being made. Anything the facade reads at
    // start, such as config.ini, must be in place before this is called.
    CCommon *makeFacade()
    {
        facadetest::installFakeFactory();
        CCommon *facade = CCommon::instance();
        // Naming this as the context makes Qt run the lambda in the test object's thread, even
        // when the signal comes from another one. The plain vectors therefore need no lock.
        connect(facade, &CCommon::signalDeviceNotice, this, [this, facade](void *pointer) {
            auto *notice = static_cast<DEVICENOTICE *>(pointer);
            // Without this extra reference the notice could be deleted before the test looks at
            // it.
            notice->AddRef();
            m_seen.push_back({notice, notice->data, facade->RecentNoticeCount()});
        });
        connect(facade, &CCommon::signalDeviceDown, this,
                [this](int device) { m_downs.push_back(device); });
        return facade;
    }
    // Delivers one record from the engine's thread and drains it with one tick.
    void deliverAndTick(const Korv_Proto_t &r, std::function<void()> after = {})
    {
        // The record comes in on another thread, so the wait has to come before the tick; a tick
        // that ran too early could find an empty queue. The optional function lets a test destroy
        // the record's arrays once the callback has had them.
        currentFake()->deliver(r, std::move(after));
        currentFake()->waitIdle();
        CCommon::instance()->onNoticeTimer();
    }
    // Stores a subscription for one alarm type on one device channel, through the same manager
    // that the facade's alarm filter asks. Other types on that channel stay unsubscribed, which
    // the refusal rows rely on.
    static void subscribeAllWeek(int device, int way, int kind, int alarmType)
    {
        AlarmSubscribeInfo entry;
        entry.deviceId = device;
        entry.wayNum = way;
        entry.nodeKind = kind;
        entry.state = 1;
        AlarmParameterInfo parameter;
        parameter.alarmType = alarmType;
        // Arms every slot of the schedule, so the outcome does not depend on the weekday or hour
        // at which the test runs.
        parameter.schedule.fill(char(kScheduleArmed));
        entry.schedules.insert(alarmType, parameter);
        AlarmSubscribeManage::instance()->saveSubscribe(1, entry);
    }
    // Hands over the pending alarms together with their references: the caller must release each
    // notice it gets.
    QList<DEVICENOTICE *> takePending()
    {
        QList<DEVICENOTICE *> pending;
        CCommon::instance()->TakePendingNotices(pending);
        return pending;
    }

private slots:
    // Qt Test runs this before each test function and before each data row. Both files are in the
    // working directory and would otherwise carry the store path, the quota or the subscriptions
    // of one row into the next.
    void init()
    {
        m_seen.clear();
        m_downs.clear();
        QFile::remove(QStringLiteral("config.ini"));
        QFile::remove(QStringLiteral("db_subscribe.db"));
    }
    // Runs after a failed check as well, so a test that returns early leaks no references.
    // destroyInstance() has to accept a second call, because destructionStopsEngineFirst has
    // already destroyed the facade when this runs.
    void cleanup()
    {
        for (Seen &seen : m_seen)
            seen.notice->Release();
        m_seen.clear();
        CCommon::destroyInstance();
        AlarmSubscribeManage::destroyInstance();
        CCommon::setEngineFactory({});
    }

    // The kept size is text in GiB and the engine gets bytes: "2" becomes 2 * 1073741824 =
    // 2147483648, one more than a signed 32-bit int can hold, and "5" becomes 5368709120. With no
    // setting the quota is 0.
    void bindsStorageAndQuota_data()
    {
        QTest::addColumn<QString>("storePath");
        QTest::addColumn<QString>("keepSize");
        QTest::addColumn<bool>("fallsBack");
        QTest::addColumn<qint64>("quota");
        QTest::newRow("no store path, no quota") << QString() << QString() << true << qint64(0);
        QTest::newRow("missing folder is replaced") << QStringLiteral("nowhere/at/all")
                                                    << QStringLiteral("2") << true
                                                    << qint64(2147483648LL);
        QTest::newRow("readable folder kept, no slash") << QStringLiteral("store")
                                                         << QStringLiteral("5") << false
                                                         << qint64(5) * 1073741824LL;
    }
    // Writes the settings first and then creates the facade, which has to pick a root folder,
    // create the three folders below it and pass both paths and quota to the engine.
    void bindsStorageAndQuota()
    {
        QFETCH(QString, storePath);
        QFETCH(QString, keepSize);
        QFETCH(bool, fallsBack);
        QFETCH(qint64, quota);
        QDir().mkpath(QStringLiteral("store"));
        const QString storeAbsolute = QDir::current().absoluteFilePath(QStringLiteral("store"));
        {
            // The inner scope ends the life of this object before the facade is made; its
            // destructor writes the values to config.ini.
            QSettings settings(QStringLiteral("config.ini"), QSettings::IniFormat);
            if (!storePath.isEmpty())
                settings.setValue(QStringLiteral("system/storepath"),
                                  storePath == QLatin1String("store") ? storeAbsolute
                                                                      : storePath);
            if (!keepSize.isEmpty())
                settings.setValue(QStringLiteral("system/keepsize"), keepSize);
        }
        makeFacade();
        // The root ends in a slash in both cases, although the "store" row saves its path without
        // one, so the facade has to add it before it appends the folder names.
        const QString root = fallsBack ? QDir::currentPath() + QLatin1Char('/')
                                       : storeAbsolute + QLatin1Char('/');
        QSettings settings(QStringLiteral("config.ini"), QSettings::IniFormat);
        // A replaced path must also be written back to config.ini. Rows that keep their folder
        // skip this check.
        if (fallsBack)
            QCOMPARE(settings.value(QStringLiteral("system/storepath")).toString(), root);
        const QStringList expected{root + "alarmpic", root + "alarmvideo", root + "intelcompare"};
        QCOMPARE(currentFake()->paths(), expected);
        for (const QString &folder : expected)
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        // The unusable path must be replaced and not created: not even its first folder may
        // appear.
        QVERIFY(!QFileInfo::exists(QStringLiteral("nowhere")));
        QCOMPARE(currentFake()->quota(), quota);
        // Compares the whole list, so an extra call or another order fails too. The paths are set
        // before the storage space is initialised.
        QCOMPARE(FakeCoreEngine::calls(),
                 (QStringList{"InitCoreEngine", "CreateCoreEngine", "Init", "SetStoragePaths",
                              "InitStorageSpace"}));
    }

    // There is no waitIdle() after the loop, so the engine's thread may still be calling back
    // while the facade is destroyed. The engine has to be stopped, then destroyed, and the library
    // shut down last.
    void destructionStopsEngineFirst()
    {
        makeFacade();
        // A steady stream of progress reports while the facade goes.
        for (int i = 1; i <= 200; ++i) {
            Korv_Proto_t r = record(LOT_PlayBack_Progress);
            r.param1 = i;
            r.param2 = i;
            currentFake()->deliver(r);
        }
        // Drops the calls made at start, so that the comparison below sees the teardown alone.
        FakeCoreEngine::calls().clear();
        CCommon::destroyInstance();
        QCOMPARE(FakeCoreEngine::calls(),
                 (QStringList{"Uninit", "DestroyCoreEngine", "UninitCoreEngine"}));
        // A late call of the callback finds no facade and does nothing.
        EngineMessage late;
        std::memset(&late, 0, sizeof late);
        // Alarm type 22 with state 1 passes without a subscription, as refusedAlarmIsDeleted
        // shows, so the missing facade and not the filter has to end this call.
        late.proto.id = LOT_Alarm_DeviceAlarm;
        late.proto.count = 1;
        late.proto.result = 22;
        // No check follows: the test passes if the call returns without touching the destroyed
        // facade.
        CCommon::onLogicMessage(&late, nullptr);
    }

    // One row per reply id, or several where the result or the count selects another path. The
    // expected values are those that conversionTable puts into the record: texts "1234", "two" and
    // "three", count 3 and params 7, 9, 11 and 2.
    void conversionTable_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("count");
        QTest::addColumn<Expect>("expect");
        // Starts from a default Expect and lets the row's function change it. Result 0 and count 3
        // apply unless a row gives its own.
        const auto add = [](const char *name, int id, std::function<void(Expect &)> fill,
                            int result = 0, int count = kCount) {
            Expect e;
            fill(e);
            QTest::newRow(name) << id << result << count << e;
        };
        // Shared by the replies whose channel the notice counts from 1: the record's count of 3
        // becomes channel 4. Rows that expect channel 3 take the count unchanged.
        const auto live = [](Expect &e) { e.deviceId = "1234"; e.channel = 4; };
        add("201 live start, channel 1-based", 201, [&](Expect &e) { live(e); e.value1 = 9; });
        add("203 live stop", 203, [&](Expect &e) { live(e); e.value1 = 9; });
        add("206 record start", 206, live);
        add("207 record stop", 207, live);
        add("208 snapshot keeps channel", 208, [](Expect &e) { e.deviceId = "1234"; e.channel = 3; });
        // Silent rows are not compared, but Released still matters here: it makes the test send a
        // heap block, which the facade can free, in place of the static array.
        add("218 releases its block, silent", 218,
            [](Expect &e) { e.emitted = false; e.data = Data::Released; });
        add("219 zoom reply silent", 219, [](Expect &e) {
            e.code = 3; e.deviceId = "1234"; e.value1 = 7; e.value2 = 3; e.emitted = false; });
        // The texts are used in another order than in most rows: the device comes from the third
        // text and the auxiliary text from the second, while params 1, 2 and 3 give 7, 9 and 11.
        add("401 login success", 401, [](Expect &e) {
            e.deviceId = "three"; e.auxText = "two"; e.channel = 7; e.value2 = 9;
            e.auxValue = 11; });
        // This failure code must reach the notice unchanged as its state. The failed search below
        // shows the other treatment, where result -1 becomes state 0.
        add("401 wrong password", 401, [](Expect &e) {
            e.state = -9998; e.deviceId = "three"; e.auxText = "two"; e.channel = 7;
            e.value2 = 9; e.auxValue = 11; }, -9998);
        add("402 modify", 402, [](Expect &e) {
            e.deviceId = "three"; e.auxText = "two"; e.channel = 7; e.value2 = 9;
            e.auxValue = 11; });
        add("403 logout by second text", 403, [](Expect &e) { e.deviceId = "two"; });
        add("408 no code", 408, [](Expect &e) { e.code = 0; e.value1 = 3; e.value2 = 7; });
        add("414 search passes array", 414,
            [](Expect &e) { e.count = 7; e.data = Data::Passed; });
        // The count still comes from param1, so it is 7 although there is no array to go with it.
        // A receiver cannot take the count as proof that there is data.
        add("414 failed search has no array", 414, [](Expect &e) {
            e.state = 0; e.count = 7; e.data = Data::Released; }, -1);
        add("415 open link", 415, [](Expect &e) { e.deviceId = "1234"; e.text = "two"; });
        add("416 close link", 416, [](Expect &e) { e.deviceId = "1234"; });
        // The number of records comes from param4, here 2, because count already holds the
        // channel, here 3.
        add("501 record page copied", 501, [](Expect &e) {
            e.code = 1010; e.deviceId = "1234"; e.channel = 3; e.count = 2; e.data = Data::Copy; });
        add("503 playback start", 503, [](Expect &e) {
            e.deviceId = "1234"; e.channel = 3; e.value1 = 7; });
        add("504 pause", 504, [](Expect &e) { e.deviceId = "1234"; e.channel = 3; });
        add("505 stop", 505, [](Expect &e) { e.deviceId = "1234"; e.channel = 3; e.value1 = 7; });
        add("510 download start copies attribute", 510, [](Expect &e) {
            e.deviceId = "1234"; e.channel = 3; e.text = "two"; e.count = 1; e.data = Data::Copy; });
        add("511 download stop copies attribute", 511, [](Expect &e) {
            e.deviceId = "1234"; e.channel = 3; e.count = 1; e.data = Data::Copy; });
        add("512 progress builds attribute", 512, [](Expect &e) {
            e.deviceId = "1234"; e.channel = 3; e.text = "two"; e.count = 1; e.data = Data::Copy; });
        add("515 playback zoom error leaves the freed block alone", 515, [](Expect &e) {
            e.code = 3; e.deviceId = "1234"; e.value1 = 7; e.value2 = 9; });
        add("516 file end", 516, [](Expect &e) { e.value1 = 7; e.text = "three"; });
        add("517 playback snapshot", 517, [](Expect &e) {
            e.deviceId = "1234"; e.channel = 3; e.value1 = 7; e.text = "two"; });
        add("518 file event", 518, [](Expect &e) { e.value1 = 7; e.text = "three"; });
        add("601 PTZ direction", 601, [](Expect &e) {
            e.deviceId = "1234"; e.channel = 3; e.value1 = 7; e.value2 = 9; });
        add("602 PTZ lens", 602, [](Expect &e) {
            e.deviceId = "1234"; e.channel = 3; e.value1 = 7; e.value2 = 9; });
        add("604 silent", 604, [](Expect &e) { e.deviceId = "1234"; e.channel = 7; e.emitted = false; });
        add("701 talk start", 701, live);
        add("702 talk stop", 702, live);
        add("703 talk record", 703, [](Expect &e) { e.deviceId = "1234"; e.channel = 3; e.text = "two"; });
        add("704 talk record stop", 704, [](Expect &e) { e.deviceId = "1234"; e.channel = 3; e.text = "two"; });
        // For alarms the result is the alarm type and the count is the alarm's state, so result 3
        // with count 0 gives code 3 and state 0. The channel is param1 as sent, 7, unlike the
        // pending alarm in deviceAlarms, whose channel is one higher than param1.
        add("801 state 0 drained with device down", 801, [](Expect &e) {
            e.code = 3; e.state = 0; e.deviceId = "1234"; e.channel = 7; e.time = "two"; }, 3, 0);
        add("801 state 2 drained silently", 801, [](Expect &e) {
            e.code = 3; e.state = 2; e.deviceId = "1234"; e.channel = 7; e.time = "two";
            e.emitted = false; }, 3, 2);
        // The device id is param3 written as text, "11", and the count is param4, 2.
        add("806 engine's array passed", 806, [](Expect &e) {
            e.state = 0; e.value1 = 0; e.deviceId = "11"; e.count = 2; e.data = Data::Passed; });
        add("809 silent", 809, [&](Expect &e) { live(e); e.value1 = 7; e.emitted = false; });
        add("810 silent", 810, [&](Expect &e) { live(e); e.value1 = 7; e.emitted = false; });
        add("901", 901, [](Expect &e) { e.value1 = 0; });
        add("903 caller's array passed", 903, [](Expect &e) { e.data = Data::Passed; });
        add("904", 904, [](Expect &e) { e.value1 = 7; e.value2 = 9; e.count = 3; });
        add("905", 905, [](Expect &e) { e.value1 = 7; e.value2 = 3; e.data = Data::Passed; });
        add("906 hits copied", 906, [](Expect &e) {
            e.state = 0; e.value1 = 1; e.value2 = 7; e.count = 3; e.targetItems = 3; });
        add("907 hits copied", 907, [](Expect &e) {
            e.code = 0; e.state = 0; e.value1 = 0; e.value2 = 7; e.text = "1234"; e.count = 3;
            e.targetItems = 3; });
        add("908 server login", 908, [](Expect &e) {
            e.text = "7"; e.deviceId = "1234"; e.channel = 3; e.time = "two";
            e.picturePath = "three"; });
        add("909", 909, [](Expect &e) { e.text = "7"; });
        add("910", 910, [](Expect &e) { e.text = "7"; e.count = 3; e.data = Data::Passed; });
        // These three ids share one expectation. The temporary byte array lives until add returns,
        // and newRow copies the tag, so the pointer is not used afterwards.
        for (int id : {911, 912, 913})
            add(QByteArray::number(id).constData(), id, [](Expect &e) {
                e.text = "7"; e.count = 3; e.value1 = 9; e.auxText = "1234"; e.data = Data::Passed; });
        // The conversion writes into the array it passes on; conversionTable looks for the raised
        // counter after the tick.
        add("914 bumps first item", 914, [](Expect &e) {
            e.text = "7"; e.auxText = "1234"; e.deviceId = "two"; e.data = Data::Passed; });
        add("915", 915, [](Expect &e) { e.text = "7"; e.data = Data::Passed; });
        add("916", 916, [](Expect &e) {
            e.subCode = 3; e.value1 = 9; e.value2 = 11; e.text = "7"; e.auxText = "two";
            e.deviceId = "1234"; });
        add("917 bumps every item", 917, [](Expect &e) {
            e.text = "7"; e.count = 3; e.data = Data::Passed; });
        add("918", 918, [](Expect &e) { e.text = "7"; e.deviceId = "1234"; });
        add("919", 919, [](Expect &e) { e.text = "7"; e.deviceId = "1234"; });
        add("920", 920, [](Expect &e) {
            e.deviceId = "11"; e.count = 3; e.value1 = 7; e.value2 = 9; });
        // The same id takes two paths by its count. With 3 the block is not copied, and with 4 the
        // notice gets its own copy with a count of 1.
        add("1001 split report", 1001, [](Expect &e) {
            e.code = 0; e.deviceId = "1234"; e.value1 = 3; e.value2 = 9; });
        add("1001 binding report copied", 1001, [](Expect &e) {
            e.code = 0; e.deviceId = "1234"; e.value1 = 4; e.count = 1; e.data = Data::Copy; },
            0, 4);
        add("1002 releases mode block", 1002, [](Expect &e) {
            e.code = 0; e.deviceId = "1234"; e.value1 = 7; e.data = Data::Released; });
        add("1003 plain", 1003, [](Expect &e) { e.code = 0; e.deviceId = "1234"; });
        // A count of 5 makes the facade free the block and appears as subCode. With the default
        // count of 3, in the row above, the block is the static array and must be left alone.
        add("1003 play block released", 1003, [](Expect &e) {
            e.code = 0; e.deviceId = "1234"; e.subCode = 5; e.data = Data::Released; }, 0, 5);
        add("1004", 1004, [](Expect &e) { e.deviceId = "1234"; e.count = 3; e.data = Data::Passed; });
        add("1005", 1005, [](Expect &e) {
            e.code = 3; e.deviceId = "1234"; e.text = "two"; e.data = Data::Passed; });
        for (int id : {1006, 1008, 1009, 1011})
            add(QByteArray::number(id).constData(), id,
                [](Expect &e) { e.deviceId = "1234"; e.data = Data::Passed; });
        add("1007", 1007, [](Expect &e) { e.code = 7; e.deviceId = "1234"; e.text = "two"; });
        add("1010 block released before emission", 1010,
            [](Expect &e) { e.deviceId = "1234"; e.data = Data::Released; });
        add("1012", 1012, [](Expect &e) {
            e.code = 3; e.deviceId = "1234"; e.text = "two"; e.value1 = 9; e.value2 = 7;
            e.data = Data::Passed; });
        add("1014", 1014, [](Expect &e) {
            e.code = 3; e.deviceId = "1234"; e.text = "two"; e.value1 = 7; e.data = Data::Passed; });
        add("1015 passed unless done", 1015, [](Expect &e) {
            e.code = 3; e.deviceId = "1234"; e.text = "two"; e.data = Data::Passed; });
        add("1016 passed unless done", 1016, [](Expect &e) {
            e.code = 3; e.deviceId = "1234"; e.text = "two"; e.value1 = 7; e.value2 = 9;
            e.data = Data::Passed; });
        // Differs from the row above by its count alone: 1 means done, so the facade frees the
        // plan and does not pass it on. With 3 the receiver gets the pointer.
        add("1016 finished plan released", 1016, [](Expect &e) {
            e.code = 1; e.deviceId = "1234"; e.text = "two"; e.value1 = 7; e.value2 = 9;
            e.data = Data::Released; }, 0, 1);
        // A notice is still made for an unknown id and kept in the recent list, where the test
        // counts it, but no listener hears of it.
        add("unknown id never emitted", 999, [](Expect &e) {
            e.type = 0; e.state = 0; e.code = 0; e.emitted = false; });
    }
    // Sends one record built from the row, lets one tick convert and emit it, and compares each
    // notice field. What the record's main pointer refers to depends on who must free it: heap
    // memory where the facade does, a static array where it must not.
    void conversionTable()
    {
        QFETCH(int, id);
        QFETCH(int, result);
        QFETCH(int, count);
        QFETCH(Expect, expect);
        CCommon *facade = makeFacade();
        // The caller's and the engine's arrays, which the conversion must not free.
        static char shared[8192];
        // The array is static and outlives a row, so the counters and the leading int written by
        // earlier rows have to be wiped.
        std::memset(shared, 0, sizeof shared);
        Korv_Proto_t r = record(id);
        // Wider than 32 bits, so a request value that passes through an int on its way to the
        // notice comes back changed.
        r.value = intptr_t(0x7f0012345678LL);
        r.result = result;
        r.count = count;
        r.param1 = kParam1;
        r.param2 = kParam2;
        r.param3 = kParam3;
        r.param4 = kParam4;
        lumora::copyText(r.text1, "1234");
        lumora::copyText(r.text2, "two");
        lumora::copyText(r.text3, "three");
        // These two ids are tested before the general Released branch because they need blocks of
        // their own shape. The failed search row is also Released, yet it must get a NetDeviceInfo
        // array, since new[] and delete[] have to agree on the type.
        if (id == LOT_Decode_SetVirtualMatrix) {
            r.rects = new char[260 + 16 * 17016](); // a whole matrix block with no entries
        } else if (id == LOT_Device_Search) {
            // As the engine makes it; the facade gives it back the same way.
            r.rects = new NetDeviceInfo[2]();
        } else if (expect.data == Data::Released) {
            r.rects = new char[64]();
        } else if (id == 1001 && count == 4) {
            r.rects = new char[35208]();
            // A mark inside the block: finding 42 at the same offset of the copy shows that the
            // contents were copied and not just a buffer allocated.
            static_cast<char *>(r.rects)[100] = 42;
        } else {
            // Static memory, so an unwanted delete[] by the facade is an error that the heap or a
            // sanitizer can report.
            r.rects = shared;
        }
        // The three pointers share one array without overlap. The face and compare replies read 3
        // * 1080 = 3240 bytes from its start, which ends before the faces at 4000.
        r.faces = shared + 4000;
        r.hits = shared + 6000;
        if (id == 1001)
            *static_cast<int *>(r.rects) = 6;
        void *const sent = r.rects;
        // Freed only at the end, so no copy can take its address.
        std::unique_ptr<char[]> report(id == 1001 && count == 4 ? static_cast<char *>(sent)
                                                                : nullptr);
        deliverAndTick(r);

        // Holds for silent rows too: the facade remembers a notice whether or not it emits it.
        QCOMPARE(facade->RecentNoticeCount(), 1);
        QCOMPARE(int(m_seen.size()), expect.emitted ? 1 : 0);
        if (!expect.emitted)
            return;
        DEVICENOTICE *n = m_seen.front().notice;
        QCOMPARE(n->requestValue, r.value);
        // Here the -1 of the row is replaced by the id; the code below is treated the same way.
        QCOMPARE(n->type, expect.type < 0 ? id : expect.type);
        QCOMPARE(n->state, expect.state);
        QCOMPARE(n->code, expect.code < 0 ? id : expect.code);
        QCOMPARE(n->channel, expect.channel);
        QCOMPARE(n->deviceId, expect.deviceId);
        QCOMPARE(n->auxText, expect.auxText);
        QCOMPARE(n->text, expect.text);
        QCOMPARE(n->time, expect.time);
        QCOMPARE(n->picturePath, expect.picturePath);
        QCOMPARE(n->value1, expect.value1);
        QCOMPARE(n->value2, expect.value2);
        QCOMPARE(n->subCode, expect.subCode);
        QCOMPARE(n->auxValue, expect.auxValue);
        QCOMPARE(n->count, expect.count);
        QVERIFY(n->created > 0);
        switch (expect.data) {
        case Data::None:
            break;
        case Data::Passed:
            // Uses the pointer saved in the listener, as the notice itself may have lost it by
            // now.
            QCOMPARE(m_seen.front().dataAtEmission, sent);
            QVERIFY(!n->ownsData());
            break;
        case Data::Copy:
            // The copy can still be read after the tick because m_seen holds a reference to its
            // owner.
            QVERIFY(n->data && n->data != sent);
            QVERIFY(n->ownsData());
            if (id == 1001)
                QCOMPARE(static_cast<char *>(n->data)[100], char(42));
            break;
        case Data::Released:
            QVERIFY(!n->data);
            break;
        }
        if (id == 414)
            QVERIFY2(!n->data, "the search array goes right after the emission");
        if (expect.targetItems > 0)
            QVERIFY(n->targetItems);
        if (id == 904) {
            // This reply fills the second and third data pointers, from the record's rects and
            // faces.
            QCOMPARE(n->data2, sent);
            QCOMPARE(n->data3, r.faces);
        }
        if (id == 914 || id == 917) {
            // Items are 720 bytes long with an int counter at offset 388, so the second item's
            // counter is at 720 + 388 = 1108. Id 914 raises the first alone, and 917 must raise
            // the second as well.
            QCOMPARE(*reinterpret_cast<int *>(shared + 388), 1);
            QCOMPARE(*reinterpret_cast<int *>(shared + 720 + 388), id == 917 ? 1 : 0);
        }
        if (id == 415)
            QVERIFY(facade->IsLinkOpen());
    }

    // The replies change facade state besides making notices: a search reply clears the running
    // flag, while the link flag follows the open and close replies and is not disturbed by the
    // search between them.
    void searchFlagAndLinkFlag()
    {
        CCommon *facade = makeFacade();
        facade->SetDeviceSearchRunning(true);
        deliverAndTick(record(LOT_Device_OpenSession));
        QVERIFY(facade->IsLinkOpen());
        deliverAndTick(record(LOT_Device_Search));
        QVERIFY(!facade->IsDeviceSearchRunning());
        deliverAndTick(record(LOT_Device_CloseSession));
        QVERIFY(!facade->IsLinkOpen());
    }

    // Progress reports come too often to be notices. They store a time under the playback number
    // in param1, and the recent list stays empty.
    void playbackProgressOnlyUpdatesTime()
    {
        CCommon *facade = makeFacade();
        Korv_Proto_t r = record(LOT_PlayBack_Progress);
        r.param1 = 5;
        r.param2 = 1767225600;
        deliverAndTick(r);
        QCOMPARE(facade->GetPlaybackTime(5), int64_t(1767225600));
        QCOMPARE(facade->RecentNoticeCount(), 0);
        r.param1 = 0;
        deliverAndTick(r);
        r.param1 = 6;
        // A negative time must not be stored as it is: playback 6 reads back as 0 and not as -3.
        r.param2 = -3;
        deliverAndTick(r);
        QCOMPARE(facade->GetPlaybackTime(6), int64_t(0));
    }

    // An alarm can take two ways: into the pending list, if its state is 1 and the filter lets it
    // through, and into the reply queue that the tick drains. The rows cover each way alone, both
    // together and neither.
    void deviceAlarms_data()
    {
        QTest::addColumn<int>("alarmType");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("drainedAndEmitted");
        QTest::newRow("state 0: drained, emitted, device down") << 3 << 0 << false << true;
        QTest::newRow("state 1 subscribed: pending only") << 3 << 1 << true << false;
        QTest::newRow("state 1 not subscribed type: refused") << 4 << 1 << false << false;
        QTest::newRow("state 1 offline: pending and drained") << 22 << 1 << true << true;
        QTest::newRow("state 2: drained, not emitted") << 3 << 2 << false << false;
    }
    // Subscribes type 3 on channel 2 of device 1234 and sends one alarm. The record's param1 of 1
    // counts from 0, so it has to match channel 2.
    void deviceAlarms()
    {
        QFETCH(int, alarmType);
        QFETCH(int, state);
        QFETCH(bool, pending);
        QFETCH(bool, drainedAndEmitted);
        makeFacade();
        subscribeAllWeek(1234, 2, 1, 3);
        Korv_Proto_t r = record(LOT_Alarm_DeviceAlarm);
        r.result = alarmType;
        r.count = state;
        r.param1 = 1;
        r.param2 = 77;
        lumora::copyText(r.text1, "1234");
        lumora::copyText(r.text2, "2026-01-01 10:00:00");
        deliverAndTick(r);
        const QList<DEVICENOTICE *> alarms = takePending();
        QCOMPARE(alarms.size(), pending ? 1 : 0);
        for (DEVICENOTICE *alarm : alarms) {
            QCOMPARE(alarm->type, 801);
            QCOMPARE(alarm->state, 1);
            QCOMPARE(alarm->code, alarmType);
            QCOMPARE(alarm->channel, 2);
            QCOMPARE(alarm->value3, 77);
            QCOMPARE(alarm->time, QStringLiteral("2026-01-01 10:00:00"));
            // A pending alarm carries no creation time; a notice emitted by the tick does, as
            // conversionTable checks.
            QCOMPARE(alarm->created, int64_t(0));
            // A result of 0 means the pending list held the last reference. In the offline row the
            // emitted notice is therefore a separate object, since m_seen still holds that one.
            QCOMPARE(alarm->Release(), 0);
        }
        QCOMPARE(int(m_seen.size()), drainedAndEmitted ? 1 : 0);
        // The device-down signal goes with the emission: the alarms that are drained silently or
        // stay pending must not raise it.
        QCOMPARE(int(m_downs.size()), drainedAndEmitted ? 1 : 0);
        if (drainedAndEmitted)
            QCOMPARE(m_downs.front(), 1234);
    }

    // itemSize tells which of the record's arrays the notice has to copy: 1080 bytes for a target
    // record, 244 for a face and 16 for a rectangle.
    void intelligentAlarms_data()
    {
        QTest::addColumn<int>("alarmType");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("itemSize");
        QTest::newRow("153 with 3 hits: 3 target records") << 153 << 3 << 153 << 3 << 1080;
        QTest::newRow("154 arrives as 151 state 3") << 154 << 2 << 151 << 3 << 244;
        QTest::newRow("151 with no items") << 151 << 0 << 151 << 1 << 244;
        QTest::newRow("52 face detections") << 52 << 2 << 52 << 1 << 244;
        QTest::newRow("181 line rectangles") << 181 << 4 << 181 << 1 << 16;
        QTest::newRow("count beyond the bound is cut") << 181 << 100000 << 181 << 1 << 16;
    }
    // The engine's arrays are overwritten and freed before the test reads the alarm, so the notice
    // must have made its own copy during the callback.
    void intelligentAlarms()
    {
        QFETCH(int, alarmType);
        QFETCH(int, items);
        QFETCH(int, code);
        QFETCH(int, state);
        QFETCH(int, itemSize);
        makeFacade();
        subscribeAllWeek(1234, 1, 1, EventPlanManage_family(alarmType));
        // At most 256 items are taken over. For the row with 100000 the arrays have room for just
        // 256, so reading by the raw count would run past their end.
        const int held = qMin(items, 256);
        // The engine frees its arrays right after the callback: scribble, then free.
        auto *rects = new char[size_t(held) * 16 + 1];
        auto *faces = new char[size_t(held) * 244 + 1];
        auto *hits = new char[size_t(held) * 1080 + 1];
        // Each array gets its own repeating pattern, with periods 97, 89 and 83. A copy from the
        // wrong array or with the wrong item size then differs within the first items.
        for (int i = 0; i < held * 16; ++i) rects[i] = char(i % 97);
        for (int i = 0; i < held * 244; ++i) faces[i] = char(i % 89);
        for (int i = 0; i < held * 1080; ++i) hits[i] = char(i % 83);
        Korv_Proto_t r = record(LOT_Alarm_IntelAlarm);
        r.result = alarmType;
        r.count = items;
        r.rects = rects;
        r.faces = faces;
        r.hits = hits;
        lumora::copyText(r.text1, "1234");
        lumora::copyText(r.text2, "2026-01-01 10:00:00");
        lumora::copyText(r.text3, "pics/a.jpg");
        deliverAndTick(r, [=] {
            std::memset(rects, 0x55, size_t(held) * 16);
            std::memset(faces, 0x55, size_t(held) * 244);
            std::memset(hits, 0x55, size_t(held) * 1080);
            delete[] rects;
            delete[] faces;
            delete[] hits;
        });
        const QList<DEVICENOTICE *> alarms = takePending();
        QCOMPARE(alarms.size(), 1);
        DEVICENOTICE *alarm = alarms.front();
        QCOMPARE(alarm->code, code);
        QCOMPARE(alarm->state, state);
        QCOMPARE(alarm->itemCount, held);
        QCOMPARE(alarm->picturePath, QStringLiteral("pics/a.jpg"));
        const char *copy = itemSize == 1080 ? alarm->targetItems
                         : itemSize == 244  ? alarm->faceItems
                                            : alarm->rectItems;
        // With no items the notice must hold no array, even though the record's pointers are not
        // null.
        QCOMPARE(copy != nullptr, held > 0);
        const int modulo = itemSize == 1080 ? 83 : itemSize == 244 ? 89 : 97;
        for (int i = 0; i < held * itemSize; ++i) {
            if (copy[i] != char(i % modulo))
                QFAIL(qPrintable(QStringLiteral("item byte %1 differs").arg(i)));
        }
        alarm->Release();
        // Intelligent alarms go through the pending list alone; the tick emits nothing for them.
        QCOMPARE(int(m_seen.size()), 0);
    }

    // Type 3 is subscribed, but for device 1234, so an unknown number, a text that is no number
    // and an empty text must each be refused.
    void refusedAlarmIsDeleted()
    {
        makeFacade();
        subscribeAllWeek(1234, 1, 1, 3);
        for (const char *device : {"99", "not a number", ""}) {
            Korv_Proto_t r = record(LOT_Alarm_IntelAlarm);
            r.result = 3;
            lumora::copyText(r.text1, device);
            deliverAndTick(r);
        }
        QVERIFY(takePending().isEmpty());
        // Types 20 to 25 pass with no subscription at all.
        for (int type = 20; type <= 25; ++type) {
            Korv_Proto_t r = record(LOT_Alarm_DeviceAlarm);
            r.result = type;
            r.count = 1;
            lumora::copyText(r.text1, "555");
            currentFake()->deliver(r);
        }
        // No tick is needed here: the alarm path fills the pending list during the callback, not
        // when the reply queue is drained.
        currentFake()->waitIdle();
        const QList<DEVICENOTICE *> passed = takePending();
        QCOMPARE(passed.size(), 6);
        for (DEVICENOTICE *notice : passed)
            notice->Release();
    }

    void copiedReplyArraysOutliveTheEngine_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("906 face hits") << 906;
        QTest::newRow("907 compare hits") << 907;
        QTest::newRow("501 record page") << 501;
    }
    // The block is overwritten and freed once the callback is done, while the tick comes later. A
    // conversion that kept the engine's pointer would read 0x33 bytes or freed memory.
    void copiedReplyArraysOutliveTheEngine()
    {
        QFETCH(int, id);
        makeFacade();
        // A record page has param4 = 2 records of 616 bytes, 1232 in all; the hit lists have count
        // = 3 records of 1080 bytes, 3240 in all.
        const size_t bytes = id == 501 ? 2 * 616 : 3 * 1080;
        auto *block = new char[bytes];
        for (size_t i = 0; i < bytes; ++i)
            block[i] = char(i % 101);
        Korv_Proto_t r = record(id);
        r.count = 3;
        r.param4 = 2;
        r.rects = block;
        currentFake()->deliver(r, [=] {
            std::memset(block, 0x33, bytes);
            delete[] block;
        });
        currentFake()->waitIdle();
        CCommon::instance()->onNoticeTimer();
        QCOMPARE(int(m_seen.size()), 1);
        DEVICENOTICE *n = m_seen.front().notice;
        // The page is in data and the hits are in targetItems, so the place to look depends on the
        // id.
        const char *copy = id == 501 ? static_cast<char *>(n->data) : n->targetItems;
        QVERIFY(copy);
        for (size_t i = 0; i < bytes; ++i) {
            if (copy[i] != char(i % 101))
                QFAIL("copied array differs");
        }
    }

    // The indexes into m_seen below follow the order of delivery, so a new case belongs at the
    // end. Each case starts from a fresh record, which drops the bad fields of the one before.
    void badCountsAreBounded()
    {
        makeFacade();
        // Counts with no array, and a huge count: nothing is read past a buffer.
        Korv_Proto_t r = record(LOT_FServer_IdentifyFace);
        // 1 << 30 records of 1080 bytes would overflow a 32-bit size. The count has to be cut
        // before anything is allocated.
        r.count = 1 << 30;
        deliverAndTick(r);
        r = record(LOT_PlayBack_QueryRecord);
        // A negative count must become 0 with no data, and not turn into a huge unsigned size.
        r.param4 = -5;
        r.rects = nullptr;
        deliverAndTick(r);
        r = record(LOT_FServer_GetDevsFromServer);
        r.count = 50000;
        r.rects = nullptr;
        deliverAndTick(r);
        // Texts that fill their arrays without a NUL are cut, not overrun.
        r = record(LOT_Real_StartPlay);
        std::memset(r.text1, '7', sizeof r.text1);
        deliverAndTick(r);
        QCOMPARE(int(m_seen.size()), 4);
        // Hits without an array are zero records, at most 1000 of them.
        QCOMPARE(m_seen[0].notice->count, 1000);
        QVERIFY(m_seen[0].notice->targetItems);
        QCOMPARE(m_seen[1].notice->count, 0);
        QVERIFY(!m_seen[1].notice->data);
        // The device id stops at 255 characters although the text has no end mark.
        QCOMPARE(m_seen[3].notice->deviceId.size(), 255);
    }

    void virtualMatrixPostsOnePlanPerEntry_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("posts");
        QTest::newRow("two entries") << 2 << 2;
        QTest::newRow("sixteen") << 16 << 16;
        // Screens past the 16th kept the plans of the wall they replaced.
        QTest::newRow("seventeen") << 17 << 17;
        QTest::newRow("twenty") << 20 << 20;
        QTest::newRow("a full matrix") << 32 << 32;
        QTest::newRow("count past the block is bounded by its room") << 100000 << 32;
        QTest::newRow("no entries") << 0 << 0;
        QTest::newRow("negative count") << -1 << 0;
    }
    // Each cleared plan holds a whole plan buffer until its reply: one at a time, in order.
    void virtualMatrixPostsOnePlanPerEntry()
    {
        // Plays the decoder's part: takes the one posted plan, checks it, answers it and expects
        // the next. With 0 posts the loop is skipped and the last check still proves that nothing
        // was sent.
        QFETCH(int, entries);
        QFETCH(int, posts);
        CCommon *facade = makeFacade();
        auto *block = new char[sizeof(NvdVirtualMatrix)]();
        auto *matrix = reinterpret_cast<NvdVirtualMatrix *>(block);
        matrix->screenCount = entries;
        // Names all 32 screens whatever the count says, so a plan posted beyond the count would
        // carry a valid-looking id and be noticed.
        for (int i = 0; i < 32; ++i)
            lumora::copyText(matrix->screens[i].screenID, sizeof matrix->screens[i].screenID,
                             QByteArray::number(i + 1).constData());
        Korv_Proto_t r = record(LOT_Decode_SetVirtualMatrix);
        r.rects = block;
        lumora::copyText(r.text1, "42");
        deliverAndTick(r);
        QCOMPARE(int(m_seen.size()), 1);
        QVERIFY(!m_seen.front().notice->data);
        for (int i = 0; i < posts; ++i) {
            const std::vector<Korv_Proto_t> sent = currentFake()->takePosted();
            // Exactly one plan may be under way. Two would mean that the facade did not wait for
            // the answer, none that the chain had stopped.
            QCOMPARE(int(sent.size()), 1);
            const Korv_Proto_t &plan = sent.front();
            QCOMPARE(plan.id, int(LOT_Decode_ControlDecodePlanPlay));
            QCOMPARE(plan.result, 1);
            QCOMPARE(plan.param2, 1);
            QCOMPARE(plan.param1, 0);
            // The facade puts its own address into the request value. The answer below returns it,
            // as it returns the plan's block and screen id.
            QCOMPARE(plan.value, reinterpret_cast<intptr_t>(facade));
            QCOMPARE(QByteArray(plan.text1), QByteArray("42"));
            QCOMPARE(QByteArray(plan.text2), QByteArray::number(i + 1));
            QVERIFY(plan.rects);
            QCOMPARE(QByteArray(static_cast<const char *>(plan.rects), 64),
                     QByteArray(64, '\0'));
            // The decoder's answer frees the plan and lets the next one go.
            Korv_Proto_t answer = record(LOT_Decode_ControlDecodePlanPlay);
            answer.value = plan.value;
            answer.count = 1;
            // Refuses entries 1, 4, 7 and so on, so the chain has to continue after a failure and
            // after a success.
            answer.result = i % 3 == 1 ? -1 : 0; // a refusal moves on as well
            answer.rects = plan.rects;
            lumora::copyText(answer.text1, "42");
            lumora::copyText(answer.text2, plan.text2);
            deliverAndTick(answer);
        }
        QVERIFY(currentFake()->takePosted().empty());
    }

    // With the engine refusing each post, no answer can drive the chain, so the facade has to try
    // the next screen by itself. The refusal must be set before the delivery, because the posts
    // follow from that one tick.
    void refusedClearedPlanPostMovesOn()
    {
        makeFacade();
        auto *block = new char[sizeof(NvdVirtualMatrix)]();
        auto *matrix = reinterpret_cast<NvdVirtualMatrix *>(block);
        matrix->screenCount = 3;
        Korv_Proto_t r = record(LOT_Decode_SetVirtualMatrix);
        r.rects = block;
        lumora::copyText(r.text1, "42");
        currentFake()->setPostResult(-1);
        deliverAndTick(r);
        currentFake()->setPostResult(0);
        // Refused posts free their plans at once and get no answer: all three were tried.
        QCOMPARE(int(currentFake()->takePosted().size()), 3);
    }

    // The fake records refused posts too. The first call posts and is refused, the second returns
    // -1 without posting and the third is accepted, which makes two.
    void refusedPlanPostFreesItsBlock()
    {
        CCommon *facade = makeFacade();
        currentFake()->setPostResult(-1);
        int third = 0;
        QCOMPARE(facade->ControlDecodePlanPlay(1, 1, third, new char[64](), "a", "1", 0, 0), -1);
        // Value 0 posts only for an action above 2.
        QCOMPARE(facade->ControlDecodePlanPlay(2, 1, third, nullptr, "a", "1", 0, 0), -1);
        currentFake()->setPostResult(0);
        QCOMPARE(facade->ControlDecodePlanPlay(3, 1, third, nullptr, "a", "1", 0, 0), 0);
        QCOMPARE(int(currentFake()->posted().size()), 2);
    }

    // Twenty replies queued together must leave one by one in arrival order, request values 1000
    // to 1019. The extra tick at the end shows that none is repeated.
    void repliesLeaveOnePerTickInOrder()
    {
        CCommon *facade = makeFacade();
        for (int i = 0; i < 20; ++i) {
            Korv_Proto_t r = record(LOT_Real_StartPlay);
            r.value = 1000 + i;
            currentFake()->deliver(r);
        }
        currentFake()->waitIdle();
        // Two seconds of 100 ms ticks.
        for (int tick = 0; tick < 20; ++tick) {
            facade->onNoticeTimer();
            QCOMPARE(int(m_seen.size()), tick + 1);
            QCOMPARE(m_seen.back().notice->requestValue, intptr_t(1000 + tick));
        }
        facade->onNoticeTimer();
        QCOMPARE(int(m_seen.size()), 20);
    }

    void downloadPositionsTakeTheWaitingOnesPlace()
    {
        // Reports of one download still waiting are replaced by the newest, in the first one's
        // place; other downloads and other replies keep theirs.
        CCommon *facade = makeFacade();
        // Builds a report with the percentage in result and a 600 second span from the start time.
        // Device, channel and start time tell the downloads apart.
        auto progress = [](const char *device, int channel, int percent, int start) {
            Korv_Proto_t r = record(LOT_PlayBack_DownloadProgress);
            std::strcpy(r.text1, device);
            r.count = channel;
            r.result = percent;
            r.param1 = start;
            r.param2 = start + 600;
            return r;
        };
        currentFake()->deliver(progress("21", 0, 10, 1000));
        currentFake()->deliver(record(LOT_Real_StartPlay));
        currentFake()->deliver(progress("21", 0, 20, 1000));
        currentFake()->deliver(progress("21", 1, 5, 1000));
        currentFake()->deliver(progress("21", 0, 30, 2000));
        currentFake()->deliver(progress("22", 0, 7, 1000));
        currentFake()->deliver(progress("21", 0, 40, 1000));
        currentFake()->waitIdle();
        // Seven records shrink to five notices, because 20 and then 40 replace the first 10. Eight
        // ticks are more than needed, so a report that was not merged would show as a sixth
        // notice.
        for (int tick = 0; tick < 8; ++tick)
            facade->onNoticeTimer();
        // The merged download comes first with 40, ahead of the live start that arrived before
        // that value did. The 0 beside the live start is a filler and is not compared.
        const QList<QPair<int, int>> expected = {{LOT_PlayBack_DownloadProgress, 40},
                                                 {LOT_Real_StartPlay, 0},
                                                 {LOT_PlayBack_DownloadProgress, 5},
                                                 {LOT_PlayBack_DownloadProgress, 30},
                                                 {LOT_PlayBack_DownloadProgress, 7}};
        QCOMPARE(int(m_seen.size()), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(m_seen[size_t(i)].notice->type, expected[i].first);
            if (expected[i].first == LOT_PlayBack_DownloadProgress)
                QCOMPARE(m_seen[size_t(i)].notice->value2, expected[i].second);
        }
    }

    // Calls no tick by hand. Both replies are queued before the timer starts, and QTRY_COMPARE
    // runs the event loop while it waits, which lets signals from another thread reach the
    // listener.
    void noticeTimerTicksOnItsOwnThread()
    {
        CCommon *facade = makeFacade();
        currentFake()->deliver(record(LOT_Real_StartPlay));
        currentFake()->deliver(record(LOT_Real_StopPlay));
        currentFake()->waitIdle();
        facade->StartNoticeTimer();
        QTRY_COMPARE(int(m_seen.size()), 2);
        QCOMPARE(m_seen[0].notice->type, int(LOT_Real_StartPlay));
        QCOMPARE(m_seen[1].notice->type, int(LOT_Real_StopPlay));
    }

    // The second row sets the clock back, which makes the notice's age negative. That must not
    // release it early.
    void recentListReleasesAfterTenSeconds_data()
    {
        QTest::addColumn<qint64>("jump");
        QTest::newRow("clock running forward") << qint64(0);
        QTest::newRow("clock set back an hour") << qint64(-3600);
    }
    void recentListReleasesAfterTenSeconds()
    {
        QFETCH(qint64, jump);
        // Has to exist before the notice is made, so that the creation time comes from the manual
        // clock.
        lumora::ScopedManualClock clock;
        const int64_t made = clock->wallSeconds();
        CCommon *facade = makeFacade();
        deliverAndTick(record(LOT_Real_StartPlay));
        QCOMPARE(facade->RecentNoticeCount(), 1);
        DEVICENOTICE *notice = m_seen.front().notice;
        QCOMPARE(notice->created, made);
        // Takes the notice out of cleanup()'s reach, since its reference is given up on the next
        // line.
        m_seen.clear();
        notice->Release(); // the listener is done; the recent list keeps it
        clock->setWallSeconds(made + jump);
        facade->onNoticeTimer();
        QCOMPARE(facade->RecentNoticeCount(), 1);
        // An age of exactly 10 seconds still keeps the notice; at 11 it goes. The limit is
        // therefore "more than ten".
        clock->setWallSeconds(made + 10);
        facade->onNoticeTimer();
        QCOMPARE(facade->RecentNoticeCount(), 1);
        clock->setWallSeconds(made + 11);
        facade->onNoticeTimer();
        QCOMPARE(facade->RecentNoticeCount(), 0);
    }

    // A user name must not be empty, and 33 characters are too many. A change of rights counts
    // only for the user who is logged in: the update for "other" leaves 3 in place, and the one
    // for "operator" sets 7.
    void rightsOfTheLoggedInUserOnly()
    {
        CCommon *facade = makeFacade();
        QVERIFY(!facade->SetCurrentUser(QString(), "hash", 1));
        QVERIFY(!facade->SetCurrentUser(QString(33, QLatin1Char('n')), "hash", 1));
        QVERIFY(facade->SetCurrentUser(QStringLiteral("operator"), "hash", 3));
        facade->UpdateUserRight(QStringLiteral("other"), 7);
        QCOMPARE(facade->GetUserRight(), 3);
        facade->UpdateUserRight(QStringLiteral("operator"), 7);
        QCOMPARE(facade->GetUserRight(), 7);
    }

    // A new notice starts with no reference. Releasing it then returns -1 and does not delete it,
    // as the calls after it still use the object; the last Release() returns 0.
    void releaseWithoutReference()
    {
        auto *notice = new DEVICENOTICE;
        QCOMPARE(notice->Release(), -1);
        QCOMPARE(notice->AddRef(), 1);
        QCOMPARE(notice->AddRef(), 2);
        QCOMPARE(notice->Release(), 1);
        QCOMPARE(notice->Release(), 0);
    }

    // Covers both ends of an owned array: after takeData() the receiver must free it and the
    // notice must not, and an array that nobody takes goes with the notice.
    void untakenCopyIsFreedTakenIsNot()
    {
        auto *notice = new DEVICENOTICE;
        notice->AddRef();
        notice->attachOwnedData(new char[616](), 1);
        void *taken = notice->takeData();
        QVERIFY(notice->dataTaken());
        notice->Release();
        releaseNoticeData(taken); // the receiver's to free; ASan reports a double free
        auto *unclaimed = new DEVICENOTICE;
        unclaimed->AddRef();
        unclaimed->attachOwnedData(new char[616](), 1);
        unclaimed->Release(); // LeakSanitizer reports the array if the notice keeps it
    }

private:
    // Stands under plain private and not among the slots, so moc does not list it as a test
    // function.
    static int EventPlanManage_family(int alarmType)
    {
        // Subscribe the type the notice carries (154 arrives as 151).
        return alarmType == 154 ? 151 : alarmType;
    }
};

// Runs the tests with a QCoreApplication, so there is an event loop but no display is needed. The
// moc file is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(FacadeTest)
#include "tst_facade.moc"
