// The simulated face server driven by plain Qt clients on 127.0.0.1: the HTTP API with the keys
// the face client reads, the push socket, the injected faults, the request log and bad input.
#include "FacePicture.h"
#include "ControlChannel.h"
#include "FaceServer.h"
#include "FaceServerThread.h"
#include "Multipart.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <QtTest>

#include <memory>

using namespace facesim;

namespace {

// What a test needs from a finished QNetworkReply, copied out so that the reply object can be
// released. If the request timed out, only elapsedMs is filled in and the other members keep these
// defaults.
struct Reply
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QJsonObject json;
    bool isJson = false;
    QUrl redirect;
    bool finished = false;
    // Counted from the call of wait(), not from the moment the request was created, so it can come
    // out slightly shorter than the server's own delay.
    qint64 elapsedMs = 0;
};

// These must match the account "operator" (user 7) in the server.json of the test data. Requests
// that carry them act as that user, and the push and log tests expect its id.
const QString kKey = QStringLiteral("key-operator");
const QString kSecret = QStringLiteral("secret-operator");

// The body the face client builds for one picture, written out here independently.
QByteArray clientUpload(const QByteArray &boundary, const QByteArray &picture)
{
    // Every byte counts here, because multipartCheck compares this layout with the one the server
    // expects and works out offsets into it. A delimiter line is "--" plus the boundary, and the
    // last one has "--" after it as well.
    return "--" + boundary + "\r\n"
           "Content-Disposition: form-data; name=\"name\"\r\n"
           "Content-Transfer-Encoding: 8bit\r\n"
           "\r\n"
           "\xe6\x96\x87\xe4\xbb\xb6\xe5\x90\x8d\xe7\xa7\xb0"
           "\r\n--" + boundary + "\r\n"
           "Content-Disposition: form-data; name=\"img\"; filename=\"photo.jpg\"\r\n"
           "Content-Transfer-Encoding: 8bit\r\n"
           "\r\n" + picture + "\r\n--" + boundary + "--\r\n";
}

// The boundary starts with dashes itself, so delimiter lines in the body have two more dashes than
// the value in the Content-Type header.
const QByteArray kBoundary = "---------------------------246811357";

} // namespace

// The server, the HTTP clients and the push sockets all live on the test's thread. Every wait
// therefore has to run the event loop (QSignalSpy::wait, qWait or the QTRY macros). A blocking
// socket call would also stop the server that is supposed to answer it, which is why
// serverOnItsOwnThread uses a separate server.
class TestFaceSim : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FaceServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_manager;

    // Puts the key pair first and then the query items in the order given. Callers that want no
    // key or a wrong one pass withKey as false and add their own items, since passing true always
    // adds the right pair.
    QUrl url(const QString &path, const QList<QPair<QString, QString>> &query, bool withKey)
    {
        QUrl target(m_server->baseUrl() + path);
        QUrlQuery items;
        if (withKey) {
            items.addQueryItem(QStringLiteral("api_key"), kKey);
            items.addQueryItem(QStringLiteral("api_secret"), kSecret);
        }
        for (const auto &item : query)
            items.addQueryItem(item.first, item.second);
        target.setQuery(items);
        return target;
    }

    // Takes over the reply: it is scheduled for deletion on both ways out, so callers must not
    // touch the pointer afterwards.
    Reply wait(QNetworkReply *reply, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        Reply result;
        // A reply that has already finished will not emit the signal again, and waiting for it
        // would use up the whole timeout.
        if (!reply->isFinished()) {
            QSignalSpy finished(reply, &QNetworkReply::finished);
            finished.wait(timeoutMs);
        }
        result.finished = reply->isFinished();
        result.elapsedMs = timer.elapsed();
        if (!result.finished) {
            // Aborting makes the reply finish, but result.finished was read before that and stays
            // false, so a timeout can be told from an answer.
            reply->abort();
            reply->deleteLater();
            return result;
        }
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.error = reply->error();
        result.redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        result.body = reply->readAll();
        // Text that does not parse gives a null document, for which isObject() is false and
        // object() is empty. A top-level array also counts as not JSON here, because the API's
        // replies are objects.
        const QJsonDocument document = QJsonDocument::fromJson(result.body);
        result.isJson = document.isObject();
        result.json = document.object();
        reply->deleteLater();
        return result;
    }

    Reply get(const QString &path, const QList<QPair<QString, QString>> &query = {},
              bool withKey = true, int timeoutMs = 5000)
    {
        return wait(m_manager->get(QNetworkRequest(url(path, query, withKey))), timeoutMs);
    }

    // The boundary goes into the header only, and the body is sent as given. A body built with
    // another boundary therefore reaches the server as a mismatch, which uploadErrors uses.
    Reply upload(const QByteArray &body, const QList<QPair<QString, QString>> &query,
                 const QByteArray &boundary = kBoundary)
    {
        QNetworkRequest request(url(QStringLiteral("api/v2/recognition/detect_identify"), query,
                                    true));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray(QByteArray("multipart/form-data; boundary=") + boundary));
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        return wait(m_manager->post(request, body));
    }

    // Sends the picture as device 3 would. An empty threshold leaves the decision to the library's
    // own one, as recognitionAnswerSetPerLibrary shows.
    Reply recognise(const QByteArray &picture, const QString &group, const QString &threshold)
    {
        return upload(clientUpload(kBoundary, picture),
                      {{"device_id", "3"}, {"group_id", group}, {"threshold", threshold}});
    }

    // Sends no key, since the client learns its key from this answer. Logging in also has an
    // effect on the server: a push socket is refused until a user has logged in, so the push tests
    // call this first even when they ignore the reply.
    Reply login()
    {
        return get(QStringLiteral("api/v2/user/login"),
                   {{"password", "op-pass-1"}, {"username", "operator"}}, false);
    }

    // A push socket of the logged-in operator.
    std::unique_ptr<QWebSocket> openPush(QList<QString> *messages)
    {
        // The handler keeps the bare pointer to the list, so the list must outlive the socket.
        // Callers declare the list first, which makes it the last of the two to be destroyed.
        auto socket = std::make_unique<QWebSocket>();
        connect(socket.get(), &QWebSocket::textMessageReceived, this,
                [messages](const QString &text) { messages->append(text); });
        QSignalSpy connected(socket.get(), &QWebSocket::connected);
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v2/push").arg(m_server->port())));
        // The outcome is not reported here. Callers find out by checking isValid() or by waiting
        // for the server's pushSocketCount.
        connected.wait(5000);
        return socket;
    }

    // Raw bytes on a fresh connection; returns what came back before the server closed the
    // connection or went quiet.
    QByteArray rawExchange(const QByteArray &bytes, bool *closed)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QSignalSpy connected(&socket, &QTcpSocket::connected);
        if (!connected.wait(5000))
            return QByteArray();
        socket.write(bytes);
        QByteArray answer;
        QSignalSpy disconnected(&socket, &QTcpSocket::disconnected);
        QElapsedTimer timer;
        timer.start();
        // Until the server closes, or has stayed quiet for a while after its answer (or
        // without one).
        while (timer.elapsed() < 3000 && socket.state() == QAbstractSocket::ConnectedState) {
            // Runs the event loop, without which the server on this same thread could neither read
            // the bytes nor answer them.
            QTest::qWait(20);
            answer += socket.readAll();
            // The 400 ms are counted from the write, so an exchange in which the server keeps the
            // connection open lasts about that long. An answer that takes longer to arrive would
            // be missed.
            if (disconnected.count() == 0 && timer.elapsed() > 400)
                break;
        }
        // Picks up bytes that arrived together with the close, after the last read in the loop.
        answer += socket.readAll();
        *closed = socket.state() != QAbstractSocket::ConnectedState;
        return answer;
    }

    // Follows a path such as "groups.0.open": a step that is a number indexes an array, any other
    // step names a member. A missing member, an index past the end or a step into the wrong type
    // gives an undefined value instead of failing, so "groups.1" is undefined when there is one
    // group. The ":u" specifications depend on this.
    static QJsonValue at(const QJsonObject &object, const QString &dottedPath)
    {
        QJsonValue value = object;
        for (const QString &step : dottedPath.split(QLatin1Char('.'))) {
            bool index = false;
            const int position = step.toInt(&index);
            value = index ? value.toArray().at(position) : value.toObject().value(step);
        }
        return value;
    }

private slots:
    // Runs before every data row, not just once per test, so each row starts from the unchanged
    // test data. Rows may add, delete or rebind devices without affecting the next one.
    void init()
    {
        m_server = std::make_unique<FaceServer>();
        QString error;
        QVERIFY2(m_server->loadConfigFile(QStringLiteral(LUMORA_TEST_DATA_DIR "/server.json"),
                                          &error),
                 qPrintable(error));
        // Port 0 lets the system choose a free port, so several runs can share a machine. The real
        // number is known only after the start, which is why addresses are built from baseUrl() or
        // port().
        QVERIFY2(m_server->start(0, &error), qPrintable(error));
        QVERIFY(m_server->port() != 0);
        m_manager = std::make_unique<QNetworkAccessManager>();
    }

    // Also runs after a failed test. The manager goes first, taking its replies and connections
    // with it while the server still exists.
    void cleanup()
    {
        m_manager.reset();
        m_server.reset();
    }

    // Every path answers with the keys (and JSON types) that the face client reads.
    void replyKeys_data()
    {
        QTest::addColumn<QString>("path");
        // A flat list of name, value, name, value, which replyKeys turns into pairs.
        QTest::addColumn<QStringList>("query");
        QTest::addColumn<QStringList>("expected"); // "dotted.path:type[=value]"

        auto row = [](const char *name, const char *path, QStringList query,
                      QStringList expected) {
            QTest::newRow(name) << QString::fromLatin1(path) << query << expected;
        };
        row("user list", "api/v2/user/list", {},
            {"users.0.user_id:s=7", "users.0.nickname:s=Operator", "users.0.role:s=admin",
             "users.0.add_time:n=0", "users.0.resources_num:n=2", "users.0.api_key:s",
             "users.0.api_secret:s", "users.1.user_id:s=8"});
        row("all libraries", "api/v2/group/list", {},
            {"groups.0.group_id:s=1", "groups.0.group_name:s=Guests", "groups.0.user_id:s=7",
             "groups.0.open:b=true", "groups.0.person_num:n=3", "groups.0.threshold:n=80",
             "groups.0.add_time:n", "groups.0.tag:s=guest", "groups.0.pic_num:n=4",
             "groups.1.open:b=false", "groups.1.nickname:s=security"});
        // The undefined "groups.1" shows that the answer holds the requested library alone and not
        // the whole list.
        row("library by id", "api/v2/group/get_info", {"group_id", "2"},
            {"groups.0.group_id:s=2", "groups.0.person_num:n=2", "groups.1:u"});
        // Person 103 is in both libraries. Later tests build on this, such as the recognition of
        // face 1003 in library 2.
        row("libraries of a person", "api/v2/person/groups", {"person_id", "103"},
            {"groups.0.group_id:s=1", "groups.1.group_id:s=2"});
        row("libraries of a device", "api/v2/device/group_list", {"device_id", "3"},
            {"groups.0.group_id:s=1", "groups.1:u"});
        row("person list", "api/v2/person/list", {},
            {"persons.0.person_id:s=101", "persons.0.person_name:s=Alice",
             "persons.0.gender:s=female", "persons.0.age:n=34", "persons.0.race:n",
             "persons.0.birthday:s", "persons.0.id_card:s=G-1", "persons.0.address:s",
             "persons.0.tag:s", "persons.0.remark:s", "persons.0.add_time:n",
             "persons.0.user_id:s=7", "persons.0.threshold:n", "persons.3.person_id:s=201"});
        row("person by id at the top level", "api/v2/person/get_info", {"person_id", "102"},
            {"person_id:s=102", "person_name:s=Bruno", "age:n=51", "gender:s=male"});
        row("face by id", "api/v2/face/get_info", {"face_id", "1004"},
            {"face.face_id:s=1004", "face.image_id:s", "face.person_id:s=103", "face.tag:s",
             "face.position_x:n", "face.position_y:n", "face.position_w:n", "face.position_h:n",
             "face.user_id:s", "face.add_time:n", "face.url:s"});
        row("faces of a person in order", "api/v2/person/faces", {"person_id", "103"},
            {"faces.0.face_id:s=1003", "faces.1.face_id:s=1004", "faces.2:u"});
        row("device list", "api/v2/device/list", {},
            {"devices.0.device_id:s=3", "devices.0.dev_name:s=2", "devices.0.address:s",
             "devices.0.port:n=37001", "devices.0.stream:s=1", "devices.0.nickname:s",
             "devices.0.username:s=admin", "devices.0.password:s", "devices.0.protocol:s=onvif",
             "devices.0.type:s", "devices.0.vendor:s", "devices.0.mac:s",
             "devices.0.channel_no:n=2", "devices.0.add_time:n", "devices.0.remark:s",
             "devices.0.user_id:s=7", "devices.1.protocol:s=tq"});
        row("camera check", "api/v2/device/check",
            {"address", "127.0.0.1", "password", "admin", "port", "80", "protocol", "onvif",
             "username", "admin"},
            {"success:b=true", "mac:s=02:00:00:00:00:01", "channel_num:n=4"});
        // A camera that refuses the password is a normal answer with success false. The request
        // itself was valid, so there must be no error_code.
        row("camera check with a wrong password", "api/v2/device/check",
            {"address", "127.0.0.1", "password", "nope", "port", "80", "protocol", "tq",
             "username", "admin"},
            {"success:b=false", "error_code:u"});
        // The test data has devices 3 and 4, so the new one gets id 5. That holds whatever the
        // other rows do, because the data is loaded anew for each row.
        row("add a device", "api/v2/device/add",
            {"address", "127.0.0.1", "channel_no", "3", "dev_name", "3", "password", "admin",
             "port", "37003", "protocol", "onvif", "stream", "0", "username", "admin"},
            {"success:b=true", "device_id:s=5"});
        // This reply has no success member to look for, so the absence of error_code is what marks
        // it as done. deviceChangesAreKept checks the effect.
        row("change a device", "api/v2/device/set_info", {"device_id", "4", "remark", "gate"},
            {"error_code:u"});
        row("delete a device", "api/v2/device/delete", {"device_id", "4"},
            {"success:b=true", "deleted:n=1"});
        row("bind a library", "api/v2/device/add_group", {"device_id", "4", "group_id", "2"},
            {"success:b=true"});
        row("unbind a library", "api/v2/device/delete_group",
            {"device_id", "3", "group_id", "1"}, {"success:b=true"});
        row("resources", "api/v2/device/resource", {},
            {"total:n=4", "used:n=1", "unused:n=3"});
        row("start analysis", "api/v2/video/analyze_start", {"device_id", "4"},
            {"success:b=true"});
        row("stop analysis", "api/v2/video/analyze_stop", {"device_id", "3"},
            {"success:b=true"});
        // Three of the four log entries fall into this range. The next row leaves the dates out
        // and gets all four.
        row("compare count of a range", "api/v2/log/compare_count",
            {"begin_date", "2026-01-01 08:30:00", "end_date", "2026-01-02 08:00:00", "user_id",
             "7"},
            {"count:n=3"});
        row("compare count without a range", "api/v2/log/compare_count", {"user_id", "7"},
            {"count:n=4"});
        // The four entries, newest first, have the scores 82, 95, 88 and 91.5. With a page size of
        // 2 this page holds the first two, and the undefined third entry shows that the size is
        // respected.
        row("compare page newest first", "api/v2/log/compare",
            {"page_now", "1", "page_size", "2", "user_id", "7"},
            {"compareLogs.0.compare_time:n", "compareLogs.0.score:n=82",
             "compareLogs.0.face_id:s=1001", "compareLogs.0.person_id:s=101",
             "compareLogs.0.person_name:s=Alice", "compareLogs.0.group_id:s=1",
             "compareLogs.0.group_name:s=Guests", "compareLogs.0.device_id:s=3",
             "compareLogs.0.dev_name:s=2", "compareLogs.0.user_id:s=7",
             "compareLogs.0.nickname:s=Operator", "compareLogs.0.url:s",
             "compareLogs.1.score:n=95", "compareLogs.2:u"});
        // Pages are counted from 1, so page 2 starts at the third entry: 88 and then 91.5.
        row("compare second page", "api/v2/log/compare",
            {"page_now", "2", "page_size", "2", "user_id", "7"},
            {"compareLogs.0.score:n=88", "compareLogs.1.score:n=91.5", "compareLogs.2:u"});
        // Person 101 has the entries 82 and 91.5. They lie on different pages of the unfiltered
        // list, so the filter has to be applied before the list is cut into pages.
        row("compare page filtered by person", "api/v2/log/compare",
            {"page_now", "1", "page_size", "10", "person_id", "101", "user_id", "7"},
            {"compareLogs.0.score:n=82", "compareLogs.1.score:n=91.5", "compareLogs.2:u"});
        row("compare page filtered by library and range", "api/v2/log/compare",
            {"begin_date", "2026-01-01 00:00:00", "end_date", "2026-01-01 23:59:59",
             "group_id", "2", "page_now", "1", "page_size", "10", "user_id", "7"},
            {"compareLogs.0.face_id:s=2001", "compareLogs.1:u"});
    }

    void replyKeys()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, query);
        QFETCH(QStringList, expected);
        QList<QPair<QString, QString>> items;
        // Stops before an unpaired last name, so a row with an odd number of strings loses that
        // name instead of reading past the end.
        for (int i = 0; i + 1 < query.size(); i += 2)
            items.append(qMakePair(query[i], query[i + 1]));
        const Reply reply = get(path, items);
        QCOMPARE(reply.status, 200);
        QVERIFY2(reply.isJson, reply.body.constData());
        for (const QString &spec : expected) {
            // Looks for the colon backwards from the "=", because a value may contain colons too.
            // In "mac:s=02:00:00:00:00:01" the "=" is at 5, so the colon at 3 is found, giving the
            // path "mac" and the type "s". Without an "=" the search starts at the end.
            const int colon = spec.lastIndexOf(QLatin1Char(':'),
                                               spec.contains('=') ? spec.indexOf('=') : -1);
            const QString where = spec.left(colon);
            const QString type = spec.mid(colon + 1, 1);
            // An empty value means that only the type is checked, so a specification cannot demand
            // an empty string.
            const QString value = spec.contains('=') ? spec.mid(spec.indexOf('=') + 1) : QString();
            const QJsonValue found = at(reply.json, where);
            const QByteArray context = (spec + QStringLiteral(" in ")).toUtf8() + reply.body;
            // Undefined means that the member is absent. A member that is present with the value
            // null would fail here.
            if (type == QLatin1String("u")) {
                QVERIFY2(found.isUndefined(), context.constData());
                continue;
            }
            if (type == QLatin1String("s")) {
                QVERIFY2(found.isString(), context.constData());
                if (!value.isEmpty())
                    QCOMPARE(found.toString(), value);
            } else if (type == QLatin1String("n")) {
                QVERIFY2(found.isDouble(), context.constData());
                // Compared as numbers, so "80" in a specification matches however the server
                // writes it in JSON, and fractions such as 91.5 work as well.
                if (!value.isEmpty())
                    QCOMPARE(found.toDouble(), value.toDouble());
            } else if (type == QLatin1String("b")) {
                QVERIFY2(found.isBool(), context.constData());
                if (!value.isEmpty())
                    QCOMPARE(found.toBool(), value == QLatin1String("true"));
            }
        }
    }

    void loginAnswersTheKeysOfTheUser()
    {
        const Reply reply = login();
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json.value("user_id").toString(), QStringLiteral("7"));
        QCOMPARE(reply.json.value("api_key").toString(), kKey);
        QCOMPARE(reply.json.value("api_secret").toString(), kSecret);
        QCOMPARE(reply.json.value("role").toString(), QStringLiteral("admin"));
        QCOMPARE(reply.json.value("nickname").toString(), QStringLiteral("Operator"));
        // The API reports its own errors with status 200 too, so the status proves little. A reply
        // without error_code is what success looks like, and many tests below check just that.
        QVERIFY(!reply.json.contains("error_code"));
    }

    // A literal "+" stays a "+" (Qt's clients leave it unencoded); escapes are decoded.
    void loginWithReservedCharacters()
    {
        // The password contains a plus, a space and the characters that separate query items, so
        // it only matches if the server splits the query before decoding it and decodes each part
        // once.
        const Reply reply = get(QStringLiteral("api/v2/user/login"),
                                {{"password", "a+b c&d=%"}, {"username", "guard desk"}}, false);
        QCOMPARE(reply.json.value("user_id").toString(), QStringLiteral("9"));
        // The same password with a space in place of the plus must fail. A server that decoded "+"
        // as a space, as form data does, would confuse the two.
        QCOMPARE(get(QStringLiteral("api/v2/user/login"),
                     {{"password", "a b c&d=%"}, {"username", "guard desk"}}, false)
                     .json.value("error_code").toInt(), int(kErrorBadLogin));
    }

    // On its own thread the server answers a client whose thread blocks.
    void serverOnItsOwnThread()
    {
        // Has its own port and its own copy of the test data, independent of m_server, which keeps
        // running on the test's thread.
        FaceServerThread threaded;
        QString error;
        QVERIFY2(threaded.start(QStringLiteral(LUMORA_TEST_DATA_DIR "/server.json"), &error),
                 qPrintable(error));
        QVERIFY(threaded.port() != 0);
        // The server belongs to the other thread, so it is reached through call() and not through
        // a pointer kept here.
        threaded.call([](FaceServer &server) {
            CannedReply canned;
            canned.body = "{\"count\":42}";
            server.setCannedReply(QStringLiteral("api/v2/log/compare_count"), canned);
        });
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, threaded.port());
        // Blocks this thread without running its event loop, so an answer can only come from a
        // server that runs elsewhere.
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /api/v2/log/compare_count?user_id=7 HTTP/1.1\r\n"
                     "Connection: close\r\n\r\n");
        QByteArray answer;
        // The request asks for the connection to be closed, so the loop ends when the server does
        // that and waitForReadyRead returns false. Otherwise it would sit out the 5 seconds once
        // more.
        while (socket.waitForReadyRead(5000))
            answer += socket.readAll();
        answer += socket.readAll();
        // The number 42 comes from the canned reply. The test data would give 4, so this also
        // shows that the setting made through call() took effect.
        QVERIFY2(answer.startsWith("HTTP/1.1 200") && answer.endsWith("{\"count\":42}"),
                 answer.constData());
        QCOMPARE(threaded.call([](FaceServer &server) { return server.requestLog().size(); }),
                 1);
    }

    void userListHidesOtherUsersKeys()
    {
        const Reply reply = get(QStringLiteral("api/v2/user/list"));
        QCOMPARE(at(reply.json, "users.0.api_secret").toString(), kSecret);
        // toString() gives an empty string for a missing member as well, so the test accepts a
        // blank key and an absent one alike.
        QCOMPARE(at(reply.json, "users.1.api_key").toString(), QString());
        QCOMPARE(at(reply.json, "users.1.api_secret").toString(), QString());
    }

    // A bad key, a bad parameter, an unknown id: "error_code" with "sub_error_msg".
    void errors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("query");
        QTest::addColumn<int>("keyKind"); // 0 right key, 1 no key, 2 wrong secret
        // Errors of the API itself travel with status 200 and are told apart by the code in the
        // body. In this table only paths the server does not know (404) and a push request without
        // an upgrade (400) use an HTTP status.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");

        QTest::newRow("no key") << "api/v2/group/list" << QStringList() << 1 << 200
                                << int(kErrorBadKey);
        QTest::newRow("wrong secret") << "api/v2/person/list" << QStringList() << 2 << 200
                                      << int(kErrorBadKey);
        QTest::newRow("wrong secret on the device list")
            << "api/v2/device/list" << QStringList() << 2 << 200 << int(kErrorBadKey);
        QTest::newRow("wrong password") << "api/v2/user/login"
                                        << QStringList{"password", "x", "username", "operator"}
                                        << 1 << 200 << int(kErrorBadLogin);
        // A missing password is a bad parameter, whereas a wrong one in the row above is a bad
        // login.
        QTest::newRow("login without password")
            << "api/v2/user/login" << QStringList{"username", "operator"} << 1 << 200
            << int(kErrorBadParameter);
        QTest::newRow("unknown person") << "api/v2/person/get_info"
                                        << QStringList{"person_id", "999"} << 0 << 200
                                        << int(kErrorUnknownId);
        QTest::newRow("unknown face") << "api/v2/face/get_info" << QStringList{"face_id", "9"}
                                      << 0 << 200 << int(kErrorUnknownId);
        QTest::newRow("unknown library") << "api/v2/group/get_info"
                                         << QStringList{"group_id", "77"} << 0 << 200
                                         << int(kErrorUnknownId);
        QTest::newRow("unknown device delete") << "api/v2/device/delete"
                                               << QStringList{"device_id", "99"} << 0 << 200
                                               << int(kErrorUnknownId);
        // An empty id counts as a bad parameter, not as an id that is unknown.
        QTest::newRow("empty device id") << "api/v2/device/group_list"
                                         << QStringList{"device_id", ""} << 0 << 200
                                         << int(kErrorBadParameter);
        QTest::newRow("add with an unknown protocol")
            << "api/v2/device/add"
            << QStringList{"address", "10.0.0.1", "channel_no", "1", "dev_name", "1", "port",
                           "80", "protocol", "rtsp", "stream", "0", "username", "admin"}
            << 0 << 200 << int(kErrorBadParameter);
        // Ports end at 65535, so 70000 has to be refused as a parameter before any camera is
        // tried.
        QTest::newRow("check with a port out of range")
            << "api/v2/device/check"
            << QStringList{"address", "10.0.0.1", "port", "70000", "protocol", "onvif",
                           "username", "admin"}
            << 0 << 200 << int(kErrorBadParameter);
        // User 8 exists, but the key sent belongs to user 7, and a user's log is given out for
        // that user's own key only.
        QTest::newRow("compare log of another user")
            << "api/v2/log/compare" << QStringList{"page_now", "1", "page_size", "5", "user_id", "8"}
            << 0 << 200 << int(kErrorBadParameter);
        QTest::newRow("compare page size zero")
            << "api/v2/log/compare" << QStringList{"page_now", "1", "page_size", "0", "user_id", "7"}
            << 0 << 200 << int(kErrorBadParameter);
        QTest::newRow("malformed date") << "api/v2/log/compare_count"
                                        << QStringList{"begin_date", "yesterday", "end_date",
                                                       "2026-01-02 00:00:00", "user_id", "7"}
                                        << 0 << 200 << int(kErrorBadParameter);
        QTest::newRow("unknown path") << "api/v2/face/teleport" << QStringList() << 0 << 404
                                      << int(kErrorUnknownPath);
        QTest::newRow("path outside the API") << "index.html" << QStringList() << 0 << 404
                                              << int(kErrorUnknownPath);
        QTest::newRow("push without upgrade") << "api/v2/push" << QStringList() << 0 << 400
                                              << int(kErrorBadParameter);
    }

    void errors()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, query);
        QFETCH(int, keyKind);
        QFETCH(int, status);
        QFETCH(int, code);
        QList<QPair<QString, QString>> items;
        // url() could only add the right secret, so the wrong pair is put in by hand and withKey
        // stays false below.
        if (keyKind == 2) {
            items.append({QStringLiteral("api_key"), kKey});
            items.append({QStringLiteral("api_secret"), QStringLiteral("guess")});
        }
        for (int i = 0; i + 1 < query.size(); i += 2)
            items.append(qMakePair(query[i], query[i + 1]));
        const Reply reply = get(path, items, keyKind == 0);
        QCOMPARE(reply.status, status);
        QVERIFY2(reply.isJson, reply.body.constData());
        QCOMPARE(reply.json.value("error_code").toInt(), code);
        // The client needs some text to show, so the message must not be empty, but its wording is
        // left open.
        QVERIFY(!reply.json.value("sub_error_msg").toString().isEmpty());
    }

    void deviceChangesAreKept()
    {
        // Success is seen from the missing error_code. The new values are then read back through
        // the list, which shows that they were stored and not merely accepted.
        QVERIFY(!get(QStringLiteral("api/v2/device/set_info"),
                     {{"device_id", "4"}, {"port", "8000"}, {"remark", "gate"}})
                     .json.contains("error_code"));
        const Reply list = get(QStringLiteral("api/v2/device/list"));
        QCOMPARE(at(list.json, "devices.1.port").toInt(), 8000);
        QCOMPARE(at(list.json, "devices.1.remark").toString(), QStringLiteral("gate"));
        // Only the parameters sent change: the name stays.
        QCOMPARE(at(list.json, "devices.1.dev_name").toString(), QStringLiteral("1"));

        QCOMPARE(get(QStringLiteral("api/v2/device/delete"), {{"device_id", "4"}})
                     .json.value("deleted").toInt(), 1);
        // Deleting the same device again is an unknown id, not a success that deleted nothing.
        QCOMPARE(get(QStringLiteral("api/v2/device/delete"), {{"device_id", "4"}})
                     .json.value("error_code").toInt(), int(kErrorUnknownId));
        // Device 4 was the second entry, so the list must now end after device 3.
        QVERIFY(at(get(QStringLiteral("api/v2/device/list")).json, "devices.1").isUndefined());
    }

    // Each stored face, downloaded by its URL and uploaded as the client does, is recognised
    // as its own person; a re-encoded copy still is.
    void recognitionFindsTheStoredFace_data()
    {
        QTest::addColumn<QString>("faceId");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("personId");
        QTest::addColumn<int>("quality"); // 0: the stored bytes unchanged
        QTest::newRow("guest as stored") << "1001" << "1" << "101" << 0;
        QTest::newRow("second guest") << "1002" << "1" << "102" << 0;
        QTest::newRow("second face of a person") << "1004" << "1" << "103" << 0;
        QTest::newRow("blacklist face") << "2001" << "2" << "201" << 0;
        // Person 103 belongs to library 2 as well, so the face is looked up there. Quality 40
        // changes the bytes heavily while the picture stays recognisable.
        QTest::newRow("re-encoded at low quality") << "1003" << "2" << "103" << 40;
    }

    void recognitionFindsTheStoredFace()
    {
        QFETCH(QString, faceId);
        QFETCH(QString, group);
        QFETCH(QString, personId);
        QFETCH(int, quality);
        const Reply face = get(QStringLiteral("api/v2/face/get_info"), {{"face_id", faceId}});
        // The address comes from the face's own record and is fetched without a key, as the server
        // hands out pictures to plain requests.
        const Reply picture =
            wait(m_manager->get(QNetworkRequest(QUrl(at(face.json, "face.url").toString()))));
        QCOMPARE(picture.status, 200);
        QByteArray bytes = picture.body;
        QVERIFY(!FacePicture::decode(bytes).isNull());
        // Decoding and encoding again gives different bytes for the same picture, so a match can
        // only come from comparing the pictures and not the files.
        if (quality > 0)
            bytes = FacePicture::encodeJpeg(FacePicture::decode(bytes), quality);

        const Reply reply = recognise(bytes, group, QStringLiteral("80"));
        QCOMPARE(reply.status, 200);
        const QJsonObject recognition = reply.json.value("recognition").toObject();
        QCOMPARE(recognition.value("person_id").toString(), personId);
        QVERIFY(recognition.value("face_id").isString());
        QVERIFY(recognition.value("person_name").isString());
        QVERIFY(!recognition.value("recognition_id").toString().isEmpty());
        QVERIFY(recognition.value("same").toBool());
        // Unchanged bytes must give exactly the same face with a confidence of 100. For the
        // re-encoded copy the right person and a confidence of at least the requested 80 are
        // enough.
        if (quality == 0) {
            QCOMPARE(recognition.value("face_id").toString(), faceId);
            QCOMPARE(recognition.value("confidence").toDouble(), 100.0);
        } else {
            QVERIFY(recognition.value("confidence").toDouble() >= 80.0);
        }
        // The upload came from clientUpload, so this also confirms that this helper and the server
        // agree on the layout.
        QVERIFY(m_server->checkLastMultipart().matches);
    }

    void recognitionOfAStrangerIsNotSame()
    {
        // With the threshold at 99 the result does not hang on how alike two generated faces
        // happen to be: a likeness of 85, for example, still counts as not the same.
        const QByteArray stranger = FacePicture::encodeJpeg(FacePicture::generate(999));
        const QJsonObject recognition =
            recognise(stranger, QStringLiteral("1"), QStringLiteral("99")).json
                .value("recognition").toObject();
        QVERIFY(recognition.value("confidence").toDouble() < 99.0);
        QVERIFY(!recognition.value("same").toBool());
    }

    void recognitionAnswerSetPerLibrary()
    {
        m_server->setRecognitionAnswer(QStringLiteral("2"), QStringLiteral("201"), 87.9);
        // Any picture will do here, because the answer set above replaces the comparison for
        // library 2.
        const QByteArray anyone = FacePicture::encodeJpeg(FacePicture::generate(5));
        // The empty threshold is what brings the library's own one into play for the "same" flag
        // checked below.
        const QJsonObject fixed =
            recognise(anyone, QStringLiteral("2"), QString()).json.value("recognition").toObject();
        QCOMPARE(fixed.value("person_id").toString(), QStringLiteral("201"));
        QCOMPARE(fixed.value("face_id").toString(), QStringLiteral("2001"));
        QCOMPARE(fixed.value("person_name").toString(), QStringLiteral("Dana"));
        QCOMPARE(fixed.value("confidence").toDouble(), 87.9);
        QVERIFY(fixed.value("same").toBool()); // the library's own threshold, 85
        // Another library still compares pictures.
        const QJsonObject other = recognise(FacePicture::encodeJpeg(FacePicture::generate(11)),
                                            QStringLiteral("1"), QStringLiteral("80"))
                                      .json.value("recognition").toObject();
        // Seed 11 has to stay the seed of this person's face in the test data. controlCommands and
        // uploadAfterContinue use the same picture.
        QCOMPARE(other.value("person_id").toString(), QStringLiteral("101"));
    }

    void uploadErrors_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("boundary");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("code");
        // A picture that would be recognised, so each row fails for the one thing that it spoils.
        const QByteArray jpeg = FacePicture::encodeJpeg(FacePicture::generate(11));
        QTest::newRow("unknown library") << clientUpload(kBoundary, jpeg) << kBoundary << "42"
                                         << int(kErrorUnknownId);
        QTest::newRow("empty library") << clientUpload(kBoundary, jpeg) << kBoundary << ""
                                       << int(kErrorBadParameter);
        // The multipart layout is fine here and only the content of the img part is not a picture,
        // so the code differs from that of a broken body.
        QTest::newRow("not a picture") << clientUpload(kBoundary, "GIF89a but not really")
                                       << kBoundary << "1" << int(kErrorNoFace);
        // The cut removes the closing delimiter, so the img part never ends even though the HTTP
        // body itself is complete.
        QTest::newRow("truncated multipart") << clientUpload(kBoundary, jpeg).left(200)
                                             << kBoundary << "1" << int(kErrorBadParameter);
        // The header announces kBoundary while the body is divided by "other", so the server finds
        // no part at all.
        QTest::newRow("boundary of another body") << clientUpload("other", jpeg) << kBoundary
                                                  << "1" << int(kErrorBadParameter);
        QByteArray noImg = clientUpload(kBoundary, jpeg);
        noImg.replace("name=\"img\"", "name=\"pic\"");
        QTest::newRow("no img part") << noImg << kBoundary << "1" << int(kErrorBadParameter);
    }

    void uploadErrors()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, boundary);
        QFETCH(QString, group);
        QFETCH(int, code);
        const Reply reply = upload(body, {{"device_id", ""}, {"group_id", group},
                                          {"threshold", "80"}}, boundary);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json.value("error_code").toInt(), code);
    }

    // The last upload is kept raw and checked against the body the client must build.
    void multipartCheck_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("matches");
        // Offset of the first byte at which the body departs from the expected layout, or -1 if
        // there is none.
        QTest::addColumn<qint64>("firstDifference");
        const QByteArray jpeg = FacePicture::encodeJpeg(FacePicture::generate(12));
        const QByteArray good = clientUpload(kBoundary, jpeg);
        QTest::newRow("the client's layout") << good << true << qint64(-1);
        QByteArray noEncoding = good;
        // The leading byte of the name value is part of the pattern so that only the first part is
        // changed. The same header line in the second part is followed by the picture and does not
        // match.
        noEncoding.replace("Content-Transfer-Encoding: 8bit\r\n\r\n\xe6",
                           "\r\n\xe6");
        QTest::newRow("first part lacks its encoding line")
            << noEncoding << false << qint64(good.indexOf("Content-Transfer-Encoding"));
        QByteArray otherName = good;
        // Both names have the same length, so nothing moves. They differ after "photo.", which is
        // 6 characters, hence the + 6 below.
        otherName.replace("photo.jpg", "photo.png");
        QTest::newRow("other file name")
            << otherName << false << qint64(good.indexOf("photo.jpg") + 6);
        // The body is right as far as it goes, so the difference lies where it ends, 2 bytes short
        // of the full length.
        QTest::newRow("no closing line end") << good.left(good.size() - 2) << false
                                             << qint64(good.size() - 2);
    }

    void multipartCheck()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, matches);
        QFETCH(qint64, firstDifference);
        upload(body, {{"device_id", ""}, {"group_id", "1"}, {"threshold", "80"}});
        // The raw bytes are kept even when the layout is wrong, so that a failed check can be
        // examined. The answer to the upload does not matter here and is ignored.
        QCOMPARE(m_server->lastMultipartBody(), body);
        QCOMPARE(m_server->lastMultipartContentType(),
                 QByteArray(QByteArray("multipart/form-data; boundary=") + kBoundary));
        const MultipartCheck check = m_server->checkLastMultipart();
        QCOMPARE(check.matches, matches);
        QCOMPARE(check.boundary, kBoundary);
        // Offsets are compared only if both sides have one. A check that gives none is judged by
        // its result and its reason alone.
        if (!matches && firstDifference >= 0 && check.firstDifference >= 0)
            QCOMPARE(check.firstDifference, firstDifference);
        // A reason is given exactly when the check fails.
        QCOMPARE(check.reason.isEmpty(), matches);
    }

    // The push shares the HTTP port; captures carry 6 members and compares 11.
    void pushOnTheSamePort()
    {
        // Stops the clock at a fixed second, so the time in both pushes can be compared exactly.
        // The pushes carry milliseconds, which makes 1767258000 appear as 1767258000000.
        lumora::ScopedManualClock clock(1767258000);
        QVERIFY(!login().json.contains("error_code"));
        QList<QString> messages;
        auto socket = openPush(&messages);
        QVERIFY(socket->isValid());
        // The server may register the socket a little after the client sees it connected. A push
        // sent too early would find no receiver and return 0.
        QTRY_COMPARE(m_server->pushSocketCount(QStringLiteral("7")), 1);

        CapturePushSpec capture;
        capture.deviceId = QStringLiteral("3");
        capture.faceId = QStringLiteral("1001");
        // The return value is the number of sockets the message went to. The message itself
        // arrives later through the event loop, so it has to be waited for.
        QCOMPARE(m_server->pushCapture(capture), 1);
        QTRY_COMPARE(messages.size(), 1);
        const QJsonObject captured = QJsonDocument::fromJson(messages[0].toUtf8()).object();
        // An exact count, so an additional member fails as well as a missing one. The six are
        // device_id, dev_name, user_id, username, capture_time and url.
        QCOMPARE(captured.size(), 6);
        QCOMPARE(captured.value("device_id").toString(), QStringLiteral("3"));
        QCOMPARE(captured.value("dev_name").toString(), QStringLiteral("2"));
        QCOMPARE(captured.value("user_id").toString(), QStringLiteral("7"));
        QCOMPARE(captured.value("username").toString(), QStringLiteral("operator"));
        QCOMPARE(captured.value("capture_time").toDouble(), 1767258000000.0);
        const Reply picture = wait(m_manager->get(
            QNetworkRequest(QUrl(captured.value("url").toString()))));
        QCOMPARE(picture.status, 200);
        // The address in the push must lead to the picture of the face that was asked for. Hashes
        // of the decoded pictures are compared, so the encoding does not matter.
        QCOMPARE(FacePicture::hash(FacePicture::decode(picture.body)),
                 m_server->store().face(QStringLiteral("1001"))->hash);

        ComparePushSpec compare;
        compare.deviceId = QStringLiteral("3");
        // Gives the captured picture a seed of its own, while the matched face is named
        // separately, as a camera picture and the stored face are not the same image.
        compare.seed = 77;
        compare.matchedFaceId = QStringLiteral("1003");
        compare.score = 87.9;
        QCOMPARE(m_server->pushCompare(compare), 1);
        QTRY_COMPARE(messages.size(), 2);
        const QJsonObject compared = QJsonDocument::fromJson(messages[1].toUtf8()).object();
        // Nine strings, listed below, plus the score and the time make 11.
        QCOMPARE(compared.size(), 11);
        const QStringList strings = {"device_id", "group_id", "person_id", "face_id", "dev_name",
                                     "user_id", "url", "person_name", "group_name"};
        for (const QString &key : strings)
            QVERIFY2(compared.value(key).isString(), qPrintable(key));
        QCOMPARE(compared.value("face_id").toString(), QStringLiteral("1003"));
        QCOMPARE(compared.value("person_name").toString(), QStringLiteral("Chen"));
        // Chen is in both libraries, and the push names library 1, Guests. With face 2001 the name
        // is Blacklist, as controlCommands checks.
        QCOMPARE(compared.value("group_name").toString(), QStringLiteral("Guests"));
        QCOMPARE(compared.value("score").toDouble(), 87.9);
        QCOMPARE(compared.value("compare_time").toDouble(), 1767258000000.0);
        // The match entered the user's compare log.
        QCOMPARE(get(QStringLiteral("api/v2/log/compare_count"), {{"user_id", "7"}})
                     .json.value("count").toInt(), 5);
    }

    void pushRawTextArrivesUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        // One member more than the six of a capture. pushRaw has to pass it on as it is, so that a
        // client can be tested with messages the server would never build itself.
        QTest::newRow("seven members")
            << R"({"device_id":"3","dev_name":"2","user_id":"7","url":"u","username":"o",)"
               R"("capture_time":1,"extra":0})";
        // Likewise one more than the eleven of a compare, with the additional member in front.
        QTest::newRow("twelve members")
            << R"({"remark":"","device_id":"3","group_id":"1","person_id":"1","face_id":"1",)"
               R"("dev_name":"2","user_id":"7","url":"u","person_name":"p","group_name":"g",)"
               R"("compare_time":1,"score":2})";
        // Breaks off in the middle of the object. The server must not parse or repair the text
        // before sending it.
        QTest::newRow("malformed JSON") << R"({"device_id": "3", )";
    }

    void pushRawTextArrivesUnchanged()
    {
        QFETCH(QString, text);
        login();
        QList<QString> messages;
        auto socket = openPush(&messages);
        QTRY_COMPARE(m_server->pushSocketCount(), 1);
        QCOMPARE(m_server->pushRaw(text), 1);
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages[0], text);
    }

    void pushOnlyReachesTheNamedUser()
    {
        login();
        QList<QString> messages;
        auto socket = openPush(&messages);
        QTRY_COMPARE(m_server->pushSocketCount(), 1);
        // User 8 exists but has no open socket, so nothing is sent and the count is 0. The socket
        // belongs to user 7, who is the one that logged in.
        QCOMPARE(m_server->pushRaw(QStringLiteral("{}"), QStringLiteral("8")), 0);
        QCOMPARE(m_server->pushRaw(QStringLiteral("{}"), QStringLiteral("7")), 1);
    }

    void droppingClosesThePushSocket()
    {
        login();
        QList<QString> messages;
        auto socket = openPush(&messages);
        QTRY_COMPARE(m_server->pushSocketCount(), 1);
        // The spy has to be in place before the sockets are dropped, or the signal could be
        // missed.
        QSignalSpy disconnected(socket.get(), &QWebSocket::disconnected);
        m_server->dropPushSockets();
        // If the signal came before wait() began, wait() would time out and return false. The
        // count covers that case.
        QVERIFY(disconnected.wait(5000) || disconnected.count() == 1);
        QTRY_COMPARE(m_server->pushSocketCount(), 0);
        QCOMPARE(m_server->pushRaw(QStringLiteral("{}")), 0);
    }

    void pushRefusedBeforeAnyLogin()
    {
        QList<QString> messages;
        // openPush is not used, because it would wait its full 5 seconds for a connection that
        // never comes.
        auto socket = std::make_unique<QWebSocket>();
        QSignalSpy disconnected(socket.get(), &QWebSocket::disconnected);
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v2/push").arg(m_server->port())));
        // A refused handshake may show up as a signal or just as a socket that is unconnected
        // again, so either one ends the wait.
        QTRY_VERIFY(disconnected.count() > 0 || socket->state() == QAbstractSocket::UnconnectedState);
        QVERIFY(!socket->isValid());
        QCOMPARE(m_server->pushSocketCount(), 0);
        // The refusal is logged like any other request, which tells this case from a connection
        // that failed on its way.
        QCOMPARE(m_server->requestLog().last().status, 403);
    }

    // Each injected fault is what a plain client sees.
    void faults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("status 300") << 0;
        QTest::newRow("redirect") << 1;
        QTest::newRow("body that is not JSON") << 2;
        QTest::newRow("delay") << 3;
        QTest::newRow("canned body once, then the API") << 4;
    }

    void faults()
    {
        QFETCH(int, kind);
        const QString path = QStringLiteral("api/v2/group/list");
        CannedReply canned;
        switch (kind) {
        case 0: canned = CannedReply::multipleChoices(); break;
        // Nothing has to listen at this address, since the test only reads the redirect from the
        // reply and does not follow it.
        case 1: canned = CannedReply::redirect("http://127.0.0.1:1/elsewhere"); break;
        case 2: canned = CannedReply::notJson(); break;
        case 3: canned.body = "{\"groups\":[]}"; canned.delayMs = 300; break;
        // Counts the uses: the first request gets the empty list, and the next one gets the two
        // libraries of the test data again.
        default: canned.body = "{\"groups\":[]}"; canned.times = 1; break;
        }
        m_server->setCannedReply(path, canned);
        const Reply reply = get(path);
        QVERIFY(reply.finished);
        switch (kind) {
        case 0:
            QCOMPARE(reply.status, 300);
            break;
        case 1:
            QCOMPARE(reply.status, 302);
            QCOMPARE(reply.redirect, QUrl(QStringLiteral("http://127.0.0.1:1/elsewhere")));
            break;
        case 2:
            QCOMPARE(reply.status, 200);
            QVERIFY(!reply.isJson);
            break;
        case 3:
            // The timer starts just after the request was sent and timers are coarse, so 10 ms
            // less than the 300 are allowed.
            QVERIFY2(reply.elapsedMs >= 290, QByteArray::number(reply.elapsedMs).constData());
            QCOMPARE(reply.json.value("groups").toArray().size(), 0);
            break;
        default: {
            QCOMPARE(reply.json.value("groups").toArray().size(), 0);
            const Reply second = get(path);
            QCOMPARE(second.json.value("groups").toArray().size(), 2);
            break;
        }
        }
        // The fault of one path leaves the others alone.
        QCOMPARE(get(QStringLiteral("api/v2/person/list")).status, 200);
    }

    void silenceThenLateDelivery()
    {
        const QString path = QStringLiteral("api/v2/device/resource");
        // Keeps the request open without an answer. The body set on it is what the client gets
        // once the reply is released.
        CannedReply held = CannedReply::silence();
        held.body = "{\"total\":9,\"used\":0,\"unused\":9}";
        m_server->setCannedReply(path, held);
        // get() would wait for the reply and abort it on a timeout, so the request is sent
        // directly and the pointer is kept.
        QNetworkReply *pending = m_manager->get(QNetworkRequest(url(path, {}, true)));
        QSignalSpy logged(m_server.get(), &FaceServer::requestLogged);
        // The request must have reached the server before the pause below means anything,
        // otherwise an unfinished reply would prove nothing.
        QTRY_VERIFY(!m_server->requestLog().isEmpty());
        QTest::qWait(200);
        QVERIFY(!pending->isFinished());
        // A held request is logged at once, with status 0 as long as no answer has been sent.
        QCOMPARE(m_server->requestLog().last().status, 0);
        // Other requests are answered meanwhile, on other connections.
        QCOMPARE(get(QStringLiteral("api/v2/group/list")).status, 200);
        QVERIFY(!pending->isFinished());
        // Returns how many replies were let go, here the one that is pending.
        QCOMPARE(m_server->releaseHeld(path), 1);
        const Reply late = wait(pending);
        QCOMPARE(late.status, 200);
        QCOMPARE(late.json.value("total").toInt(), 9);
    }

    // Passwords, keys and secrets never reach the request log.
    void requestLogHoldsNoSecret()
    {
        login();
        get(QStringLiteral("api/v2/person/list"));
        recognise(FacePicture::encodeJpeg(FacePicture::generate(11)), QStringLiteral("1"),
                  QStringLiteral("80"));
        const QList<RequestLogEntry> log = m_server->requestLog();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0].path, QStringLiteral("api/v2/user/login"));
        // The password is masked, while its name, the order of the items and the user name stay
        // readable. The password comes first because login() puts it first.
        QCOMPARE(log[0].query, QStringLiteral("password=***&username=operator"));
        QCOMPARE(log[0].status, 200);
        QCOMPARE(log[2].method, QStringLiteral("POST"));
        for (const RequestLogEntry &entry : log) {
            const QString line = entry.path + QLatin1Char('?') + entry.query;
            QVERIFY2(!line.contains(QLatin1String("op-pass-1")), qPrintable(line));
            QVERIFY2(!line.contains(kKey), qPrintable(line));
            QVERIFY2(!line.contains(kSecret), qPrintable(line));
        }
        QVERIFY(log[1].query.contains(QLatin1String("api_key=***")));
        QVERIFY(log[1].query.contains(QLatin1String("api_secret=***")));
    }

    void redactionCoversEncodedNames_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << QByteArray("api_key=k&x=1") << "api_key=***&x=1";
        // %5F is an encoded underscore, so the name has to be decoded before it is compared. The
        // log still shows it the way it was sent.
        QTest::newRow("percent-encoded name") << QByteArray("api%5Fsecret=s")
                                              << "api%5Fsecret=***";
        QTest::newRow("repeated") << QByteArray("password=a&password=b")
                                  << "password=***&password=***";
        // Even a name without a value is written with the mask, so the log does not tell whether a
        // value was there.
        QTest::newRow("name without value") << QByteArray("password") << "password=***";
        // Names are compared as a whole, so "passwords" is not taken for "password".
        QTest::newRow("other names kept") << QByteArray("username=u&passwords=p")
                                          << "username=u&passwords=p";
    }

    void redactionCoversEncodedNames()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, logged);
        // Works on the raw query text alone, so no request is needed.
        QCOMPARE(FaceServer::redactQuery(raw), logged);
    }

    // Malformed HTTP, truncated bodies, oversized uploads: an error reply or a closed
    // connection, and the server keeps answering.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("statusLine"); // empty: no reply expected
        QTest::newRow("garbage") << QByteArray("\x01\x02 hello\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("no version") << QByteArray("GET /api/v2/group/list\r\n\r\n")
                                    << QByteArray("HTTP/1.1 400");
        QTest::newRow("unknown version") << QByteArray("GET / HTTP/2.0\r\n\r\n")
                                         << QByteArray("HTTP/1.1 505");
        QTest::newRow("header without colon")
            << QByteArray("GET / HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n") << QByteArray("HTTP/1.1 400");
        // A single header of 20000 bytes takes the head over its limit, although it is otherwise
        // well formed.
        QTest::newRow("oversized head")
            << QByteArray("GET / HTTP/1.1\r\nX-Long: " + QByteArray(20000, 'a') + "\r\n\r\n")
            << QByteArray("HTTP/1.1 431");
        // Only the head is sent. The refusal must come from the announced length, before the
        // server takes in any of the 9000000 bytes.
        QTest::newRow("oversized upload")
            << QByteArray("POST /api/v2/recognition/detect_identify HTTP/1.1\r\n"
                          "Content-Length: 9000000\r\n\r\n")
            << QByteArray("HTTP/1.1 413");
        QTest::newRow("negative length")
            << QByteArray("POST /api/v2/recognition/detect_identify HTTP/1.1\r\n"
                          "Content-Length: -5\r\n\r\n")
            << QByteArray("HTTP/1.1 400");
        // The body is valid chunked data, so the answer is 501, not supported, and not a complaint
        // about its form.
        QTest::newRow("chunked upload")
            << QByteArray("POST /api/v2/recognition/detect_identify HTTP/1.1\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
            << QByteArray("HTTP/1.1 501");
        // 500 bytes are announced and 13 sent. The server goes on waiting for the rest, so nothing
        // may come back while the test is watching.
        QTest::newRow("truncated body")
            << QByteArray("POST /api/v2/recognition/detect_identify HTTP/1.1\r\n"
                          "Content-Length: 500\r\n\r\nonly a little")
            << QByteArray();
        QTest::newRow("absolute target") << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n")
                                         << QByteArray("HTTP/1.1 400");
        // Asking for a WebSocket does not get round the path check: only the push path can be
        // upgraded.
        QTest::newRow("upgrade of another path")
            << QByteArray("GET /api/v2/other HTTP/1.1\r\nUpgrade: websocket\r\n\r\n")
            << QByteArray("HTTP/1.1 404");
    }

    void badInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, statusLine);
        bool closed = false;
        const QByteArray answer = rawExchange(bytes, &closed);
        if (statusLine.isEmpty()) {
            QVERIFY2(answer.isEmpty(), answer.constData());
        } else {
            QVERIFY2(answer.startsWith(statusLine), answer.left(200).constData());
            // Errors found while reading the HTTP itself have a JSON body with error_code too, so
            // a client can treat them like any other.
            QVERIFY(answer.contains("error_code"));
        }
        // A login on another connection shows that the bad input did not stop the server from
        // serving.
        QVERIFY(!login().json.contains("error_code"));
    }

    void idleConnectionIsClosed()
    {
        // Set before the client connects, and short enough for the close to come well within the
        // time that QTRY_COMPARE allows.
        m_server->setIdleTimeoutMs(150);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        socket.write("POST /api/v2/recognition/detect_identify HTTP/1.1\r\n"
                     "Content-Length: 500\r\n\r\nonly a little");
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        // A held reply keeps its connection open however long it waits.
        m_server->setCannedReply(QStringLiteral("api/v2/group/list"), CannedReply::silence());
        QNetworkReply *held =
            m_manager->get(QNetworkRequest(url(QStringLiteral("api/v2/group/list"), {}, true)));
        // More than twice the idle limit, so a held connection that still counted as idle would
        // have been closed by now.
        QTest::qWait(400);
        QVERIFY(!held->isFinished());
        // Without a path, the release is not tied to one request path. The one held reply is
        // counted.
        QCOMPARE(m_server->releaseHeld(), 1);
        QCOMPARE(wait(held).status, 200);
    }

    void keepAliveServesRequestsInOrder()
    {
        // Both requests go out in one write, so the second is already waiting while the first is
        // answered. The first leaves the connection open, which is the default in HTTP/1.1, and
        // the second asks for the close.
        const QByteArray two =
            "GET /api/v2/user/login?username=operator&password=op-pass-1 HTTP/1.1\r\n"
            "Host: 127.0.0.1\r\n\r\n"
            "GET /api/v2/device/resource?api_key=key-operator&api_secret=secret-operator "
            "HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        bool closed = false;
        const QByteArray answer = rawExchange(two, &closed);
        QVERIFY(closed);
        const int first = answer.indexOf("\"user_id\"");
        const int second = answer.indexOf("\"total\"");
        // "user_id" comes from the login and "total" from the resources, so their positions show
        // the order of the replies. The check on first also rules out -1, the result of a failed
        // search.
        QVERIFY2(first > 0 && second > first, answer.constData());
    }

    void uploadAfterContinue()
    {
        const QByteArray body =
            clientUpload(kBoundary, FacePicture::encodeJpeg(FacePicture::generate(11)));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        // The head goes out alone, with the length of a body that has not been sent yet. The empty
        // device_id is accepted.
        socket.write("POST /api/v2/recognition/detect_identify?api_key=key-operator&"
                     "api_secret=secret-operator&device_id=&group_id=1&threshold=80 HTTP/1.1\r\n"
                     "Expect: 100-continue\r\nContent-Type: multipart/form-data; boundary="
                     + kBoundary + "\r\nContent-Length: " + QByteArray::number(body.size())
                     + "\r\n\r\n");
        QByteArray answer;
        // The condition is evaluated again and again, and readAll() empties the socket each time,
        // so the pieces have to be collected in answer.
        QTRY_VERIFY((answer += socket.readAll()).contains("\r\n\r\n"));
        // Nothing but the interim reply may have come so far, since the server cannot judge a
        // picture it has not received.
        QCOMPARE(answer, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
        socket.write(body);
        // Clears the interim reply, so that the check below looks at the start of the final one.
        answer.clear();
        QTRY_VERIFY((answer += socket.readAll()).contains("\"person_id\":\"101\""));
        QVERIFY(answer.startsWith("HTTP/1.1 200"));
    }

    // A picture file named by the config is served byte for byte; a config that cannot be
    // used is refused with a reason and leaves the running store as it was.
    void configPicturesAndErrors_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("error"); // empty: loads
        QTest::newRow("picture file") << QByteArray(R"({"users": [], "groups": [{"group_id": "1"}],
            "persons": [{"person_id": "1", "groups": ["1"],
                         "faces": [{"face_id": "f", "picture": "face.jpg"}]}]})")
                                      << QString();
        QTest::newRow("missing picture file")
            << QByteArray(R"({"persons": [{"person_id": "1",
                              "faces": [{"face_id": "f", "picture": "gone.jpg"}]}]})")
            << "cannot read picture gone.jpg";
        QTest::newRow("person in an unknown library")
            << QByteArray(R"({"persons": [{"person_id": "1", "groups": ["9"]}]})")
            << "person 1 names unknown group 9";
        QTest::newRow("user without a key")
            << QByteArray(R"({"users": [{"username": "u", "api_secret": "s"}]})")
            << "a user needs username, api_key and api_secret";
        QTest::newRow("face without an id")
            << QByteArray(R"({"persons": [{"person_id": "1", "faces": [{"seed": 3}]}]})")
            << "a face needs a face_id";
        QTest::newRow("not an object") << QByteArray("[1, 2]") << "is not a JSON object";
        QTest::newRow("truncated JSON") << QByteArray(R"({"users": [)") << "is not a JSON object";
    }

    void configPicturesAndErrors()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // Quality 60 makes this file the server's only source for exactly these bytes. A picture
        // that was encoded anew would be unlikely to match them.
        const QByteArray jpeg = FacePicture::encodeJpeg(FacePicture::generate(31), 60);
        QFile picture(dir.filePath(QStringLiteral("face.jpg")));
        QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write(jpeg) == jpeg.size());
        picture.close();
        // Lies in the same directory as the picture, because the configuration names the picture
        // by its bare file name.
        QFile file(dir.filePath(QStringLiteral("config.json")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(config) == config.size());
        file.close();

        QString failure;
        // Loads into the server that is already running with the test data, so a refusal has
        // something to leave intact.
        const bool loaded = m_server->loadConfigFile(file.fileName(), &failure);
        if (!error.isEmpty()) {
            QVERIFY(!loaded);
            QVERIFY2(failure.contains(error), qPrintable(failure));
            // The four persons are 101, 102, 103 and 201 of the test data.
            QCOMPARE(m_server->store().persons.size(), 4); // the running store is kept
            return;
        }
        QVERIFY2(loaded, qPrintable(failure));
        // This configuration has no users and therefore no valid key, which pictures do not need.
        const Reply served = wait(m_manager->get(
            QNetworkRequest(QUrl(m_server->baseUrl() + QStringLiteral("pictures/f.jpg")))));
        QCOMPARE(served.body, jpeg);
        QCOMPARE(m_server->store().face(QStringLiteral("f"))->hash,
                 FacePicture::hash(FacePicture::decode(jpeg)));
    }

    // The demo's control commands reach the same controls.
    void controlCommands()
    {
        // Works on the server it is given and does not own it. As a local object it is gone before
        // cleanup() destroys the server.
        ControlChannel control(m_server.get());
        login();
        QList<QString> messages;
        auto socket = openPush(&messages);
        QTRY_COMPARE(m_server->pushSocketCount(), 1);

        QJsonObject reply = control.execute({{"cmd", "push_compare"}, {"device_id", "3"},
                                             {"matched_face_id", "2001"}, {"score", 91.5},
                                             {"seed", 4}});
        QCOMPARE(reply.value("sent").toInt(), 1);
        QTRY_COMPARE(messages.size(), 1);
        const QJsonObject compared = QJsonDocument::fromJson(messages[0].toUtf8()).object();
        QCOMPARE(compared.size(), 11);
        QCOMPARE(compared.value("group_name").toString(), QStringLiteral("Blacklist"));
        QCOMPARE(compared.value("score").toDouble(), 91.5);

        // The count of 0 is still a regular answer: a push without a receiver is not an error.
        reply = control.execute({{"cmd", "push_capture"}, {"device_id", "4"}, {"user_id", "8"}});
        QCOMPARE(reply.value("sent").toInt(), 0); // the socket is the operator's

        reply = control.execute({{"cmd", "set_recognition"}, {"group_id", "1"},
                                 {"person_id", "102"}, {"score", 66.5}});
        QVERIFY(reply.value("ok").toBool());
        // By comparison this picture would be person 101, so getting 102 shows that the command
        // took effect. The score of 66.5 is below the threshold of 80, hence "same" is false.
        const QByteArray jpeg = FacePicture::encodeJpeg(FacePicture::generate(11));
        const QJsonObject recognition =
            recognise(jpeg, QStringLiteral("1"), QStringLiteral("80")).json
                .value("recognition").toObject();
        QCOMPARE(recognition.value("person_id").toString(), QStringLiteral("102"));
        QCOMPARE(recognition.value("confidence").toDouble(), 66.5);
        QVERIFY(!recognition.value("same").toBool());

        reply = control.execute({{"cmd", "check_multipart"}});
        QCOMPARE(reply.value("matches").toBool(), true);
        reply = control.execute({{"cmd", "last_multipart"}});
        // The body contains picture bytes that JSON text cannot carry, so it is passed as Base64.
        const QByteArray lastBody =
            QByteArray::fromBase64(reply.value("body_base64").toString().toLatin1());
        QCOMPARE(lastBody, clientUpload(kBoundary, jpeg));

        // The path may start with a slash here. The request it has to catch is logged without one.
        reply = control.execute({{"cmd", "set_reply"}, {"path", "/api/v2/person/list"},
                                 {"hold", true}, {"body", "{\"persons\":[]}"}});
        QVERIFY(reply.value("ok").toBool());
        QNetworkReply *held =
            m_manager->get(QNetworkRequest(url(QStringLiteral("api/v2/person/list"), {}, true)));
        // The release only finds something once the request has arrived, so the test waits for its
        // log entry first.
        QTRY_COMPARE(m_server->requestLog().last().path, QStringLiteral("api/v2/person/list"));
        QCOMPARE(control.execute({{"cmd", "release"}}).value("released").toInt(), 1);
        QCOMPARE(wait(held).json.value("persons").toArray().size(), 0);

        reply = control.execute({{"cmd", "set_reply"}, {"path", "api/v2/group/list"},
                                 {"status", 307}, {"location", "http://127.0.0.1:1/"}});
        QVERIFY(reply.value("ok").toBool());
        QCOMPARE(get(QStringLiteral("api/v2/group/list")).redirect,
                 QUrl(QStringLiteral("http://127.0.0.1:1/")));
        control.execute({{"cmd", "clear_replies"}});
        // The redirect set above had no limit on its uses, so a 200 here shows that clear_replies
        // removed it.
        QCOMPARE(get(QStringLiteral("api/v2/group/list")).status, 200);

        // The log that leaves through the control channel must be as free of secrets as the one
        // read directly from the server.
        const QByteArray log =
            QJsonDocument(control.execute({{"cmd", "log"}}).value("log").toArray()).toJson();
        QVERIFY(log.contains("api/v2/user/login"));
        QVERIFY(!log.contains("op-pass-1"));
        QVERIFY(!log.contains(kSecret.toUtf8()));

        QSignalSpy disconnected(socket.get(), &QWebSocket::disconnected);
        QCOMPARE(control.execute({{"cmd", "drop_push"}}).value("dropped").toInt(), 1);
        QTRY_COMPARE(disconnected.count(), 1);
        // A command without its path is answered with ok false, and so is a line that is not valid
        // JSON. Neither may stop the channel.
        QCOMPARE(control.execute({{"cmd", "set_reply"}}).value("ok").toBool(), false);
        QCOMPARE(control.executeLine("{\"cmd\": ").value("ok").toBool(), false);
    }

    // Parser pieces on their own, with inputs a socket cannot easily deliver in one piece.
    void requestSplitAnywhere()
    {
        const QByteArray request =
            "POST /api/v2/recognition/detect_identify?group_id=1&threshold= HTTP/1.1\r\n"
            "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 5\r\n\r\nhello";
        // Tries every position that leaves both halves non-empty, so the cut also falls inside the
        // request line, between the bytes of a line end and inside the body. Even the last cut
        // lacks one body byte, so the first half must always ask for more.
        for (int split = 1; split < request.size(); ++split) {
            HttpRequestParser parser;
            QCOMPARE(parser.feed(request.left(split)), HttpRequestParser::State::NeedMore);
            QCOMPARE(parser.feed(request.mid(split)), HttpRequestParser::State::Complete);
            const HttpRequest parsed = parser.take();
            QCOMPARE(parsed.body, QByteArray("hello"));
            QCOMPARE(parsed.queryValue("threshold"), QString());
            // "threshold=" is present but empty. queryValue() alone cannot tell that from a
            // missing parameter, so hasQuery() is needed to distinguish them.
            QVERIFY(parsed.hasQuery("threshold"));
            // The request spells it Content-Type, so this also checks that header names are found
            // regardless of case.
            QCOMPARE(Multipart::boundaryOf(parsed.header("content-type")), QByteArray("b"));
        }
    }
};

// There is no QGuiApplication here, so the generating, encoding and decoding of face pictures has
// to work without one. The include below brings in the meta-object code of the test class.
QTEST_GUILESS_MAIN(TestFaceSim)
#include "tst_facesim.moc"
