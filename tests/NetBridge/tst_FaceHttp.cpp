// The face-server client's transport: URL form, reply acceptance, the watchdog on the shared
// clock, late and duplicated replies, the multipart upload, the log and picture downloads.

#include "FaceHttpTestSupport.h"

#include "lumora/Clock.h"

#include <QtTest>

using namespace netbridge;

// Lets a scripted reply be a column of the data-driven tests.
Q_DECLARE_METATYPE(FakeFaceServer::Reply)

namespace {

// A message with a fixed path, used only to look at the URL it builds; it is not sent.
class PlainMessage : public CMessage
{
public:
    PlainMessage() : CMessage(QStringLiteral("api/v2/x")) {}

protected:
    int readReply(const QJsonObject &) override { return 0; }
};

const QByteArray kResourceReply = "{\"total\":4,\"used\":1,\"unused\":3}";

// Folds the outcome into one number the tests can compare: the total of an accepted reply, or -1
// for a failed call. Giving each reply a different total shows which one an exchange received.
int resourceTotal(HttpProcess &http, const FaceLoginKey &key)
{
    int total = -1, used = -1, unused = -1;
    return http.getResource(key, total, used, unused) == 0 ? total : -1;
}

// Sends one exchange to a silent server: it still waits 10 s after its send and fails once
// more than 10 s have passed.
void expectFullTimeThenFailure(HttpProcess &http, const FaceLoginKey &key,
                               FakeFaceServer &server, lumora::ManualClock &clock)
{
    // Counted relative to what is already recorded, as a test may call this several times without
    // clearing the list.
    const int before = server.requests().size();
    server.queue(FakeFaceServer::silent());
    auto pending = runAside([&] { return resourceTotal(http, key); });
    // The request must have arrived before the clock moves; otherwise the advance could fall
    // before the send and the exchange would seem younger than intended.
    QVERIFY(server.waitForRequests(before + 1));
    clock.advanceMs(HttpProcess::kReplyLimitMs);
    // The limit itself still counts as in time, and one millisecond more does not. The tick is
    // called by hand so that the watchdog looks at the clock at exactly these two moments.
    http.watchdogTick();
    QVERIFY2(http.exchangeWaiting(), "ten seconds are not yet too long");
    QVERIFY2(!isDone(pending), "ten seconds are not yet too long");
    clock.advanceMs(1);
    http.watchdogTick();
    pending.wait();
    QCOMPARE(pending.get(), -1);
}

// The whole upload body, line ends included: a name part with a fixed UTF-8 text, then the picture
// as raw bytes, then the closing boundary with its two extra dashes. The boundary is passed in
// because it differs from upload to upload.
QByteArray expectedMultipart(const QByteArray &boundary, const QByteArray &picture)
{
    return "--" + boundary + "\r\n"
        + "Content-Disposition: form-data; name=\"name\"\r\n"
        + "Content-Transfer-Encoding: 8bit\r\n"
        + "\r\n"
        + QString::fromUtf8("文件名称").toUtf8()
        + "\r\n--" + boundary + "\r\n"
        + "Content-Disposition: form-data; name=\"img\"; filename=\"photo.jpg\"\r\n"
        + "Content-Transfer-Encoding: 8bit\r\n"
        + "\r\n"
        + picture
        + "\r\n--" + boundary + "--\r\n";
}

} // namespace

// Each test builds its own server and client, so no login, queued reply or recorded request
// carries over from one to the next.
class FaceHttpTest : public QObject
{
    Q_OBJECT

private slots:
    void urlForm_data();
    void urlForm();
    void boundaryForm();
    void rejectedReplies_data();
    void rejectedReplies();
    void silentServerFailsAfterTenSeconds();
    void everyExchangeGetsItsFullTime();
    void silentServerInRealTime();
    void lateReplyIsDiscarded();
    void duplicatedReplyIsDiscarded();
    void hungRepliesReleaseTheirConnections();
    void unknownLoginSendsNothing();
    void noExchangeFromTheClientThread();
    void loginsAreKeyedByServer();
    void multipartUploadIsByteExact();
    void logHoldsNoSecrets();
    void downloads_data();
    void downloads();
};

void FaceHttpTest::urlForm_data()
{
    QTest::addColumn<QStringList>("parameters"); // name, value, name, value ... in setter order
    QTest::addColumn<QString>("url");
    QTest::newRow("no parameters drops the question mark")
        << QStringList() << QStringLiteral("http://h:1/api/v2/x");
    QTest::newRow("ascending names whatever the setter order")
        << QStringList{"b", "2", "a", "1", "c", "3"}
        << QStringLiteral("http://h:1/api/v2/x?a=1&b=2&c=3");
    QTest::newRow("setting twice keeps the last value")
        << QStringList{"a", "1", "a", "2"} << QStringLiteral("http://h:1/api/v2/x?a=2");
    // Names sort by character code and not by alphabet: B is 0x42, the underscore 0x5F and b 0x62,
    // hence B, _, b.
    QTest::newRow("plain character order")
        << QStringList{"b", "1", "_", "3", "B", "2"}
        << QStringLiteral("http://h:1/api/v2/x?B=2&_=3&b=1");
    // A blank becomes %20 and not a plus sign, a real plus becomes %2B, and é becomes its two
    // UTF-8 bytes, %C3%A9.
    QTest::newRow("names and values are percent-encoded query components")
        << QStringList{"a b", QString::fromUtf8("x&y=z/é?#+")}
        << QStringLiteral("http://h:1/api/v2/x?a%20b=x%26y%3Dz%2F%C3%A9%3F%23%2B");
    // The equals sign stays as well, so the server can tell an empty value from a parameter that
    // was not sent.
    QTest::newRow("an empty value keeps its name")
        << QStringList{"device_id", ""} << QStringLiteral("http://h:1/api/v2/x?device_id=");
}

void FaceHttpTest::urlForm()
{
    QFETCH(QStringList, parameters);
    QFETCH(QString, url);
    PlainMessage message;
    message.setServerAddress(QStringLiteral("h"), 1);
    message.setAddress();
    // The list holds name and value in turn, so the loop steps by two.
    for (int i = 0; i + 1 < parameters.size(); i += 2)
        message.insertParameter(parameters[i], parameters[i + 1]);
    QCOMPARE(message.url(), url);
}

void FaceHttpTest::boundaryForm()
{
    // The boundary depends on the number passed in alone: the same number gives the same boundary,
    // and the next number gives a different one.
    const QByteArray boundary = HttpProcess::makeBoundary(1767225600);
    QVERIFY2(QRegularExpression(QStringLiteral("^-{27}[0-9]+$"))
                 .match(QString::fromLatin1(boundary))
                 .hasMatch(),
             boundary.constData());
    QCOMPARE(HttpProcess::makeBoundary(1767225600), boundary);
    QVERIFY(HttpProcess::makeBoundary(1767225601) != boundary);
}

void FaceHttpTest::rejectedReplies_data()
{
    QTest::addColumn<FakeFaceServer::Reply>("reply");
    // The rows with a bad status carry a body that would be accepted under status 200. A client
    // that overlooked the status would return 4 instead of -1, so the status alone is what these
    // rows test.
    FakeFaceServer::Reply redirect = FakeFaceServer::status(302, "Found", kResourceReply);
    redirect.headers.append(qMakePair(QByteArray("Location"),
                                      QByteArray("http://127.0.0.1:1/elsewhere")));
    FakeFaceServer::Reply moved = FakeFaceServer::status(301, "Moved", kResourceReply);
    moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/api/v2/device/resource")));

    QTest::newRow("status 300") << FakeFaceServer::status(300, "Multiple Choices", kResourceReply);
    QTest::newRow("redirect 302") << redirect;
    QTest::newRow("redirect 301 to the same path") << moved;
    QTest::newRow("status 404") << FakeFaceServer::status(404, "Not Found", kResourceReply);
    QTest::newRow("status 500") << FakeFaceServer::status(500, "Error", kResourceReply);
    QTest::newRow("non-JSON body") << FakeFaceServer::json("<html>total: 4</html>");
    QTest::newRow("empty body") << FakeFaceServer::json(QByteArray());
    QTest::newRow("JSON that is not an object") << FakeFaceServer::json("[4,1,3]");
    QTest::newRow("truncated JSON") << FakeFaceServer::json("{\"total\":4,\"used\":");
    // Well-formed JSON with a usable total, so that only its size can be the ground for refusal:
    // the padding alone is 204800 bytes, against the 65536 that rejectedReplies() allows.
    QTest::newRow("body over the limit")
        << FakeFaceServer::json("{\"total\":4,\"pad\":\"" + QByteArray(200 * 1024, 'x') + "\"}");
}

void FaceHttpTest::rejectedReplies()
{
    QFETCH(FakeFaceServer::Reply, reply);
    FakeFaceServer server;
    // The argument is the largest reply body the client accepts, kept small here so that the
    // oversized row stays cheap.
    HttpProcess http(64 * 1024);
    const FaceLoginKey key = logIn(http, server);
    server.queue(reply);
    QCOMPARE(resourceTotal(http, key), -1);
    // The client is idle and usable again.
    server.queue(FakeFaceServer::json(kResourceReply));
    // A refused reply must not leave the exchange open or spoil the login; the same key works at
    // once.
    QCOMPARE(resourceTotal(http, key), 4);
}

void FaceHttpTest::silentServerFailsAfterTenSeconds()
{
    // Declared before the client so that it is in place when the client starts and outlives it.
    // The ten seconds then pass without real waiting.
    lumora::ScopedManualClock clock;
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);

    expectFullTimeThenFailure(http, key, server, *clock);
    // A failed check inside the helper returns from the helper only, so the test has to ask and
    // stop by itself.
    if (QTest::currentTestFailed())
        return;
    server.queue(FakeFaceServer::json(kResourceReply));
    QCOMPARE(resourceTotal(http, key), 4);
}

void FaceHttpTest::everyExchangeGetsItsFullTime()
{
    lumora::ScopedManualClock clock;
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);

    // A slow exchange that is answered after 9 s ...
    server.queue(FakeFaceServer::silent());
    // The call blocks its caller until the reply comes, so it runs aside while this thread moves
    // the clock and releases the answer.
    auto slow = runAside([&] { return resourceTotal(http, key); });
    QVERIFY(server.waitForRequests(1));
    // Uses up 9000 of the 10000 ms. If the next exchange kept this start time, it would stand at
    // 19000 ms when the helper expects it to be still waiting, and would already have failed.
    clock->advanceMs(9000);
    http.watchdogTick();
    server.answerHeld(kResourceReply);
    slow.wait();
    QCOMPARE(slow.get(), 4);

    // ... and the next one, sent at once, still has its own 10 s.
    expectFullTimeThenFailure(http, key, server, *clock);
}

// No manual clock and no tick by hand here: the client has to notice the time-out by itself. The
// test therefore really takes ten seconds, with two more allowed for the watchdog's own rhythm and
// a busy machine.
void FaceHttpTest::silentServerInRealTime()
{
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);
    server.queue(FakeFaceServer::silent());
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(resourceTotal(http, key), -1);
    const qint64 ms = elapsed.elapsed();
    QVERIFY2(ms >= 10000 && ms <= 12000, qPrintable(QString::number(ms)));
}

void FaceHttpTest::lateReplyIsDiscarded()
{
    lumora::ScopedManualClock clock;
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);
    expectFullTimeThenFailure(http, key, server, *clock);
    if (QTest::currentTestFailed())
        return;

    // The next exchange is answered after the old request's reply finally comes.
    FakeFaceServer::Reply second = FakeFaceServer::json("{\"total\":2}");
    // The delay leaves time for the old reply to arrive first. It runs on a real timer, while the
    // client's limit follows the manual clock and does not move.
    second.delayMs = 300;
    server.queue(second);
    auto pending = runAside([&] { return resourceTotal(http, key); });
    // The hung request was the first since the login, so the second is the exchange now waiting.
    QVERIFY(server.waitForRequests(2));
    // Goes to the connection of the exchange that has already failed, if it is still open. A
    // client that took whatever reply came next would return 1 instead of 2.
    server.answerHeld("{\"total\":1}");
    pending.wait();
    QCOMPARE(pending.get(), 2);
}

void FaceHttpTest::duplicatedReplyIsDiscarded()
{
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);
    FakeFaceServer::Reply twice = FakeFaceServer::json("{\"total\":1}");
    // Both copies leave in one write, so the second is already on its way when the first exchange
    // ends.
    twice.kind = FakeFaceServer::Reply::Twice;
    server.queue(twice);
    QCOMPARE(resourceTotal(http, key), 1);
    FakeFaceServer::Reply later = FakeFaceServer::json("{\"total\":2}");
    // Gives the surplus copy 100 ms to do harm: taken for the answer to this exchange, it would
    // yield 1.
    later.delayMs = 100;
    server.queue(later);
    QCOMPARE(resourceTotal(http, key), 2);
    // A third exchange shows that the replies have not slipped by one, which would give 2 here.
    server.queue(FakeFaceServer::json("{\"total\":3}"));
    QCOMPARE(resourceTotal(http, key), 3);
}

void FaceHttpTest::hungRepliesReleaseTheirConnections()
{
    lumora::ScopedManualClock clock;
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);
    // More hung exchanges than the connections one host gets.
    for (int i = 0; i < 8; ++i)
        expectFullTimeThenFailure(http, key, server, *clock);
    if (QTest::currentTestFailed())
        return;
    server.queue(FakeFaceServer::json(kResourceReply));
    QCOMPARE(resourceTotal(http, key), 4);
}

void FaceHttpTest::unknownLoginSendsNothing()
{
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);
    // Each of these two keys differs from the valid one in a single field, the user or the port,
    // so both must take part in the lookup. The empty key is tried below.
    const FaceLoginKey otherUser{key.host, key.port, QStringLiteral("u2")};
    const FaceLoginKey otherPort{key.host, key.port + 1, key.userId};
    QCOMPARE(resourceTotal(http, otherUser), -1);
    QCOMPARE(resourceTotal(http, otherPort), -1);
    QCOMPARE(http.getCompareCount(FaceLoginKey(), QDateTime(), QDateTime()), -1);
    // Gives a request that was sent by mistake time to arrive before the list is checked.
    QTest::qWait(50);
    QCOMPARE(server.requests().size(), 0);
}

void FaceHttpTest::noExchangeFromTheClientThread()
{
    QTemporaryDir folder;
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);
    // A handler that runs on the client's own thread and asks for an exchange there would wait
    // for itself; it is refused at once instead.
    std::atomic<int> result{1};
    // With a direct connection the handler runs on the thread that emits the signal, which is the
    // situation to test. The result is atomic because that thread writes it and this one reads it;
    // it starts at 1 so that -1 can only come from the handler.
    connect(&http, &HttpProcess::downloadFinished, &http,
            [&](const QString &, bool) { result = resourceTotal(http, key); },
            Qt::DirectConnection);
    server.queue(FakeFaceServer::json("PICTURE"));
    const FaceLoginKey own{QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("1")};
    QCOMPARE(http.downloadFile(own, QStringLiteral("http://127.0.0.1:%1/p.jpg").arg(server.port()),
                               folder.filePath(QStringLiteral("p.jpg")), folder.path()),
             0);
    QTRY_COMPARE(result.load(), -1);
    // The one request is the download; the refused exchange sent nothing.
    QCOMPARE(server.requests().size(), 1);
    // The client goes on serving other threads.
    server.queue(FakeFaceServer::json(kResourceReply));
    QCOMPARE(resourceTotal(http, key), 4);
}

void FaceHttpTest::loginsAreKeyedByServer()
{
    FakeFaceServer first;
    FakeFaceServer second;
    HttpProcess http;
    // Both servers answer with the same user id.
    const FaceLoginKey a = logIn(http, first, "u1", "KEYA", "SECRETA");
    // Host and user id equal those of the first login, and only the port differs. This login must
    // not replace the keys stored for the first.
    const FaceLoginKey b = logIn(http, second, "u1", "KEYB", "SECRETB");
    QVERIFY(!(a == b));
    first.queue(FakeFaceServer::json("{\"total\":1}"));
    second.queue(FakeFaceServer::json("{\"total\":2}"));
    QCOMPARE(resourceTotal(http, a), 1);
    QCOMPARE(resourceTotal(http, b), 2);
    // logIn() clears the list after the login, so the first entry is the resource request. Its
    // keys show which login was used, independently of the reply.
    QCOMPARE(first.requests().value(0).target,
             QByteArray("/api/v2/device/resource?api_key=KEYA&api_secret=SECRETA"));
    QCOMPARE(second.requests().value(0).target,
             QByteArray("/api/v2/device/resource?api_key=KEYB&api_secret=SECRETB"));
    // The wire still names the plain user id.
    second.queue(FakeFaceServer::json("{\"count\":0}"));
    // The port belongs to the client's own key and must not leak into the user_id it sends.
    QCOMPARE(http.getCompareCount(b, QDateTime(), QDateTime()), 0);
    QVERIFY(second.requests().value(1).target.endsWith("&user_id=u1"));
}

void FaceHttpTest::multipartUploadIsByteExact()
{
    FakeFaceServer server;
    HttpProcess http;
    const FaceLoginKey key = logIn(http, server);
    // Bytes that look like the body's own framing must pass unchanged.
    QByteArray picture("\xff\xd8\xff\xe0\r\n--", 8);
    // 8 + 1000 + 6 + 300 = 1314 bytes. Code that treated the picture as a C string would stop at
    // the first zero byte, after 8 of them.
    picture += QByteArray(1000, '\0') + "\r\n\r\n--" + QByteArray(300, '\x7f');
    server.queue(FakeFaceServer::json("{\"recognition\":{\"face_id\":\"f1\"}}"));
    RecognizeResult result;
    QCOMPARE(http.recognize(key, result, picture, QStringLiteral("g1"), QStringLiteral("d1"), 70),
             0);
    QCOMPARE(result.faceId, QStringLiteral("f1"));

    const FakeFaceServer::Request request = server.requests().value(0);
    QCOMPARE(request.method, QByteArray("POST"));
    // The call names the group before the device, yet device_id comes first: the parameters are
    // sorted here too.
    QCOMPARE(request.target, QByteArray("/api/v2/recognition/detect_identify?api_key=KEY123"
                                        "&api_secret=SECRET456&device_id=d1&group_id=g1"
                                        "&threshold=70"));
    const QByteArray contentType = request.headers.value("content-type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    QVERIFY2(contentType.startsWith(prefix), contentType.constData());
    // Taken from the header and then expected in the body, so the test also proves that both use
    // the same boundary.
    const QByteArray boundary = contentType.mid(prefix.size());
    QCOMPARE(request.body, expectedMultipart(boundary, picture));
    QCOMPARE(request.headers.value("content-length"), QByteArray::number(request.body.size()));
}

void FaceHttpTest::logHoldsNoSecrets()
{
    // These values contain characters that change when percent-encoded, such as @ to %40 and a
    // blank to %20. A log line could hold either form, so both are searched for below.
    const QByteArray password = "p@ss w0rd!";
    const QByteArray apiKey = "K3y/+=9";
    const QByteArray apiSecret = "S3cr&t#7";
    FakeFaceServer server;
    HttpProcess http;
    // Starts before the login, as that request is the one that carries the password.
    LogCapture capture;

    server.queue(FakeFaceServer::json("{\"user_id\":\"u1\",\"api_key\":\"" + apiKey
                                      + "\",\"api_secret\":\"" + apiSecret + "\"}"));
    http.setServer(QStringLiteral("127.0.0.1"), server.port());
    const FaceLoginKey key = http.login(QStringLiteral("admin"), QString::fromLatin1(password));
    QVERIFY(!key.isEmpty());
    server.queue(FakeFaceServer::json("{\"error_code\":3,\"sub_error_msg\":\"camera refused\"}"));
    // A reply with status 200 can still report an error: its error_code makes the call fail, and
    // its message has to reach the log.
    QCOMPARE(http.testDevice(key, QStringLiteral("10.0.0.5"), 80, QStringLiteral("cam"),
                             QString::fromLatin1(password), QStringLiteral("onvif")),
             -1);
    RecognizeResult result;
    // No reply is queued for this call, so the server sends its default empty object, which counts
    // as success.
    QCOMPARE(http.recognize(key, result, QByteArray("jpg"), QStringLiteral("g"), QString(), 1), 0);

    // The secrets did travel, as the server needs them.
    const auto requests = server.requests();
    QCOMPARE(requests.size(), 3);
    // In order of sending: the login, the device test and the recognition. Without these two
    // checks the search below would also pass if the secrets had been left out of the requests.
    QVERIFY(requests[0].target.contains("password=" + QUrl::toPercentEncoding(password)));
    QVERIFY(requests[2].target.contains("api_secret=" + QUrl::toPercentEncoding(apiSecret)));

    const QStringList lines = LogCapture::lines();
    // Proves that the exchanges were logged at all; an empty log would satisfy the search for
    // secrets.
    QVERIFY(lines.join(QLatin1Char('\n')).contains(QLatin1String("HttpProcess::sendMsg")));
    QVERIFY(lines.join(QLatin1Char('\n')).contains(QLatin1String("camera refused")));
    for (const QByteArray &secret : {password, apiKey, apiSecret}) {
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(QString::fromLatin1(secret)), qPrintable(line));
            QVERIFY2(!line.contains(QString::fromLatin1(QUrl::toPercentEncoding(secret))),
                     qPrintable(line));
        }
    }
}

void FaceHttpTest::downloads_data()
{
    QTest::addColumn<QString>("urlPath"); // appended to http://127.0.0.1:port, or a whole URL
    QTest::addColumn<QString>("target");  // under the picture folder
    QTest::addColumn<FakeFaceServer::Reply>("reply");
    // What downloadFile() returns: 0 means that the request went out, not that the picture
    // arrived, so rows with an error page also expect 0. With -1 nothing is sent.
    QTest::addColumn<int>("started");
    QTest::addColumn<QByteArray>("content"); // what the target holds afterwards

    const QByteArray good = "GOOD-PICTURE";
    QTest::newRow("a fetched picture replaces the old one")
        << "/pic/f1.jpg" << "f1.jpg" << FakeFaceServer::json("NEW-PICTURE") << 0
        << QByteArray("NEW-PICTURE");
    QTest::newRow("an error page keeps the good picture")
        << "/pic/f1.jpg" << "f1.jpg" << FakeFaceServer::status(404, "Not Found", "<html>")
        << 0 << good;
    QTest::newRow("status 300 keeps the good picture")
        << "/pic/f1.jpg" << "f1.jpg" << FakeFaceServer::status(300, "Choices", "x") << 0 << good;
    QTest::newRow("a redirect keeps the good picture")
        << "/pic/f1.jpg" << "f1.jpg" << FakeFaceServer::status(302, "Found", "x") << 0 << good;
    QTest::newRow("a file URL is refused")
        << "file:///etc/hostname" << "f1.jpg" << FakeFaceServer::json("x") << -1 << good;
    QTest::newRow("an ftp URL is refused")
        << "ftp://127.0.0.1/f1.jpg" << "f1.jpg" << FakeFaceServer::json("x") << -1 << good;
    // Points at the second good picture, which downloads() places beside the folder, so a write
    // outside would show.
    QTest::newRow("a target that climbs out of the folder is refused")
        << "/pic/f1.jpg" << "../f1.jpg" << FakeFaceServer::json("EVIL") << -1 << good;
    QTest::newRow("the folder itself is refused")
        << "/pic/f1.jpg" << "." << FakeFaceServer::json("EVIL") << -1 << good;
    // Pictures come from the server of the login only; "%1" is the other server's port.
    QTest::newRow("another port of the server's host is refused")
        << "http://127.0.0.1:%1/pic/f1.jpg" << "f1.jpg" << FakeFaceServer::json("EVIL") << -1
        << good;
    // %2 becomes the right server's port, so the host name alone differs. Both names lead to the
    // same machine, yet the address must match the login's as written.
    QTest::newRow("another name of the server's host is refused")
        << "http://localhost:%2/pic/f1.jpg" << "f1.jpg" << FakeFaceServer::json("EVIL") << -1
        << good;
}

void FaceHttpTest::downloads()
{
    QFETCH(QString, urlPath);
    QFETCH(QString, target);
    QFETCH(FakeFaceServer::Reply, reply);
    QFETCH(int, started);
    QFETCH(QByteArray, content);

    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("pictures")));
    const QString folder = root.filePath(QStringLiteral("pictures"));
    // Joined as plain text, so a climbing target reaches the client unresolved and the client has
    // to detect it.
    const QString path = folder + QLatin1Char('/') + target;
    // A good picture already stands at the target (and beside the folder).
    const QStringList files{folder + QStringLiteral("/f1.jpg"), root.filePath("f1.jpg")};
    for (const QString &file : files) {
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("GOOD-PICTURE");
    }

    FakeFaceServer server;
    FakeFaceServer other;
    HttpProcess http;
    // There is no login in this test: a download needs only the host and port of the key, not
    // stored API keys.
    const FaceLoginKey own{QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("1")};
    QStringList finished;
    // Queued, so the list is changed on the test's own thread and needs no lock. It is filled
    // while QTRY_COMPARE runs the event loop.
    connect(&http, &HttpProcess::downloadFinished, this,
            [&finished](const QString &file, bool) { finished.append(file); },
            Qt::QueuedConnection);
    // Both servers are ready to answer, so a request that should have been refused would succeed
    // and be seen in the record or the files.
    server.queue(reply);
    other.queue(reply);
    QString url = urlPath;
    if (urlPath.startsWith(QLatin1Char('/')))
        url = QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(urlPath);
    // Only the rows with a whole http URL still hold these marks; the others pass through
    // unchanged.
    url.replace(QLatin1String("%1"), QString::number(other.port()))
        .replace(QLatin1String("%2"), QString::number(server.port()));
    QCOMPARE(http.downloadFile(own, url, path, folder), started);
    if (started == 0) {
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(server.requests().value(0).target, urlPath.toUtf8());
    } else {
        // A refused download emits nothing to wait for, so a short pause gives a wrong request
        // time to arrive.
        QTest::qWait(50);
        QCOMPARE(server.requests().size(), 0);
        QCOMPARE(other.requests().size(), 0);
    }
    for (const QString &file : files) {
        QFile result(file);
        QVERIFY(result.open(QIODevice::ReadOnly));
        // The picture inside the folder must hold what the row expects; the one beside it must be
        // untouched in every row.
        QCOMPARE(result.readAll(), file.startsWith(folder) ? content : QByteArray("GOOD-PICTURE"));
    }
    // No temporary file is left beside the picture.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("f1.jpg")});
}

// Runs without a display but with an event loop, which the queued signals and the waiting checks
// need.
QTEST_GUILESS_MAIN(FaceHttpTest)
#include "tst_FaceHttp.moc"
