// The face-server connector against the simulated face server: sessions and their push
// sockets, pushes turned into face alarms 26 and 27, the loss of a push socket, and the face
// records of libraries, persons, faces, recognition and the compare history.

#include "CFaceServerConnect.h"
#include "NetBridge.h"
#include "NetBridgeEvents.h"

#include "FacePicture.h"
#include "FaceServerThread.h"

#include "lumora/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <future>
#include <mutex>

using namespace netbridge;
using facesim::CannedReply;
using facesim::FaceServer;

namespace {

// The tests are written against these values. Device 3 has dev_name "2", which its alarms carry as
// channel 2. Chen (103) is in both groups and has two faces. Stream "main" is deliberately no
// number, and the compare logs run from oldest to newest while the server lists them the other
// way. Changing an id, name, score or time here means changing the checks that quote it.
const char kConfig[] = R"({
    "users": [
        {"user_id": "7", "username": "guard", "password": "guard-pass", "nickname": "Guard",
         "role": "admin", "api_key": "k7", "api_secret": "s7", "resources_num": 2},
        {"user_id": "8", "username": "viewer", "password": "view-pass", "role": "user",
         "api_key": "k8", "api_secret": "s8"}
    ],
    "groups": [
        {"group_id": "1", "group_name": "Guests", "tag": "guest", "open": true, "threshold": 80,
         "add_time": 1767225600000},
        {"group_id": "2", "group_name": "Blacklist", "open": false, "threshold": 85}
    ],
    "persons": [
        {"person_id": "101", "person_name": "Alice", "gender": "female", "age": 34, "race": 2,
         "birthday": "1992-03-14", "id_card": "G-1", "address": "12 Harbour Road",
         "tag": "guest", "remark": "regular", "add_time": 1767225600000,
         "groups": ["1"], "faces": [{"face_id": "1001", "seed": 11}]},
        {"person_id": "103", "person_name": "Chen", "gender": "male", "age": 28,
         "groups": ["1", "2"], "faces": [{"face_id": "1003", "seed": 13},
                                         {"face_id": "1004", "seed": 14}]}
    ],
    "devices": [
        {"device_id": "3", "dev_name": "2", "address": "10.0.0.5", "port": 37001,
         "channel_no": 2, "stream": "1", "username": "admin", "password": "p",
         "protocol": "onvif", "groups": ["1"]},
        {"device_id": "4", "dev_name": "1", "address": "10.0.0.6", "port": 37002,
         "channel_no": 1, "stream": "main", "username": "admin", "password": "p",
         "protocol": "tq"}
    ],
    "resource": {"total": 4},
    "compare_logs": [
        {"face_id": "1001", "device_id": "3", "score": 91.5, "compare_time": 1767254400000},
        {"face_id": "1003", "device_id": "4", "score": 86.9, "compare_time": 1767258000000},
        {"face_id": "1001", "device_id": "3", "score": 82.0, "compare_time": 1767261600000}
    ]
})";

// What the callbacks received, copied out during the calls.
struct Delivery
{
    // record and picture are byte copies, so the pointers inside them still point at memory owned
    // by the caller of the callback. The tests read face, hit and pictureBytes instead, which are
    // deep copies of the first face, the first hit and the picture data.
    int code = 0;
    int handle = 0;
    int size = 0;
    FaceAlarmRecord record{};
    FaceDetectItem face{};
    FaceTargetInfo hit{};
    // Tells a hit that was delivered from a zeroed one, since hit stays all zero when the record
    // carries none.
    bool hasHit = false;
    FaceAlarmPicture picture{};
    QByteArray pictureBytes;
};

// Collects what the connector reports. The callbacks append under the mutex while the test thread
// polls, so count(), of() and eventCount() take the same lock, and of() returns a copy that can be
// read after the lock is gone.
struct Recorder
{
    std::mutex mutex;
    QList<Delivery> alarms;
    QList<DeviceStateEvent> events;
    // Runs parallel to events: onEvent appends to both under one lock, so the same index belongs
    // to the same event.
    QList<int> eventKinds;

    int count(int code)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const Delivery &d : alarms)
            n += d.code == code;
        return n;
    }
    // Keeps the order of arrival, which lets a test pair the first picture with the first alarm.
    QList<Delivery> of(int code)
    {
        std::lock_guard<std::mutex> lock(mutex);
        QList<Delivery> list;
        for (const Delivery &d : alarms)
            if (d.code == code)
                list.append(d);
        return list;
    }
    int eventCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }
};

// An event whose length does not match DeviceStateEvent is still recorded, but zeroed. A test that
// counts events then sees it, and the checks of its value and text fail instead of reading a
// foreign layout.
void onEvent(int kind, int, int, void *data, int64_t length, void *user)
{
    auto *recorder = static_cast<Recorder *>(user);
    std::lock_guard<std::mutex> lock(recorder->mutex);
    DeviceStateEvent event{};
    if (data && length == int(sizeof(event)))
        std::memcpy(&event, data, sizeof(event));
    recorder->events.append(event);
    recorder->eventKinds.append(kind);
}

// Copies the data before returning, because the tests look at it later and from another place. The
// struct is copied by its own size and not by the size argument, which is stored so that a test
// can compare the two.
void onAlarm(int code, int handle, void *record, int size, void *user)
{
    auto *recorder = static_cast<Recorder *>(user);
    Delivery d;
    d.code = code;
    d.handle = handle;
    d.size = size;
    if (code == DEVICE_ALARM_FACE_PUSH) {
        std::memcpy(&d.record, record, sizeof(d.record));
        // Copies just the first element of each list; faceCount and hitCount in the record tell
        // how many there were.
        if (d.record.faces)
            d.face = *d.record.faces;
        if (d.record.hits) {
            d.hit = *d.record.hits;
            d.hasHit = true;
        }
    } else if (code == DEVICE_ALARM_FACE_PUSH_PICTURE) {
        std::memcpy(&d.picture, record, sizeof(d.picture));
        d.pictureBytes = QByteArray(reinterpret_cast<const char *>(d.picture.data),
                                    d.picture.length);
    }
    // The lock is taken after the copying, so it is held just for the append and a polling test
    // waits briefly.
    std::lock_guard<std::mutex> lock(recorder->mutex);
    recorder->alarms.append(d);
}

// Empty, but needed: setCallbacks takes four callbacks, and these tests check nothing that arrives
// through these two.
void onAlarm2(int, int, void *, int, void *) {}
void onAlarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, void *) {}

QString pushText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Builds exactly six members, and that number is what makes the parser take the text as a capture.
// Adding one turns it into a push that is ignored, as malformedPushesAreIgnored shows.
QJsonObject captureMessage(const QString &url)
{
    return QJsonObject{{"device_id", "3"},      {"dev_name", "2"},     {"user_id", "7"},
                       {"url", url},            {"username", "guard"}, {"capture_time", 0.0}};
}

// Builds eleven members, the number that marks a compare result. The twelfth name, remark, is left
// out on purpose: with it the push is ignored.
QJsonObject compareMessage(const QString &url, const QString &faceId, double score)
{
    return QJsonObject{{"device_id", "3"},       {"group_id", "1"},         {"person_id", "101"},
                       {"face_id", faceId},      {"dev_name", "2"},         {"user_id", "7"},
                       {"url", url},             {"person_name", "Alice"},  {"group_name", "Guests"},
                       {"compare_time", 1767225600000.0}, {"score", score}};
}

} // namespace

// QtTest runs each private slot as a test, fed by the slot of the same name ending in _data where
// there is one. init() and cleanup() surround each run, data rows included, so a test starts with
// a new server, an empty session table and an empty picture folder, and can rely on its first
// login being session 0.
class tst_FaceServerConnect : public QObject
{
    Q_OBJECT

private:
    facesim::FaceServerThread *m_server = nullptr;
    // Borrowed from CFaceServerConnect::instance(). It is given up through release() in cleanup()
    // and not deleted here.
    CFaceServerConnect *m_face = nullptr;
    // Handed to the connector as the user pointer of the callbacks, so it must outlive the
    // connector.
    Recorder *m_recorder = nullptr;
    QTemporaryDir *m_pictures = nullptr;
    quint16 m_port = 0;

    // Returns the session index, or -1 when the login is refused. The other calls of the connector
    // take that index.
    int login(const char *user, const char *password)
    {
        return m_face->LoginFaceServer("127.0.0.1", m_port, user, password);
    }
    // Asks the server and not the connector, so it shows that a socket really reached the other
    // end. The lambda may capture by reference because call() hands back its result before the
    // arguments go away.
    int sockets(const QString &userId)
    {
        return m_server->call([&](FaceServer &s) { return s.pushSocketCount(userId); });
    }
    // Logs the guard in and opens his push socket: session 0.
    void startGuardPush()
    {
        QCOMPARE(login("guard", "guard-pass"), 0);
        QCOMPARE(m_face->StartFacePush(0), 0);
        // StartFacePush returning 0 does not show that the server has the socket yet. Without this
        // wait a test could push before there is a socket to receive it.
        QTRY_COMPARE(sockets(QStringLiteral("7")), 1);
    }
    // Ends in a slash, so the tests append a path such as pics/held.jpg directly.
    QString baseUrl()
    {
        return m_server->call([](FaceServer &s) { return s.baseUrl(); });
    }
    // Sends the text as it stands, so broken JSON can be pushed too. With one push socket open the
    // tests expect 1 back, whatever the text holds.
    int pushRaw(const QString &text)
    {
        return m_server->call([&](FaceServer &s) { return s.pushRaw(text); });
    }
    // Makes the server keep back its answer for this path until releaseHeld() is called. A test
    // can thereby look at the connector while a picture fetch is under way, with no dependence on
    // timing. The path has no leading slash, as in the request log.
    void hold(const QString &path, const QByteArray &body)
    {
        CannedReply reply;
        reply.body = body;
        reply.contentType = "image/jpeg";
        reply.hold = true;
        m_server->call([&](FaceServer &s) { s.setCannedReply(path, reply); });
    }
    int requestsOf(const QString &path)
    {
        int n = 0;
        // call() returns a copy of the log, so the loop does not touch the server's own list.
        for (const auto &entry : m_server->call([](FaceServer &s) { return s.requestLog(); }))
            n += entry.path == path;
        return n;
    }

private slots:
    void init()
    {
        m_server = new facesim::FaceServerThread;
        QString error;
        const QJsonObject config = QJsonDocument::fromJson(kConfig).object();
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the chosen one
        // is read back just below.
        QVERIFY(m_server->call([&](FaceServer &s) {
            return s.loadConfig(config, QString(), &error) && s.start(0, &error);
        }));
        m_port = m_server->call([](FaceServer &s) { return s.port(); });
        m_recorder = new Recorder;
        m_pictures = new QTemporaryDir;
        m_face = CFaceServerConnect::instance();
        // Callbacks and picture folder are set before a login, so no event or file can come up
        // without a place to go.
        QCOMPARE(m_face->setCallbacks(onEvent, onAlarm, onAlarm2, onAlarmData, m_recorder), 0);
        QCOMPARE(m_face->setPictureDir(m_pictures->path().toUtf8().constData()), 0);
    }
    void cleanup()
    {
        // Comes first, while the server, the recorder and the folder still exist: the connector
        // holds the recorder as its user pointer and writes into the folder. Releasing the
        // instance also drops its sessions, so that the next test counts from 0 again.
        CFaceServerConnect::release();
        m_face = nullptr;
        delete m_server;
        delete m_recorder;
        delete m_pictures;
    }

    // A session belongs to the pair of server and user. The second login of guard gives 0 again
    // and not 2, and a wrong password returns -1 without giving up slot 0.
    void sessionsAreReusedPerServerAndUser()
    {
        QCOMPARE(login("guard", "guard-pass"), 0);
        QCOMPARE(login("viewer", "view-pass"), 1);
        QCOMPARE(login("guard", "guard-pass"), 0);
        QCOMPARE(login("guard", "wrong"), -1);
        QCOMPARE(m_face->loginState(0), 1); // the failed login of a known user
        // Port 0 and a null address are refused as arguments, although user and password are
        // right.
        QCOMPARE(m_face->LoginFaceServer("127.0.0.1", 0, "guard", "guard-pass"), -1);
        QCOMPARE(m_face->LoginFaceServer(nullptr, m_port, "guard", "guard-pass"), -1);
        // Sessions outside the table are refused without an exchange.
        FaceServer_User users[4];
        int count = 4;
        QCOMPARE(m_face->GetFaceServerUsers(256, users, &count), -1);
        QCOMPARE(m_face->GetFaceServerUsers(-1, users, &count), -1);
        // Index 2 lies inside the table, but just 0 and 1 have been logged in, so it is refused
        // like 256 and -1.
        QCOMPARE(m_face->GetFaceServerUsers(2, users, &count), -1);
        QCOMPARE(m_face->StartFacePush(256), -1);
        QCOMPARE(m_face->LogoutFaceServer(-3), -1);
        // A refused call leaves the caller's count alone; it is still the capacity of 4 that was
        // passed in.
        QCOMPARE(count, 4);
    }

    void theTableHoldsTwoHundredFiftySixLogins()
    {
        QJsonArray users;
        // One user more than the table has slots: u0 to u255 fill slots 0 to 255, and u256 finds
        // none left.
        for (int i = 0; i < 257; ++i) {
            users.append(QJsonObject{{"user_id", QString::number(1000 + i)},
                                     {"username", QStringLiteral("u%1").arg(i)},
                                     {"password", "p"},
                                     {"api_key", QStringLiteral("k%1").arg(i)},
                                     {"api_secret", "s"}});
        }
        QString error;
        QVERIFY(m_server->call([&](FaceServer &s) {
            // Replaces the configuration of the running server, so m_port from init() stays valid.
            return s.loadConfig(QJsonObject{{"users", users}}, QString(), &error);
        }));
        for (int i = 0; i < 256; ++i)
            QCOMPARE(login(QStringLiteral("u%1").arg(i).toUtf8().constData(), "p"), i);
        QCOMPARE(login("u256", "p"), -1);
        // Shows that a known user is looked up before a free slot is asked for, since the table is
        // full here.
        QCOMPARE(login("u17", "p"), 17); // a held slot is still taken again
    }

    // The number of members decides the kind, not their names. Six make a capture, eleven a
    // compare result, and five are nothing. Members that are missing or of the wrong type do not
    // reject the text; they read as an empty text or as time 0.
    void pushTextsAreReadByMemberCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<qint64>("timeMs");
        QTest::newRow("capture time as a string reads as 0")
            << R"({"device_id":"3","dev_name":"2","user_id":"7","url":"u","username":"g","capture_time":"x"})"
            << int(PushCapture) << "3" << qint64(0);
        QTest::newRow("six members of other names are a capture of empty texts")
            << R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6})" << int(PushCapture) << "" << qint64(0);
        // Here device_id is the number 3 and reads as empty, while the fraction of the time is cut
        // off: 1500.9 gives 1500 ms.
        QTest::newRow("a number where a text belongs reads as empty")
            << R"({"device_id":3,"dev_name":"2","user_id":"7","url":"u","username":"g","capture_time":1500.9})"
            << int(PushCapture) << "" << qint64(1500);
        QTest::newRow("eleven members are a compare result")
            << pushText(compareMessage("u", "1001", 90)) << int(PushCompare) << "3"
            << qint64(1767225600000);
        QTest::newRow("five members are nothing")
            << R"({"a":1,"b":2,"c":3,"d":4,"e":5})" << int(PushIgnored) << "" << qint64(0);
    }
    void pushTextsAreReadByMemberCount()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, deviceId);
        QFETCH(qint64, timeMs);
        CapturePush capture;
        ComparePush compare;
        // Both results are passed in and the returned kind tells which one to read. For an ignored
        // text neither is looked at, so the last two columns of that row have no effect.
        QCOMPARE(int(parsePushMessage(text.toUtf8(), capture, compare)), kind);
        if (kind == PushCapture) {
            QCOMPARE(capture.deviceId, deviceId);
            QCOMPARE(capture.captureTime.toMSecsSinceEpoch(), timeMs);
        } else if (kind == PushCompare) {
            QCOMPARE(compare.deviceId, deviceId);
            QCOMPARE(compare.compareTime.toMSecsSinceEpoch(), timeMs);
            QCOMPARE(compare.remark, QString()); // the twelfth name, absent
        }
    }

    // StartFacePush on a session without a login blocks for a while and then returns -1, but the
    // wish is remembered: the later login opens the socket without a second StartFacePush. The
    // push state goes from 1 (asked for) to 2 (open).
    void pushAskedBeforeLoginWaitsThenOpensOnLogin()
    {
        lumora::ScopedManualClock clock;
        // Runs on its own thread because the call blocks, and this thread has to move the clock
        // meanwhile.
        auto waiting = std::async(std::launch::async, [this] { return m_face->StartFacePush(0); });
        // Real time for the other thread to enter its wait. If the clock moved first, the wait
        // would begin at the later time and the 6001 ms below would not have passed for it.
        QTest::qWait(20);
        clock->advanceMs(5000);
        QTest::qWait(20);
        QVERIFY(waiting.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready);
        // 5000 ms were not enough to end the wait; 5000 + 1001 = 6001 ms are. The tick then makes
        // the waiting call look at the manual clock, which does not wake anyone by itself.
        clock->advanceMs(1001);
        m_face->pushWaitTick();
        QCOMPARE(waiting.get(), -1);
        QCOMPARE(m_face->pushState(0), 1);
        QCOMPARE(sockets(QStringLiteral("7")), 0);
        QCOMPARE(login("guard", "guard-pass"), 0);
        QTRY_COMPARE(sockets(QStringLiteral("7")), 1);
        QCOMPARE(m_face->pushState(0), 2);
    }

    // Follows one capture from push to picture. device_id "3" becomes the handle, dev_name "2" the
    // channel, and the same key stands in the alarm, its face and its picture, which is how a
    // receiver joins them.
    void capturePushGivesAlarmThenPicture()
    {
        lumora::ScopedManualClock clock;
        startGuardPush();
        const QByteArray jpeg = facesim::FacePicture::encodeJpeg(facesim::FacePicture::generate(5));
        facesim::CapturePushSpec spec;
        spec.deviceId = QStringLiteral("3");
        spec.devName = QStringLiteral("2");
        spec.jpeg = jpeg;
        spec.timeMs = 1767225600000;
        QCOMPARE(m_server->call([&](FaceServer &s) { return s.pushCapture(spec); }), 1);
        // Waits for the picture because it follows the alarm: once it is there, the alarm can be
        // read without a wait of its own.
        QTRY_COMPARE(m_recorder->count(DEVICE_ALARM_FACE_PUSH_PICTURE), 1);
        const Delivery alarm = m_recorder->of(DEVICE_ALARM_FACE_PUSH).value(0);
        QCOMPARE(alarm.handle, 3);
        QCOMPARE(alarm.size, int(sizeof(FaceAlarmRecord)));
        QCOMPARE(alarm.record.family, 200);
        QCOMPARE(alarm.record.eventCode, 201);
        QCOMPARE(alarm.record.channel, 2);
        // The manual clock stands still, which makes the key predictable: the first alarm gets the
        // wall clock's seconds plus one. At 1000 s it would be 1001.
        const int expectedId = int(clock->wallSeconds() + 1);
        QCOMPARE(alarm.record.alarmKey, expectedId);
        QCOMPARE(QByteArray(alarm.record.pictureName), QByteArray::number(expectedId));
        QCOMPARE(QByteArray(alarm.record.sourceText), QByteArray("3"));
        // The expected text is formatted in local time just as the record's is, so the check holds
        // in any time zone.
        QCOMPARE(QByteArray(alarm.record.timeText),
                 QDateTime::fromMSecsSinceEpoch(1767225600000)
                     .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8());
        QCOMPARE(alarm.record.faceCount, 1);
        QCOMPARE(alarm.face.channel, 2);
        QCOMPARE(alarm.face.alarmKey, expectedId);
        QCOMPARE(alarm.record.hitCount, 0);
        QVERIFY(!alarm.hasHit);
        const Delivery picture = m_recorder->of(DEVICE_ALARM_FACE_PUSH_PICTURE).value(0);
        QCOMPARE(picture.handle, 3);
        QCOMPARE(picture.size, int(sizeof(FaceAlarmPicture)));
        QCOMPARE(picture.picture.alarmKey, expectedId);
        QCOMPARE(picture.picture.channel, 2);
        QCOMPARE(picture.pictureBytes, jpeg);
        // The alarm is kept until its picture has been delivered, then leaves the cache.
        QCOMPARE(m_face->cachedAlarmCount(), 0);
    }

    void malformedPushesAreIgnored_data()
    {
        QTest::addColumn<QString>("text");
        // Starts from a valid capture and adds one member, so the member count is the sole reason
        // for it to be ignored. The compare message below is treated the same way.
        QJsonObject seven = captureMessage(QStringLiteral("http://127.0.0.1:1/a.jpg"));
        seven.insert(QStringLiteral("extra"), 1);
        QJsonObject twelve = compareMessage(QStringLiteral("http://127.0.0.1:1/a.jpg"),
                                            QStringLiteral("1001"), 90);
        twelve.insert(QStringLiteral("remark"), QStringLiteral("r"));
        QTest::newRow("capture with a seventh member") << pushText(seven);
        QTest::newRow("compare with all twelve names") << pushText(twelve);
        QTest::newRow("not JSON") << QStringLiteral("{\"device_id\": ");
        QTest::newRow("an array of six") << QStringLiteral("[1,2,3,4,5,6]");
        QTest::newRow("empty text") << QString();
    }
    void malformedPushesAreIgnored()
    {
        QFETCH(QString, text);
        startGuardPush();
        QCOMPARE(pushRaw(text), 1);
        // A well-formed push after it shows the socket kept working and the bad one left nothing.
        QCOMPARE(pushRaw(pushText(captureMessage(QStringLiteral("ftp://host/x.jpg")))), 1);
        QTRY_COMPARE(m_recorder->count(DEVICE_ALARM_FACE_PUSH), 1);
        QTRY_COMPARE(m_recorder->count(DEVICE_ALARM_FACE_PUSH_PICTURE), 1);
        // A URL that is not the server's kind of address is never fetched.
        QCOMPARE(m_recorder->of(DEVICE_ALARM_FACE_PUSH_PICTURE).value(0).picture.length, 0);
    }

    // Two pushes with the same URL share one download, and its bytes go to both alarms. The reply
    // is held so that the second push surely arrives while the first fetch is still running.
    void oneFetchServesEveryAlarmOfAUrl()
    {
        startGuardPush();
        const QByteArray body("picture-bytes");
        hold(QStringLiteral("pics/held.jpg"), body);
        const QString url = baseUrl() + QStringLiteral("pics/held.jpg");
        QCOMPARE(pushRaw(pushText(captureMessage(url))), 1);
        QCOMPARE(pushRaw(pushText(captureMessage(url))), 1);
        // The alarms do not wait for the picture: both arrive while the reply is still held.
        QTRY_COMPARE(m_recorder->count(DEVICE_ALARM_FACE_PUSH), 2);
        QTRY_COMPARE(requestsOf(QStringLiteral("pics/held.jpg")), 1);
        QCOMPARE(m_face->pendingPictureCount(), 1);
        QCOMPARE(m_server->call([](FaceServer &s) { return s.releaseHeld(); }), 1);
        QTRY_COMPARE(m_recorder->count(DEVICE_ALARM_FACE_PUSH_PICTURE), 2);
        const QList<Delivery> alarms = m_recorder->of(DEVICE_ALARM_FACE_PUSH);
        const QList<Delivery> pictures = m_recorder->of(DEVICE_ALARM_FACE_PUSH_PICTURE);
        // Pictures come in the order of their alarms, each with its own key. The keys differ
        // although the pushes follow each other at once, so a key cannot be the second of arrival
        // alone.
        QCOMPARE(pictures[0].picture.alarmKey, alarms[0].record.alarmKey);
        QCOMPARE(pictures[1].picture.alarmKey, alarms[1].record.alarmKey);
        QVERIFY(alarms[0].record.alarmKey != alarms[1].record.alarmKey);
        QCOMPARE(pictures[0].pictureBytes, body);
        QCOMPARE(pictures[1].pictureBytes, body);
        QCOMPARE(requestsOf(QStringLiteral("pics/held.jpg")), 1);
    }

    // An alarm waits for its picture for 60 s by the manual clock. At exactly 60 000 ms it is
    // still cached, at 61 000 ms it is gone, and a picture arriving after that is not delivered.
    void pictureLaterThanAMinuteIsDropped()
    {
        lumora::ScopedManualClock clock;
        startGuardPush();
        hold(QStringLiteral("pics/late.jpg"), QByteArray("late"));
        QCOMPARE(pushRaw(pushText(captureMessage(baseUrl() + QStringLiteral("pics/late.jpg")))),
                 1);
        QTRY_COMPARE(m_recorder->count(DEVICE_ALARM_FACE_PUSH), 1);
        // The request must have reached the server, or releaseHeld() would find nothing to
        // release.
        QTRY_COMPARE(requestsOf(QStringLiteral("pics/late.jpg")), 1);
        clock->advanceMs(60000);
        QTest::qWait(20);
        QCOMPARE(m_face->cachedAlarmCount(), 1); // 60 s is not yet more than 60 s
        clock->advanceMs(1000);
        QTRY_COMPARE(m_face->cachedAlarmCount(), 0);
        QCOMPARE(m_server->call([](FaceServer &s) { return s.releaseHeld(); }), 1);
        // The fetch itself does finish. The short wait after it gives a wrongly sent picture time
        // to show up before the count is checked.
        QTRY_COMPARE(m_face->pendingPictureCount(), 0);
        QTest::qWait(20);
        QCOMPARE(m_recorder->count(DEVICE_ALARM_FACE_PUSH_PICTURE), 0);
    }

    // The local file is named after the face id, with an extension chosen by looking for png or
    // bmp in the URL, case-sensitively, and jpg otherwise. In the last row each dot and slash of
    // the id becomes an underscore: the six in "../../" and the one between etc and passwd.
    void comparePushFillsTheHit_data()
    {
        QTest::addColumn<QString>("urlTail");
        QTest::addColumn<QString>("faceId");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("png in the url") << "x.png" << "1001" << "1001.png";
        QTest::newRow("PNG in capitals is not png") << "x.PNG" << "1001" << "1001.jpg";
        QTest::newRow("bmp in the url") << "x.bmp" << "1001" << "1001.bmp";
        QTest::newRow("none of the names") << "x.gif" << "1001" << "1001.jpg";
        QTest::newRow("hostile face id stays in the folder")
            << "x.png" << "../../etc/passwd" << "______etc_passwd.png";
    }
    void comparePushFillsTheHit()
    {
        QFETCH(QString, urlTail);
        QFETCH(QString, faceId);
        QFETCH(QString, fileName);
        startGuardPush();
        QCOMPARE(pushRaw(pushText(compareMessage(baseUrl() + urlTail, faceId, 87.9))), 1);
        QTRY_COMPARE(m_recorder->count(DEVICE_ALARM_FACE_PUSH), 1);
        const Delivery alarm = m_recorder->of(DEVICE_ALARM_FACE_PUSH).value(0);
        QCOMPARE(alarm.record.eventCode, 202);
        QCOMPARE(alarm.record.hitCount, 1);
        QVERIFY(alarm.hasHit);
        // The score loses its fraction and is not rounded: 87.9 gives 87.
        QCOMPARE(alarm.hit.nRate, 87);
        // The hit reports the face id unchanged; just the file name is rewritten.
        QCOMPARE(QString::fromUtf8(alarm.hit.szTargetId), faceId);
        QCOMPARE(QByteArray(alarm.hit.szName), QByteArray("Alice"));
        QCOMPARE(QByteArray(alarm.hit.szGroupName), QByteArray("Guests"));
        const QString path = m_pictures->path() + QLatin1Char('/') + fileName;
        QCOMPARE(QString::fromUtf8(alarm.hit.szTargetPath), path);
        if (faceId == QLatin1String("1001"))
            QTRY_VERIFY(QFileInfo(path).size() > 0); // the library's face, fetched
        // The picture alarm is awaited for each row, whatever became of the library's face.
        QTRY_COMPARE(m_recorder->count(DEVICE_ALARM_FACE_PUSH_PICTURE), 1);
        // Face 1001 exists in the library and leaves one file. The odd id has no face there, so an
        // empty folder is right as well, but a file of another name is not.
        const QStringList files = QDir(m_pictures->path()).entryList(QDir::Files);
        QVERIFY(files.isEmpty() || files == QStringList{fileName});
    }

    void lostPushSocketSilencesOnlyItsSession()
    {
        // A still clock: the lost push does not come back by itself during the test.
        lumora::ScopedManualClock clock;
        startGuardPush();
        QCOMPARE(login("viewer", "view-pass"), 1);
        QCOMPARE(m_face->StartFacePush(1), 0);
        QTRY_COMPARE(sockets(QStringLiteral("8")), 1);
        m_server->call([](FaceServer &s) { s.dropPushSockets(QStringLiteral("7")); });
        QTRY_COMPARE(m_recorder->eventCount(), 1);
        {
            std::lock_guard<std::mutex> lock(m_recorder->mutex);
            QCOMPARE(m_recorder->eventKinds[0], int(DEVICE_EVENT_ALARM));
            QCOMPARE(m_recorder->events[0].value, 25);
            QCOMPARE(m_recorder->events[0].state, 1);
            // The text names the user id of the lost session, the one thing in the event that
            // tells it from session 1.
            QCOMPARE(QByteArray(m_recorder->events[0].text), QByteArray("7"));
        }
        QCOMPARE(m_face->loginState(0), 0);
        QCOMPARE(m_face->pushState(0), 0);
        QCOMPARE(m_face->pushState(1), 2);
        QVERIFY(m_recorder->alarms.isEmpty()); // the loss is no alarm
        facesim::CapturePushSpec spec;
        spec.deviceId = QStringLiteral("4");
        spec.seed = 3;
        // Returns 1 because the viewer's socket is the last one open; the resulting alarm shows
        // that session 1 still works.
        QCOMPARE(m_server->call([&](FaceServer &s) { return s.pushCapture(spec); }), 1);
        QTRY_COMPARE(m_recorder->count(DEVICE_ALARM_FACE_PUSH), 1);
        QCOMPARE(m_recorder->of(DEVICE_ALARM_FACE_PUSH).value(0).handle, 4);
        // Logout closes the socket on the loop thread; the socket object stays for reuse.
        QCOMPARE(m_face->LogoutFaceServer(1), 0);
        QTRY_COMPARE(sockets(QStringLiteral("8")), 0);
        // A second logout succeeds too, and neither counts as a loss: the event count stays at 1.
        QCOMPARE(m_face->LogoutFaceServer(1), 0);
        QCOMPARE(m_recorder->eventCount(), 1);
        // A new login of the user takes the slot again and its socket opens once more.
        QCOMPARE(login("viewer", "view-pass"), 1);
        // Logout ended the wish for pushes, so after the new login the push is asked for again.
        QCOMPARE(m_face->StartFacePush(1), 0);
        QTRY_COMPARE(sockets(QStringLiteral("8")), 1);
    }

    void librariesPersonsAndFaces()
    {
        QCOMPARE(login("guard", "guard-pass"), 0);
        NetBridge bridge;
        FaceServer_Groups groups[4];
        // Filled with junk so that a text left without its terminator, or a field the call did not
        // write, shows up in the checks.
        std::memset(groups, 0xAB, sizeof(groups));
        int count = 4;
        QCOMPARE(bridge.GetGroupList(0, 3, "", groups, &count), 0);
        QCOMPARE(count, 2);
        QCOMPARE(QByteArray(groups[0].group_name), QByteArray("Guests"));
        QCOMPARE(groups[0].open, 1);
        QCOMPARE(groups[1].open, 0);
        QCOMPARE(groups[0].threshold, 80);
        QCOMPARE(QByteArray(groups[0].add_time),
                 QDateTime::fromMSecsSinceEpoch(1767225600000)
                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
        // count goes in as the capacity and comes out as the number of records. Chen is in two
        // groups, so a capacity of 1 caps the answer at 1.
        count = 1;
        QCOMPARE(bridge.GetGroupList(0, 2, "103", groups, &count), 0);
        QCOMPARE(count, 1);
        count = 4;
        // Kind 3 takes no id and kind 4 is unknown. Both are refused, and count keeps its 4.
        QCOMPARE(bridge.GetGroupList(0, 3, "1", groups, &count), -1);
        QCOMPARE(bridge.GetGroupList(0, 4, "", groups, &count), -1);
        QCOMPARE(count, 4);

        FaceServer_Person person;
        std::memset(&person, 0xCD, sizeof(person));
        // With kind 1 a single record is written although count goes in as 0, so here it is purely
        // a result. With kind 2 below it is the capacity.
        count = 0;
        QCOMPARE(bridge.GetPersons(0, 1, "101", &person, &count), 0);
        QCOMPARE(count, 1);
        QCOMPARE(QByteArray(person.person_name), QByteArray("Alice"));
        QCOMPARE(person.age, 34);
        // 19 characters are a full "yyyy-MM-dd hh:mm:ss".
        QCOMPARE(QByteArray(person.add_time).size(), 19);
        FaceServer_Person persons[3];
        std::memset(persons, 0xCD, sizeof(persons));
        count = 3;
        QCOMPARE(bridge.GetPersons(0, 2, "", persons, &count), 0);
        QCOMPARE(count, 2);
        QCOMPARE(QByteArray(persons[1].person_name), QByteArray("Chen"));
        QCOMPARE(uchar(persons[0].reserved[0]), uchar(0xCD));
        // The list of kind 2 does not fill add_time, unlike the single person of kind 1, so the
        // caller's bytes remain. A caller has to clear the records first if it wants to print that
        // field.
        QCOMPARE(uchar(persons[0].add_time[0]), uchar(0xCD));
        QCOMPARE(bridge.GetPersons(0, 3, "", persons, &count), -1);

        FaceServer_Face faces[4];
        count = 4;
        QCOMPARE(bridge.GetFaces(0, 1, "103", faces, &count), 0);
        QCOMPARE(count, 2);
        QCOMPARE(QByteArray(faces[1].face_id), QByteArray("1004"));
        FaceServer_Face face;
        // Kind 2 looks up one face by id and fills person and URL, but leaves face_id as the
        // caller had it.
        std::strcpy(face.face_id, "mine");
        QCOMPARE(bridge.GetFaces(0, 2, "1001", &face, &count), 0);
        QCOMPARE(count, 1);
        QCOMPARE(QByteArray(face.face_id), QByteArray("mine"));
        QCOMPARE(QByteArray(face.person_id), QByteArray("101"));
        QVERIFY(QByteArray(face.url).startsWith("http://127.0.0.1:"));
        QCOMPARE(bridge.GetFaces(0, 2, "", &face, &count), -1);

        FaceTargetInfo hit{};
        QCOMPARE(bridge.SaveFacePicture(0, "1001", &hit), 0);
        QCOMPARE(QByteArray(hit.szName), QByteArray("Alice"));
        QCOMPARE(QByteArray(hit.szLicence), QByteArray("G-1"));
        QCOMPARE(hit.nAge, 34);
        QVERIFY(QByteArray(hit.szTargetPath).startsWith(m_pictures->path().toUtf8()));
        // The call returns with the path filled in before the picture has been written, so the
        // file has to be waited for.
        QTRY_VERIFY(QFileInfo(QString::fromUtf8(hit.szTargetPath)).size() > 0);
        FaceTargetInfo untouched{};
        // An unknown face is no error: the result is 0 and the hit stays as it was. The caller has
        // to look at szTargetPath to tell whether there was a face.
        QCOMPARE(bridge.SaveFacePicture(0, "no-such-face", &untouched), 0);
        QCOMPARE(untouched.szTargetPath[0], '\0');
    }

    void devicesUsersAndResources()
    {
        QCOMPARE(login("guard", "guard-pass"), 0);
        NetBridge bridge;
        FaceServer_Device devices[8]{};
        int count = 8;
        QCOMPARE(bridge.GetAnalyzeDevices(0, devices, &count), 0);
        QCOMPARE(count, 2);
        // "onvif" reads as 6 and "tq" as 1.
        QCOMPARE(devices[0].protocol, 6);
        QCOMPARE(devices[0].stream, 1);
        QCOMPARE(devices[1].protocol, 1);
        QCOMPARE(devices[1].stream, 0); // "main" is no number
        count = 1;
        QCOMPARE(bridge.GetAnalyzeDevices(0, devices, &count), 0);
        QCOMPARE(count, 1);
        FaceServer_Device added{};
        std::strcpy(added.device_id, "keep");
        QCOMPARE(bridge.AddAnalyzeDevice(0, &added, 1), 0);
        // The record is input alone: the id given to the new device is not written back.
        QCOMPARE(QByteArray(added.device_id), QByteArray("keep"));
        added.protocol = 3;
        QCOMPARE(bridge.AddAnalyzeDevice(0, &added, 2), -1);
        FaceServer_User users[4];
        std::memset(users, 0x5A, sizeof(users));
        count = 4;
        QCOMPARE(bridge.GetFaceServerUsers(0, users, &count), 0);
        QVERIFY(count >= 1);
        QCOMPARE(uchar(users[0].reserved[0]), uchar(0x5A));
        int total = -1, used = -1, unused = -1;
        QCOMPARE(bridge.GetFaceServerResource(0, &total, &used, &unused), 0);
        QCOMPARE(total, 4);
        // A protocol kind other than 1 is modified as "onvif".
        FaceServer_Device modified = devices[0];
        modified.protocol = 3;
        // Clears the earlier requests, so that the log holds just the one made by the
        // modification.
        m_server->call([](FaceServer &s) { s.clearRequestLog(); });
        QCOMPARE(bridge.ModifyAnalyzeDevice(0, &modified), 0);
        const auto log = m_server->call([](FaceServer &s) { return s.requestLog(); });
        QCOMPARE(log.size(), 1);
        QVERIFY(log[0].query.contains(QStringLiteral("protocol=onvif")));
        QCOMPARE(bridge.StartVideoAnalyze(0, "3"), 0);
        QCOMPARE(bridge.StopVideoAnalyze(0, "3"), 0);
    }

    // The server is told to answer with person 101 at confidence 80. Against a threshold of 70
    // that fills the hit, and szTargetId then holds the face id 1001, not the person id.
    void recognitionFillsTheHit()
    {
        QCOMPARE(login("guard", "guard-pass"), 0);
        m_server->call([](FaceServer &s) {
            s.setRecognitionAnswer(QStringLiteral("1"), QStringLiteral("101"), 80.0);
        });
        NetBridge bridge;
        const QByteArray jpeg = facesim::FacePicture::encodeJpeg(facesim::FacePicture::generate(11));
        FaceTargetInfo hit{};
        QCOMPARE(bridge.RecognizeFace(0, 2, nullptr, jpeg.constData(), jpeg.size(), "1", "3", 70,
                                      &hit),
                 0);
        QCOMPARE(hit.nRate, 80);
        QCOMPARE(QByteArray(hit.szName), QByteArray("Alice"));
        QCOMPARE(QByteArray(hit.szTargetId), QByteArray("1001"));
        QVERIFY(QByteArray(hit.szTargetPath).endsWith("1001.jpg"));
        // From a file, a confidence equal to the threshold fills nothing.
        const QString file = m_pictures->path() + QStringLiteral("/probe.jpg");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(jpeg);
        // Closed before the call so that the bytes are on disk when the file is read by its path.
        out.close();
        FaceTargetInfo none{};
        QCOMPARE(bridge.RecognizeFace(0, 1, file.toUtf8().constData(), nullptr, 0, "1", "3", 80,
                                      &none),
                 0);
        // Finding nobody still returns 0, so an empty szTargetId is the sign of no match: 80 is
        // not above 80.
        QCOMPARE(none.szTargetId[0], '\0');
        QCOMPARE(none.nRate, 0);
        // One byte over the limit is refused, as are a missing group and an unknown source kind.
        // The hit passed in is not checked after these.
        QByteArray big(CFaceServerConnect::kRecognizeLimit + 1, 'x');
        QCOMPARE(bridge.RecognizeFace(0, 2, nullptr, big.constData(), big.size(), "1", "3", 70,
                                      &none),
                 -1);
        QCOMPARE(bridge.RecognizeFace(0, 2, nullptr, jpeg.constData(), jpeg.size(), nullptr,
                                      "3", 70, &none),
                 -1);
        QCOMPARE(bridge.RecognizeFace(0, 3, nullptr, jpeg.constData(), jpeg.size(), "1", "3", 70,
                                      &none),
                 -1);
    }

    void compareHistoryPages()
    {
        QCOMPARE(login("guard", "guard-pass"), 0);
        NetBridge bridge;
        const int64_t start = 1767225600, stop = 1767312000;
        QueryAlamrResult results[2];
        // A known pattern, so that the record beyond the last result can be shown to be untouched.
        std::memset(results, 0x77, sizeof(results));
        int count = 0;
        // The interface takes each time in seconds as two 32-bit halves, low one first. 1767225600
        // is below 2^31, so its low half is the number itself and its high half is 0.
        auto query = [&](int64_t from, int64_t to, int page, int size) {
            return bridge.QueryHistoryAlarm(0, nullptr, 2, 0, 0, int(from), int(from >> 32),
                                            int(to), int(to >> 32), 0, 0, 0, 0, 0, 0, 0, 0, page,
                                            size, nullptr, results, &count);
        };
        // The server lists newest first and counts pages from 1: page 2 of size 2 holds the
        // oldest entry only, and the second record stays the caller's.
        QCOMPARE(query(start, stop, 2, 2), 3);
        // Both the return value and count are the total of matches, 3, not the one record on this
        // page. A caller must not loop over count records.
        QCOMPARE(count, 3);
        const QueryAlamrResult &entry = results[0];
        QCOMPARE(entry.alarm_kind, 202);
        QCOMPARE(entry.target_count, 1);
        // The file name is made of the page and the place on it: page 2, entry 0.
        QCOMPARE(QString::fromUtf8(entry.capture_path),
                 m_pictures->path() + QStringLiteral("/2_0.jpg"));
        QCOMPARE(entry.targets[0].nRate, 91);
        QCOMPARE(QByteArray(entry.targets[0].szTargetId), QByteArray("1001"));
        QCOMPARE(QByteArray(entry.device_id), QByteArray("3"));
        // The server gives milliseconds and the record holds seconds: 1767254400000 becomes
        // 1767254400. The score of the same entry is cut from 91.5 to 91.
        QCOMPARE(entry.compare_time, int64_t(1767254400));
        QCOMPARE(uchar(results[1].reserved1[0]), uchar(0x77));
        QCOMPARE(results[1].alarm_kind, 0x77777777);
        QTRY_VERIFY(QFileInfo(QString::fromUtf8(entry.capture_path)).size() > 0);
        // A stop before the start is refused, and a proper range without entries also gives -1, so
        // a caller cannot tell the two apart by the result.
        QCOMPARE(query(start, start - 1, 0, 2), -1);
        QCOMPARE(query(stop + 10, stop + 20, 0, 2), -1);
        // With 1 as the third argument instead of 2 the same empty times give 0 and not -1.
        QCOMPARE(bridge.QueryHistoryAlarm(0, nullptr, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 2, nullptr, results, &count),
                 0);
    }
};

// Sets up an application object without a GUI, which the event loop and the waits need. The moc
// file is included after it because the class with Q_OBJECT is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(tst_FaceServerConnect)
#include "tst_FaceServerConnect.moc"
