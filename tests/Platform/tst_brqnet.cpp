/*
 * Tests the brqnet interface against a simulated site and against peers that break the protocol,
 * and tests the wire decoding by itself. Every test row gets a newly started SDK and a new site,
 * and both are torn down afterwards. SDK callbacks and log messages are collected in globals under
 * one mutex, and the tests poll these until the expected number of states has arrived. Retry
 * delays run on a manual clock, while request time-outs run in real time and are shortened through
 * the environment.
 */
#include "SiteFixture.h"

#include "brqnet_wire_net.h"
#include "BrqnetLogin.h"
#include "brqnet.h"
#include "brqnet_alarms.h"
#include "brqnet_wire.h"
#include "SdkCore.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <vector>

using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;
namespace wire = brqnet::wire;
namespace net = brqnet::net;

namespace {

// Guards the three lists below, which SDK threads may append to while the test thread reads them.
std::mutex g_mutex;
// Kept in the order announced: state 1 for a login or a return, BRQNET_ERR_TIMEOUT for a lost
// connection.
std::vector<std::pair<int, int>> g_states;   // (login handle, state)
QStringList g_logLines;
QtMessageHandler g_previousHandler = nullptr;

std::vector<std::pair<int, int>> g_alarms;   // (login handle, alarm kind) of started alarms

// Keeps only the numbers the tests compare, so no pointer into an SDK record outlives the call.
// Alarm records with state 0 are dropped, which is why the list shows alarms that began and not
// their ends.
void onStatus(int type, void *record, intptr_t)
{
    if (type == BRQNET_STATUS_ALARM && record) {
        const auto *alarm = static_cast<const BRQNET_AlarmStatusRecord *>(record);
        std::lock_guard<std::mutex> lock(g_mutex);
        if (alarm->state != 0)
            g_alarms.emplace_back(alarm->loginHandle, alarm->alarmKind);
        return;
    }
    if (type != BRQNET_STATUS_LOGIN || !record)
        return;
    const auto *state = static_cast<const BRQNET_LoginStateRecord *>(record);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_states.emplace_back(state->loginHandle, state->state);
}

// Takes the lock on each call, so the QTRY macros can poll it while callbacks arrive.
int stateCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return int(g_states.size());
}

// Stores each line for the checks and passes it on, so the normal test output is kept. The lock
// ends before the previous handler runs, so that handler never runs with g_mutex held.
void recordLogLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_logLines << text;
    }
    g_previousHandler(type, context, text);
}

// The default password matches the one init() gives the device "cam", so a plain recordFor(port)
// logs in.
BRQNET_LoginRecord recordFor(int port, const char *password = "secret-pw")
{
    return testing::brqnetLogin("hik", port, password);
}

// A peer on 127.0.0.1 that takes one connection, waits for the first bytes and then answers
// with what a test gives it (or nothing), optionally closing afterwards.
class HostilePeer
{
public:
    HostilePeer(QByteArray answer, bool closeAfter)
    {
        m_fd = net::listenLocal(0, &m_port);
        // The answer is captured by value because the thread outlives the constructor's arguments.
        m_thread = std::thread([this, answer, closeAfter] {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[256];
            ::recv(client, buffer, sizeof buffer, 0);
            if (!answer.isEmpty())
                net::sendAll(client, answer.constData(), size_t(answer.size()), 1000);
            // In this mode the thread ends only when the client closes its side. The destructor's
            // join therefore also relies on a failed login giving up its connection.
            if (!closeAfter) {
                // Hold the connection open until the client gives up.
                while (::recv(client, buffer, sizeof buffer, 0) > 0) {
                }
            }
            net::closeSocket(client);
        });
    }
    // The shutdown wakes an accept that no client ever reached, so the join cannot wait for a
    // connection. The descriptor is closed after the join, when the thread no longer uses it.
    ~HostilePeer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        net::closeSocket(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

// Gives an encoded frame as a QByteArray, which the data rows can cut, join or damage byte by
// byte.
QByteArray frameBytes(uint16_t type, uint16_t flags, uint32_t id,
                      const std::vector<uint8_t> &payload)
{
    const std::vector<uint8_t> bytes = wire::encodeFrame(type, flags, id, payload);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each data row. A slot ending in
// _data fills the table for the slot of the same name, so both names must change together.
class TestBrqnet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void frameReaderSplitsAnyStream_data();
    void frameReaderSplitsAnyStream();
    void payloadReaderNeverReadsPastItsEnd_data();
    void payloadReaderNeverReadsPastItsEnd();
    void brokenPeersFailTheLoginWithinItsTimeOut_data();
    void brokenPeersFailTheLoginWithinItsTimeOut();
    void badLoginRecordsAreRefused_data();
    void badLoginRecordsAreRefused();
    void wrongPasswordOrLockEndsTheRetries_data();
    void wrongPasswordOrLockEndsTheRetries();
    void retriesWaitForTheClock();
    void silentDeviceTimesOutRequests();
    void logoutTakesTheDeviceHandleOnly();
    void cleanUpEndsEverySession();

private:
    SiteFixture *m_site = nullptr;
};

void TestBrqnet::initTestCase()
{
    // Set here because initTestCase runs before the first init(), and so before BRQNET_Init. The
    // limits in the time-out tests below are chosen around these 400 ms.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "400");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "400");
    g_previousHandler = qInstallMessageHandler(recordLogLine);
}

void TestBrqnet::init()
{
    {
        // The lists are emptied before the callback is registered, so the counts of a test start
        // at 0.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_states.clear();
        g_alarms.clear();
    }
    const int32_t config[2] = {8, 3};
    QCOMPARE(BRQNET_Init(config, nullptr, nullptr, nullptr), 0);
    QCOMPARE(BRQNET_SetCallBack(onStatus, 0), 0);
    m_site = new SiteFixture;
    QVERIFY2(m_site->start(siteJson(deviceJson("cam", "secret-pw", ",\"restartMs\":1000"))),
             qPrintable(m_site->error));
}

void TestBrqnet::cleanup()
{
    // The SDK ends before the site, so no session is left to see its device vanish. It also ends
    // before g_mutex is taken, because a callback still running needs that mutex to finish.
    BRQNET_CleanUp();
    delete m_site;
    m_site = nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Checked after every row, so each test also proves that the password never reached the log.
    for (const QString &line : qAsConst(g_logLines))
        QVERIFY2(!line.contains(QLatin1String("secret-pw")), qPrintable(line));
    g_logLines.clear();
}

void TestBrqnet::frameReaderSplitsAnyStream_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("broken");
    // The two frames differ in type, id and payload, so the test can tell which one the reader
    // returned.
    const QByteArray one = frameBytes(wire::Ptz, 0, 7, {1, 2, 3, 4, 5});
    const QByteArray empty = frameBytes(wire::Ping, wire::FlagReply, 8, {});
    QTest::newRow("one frame at once") << one << 0 << 1 << false;
    QTest::newRow("byte by byte") << one + empty << 1 << 2 << false;
    QTest::newRow("split inside the header") << one + one << 7 << 2 << false;
    // A frame short of one byte is not an error: the reader returns nothing and stays unbroken, as
    // the rest could still come.
    QTest::newRow("truncated payload waits") << one.left(one.size() - 1) << 0 << 0 << false;
    QTest::newRow("bad magic") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << 0 << 0 << true;
    // Two bytes are fewer than a header, so the reader must reject a wrong start without waiting
    // for more.
    QTest::newRow("bad magic seen early") << QByteArray("BX") << 0 << 0 << true;
    // The valid frame must still come out, although the bytes behind it break the reader.
    QTest::newRow("good frame then garbage") << one + QByteArray(20, 'x') << 3 << 1 << true;
    QByteArray oversized = one;
    // Bytes 12 to 15 hold the payload length, lowest byte first: 01 00 40 00 is 0x00400001, or
    // 4194305.
    oversized[12] = char(0x01);
    oversized[13] = char(0x00);
    oversized[14] = char(0x40);   // 4 MiB + 1
    oversized[15] = char(0x00);
    QTest::newRow("oversized length") << oversized << 0 << 0 << true;
}

void TestBrqnet::frameReaderSplitsAnyStream()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, chunk);
    QFETCH(int, frames);
    QFETCH(bool, broken);
    wire::FrameReader reader;
    int got = 0;
    // A chunk of 0 means the whole stream in one feed.
    const int step = chunk > 0 ? chunk : stream.size();
    for (int at = 0; at < stream.size(); at += step) {
        const QByteArray piece = stream.mid(at, step);
        reader.feed(reinterpret_cast<const uint8_t *>(piece.constData()), size_t(piece.size()));
        wire::Frame frame;
        // One feed can complete several frames, so the reader is emptied before the next piece
        // goes in. The row with two frames in a single feed size of 7 or 1 also checks that
        // partial data is kept between feeds.
        while (reader.next(frame) == wire::FrameReader::Ready) {
            ++got;
            if (frame.type == wire::Ptz) {
                QCOMPARE(frame.id, 7u);
                QCOMPARE(frame.payload.size(), size_t(5));
            } else {
                QVERIFY(frame.isReply());
                QVERIFY(frame.payload.empty());
            }
        }
    }
    QCOMPARE(got, frames);
    // Asked only at the end, so a reader that broke early must still say so after further feeds.
    QCOMPARE(reader.broken(), broken);
}

void TestBrqnet::payloadReaderNeverReadsPastItsEnd_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("ok");
    const std::vector<uint8_t> good = wire::encode(wire::LoginRequest{"hik", "admin", "pw"});
    const QByteArray whole(reinterpret_cast<const char *>(good.data()), int(good.size()));
    QTest::newRow("whole login") << whole << true;
    QTest::newRow("last byte missing") << whole.left(whole.size() - 1) << false;
    // The length prefix is 0x0010, so it promises 16 bytes where 3 follow. The explicit size 5
    // keeps the NUL inside the array.
    QTest::newRow("text longer than the payload") << QByteArray("\x10\x00hik", 5) << false;
    // Here 65535 bytes are announced and 70000 are present, so only a limit on the field length
    // can refuse it, not the end of the payload.
    QTest::newRow("text longer than any field") << QByteArray("\xff\xff", 2) + QByteArray(70000, 'a')
                                                << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("bytes behind the fields are left for newer peers") << whole + "extra" << true;
}

void TestBrqnet::payloadReaderNeverReadsPastItsEnd()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, ok);
    const std::vector<uint8_t> bytes(payload.begin(), payload.end());
    wire::LoginRequest request;
    QCOMPARE(wire::decode(bytes, request), ok);
    // After a failed decode the fields are not looked at, so the test sets no rule for what they
    // hold.
    if (ok) {
        QCOMPARE(request.user, std::string("admin"));
        QCOMPARE(request.password, std::string("pw"));
    }
}

void TestBrqnet::brokenPeersFailTheLoginWithinItsTimeOut_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<QString>("logged");
    // An empty third column means that no particular log line is required.
    QTest::newRow("never answers") << QByteArray() << false << QString();
    QTest::newRow("closes at once") << QByteArray() << true << "closed by the device";
    QTest::newRow("garbage") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n") << false
                             << "bad frame magic";
    QByteArray oversized = frameBytes(wire::Login, wire::FlagReply, 1, {});
    // This is the highest byte of the length, so an empty frame now announces 0x7f000000 bytes.
    oversized[15] = char(0x7f);
    QTest::newRow("oversized length") << oversized << false << "oversized frame length";
    const QByteArray reply = frameBytes(wire::Login, wire::FlagReply, 1, wire::encode(wire::LoginReply{0, 1}));
    QTest::newRow("closes in the middle of a frame") << reply.left(20) << true
                                                     << "closed in the middle of a frame";
    // The reply is well formed and reports success, but its id is not that of the login, so it
    // must not complete it.
    QTest::newRow("answers another request id")
        << frameBytes(wire::Login, wire::FlagReply, 99, wire::encode(wire::LoginReply{0, 1}))
        << false << QString();
    // Type and id fit here, but two bytes are too few for a LoginReply.
    QTest::newRow("login reply without its fields")
        << frameBytes(wire::Login, wire::FlagReply, 1, {0, 0}) << false << QString();
}

void TestBrqnet::brokenPeersFailTheLoginWithinItsTimeOut()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, closeAfter);
    QFETCH(QString, logged);
    HostilePeer peer(answer, closeAfter);
    BRQNET_LoginRecord record = recordFor(peer.port());
    QElapsedTimer timer;
    timer.start();
    // All these faults give the same error, also where the peer closes early or sends garbage;
    // only the log tells them apart.
    QCOMPARE(BRQNET_AddDevice(&record, nullptr), int(BRQNET_ERR_TIMEOUT));
    // The login may take 400 ms; the other 1000 ms are slack for a busy machine.
    QVERIFY2(timer.elapsed() < 1400, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(record.deviceHandle, 0);
    if (!logged.isEmpty()) {
        std::lock_guard<std::mutex> lock(g_mutex);
        QVERIFY(!g_logLines.filter(logged).isEmpty());
    }
    // Lets the workers run first, so that a state announced late would be counted. A login that
    // failed in AddDevice must announce none.
    QVERIFY(brqnet::SdkCore::instance().waitForWorkerSteps());
    QCOMPARE(stateCount(), 0);
}

void TestBrqnet::badLoginRecordsAreRefused_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::newRow("wrong record size") << QByteArray("size");
    QTest::newRow("no address") << QByteArray("address");
    QTest::newRow("port 0") << QByteArray("port");
    QTest::newRow("address without NUL") << QByteArray("unterminated");
    QTest::newRow("SDK not started") << QByteArray("cleanup");
}

void TestBrqnet::badLoginRecordsAreRefused()
{
    QFETCH(QByteArray, fault);
    BRQNET_LoginRecord record = recordFor(m_site->port("cam"));
    if (fault == "size")
        record.size = 2400;
    else if (fault == "address")
        record.address[0] = '\0';
    else if (fault == "port")
        record.port = 0;
    else if (fault == "unterminated")
        std::memset(record.address, '1', sizeof record.address);
    else
        BRQNET_CleanUp();
    const int result = BRQNET_AddDevice(&record, nullptr);
    QVERIFY2(result < 0, qPrintable(QString::number(result)));
    QCOMPARE(record.deviceHandle, 0);
    // The record must be refused before any login succeeds, so the device still counts none.
    QVERIFY(m_site->command("state cam").contains("logins=0"));
}

void TestBrqnet::wrongPasswordOrLockEndsTheRetries_data()
{
    QTest::addColumn<bool>("lock");
    QTest::newRow("password changed on the device") << false;
    QTest::newRow("account locked meanwhile") << true;
}

void TestBrqnet::wrongPasswordOrLockEndsTheRetries()
{
    QFETCH(bool, lock);
    // Made before the login, so that the 5000 ms until the retry pass only when the test advances
    // the clock.
    lumora::ScopedManualClock clock;
    BRQNET_LoginRecord record = recordFor(m_site->port("cam"));
    const int handle = BRQNET_AddDevice(&record, nullptr);
    QVERIFY(handle > 0);
    // The first login has to be announced before the connection is dropped, so that the later
    // count of 2 stands for the loss.
    QTRY_COMPARE(stateCount(), 1);

    if (lock) {
        testing::WireClient other;
        QVERIFY(other.connect(m_site->port("cam")));
        // Three wrong guesses from another client lock the account. The third is still answered as
        // a wrong password, so the lock shows only at the next login.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(other.login("admin", "guess"), int(BRQNET_ERR_WRONG_PASSWORD));
    } else {
        QCOMPARE(m_site->command("password cam changed"), QByteArray("OK"));
    }
    QCOMPARE(m_site->command("drop cam"), QByteArray("OK"));
    QTRY_COMPARE(stateCount(), 2);
    clock->advanceMs(5000);
    // The one retry is refused ...
    QTRY_VERIFY(!m_site->command("state cam").contains("connections=1"));
    // The refused retry must be over before the password is set back, or it could succeed and hide
    // the case.
    QVERIFY(brqnet::SdkCore::instance().waitForWorkerSteps());
    // ... and none follows, even once the device would take the old password again.
    QCOMPARE(m_site->command("password cam secret-pw"), QByteArray("OK"));
    // This is twelve times the retry delay, so a login that was still being retried would have
    // come back by now.
    clock->advanceMs(60000);
    QVERIFY(brqnet::SdkCore::instance().waitForWorkerSteps());
    // The device counts successful logins, and 1 is the first one. The state count stays 2 because
    // the refused retry is not announced.
    QVERIFY(m_site->command("state cam").contains("logins=1"));
    QCOMPARE(stateCount(), 2);
    // The login handle is of no use once the retries have ended.
    QCOMPARE(BRQNET_RebootDev(handle), -1);
}

void TestBrqnet::retriesWaitForTheClock()
{
    lumora::ScopedManualClock clock;
    BRQNET_LoginRecord record = recordFor(m_site->port("cam"));
    const int handle = BRQNET_AddDevice(&record, nullptr);
    QVERIFY(handle > 0);
    QCOMPARE(m_site->command("drop cam"), QByteArray("OK"));
    QTRY_COMPARE(stateCount(), 2);
    // The retry is due at 5000 ms. At 4900 nothing may happen, and the 100 added below complete
    // the delay.
    clock->advanceMs(4900);
    QVERIFY(brqnet::SdkCore::instance().waitForWorkerSteps());
    QVERIFY(m_site->command("state cam").contains("logins=1"));
    clock->advanceMs(100);
    QTRY_COMPARE(stateCount(), 3);
    // Held to the end of the test, so the lists cannot change between the comparisons.
    std::lock_guard<std::mutex> lock(g_mutex);
    QCOMPARE(g_states[0], std::make_pair(handle, 1));
    QCOMPARE(g_states[1], std::make_pair(handle, int(BRQNET_ERR_TIMEOUT)));
    QCOMPARE(g_states[2], std::make_pair(handle, 1));
    // The loss is also the device-offline alarm, once, so that a program reading only alarms
    // hears of it; the return raises none.
    QCOMPARE(g_alarms, (std::vector<std::pair<int, int>>{{handle, int(BRQNET_ALARM_OFFLINE)}}));
}

void TestBrqnet::silentDeviceTimesOutRequests()
{
    BRQNET_LoginRecord record = recordFor(m_site->port("cam"));
    const int handle = BRQNET_AddDevice(&record, nullptr);
    QVERIFY(handle > 0);
    // The device keeps the connection but stops answering, so the request ends by its time-out and
    // not by a lost connection.
    QCOMPARE(m_site->command("mute cam"), QByteArray("OK"));
    QElapsedTimer timer;
    timer.start();
    int64_t seconds = 0;
    QCOMPARE(BRQNET_GetDeviceTime(handle, &seconds), -1);
    // The lower limit shows that the call really waited; it lies 50 ms under the time-out to allow
    // for timer rounding.
    QVERIFY(timer.elapsed() >= 350);
    QVERIFY(timer.elapsed() < 1400);
    // A late answer is not mistaken for the next request's.
    QCOMPARE(m_site->command("unmute cam"), QByteArray("OK"));
    QCOMPARE(BRQNET_SetDeviceTime(handle, 1234), 0);
    QCOMPARE(BRQNET_GetDeviceTime(handle, &seconds), 0);
    // The device's clock may move on by a second between setting and reading.
    QVERIFY(qAbs(seconds - 1234) <= 1);
}

void TestBrqnet::logoutTakesTheDeviceHandleOnly()
{
    BRQNET_LoginRecord record = recordFor(m_site->port("cam"));
    const int handle = BRQNET_AddDevice(&record, nullptr);
    QVERIFY(handle > 0);
    QVERIFY(record.deviceHandle > 0);
    QVERIFY(record.deviceHandle != handle);
    // A login gives two handles: the returned one serves requests, and the one written into the
    // record serves logout. Passing the wrong one must fail and leave the session alone, as the
    // successful call after it shows.
    QCOMPARE(BRQNET_DelDevice(handle), -1);
    QCOMPARE(BRQNET_DelDevice(record.deviceHandle), 0);
    // The handle is spent after the first logout, so a second one is refused.
    QCOMPARE(BRQNET_DelDevice(record.deviceHandle), -1);
    QTRY_VERIFY(m_site->command("state cam").contains("connections=0"));
}

void TestBrqnet::cleanUpEndsEverySession()
{
    BRQNET_LoginRecord first = recordFor(m_site->port("cam"));
    // Two logins to the same device make two sessions, so the clean-up has more than one to end.
    BRQNET_LoginRecord second = recordFor(m_site->port("cam"));
    const int handle = BRQNET_AddDevice(&first, nullptr);
    QVERIFY(handle > 0);
    QVERIFY(BRQNET_AddDevice(&second, nullptr) > 0);
    QVERIFY(m_site->command("state cam").contains("sessions=2"));
    BRQNET_CleanUp();
    // Ending an SDK that has already ended must do no harm.
    BRQNET_CleanUp();
    QTRY_VERIFY(m_site->command("state cam").contains("connections=0"));
    QCOMPARE(BRQNET_RebootDev(handle), -1);
    QCOMPARE(BRQNET_SetCallBack(onStatus, 0), -1);
    // The states of logins that had not been announced yet are dropped with them: the workers
    // that would announce them have ended.
    QVERIFY(!brqnet::SdkCore::instance().waitForWorkerSteps());
    QCOMPARE(stateCount(), 0);
}

// Starts a QCoreApplication without a GUI, so the tests need no display. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBrqnet)
#include "tst_brqnet.moc"
