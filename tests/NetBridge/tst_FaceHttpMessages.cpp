// Every operation of the face-server client against the fake server: the exact request it
// sends and what it reads from the reply.

#include "FaceHttpTestSupport.h"

#include <QtTest>

#include <functional>

using namespace netbridge;

using Operation = std::function<int(HttpProcess &, const FaceLoginKey &)>;
// Qt Test stores the cells of a data table as meta-type values, so the std::function alias has to
// be declared to QMetaType before addColumn and QFETCH can carry a lambda from a row to its test.
Q_DECLARE_METATYPE(Operation)

namespace {

// Gives a record in which only the id is set and the other fields keep their constructor defaults.
// The modifyDevice rows rely on those defaults meaning "not set", so a changed default in
// AnalyzeDeviceInfo shows up there as an extra query parameter.
AnalyzeDeviceInfo unsetDevice(const QString &deviceId)
{
    AnalyzeDeviceInfo device;
    device.deviceId = deviceId;
    return device;
}

// Turns a UTC clock reading into the same moment expressed in local time. The rows pass such local
// times in and expect UTC text in the query, so the client has to convert. On a machine at UTC+8,
// "2026-01-02T03:04:05" becomes 11:04:05 local and must still be sent as 03:04:05. On a machine
// set to UTC the conversion changes nothing, so a client that skipped it would pass there.
QDateTime utc(const char *text)
{
    QDateTime time = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    // The text has no zone, so fromString reads it as local time. setTimeSpec relabels the same
    // clock reading as UTC without shifting it, and must come before toLocalTime, which would
    // otherwise have nothing to convert.
    time.setTimeSpec(Qt::UTC);
    return time.toLocalTime();
}

} // namespace

// Qt Test runs each slot that has a _data partner once per row of that table. Each run builds its
// own fake server and client, so logins and queued replies do not leak between rows. The usual
// order is to log in, queue the reply, run the operation, and then look at the result or the
// recorded request.
class FaceHttpMessagesTest : public QObject
{
    Q_OBJECT

private slots:
    void requestForm_data();
    void requestForm();
    void loginSendsOnlyCredentials();
    void loginFailures_data();
    void loginFailures();
    void sameUserIdReplacesLogin();
    void replyDefaults_data();
    void replyDefaults();
    void failuresLeaveResults_data();
    void failuresLeaveResults();
    void listsKeepReplyOrder();
};

// Each row pairs one client call with a canned reply, the exact request expected and the int the
// call returns. Targets are compared as raw bytes, so the query parameters must stand in the order
// the client sends them, which in these rows is ascending by name: address, api_key, api_secret,
// channel_no and so on. A new row has to follow that order too.
void FaceHttpMessagesTest::requestForm_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("result");

    // Must match the credentials that logIn hands out when it is called without a key and secret
    // of its own.
    const QByteArray auth = "api_key=KEY123&api_secret=SECRET456";
    // Binding a device to a group and starting or stopping analysis need an explicit success flag
    // in the reply. An empty object, which is enough for the list calls, would make them fail.
    const QByteArray ok = "{\"success\":true}";

    // A reply without a user list is not an error. The call returns 0 as its status, not as a
    // count; a table row further down gets 0 back with one user read.
    QTest::newRow("user list") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        QList<FaceUserInfo> users;
        return h.getUsers(k, users);
    }) << QByteArray("{}") << QByteArray("GET") << "/api/v2/user/list?" + auth << 0;
    // Unlike getUsers, getGroups returns how many groups it read, so two empty objects give 2. Its
    // last argument selects the endpoint and is also the name of the parameter that carries the
    // id.
    QTest::newRow("groups of a device")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               QList<FaceGroupInfo> groups;
               return h.getGroups(k, QStringLiteral("d1"), groups, QStringLiteral("device_id"));
           })
        << QByteArray("{\"groups\":[{},{}]}") << QByteArray("GET")
        << "/api/v2/device/group_list?" + auth + "&device_id=d1" << 2;
    QTest::newRow("one group") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        QList<FaceGroupInfo> groups;
        return h.getGroups(k, QStringLiteral("g1"), groups, QStringLiteral("group_id"));
    }) << QByteArray("{\"groups\":[{}]}") << QByteArray("GET")
       << "/api/v2/group/get_info?" + auth + "&group_id=g1" << 1;
    QTest::newRow("groups of a person") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        QList<FaceGroupInfo> groups;
        return h.getGroups(k, QStringLiteral("p1"), groups, QStringLiteral("person_id"));
    }) << QByteArray("{}") << QByteArray("GET")
       << "/api/v2/person/groups?" + auth + "&person_id=p1" << 0;
    // With an empty kind the client asks for the whole list, and the id passed in must not reach
    // the query.
    QTest::newRow("all groups") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        QList<FaceGroupInfo> groups;
        return h.getGroups(k, QStringLiteral("ignored"), groups, QString());
    }) << QByteArray("{\"groups\":[]}") << QByteArray("GET") << "/api/v2/group/list?" + auth
       << 0;
    QTest::newRow("person list") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        QList<FacePersonInfo> persons;
        return h.getPersons(k, persons);
    }) << QByteArray("{}") << QByteArray("GET") << "/api/v2/person/list?" + auth << 0;
    // The record is both input and output: the client takes the id to ask for from it and then
    // fills the same record from the reply.
    QTest::newRow("person by id") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        FacePersonInfo person;
        person.personId = QStringLiteral("p1");
        return h.getPersonInfo(k, person);
    }) << QByteArray("{}") << QByteArray("GET")
       << "/api/v2/person/get_info?" + auth + "&person_id=p1" << 0;
    QTest::newRow("face by id") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        FaceImageInfo face;
        face.faceId = QStringLiteral("f1");
        return h.getFaceInfo(k, face);
    }) << QByteArray("{}") << QByteArray("GET")
       << "/api/v2/face/get_info?" + auth + "&face_id=f1" << 0;
    // The id contains characters that have a meaning in a URL. Unencoded, the & would start a
    // second api_key parameter and the # would end the query. Encoded, & becomes %26, = becomes
    // %3D, # becomes %23, / becomes %2F and the space becomes %20, while the dots stay as they
    // are.
    QTest::newRow("a hostile face id stays one encoded value")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               FaceImageInfo face;
               face.faceId = QStringLiteral("f1&api_key=evil#/../x y");
               return h.getFaceInfo(k, face);
           })
        << QByteArray("{}") << QByteArray("GET")
        << "/api/v2/face/get_info?" + auth + "&face_id=f1%26api_key%3Devil%23%2F..%2Fx%20y" << 0;
    QTest::newRow("faces of a person") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        QList<FaceImagePtr> faces;
        return h.getPersonFaces(k, QStringLiteral("p1"), faces);
    }) << QByteArray("{}") << QByteArray("GET")
       << "/api/v2/person/faces?" + auth + "&person_id=p1" << 0;
    QTest::newRow("device list") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        QList<AnalyzeDeviceInfo> devices;
        return h.getDevices(k, devices);
    }) << QByteArray("{}") << QByteArray("GET") << "/api/v2/device/list?" + auth << 0;
    // On success the result is the channel_num of the reply, here 4, so a return value above 0 is
    // a count and not an error code.
    QTest::newRow("camera check") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        return h.testDevice(k, QStringLiteral("10.0.0.5"), 554, QStringLiteral("admin"),
                            QStringLiteral("cam"), QStringLiteral("onvif"));
    }) << QByteArray("{\"success\":true,\"channel_num\":4,\"mac\":\"aa\"}") << QByteArray("GET")
       << "/api/v2/device/check?address=10.0.0.5&" + auth
            + "&password=cam&port=554&protocol=onvif&username=admin"
       << 4;
    // addDevice returns the new id as text, so the lambda maps the expected id to 0 and anything
    // else to -1 to fit the int column. The two trailing numbers differ, 2 for channel_no and 1
    // for stream, so swapping them would change the target.
    QTest::newRow("add device") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        const QString id = h.addDevice(k, QStringLiteral("10.0.0.5"), 554,
                                       QStringLiteral("admin"), QStringLiteral("cam"),
                                       QStringLiteral("2"), QStringLiteral("tq"), 2, 1);
        return id == QLatin1String("dev-9") ? 0 : -1;
    }) << QByteArray("{\"success\":true,\"device_id\":\"dev-9\"}") << QByteArray("GET")
       << "/api/v2/device/add?address=10.0.0.5&" + auth
            + "&channel_no=2&dev_name=2&password=cam&port=554&protocol=tq&stream=1"
              "&username=admin"
       << 0;
    // Unset fields are left out of the query altogether. Sending them as empty values would make a
    // request to change one field look like a request to blank the others.
    QTest::newRow("modify with everything unset sends only the id")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               return h.modifyDevice(k, unsetDevice(QStringLiteral("d1")));
           })
        << QByteArray("{}") << QByteArray("GET")
        << "/api/v2/device/set_info?" + auth + "&device_id=d1" << 0;
    // A channelNo of 0 and a stream of "0" are real values and must be sent. The client therefore
    // has to tell an unset channel from channel 0, and a plain test for zero would drop it.
    QTest::newRow("modify with every field")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               AnalyzeDeviceInfo d = unsetDevice(QStringLiteral("d1"));
               d.devName = QStringLiteral("gate");
               d.protocol = QStringLiteral("onvif");
               d.address = QStringLiteral("10.0.0.6");
               d.username = QStringLiteral("u");
               d.password = QStringLiteral("p");
               d.stream = QStringLiteral("0");
               d.mac = QStringLiteral("m");
               d.remark = QStringLiteral("r");
               d.userId = QStringLiteral("u1");
               d.port = 80;
               d.channelNo = 0;
               return h.modifyDevice(k, d);
           })
        << QByteArray("{}") << QByteArray("GET")
        << "/api/v2/device/set_info?address=10.0.0.6&" + auth
            + "&channel_no=0&dev_name=gate&device_id=d1&mac=m&password=p&port=80"
              "&protocol=onvif&remark=r&stream=0&user_id=u1&username=u"
        << 0;
    // The result is the number of deleted devices, so 0 together with success true is a valid
    // answer and not a failure.
    QTest::newRow("delete device") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        return h.deleteDevice(k, QStringLiteral("d1"));
    }) << QByteArray("{\"success\":true,\"deleted\":0}") << QByteArray("GET")
       << "/api/v2/device/delete?" + auth + "&device_id=d1" << 0;
    // The last argument means removal: false goes to add_group, and true, in the next row, to
    // delete_group. Both send the same parameters, so only the path shows a flag read the wrong
    // way round.
    QTest::newRow("device to group") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        return h.setDeviceGroup(k, QStringLiteral("d1"), QStringLiteral("g1"), false);
    }) << ok << QByteArray("GET") << "/api/v2/device/add_group?" + auth + "&device_id=d1&group_id=g1"
       << 0;
    QTest::newRow("device out of group")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               return h.setDeviceGroup(k, QStringLiteral("d1"), QStringLiteral("g1"), true);
           })
        << ok << QByteArray("GET")
        << "/api/v2/device/delete_group?" + auth + "&device_id=d1&group_id=g1" << 0;
    // Packs the three outputs into one int so that a mix-up changes the result: 8 * 100 + 5 * 10 +
    // 3 = 853, while used and unused swapped would give 835. This works as long as used and unused
    // stay below 10.
    QTest::newRow("resources") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        int total = 0, used = 0, unused = 0;
        return h.getResource(k, total, used, unused) == 0 ? total * 100 + used * 10 + unused
                                                          : -1;
    }) << QByteArray("{\"total\":8,\"used\":5,\"unused\":3}") << QByteArray("GET")
       << "/api/v2/device/resource?" + auth << 853;
    // The flag picks the path, analyze_start for true and analyze_stop for false. The device id is
    // sent the same way in both cases.
    QTest::newRow("analysis start") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        return h.videoAnalyze(k, QStringLiteral("d1"), true);
    }) << ok << QByteArray("GET") << "/api/v2/video/analyze_start?" + auth + "&device_id=d1" << 0;
    QTest::newRow("analysis stop") << Operation([](HttpProcess &h, const FaceLoginKey &k) {
        return h.videoAnalyze(k, QStringLiteral("d1"), false);
    }) << ok << QByteArray("GET") << "/api/v2/video/analyze_stop?" + auth + "&device_id=d1" << 0;
    // The user_id in the query is not an argument of the call; it comes from the login key. Times
    // go out as UTC in the form "2026-01-02 03:04:05", with the space encoded as %20 and each
    // colon as %3A.
    QTest::newRow("compare count with both times")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               return h.getCompareCount(k, utc("2026-01-02T03:04:05"), utc("2026-01-03T00:00:00"));
           })
        << QByteArray("{\"count\":12}") << QByteArray("GET")
        << "/api/v2/log/compare_count?" + auth
            + "&begin_date=2026-01-02%2003%3A04%3A05&end_date=2026-01-03%2000%3A00%3A00"
              "&user_id=u1"
        << 12;
    // The date range is sent only when both ends are given. A lone begin time is dropped without
    // an error, so the count covers more than the caller may expect.
    QTest::newRow("compare count with only a begin time sends no dates")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               return h.getCompareCount(k, utc("2026-01-02T03:04:05"), QDateTime());
           })
        << QByteArray("{\"count\":3}") << QByteArray("GET")
        << "/api/v2/log/compare_count?" + auth + "&user_id=u1" << 3;
    QTest::newRow("compare page with every parameter")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               QList<CompareLogInfo> logs;
               return h.getCompareLog(k, logs, 2, 10, utc("2026-01-02T00:00:00"),
                                      utc("2026-01-02T23:59:59"), QStringLiteral("p1"),
                                      QStringLiteral("g1"));
           })
        << QByteArray("{}") << QByteArray("GET")
        << "/api/v2/log/compare?" + auth
            + "&begin_date=2026-01-02%2000%3A00%3A00&end_date=2026-01-02%2023%3A59%3A59"
              "&group_id=g1&page_now=2&page_size=10&person_id=p1&user_id=u1"
        << 0;
    // Invalid dates and empty person and group ids are left out, while the page numbers and the
    // user of the login still go out.
    QTest::newRow("compare page without person and group")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               QList<CompareLogInfo> logs;
               return h.getCompareLog(k, logs, 1, 20, QDateTime(), QDateTime(), QString(),
                                      QString());
           })
        << QByteArray("{}") << QByteArray("GET")
        << "/api/v2/log/compare?" + auth + "&page_now=1&page_size=20&user_id=u1" << 0;
    // The only POST in this table. The parameters still travel in the query, and an empty device
    // id is sent as "device_id=" here, unlike the empty filters of the compare log. The image
    // bytes are not compared. In the literal, \xd8 ends at the j because j is no hex digit; a
    // letter from a to f in its place would be taken into the escape.
    QTest::newRow("recognition posts with every query parameter")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               RecognizeResult result;
               return h.recognize(k, result, QByteArray("\xff\xd8jpeg"), QStringLiteral("g1"),
                                  QString(), 80);
           })
        << QByteArray("{}") << QByteArray("POST")
        << "/api/v2/recognition/detect_identify?" + auth + "&device_id=&group_id=g1&threshold=80"
        << 0;
}

void FaceHttpMessagesTest::requestForm()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, result);

    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);
    // Stops the row here when the login itself failed, so the fault is not reported as a wrong
    // result of the operation.
    QVERIFY(!key.isEmpty());
    // Queued after the login so that the operation under test, and not the login, receives this
    // reply.
    server.queue(FakeFaceServer::json(reply));
    QCOMPARE(operation(http, key), result);
    const auto requests = server.requests();
    // Exactly one request is expected: the one made by logIn is not in this list, and an operation
    // that sent a second request would fail here. The check also guards the index 0 used below.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, method);
    QCOMPARE(requests[0].target, target);
}

// Calls login directly instead of going through logIn, because here the login request is itself
// the subject. The full target is compared, so an api_key or api_secret added to the login query
// would fail the test.
void FaceHttpMessagesTest::loginSendsOnlyCredentials()
{
    FakeFaceServer server;
    HttpProcess http;
    server.queue(FakeFaceServer::json(
        "{\"user_id\":\"u7\",\"api_key\":\"K\",\"api_secret\":\"S\",\"role\":\"r\"}"));
    http.setServer(QStringLiteral("127.0.0.1"), server.port());
    const FaceLoginKey key = http.login(QStringLiteral("bob"), QStringLiteral("pw"));
    QCOMPARE(key.userId, QStringLiteral("u7"));
    // QCOMPARE needs the same type on both sides, hence the cast. The port in the key comes from
    // the earlier setServer call, not from the reply.
    QCOMPARE(key.port, int(server.port()));
    const auto requests = server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].target, QByteArray("/api/v2/user/login?password=pw&username=bob"));
    // The returned key alone is not enough: the client must also have stored the login under it,
    // since later calls pass only the key and the client adds the credentials.
    QVERIFY(http.hasLogin(key));
}

void FaceHttpMessagesTest::loginFailures_data()
{
    QTest::addColumn<QByteArray>("reply");
    // The reply also carries a usable user_id, so error_code is the only thing that can make the
    // login fail.
    QTest::newRow("error_code with a message") << QByteArray(
        "{\"error_code\":1001,\"sub_error_msg\":\"bad user\",\"user_id\":\"u1\"}");
    // The presence of error_code decides, not its value. A client that tested for a nonzero code
    // would accept this reply.
    QTest::newRow("error_code 0 is still an error")
        << QByteArray("{\"error_code\":0,\"user_id\":\"u1\"}");
    QTest::newRow("no user_id") << QByteArray("{\"api_key\":\"K\",\"api_secret\":\"S\"}");
    // A number is not turned into the text "42"; an id of the wrong type counts as missing.
    QTest::newRow("user_id of the wrong type") << QByteArray("{\"user_id\":42}");
    QTest::newRow("not JSON") << QByteArray("<html>login</html>");
}

void FaceHttpMessagesTest::loginFailures()
{
    QFETCH(QByteArray, reply);
    FakeFaceServer server;
    HttpProcess http;
    server.queue(FakeFaceServer::json(reply));
    http.setServer(QStringLiteral("127.0.0.1"), server.port());
    const FaceLoginKey key = http.login(QStringLiteral("bob"), QStringLiteral("pw"));
    QVERIFY(key.isEmpty());
    // The key is built by hand with the u1 that the two error_code replies contain. It shows that
    // a refused login left nothing stored under that id, which the empty return value alone would
    // not prove.
    QVERIFY(!http.hasLogin({QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u1")}));
}

// Logs in twice to one server under the same user id but with different credentials. The second
// login must replace the stored credentials, not add another entry or keep the old ones.
void FaceHttpMessagesTest::sameUserIdReplacesLogin()
{
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey first = logIn(http, server, "u1", "OLDKEY", "OLDSECRET");
    const FaceLoginKey second = logIn(http, server, "u1", "NEWKEY", "NEWSECRET");
    // A key identifies the server and the user, not the credentials, so both logins give equal
    // keys and a key held from the first login also refers to the second.
    QVERIFY(first == second);
    QList<FaceUserInfo> users;
    QCOMPARE(http.getUsers(second, users), 0);
    // value(0) yields a default entry when no request was recorded, so the comparison fails
    // cleanly instead of indexing past the end of the list.
    QCOMPARE(server.requests().value(0).target,
             QByteArray("/api/v2/user/list?api_key=NEWKEY&api_secret=NEWSECRET"));
}

// Where a lambda checks fields itself, -1 means the call or the number of entries was wrong and -2
// means a field was read wrongly, so the number in a failed row tells which half to look at. Rows
// that expect -1 test calls that must fail.
void FaceHttpMessagesTest::replyDefaults_data()
{
    // Each row runs one parse and compares one summary text of what was read.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");

    // QDateTime compares moments, so the expected UTC value matches whatever zone the client
    // stores the time in. An add_time of 0 is a real date and must not be treated as missing.
    QTest::newRow("user without resources_num reads 0, add_time 0 is 1970")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               QList<FaceUserInfo> users;
               if (h.getUsers(k, users) != 0 || users.size() != 1)
                   return -1;
               const FaceUserInfo &u = users[0];
               return u.resourcesNum == 0 && u.nickname == QLatin1String("n")
                       && u.addTime == QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)
                       && u.apiKey == QLatin1String("k")
                   ? 0
                   : -2;
           })
        << QByteArray("{\"users\":[{\"nickname\":\"n\",\"add_time\":0,\"api_key\":\"k\"}]}") << 0;
    // Absent numbers have different defaults: picNum stays -1, personNum becomes 0. The second
    // group shows that types are not converted: "yes" reads as false for open, and the text "80"
    // reads as 0 for threshold.
    QTest::newRow("group: pic_num absent stays -1, person_num absent reads 0")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               QList<FaceGroupInfo> g;
               if (h.getGroups(k, QString(), g, QString()) != 2)
                   return -1;
               return g[0].picNum == -1 && g[0].personNum == 0 && g[0].tag.isEmpty()
                       && g[0].open && g[1].picNum == 7 && g[1].tag == QLatin1String("vip")
                       && g[1].nickname == QLatin1String("nk") && !g[1].open
                       && g[1].threshold == 0
                   ? 0
                   : -2;
           })
        << QByteArray("{\"groups\":[{\"open\":true},{\"pic_num\":7,\"tag\":\"vip\","
                      "\"nickname\":\"nk\",\"open\":\"yes\",\"threshold\":\"80\"}]}")
        << 0;
    // The p1 inside the nested object is ignored, and the p1 the caller passed in is wiped as
    // well, because the whole record is replaced by what the reply holds at the top level. Callers
    // that still need the id must keep their own copy.
    QTest::newRow("person keys are read at the top level only")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               FacePersonInfo person;
               person.personId = QStringLiteral("p1");
               if (h.getPersonInfo(k, person) != 0)
                   return -1;
               return person.personId.isEmpty() && person.personName.isEmpty()
                       && person.age == 0 && person.idCard == QLatin1String("ID9")
                   ? 0
                   : -2;
           })
        << QByteArray("{\"person\":{\"person_id\":\"p1\",\"person_name\":\"Ann\"},"
                      "\"id_card\":\"ID9\"}")
        << 0;
    // The call reports success, yet both the requested id and the old url are gone. Clearing them
    // keeps data of an earlier face from being taken for the new answer.
    QTest::newRow("face reply without a face object gives an empty record")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               FaceImageInfo face;
               face.faceId = QStringLiteral("f1");
               face.url = QStringLiteral("old");
               if (h.getFaceInfo(k, face) != 0)
                   return -1;
               return face.faceId.isEmpty() && face.url.isEmpty() && face.positionX == 0 ? 0
                                                                                          : -2;
           })
        << QByteArray("{}") << 0;
    // A missing channel_num gives 0, which stays distinct from the -1 of a failed check in the
    // next row.
    QTest::newRow("check with success and no channel_num counts 0 channels")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               return h.testDevice(k, QStringLiteral("a"), 1, QStringLiteral("u"), QString(),
                                   QStringLiteral("tq"));
           })
        << QByteArray("{\"success\":true}") << 0;
    QTest::newRow("check with success false fails even with channels")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               return h.testDevice(k, QStringLiteral("a"), 1, QStringLiteral("u"), QString(),
                                   QStringLiteral("tq"));
           })
        << QByteArray("{\"success\":false,\"channel_num\":4}") << -1;
    // The reply does contain an id, but the success flag takes precedence and the caller gets an
    // empty string.
    QTest::newRow("add with success false gives no id")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               return h.addDevice(k, QStringLiteral("a"), 1, QStringLiteral("u"), QString(),
                                  QStringLiteral("n"), QStringLiteral("tq"), 0, 0)
                       .isEmpty()
                   ? -1
                   : 0;
           })
        << QByteArray("{\"success\":false,\"device_id\":\"d\"}") << -1;
    QTest::newRow("delete with success reports the deleted count")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               return h.deleteDevice(k, QStringLiteral("d1"));
           })
        << QByteArray("{\"success\":true,\"deleted\":3}") << 3;
    QTest::newRow("delete with success false fails")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               return h.deleteDevice(k, QStringLiteral("d1"));
           })
        << QByteArray("{\"success\":false,\"deleted\":3}") << -1;
    QTest::newRow("analysis with success false fails")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               return h.videoAnalyze(k, QStringLiteral("d1"), true);
           })
        << QByteArray("{\"success\":false}") << -1;
    // A missing success flag counts as false here, so an empty object is a failure for this call.
    QTest::newRow("group binding without success fails")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               return h.setDeviceGroup(k, QStringLiteral("d1"), QStringLiteral("g"), false);
           })
        << QByteArray("{}") << -1;
    // The text "8" is no number and gives 0, 1e300 does not fit an int and gives 0, and -3.9 is
    // cut to -3, where rounding down would give -4. Starting from -5 proves that each of the three
    // outputs was really written.
    QTest::newRow("resources of wrong types read as 0, fractions cut toward zero")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               int total = -5, used = -5, unused = -5;
               if (h.getResource(k, total, used, unused) != 0)
                   return -1;
               return total == 0 && used == 0 && unused == -3 ? 0 : -2;
           })
        << QByteArray("{\"total\":\"8\",\"used\":1e300,\"unused\":-3.9}") << 0;
    // Every text value in the entry differs from the others, so two keys read into each other's
    // fields would be noticed. The add_time in milliseconds is far beyond the range of an int and
    // has to be read by a wider path than port or channel_no.
    QTest::newRow("device list reads all sixteen keys")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               QList<AnalyzeDeviceInfo> d;
               if (h.getDevices(k, d) != 0 || d.size() != 1)
                   return -1;
               const AnalyzeDeviceInfo &x = d[0];
               return x.deviceId == QLatin1String("d1") && x.devName == QLatin1String("2")
                       && x.address == QLatin1String("a") && x.port == 554
                       && x.stream == QLatin1String("1") && x.channelNo == 2
                       && x.nickname == QLatin1String("n") && x.username == QLatin1String("u")
                       && x.password == QLatin1String("p") && x.protocol == QLatin1String("tq")
                       && x.type == QLatin1String("t") && x.vendor == QLatin1String("v")
                       && x.mac == QLatin1String("m") && x.remark == QLatin1String("r")
                       && x.userId == QLatin1String("u1")
                       && x.addTime.toMSecsSinceEpoch() == 1767225600000LL
                   ? 0
                   : -2;
           })
        << QByteArray("{\"devices\":[{\"device_id\":\"d1\",\"dev_name\":\"2\",\"address\":\"a\","
                      "\"port\":554,\"stream\":\"1\",\"channel_no\":2,\"nickname\":\"n\","
                      "\"username\":\"u\",\"password\":\"p\",\"protocol\":\"tq\",\"type\":\"t\","
                      "\"vendor\":\"v\",\"mac\":\"m\",\"remark\":\"r\",\"user_id\":\"u1\","
                      "\"add_time\":1767225600000}]}")
        << 0;
    // A reply without the recognition object is still a success, so callers have to look at same
    // or faceId to learn whether anyone was recognised.
    QTest::newRow("recognition without its object: empty texts, 0.0, false")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               RecognizeResult r;
               if (h.recognize(k, r, QByteArray("x"), QStringLiteral("g"), QString(), 0) != 0)
                   return -1;
               return r.confidence == 0.0 && !r.same && r.faceId.isEmpty() ? 0 : -2;
           })
        << QByteArray("{}") << 0;
    // 91.5 has an exact binary form, so comparing the double with == is reliable here. A value
    // such as 91.1 would depend on how the parser rounds.
    QTest::newRow("recognition reads its six keys")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               RecognizeResult r;
               if (h.recognize(k, r, QByteArray("x"), QStringLiteral("g"), QString(), 0) != 0)
                   return -1;
               return r.confidence == 91.5 && r.same && r.faceId == QLatin1String("f")
                       && r.personId == QLatin1String("p") && r.personName == QLatin1String("Ann")
                       && r.recognitionId == QLatin1String("r")
                   ? 0
                   : -2;
           })
        << QByteArray("{\"recognition\":{\"confidence\":91.5,\"same\":true,\"face_id\":\"f\","
                      "\"person_id\":\"p\",\"person_name\":\"Ann\",\"recognition_id\":\"r\"}}")
        << 0;
    // 1767225601000 ms is one second after the start of 2026 in UTC, which utc() gives as a local
    // time. The second, empty entry is kept in the list and its missing time reads as 0 ms, the
    // start of 1970, not as an invalid date.
    QTest::newRow("compare entry time is the local time of its milliseconds")
        << Operation([](HttpProcess &h, const FaceLoginKey &k) {
               QList<CompareLogInfo> logs;
               if (h.getCompareLog(k, logs, 1, 10, QDateTime(), QDateTime(), QString(),
                                   QString())
                       != 0
                   || logs.size() != 2)
                   return -1;
               const CompareLogInfo &a = logs[0];
               return a.compareTime == utc("2026-01-01T00:00:01") && a.score == 77.25
                       && a.url == QLatin1String("http://x/c.jpg")
                       && a.faceId == QLatin1String("f") && a.deviceId == QLatin1String("3")
                       && logs[1].compareTime.toMSecsSinceEpoch() == 0 && logs[1].url.isEmpty()
                   ? 0
                   : -2;
           })
        << QByteArray("{\"compareLogs\":[{\"compare_time\":1767225601000,\"score\":77.25,"
                      "\"url\":\"http://x/c.jpg\",\"face_id\":\"f\",\"device_id\":\"3\"},{}]}")
        << 0;
}

// Checks only how the reply is read. The request itself is left to requestForm, so a wrong target
// would go unnoticed here.
void FaceHttpMessagesTest::replyDefaults()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);
    server.queue(FakeFaceServer::json(reply));
    QCOMPARE(operation(http, key), result);
}

// Each reply is used for two calls, getResource and getUsers. The error_code row also contains a
// valid total and a users list, so a client that filled its outputs before checking for the error
// would be caught.
void FaceHttpMessagesTest::failuresLeaveResults_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("error_code") << QByteArray("{\"error_code\":0,\"total\":1,\"users\":[{}]}");
    QTest::newRow("array document") << QByteArray("[{\"total\":1}]");
    QTest::newRow("not JSON") << QByteArray("total=1");
}

// A failed call must return -1 and leave the caller's variables as they were, so that a caller can
// go on showing the last good data.
void FaceHttpMessagesTest::failuresLeaveResults()
{
    QFETCH(QByteArray, reply);
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);

    server.queue(FakeFaceServer::json(reply));
    int total = 11, used = 12, unused = 13;
    QCOMPARE(http.getResource(key, total, used, unused), -1);
    // The untouched values give 1100 + 120 + 13 = 1233. Had the total of 1 been read from the
    // reply and the two missing numbers set to 0, the sum would be 100.
    QCOMPARE(total * 100 + used * 10 + unused, 11 * 100 + 12 * 10 + 13);

    // The reply is queued a second time because the first call has used up the earlier one.
    server.queue(FakeFaceServer::json(reply));
    QList<FaceUserInfo> users{FaceUserInfo()};
    // The error_code reply also holds exactly one user, so the list size alone could not reveal an
    // overwrite. The nickname can, since the user in the reply has none.
    users[0].nickname = QStringLiteral("kept");
    QCOMPARE(http.getUsers(key, users), -1);
    QCOMPARE(users.size(), 1);
    QCOMPARE(users[0].nickname, QStringLiteral("kept"));
}

// The ids arrive as c, a, b, an order that sorting in either direction would change, so the test
// fails if the client reorders the faces. It also checks that fields stay with their own entry:
// the width belongs to the first face and the url to the third.
void FaceHttpMessagesTest::listsKeepReplyOrder()
{
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);
    server.queue(FakeFaceServer::json(
        "{\"faces\":[{\"face_id\":\"c\",\"position_w\":30},{\"face_id\":\"a\"},"
        "{\"face_id\":\"b\",\"url\":\"http://s/b.bmp\"}]}"));
    QList<FaceImagePtr> faces;
    QCOMPARE(http.getPersonFaces(key, QStringLiteral("p1"), faces), 0);
    // Must come before the indexed checks, since QCOMPARE leaves the test on a mismatch and so
    // prevents access past the end of a short list.
    QCOMPARE(faces.size(), 3);
    QCOMPARE(faces[0]->faceId, QStringLiteral("c"));
    QCOMPARE(faces[0]->positionW, 30);
    QCOMPARE(faces[1]->faceId, QStringLiteral("a"));
    QCOMPARE(faces[2]->url, QStringLiteral("http://s/b.bmp"));
}

// Starts the tests with a QCoreApplication, which supplies the event loop that Qt networking
// relies on but needs no display. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(FaceHttpMessagesTest)
#include "tst_FaceHttpMessages.moc"
