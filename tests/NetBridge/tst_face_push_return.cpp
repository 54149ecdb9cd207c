// A face server that goes away and comes back: the lost push is reported once, the connection
// tries to log in again after intervals that double up to a minute on the shared clock, and once
// the server answers the push socket is open again and face alarms flow without an operator.

#include "CFaceServerConnect.h"
#include "NetBridgeAlarms.h"
#include "NetBridgeEvents.h"

#include "FaceConnectTestSupport.h"

#include "lumora/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cstring>
#include <mutex>

using namespace netbridge;
using facesim::CannedReply;
using facesim::FaceServer;

namespace {

// Written by the callbacks and polled by the test, hence the mutex around both counters.
struct Seen
{
    std::mutex mutex;
    int lostEvents = 0;
    int alarms = 0;

    int lost()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lostEvents;
    }
    int alarmCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return alarms;
    }
};

// Kind and length are checked before the memcpy, so a payload of another size is never read as a
// DeviceStateEvent. Only value 25 counts as a lost push; other device alarms add 0.
void onEvent(int kind, int, int, void *data, int64_t length, void *user)
{
    DeviceStateEvent event{};
    if (kind != DEVICE_EVENT_ALARM || length != int64_t(sizeof event))
        return;
    std::memcpy(&event, data, sizeof event);
    auto *seen = static_cast<Seen *>(user);
    std::lock_guard<std::mutex> lock(seen->mutex);
    seen->lostEvents += event.value == 25 ? 1 : 0;
}
// Serves both alarm callbacks and counts only DEVICE_ALARM_FACE_PUSH, so a face picture that comes
// with an alarm does not count twice.
void onAlarm(int code, int, void *, int, void *user)
{
    auto *seen = static_cast<Seen *>(user);
    std::lock_guard<std::mutex> lock(seen->mutex);
    seen->alarms += code == DEVICE_ALARM_FACE_PUSH ? 1 : 0;
}

const QString kLoginPath = QStringLiteral("api/v2/user/login");

} // namespace

class tst_FacePushReturn : public QObject
{
    Q_OBJECT

private:
    facesim::FaceServerThread *m_server = nullptr;
    CFaceServerConnect *m_face = nullptr;
    Seen *m_seen = nullptr;
    // Kept apart from the server because the restart has to listen on the same port the connector
    // will try again.
    quint16 m_port = 0;

    int sockets()
    {
        return m_server->call([](FaceServer &s) { return s.pushSocketCount(); });
    }
    // The count includes the login made by startPush(), so tests compare it with a number taken
    // beforehand.
    int logins()
    {
        int n = 0;
        for (const auto &entry : m_server->call([](FaceServer &s) { return s.requestLog(); }))
            n += entry.path == kLoginPath;
        return n;
    }
    void startPush()
    {
        QCOMPARE(m_face->LoginFaceServer("127.0.0.1", m_port, "guard", "guard-pass"), 0);
        QCOMPARE(m_face->StartFacePush(0), 0);
        QTRY_COMPARE(sockets(), 1);
    }
    // Drops the push socket at the server, which stays up; the loss is reported once.
    void losePush()
    {
        m_server->call([](FaceServer &s) { s.dropPushSockets(); });
        QTRY_COMPARE(m_seen->lost(), 1);
        // The loss clears the login as well as the push, which is why a return has to log in
        // before it can open the socket.
        QCOMPARE(m_face->pushState(0), 0);
        QCOMPARE(m_face->loginState(0), 0);
        QVERIFY(m_face->pushReturnPending(0));
    }
    void refuseLogins(bool refuse)
    {
        // Status 500 refuses the login while the server stays up and logs each try, so the tries
        // can be counted. Clearing drops all canned replies, not just this one.
        m_server->call([refuse](FaceServer &s) {
            CannedReply refusal;
            refusal.status = 500;
            refusal.body = "{}";
            if (refuse)
                s.setCannedReply(kLoginPath, refusal);
            else
                s.clearCannedReplies();
        });
    }
    // Moves the clock and lets every return that is due try.
    void advance(lumora::ScopedManualClock &clock, int64_t ms)
    {
        // The clock moves first because the tick judges by the new time. Tests read logins() right
        // after this call, so they rely on the tries having been made by the time the tick
        // returns.
        clock->advanceMs(ms);
        m_face->pushReturnTick();
    }

private slots:
    void init()
    {
        QString error;
        m_server = facetest::startGuardServer(&error);
        QVERIFY2(m_server, qPrintable(error));
        m_port = m_server->port();
        m_seen = new Seen;
        m_face = CFaceServerConnect::instance();
        QCOMPARE(m_face->setCallbacks(onEvent, onAlarm, onAlarm, facetest::ignoreAlarmData,
                                      m_seen),
                 0);
    }
    void cleanup()
    {
        // Released before m_seen is deleted, as the callbacks still write through that pointer.
        CFaceServerConnect::release();
        m_face = nullptr;
        delete m_server;
        delete m_seen;
    }

    void pushReopensOnceTheRestartedServerAnswers()
    {
        // In place before the push starts, so the loss and the waits after it are all measured on
        // the manual clock.
        lumora::ScopedManualClock clock;
        startPush();
        m_server->call([](FaceServer &s) { s.stop(); });
        QTRY_COMPARE(m_seen->lost(), 1);
        QCOMPARE(m_face->pushState(0), 0);
        // One millisecond short of the first interval of 1 s, so the return is still waiting.
        advance(clock, 999);
        QVERIFY(m_face->pushReturnPending(0));
        advance(clock, 1); // the first try finds nobody listening
        QVERIFY(m_face->pushReturnPending(0));
        QCOMPARE(m_face->pushState(0), 0);

        QString error;
        QVERIFY(m_server->call([&](FaceServer &s) { return s.start(m_port, &error); }));
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("answers again: push socket of session 0"));
        // The failed first try doubled the wait from 1 s to 2 s, so this step makes the second try
        // due.
        advance(clock, 2000);
        QTRY_COMPARE(sockets(), 1);
        // The server may count the socket before the connector has finished its own side, so this
        // is polled too.
        QTRY_VERIFY(!m_face->pushReturnPending(0));
        QCOMPARE(m_face->pushState(0), 2);
        QCOMPARE(m_face->loginState(0), 2);
        QCOMPARE(m_seen->lost(), 1); // the loss was told once, the tries not at all

        facesim::CapturePushSpec capture;
        capture.deviceId = QStringLiteral("3");
        capture.seed = 4;
        QCOMPARE(m_server->call([&](FaceServer &s) { return s.pushCapture(capture); }), 1);
        QTRY_COMPARE(m_seen->alarmCount(), 1);
    }

    void triesComeAtDoublingIntervalsUpToAMinute()
    {
        lumora::ScopedManualClock clock;
        startPush();
        // Refused before the push is lost, so no try can slip through and succeed.
        refuseLogins(true);
        const int before = logins();
        losePush();
        int tries = 0;
        // For the third interval, 3999 ms leaves the count at 2 and one more millisecond makes it
        // 3. After 32 s a doubling would give 64, so the cap holds the wait at 60 s from then on.
        for (int64_t interval : {1, 2, 4, 8, 16, 32, 60, 60, 60}) {
            advance(clock, interval * 1000 - 1);
            QCOMPARE(logins() - before, tries);
            advance(clock, 1);
            QCOMPARE(logins() - before, ++tries);
            QCOMPARE(sockets(), 0);
        }
        // Once the server takes the login, the next try reopens the push.
        refuseLogins(false);
        advance(clock, 60000);
        QTRY_COMPARE(sockets(), 1);
        QCOMPARE(m_seen->lost(), 1);
    }

    void anOperatorsStopOrStartEndsTheReturn_data()
    {
        QTest::addColumn<bool>("logout");
        QTest::newRow("logout") << true;
        QTest::newRow("push started anew") << false;
    }
    void anOperatorsStopOrStartEndsTheReturn()
    {
        QFETCH(bool, logout);
        lumora::ScopedManualClock clock;
        startPush();
        losePush();
        const int before = logins();
        if (logout) {
            QCOMPARE(m_face->LogoutFaceServer(0), 0);
        } else {
            QCOMPARE(m_face->LoginFaceServer("127.0.0.1", m_port, "guard", "guard-pass"), 0);
            QCOMPARE(m_face->StartFacePush(0), 0);
            QTRY_COMPARE(sockets(), 1);
        }
        QVERIFY(!m_face->pushReturnPending(0));
        const int afterOperator = logins();
        // Two minutes exceed the longest wait of 60 s, so a return still scheduled would show as
        // an extra login.
        advance(clock, 120000);
        QCOMPARE(logins(), afterOperator);
        // The baseline was taken after the loss: a logout adds no login, while starting anew adds
        // the operator's own one.
        QCOMPARE(afterOperator - before, logout ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(tst_FacePushReturn)
#include "tst_face_push_return.moc"
