// The alarm module over the fake transport: device alarms, alarm records with their pictures,
// time-outs, identification, history and outputs.

#include "AlarmTestSupport.h"
#include "CAlarmChannel.h"
#include "RegistryTestSupport.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include <climits>

using namespace engine;

namespace {

// The handle the fake transport gives at login. Alarms fired with it are matched to the device
// under test.
constexpr int kHandle = 5;
// With 4 channels reported, numbers 0 to 3 are video channels and 4 is the first alarm input,
// which the input tests expect to see as input 0.
constexpr int kCountB = 4;
const char *const kDeviceId = "17";
// Names the device's folder below the picture folder, so it is part of the expected file paths.
const char *const kIdentity = "SERIAL-17";

} // namespace

// Each test row gets an engine of its own with one logged-in device. The fire helpers call the
// transport callbacks as a device would, and the resulting events are collected in m_eventLog.
// Delivery runs behind the callbacks, so expected events are awaited with QTRY_COMPARE, while the
// absence of an event is checked after drain(). An alarm record and its picture arrive separately
// and are joined by channel and alarm key.
class TestAlarmProcessor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deviceAlarmFlags_data();
    void deviceAlarmFlags();
    void eventCodeTable_data();
    void eventCodeTable();
    void alarmInputsAreCountedAfterTheChannels_data();
    void alarmInputsAreCountedAfterTheChannels();
    void pictureRaisesOneEventWithItsArraysAndFile_data();
    void pictureRaisesOneEventWithItsArraysAndFile();
    void preAlarmPictureLeavesTheAlarmWaiting();
    void samePictureNameInOneSecondGetsItsOwnFile();
    void alarmWithoutPictureTimesOut_data();
    void alarmWithoutPictureTimesOut();
    void brokenRecordsAreRefused_data();
    void brokenRecordsAreRefused();
    void hostileNamesStayInsideThePictureFolder_data();
    void hostileNamesStayInsideThePictureFolder();
    void historyQuery_data();
    void historyQuery();
    void historyRequestErrors_data();
    void historyRequestErrors();
    void controlOutput();
    void facePushFindsTheCameraThroughTheFaceModule();
    void faceServerDeviceEventAndSessions();
    void boundChannelIdentifiesCapturePictures_data();
    void boundChannelIdentifiesCapturePictures();
    void alarmVideoRequestsCheckTheirChannel_data();
    void alarmVideoRequestsCheckTheirChannel();
    void pauseWithoutPlaybackAnswersTheStoredState();

private:
    FakeNetBridge &bridge() { return *m_rig->bridge(); }
    // The callback takes a plain void pointer, hence the const_cast. Pass another handle for
    // alarms that do not come from the login in init(), such as face pushes with handle 0.
    void fire(int code, const void *record, int size, int handle = kHandle)
    {
        bridge().onAlarm(code, handle, const_cast<void *>(record), size, bridge().user);
    }
    // Fixed to kHandle. A test that needs another handle calls onAlarm2 itself.
    void firePicture(const AlarmPictureRecord &record, int code = DEVICE_ALARM_PICTURE)
    {
        bridge().onAlarm2(code, kHandle, const_cast<AlarmPictureRecord *>(&record),
                          int(sizeof record), bridge().user);
    }
    // The device's handle travels inside the event record, not as an argument of the callback.
    void fireEvent(const DeviceStateEvent &event)
    {
        bridge().onEvent(DEVICE_EVENT_ALARM, 1, 0, const_cast<DeviceStateEvent *>(&event),
                         sizeof event, bridge().user);
    }
    int post(const Korv_Proto_t &request) { return m_rig->engine->PostRequest(&request, 1); }
    Ref<CDevice> device() { return Ref<CDevice>(m_rig->engine->DataCenter()->FindDeviceById(kDeviceId)); }
    // Dereferences the look-up without a check, so the device must be registered.
    int alarmChannels() { return device()->AlarmChannels().Size(); }
    // Creates the channel when it is missing, so a mere look-up here can change what
    // alarmChannels() counts. Callers hold the returned pointer in a Ref while they use it.
    CAlarmChannel *alarmChannel(int channel)
    {
        return m_rig->engine->Alarm()->FindOrCreateChannel(*device(), channel);
    }
    // Sends a marker alarm (disk full on channel 0) through and waits until that one arrives:
    // everything raised before it has been delivered by then.
    void drain()
    {
        // Both the channel and the type are compared, because a row of deviceAlarmFlags raises
        // type 20 as well, on channel 2.
        auto markers = [this] {
            int found = 0;
            for (const SeenAlarm &alarm : m_eventLog->of(LOT_Alarm_DeviceAlarm))
                found += alarm.proto.param1 == 0 && alarm.proto.result == kMarkerType ? 1 : 0;
            return found;
        };
        // Markers of earlier drains stay in the log, so the wait is for one more than before and
        // not for the first.
        const int before = markers();
        fireEvent(deviceAlarm(kHandle, 0, kMarkerType, 1));
        // A time-out here returns from drain() alone and the calling test goes on. Each drain also
        // leaves one device alarm in the log and makes sure that channel 0 exists, which the
        // expected counts have to include.
        QTRY_COMPARE(markers(), before + 1);
    }
    // This type has no start and end flag, so repeated markers are reported each time. A flagged
    // type would be swallowed on the second drain.
    static constexpr int kMarkerType = 20;
    QString pictureDir() const { return QDir::currentPath() + "/pictures/"; }
    // Searches the whole working directory and not just the picture folder, so that a picture
    // written beside that folder is found too.
    QStringList picturesOnDisk() const
    {
        QStringList files;
        QDirIterator it(QDir::currentPath(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    std::unique_ptr<EngineFixture> m_rig;
    std::unique_ptr<AlarmEventLog> m_eventLog;
    // Lives in the test object and not in the rig, because the engine is given a pointer to it.
    FakeCameraFinder m_finder;
};

// The order matters: the clock is in place before the engine exists, the event log and the camera
// finder are attached before the engine starts, and the transport's answers are set before the
// login asks for them.
void TestAlarmProcessor::init()
{
    m_clock = std::make_unique<lumora::ScopedManualClock>();
    m_rig = std::make_unique<EngineFixture>();
    m_eventLog = std::make_unique<AlarmEventLog>();
    m_eventLog->attach(m_rig->log);
    m_rig->engine->SetFaceCameraFinder(&m_finder);
    QCOMPARE(m_rig->init(), 0);
    // Kept in a variable so that the pointer from constData() stays valid during the call.
    const QByteArray dir = QFile::encodeName(pictureDir());
    QCOMPARE(m_rig->engine->SetStoragePaths(dir.constData(), "video/", nullptr), 0);
    bridge().setResult("AddDevice", kHandle);
    // Answers the device query made for the login. The first text becomes the picture folder's
    // name, and the second is the identity that a session event refers to.
    bridge().onGetDevInfo = [](char *identity1, int *countA, int *countB, char *identity2,
                               int *configValue, int *countC) {
        lumora::copyText(identity1, 128, kIdentity);
        lumora::copyText(identity2, 64, "MODEL-17");
        *countA = 4;
        *countB = kCountB;
        *configValue = 0;
        *countC = 0;
        return 0;
    };
    // A result of 0 from the post does not mean that the request succeeded, since errors arrive in
    // the reply. The look-up that follows shows that the login registered the device.
    QCOMPARE(post(loginRequest(LOT_Device_Login, kDeviceId, 8000, "admin", "pw")), 0);
    QVERIFY(device());
    // Same port as in the login above, so that the camera named by the finder is the registered
    // device.
    m_finder.cameraPort = 8000;
}

// The engine is stopped and destroyed before the clock and the event log go, as it uses both while
// it runs.
void TestAlarmProcessor::cleanup()
{
    m_rig->engine->Uninit();
    m_rig.reset();
    m_clock.reset();
    m_eventLog.reset();
    // Leftover files would change the next row: a picture whose name is taken gets another one,
    // and several rows expect the same 083016_cap.jpg.
    QDir(pictureDir()).removeRecursively();
}

// State 1 starts an alarm and state 2 ends it. Types and states are read pairwise, one event for
// each position.
void TestAlarmProcessor::deviceAlarmFlags_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QList<int>>("reported");  // the states 801 carries, in order
    QTest::addColumn<int>("channels");

    // The second start finds the flag set and the second end finds it cleared, so 1, 1, 2, 2 is
    // reported as 1, 2.
    QTest::newRow("motion start, repeat, end, repeated end: one event each way")
        << QList<int>{3, 3, 3, 3} << QList<int>{1, 1, 2, 2} << QList<int>{1, 2} << 1;
    QTest::newRow("end on a channel that never alarmed makes no channel")
        << QList<int>{3} << QList<int>{2} << QList<int>{} << 0;
    // Types 2, 4 and 5 start and are reported. The fourth event repeats the start of type 2 and is
    // dropped, then 4 and 5 end. Six events give five reports, and type 2 stays set.
    QTest::newRow("video loss, block and output keep flags of their own")
        << QList<int>{2, 4, 5, 2, 4, 5} << QList<int>{1, 1, 1, 1, 2, 2}
        << QList<int>{1, 1, 1, 2, 2} << 1;
    QTest::newRow("state 0 of a flagged type is refused")
        << QList<int>{3, 3} << QList<int>{1, 0} << QList<int>{1} << 1;
    QTest::newRow("disk full is reported every time")
        << QList<int>{20, 20} << QList<int>{1, 1} << QList<int>{1, 1} << 1;
}

// Events that should be swallowed leave nothing to wait for, so the marker sent by drain() shows
// when the count is final.
void TestAlarmProcessor::deviceAlarmFlags()
{
    QFETCH(QList<int>, types);
    QFETCH(QList<int>, states);
    QFETCH(QList<int>, reported);
    QFETCH(int, channels);
    for (int i = 0; i < types.size(); ++i)
        fireEvent(deviceAlarm(kHandle, 2, types[i], states[i]));
    drain();
    QList<SeenAlarm> seen = m_eventLog->of(LOT_Alarm_DeviceAlarm);
    // The marker comes last, on channel 0; the rows raise theirs on channel 2.
    QVERIFY(!seen.isEmpty());
    // Removing the marker first leaves the row's own events, which are then compared by position.
    QCOMPARE(seen.takeLast().proto.param1, 0);
    QCOMPARE(seen.size(), reported.size());
    for (int i = 0; i < seen.size(); ++i) {
        QCOMPARE(seen[i].proto.count, reported[i]);
        QCOMPARE(seen[i].proto.param1, 2);
        QCOMPARE(QByteArray(seen[i].proto.text1), QByteArray(kDeviceId));
        // Date and time in the form 2026-01-01 08:30:15 take 19 characters.
        QCOMPARE(QByteArray(seen[i].proto.text2).size(), 19);
        QCOMPARE(seen[i].proto.value, intptr_t(0));
    }
    // The marker's channel 0 besides the rows' own.
    QCOMPARE(alarmChannels(), channels + 1);
}

// The record code selects a family and the event code is looked up within it. An expected type of
// 0 means that the pair has no mapping.
void TestAlarmProcessor::eventCodeTable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("eventCode");
    QTest::addColumn<int>("type");
    // Pairs of event code and expected type. Codes 65 and 66 share type 5, the type whose channel
    // is reported as an input number. The last two pairs are unmapped.
    const int intelligent[][2] = {
        {51, 51}, {54, 53}, {57, 56}, {59, 57}, {60, 58}, {61, 59}, {62, 54}, {63, 55},
        {65, 5}, {66, 5}, {67, 76}, {68, 77}, {69, 78}, {70, 79}, {71, 60}, {72, 80},
        {73, 81}, {74, 82}, {75, 83}, {202, 153}, {205, 152}, {651, 201}, {652, 202},
        {653, 203}, {654, 204}, {655, 3}, {52, 0}, {999, 0}};
    for (const auto &row : intelligent)
        QTest::newRow(qPrintable(QString("intelligent %1").arg(row[0]))) << 10 << row[0] << row[1];
    // Event code 201 depends on the record code that carries it, so the same number gives 52, 151,
    // 154 or 0 in these rows.
    QTest::newRow("201 code 10: ATM face") << 10 << 201 << 52;
    QTest::newRow("201 code 14: face unknown") << 14 << 201 << 151;
    QTest::newRow("201 code 26: face push") << 26 << 201 << 154;
    QTest::newRow("201 code 25: nothing") << 25 << 201 << 0;
    QTest::newRow("201 code 21: nothing") << 21 << 201 << 0;
    QTest::newRow("code 25 maps the rest like 10") << 25 << 655 << 3;
    const int ssb[][2] = {{101, 102}, {102, 104}, {103, 101}, {104, 103}, {105, 105},
                          {114, 110}, {115, 106}, {117, 107}, {118, 5}, {119, 5},
                          {120, 108}, {121, 109}, {106, 0}};
    for (const auto &row : ssb)
        QTest::newRow(qPrintable(QString("behaviour 11 %1").arg(row[0]))) << 11 << row[0] << row[1];
    const int bzs[][2] = {{402, 183}, {404, 182}, {408, 181}, {418, 185}, {426, 5}, {432, 5},
                          {428, 186}, {429, 187}, {430, 188}, {431, 189}, {435, 184},
                          {101, 0}};
    for (const auto &row : bzs)
        QTest::newRow(qPrintable(QString("behaviour 12 %1").arg(row[0]))) << 12 << row[0] << row[1];
    // The same event code 202 gives 153 in an intelligent record.
    QTest::newRow("compare records never report") << 13 << 202 << 0;
    // Event code 402 is type 183 under record code 12 but has no meaning under 11.
    QTest::newRow("behaviour codes do not cross families") << 11 << 402 << 0;
}

// Asks the mapping function directly, so no alarm has to be fired.
void TestAlarmProcessor::eventCodeTable()
{
    QFETCH(int, code);
    QFETCH(int, eventCode);
    QFETCH(int, type);
    QCOMPARE(AlarmTypeOf(code, eventCode), type);
}

// An input's reported number is its channel less the 4 video channels: 6 becomes 2, 5 becomes 1,
// and 4 becomes 0.
void TestAlarmProcessor::alarmInputsAreCountedAfterTheChannels_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("eventCode");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("reportedChannel");
    QTest::newRow("input 65 on channel 6 is event 66 on input 2") << 10 << 65 << 6 << 5 << 2;
    QTest::newRow("input 118 of the first behaviour family") << 11 << 118 << 5 << 5 << 1;
    QTest::newRow("input 426 of the second behaviour family") << 12 << 426 << 4 << 5 << 0;
    // Channel 3 lies below the limit of 4, so it is reported unchanged even though the type is 5.
    QTest::newRow("a video channel keeps its number") << 10 << 65 << 3 << 5 << 3;
}

void TestAlarmProcessor::alarmInputsAreCountedAfterTheChannels()
{
    QFETCH(int, code);
    QFETCH(int, eventCode);
    QFETCH(int, channel);
    QFETCH(int, type);
    QFETCH(int, reportedChannel);
    // Record code 10 carries the intelligent record, while 11 and 12 carry the behaviour record.
    // The struct has to match the code, because the callback receives just a pointer and a size.
    if (code == DEVICE_ALARM_INTELLIGENT) {
        IntelligentAlarmRecord record = intelligentRecord(eventCode, channel, 9);
        fire(code, &record, sizeof record);
    } else {
        BehaviourAlarmRecord record;
        std::memset(&record, 0, sizeof record);
        record.eventCode = eventCode;
        record.channel = channel;
        record.alarmKey = 9;
        lumora::copyText(record.timeText, "2026-01-01 08:30:15");
        fire(code, &record, sizeof record);
    }
    // The length is passed explicitly: two marker bytes, five letters and two marker bytes make 9.
    // Key 9 in the picture matches the alarm's key, which releases the event without a time-out.
    const QByteArray jpeg("\xff\xd8input\xff\xd9", 9);
    firePicture(pictureRecord(channel, 9, jpeg));
    QTRY_COMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), 1);
    const SeenAlarm seen = m_eventLog->of(LOT_Alarm_IntelAlarm).first();
    QCOMPARE(seen.proto.result, type);
    // The event and the file use different numbers for an input. For channel 6 the event says 2,
    // while the picture goes into folder 006.
    QCOMPARE(seen.proto.param1, reportedChannel);
    // The picture lands in the folder of the channel that received it.
    QVERIFY2(QByteArray(seen.proto.text3).contains(QString("/%1/").arg(channel, 3, 10, QChar('0')).toUtf8()),
             seen.proto.text3);
}

// The count comes from the hits if there are some, otherwise from the rectangles, otherwise from
// the faces. Arrays sent along are cut or filled up to that count.
void TestAlarmProcessor::pictureRaisesOneEventWithItsArraysAndFile_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("eventCode");
    QTest::addColumn<int>("rects");
    QTest::addColumn<int>("faces");
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::newRow("face capture with one face: faces only")
        << 14 << 201 << 0 << 1 << 0 << 151 << 1;
    // The count is 2 because of the hits, so the third rectangle is cut off.
    QTest::newRow("three rectangles and two hits: the hits count, both arrays go")
        << 10 << 202 << 3 << 0 << 2 << 153 << 2;
    // The count is 3, so the single face is followed by two empty entries.
    QTest::newRow("one face and three hits: every array holds three items")
        << 14 << 202 << 0 << 1 << 3 << 153 << 3;
    QTest::newRow("rectangles win over faces") << 10 << 655 << 2 << 1 << 0 << 3 << 2;
}

void TestAlarmProcessor::pictureRaisesOneEventWithItsArraysAndFile()
{
    QFETCH(int, code);
    QFETCH(int, eventCode);
    QFETCH(int, rects);
    QFETCH(int, faces);
    QFETCH(int, hits);
    QFETCH(int, type);
    QFETCH(int, count);
    QVector<AlarmRectItem> rectItems(rects);
    // Rectangle i holds i to i + 3, so the value at index 1 of the first one is 1, which is
    // checked below.
    for (int i = 0; i < rects; ++i)
        rectItems[i] = AlarmRectItem{{i, i + 1, i + 2, i + 3}};
    QVector<FaceDetectItem> faceItems(faces);
    for (FaceDetectItem &face : faceItems) {
        std::memset(&face, 0, sizeof face);
        face.alarmKey = 7;
        face.faceRect[2] = 64;
    }
    QVector<FaceTargetInfo> hitItems;
    // The names carry their index, so the check of the last hit also shows that the order was
    // kept.
    for (int i = 0; i < hits; ++i)
        hitItems << hitNamed(qPrintable(QString("person %1").arg(i)), 90 - i);
    IntelligentAlarmRecord record = intelligentRecord(eventCode, 1, 7);
    record.rectCount = rects;
    record.rects = rectItems.data();
    record.faceCount = faces;
    record.faces = faceItems.data();
    record.hitCount = hits;
    record.hits = hitItems.data();
    // The record points into local arrays. The engine has to copy them during the callback, and
    // overwriting the rectangles right afterwards exposes a kept pointer.
    fire(code, &record, sizeof record);
    // The device's arrays are gone once the callback returns.
    std::memset(rectItems.data(), 0x5a, sizeof(AlarmRectItem) * size_t(rects));

    // Built with explicit lengths: 4, 5000 and 2 bytes make 5006, which is the size expected in
    // param3.
    QByteArray jpeg("\xff\xd8\xff\xe0", 4);
    jpeg += QByteArray(5000, 'j') + QByteArray("\xff\xd9", 2);
    firePicture(pictureRecord(1, 7, jpeg));
    QTRY_COMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), 1);
    // The wait above ends at the first event. Draining and counting again shows that no second one
    // follows.
    drain();
    QCOMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), 1);
    const SeenAlarm seen = m_eventLog->of(LOT_Alarm_IntelAlarm).first();
    QCOMPARE(seen.proto.result, type);
    QCOMPARE(seen.proto.count, count);
    QCOMPARE(seen.proto.param1, 1);
    QCOMPARE(seen.proto.param2, 7);
    QCOMPARE(seen.proto.param3, int64_t(jpeg.size()));
    QCOMPARE(QByteArray(seen.proto.text1), QByteArray(kDeviceId));
    QCOMPARE(QByteArray(seen.proto.text2), QByteArray("2026-01-01 08:30:15"));
    QCOMPARE(seen.proto.rects != nullptr, rects > 0);
    // Faces are left out as soon as the record has rectangles, while hits are sent alongside
    // either of them.
    QCOMPARE(seen.proto.faces != nullptr, rects == 0 && faces > 0);
    QCOMPARE(seen.proto.hits != nullptr, hits > 0);
    if (rects > 0) {
        QCOMPARE(seen.rects.size(), count);
        QCOMPARE(seen.rects[0].values[1], 1);
    }
    if (seen.proto.faces) {
        QCOMPARE(seen.faces[0].faceRect[2], 64);
        // With one face and a count of 3, entries 1 and 2 must read zero.
        for (int i = faces; i < count; ++i)
            QCOMPARE(seen.faces[i].faceRect[2], 0);  // zero-filled past the device's items
    }
    if (hits > 0)
        QCOMPARE(QByteArray(seen.hits[hits - 1].szName), QByteArray("person ") + QByteArray::number(hits - 1));

    // The path is made of identity, date, three-digit channel, time and name. The time is the
    // picture's own, 08:30:16 here, while the event text above keeps the alarm's 08:30:15.
    const QString path = pictureDir() + kIdentity + "/20260101/001/083016_cap.jpg";
    QCOMPARE(QString::fromUtf8(seen.proto.text3), path);
    QVERIFY(seen.pictureOnDisk);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), jpeg);
}

// A picture taken before the alarm is stored with a pre_ prefix but must not use up the waiting
// alarm. The main picture with the same key still has to find it.
void TestAlarmProcessor::preAlarmPictureLeavesTheAlarmWaiting()
{
    IntelligentAlarmRecord record = intelligentRecord(655, 0, 3);
    fire(DEVICE_ALARM_INTELLIGENT, &record, sizeof record);
    const QByteArray pre("\xff\xd8pre\xff\xd9", 7);
    const QByteArray main("\xff\xd8main\xff\xd9", 8);
    firePicture(pictureRecord(0, 3, pre, ALARM_PICTURE_PRE));
    // The clock stands still, so the alarm cannot time out here. An event at this point could come
    // from the pre-alarm picture alone.
    drain();
    QCOMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), 0);
    QFile preFile(pictureDir() + kIdentity + "/20260101/000/pre_083016_cap.jpg");
    QVERIFY(preFile.open(QIODevice::ReadOnly));
    QCOMPARE(preFile.readAll(), pre);

    firePicture(pictureRecord(0, 3, main));
    QTRY_COMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), 1);
    QCOMPARE(m_eventLog->of(LOT_Alarm_IntelAlarm).first().proto.result, 3);
    // A second picture of the same key finds nothing waiting: written, not reported.
    firePicture(pictureRecord(0, 3, main, ALARM_PICTURE, "2026-01-01 08:31:00"));
    drain();
    QCOMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), 1);
    // The picture's name comes from the waiting alarm. With none left, nothing follows the
    // underscore.
    QVERIFY(QFile::exists(pictureDir() + kIdentity + "/20260101/000/083100_.jpg"));
}

// Two alarms with different keys share name, channel and picture time, so both pictures would get
// the same path. The second must not overwrite the first.
void TestAlarmProcessor::samePictureNameInOneSecondGetsItsOwnFile()
{
    const QByteArray first("first", 5), second("second", 6);
    for (int key : {1, 2}) {
        IntelligentAlarmRecord record = intelligentRecord(655, 0, key, "2026-01-01 08:30:15", "same");
        fire(DEVICE_ALARM_INTELLIGENT, &record, sizeof record);
    }
    firePicture(pictureRecord(0, 1, first));
    firePicture(pictureRecord(0, 2, second));
    QTRY_COMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), 2);
    // The events come in the order of the pictures, so entry 0 belongs to key 1 and holds the
    // first bytes.
    const QList<SeenAlarm> seen = m_eventLog->of(LOT_Alarm_IntelAlarm);
    QVERIFY(QByteArray(seen[0].proto.text3) != QByteArray(seen[1].proto.text3));
    QFile a(QString::fromUtf8(seen[0].proto.text3)), b(QString::fromUtf8(seen[1].proto.text3));
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), first);
    QCOMPARE(b.readAll(), second);
}

// No picture is sent in these rows, so the event comes from the time-out. It carries the hits but
// neither rectangles nor faces.
void TestAlarmProcessor::alarmWithoutPictureTimesOut_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("eventCode");
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("timeText");
    QTest::newRow("face capture, no hits") << 14 << 201 << 0 << 151 << 0 << true;
    QTest::newRow("known face: its hits go out") << 14 << 202 << 2 << 153 << 2 << true;
    // A type of 0 does not suppress the event on this path. It goes out with result 0.
    QTest::newRow("unmapped code still reported, type 0") << 25 << 201 << 0 << 0 << 0 << true;
    // A compare record goes out with an empty time text although the record itself has one.
    QTest::newRow("compare record: type 0, no time") << 13 << 202 << 1 << 0 << 1 << false;
}

void TestAlarmProcessor::alarmWithoutPictureTimesOut()
{
    QFETCH(int, code);
    QFETCH(int, eventCode);
    QFETCH(int, hits);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(bool, timeText);
    QVector<FaceTargetInfo> hitItems;
    for (int i = 0; i < hits; ++i)
        hitItems << hitNamed("known", 95);
    // Compare alarms have a record of their own, so the hits are attached to whichever struct the
    // code calls for.
    if (code == DEVICE_ALARM_COMPARE) {
        CompareAlarmRecord record;
        std::memset(&record, 0, sizeof record);
        record.eventCode = eventCode;
        record.channel = 1;
        record.alarmKey = 4;
        lumora::copyText(record.timeText, "2026-01-01 08:30:15");
        record.hitCount = hits;
        record.hits = hitItems.data();
        fire(code, &record, sizeof record);
    } else {
        IntelligentAlarmRecord record = intelligentRecord(eventCode, 1, 4);
        record.hitCount = hits;
        record.hits = hitItems.data();
        fire(code, &record, sizeof record);
    }
    Ref<CAlarmChannel> channel(alarmChannel(1));
    // The alarm must be waiting before the clock moves, otherwise its age would be counted from a
    // later moment.
    QTRY_COMPARE(channel->PendingCount(), 1);
    (*m_clock)->advanceMs(15000);
    drain();
    // Still waiting after 15 seconds and reported once 16 have passed, so the limit lies between
    // the two.
    QCOMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), 0);
    (*m_clock)->advanceMs(1000);
    QTRY_COMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), 1);
    const SeenAlarm seen = m_eventLog->of(LOT_Alarm_IntelAlarm).first();
    QCOMPARE(seen.proto.result, type);
    QCOMPARE(seen.proto.count, count);
    QCOMPARE(seen.proto.rects, nullptr);
    QCOMPARE(seen.proto.faces, nullptr);
    QCOMPARE(seen.proto.hits != nullptr, count > 0);
    if (count > 0)
        QCOMPARE(seen.hits[count - 1].nRate, 95);
    QCOMPARE(seen.proto.param1, 1);
    QCOMPARE(seen.proto.param2, 4);
    // No picture arrived, so the size is 0 and the path below is empty.
    QCOMPARE(seen.proto.param3, int64_t(0));
    QCOMPARE(QByteArray(seen.proto.text1), QByteArray(kDeviceId));
    QCOMPARE(QByteArray(seen.proto.text2).isEmpty(), !timeText);
    QCOMPARE(QByteArray(seen.proto.text3), QByteArray());
    // Once reported, the alarm moves from the waiting list to the handled list.
    QCOMPARE(channel->PendingCount(), 0);
    QCOMPARE(channel->HandledCount(), 1);
    // Handled alarms keep their arrays ten seconds, then go.
    (*m_clock)->advanceMs(11000);
    QTRY_COMPARE(channel->HandledCount(), 0);
}

// Each refused row spoils one part of a sound record. The last row leaves the record whole and
// expects an event, which shows that the refusals come from the spoiled part.
void TestAlarmProcessor::brokenRecordsAreRefused_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("size");      // 0: the record's own size
    QTest::addColumn<int>("faceCount");
    QTest::addColumn<bool>("withFaces");
    QTest::addColumn<int>("expectedCount");  // -1: no event

    QTest::newRow("negative channel") << 14 << -1 << 2 << 0 << 1 << true << -1;
    QTest::newRow("negative key") << 14 << 0 << -2 << 0 << 1 << true << -1;
    QTest::newRow("short record") << 14 << 0 << 2 << 100 << 1 << true << -1;
    QTest::newRow("negative count") << 14 << 0 << 2 << 0 << -3 << true << -1;
    // Claims two faces while the pointer is null, so the whole record is refused and not just its
    // face list.
    QTest::newRow("count without its array") << 14 << 0 << 2 << 0 << 2 << false << -1;
    // A count that is too large is not refused but limited: INT_MAX becomes 64, and the event
    // still goes out.
    QTest::newRow("absurd count is cut to 64") << 14 << 0 << 2 << 0 << INT_MAX << true << 64;
    QTest::newRow("unknown code") << 99 << 0 << 2 << 0 << 1 << true << -1;
    QTest::newRow("sound record for contrast") << 14 << 0 << 2 << 0 << 1 << true << 1;
}

void TestAlarmProcessor::brokenRecordsAreRefused()
{
    QFETCH(int, code);
    QFETCH(int, channel);
    QFETCH(int, key);
    QFETCH(int, size);
    QFETCH(int, faceCount);
    QFETCH(bool, withFaces);
    QFETCH(int, expectedCount);
    // Enough faces for the cut count: a record never reads past what it points to.
    QVector<FaceDetectItem> faces(kMaxAlarmRecordItems);
    std::memset(faces.data(), 0, sizeof(FaceDetectItem) * size_t(faces.size()));
    IntelligentAlarmRecord record = intelligentRecord(201, channel, key);
    record.faceCount = faceCount;
    record.faces = withFaces ? faces.data() : nullptr;
    // A size of 0 in the row stands for the true size of the struct. The row with 100 passes fewer
    // bytes than the struct has.
    fire(code, &record, size ? size : int(sizeof record));
    // Null data and a size of 0 are tried in each row and must add no event, which the final count
    // covers.
    fire(code, nullptr, int(sizeof record));
    fire(code, &record, 0);
    // The matching picture would release an alarm that had been accepted, so a missing event means
    // a refused record. Negative values become 0 to keep the picture itself valid.
    firePicture(pictureRecord(channel < 0 ? 0 : channel, key < 0 ? 0 : key, "jpeg"));
    drain();
    QCOMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), expectedCount < 0 ? 0 : 1);
    if (expectedCount >= 0)
        QCOMPARE(m_eventLog->of(LOT_Alarm_IntelAlarm).first().proto.count, expectedCount);
}

// Slashes, backslashes, colons and control characters turn into underscores, so a name cannot add
// a folder level. An identity that is empty or names the parent folder is replaced by the device
// id.
void TestAlarmProcessor::hostileNamesStayInsideThePictureFolder_data()
{
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("expected");  // under the picture folder
    // Three slashes become three underscores. The dots may stay, since without separators they are
    // part of a plain file name.
    QTest::newRow("climbing picture name")
        << QByteArray(kIdentity) << QByteArray("../../../escape")
        << QString("SERIAL-17/20260101/000/083016_.._.._.._escape.jpg");
    QTest::newRow("identity that is a parent folder")
        << QByteArray("..") << QByteArray("n") << QString("17/20260101/000/083016_n.jpg");
    QTest::newRow("identity with separators, colon and control characters")
        << QByteArray("a/b\\c:d\x01") << QByteArray("n")
        << QString("a_b_c_d_/20260101/000/083016_n.jpg");
    QTest::newRow("empty identity becomes the device id")
        << QByteArray() << QByteArray("n") << QString("17/20260101/000/083016_n.jpg");
}

void TestAlarmProcessor::hostileNamesStayInsideThePictureFolder()
{
    QFETCH(QByteArray, identity);
    QFETCH(QByteArray, name);
    QFETCH(QString, expected);
    // Replaces the answer from init(). The identity is captured by value, and the other outputs
    // are left untouched.
    bridge().onGetDevInfo = [identity](char *identity1, int *, int *, char *, int *, int *) {
        lumora::copyText(identity1, 128, identity.constData());
        return 0;
    };
    // The identity was read at the first login. Modifying the device with a new port and password
    // makes the engine ask for it again.
    QCOMPARE(post(loginRequest(LOT_Device_Modify, kDeviceId, 8001, "admin", "pw2")), 0);
    // The working directory may hold files that have nothing to do with the pictures, so just
    // those added after this point are checked.
    const QStringList before = picturesOnDisk();
    IntelligentAlarmRecord record = intelligentRecord(655, 0, 1, "2026-01-01 08:30:15", name);
    // Taken from the device because the modify request logs it in again. The picture below needs
    // the same handle, so it bypasses firePicture.
    const int handle = device()->LoginResult();
    fire(DEVICE_ALARM_INTELLIGENT, &record, sizeof record, handle);
    const QByteArray jpeg("jpeg");
    AlarmPictureRecord picture = pictureRecord(0, 1, jpeg);
    bridge().onAlarm2(DEVICE_ALARM_PICTURE, handle, &picture, int(sizeof picture), bridge().user);
    QTRY_COMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), 1);
    QCOMPARE(QString::fromUtf8(m_eventLog->of(LOT_Alarm_IntelAlarm).first().proto.text3),
             pictureDir() + expected);
    for (const QString &file : picturesOnDisk()) {
        if (!before.contains(file))
            QVERIFY2(file.startsWith(pictureDir()), qPrintable(file));
    }
    QVERIFY(QFile::exists(pictureDir() + expected));
}

// One entry takes 6512 bytes, so 3 entries make 19536 and a full page of 50 makes 325600.
void TestAlarmProcessor::historyQuery_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("alarmType");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("bytes");
    QTest::newRow("three entries") << 3 << 153 << 3 << 19536;
    QTest::newRow("more than one page: the array holds the page") << 120 << 153 << 50 << 325600;
    // The alarm type of the request comes back in the reply, but the kind inside an entry is
    // translated from the server's own value.
    QTest::newRow("another alarm type keeps the kind") << 1 << 7 << 1 << 6512;
}

void TestAlarmProcessor::historyQuery()
{
    QFETCH(int, total);
    QFETCH(int, alarmType);
    QFETCH(int, records);
    QFETCH(int, bytes);
    int session = -1;
    // Fills at most 50 entries but reports the full total, so with 120 the engine has to limit the
    // count to the page it has room for.
    bridge().onQueryHistoryAlarm = [&](int s, QueryAlamrResult *results, int *count) {
        session = s;
        for (int i = 0; i < std::min(total, 50); ++i) {
            // The reply must show the registered device id in place of this text, and kind 202
            // must come back as 153.
            lumora::copyText(results[i].device_id, "server-side");
            results[i].alarm_kind = 202;
            results[i].target_count = 1;
            results[i].compare_time = 1000 + i;
        }
        *count = total;
        return total;
    };
    // The identity text is the one given as second identity in init(). The event sets the session
    // at once, so the query below already uses it.
    fireEvent(deviceAlarm(44, 0, 24, 1, "MODEL-17"));  // the device's session is 44
    Korv_Proto_t request = deviceRequest(LOT_Alarm_QueryAlarmHistory, kDeviceId);
    // The upper 16 bits hold the alarm type and the lower 16 the query kind. For type 153 the
    // value is 153 * 65536 + 3 = 10027011.
    request.result = (alarmType << 16) | 3;
    request.count = 2;
    request.param1 = 1767225600;
    request.param2 = 1767229200;
    lumora::copyText(request.text2, "a filter text that runs well past thirty-one characters");
    QCOMPARE(post(request), 0);
    // The reply is in the log as soon as the post returns, so there is no need to wait.
    const QList<EngineMessage> replies = recordsOf(m_rig->log, LOT_Alarm_QueryAlarmHistory);
    QCOMPARE(replies.size(), 1);
    const Korv_Proto_t &reply = replies.first().proto;
    QCOMPARE(reply.result, ENGINE_OK);
    QCOMPARE(reply.value, intptr_t(0x77));
    QCOMPARE(reply.count, 2);
    QCOMPARE(reply.param3, int64_t(alarmType));
    QCOMPARE(reply.param4, int64_t(records));
    // Also fixes the size of an entry, so a change to the struct's layout fails here.
    QCOMPARE(int(reply.param4) * int(sizeof(QueryAlamrResult)), bytes);
    QCOMPARE(session, 44);
    // The log has copied the pointer and not the entries. They stay readable because the channel
    // keeps them until the release request further down.
    const auto *array = static_cast<const QueryAlamrResult *>(reply.rects);
    QVERIFY(array);
    QCOMPARE(QByteArray(array[records - 1].device_id), QByteArray(kDeviceId));
    QCOMPARE(array[0].alarm_kind, 153);
    // For a full page this is entry 49 with time 1049.
    QCOMPARE(array[records - 1].compare_time, int64_t(1000 + records - 1));

    const FakeNetBridge::Call call = bridge().calls().last();
    QCOMPARE(call.name, QString("QueryHistoryAlarm"));
    QCOMPARE(call.args[1].toULongLong(), 2ull);               // the channel
    QCOMPARE(call.args[2].toInt(), 2);                        // the face server's log
    QCOMPARE(call.args[3].toInt(), 3);                        // query kind
    // Type 153 is passed on as the server's 202. Type 7 has no such value and is passed as 0.
    QCOMPARE(call.args[4].toInt(), alarmType == 153 ? 202 : 0);
    QCOMPARE(call.args[5].toInt(), 1767225600);
    QCOMPARE(call.args[7].toInt(), 1767229200);
    char filter[32];
    // The text travels as eight 32-bit words in arguments 9 to 16. Put together they give 32
    // bytes: 31 characters and the closing zero.
    for (int i = 0; i < 8; ++i) {
        const int32_t word = call.args[9 + i].toInt();
        std::memcpy(filter + 4 * i, &word, 4);
    }
    QCOMPARE(QByteArray(filter), QByteArray("a filter text that runs well pa"));
    QVERIFY(call.args[18].toInt() > 0 && call.args[18].toInt() <= 50);

    Ref<CAlarmChannel> channel(alarmChannel(2));
    QCOMPARE(channel->HistoryCount(), 1);
    // The release request carries the channel in result, where the query had it in count. The
    // alarm type is the key under which the entries are kept.
    Korv_Proto_t release = deviceRequest(LOT_Alarm_ReleaseAlarmData, kDeviceId);
    release.result = 2;
    release.param1 = alarmType + 1;
    // A key that matches nothing is still accepted by the post, so the history count is what tells
    // the two releases apart.
    QCOMPARE(post(release), 0);
    QCOMPARE(channel->HistoryCount(), 1);  // another key frees nothing
    release.param1 = alarmType;
    QCOMPARE(post(release), 0);
    QCOMPARE(channel->HistoryCount(), 0);
    const EngineMessage released = recordsOf(m_rig->log, LOT_Alarm_ReleaseAlarmData).last();
    QCOMPARE(released.proto.result, ENGINE_OK);
    QCOMPARE(released.proto.count, 2);
    QCOMPARE(released.proto.param1, alarmType);
}

// Covers both the query and the release. A bad argument, a missing device or channel, and an empty
// answer have different result codes.
void TestAlarmProcessor::historyRequestErrors_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("deviceId");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("result");
    QTest::newRow("805 empty device id") << 805 << QByteArray() << 0 << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("805 unknown device") << 805 << QByteArray("99") << 0 << ENGINE_ERR_NOT_FOUND;
    QTest::newRow("805 negative channel") << 805 << QByteArray(kDeviceId) << -1 << ENGINE_ERR_INVALID_PARAM;
    // No history answer is set on the transport here, so the query reaches it and brings nothing
    // back.
    QTest::newRow("805 with no entries") << 805 << QByteArray(kDeviceId) << 0 << ENGINE_ERR_FAILED;
    QTest::newRow("807 negative channel") << 807 << QByteArray(kDeviceId) << -1 << ENGINE_ERR_INVALID_PARAM;
    // The release does not create the channel it asks for, so one that has not alarmed is reported
    // as not found.
    QTest::newRow("807 channel never alarmed") << 807 << QByteArray(kDeviceId) << 3 << ENGINE_ERR_NOT_FOUND;
}

void TestAlarmProcessor::historyRequestErrors()
{
    QFETCH(int, id);
    QFETCH(QByteArray, deviceId);
    QFETCH(int, channel);
    QFETCH(int, result);
    Korv_Proto_t request = deviceRequest(id, deviceId.constData());
    // The two requests expect the channel in different fields.
    if (id == LOT_Alarm_QueryAlarmHistory)
        request.count = channel;
    else
        request.result = channel;
    // Even a failing request is accepted with 0, and the error comes in the single reply.
    QCOMPARE(post(request), 0);
    const QList<EngineMessage> replies = recordsOf(m_rig->log, id);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().proto.result, result);
    QCOMPARE(replies.first().proto.rects, nullptr);
    QCOMPARE(QByteArray(replies.first().proto.text1), deviceId);
}

// Success and a negative output number are both silent, while an unknown device gets a reply. The
// call count on the transport tells the silent cases apart.
void TestAlarmProcessor::controlOutput()
{
    Korv_Proto_t request = deviceRequest(LOT_Alarm_ControlOutput, kDeviceId);
    request.result = 1;
    request.count = 1;
    QCOMPARE(post(request), 0);
    QCOMPARE(bridge().callCount("ControlIOData"), 1);
    const FakeNetBridge::Call call = bridge().calls().last();
    QCOMPARE(call.args, (QVariantList{qlonglong(kHandle), qlonglong(1), qlonglong(1)}));
    request.result = -1;
    QCOMPARE(post(request), 0);
    QCOMPARE(bridge().callCount("ControlIOData"), 1);
    // Covers both posts above: neither the switched output nor the refused one has answered.
    QCOMPARE(recordsOf(m_rig->log, LOT_Alarm_ControlOutput).size(), 0);

    Korv_Proto_t unknown = deviceRequest(LOT_Alarm_ControlOutput, "99");
    unknown.result = 3;
    QCOMPARE(post(unknown), 0);
    QCOMPARE(recordsOf(m_rig->log, LOT_Alarm_ControlOutput).size(), 1);
    QCOMPARE(recordsOf(m_rig->log, LOT_Alarm_ControlOutput).first().proto.result,
             ENGINE_ERR_NOT_FOUND);
    // The reply returns in count what the request carried in result.
    QCOMPARE(recordsOf(m_rig->log, LOT_Alarm_ControlOutput).first().proto.count, 3);

    // A decoder has no output to switch and answers nothing.
    bridge().setResult("AddDevice", 9);
    // The device class 2 makes it a decoder. Its handle 9 differs from the first device's, so the
    // two are not mixed up.
    QCOMPARE(post(loginRequest(LOT_Device_Login, "30", 8100, "admin", "pw", 2)), 0);
    Ref<CDevice> decoder(m_rig->engine->DataCenter()->FindDeviceById("30"));
    QVERIFY(decoder);
    QCOMPARE(decoder->DeviceClass(), int(DEVICE_CLASS_DECODER));
    Korv_Proto_t toDecoder = deviceRequest(LOT_Alarm_ControlOutput, "30");
    toDecoder.count = 1;
    QCOMPARE(post(toDecoder), 0);
    // The one record is the earlier reply for the unknown device, and the transport has seen no
    // further call.
    QCOMPARE(recordsOf(m_rig->log, LOT_Alarm_ControlOutput).size(), 1);
    QCOMPARE(bridge().callCount("ControlIOData"), 1);
}

// These alarms come with handle 0, so the device cannot be found by its login. The source text is
// looked up through the camera finder instead, which knows one of the two names.
void TestAlarmProcessor::facePushFindsTheCameraThroughTheFaceModule()
{
    IntelligentAlarmRecord record = intelligentRecord(201, 0, 12);
    lumora::copyText(record.sourceText, "fs-dev-1");
    fire(DEVICE_ALARM_FACE_PUSH, &record, sizeof record, 0);
    // Uses a key of its own, so its picture cannot release the alarm of the known camera.
    IntelligentAlarmRecord stranger = intelligentRecord(201, 0, 13);
    lumora::copyText(stranger.sourceText, "fs-dev-unknown");
    fire(DEVICE_ALARM_FACE_PUSH, &stranger, sizeof stranger, 0);

    const QByteArray jpeg("face-jpeg");
    AlarmPictureRecord picture = pictureRecord(0, 12, jpeg);
    lumora::copyText(picture.sourceText, "fs-dev-1");
    firePicture(picture, DEVICE_ALARM_FACE_PUSH_PICTURE);
    AlarmPictureRecord lost = pictureRecord(0, 13, jpeg);
    lumora::copyText(lost.sourceText, "fs-dev-unknown");
    firePicture(lost, DEVICE_ALARM_FACE_PUSH_PICTURE);
    QTRY_COMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), 1);
    // The picture from the unknown source was fired last, so the count has to be checked again
    // once everything is through.
    drain();
    QCOMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), 1);
    const SeenAlarm seen = m_eventLog->of(LOT_Alarm_IntelAlarm).first();
    QCOMPARE(seen.proto.result, 154);
    QCOMPARE(seen.proto.param2, 12);
    QCOMPARE(QByteArray(seen.proto.text1), QByteArray(kDeviceId));
}

// Type 25 identifies the camera by text and needs no login handle. Types 24 and 23 change the
// device's session and are not reported.
void TestAlarmProcessor::faceServerDeviceEventAndSessions()
{
    fireEvent(deviceAlarm(0, 0, 25, 1, "fs-dev-1"));
    fireEvent(deviceAlarm(0, 0, 25, 1, "fs-dev-unknown"));
    QTRY_COMPARE(m_eventLog->count(LOT_Alarm_DeviceAlarm), 2);
    drain();
    QCOMPARE(m_eventLog->count(LOT_Alarm_DeviceAlarm), 3);  // with the marker
    const SeenAlarm seen = m_eventLog->of(LOT_Alarm_DeviceAlarm).first();
    QCOMPARE(seen.proto.result, 25);
    QCOMPARE(seen.proto.count, 1);
    // The device id goes out here as a number, 17, and the text field that normally holds it stays
    // empty.
    QCOMPARE(seen.proto.param1, 17);
    QCOMPARE(QByteArray(seen.proto.text1), QByteArray());
    QCOMPARE(QByteArray(seen.proto.text2).size(), 19);
    // A face server's text that names no camera (a dropped push socket) is reported as
    // device 0.
    const SeenAlarm lost = m_eventLog->of(LOT_Alarm_DeviceAlarm).at(1);
    QCOMPARE(lost.proto.result, 25);
    QCOMPARE(lost.proto.count, 1);
    QCOMPARE(lost.proto.param1, 0);
    QCOMPARE(QByteArray(lost.proto.text1), QByteArray());

    // 24 opens a session by the identity text; 23 names it and closes it, silently.
    fireEvent(deviceAlarm(61, 0, 24, 1, "MODEL-17"));
    // Read without waiting, as the session is set before the callback returns.
    QCOMPARE(device()->Session(), 61);
    const int before = m_eventLog->count(LOT_Alarm_DeviceAlarm);
    // No identity text this time: the device is found by its session number 61.
    fireEvent(deviceAlarm(61, 0, 23, 1));
    QCOMPARE(device()->Session(), 0);
    drain();
    // The one added event is the marker of the drain, so neither session event was reported.
    QCOMPARE(m_eventLog->count(LOT_Alarm_DeviceAlarm), before + 1);
}

// Recognition must succeed and the rate must be above 0 for a second event. Both failing rows
// still report the capture itself.
void TestAlarmProcessor::boundChannelIdentifiesCapturePictures_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("identified");
    QTest::newRow("a hit above 0 is reported") << 91 << 0 << true;
    QTest::newRow("a first hit of rate 0 is no match") << 0 << 0 << false;
    QTest::newRow("a failed recognition is no match") << 91 << -1 << false;
}

// A channel bound to a face group sends its capture pictures to recognition. The capture goes out
// first as type 151, and a match follows as an event of type 153 for the same alarm.
void TestAlarmProcessor::boundChannelIdentifiesCapturePictures()
{
    QFETCH(int, rate);
    QFETCH(int, answer);
    QFETCH(bool, identified);
    QByteArray seenPicture, seenGroup;
    int seenSession = 0, seenThreshold = 0;
    // Writes to locals by reference, so the test reads them after it has waited for the call. The
    // picture is copied because its pointer belongs to the caller.
    bridge().onRecognizeFace = [&](int session, const char *picture, int length,
                                   const char *group, int threshold, FaceTargetInfo *hit) {
        seenSession = session;
        seenPicture = QByteArray(picture, length);
        seenGroup = group;
        seenThreshold = threshold;
        *hit = hitNamed("Ada", rate);
        return answer;
    };
    {
        // The reference is dropped before the alarm is fired, and the binding stays with the
        // channel in the device's list.
        Ref<CAlarmChannel> channel(alarmChannel(1));
        channel->SetFaceBinding(1, "lib-7", 3);
    }
    FaceDetectItem face;
    std::memset(&face, 0, sizeof face);
    face.faceRect[0] = 11;
    IntelligentAlarmRecord record = intelligentRecord(201, 1, 21);
    record.faceCount = 1;
    record.faces = &face;
    fire(DEVICE_ALARM_FACE_CAPTURE, &record, sizeof record);
    const QByteArray jpeg("capture-jpeg");
    firePicture(pictureRecord(1, 21, jpeg));
    QTRY_COMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), identified ? 2 : 1);
    // In the rows without a match, the single event can arrive before recognition has run. Waiting
    // for the call makes sure that the drain comes after it.
    QTRY_COMPARE(bridge().callCount("RecognizeFace"), 1);
    drain();
    QCOMPARE(m_eventLog->count(LOT_Alarm_IntelAlarm), identified ? 2 : 1);
    // Session and group are those of the binding. The threshold of 80 is not set here but supplied
    // by the engine.
    QCOMPARE(seenSession, 3);
    QCOMPARE(seenPicture, jpeg);
    QCOMPARE(seenGroup, QByteArray("lib-7"));
    QCOMPARE(seenThreshold, 80);
    const FakeNetBridge::Call call = bridge().calls().last();
    QCOMPARE(call.args[1].toInt(), 2);  // picture in memory
    const QList<SeenAlarm> seen = m_eventLog->of(LOT_Alarm_IntelAlarm);
    QCOMPARE(seen.first().proto.result, 151);
    if (identified) {
        const SeenAlarm &match = seen.last();
        QCOMPARE(match.proto.result, 153);
        QCOMPARE(match.proto.count, 1);
        QCOMPARE(match.faces.size(), 1);
        // The face from the capture record is carried over into the match event.
        QCOMPARE(match.faces[0].faceRect[0], 11);
        QCOMPARE(QByteArray(match.hits[0].szName), QByteArray("Ada"));
        QCOMPARE(match.proto.param1, 1);
        QCOMPARE(match.proto.param2, 21);
        QCOMPARE(match.proto.param3, int64_t(jpeg.size()));
        QCOMPARE(QByteArray(match.proto.text1), QByteArray("17"));
        // The match refers to the file that was written for the capture, so the picture is not
        // stored twice.
        QCOMPARE(QByteArray(match.proto.text3), QByteArray(seen.first().proto.text3));
    }
}

// The arguments are checked before the look-up: an empty id or a negative channel is invalid,
// while a well-formed but unknown device or channel is not found.
void TestAlarmProcessor::alarmVideoRequestsCheckTheirChannel_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("deviceId");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("result");
    QTest::newRow("809 empty device id") << 809 << QByteArray() << 0 << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("809 negative channel") << 809 << QByteArray(kDeviceId) << -2 << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("809 unknown device") << 809 << QByteArray("99") << 0 << ENGINE_ERR_NOT_FOUND;
    QTest::newRow("809 channel with no alarm") << 809 << QByteArray(kDeviceId) << 3 << ENGINE_ERR_NOT_FOUND;
    QTest::newRow("810 negative channel") << 810 << QByteArray(kDeviceId) << -1 << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("810 channel with no alarm") << 810 << QByteArray(kDeviceId) << 3 << ENGINE_ERR_NOT_FOUND;
}

void TestAlarmProcessor::alarmVideoRequestsCheckTheirChannel()
{
    QFETCH(int, id);
    QFETCH(QByteArray, deviceId);
    QFETCH(int, channel);
    QFETCH(int, result);
    Korv_Proto_t request = deviceRequest(id, deviceId.constData());
    request.result = channel;
    // An arbitrary value that must come back unchanged, also in an error reply.
    request.param1 = 4242;
    QCOMPARE(post(request), 0);
    const QList<EngineMessage> replies = recordsOf(m_rig->log, id);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().proto.result, result);
    // The request has the channel in result. The reply needs that field for the error code and
    // returns the channel in count.
    QCOMPARE(replies.first().proto.count, channel);
    QCOMPARE(replies.first().proto.param1, 4242);
}

void TestAlarmProcessor::pauseWithoutPlaybackAnswersTheStoredState()
{
    // Looking the channel up creates it. Without this step the first call below would fail like
    // the one for channel 1.
    Ref<CAlarmChannel> channel(alarmChannel(0));
    // Starts at 1 so that the 0 checked below must have been written by the call.
    int pause = 1;
    QCOMPARE(m_rig->engine->PauseAlarmVideo(kDeviceId, 0, &pause), 0);
    QCOMPARE(pause, 0);
    // Channel 1 has not been created, and the call does not create it.
    QCOMPARE(m_rig->engine->PauseAlarmVideo(kDeviceId, 1, &pause), -1);
    QCOMPARE(m_rig->engine->PauseAlarmVideo("99", 0, &pause), -1);
}

// Runs without a GUI, so no display is needed, but still has the core application whose event loop
// the waiting macros use.
QTEST_GUILESS_MAIN(TestAlarmProcessor)
#include "tst_alarmprocessor.moc"
