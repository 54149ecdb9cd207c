// The face-server connector's thread against the simulated face server: calls waiting on the
// thread when it stops, calls made after the stop, and the push wait under a manual clock.

#include "CFaceServerConnect.h"

#include "FaceConnectTestSupport.h"

#include "lumora/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <chrono>
#include <future>

using namespace netbridge;
using facesim::CannedReply;
using facesim::FaceServer;

namespace {

// A bound for waits that must end; reaching it is the failure, never a measurement.
constexpr std::chrono::seconds kHangBound(20);

template <typename T>
bool ended(std::future<T> &future)
{
    return future.wait_for(kHangBound) == std::future_status::ready;
}

QString compareText(const QString &url)
{
    const QJsonObject object{{"device_id", "3"},     {"group_id", "1"},     {"person_id", "101"},
                             {"face_id", "1001"},    {"dev_name", "2"},     {"user_id", "7"},
                             {"url", url},           {"person_name", "A"},  {"group_name", "G"},
                             {"compare_time", 0.0}, {"score", 90.0}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

class tst_LifetimeFaceConnect : public QObject
{
    Q_OBJECT

private:
    facesim::FaceServerThread *m_server = nullptr;
    CFaceServerConnect *m_face = nullptr;
    quint16 m_port = 0;

    int requestsOf(const QString &path)
    {
        int n = 0;
        for (const auto &entry : m_server->call([](FaceServer &s) { return s.requestLog(); }))
            n += entry.path == path;
        return n;
    }
    void startGuardPush()
    {
        QCOMPARE(m_face->LoginFaceServer("127.0.0.1", m_port, "guard", "guard-pass"), 0);
        QCOMPARE(m_face->StartFacePush(0), 0);
        QTRY_COMPARE(m_server->call([](FaceServer &s) { return s.pushSocketCount(); }), 1);
    }

private slots:
    void init()
    {
        QString error;
        m_server = facetest::startGuardServer(&error);
        QVERIFY2(m_server, qPrintable(error));
        m_port = m_server->port();
        m_face = CFaceServerConnect::instance();
        QCOMPARE(m_face->setCallbacks(facetest::ignoreEvent, facetest::ignoreAlarm,
                                      facetest::ignoreAlarm, facetest::ignoreAlarmData, nullptr),
                 0);
    }
    void cleanup()
    {
        CFaceServerConnect::release();
        m_face = nullptr;
        delete m_server;
    }

    // A push asked for before any login waits; a manual clock that never moves must not keep
    // it waiting past the stop.
    void stopEndsAPushWaitOnAStillClock()
    {
        lumora::ScopedManualClock clock;
        CFaceServerConnect *face = m_face;
        auto waiting = std::async(std::launch::async, [face] { return face->StartFacePush(0); });
        QTRY_COMPARE(face->waitingCalls(), 1);
        CFaceServerConnect::release();
        m_face = nullptr;
        QVERIFY(ended(waiting));
        QCOMPARE(waiting.get(), -1);
    }

    // The push wait reads the seconds clock: more than 5 s on it ends the wait.
    void pushWaitEndsOnTheSecondsClock()
    {
        lumora::ScopedManualClock clock;
        CFaceServerConnect *face = m_face;
        auto waiting = std::async(std::launch::async, [face] { return face->StartFacePush(0); });
        QTRY_COMPARE(face->waitingCalls(), 1);
        clock->advanceMs(6000);
        m_face->pushWaitTick();
        QVERIFY(ended(waiting));
        QCOMPARE(waiting.get(), -1);
        QCOMPARE(m_face->pushState(0), 1); // the request stays pending
    }

    // A logout waits for the thread, which a held face lookup keeps busy; the stop answers
    // the logout at once, before the lookup ends.
    void stopAnswersACallStillQueued()
    {
        lumora::ScopedManualClock clock;
        startGuardPush();
        CannedReply held;
        held.hold = true;
        m_server->call([&](FaceServer &s) { s.setCannedReply("api/v2/face/get_info", held); });
        const QString url = m_server->call([](FaceServer &s) { return s.baseUrl(); }) + "p.jpg";
        QCOMPARE(m_server->call([&](FaceServer &s) { return s.pushRaw(compareText(url)); }), 1);
        QTRY_COMPARE(requestsOf(QStringLiteral("api/v2/face/get_info")), 1);
        CFaceServerConnect *face = m_face;
        auto logout = std::async(std::launch::async, [face] { return face->LogoutFaceServer(0); });
        QTRY_COMPARE(face->waitingCalls(), 1);
        auto stopping = std::async(std::launch::async, [] { CFaceServerConnect::release(); });
        m_face = nullptr;
        QVERIFY(ended(logout));
        QCOMPARE(logout.get(), -1);
        m_server->call([](FaceServer &s) { s.releaseHeld(); });
        QVERIFY(ended(stopping));
    }

    // After the stop every call that needs the thread fails at once.
    void callsAfterTheStopFailAtOnce_data()
    {
        QTest::addColumn<int>("call");
        QTest::newRow("push start") << 0;
        QTest::newRow("logout of an open push") << 1;
    }
    void callsAfterTheStopFailAtOnce()
    {
        QFETCH(int, call);
        lumora::ScopedManualClock clock;
        startGuardPush();
        m_face->stopThread();
        CFaceServerConnect *face = m_face;
        auto answer = std::async(std::launch::async, [face, call] {
            return call == 0 ? face->StartFacePush(0) : face->LogoutFaceServer(0);
        });
        QVERIFY(ended(answer));
        QCOMPARE(answer.get(), -1);
    }
};

QTEST_GUILESS_MAIN(tst_LifetimeFaceConnect)
#include "tst_lifetime_faceconnect.moc"
