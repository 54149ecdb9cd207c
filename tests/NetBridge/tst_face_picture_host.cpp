// Face pictures come from the face server that was logged in to, and from nowhere else: a push
// or a reply naming another host or port gets its picture refused, with a log line and no
// request. A second simulated server on this machine stands for the foreign address and shows
// that it was never asked.

#include "CFaceServerConnect.h"
#include "NetBridgeAlarms.h"

#include "FaceConnectTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <mutex>

using namespace netbridge;
using facesim::CannedReply;
using facesim::FaceServer;

namespace {

// The connector's callback appends here while the test polls count(), so both sides take the
// mutex. One entry is kept per delivered picture record, even when the record carries no bytes.
struct Pictures
{
    std::mutex mutex;
    QList<QByteArray> bytes;

    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes.size();
    }
};

// The pixel bytes lie behind a pointer in the record, so they are copied during the call. A record
// of length 0 still adds an entry, an empty one, which is how a refused picture shows up in the
// count.
void onAlarm(int code, int, void *record, int, void *user)
{
    // init() registers this function for both alarm callbacks, so other codes arrive too. They
    // must leave before the memcpy, which reads the record as a FaceAlarmPicture.
    if (code != DEVICE_ALARM_FACE_PUSH_PICTURE)
        return;
    FaceAlarmPicture picture;
    std::memcpy(&picture, record, sizeof picture);
    auto *pictures = static_cast<Pictures *>(user);
    std::lock_guard<std::mutex> lock(pictures->mutex);
    pictures->bytes.append(QByteArray(reinterpret_cast<const char *>(picture.data),
                                      picture.length));
}

// The url goes into the push text exactly as given, which lets a test name a foreign address in an
// otherwise ordinary capture.
QString captureText(const QString &url)
{
    const QJsonObject object{{"device_id", "3"}, {"dev_name", "2"},     {"user_id", "7"},
                             {"url", url},       {"username", "guard"}, {"capture_time", 0.0}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Returns null when the guard server does not start. The caller owns the server; cleanup() deletes
// both.
facesim::FaceServerThread *startServer(QString *error)
{
    facesim::FaceServerThread *server = facetest::startGuardServer(error);
    if (!server)
        return nullptr;
    // Each serves the same picture, so a fetch from either would deliver it.
    CannedReply picture;
    picture.body = "PICTURE";
    picture.contentType = "image/jpeg";
    // The lambda holds picture by reference, so it has to have run before this function returns.
    server->call([&](FaceServer &s) { s.setCannedReply("pics/p.jpg", picture); });
    return server;
}

} // namespace

class tst_FacePictureHost : public QObject
{
    Q_OBJECT

private:
    facesim::FaceServerThread *m_own = nullptr;
    facesim::FaceServerThread *m_other = nullptr;
    CFaceServerConnect *m_face = nullptr;
    Pictures *m_pictures = nullptr;
    QTemporaryDir *m_folder = nullptr;

    // Counts log entries whose path equals the given one. Paths are written without a leading
    // slash, and one with it would count as 0.
    static int requestsOf(facesim::FaceServerThread *server, const QString &path)
    {
        int n = 0;
        for (const auto &entry : server->call([](FaceServer &s) { return s.requestLog(); }))
            n += entry.path == path;
        return n;
    }
    static quint16 portOf(facesim::FaceServerThread *server) { return server->port(); }
    // QCOMPARE leaves only this helper when it fails: the test that called it goes on, already
    // marked as failed.
    void logIn()
    {
        QCOMPARE(m_face->LoginFaceServer("127.0.0.1", portOf(m_own), "guard", "guard-pass"), 0);
    }

private slots:
    void init()
    {
        QString error;
        m_own = startServer(&error);
        QVERIFY2(m_own, qPrintable(error));
        m_other = startServer(&error);
        QVERIFY2(m_other, qPrintable(error));
        m_pictures = new Pictures;
        m_folder = new QTemporaryDir;
        m_face = CFaceServerConnect::instance();
        // The same function takes both alarm slots, so a picture is seen whichever of them it
        // comes through. m_pictures comes back as the user pointer.
        QCOMPARE(m_face->setCallbacks(facetest::ignoreEvent, onAlarm, onAlarm,
                                      facetest::ignoreAlarmData, m_pictures),
                 0);
        QCOMPARE(m_face->setPictureDir(m_folder->path().toUtf8().constData()), 0);
    }
    void cleanup()
    {
        // The connector goes first, because its callbacks write into m_pictures. Freed earlier,
        // that pointer would dangle during a late delivery.
        CFaceServerConnect::release();
        m_face = nullptr;
        delete m_own;
        delete m_other;
        delete m_pictures;
        delete m_folder;
    }

    void capturePictureOnlyFromTheServer_data()
    {
        QTest::addColumn<QString>("url"); // %1 the server's port, %2 the other server's
        QTest::addColumn<bool>("fetched");
        QTest::newRow("the server's own host and port") << "http://127.0.0.1:%1/pics/p.jpg"
                                                       << true;
        QTest::newRow("another port of this machine") << "http://127.0.0.1:%2/pics/p.jpg"
                                                     << false;
        QTest::newRow("another name of the server's host")
            << "http://localhost:%1/pics/p.jpg" << false;
    }
    void capturePictureOnlyFromTheServer()
    {
        QFETCH(QString, url);
        QFETCH(bool, fetched);
        logIn();
        QCOMPARE(m_face->StartFacePush(0), 0);
        // pushRaw() below is expected to reach one socket, so the server must have seen the push
        // connection first.
        QTRY_COMPARE(m_own->call([](FaceServer &s) { return s.pushSocketCount(); }), 1);
        // Plain replacement is needed here. QString::arg fills the lowest marker present, so a url
        // holding only %2 would get this server's own port and the second row would test nothing
        // foreign.
        url.replace(QLatin1String("%1"), QString::number(portOf(m_own)))
            .replace(QLatin1String("%2"), QString::number(portOf(m_other)));
        // Registered before the push, since the line may come at once. An expected message that
        // never appears fails the test, so the refusal has to be logged.
        if (!fetched)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("picture refused, not on the"));
        QCOMPARE(m_own->call([&](FaceServer &s) { return s.pushRaw(captureText(url)); }), 1);
        // A refused push still delivers one record, so its arrival marks the point where the
        // decision has been made and the request counts can be read.
        QTRY_COMPARE(m_pictures->count(), 1);
        QCOMPARE(m_pictures->bytes.value(0), fetched ? QByteArray("PICTURE") : QByteArray());
        QCOMPARE(requestsOf(m_own, QStringLiteral("pics/p.jpg")), fetched ? 1 : 0);
        QCOMPARE(requestsOf(m_other, QStringLiteral("pics/p.jpg")), 0);
    }

    // A face record whose picture lies elsewhere: the hit names the file, nothing is fetched.
    void facePictureOfAReplyOnlyFromTheServer()
    {
        logIn();
        const QString foreign =
            QStringLiteral("http://127.0.0.1:%1/pics/p.jpg").arg(portOf(m_other));
        // Only the face lookup is canned. The name is absent from this reply, so the "Alice"
        // expected below has to come from the person lookup.
        CannedReply face;
        face.body = QJsonDocument(QJsonObject{{"face", QJsonObject{{"face_id", "1001"},
                                                                   {"person_id", "101"},
                                                                   {"url", foreign}}}})
                        .toJson(QJsonDocument::Compact);
        m_own->call([&](FaceServer &s) { s.setCannedReply("api/v2/face/get_info", face); });
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("refused, not on the face server"));
        FaceTargetInfo hit{};
        // The refusal does not fail the call: it returns 0 and fills in the target path, although
        // no file is written there.
        QCOMPARE(m_face->SaveFacePicture(0, "1001", &hit), 0);
        QCOMPARE(QString::fromUtf8(hit.szTargetPath), m_folder->path() + "/1001.jpg");
        QCOMPARE(QByteArray(hit.szName), QByteArray("Alice"));
        // The person lookup after the refusal is this client's last word to either server.
        QCOMPARE(requestsOf(m_own, QStringLiteral("api/v2/person/get_info")), 1);
        QCOMPARE(requestsOf(m_other, QStringLiteral("pics/p.jpg")), 0);
        QVERIFY(!QFileInfo::exists(m_folder->path() + "/1001.jpg"));
    }
};

QTEST_GUILESS_MAIN(tst_FacePictureHost)
#include "tst_face_picture_host.moc"
