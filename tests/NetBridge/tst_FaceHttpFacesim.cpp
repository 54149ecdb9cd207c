// The face-server client against the simulated face server: the requests as the server read
// them, the replies it rejects, the watchdog on the shared clock, the multipart upload, the
// defaults of missing keys, the log, and the data of every operation against what the server
// holds.

#include "FaceHttpTestSupport.h"

#include "FacePicture.h"
#include "FaceServerThread.h"

#include "lumora/Clock.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace netbridge;
using facesim::CannedReply;
using facesim::FaceServer;
using facesim::RequestLogEntry;

namespace {

// Credentials with characters that must be percent-encoded on their way to the server.
const char kPassword[] = "a+b c&d=%/\xc3\xa9";
const char kApiKey[] = "k+y/1 \xc3\xa9";
const char kApiSecret[] = "s&c=r%t#";
const char kCameraPassword[] = "cam pass+42";

// The tests count on these numbers. Device 3 is analysing, so 1 of the 4 resources is in use. The
// first three compare logs fall on 2026-01-01 at 08:00, 09:00 and 10:00 UTC, the last two on
// 2026-01-02 at 08:00 and 09:00. The last one belongs to user 8, which leaves 4 for the logged-in
// user 7. Changing an entry here means checking the expected counts below.
const char kConfig[] = R"({
    "users": [
        {"user_id": "7", "username": "guard desk", "password": "a+b c&d=%/\u00e9",
         "nickname": "Guard desk", "role": "admin", "api_key": "k+y/1 \u00e9",
         "api_secret": "s&c=r%t#", "resources_num": 2, "add_time": 1767225600000},
        {"user_id": "8", "username": "viewer", "password": "view-pass", "role": "user",
         "api_key": "key-viewer", "api_secret": "secret-viewer", "add_time": 0}
    ],
    "groups": [
        {"group_id": "1", "group_name": "Guests", "tag": "guest", "open": true, "threshold": 80,
         "add_time": 1767225600000},
        {"group_id": "2", "group_name": "Blacklist", "open": false, "threshold": 85,
         "nickname": "security", "add_time": 1767312000000}
    ],
    "persons": [
        {"person_id": "101", "person_name": "Alice", "gender": "female", "age": 34, "race": 2,
         "birthday": "1992-03-14", "id_card": "G-1", "address": "12 Harbour Road",
         "tag": "guest", "remark": "regular", "threshold": 75, "add_time": 1767225600000,
         "groups": ["1"], "faces": [{"face_id": "1001", "seed": 11, "add_time": 1767225601000}]},
        {"person_id": "102", "person_name": "Bruno", "gender": "male", "age": 51,
         "groups": ["1"], "faces": [{"face_id": "1002", "seed": 12}]},
        {"person_id": "103", "person_name": "Chen", "gender": "male", "age": 28,
         "groups": ["1", "2"], "faces": [{"face_id": "1003", "seed": 13},
                                         {"face_id": "1004", "seed": 14, "tag": "side"}]}
    ],
    "cameras": [
        {"address": "10.0.0.5", "port": 0, "username": "admin", "password": "cam pass+42",
         "channels": 4, "mac": "02:00:00:00:00:05"}
    ],
    "devices": [
        {"device_id": "3", "dev_name": "2", "address": "10.0.0.5", "port": 37001,
         "channel_no": 2, "stream": "1", "username": "admin", "password": "cam pass+42",
         "protocol": "onvif", "nickname": "Lobby", "vendor": "acme", "mac": "02:00:00:00:00:05",
         "remark": "lobby door", "groups": ["1"], "analysing": true, "add_time": 1767225600000},
        {"device_id": "4", "dev_name": "1", "address": "10.0.0.6", "port": 37002,
         "channel_no": 1, "stream": "0", "username": "admin", "password": "cam pass+42",
         "protocol": "tq"}
    ],
    "resource": {"total": 4},
    "compare_logs": [
        {"face_id": "1001", "device_id": "3", "score": 91.5, "compare_time": 1767254400000},
        {"face_id": "1002", "device_id": "3", "score": 88.0, "compare_time": 1767258000000},
        {"face_id": "1003", "device_id": "4", "score": 95.0, "compare_time": 1767261600000,
         "group_id": "2"},
        {"face_id": "1001", "device_id": "3", "score": 82.0, "compare_time": 1767340800000},
        {"face_id": "1003", "device_id": "4", "score": 86.0, "compare_time": 1767344400000,
         "user_id": "8"}
    ]
})";

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Takes the digits as UTC and returns the same instant in local time. setTimeSpec relabels the
// parsed time without shifting its digits, and toLocalTime then converts it: "2026-01-01 00:00:00"
// becomes 02:00 on a machine two hours ahead of UTC. The expected queries carry the UTC digits, so
// these tests give the same result in whatever zone they run.
QDateTime utc(const char *text)
{
    QDateTime at =
        QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    at.setTimeSpec(Qt::UTC);
    return at.toLocalTime();
}

// A logged-in client and the server it talks to, fresh for each test.
struct Rig
{
    // Declared before the client, so that it is destroyed after it: members go in reverse order,
    // and the server is still there while the client shuts down.
    facesim::FaceServerThread server;
    HttpProcess http;
    FaceLoginKey key;
    quint16 port = 0;

    // Loads kConfig, starts the server, points the client at it and logs in as user 7. Returns
    // false when any of these steps fails, so a test checks the result before it uses the other
    // members. The other tests take their credentials from the key this fills in.
    bool start()
    {
        QString error;
        // A syntax error in kConfig is not reported on this line: fromJson then gives a null
        // document, and config is an empty object.
        const QJsonObject config = QJsonDocument::fromJson(kConfig).object();
        // The server is not started when the configuration is refused, and error then holds the
        // text of the step that failed. The lambda may capture locals by reference because its
        // result is needed before the function goes on.
        const bool started = server.call([&](FaceServer &s) {
            return s.loadConfig(config, QString(), &error) && s.start(0, &error);
        });
        if (!started) {
            qWarning().noquote() << "facesim did not start:" << error;
            return false;
        }
        // Port 0 above asks for a free port, so the real number is known only after the start.
        // Tests running side by side do not collide over a fixed one.
        port = server.call([](FaceServer &s) { return s.port(); });
        http.setServer(QStringLiteral("127.0.0.1"), port);
        key = http.login(QStringLiteral("guard desk"), text(kPassword));
        // Drops the login from the request log, so that a test counts from its own first request:
        // one operation gives a log of size 1.
        clearLog();
        // The client reports a refused or failed login as an empty key.
        return !key.isEmpty();
    }

    // A snapshot: the lambda returns the list by value, so requests that arrive later do not show
    // up in it. A loop that waits for a request has to call this again each time.
    QList<RequestLogEntry> log()
    {
        return server.call([](FaceServer &s) { return s.requestLog(); });
    }
    void clearLog()
    {
        server.call([](FaceServer &s) { s.clearRequestLog(); });
    }
    // Answers the next request of the path with this reply instead of the API's own.
    void can(const QString &path, CannedReply reply)
    {
        // One use only: the request after it on the same path gets the server's own answer, which
        // rejectedReplies needs for its second exchange. The reply is a copy, so a caller may pass
        // the same object again, as silentServerFailsAfterTenSeconds does.
        reply.times = 1;
        server.call([&](FaceServer &s) { s.setCannedReply(path, reply); });
    }
    // Returns a copy of the server's whole state at this moment. A pointer looked up in an unnamed
    // copy, as in rig.store().device(id), is good only until the end of that statement; keep the
    // store in a variable, or copy the object, to use it longer. Changing the copy does not change
    // the server.
    facesim::FaceStore store()
    {
        return server.call([](FaceServer &s) { return s.store(); });
    }
    // One complete exchange that shows the client and server still work together. The total of 4
    // comes from kConfig. The used and unused counts are not compared here, because they move when
    // a test starts or stops an analysis.
    bool resourceOk()
    {
        int total = -1, used = -1, unused = -1;
        return http.getResource(key, total, used, unused) == 0 && total == 4;
    }
};

using Operation = std::function<bool(Rig &)>;
using Check = std::function<void(Rig &)>;

// Leaves the status at the default of CannedReply, which the client accepts:
// missingKeysReadAsDefaults builds its successful replies this way. In rejectedReplies it is
// therefore the body that causes the refusal.
CannedReply jsonBody(const QByteArray &body)
{
    CannedReply reply;
    reply.body = body;
    return reply;
}

CannedReply withStatus(int status, const QByteArray &body)
{
    CannedReply reply = jsonBody(body);
    reply.status = status;
    return reply;
}

// A device on which only the id is set. modifyDevice leaves fields in their initial state out of
// the request, so the server is asked to change nothing. For the channel number, that state is not
// 0: a channelNo of 0 is sent as channel_no=0.
AnalyzeDeviceInfo unsetDevice(const QString &deviceId)
{
    AnalyzeDeviceInfo device;
    device.deviceId = deviceId;
    return device;
}

// Seeds 11 and 12, which the tests pass, are also the seeds of the faces 1001 and 1002 in kConfig.
QByteArray facePicture(int seed)
{
    return facesim::FacePicture::encodeJpeg(facesim::FacePicture::generate(seed));
}

// Starts or stops the analysis of a device.
Operation analysis(const char *deviceId, bool start)
{
    // The lambda keeps the pointer, not the text, and runs long after the row was added. The
    // argument must outlive the test run, as the string literals passed here do.
    return [deviceId, start](Rig &r) {
        return r.http.videoAnalyze(r.key, QLatin1String(deviceId), start) == 0;
    };
}

// Returns true both when the reply was taken and when a refused reply still changed the caller's
// variables. rejectedReplies requires false, so one return value covers both faults. The start
// value 77 occurs in none of the canned bodies, which carry 4, 1 and 3, so any write shows.
bool resourceOf(Rig &r)
{
    int total = 77, used = 77, unused = 77;
    const bool ok = r.http.getResource(r.key, total, used, unused) == 0;
    // A failed exchange leaves the caller's values as they were.
    if (!ok && (total != 77 || used != 77 || unused != 77))
        return true;
    return ok;
}

} // namespace

// QFETCH and addColumn need these types registered with the meta-type system. The macro has to
// stand at global scope, hence after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(facesim::CannedReply)

class FaceHttpFacesimTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slot with the _data ending first, then the slot of the same name once for
    // each row it added. The bodies create their Rig inside the test function, so every row starts
    // from a fresh server and an empty log.
    void requestForm_data();
    void requestForm();
    void rejectedReplies_data();
    void rejectedReplies();
    void silentServerFailsAfterTenSeconds();
    void multipartUploadIsByteExact_data();
    void multipartUploadIsByteExact();
    void missingKeysReadAsDefaults_data();
    void missingKeysReadAsDefaults();
    void logHoldsNoSecrets();
    void usersMatchTheServer();
    void groupsMatchTheServer_data();
    void groupsMatchTheServer();
    void personsAndFacesMatchTheServer();
    void devicesMatchTheServer();
    void recognitionMatchesTheServer();
    void compareLogsMatchTheServer();
    void picturesComeFromTheServer();
};

// Every path with its parameters in ascending order, as the server read the request. The
// server's log shows "***" for the values of "password", "api_key" and "api_secret"; that the
// server accepted the request shows that the key and secret it got were the login's.
void FaceHttpFacesimTest::requestForm_data()
{
    // The values of a row are streamed in the order of these columns and must match their types.
    // Plain string literals are stored as QString, which is why "GET" and the paths need no
    // conversion.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");

    // Forms one block because no parameter used here sorts between the two names. Parameters such
    // as address sort before api_key and are written in front of keys; those such as begin_date or
    // device_id go behind it.
    const QString keys = QStringLiteral("api_key=***&api_secret=***");
    // A second login on a client that start() has already logged in. The request still leaves out
    // the key and secret, and the space in the user name travels as %20, not as a plus sign.
    QTest::newRow("login sends no key and secret")
        << Operation([](Rig &r) {
               return !r.http.login(QStringLiteral("guard desk"), text(kPassword)).isEmpty();
           })
        << "GET" << "api/v2/user/login" << "password=***&username=guard%20desk";
    QTest::newRow("user list") << Operation([](Rig &r) {
        QList<FaceUserInfo> users;
        return r.http.getUsers(r.key, users) == 0;
    }) << "GET" << "api/v2/user/list" << keys;
    // getGroups returns the number of groups, not 0 for success as getUsers does. Its last
    // argument names the key and thereby picks the path: an empty name lists all groups, group_id
    // asks for one, and person_id and device_id ask for the groups of that person or device. The
    // next three rows take those other ways.
    QTest::newRow("all groups") << Operation([](Rig &r) {
        QList<FaceGroupInfo> groups;
        return r.http.getGroups(r.key, QString(), groups, QString()) == 2;
    }) << "GET" << "api/v2/group/list" << keys;
    QTest::newRow("one group") << Operation([](Rig &r) {
        QList<FaceGroupInfo> groups;
        return r.http.getGroups(r.key, QStringLiteral("2"), groups, QStringLiteral("group_id"))
            == 1;
    }) << "GET" << "api/v2/group/get_info" << keys + "&group_id=2";
    // Person 103 belongs to groups 1 and 2 in kConfig, hence the count of 2.
    QTest::newRow("groups of a person") << Operation([](Rig &r) {
        QList<FaceGroupInfo> groups;
        return r.http.getGroups(r.key, QStringLiteral("103"), groups, QStringLiteral("person_id"))
            == 2;
    }) << "GET" << "api/v2/person/groups" << keys + "&person_id=103";
    QTest::newRow("groups of a device") << Operation([](Rig &r) {
        QList<FaceGroupInfo> groups;
        return r.http.getGroups(r.key, QStringLiteral("3"), groups, QStringLiteral("device_id"))
            == 1;
    }) << "GET" << "api/v2/device/group_list" << keys + "&device_id=3";
    QTest::newRow("person list") << Operation([](Rig &r) {
        QList<FacePersonInfo> persons;
        return r.http.getPersons(r.key, persons) == 0;
    }) << "GET" << "api/v2/person/list" << keys;
    // The record goes both ways: personId selects the person, and the reply is written into the
    // same object. getFaceInfo in the next row works the same way with faceId.
    QTest::newRow("person info") << Operation([](Rig &r) {
        FacePersonInfo person;
        person.personId = QStringLiteral("101");
        return r.http.getPersonInfo(r.key, person) == 0;
    }) << "GET" << "api/v2/person/get_info" << keys + "&person_id=101";
    QTest::newRow("face info") << Operation([](Rig &r) {
        FaceImageInfo face;
        face.faceId = QStringLiteral("1001");
        return r.http.getFaceInfo(r.key, face) == 0;
    }) << "GET" << "api/v2/face/get_info" << keys + "&face_id=1001";
    QTest::newRow("faces of a person") << Operation([](Rig &r) {
        QList<FaceImagePtr> faces;
        return r.http.getPersonFaces(r.key, QStringLiteral("103"), faces) == 0;
    }) << "GET" << "api/v2/person/faces" << keys + "&person_id=103";
    QTest::newRow("device list") << Operation([](Rig &r) {
        QList<AnalyzeDeviceInfo> devices;
        return r.http.getDevices(r.key, devices) == 0;
    }) << "GET" << "api/v2/device/list" << keys;
    // testDevice returns the number of channels, here the 4 of the camera 10.0.0.5. The camera is
    // configured with port 0, and the tests rely on it answering for port 8000 as well as for port
    // 80.
    QTest::newRow("device check") << Operation([](Rig &r) {
        return r.http.testDevice(r.key, QStringLiteral("10.0.0.5"), 8000, QStringLiteral("admin"),
                                 text(kCameraPassword), QStringLiteral("onvif"))
            == 4;
    }) << "GET" << "api/v2/device/check"
       << "address=10.0.0.5&" + keys
            + "&password=***&port=8000&protocol=onvif&username=admin";
    // The last two arguments are the channel number and the stream: 2 and 1 arrive as channel_no=2
    // and stream=1. The text "2" before the protocol is the device name. The result is the id of
    // the new device, empty on failure.
    QTest::newRow("device add") << Operation([](Rig &r) {
        return !r.http
                    .addDevice(r.key, QStringLiteral("10.0.0.7"), 37005, QStringLiteral("admin"),
                               text(kCameraPassword), QStringLiteral("2"), QStringLiteral("tq"), 2,
                               1)
                    .isEmpty();
    }) << "GET" << "api/v2/device/add"
       << "address=10.0.0.7&" + keys
            + "&channel_no=2&dev_name=2&password=***&port=37005&protocol=tq&stream=1"
              "&username=admin";
    // Shows which characters are encoded. The remark contains the reserved characters, and of its
    // punctuation only ~ passes as it is; a percent sign becomes %25, so "50% off" reads
    // 50%25%20off. The channel number 0 is a set value and must appear as channel_no=0.
    QTest::newRow("device change, everything set") << Operation([](Rig &r) {
        AnalyzeDeviceInfo device;
        device.deviceId = QStringLiteral("3");
        device.devName = text("Gate A&B/\xc3\xa9");
        device.protocol = QStringLiteral("tq");
        device.address = QStringLiteral("10.0.0.9");
        device.port = 554;
        device.channelNo = 0;
        device.stream = QStringLiteral("2");
        device.username = QStringLiteral("root");
        device.password = text(kCameraPassword);
        device.mac = QStringLiteral("02:00:00:00:00:09");
        device.remark = QStringLiteral("50% off: yes!*'()[]~;,$@?");
        device.userId = QStringLiteral("7");
        return r.http.modifyDevice(r.key, device) == 0;
    }) << "GET" << "api/v2/device/set_info"
       << "address=10.0.0.9&" + keys
            + "&channel_no=0&dev_name=Gate%20A%26B%2F%C3%A9&device_id=3"
              "&mac=02%3A00%3A00%3A00%3A00%3A09&password=***&port=554&protocol=tq"
              "&remark=50%25%20off%3A%20yes%21%2A%27%28%29%5B%5D~%3B%2C%24%40%3F"
              "&stream=2&user_id=7&username=root";
    // The counterpart of the row above: fields that were not set are left out altogether, not sent
    // as empty values, which could wipe what the server holds.
    QTest::newRow("device change, everything unset") << Operation([](Rig &r) {
        return r.http.modifyDevice(r.key, unsetDevice(QStringLiteral("3"))) == 0;
    }) << "GET" << "api/v2/device/set_info" << keys + "&device_id=3";
    // The result is the number of devices deleted, so 1 means success and 0 would mean that
    // nothing was removed.
    QTest::newRow("device delete") << Operation([](Rig &r) {
        return r.http.deleteDevice(r.key, QStringLiteral("4")) == 1;
    }) << "GET" << "api/v2/device/delete" << keys + "&device_id=4";
    // The last argument chooses the direction: false binds the device to the group, true takes it
    // out. Device 4 starts in no group and device 3 in group 1, so both rows ask for a change that
    // is possible.
    QTest::newRow("device into a group") << Operation([](Rig &r) {
        return r.http.setDeviceGroup(r.key, QStringLiteral("4"), QStringLiteral("2"), false) == 0;
    }) << "GET" << "api/v2/device/add_group" << keys + "&device_id=4&group_id=2";
    QTest::newRow("device out of a group") << Operation([](Rig &r) {
        return r.http.setDeviceGroup(r.key, QStringLiteral("3"), QStringLiteral("1"), true) == 0;
    }) << "GET" << "api/v2/device/delete_group" << keys + "&device_id=3&group_id=1";
    QTest::newRow("resource") << Operation([](Rig &r) { return r.resourceOk(); }) << "GET"
                              << "api/v2/device/resource" << keys;
    // Device 4 is idle in kConfig and device 3 is analysing, so the start and the stop each have
    // something to do.
    QTest::newRow("analysis start")
        << analysis("4", true) << "GET" << "api/v2/video/analyze_start" << keys + "&device_id=4";
    QTest::newRow("analysis stop")
        << analysis("3", false) << "GET" << "api/v2/video/analyze_stop" << keys + "&device_id=3";
    // The picture travels in the body while all parameters stay in the query, the key and secret
    // included. The log compared here shows the query; multipartUploadIsByteExact looks at the
    // body.
    QTest::newRow("recognition, the POST carries the key too") << Operation([](Rig &r) {
        RecognizeResult result;
        const QByteArray jpeg = facePicture(11);
        return r.http.recognize(r.key, result, jpeg, QStringLiteral("1"), QStringLiteral("3"), 70)
            == 0;
    }) << "POST" << "api/v2/recognition/detect_identify"
       << keys + "&device_id=3&group_id=1&threshold=70";
    // An empty device id is still sent, as device_id= with nothing behind it, and a threshold of 0
    // is sent too. This differs from getCompareLog, which leaves an empty person or group out.
    QTest::newRow("recognition with an empty device id") << Operation([](Rig &r) {
        RecognizeResult result;
        const QByteArray jpeg = facePicture(11);
        return r.http.recognize(r.key, result, jpeg, QStringLiteral("1"), QString(), 0) == 0;
    }) << "POST" << "api/v2/recognition/detect_identify"
       << keys + "&device_id=&group_id=1&threshold=0";
    // The call has no user argument: user_id=7 comes from the login key. The range holds the
    // entries of 08:00, 09:00 and 10:00 UTC on the first day, hence 3. The bounds are sent in UTC
    // although utc() hands over local times.
    QTest::newRow("compare count over a range") << Operation([](Rig &r) {
        return r.http.getCompareCount(r.key, utc("2026-01-01 00:00:00"),
                                      utc("2026-01-01 23:59:59"))
            == 3;
    }) << "GET" << "api/v2/log/compare_count"
       << keys + "&begin_date=2026-01-01%2000%3A00%3A00&end_date=2026-01-01%2023%3A59%3A59"
                 "&user_id=7";
    // A range needs both ends. With an invalid end time the begin time is left out as well, and
    // the count covers all 4 entries of user 7.
    QTest::newRow("compare count with only a begin time") << Operation([](Rig &r) {
        return r.http.getCompareCount(r.key, utc("2026-01-01 00:00:00"), QDateTime()) == 4;
    }) << "GET" << "api/v2/log/compare_count" << keys + "&user_id=7";
    // Person 101 has two entries, with scores 91.5 and 82.0, one on each day of the range. The
    // range therefore ends at the close of the second day.
    QTest::newRow("compare log, every parameter") << Operation([](Rig &r) {
        QList<CompareLogInfo> logs;
        return r.http.getCompareLog(r.key, logs, 1, 10, utc("2026-01-01 00:00:00"),
                                    utc("2026-01-02 23:59:59"), QStringLiteral("101"),
                                    QStringLiteral("1"))
            == 0
            && logs.size() == 2;
    }) << "GET" << "api/v2/log/compare"
       << keys + "&begin_date=2026-01-01%2000%3A00%3A00&end_date=2026-01-02%2023%3A59%3A59"
                 "&group_id=1&page_now=1&page_size=10&person_id=101&user_id=7";
    // Pages count from 1. User 7 has 4 entries, so with 3 to a page the second page holds the one
    // that is left. Empty filters and invalid times add no parameters.
    QTest::newRow("compare log, no person, group or range") << Operation([](Rig &r) {
        QList<CompareLogInfo> logs;
        return r.http.getCompareLog(r.key, logs, 2, 3, QDateTime(), QDateTime(), QString(),
                                    QString())
            == 0
            && logs.size() == 1;
    }) << "GET" << "api/v2/log/compare" << keys + "&page_now=2&page_size=3&user_id=7";
}

// Runs one operation against a fresh server and compares the single request it caused with the
// row.
void FaceHttpFacesimTest::requestForm()
{
    QFETCH(Operation, operation);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    Rig rig;
    QVERIFY(rig.start());

    QVERIFY2(operation(rig), "the server refused or the client failed the exchange");
    const QList<RequestLogEntry> log = rig.log();
    // Exactly one entry: the client neither repeats the request nor logs in again by itself. The
    // size is checked first because a failing QCOMPARE leaves the function, so log[0] below
    // exists.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].method, method);
    QCOMPARE(log[0].path, path);
    QCOMPARE(log[0].query, query);
    QCOMPARE(log[0].status, 200);
}

// Each row answers one request with a reply the client must reject; the next request on the
// same client then gets the server's own answer.
void FaceHttpFacesimTest::rejectedReplies_data()
{
    // An operation returns true when the client took the reply as a success. In this table that is
    // the failure, so the conditions are written as success tests and the test body negates them.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<CannedReply>("reply");

    const Operation resource = resourceOf;
    const QString resourcePath = QStringLiteral("api/v2/device/resource");
    // The presence of error_code refuses a reply, whatever its value: this row has the number 0
    // and the next two an empty text and null. All three also carry a total, so a client that
    // overlooked the key would have something to return.
    QTest::newRow("error_code 0") << resource << resourcePath
                                  << jsonBody("{\"error_code\":0,\"total\":4,\"used\":1,"
                                              "\"unused\":3}");
    QTest::newRow("error_code as text")
        << resource << resourcePath
        << jsonBody("{\"error_code\":\"\",\"sub_error_msg\":\"busy\",\"total\":4}");
    QTest::newRow("error_code null") << resource << resourcePath
                                     << jsonBody("{\"error_code\":null,\"total\":4}");
    // The reply looks complete, with user id, key and secret, yet login must give an empty key
    // because of error_code. The key that start() obtained stays in the Rig and serves the
    // exchange that follows.
    QTest::newRow("error_code in a login")
        << Operation([](Rig &r) {
               return !r.http.login(QStringLiteral("guard desk"), text(kPassword)).isEmpty();
           })
        << "api/v2/user/login"
        << jsonBody("{\"error_code\":0,\"user_id\":\"7\",\"api_key\":\"x\",\"api_secret\":\"y\"}");
    QTest::newRow("HTTP 300") << resource << resourcePath << CannedReply::multipleChoices();
    // The same body would be accepted with a good status, so the status alone has to cause the
    // refusal.
    QTest::newRow("HTTP 300 with a good body")
        << resource << resourcePath << withStatus(300, "{\"total\":4,\"used\":1,\"unused\":3}");
    // The target is the requested path itself, and the body is a good answer too. Following the
    // redirect would show as a second log entry, and reading the body despite the status would
    // show as a successful operation.
    for (int status : {301, 302, 303, 307, 308}) {
        CannedReply redirect = CannedReply::redirect("/api/v2/device/resource", status);
        redirect.body = "{\"total\":4,\"used\":1,\"unused\":3}";
        QTest::newRow(qPrintable(QStringLiteral("redirect %1").arg(status)))
            << resource << resourcePath << redirect;
    }
    QTest::newRow("HTTP 500 with a good body")
        << resource << resourcePath << withStatus(500, "{\"total\":4,\"used\":1,\"unused\":3}");
    QTest::newRow("not JSON") << resource << resourcePath << CannedReply::notJson();
    // Valid JSON whose top level is not an object, as opposed to the row above, which is not JSON
    // at all.
    QTest::newRow("a JSON array") << resource << resourcePath << jsonBody("[{\"total\":4}]");
    QTest::newRow("an empty body") << resource << resourcePath << jsonBody("");

    // Holds the values that the refused operations would return, such as channel_num, device_id
    // and deleted. The only thing that marks it as a refusal is success being false, so a client
    // that skips that check would report a result.
    const QByteArray refused = "{\"success\":false,\"mac\":\"m\",\"channel_num\":4,"
                               "\"device_id\":\"9\",\"deleted\":1}";
    // testDevice reports failure as a negative number, and 0 is a valid number of channels.
    // Success is therefore tested with >= 0, and in the same way for deleteDevice below.
    QTest::newRow("success false: device check")
        << Operation([](Rig &r) {
               return r.http.testDevice(r.key, QStringLiteral("10.0.0.5"), 80,
                                        QStringLiteral("admin"), text(kCameraPassword),
                                        QStringLiteral("onvif"))
                   >= 0;
           })
        << "api/v2/device/check" << jsonBody(refused);
    QTest::newRow("success false: device add")
        << Operation([](Rig &r) {
               return !r.http
                           .addDevice(r.key, QStringLiteral("10.0.0.7"), 80,
                                      QStringLiteral("admin"), QString(), QStringLiteral("1"),
                                      QStringLiteral("onvif"), 1, 0)
                           .isEmpty();
           })
        << "api/v2/device/add" << jsonBody(refused);
    QTest::newRow("success false: device delete")
        << Operation([](Rig &r) { return r.http.deleteDevice(r.key, QStringLiteral("4")) >= 0; })
        << "api/v2/device/delete" << jsonBody(refused);
    QTest::newRow("success false: device into a group")
        << Operation([](Rig &r) {
               return r.http.setDeviceGroup(r.key, QStringLiteral("4"), QStringLiteral("1"), false)
                   == 0;
           })
        << "api/v2/device/add_group" << jsonBody(refused);
    // Both signals in one reply: error_code outweighs success being true.
    QTest::newRow("error_code beside success true")
        << Operation([](Rig &r) {
               return r.http.setDeviceGroup(r.key, QStringLiteral("4"), QStringLiteral("1"), false)
                   == 0;
           })
        << "api/v2/device/add_group"
        << jsonBody("{\"success\":true,\"error_code\":0,\"sub_error_msg\":\"\"}");
    // The text "true" does not count as success; the value has to be the JSON boolean.
    QTest::newRow("success as text")
        << analysis("4", true)
        << "api/v2/video/analyze_start" << jsonBody("{\"success\":\"true\"}");
    // An empty path means that no reply is canned and the server itself refuses. Device 4 is in no
    // group in kConfig, so taking it out of group 1 fails. The CannedReply only fills its column.
    QTest::newRow("success false from the server: unbound group")
        << Operation([](Rig &r) {
               return r.http.setDeviceGroup(r.key, QStringLiteral("4"), QStringLiteral("1"), true)
                   == 0;
           })
        << QString() << CannedReply();
    QTest::newRow("success false: analysis start")
        << analysis("4", true)
        << "api/v2/video/analyze_start" << jsonBody(refused);
    QTest::newRow("success false: analysis stop")
        << analysis("3", false)
        << "api/v2/video/analyze_stop" << jsonBody(refused);
    QTest::newRow("error_code: unknown device")
        << Operation([](Rig &r) {
               return r.http.modifyDevice(r.key, unsetDevice(QStringLiteral("99"))) == 0;
           })
        << QString() << CannedReply();
}

void FaceHttpFacesimTest::rejectedReplies()
{
    QFETCH(Operation, operation);
    QFETCH(QString, path);
    QFETCH(CannedReply, reply);
    Rig rig;
    QVERIFY(rig.start());
    if (!path.isEmpty())
        rig.can(path, reply);

    QVERIFY2(!operation(rig), "the reply was taken");
    // One request means that the client did not follow a redirect and did not try again after the
    // refusal.
    QCOMPARE(rig.log().size(), 1);
    // Nothing was followed, and the client is ready for the next exchange.
    QVERIFY(rig.resourceOk());
    // The second request on the same client reached the server. Since the canned reply was good
    // for one use, resourceOk got the server's own answer.
    QCOMPARE(rig.log().size(), 2);
}

// Time moves only when the test says so. The first half calls the watchdog by hand to check the
// exact limit, the second leaves it to its own loop.
void FaceHttpFacesimTest::silentServerFailsAfterTenSeconds()
{
    // Stands before the Rig so that the client works with the manual clock from its construction
    // on, and so that this clock is still there when the client is destroyed.
    lumora::ScopedManualClock clock;
    Rig rig;
    QVERIFY(rig.start());
    CannedReply silence = CannedReply::silence();
    rig.can(QStringLiteral("api/v2/device/resource"), silence);

    // The call waits for a reply that does not come, so it has to run aside while this function
    // moves the clock. It uses rig by reference and must be finished before rig goes out of scope.
    auto pending = runAside([&] { return rig.resourceOk(); });
    // The clock may move only after the request has reached the server. Advancing it earlier could
    // let the wait begin at the later time, and the limit would then not be reached.
    QTRY_COMPARE(rig.log().size(), 1);
    // The limit itself still counts as in time: after exactly kReplyLimitMs the exchange goes on,
    // and one millisecond more ends it. The two advances check both sides of that edge.
    clock->advanceMs(HttpProcess::kReplyLimitMs);
    rig.http.watchdogTick();
    QVERIFY2(rig.http.exchangeWaiting(), "ten seconds are not yet too long");
    QVERIFY2(!isDone(pending), "ten seconds are not yet too long");
    clock->advanceMs(1);
    rig.http.watchdogTick();
    pending.wait();
    QCOMPARE(pending.get(), false);

    // The held reply, delivered now, is never the answer to the next request.
    rig.server.call([](FaceServer &s) { return s.releaseHeld(); });
    int total = -1, used = -1, unused = -1;
    // Changed after the held reply was released, so a total of 6 can come only from an answer made
    // for the new request. A late reply taken for this request would not carry it.
    rig.server.call([](FaceServer &s) { s.store().resourceTotal = 6; });
    QCOMPARE(rig.http.getResource(rig.key, total, used, unused), 0);
    QCOMPARE(total, 6);
    QCOMPARE(rig.log().size(), 2);

    // The watchdog's own once-a-second loop reads the same clock: no tick from the test.
    rig.can(QStringLiteral("api/v2/device/resource"), silence);
    auto unattended = runAside([&] { return rig.resourceOk(); });
    // The two earlier requests are already in the log, so the third entry shows that this one has
    // arrived and the clock may move.
    QTRY_COMPARE(rig.log().size(), 3);
    clock->advanceMs(HttpProcess::kReplyLimitMs + 1);
    // The waiting here is in real time: the loop ticks about once a second, and three seconds
    // leave room for more than one tick after the clock has jumped.
    QTRY_VERIFY_WITH_TIMEOUT(isDone(unattended), 3000);
    QCOMPARE(unattended.get(), false);
}

// The server rebuilds the body it expects from the boundary of the Content-Type and the
// picture it found; it frames the body by the Content-Length, so a wrong length shows as a
// body that differs or never ends.
void FaceHttpFacesimTest::multipartUploadIsByteExact_data()
{
    // The least size of the upload in bytes. 0 adds no padding and sends the generated picture
    // with its tail as it is.
    QTest::addColumn<int>("size");
    QTest::newRow("a small picture") << 0;
    // The largest picture the workstation sends.
    QTest::newRow("3 MiB") << 3 * 1024 * 1024;
}

// Uploads one picture and checks the body three ways: the server's own check, the form of the
// boundary, and a byte-for-byte comparison with a body built here.
void FaceHttpFacesimTest::multipartUploadIsByteExact()
{
    QFETCH(int, size);
    Rig rig;
    QVERIFY(rig.start());
    // The tail added below is 4 + 200 + 6 = 210 bytes long. Its line breaks and dashes resemble a
    // boundary line, and its zero bytes would end the data early wherever it was handled as a C
    // string. The server still has to accept the upload as a picture.
    QByteArray picture = facePicture(12);
    // Bytes that look like the body's own framing pass unchanged.
    picture += QByteArray("\r\n--", 4) + QByteArray(200, '\0') + "\r\n\r\n--";
    // Pads up to the exact size: 3 MiB gives 3145728 bytes in all, the tail included.
    if (picture.size() < size)
        picture += QByteArray(size - picture.size(), '\x55');
    RecognizeResult result;
    QCOMPARE(rig.http.recognize(rig.key, result, picture, QStringLiteral("1"),
                                QStringLiteral("3"), 80),
             0);

    const facesim::MultipartCheck check =
        rig.server.call([](FaceServer &s) { return s.checkLastMultipart(); });
    QVERIFY2(check.matches, qPrintable(check.reason));
    // The client builds the boundary itself, so the test can fix only its form: 27 dashes followed
    // by digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^-{27}[0-9]+$"))
                 .match(QString::fromLatin1(check.boundary))
                 .hasMatch(),
             check.boundary.constData());
    const QByteArray body = rig.server.call([](FaceServer &s) { return s.lastMultipartBody(); });
    // The expected body is made from the boundary that the request carried, since its digits are
    // not known beforehand. Every byte around the picture is compared, the part headers and the
    // closing line included.
    QCOMPARE(body, facesim::Multipart::clientBody(check.boundary, picture));
    QCOMPARE(rig.server.call([](FaceServer &s) { return s.lastMultipartContentType(); }),
             "multipart/form-data; boundary=" + check.boundary);
}

// Replies that leave keys out: each reads as its default.
void FaceHttpFacesimTest::missingKeysReadAsDefaults_data()
{
    // Rows state the path whose reply is replaced, the body to send and the check to run. The body
    // is written as a QByteArray because a plain literal would be stored as a QString and not fit
    // the column.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    // A Check returns void because QCOMPARE leaves its function with a plain return. A failure
    // inside the lambda ends the lambda only, but Qt Test has recorded it by then and the row
    // fails.
    QTest::addColumn<Check>("check");

    QTest::newRow("user without resources_num reads 0")
        << "api/v2/user/list" << QByteArray("{\"users\":[{\"user_id\":\"7\"}]}")
        << Check([](Rig &r) {
               QList<FaceUserInfo> users;
               QCOMPARE(r.http.getUsers(r.key, users), 0);
               QCOMPARE(users.size(), 1);
               QCOMPARE(users[0].resourcesNum, 0);
               QCOMPARE(users[0].nickname, QString());
               QCOMPARE(users[0].addTime.toMSecsSinceEpoch(), qint64(0));
           });
    // A missing pic_num can be told from a count of 0, while a missing person_num cannot. Code
    // that reads picNum has to expect -1.
    QTest::newRow("group without pic_num keeps -1, person_num reads 0")
        << "api/v2/group/list" << QByteArray("{\"groups\":[{\"group_id\":\"1\"}]}")
        << Check([](Rig &r) {
               QList<FaceGroupInfo> groups;
               QCOMPARE(r.http.getGroups(r.key, QString(), groups, QString()), 1);
               QCOMPARE(groups[0].picNum, -1);
               QCOMPARE(groups[0].personNum, 0);
               QCOMPARE(groups[0].threshold, 0);
               QCOMPARE(groups[0].open, false);
               QCOMPARE(groups[0].tag, QString());
           });
    // The list starts with one entry to show that the call replaces its contents. The 0 returned
    // here is the number of groups, not a success code.
    QTest::newRow("no groups array gives no groups")
        << "api/v2/group/list" << QByteArray("{}") << Check([](Rig &r) {
               QList<FaceGroupInfo> groups;
               groups.append(FaceGroupInfo());
               QCOMPARE(r.http.getGroups(r.key, QString(), groups, QString()), 0);
               QVERIFY(groups.isEmpty());
           });
    // The fields are read from the top level of the reply, so those inside the sub-object are not
    // found. The exchange still counts as a success, and the id 101 that the caller put in is
    // overwritten with an empty text.
    QTest::newRow("person wrapped in a sub-object reads empty")
        << "api/v2/person/get_info"
        << QByteArray("{\"person\":{\"person_id\":\"101\",\"age\":34}}") << Check([](Rig &r) {
               FacePersonInfo person;
               person.personId = QStringLiteral("101");
               QCOMPARE(r.http.getPersonInfo(r.key, person), 0);
               QCOMPARE(person.personId, QString());
               QCOMPARE(person.age, 0);
               QCOMPARE(person.threshold, 0);
           });
    QTest::newRow("face info without a face reads empty")
        << "api/v2/face/get_info" << QByteArray("{}") << Check([](Rig &r) {
               FaceImageInfo face;
               face.faceId = QStringLiteral("1001");
               QCOMPARE(r.http.getFaceInfo(r.key, face), 0);
               QCOMPARE(face.faceId, QString());
               QCOMPARE(face.positionX, 0);
           });
    // The 0 differs from a refusal: with success true the result is the number of channels, and a
    // refused check gives a negative number.
    QTest::newRow("device check without channel_num reads 0")
        << "api/v2/device/check" << QByteArray("{\"success\":true}") << Check([](Rig &r) {
               QCOMPARE(r.http.testDevice(r.key, QStringLiteral("10.0.0.5"), 80,
                                          QStringLiteral("admin"), text(kCameraPassword),
                                          QStringLiteral("onvif")),
                        0);
           });
    QTest::newRow("device without its keys")
        << "api/v2/device/list" << QByteArray("{\"devices\":[{}]}") << Check([](Rig &r) {
               QList<AnalyzeDeviceInfo> devices;
               QCOMPARE(r.http.getDevices(r.key, devices), 0);
               QCOMPARE(devices.size(), 1);
               QCOMPARE(devices[0].port, 0);
               QCOMPARE(devices[0].channelNo, 0);
               QCOMPARE(devices[0].stream, QString());
           });
    QTest::newRow("delete without deleted reads 0")
        << "api/v2/device/delete" << QByteArray("{\"success\":true}")
        << Check([](Rig &r) { QCOMPARE(r.http.deleteDevice(r.key, QStringLiteral("4")), 0); });
    // The variables start at 9, so reading 0 proves that the call wrote them.
    QTest::newRow("resource without its counts reads 0")
        << "api/v2/device/resource" << QByteArray("{}") << Check([](Rig &r) {
               int total = 9, used = 9, unused = 9;
               QCOMPARE(r.http.getResource(r.key, total, used, unused), 0);
               QCOMPARE(total, 0);
               QCOMPARE(used, 0);
               QCOMPARE(unused, 0);
           });
    // The result is reset even when the reply has no recognition object, so the person of an
    // earlier call does not linger. The bytes "jpg" are no picture, which does not matter because
    // the reply is canned.
    QTest::newRow("recognition without its object reads empty")
        << "api/v2/recognition/detect_identify" << QByteArray("{}") << Check([](Rig &r) {
               RecognizeResult result;
               result.personId = QStringLiteral("old");
               QCOMPARE(r.http.recognize(r.key, result, QByteArray("jpg"), QStringLiteral("1"),
                                         QString(), 80),
                        0);
               QCOMPARE(result.personId, QString());
               QCOMPARE(result.confidence, 0.0);
               QCOMPARE(result.same, false);
           });
    QTest::newRow("compare count without count reads 0")
        << "api/v2/log/compare_count" << QByteArray("{}") << Check([](Rig &r) {
               QCOMPARE(r.http.getCompareCount(r.key, QDateTime(), QDateTime()), 0);
           });
    // Without a picture path the url stays empty; the server's address is not put in its place.
    // compareLogsMatchTheServer shows the other case, where the url is that address followed by
    // the path.
    QTest::newRow("compare log entry without its keys")
        << "api/v2/log/compare" << QByteArray("{\"compareLogs\":[{}]}") << Check([](Rig &r) {
               QList<CompareLogInfo> logs;
               QCOMPARE(r.http.getCompareLog(r.key, logs, 1, 10, QDateTime(), QDateTime(),
                                             QString(), QString()),
                        0);
               QCOMPARE(logs.size(), 1);
               QCOMPARE(logs[0].score, 0.0);
               QCOMPARE(logs[0].compareTime.toMSecsSinceEpoch(), qint64(0));
               QCOMPARE(logs[0].url, QString());
           });
}

void FaceHttpFacesimTest::missingKeysReadAsDefaults()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(Check, check);
    Rig rig;
    QVERIFY(rig.start());
    rig.can(path, jsonBody(body));
    check(rig);
    // Confirms that the check asked for the path whose reply was replaced. value(0) gives a
    // default entry when the log is empty, so a request that was not sent fails the comparison
    // instead of reading past the list.
    QCOMPARE(rig.log().value(0).path, path);
}

void FaceHttpFacesimTest::logHoldsNoSecrets()
{
    // Created before the Rig, so that what the login in start() writes to the log is captured as
    // well.
    LogCapture capture;
    Rig rig;
    QVERIFY(rig.start());
    // Exchanges that carry every secret, a refused login and a server error among them.
    QVERIFY(rig.http.login(QStringLiteral("guard desk"), QStringLiteral("wrong a+b c")).isEmpty());
    QCOMPARE(rig.http.testDevice(rig.key, QStringLiteral("10.0.0.5"), 80, QStringLiteral("admin"),
                                 text(kCameraPassword), QStringLiteral("onvif")),
             4);
    AnalyzeDeviceInfo device = unsetDevice(QStringLiteral("3"));
    device.password = text(kCameraPassword);
    QCOMPARE(rig.http.modifyDevice(rig.key, device), 0);
    // The server refuses the unknown device, and its message "no such device" has to appear in the
    // log further down.
    QCOMPARE(rig.http.modifyDevice(rig.key, unsetDevice(QStringLiteral("99"))), -1);
    RecognizeResult result;
    QCOMPARE(rig.http.recognize(rig.key, result,
                                facePicture(11),
                                QStringLiteral("1"), QString(), 80),
             0);
    QList<FaceUserInfo> users;
    QCOMPARE(rig.http.getUsers(rig.key, users), 0);
    // The login that failed, the device check, the two changes, the recognition and the user list
    // make 6 requests. All of them reached the server, so the log covers each of those exchanges.
    QCOMPARE(rig.log().size(), 6);

    const QString all = LogCapture::lines().join(QLatin1Char('\n'));
    // These two lines show that the capture works and that the client did write about its
    // exchanges. Without them an empty log would pass the search for secrets.
    QVERIFY(all.contains(QLatin1String("HttpProcess::sendMsg")));
    QVERIFY(all.contains(QLatin1String("no such device")));
    // Each secret is looked for as it is and as it appears in a URL. For kPassword the second form
    // is a%2Bb%20c%26d%3D%25%2F%C3%A9, which a search for the plain text would miss.
    for (const char *secret : {kPassword, kApiKey, kApiSecret, kCameraPassword, "wrong a+b c"}) {
        const QString plain = text(secret);
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(plain));
        QVERIFY2(!all.contains(plain), secret);
        QVERIFY2(!all.contains(encoded), secret);
    }
}

void FaceHttpFacesimTest::usersMatchTheServer()
{
    Rig rig;
    QVERIFY(rig.start());
    QList<FaceUserInfo> users;
    QCOMPARE(rig.http.getUsers(rig.key, users), 0);
    const facesim::FaceStore store = rig.store();
    // Comes before the loop because the loop uses one index for both lists. The users must also
    // arrive in the order in which the server holds them.
    QCOMPARE(users.size(), store.users.size());
    for (int i = 0; i < users.size(); ++i) {
        const facesim::FaceUser &expected = store.users[i];
        QCOMPARE(users[i].userId, expected.userId);
        QCOMPARE(users[i].nickname, expected.nickname);
        QCOMPARE(users[i].role, expected.role);
        QCOMPARE(users[i].addTime.toMSecsSinceEpoch(), expected.addTime);
        QCOMPARE(users[i].resourcesNum, expected.resourcesNum);
    }
    // The login's own entry carries its credentials.
    QCOMPARE(users[0].apiKey, text(kApiKey));
    QCOMPARE(users[0].apiSecret, text(kApiSecret));
    // The second user has an add_time of 0 in kConfig. It reads as the start of 1970 in UTC, given
    // in local time, and not as an invalid date.
    QCOMPARE(users[1].addTime, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC).toLocalTime());
}

void FaceHttpFacesimTest::groupsMatchTheServer_data()
{
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("groupIds");
    // The ids are in the order of the reply, since the test compares group by group at the same
    // index.
    QTest::newRow("all") << QString() << QString() << QStringList{"1", "2"};
    QTest::newRow("by group") << "group_id" << "2" << QStringList{"2"};
    QTest::newRow("of a person") << "person_id" << "103" << QStringList{"1", "2"};
    QTest::newRow("of a device") << "device_id" << "3" << QStringList{"1"};
}

void FaceHttpFacesimTest::groupsMatchTheServer()
{
    QFETCH(QString, keyName);
    QFETCH(QString, value);
    QFETCH(QStringList, groupIds);
    Rig rig;
    QVERIFY(rig.start());
    QList<FaceGroupInfo> groups;
    // Besides the number of groups, this makes sure that the reply has as many entries as the row
    // lists, so groupIds[i] below stays in range.
    QCOMPARE(rig.http.getGroups(rig.key, value, groups, keyName), groupIds.size());
    facesim::FaceStore store = rig.store();
    for (int i = 0; i < groups.size(); ++i) {
        const facesim::FaceGroup *expected = store.group(groupIds[i]);
        QVERIFY(expected);
        QCOMPARE(groups[i].groupId, expected->groupId);
        QCOMPARE(groups[i].groupName, expected->groupName);
        QCOMPARE(groups[i].tag, expected->tag);
        QCOMPARE(groups[i].userId, expected->userId);
        QCOMPARE(groups[i].nickname, expected->nickname);
        QCOMPARE(groups[i].open, expected->open);
        QCOMPARE(groups[i].threshold, expected->threshold);
        // The counts are not in kConfig but follow from its persons. Group 1 has the persons 101,
        // 102 and 103 with 4 faces, and group 2 has person 103 with 2.
        QCOMPARE(groups[i].personNum, store.personCount(expected->groupId));
        QCOMPARE(groups[i].picNum, store.faceCount(expected->groupId));
        QCOMPARE(groups[i].addTime.toMSecsSinceEpoch(), expected->addTime);
    }
}

void FaceHttpFacesimTest::personsAndFacesMatchTheServer()
{
    Rig rig;
    QVERIFY(rig.start());
    facesim::FaceStore store = rig.store();
    // Compares field by field because the two types differ. Times are compared in milliseconds
    // since 1970, so the local zone of the client's value plays no part.
    const auto samePerson = [](const FacePersonInfo &got, const facesim::FacePerson &expected) {
        return got.personId == expected.personId && got.personName == expected.personName
            && got.gender == expected.gender && got.age == expected.age
            && got.race == expected.race && got.birthday == expected.birthday
            && got.idCard == expected.idCard && got.address == expected.address
            && got.tag == expected.tag && got.remark == expected.remark
            && got.addTime.toMSecsSinceEpoch() == expected.addTime
            && got.userId == expected.userId && got.threshold == expected.threshold;
    };
    // The port differs from run to run, so the expected picture addresses are put together here.
    // The client has to deliver complete addresses, not bare paths.
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(rig.port);
    const auto sameFace = [&](const FaceImageInfo &got, const facesim::FaceImage &expected) {
        return got.faceId == expected.faceId && got.imageId == expected.imageId
            && got.personId == expected.personId && got.tag == expected.tag
            && got.positionX == expected.x && got.positionY == expected.y
            && got.positionW == expected.w && got.positionH == expected.h
            && got.userId == expected.userId
            && got.addTime.toMSecsSinceEpoch() == expected.addTime
            && got.url == base + facesim::FaceStore::facePicturePath(expected.faceId);
    };

    QList<FacePersonInfo> persons;
    QCOMPARE(rig.http.getPersons(rig.key, persons), 0);
    QCOMPARE(persons.size(), store.persons.size());
    for (int i = 0; i < persons.size(); ++i)
        QVERIFY2(samePerson(persons[i], store.persons[i]), qPrintable(persons[i].personId));

    FacePersonInfo person;
    person.personId = QStringLiteral("101");
    QCOMPARE(rig.http.getPersonInfo(rig.key, person), 0);
    QVERIFY(samePerson(person, *store.person(QStringLiteral("101"))));

    FaceImageInfo face;
    face.faceId = QStringLiteral("1001");
    QCOMPARE(rig.http.getFaceInfo(rig.key, face), 0);
    QVERIFY(sameFace(face, *store.face(QStringLiteral("1001"))));

    // The faces of a person in the order the server lists them.
    QList<FaceImagePtr> faces;
    QCOMPARE(rig.http.getPersonFaces(rig.key, QStringLiteral("103"), faces), 0);
    QCOMPARE(faces.size(), 2);
    QVERIFY(sameFace(*faces[0], *store.face(QStringLiteral("1003"))));
    QVERIFY(sameFace(*faces[1], *store.face(QStringLiteral("1004"))));

    // An unknown person is an error the caller's record survives.
    FacePersonInfo unknown;
    unknown.personId = QStringLiteral("999");
    // A marker: a reply that was accepted without an age would set it to 0, as
    // missingKeysReadAsDefaults shows, while a refused one has to leave the 5.
    unknown.age = 5;
    QCOMPARE(rig.http.getPersonInfo(rig.key, unknown), -1);
    QCOMPARE(unknown.age, 5);
}

// Follows one device through its life: check, add, change, group, analysis and delete. The steps
// build on each other through id, so their order matters.
void FaceHttpFacesimTest::devicesMatchTheServer()
{
    Rig rig;
    QVERIFY(rig.start());
    // Covers the fields that the client's record has. The groups and the analysing state are not
    // among them and are checked on the server's store further down.
    const auto sameDevice = [](const AnalyzeDeviceInfo &got,
                               const facesim::AnalysisDevice &expected) {
        return got.deviceId == expected.deviceId && got.devName == expected.devName
            && got.address == expected.address && got.port == expected.port
            && got.stream == expected.stream && got.nickname == expected.nickname
            && got.username == expected.username && got.password == expected.password
            && got.protocol == expected.protocol && got.type == expected.type
            && got.vendor == expected.vendor && got.mac == expected.mac
            && got.channelNo == expected.channelNo
            && got.addTime.toMSecsSinceEpoch() == expected.addTime
            && got.remark == expected.remark && got.userId == expected.userId;
    };
    // Fetches the list anew and compares it with the server's state at that moment, so it can be
    // repeated after a change. It returns a bool because QCOMPARE cannot be used in a lambda that
    // returns a value.
    const auto listMatches = [&] {
        QList<AnalyzeDeviceInfo> devices;
        if (rig.http.getDevices(rig.key, devices) != 0)
            return false;
        const facesim::FaceStore store = rig.store();
        if (devices.size() != store.devices.size())
            return false;
        for (int i = 0; i < devices.size(); ++i)
            if (!sameDevice(devices[i], store.devices[i]))
                return false;
        return true;
    };
    QVERIFY(listMatches());

    QCOMPARE(rig.http.testDevice(rig.key, QStringLiteral("10.0.0.5"), 80, QStringLiteral("admin"),
                                 text(kCameraPassword), QStringLiteral("onvif")),
             4);
    const QString id = rig.http.addDevice(rig.key, QStringLiteral("10.0.0.5"), 8000,
                                          QStringLiteral("admin"), text(kCameraPassword),
                                          QStringLiteral("3"), QStringLiteral("tq"), 3, 1);
    QVERIFY(!id.isEmpty());
    // Copies the device out of the temporary store in the same statement; a pointer kept beyond it
    // would dangle.
    facesim::AnalysisDevice added = *rig.store().device(id);
    QCOMPARE(added.address, QStringLiteral("10.0.0.5"));
    QCOMPARE(added.port, 8000);
    QCOMPARE(added.password, text(kCameraPassword));
    QCOMPARE(added.devName, QStringLiteral("3"));
    QCOMPARE(added.protocol, QStringLiteral("tq"));
    QCOMPARE(added.channelNo, 3);
    QCOMPARE(added.stream, QStringLiteral("1"));
    QVERIFY(listMatches());

    // A change with nothing set leaves the device as it was; a full one takes every field.
    const facesim::AnalysisDevice before = *rig.store().device(QStringLiteral("3"));
    QCOMPARE(rig.http.modifyDevice(rig.key, unsetDevice(QStringLiteral("3"))), 0);
    // Looks device 3 up by its id in a fresh list. If the request fails or the device is missing,
    // d stays at its initial values and the comparison fails.
    QVERIFY(sameDevice([&] {
        AnalyzeDeviceInfo d;
        QList<AnalyzeDeviceInfo> devices;
        rig.http.getDevices(rig.key, devices);
        for (const AnalyzeDeviceInfo &device : devices)
            if (device.deviceId == QLatin1String("3"))
                d = device;
        return d;
    }(), before));
    AnalyzeDeviceInfo change = unsetDevice(QStringLiteral("3"));
    change.devName = text("Gate A&B/\xc3\xa9");
    change.port = 554;
    // The device had channel 2. Zero has to arrive as a real value and not be taken for unset.
    change.channelNo = 0;
    change.remark = QStringLiteral("50% off");
    QCOMPARE(rig.http.modifyDevice(rig.key, change), 0);
    const facesim::AnalysisDevice changed = *rig.store().device(QStringLiteral("3"));
    QCOMPARE(changed.devName, change.devName);
    QCOMPARE(changed.port, 554);
    QCOMPARE(changed.channelNo, 0);
    QCOMPARE(changed.remark, change.remark);
    // The address was not set in the change, so it must be the old one.
    QCOMPARE(changed.address, before.address);
    QVERIFY(listMatches());

    QCOMPARE(rig.http.setDeviceGroup(rig.key, id, QStringLiteral("2"), false), 0);
    // Asks the server and not the client: the new device was in no group, so the list holds just
    // the one added.
    QCOMPARE(rig.store().device(id)->groups, QStringList{"2"});
    QList<FaceGroupInfo> groups;
    QCOMPARE(rig.http.getGroups(rig.key, id, groups, QStringLiteral("device_id")), 1);
    QCOMPARE(groups[0].groupId, QStringLiteral("2"));
    QCOMPARE(rig.http.setDeviceGroup(rig.key, id, QStringLiteral("2"), true), 0);
    QVERIFY(rig.store().device(id)->groups.isEmpty());

    // Analysis start and stop move the server's resource counts.
    int total = -1, used = -1, unused = -1;
    QCOMPARE(rig.http.getResource(rig.key, total, used, unused), 0);
    // Device 3 is analysing from the start, which gives 1 used and 3 unused of 4. Starting the new
    // device moves this to 2 and 2.
    QCOMPARE(total, 4);
    QCOMPARE(used, 1);
    QCOMPARE(unused, 3);
    QCOMPARE(rig.http.videoAnalyze(rig.key, id, true), 0);
    QVERIFY(rig.store().device(id)->analysing);
    QCOMPARE(rig.http.getResource(rig.key, total, used, unused), 0);
    QCOMPARE(used, 2);
    QCOMPARE(unused, 2);
    QCOMPARE(rig.http.videoAnalyze(rig.key, id, false), 0);
    QVERIFY(!rig.store().device(id)->analysing);

    QCOMPARE(rig.http.deleteDevice(rig.key, id), 1);
    QVERIFY(!rig.store().device(id));
    // A second delete of the same id is an error and gives -1, not a count of 0.
    QCOMPARE(rig.http.deleteDevice(rig.key, id), -1);
    QVERIFY(listMatches());
}

void FaceHttpFacesimTest::recognitionMatchesTheServer()
{
    Rig rig;
    QVERIFY(rig.start());
    facesim::FaceStore store = rig.store();

    // A picture of a registered face is that face's person.
    RecognizeResult result;
    // Sends the very bytes that the server holds for face 1002, so the match is complete: a
    // confidence of 100 against a threshold of 80 makes same true.
    QCOMPARE(rig.http.recognize(rig.key, result, store.face(QStringLiteral("1002"))->jpeg,
                                QStringLiteral("1"), QStringLiteral("3"), 80),
             0);
    QCOMPARE(result.personId, QStringLiteral("102"));
    QCOMPARE(result.personName, QStringLiteral("Bruno"));
    QCOMPARE(result.faceId, QStringLiteral("1002"));
    QCOMPARE(result.confidence, 100.0);
    QVERIFY(result.same);
    QVERIFY(!result.recognitionId.isEmpty());

    // The answer the server was told to give, below the threshold sent.
    rig.server.call([](FaceServer &s) {
        // The picture sent next is still that of person 102, so an answer naming 103 can come only
        // from this setting.
        s.setRecognitionAnswer(QStringLiteral("2"), QStringLiteral("103"), 72.5);
    });
    QCOMPARE(rig.http.recognize(rig.key, result, store.face(QStringLiteral("1002"))->jpeg,
                                QStringLiteral("2"), QString(), 90),
             0);
    QCOMPARE(result.personId, QStringLiteral("103"));
    QCOMPARE(result.faceId, QStringLiteral("1003"));
    QCOMPARE(result.confidence, 72.5);
    // Person and face are filled in although the confidence of 72.5 is below the threshold of 90.
    // A caller has to look at same before it relies on personId.
    QVERIFY(!result.same);

    // Bytes that are not a picture: the server's error fails the exchange.
    const RecognizeResult kept = result;
    QCOMPARE(rig.http.recognize(rig.key, result, QByteArray("not a picture"), QStringLiteral("1"),
                                QString(), 80),
             -1);
    QCOMPARE(result.recognitionId, kept.recognitionId);
}

void FaceHttpFacesimTest::compareLogsMatchTheServer()
{
    Rig rig;
    QVERIFY(rig.start());
    const facesim::FaceStore store = rig.store();
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(rig.port);
    // The server's entries of the login's user, newest first.
    QList<facesim::CompareLogEntry> own;
    // The store lists the entries from oldest to newest; prepending turns them round to match the
    // order of the client's list. The entry of user 8 is left out.
    for (const facesim::CompareLogEntry &entry : store.compareLogs)
        if (entry.userId == QLatin1String("7"))
            own.prepend(entry);
    QCOMPARE(own.size(), 4);

    QCOMPARE(rig.http.getCompareCount(rig.key, QDateTime(), QDateTime()), 4);
    // Two entries fall on this day, but the one of 09:00 belongs to user 8, which leaves 1.
    QCOMPARE(rig.http.getCompareCount(rig.key, utc("2026-01-02 00:00:00"),
                                      utc("2026-01-02 23:59:59")),
             1);

    QList<CompareLogInfo> logs;
    QCOMPARE(rig.http.getCompareLog(rig.key, logs, 1, 3, QDateTime(), QDateTime(), QString(),
                                    QString()),
             0);
    // The first page of 3 out of 4 entries. They are the newest ones, so logs[i] and own[i] are
    // the same entry.
    QCOMPARE(logs.size(), 3);
    for (int i = 0; i < logs.size(); ++i) {
        const facesim::CompareLogEntry &expected = own[i];
        QCOMPARE(logs[i].score, expected.score);
        QCOMPARE(logs[i].url, base + expected.picturePath);
        QCOMPARE(logs[i].nickname, expected.nickname);
        QCOMPARE(logs[i].compareTime.toMSecsSinceEpoch(), expected.compareTime);
        QCOMPARE(logs[i].devName, expected.devName);
        QCOMPARE(logs[i].groupName, expected.groupName);
        QCOMPARE(logs[i].personName, expected.personName);
        QCOMPARE(logs[i].faceId, expected.faceId);
        QCOMPARE(logs[i].personId, expected.personId);
        QCOMPARE(logs[i].groupId, expected.groupId);
        QCOMPARE(logs[i].deviceId, expected.deviceId);
        QCOMPARE(logs[i].userId, expected.userId);
    }
    // The fourth entry in kConfig, 1767340800000 ms, is 08:00 UTC on 2026-01-02. It comes first
    // because the later one belongs to the other user.
    QCOMPARE(logs[0].compareTime, utc("2026-01-02 08:00:00"));

    // Filters by person and by group.
    QCOMPARE(rig.http.getCompareLog(rig.key, logs, 1, 10, QDateTime(), QDateTime(),
                                    QStringLiteral("101"), QString()),
             0);
    // Person 101 has two entries. The list held 3 before the call, so this also shows that its
    // contents are replaced and not added to.
    QCOMPARE(logs.size(), 2);
    QCOMPARE(rig.http.getCompareLog(rig.key, logs, 1, 10, QDateTime(), QDateTime(), QString(),
                                    QStringLiteral("2")),
             0);
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs[0].faceId, QStringLiteral("1003"));
}

// The picture URLs the server hands out fetch the pictures it holds; an error page leaves the
// file that was there.
void FaceHttpFacesimTest::picturesComeFromTheServer()
{
    Rig rig;
    QVERIFY(rig.start());
    const facesim::FaceStore store = rig.store();
    // The folder lies under the current directory and is removed with its files when the object is
    // destroyed.
    QTemporaryDir pictures(QDir::current().absoluteFilePath(QStringLiteral("pictures-XXXXXX")));
    QVERIFY(pictures.isValid());
    const QString folder = pictures.path();
    QList<QPair<QString, bool>> finished;
    // The queued connection delivers the signal through the event loop of the test's thread,
    // whichever thread emits it, so finished is changed in that thread alone. The QTRY_ macros
    // below run the event loop, and without that no entry would arrive.
    connect(&rig.http, &HttpProcess::downloadFinished, this,
            [&](const QString &path, bool written) { finished.append({path, written}); },
            Qt::QueuedConnection);
    // An empty result also stands for a file that cannot be opened, so a missing picture differs
    // from the expected bytes.
    const auto content = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    FaceImageInfo face;
    face.faceId = QStringLiteral("1003");
    QCOMPARE(rig.http.getFaceInfo(rig.key, face), 0);
    const QString facePath = folder + QStringLiteral("/1003.jpg");
    // The 0 says only that the download was taken on. How it ended arrives later through
    // downloadFinished: the last download of this test also returns 0 and then reports false.
    QCOMPARE(rig.http.downloadFile(rig.key, face.url, facePath, folder), 0);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0], qMakePair(facePath, true));
    QCOMPARE(content(facePath), store.face(QStringLiteral("1003"))->jpeg);

    QList<CompareLogInfo> logs;
    QCOMPARE(rig.http.getCompareLog(rig.key, logs, 1, 1, QDateTime(), QDateTime(), QString(),
                                    QString()),
             0);
    QCOMPARE(logs.size(), 1);
    const QString capturePath = folder + QStringLiteral("/1_0.jpg");
    QCOMPARE(rig.http.downloadFile(rig.key, logs[0].url, capturePath, folder), 0);
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(finished[1], qMakePair(capturePath, true));
    // The captures are keyed by the file name without its ending. The last part of the address is
    // taken and its last four characters, the length of ".jpg", are cut off.
    QString captureId = logs[0].url.section(QLatin1Char('/'), -1);
    captureId.chop(4);
    QCOMPARE(content(capturePath), store.captures.value(captureId));

    // A picture the server does not hold: its error page never replaces the file.
    QCOMPARE(rig.http.downloadFile(rig.key, face.url + QStringLiteral("x"), facePath, folder), 0);
    QTRY_COMPARE(finished.size(), 3);
    // The path is the one asked for even when the download failed; the flag is what tells the two
    // cases apart.
    QCOMPARE(finished[2], qMakePair(facePath, false));
    // The log gives the path without a leading slash. Together with the 404 it shows that the
    // request did reach the server and was answered with an error page.
    QCOMPARE(rig.log().last().path, QStringLiteral("pictures/1003.jpgx"));
    QCOMPARE(rig.log().last().status, 404);
    // The target already held the picture of the first download, and it has to be unchanged byte
    // for byte.
    QCOMPARE(content(facePath), store.face(QStringLiteral("1003"))->jpeg);
}

// Provides main() and the application object whose event loop the queued signals and the QTRY_
// macros need. The .moc file is included afterwards because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(FaceHttpFacesimTest)
#include "tst_FaceHttpFacesim.moc"
