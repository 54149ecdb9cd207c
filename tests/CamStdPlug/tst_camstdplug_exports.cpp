// The plug-in's exports and dispatcher against the fake ONVIF device SDK: result codes and
// printed texts, the calls made, the stubs, the PTZ table, record and LAN search, alarms,
// disconnects and stream data reaching the caller under its own id.

#include "CamStdPlug.h"
#include "FakeOmniDeviceSdk.h"
#include "PlugTestSupport.h"
#include "PlusCallBack.h"

#include "lumora/Clock.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

using fakeod::Call;
using fakeod::Fake;
using plugtest::LogCapture;
using plugtest::PieceCollector;

using ExportCall = std::function<int()>;
using CheckingCall = std::function<int(const std::vector<intptr_t> &)>;
// Qt's test tables store their cells as QVariant, so types that Qt does not know must be declared
// before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(ExportCall)
Q_DECLARE_METATYPE(CheckingCall)
Q_DECLARE_METATYPE(std::vector<OdSearchEntry>)
Q_DECLARE_METATYPE(std::vector<int32_t>)

namespace {

Fake &F()
{
    return Fake::Instance();
}

// The month counts from 1: Time(2026, 3, 1, 10, 0, 0) is expected as 1772359200 seconds in
// callsAsTheDeviceSdkExpects.
SdkTime Time(int year, int month, int day, int hour, int minute, int second)
{
    return SdkTime{0, year, month, day, hour, minute, second};
}

// One call of the message callback. The table is a copy of the bytes, so it can be examined after
// the callback has returned.
struct Message
{
    int type;
    int id;
    QByteArray table;
    int reserved;
    intptr_t user;
};
std::vector<Message> g_messages;
std::mutex g_messageLock;

void OnMessage(int type, int id, const void *data, int length, int reserved, intptr_t user)
{
    // Alarms are delivered from a thread of the fake's own. The tests read the list without this
    // lock, after DeliverAlarm has joined that thread.
    std::lock_guard<std::mutex> guard(g_messageLock);
    g_messages.push_back({type, id, QByteArray(static_cast<const char *>(data), length),
                          reserved, user});
}

// v30 and value depend on the login: with a V30 entry they are that entry's callback and user
// value, without one they are null and the value given to SDK_Init.
struct Disconnect
{
    int id;
    void *v30;
    intptr_t value;
};
// Needs no lock, because DeliverDisconnect joins its thread before it returns and the tests read
// the list after that.
std::vector<Disconnect> g_disconnects;

void OnDisconnect(int id, void *v30, intptr_t value)
{
    g_disconnects.push_back({id, v30, value});
}

// Does nothing when called; the tests use its address to recognise the registered V30 entry.
void OnV30Message(int, const void *, intptr_t) {}

OdSearchEntry Entry(int valid, const char *address, int port)
{
    // Zeroed first and copied with one byte to spare, so the address always ends in a terminator.
    // The row for an unterminated address overwrites the field itself.
    OdSearchEntry entry{};
    entry.valid = valid;
    std::strncpy(entry.address, address, sizeof entry.address - 1);
    entry.port = port;
    return entry;
}

} // namespace

class CamStdPlugExports : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QByteArray m_clip;

    // The fake joins its delivering thread before returning, so tests look at the collected pieces
    // directly after this call.
    void Feed(int handle, const QByteArray &stream)
    {
        F().DeliverChunks(handle, plugtest::PerAccessUnit(stream));
    }

private slots:
    void initTestCase()
    {
        LogCapture::Install();
        // Made once for the whole class, because each new clip costs an ffmpeg run. Without ffmpeg
        // the clip is empty and the class fails here.
        m_clip = plugtest::MakeClip(m_folder.path(), 320, 240, 8);
        QVERIFY(!m_clip.isEmpty());
    }

    // The order matters: Reset drops the scripts of the previous row before SDK_Init runs, and
    // ClearCalls then forgets the calls made by that SDK_Init. Tests can therefore expect an empty
    // call list at their start. The value 1234 comes back in the disconnect tests.
    void init()
    {
        F().Reset();
        QCOMPARE(SDK_Init(&OnDisconnect, 0, 1234), 0);
        F().ClearCalls();
        LogCapture::Clear();
        PieceCollector::Clear();
        g_messages.clear();
        g_disconnects.clear();
    }

    // Also runs after rows that have already cleaned up themselves, so a repeated SDK_CleanUp has
    // to be harmless.
    void cleanup() { SDK_CleanUp(); }

    void resultsAndTexts_data()
    {
        // Each row scripts one device function with a raw result, runs one export and states its
        // answer and printed text. An empty function name means that nothing is scripted, an empty
        // text that no line at all may be printed.
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("scripted");
        QTest::addColumn<ExportCall>("call");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        const SdkTime start = Time(2026, 3, 1, 10, 0, 0);
        const SdkTime end = Time(2026, 3, 1, 11, 0, 0);
        // Shared by three rows: a handle above 0 is passed on, while 0 and a negative answer both
        // become -9979.
        auto login = [] { return SDK_Login(3, "10.0.0.9", 80, "admin", "pw", nullptr, 0); };
        auto play = [] {
            return SDK_RealPlay_V30(1, 9, 0, &PieceCollector::Callback, 0, 0, 0, 0, 0);
        };
        auto realPlay = [] { return SDK_RealPlay(1, 9, 0, nullptr, 0, 0, 0, 0, 0); };
        // The times are captured by value, because the lambdas are run by the test function long
        // after this one has returned.
        auto playback = [start, end] {
            return SDK_PlayBackByTime_V30(9, 1, 0, 0, &start, &end, 0, 0, 0,
                                          &PieceCollector::Callback, 0);
        };
        // The arrays live inside the lambda, so each run gets its own; the row that uses it looks
        // at the answer alone.
        auto query = [start, end] {
            SdkRecordFile records[2];
            int count = 0;
            return SDK_QueryRecordFile(1, 0, 0, &start, &end, 2, records, &count, 5000, 0, 0, 0,
                                       0);
        };
        auto search = [] {
            NetDeviceInfo records[2];
            int count = 2;
            return SDK_GetNetDevInfo(records, &count, 1000);
        };
        // init() has already initialised the plug-in, so this row and the next one test a repeated
        // SDK_Init.
        QTest::newRow("init fails") << "OD_SDK_Init" << -1
                                    << ExportCall([] { return SDK_Init(nullptr, 0, 0); })
                                    << -9983 << "OD_SDK_Init fail!";
        QTest::newRow("init succeeds again") << "OD_SDK_Init" << 0
                                             << ExportCall([] { return SDK_Init(nullptr, 0, 0); })
                                             << 0 << "";
        QTest::newRow("clean-up fails") << "OD_SDK_Cleanup" << -2 << ExportCall(&SDK_CleanUp)
                                        << -9982 << "OD_SDK_Cleanup failed!";
        QTest::newRow("clean-up succeeds") << "OD_SDK_Cleanup" << 0 << ExportCall(&SDK_CleanUp)
                                           << 0 << "";
        QTest::newRow("login handle") << "OD_SDK_Login" << 7 << ExportCall(login) << 7 << "";
        QTest::newRow("login without handle: silent") << "OD_SDK_Login" << 0 << ExportCall(login)
                                                      << -9979 << "";
        QTest::newRow("login refused: silent") << "OD_SDK_Login" << -4 << ExportCall(login)
                                               << -9979 << "";
        // Handle 0 is answered with 0, the same as success; only the printed text shows that the
        // argument was refused.
        QTest::newRow("logout of handle 0") << "OD_SDK_Logout" << 0
                                            << ExportCall([] { return SDK_Logout(0); }) << 0
                                            << "SDK_Logout Param Error!";
        QTest::newRow("logout fails") << "OD_SDK_Logout" << -1
                                      << ExportCall([] { return SDK_Logout(3); }) << -9971
                                      << "OD_SDK_Logout Failed!";
        QTest::newRow("logout succeeds") << "OD_SDK_Logout" << 0
                                         << ExportCall([] { return SDK_Logout(3); }) << 0 << "";
        QTest::newRow("listen handle") << "OD_SDK_StartListen" << 4
                                       << ExportCall([] { return SDK_StartListen(0); }) << 4
                                       << "";
        // Here 0 counts as a valid handle, unlike for login and real play, where 0 means failure.
        QTest::newRow("listen handle 0 is a handle") << "OD_SDK_StartListen" << 0
                                                     << ExportCall([] { return SDK_StartListen(0); })
                                                     << 0 << "";
        QTest::newRow("listen fails") << "OD_SDK_StartListen" << -1
                                      << ExportCall([] { return SDK_StartListen(0); }) << -9937
                                      << "SDK_StartListen Fail!";
        // The refused argument and the device's failure share the code -9936, so the text is what
        // tells them apart.
        QTest::newRow("stop listen of handle 0") << "OD_SDK_StopListen" << 0
                                                 << ExportCall([] { return SDK_StopListen(0, 0); })
                                                 << -9936 << "SDK_StopListen , Param Error!";
        QTest::newRow("stop listen fails") << "OD_SDK_StopListen" << -1
                                           << ExportCall([] { return SDK_StopListen(2, 0); })
                                           << -9936 << "OD_SDK_StopListen Failed!";
        QTest::newRow("stop listen succeeds") << "OD_SDK_StopListen" << 0
                                              << ExportCall([] { return SDK_StopListen(2, 0); })
                                              << 0 << "";
        QTest::newRow("real play handle") << "OD_SDK_RealPlay" << 100 << ExportCall(play) << 100
                                          << "";
        // An answer of 0 is a failure here and is printed, while the playback row with the same
        // answer stays silent.
        QTest::newRow("real play without handle") << "OD_SDK_RealPlay" << 0 << ExportCall(play)
                                                  << -9967 << "OD_SDK_RealPlay Failed!";
        QTest::newRow("six-argument real play handle") << "OD_SDK_RealPlay" << 101
                                                       << ExportCall(realPlay) << 101 << "";
        QTest::newRow("six-argument real play fails") << "OD_SDK_RealPlay" << -1
                                                      << ExportCall(realPlay) << -9967
                                                      << "OD_SDK_RealPlay Failed!";
        QTest::newRow("stop real play fails")
            << "OD_SDK_StopRealPlay" << -1 << ExportCall([] { return SDK_StopRealPlay(5, 5); })
            << -9966 << "OD_SDK_StopRealPlay Failed!";
        QTest::newRow("stop real play succeeds")
            << "OD_SDK_StopRealPlay" << 0 << ExportCall([] { return SDK_StopRealPlay(5, 5); })
            << 0 << "";
        QTest::newRow("PTZ fails: level 3, not printed")
            << "OD_SDK_PTZControl" << -1
            << ExportCall([] { return SDK_PtzControl(1, 0, 1, 1, 0, 0, 0); }) << -9940 << "";
        QTest::newRow("record search fails") << "OD_SDK_QueryRecord" << -1 << ExportCall(query)
                                             << -9953 << "";
        QTest::newRow("playback handle") << "OD_SDK_StartRecord" << 300 << ExportCall(playback)
                                         << 300 << "";
        QTest::newRow("playback without handle: silent")
            << "OD_SDK_StartRecord" << 0 << ExportCall(playback) << -9959 << "";
        // The device's answer is read the other way round for this call: 0 means failure, and a
        // nonzero value, even -1, means success.
        QTest::newRow("stop playback: device 0 fails")
            << "OD_SDK_StopRecord" << 0 << ExportCall([] { return SDK_StopPlayBack(300); })
            << -9958 << "";
        QTest::newRow("stop playback: device -1 is nonzero, success")
            << "OD_SDK_StopRecord" << -1 << ExportCall([] { return SDK_StopPlayBack(300); })
            << 0 << "";
        QTest::newRow("stop playback: device 1") << "OD_SDK_StopRecord" << 1
                                                 << ExportCall([] { return SDK_StopPlayBack(300); })
                                                 << 0 << "";
        QTest::newRow("LAN search fails") << "OD_SDK_SearchDevices" << -1 << ExportCall(search)
                                          << -1 << "";
        // From here on no device function is scripted; these exports answer by themselves.
        QTest::newRow("type number") << "" << 0 << ExportCall(&SDK_GetTypeNum) << 5 << "";
        QTest::newRow("last error") << "" << 0 << ExportCall(&SDK_GetLastError) << 0 << "";
        QTest::newRow("video head size") << "" << 0 << ExportCall(&SDK_GetVideoHeadSize) << 0
                                         << "";
        QTest::newRow("intelligent message pair")
            << "" << 0 << ExportCall([] { return SDK_SetIMessageCallBack(1, 2); }) << 0 << "";
        QTest::newRow("intelligent video") << ""
                                           << 0 << ExportCall([] { return SDK_SetIVideoCallBack(3); })
                                           << 0 << "";
        QTest::newRow("message callback") << ""
                                          << 0 << ExportCall([] {
                                                 return SDK_SetMessageCallBack(&OnMessage, 8);
                                             })
                                          << 0 << "";
        QTest::newRow("V30 callback") << "" << 0 << ExportCall([] {
            return SDK_SetMessCallback_V30(3, &OnV30Message, 8);
        }) << 0 << "";
        // A null callback and a negative login are refused with -1, and neither prints a line.
        QTest::newRow("V30 callback null") << "" << 0 << ExportCall([] {
            return SDK_SetMessCallback_V30(3, nullptr, 8);
        }) << -1 << "";
        QTest::newRow("V30 callback for a negative login") << "" << 0 << ExportCall([] {
            return SDK_SetMessCallback_V30(-1, &OnV30Message, 8);
        }) << -1 << "";
    }
    void resultsAndTexts()
    {
        QFETCH(QString, function);
        QFETCH(int, scripted);
        QFETCH(ExportCall, call);
        QFETCH(int, result);
        QFETCH(QString, text);
        // Scripted after init() has run, so the script meets the call under test and not the
        // initialisation before it.
        if (!function.isEmpty())
            F().SetResult(function.toStdString(), scripted);
        QCOMPARE(call(), result);
        const auto lines = LogCapture::Lines();
        if (text.isEmpty()) {
            // front() must not be called on an empty vector, hence the condition inside the
            // failure message.
            QVERIFY2(lines.empty(), lines.empty() ? "" : lines.front().c_str());
        } else {
            QCOMPARE(lines.size(), size_t(1));
            QCOMPARE(QString::fromStdString(lines.front()), "[BRQNET]" + text + "\n");
        }
    }

    void callsAsTheDeviceSdkExpects()
    {
        // init() has already initialised the plug-in and dropped the recorded calls. Starting over
        // makes the calls of SDK_Init part of the list under test.
        SDK_CleanUp();
        F().Reset();
        QCOMPARE(SDK_Init(&OnDisconnect, 0, 6000), 0);
        QCOMPARE(SDK_SetMessageCallBack(&OnMessage, 1), 0);
        QCOMPARE(SDK_SetMessCallback_V30(0, &OnV30Message, 1), 0);
        // Three message setters run, but the expected list has two OD_SDK_SetDVRMessCallBack
        // entries: the refused one must not reach the device.
        QCOMPARE(SDK_SetMessCallback_V30(-1, &OnV30Message, 1), -1);
        QCOMPARE(SDK_Login(3, "10.1.2.3", 70000, "admin", "secret", nullptr, 0), 1);
        QVERIFY(SDK_RealPlay_V30(1, 42, 2, &PieceCollector::Callback, 0, 0, 0, 0, 1) > 0);
        const SdkTime start = Time(2026, 3, 1, 10, 0, 0);
        const SdkTime end = Time(2026, 3, 1, 11, 30, 15);
        QVERIFY(SDK_PlayBackByTime_V30(43, 1, 3, 0, &start, &end, 0, 0, 0,
                                       &PieceCollector::Callback, 0) > 0);
        // After the reset the fake hands out stream handles from 100 upwards, so the real play has
        // 100 and the playback 101.
        QCOMPARE(SDK_StopRealPlay(100, 100), 0);
        QCOMPARE(SDK_StopPlayBack(101), 0);
        QCOMPARE(SDK_Logout(1), 0);
        const std::vector<Call> calls = F().Calls();
        std::vector<std::string> names;
        for (const Call &call : calls)
            names.push_back(call.name);
        // The alarm port must be set before OD_SDK_Init; comparing the whole list checks the order
        // and also that no extra call is made.
        const std::vector<std::string> expected{
            "OD_SDK_SetAlarmPort", "OD_SDK_Init", "OD_SDK_SetDVRMessCallBack",
            "OD_SDK_SetDVRMessCallBack", "OD_SDK_Login", "OD_SDK_RealPlay",
            "OD_SDK_StartRecord", "OD_SDK_StopRealPlay", "OD_SDK_StopRecord", "OD_SDK_Logout"};
        QCOMPARE(names, expected);
        // The third argument of SDK_Init arrives here as the alarm port.
        QCOMPARE(calls[0].args, (std::vector<int64_t>{6000}));
        QCOMPARE(calls[1].args, (std::vector<int64_t>{1, 0}));
        QCOMPARE(calls[2].args, (std::vector<int64_t>{1, 0}));
        // The port goes as 16 bits, the mode is 1.
        QCOMPARE(calls[4].args, (std::vector<int64_t>{70000 & 0xFFFF, 1}));
        QCOMPARE(calls[4].texts, (std::vector<std::string>{"10.1.2.3", "admin", "secret"}));
        // Login, channel, the caller's id as the user value, option.
        QCOMPARE(calls[5].args, (std::vector<int64_t>{1, 2, 42, 1}));
        const int64_t startSeconds = 1772359200; // 2026-03-01 10:00:00 UTC
        // Login, channel, start, end, then the caller's id as user value. The end is 1 h 30 min 15
        // s after the start, 3600 + 1800 + 15 = 5415 seconds.
        QCOMPARE(calls[6].args,
                 (std::vector<int64_t>{1, 3, startSeconds, startSeconds + 5415, 43}));
        QCOMPARE(calls[7].args, (std::vector<int64_t>{100}));
        QCOMPARE(calls[8].args, (std::vector<int64_t>{101}));
        QCOMPARE(calls[9].args, (std::vector<int64_t>{1}));
    }

    void loginRecordAndDeviceInfo()
    {
        // The high bytes are set on purpose: if more than the low byte were copied, 0x12 or 0x03
        // would turn up in a neighbouring byte and fail the check below.
        F().loginInfo = {0x1204, 0x0310}; // channels, alarm inputs: low bytes 4 and 0x10
        SdkDeviceInfo info;
        // The pattern makes each byte that the login writes visible, so the test can prove that
        // the others stay untouched.
        std::memset(&info, 0xCD, sizeof info);
        const std::string longAddress(300, 'a');
        const std::string longUser(40, 'u');
        QCOMPARE(SDK_Login(3, longAddress.c_str(), 554, longUser.c_str(), "pw", &info, 0), 1);
        const auto *bytes = reinterpret_cast<const uint8_t *>(&info);
        QCOMPARE(info.size, 60);
        // Alarm inputs belong at byte 52 and channels at byte 56, the reverse of their order in
        // the device's record.
        QCOMPARE(int(bytes[52]), 0x10);
        QCOMPARE(int(bytes[56]), 0x04);
        // Starts at 4 because the size field fills the first four bytes.
        for (int i = 4; i < 60; ++i) {
            if (i != 52 && i != 56)
                QCOMPARE(int(bytes[i]), 0xCD);
        }
        PlusLoginInfo login;
        QVERIFY(PlusCallBack::Instance()->CopyLogin(1, &login));
        QCOMPARE(login.id, 3);
        // 300 characters are cut to 255 and the 40 of the user name to 31, and both results must
        // still be terminated, as the std::string conversion relies on it.
        QCOMPARE(std::string(login.address), std::string(255, 'a'));
        QCOMPARE(int(login.port), 554);
        QCOMPARE(login.loginHandle, 1);
        QCOMPARE(std::string(login.user), std::string(31, 'u'));
        QCOMPARE(std::string(login.password), std::string("pw"));
        // A later login with the same handle replaces the record.
        QCOMPARE(SDK_Login(4, "b", 80, "x", "y", nullptr, 0), 1);
        QCOMPARE(PlusCallBack::Instance()->FindLoginId(1), 4);
        // A failed logout keeps it, a good one removes it.
        F().Queue("OD_SDK_Logout", -1);
        QCOMPARE(SDK_Logout(1), -9971);
        QCOMPARE(PlusCallBack::Instance()->FindLoginId(1), 4);
        QCOMPARE(SDK_Logout(1), 0);
        QCOMPARE(PlusCallBack::Instance()->FindLoginId(1), -1);
    }

    void fixedStubs_data()
    {
        // Every stub is called once with zeros and once with ones: an answer that depended on its
        // arguments would differ between the two.
        QTest::addColumn<ExportCall>("zeros");
        QTest::addColumn<ExportCall>("ones");
        QTest::addColumn<int>("result");
// One macro per argument count, each repeating the value that many times. A stub with more than 10
// arguments needs another one here.
#define CAMSTDPLUG_TEST_ARGS_0(v)
#define CAMSTDPLUG_TEST_ARGS_1(v) v
#define CAMSTDPLUG_TEST_ARGS_2(v) v, v
#define CAMSTDPLUG_TEST_ARGS_3(v) v, v, v
#define CAMSTDPLUG_TEST_ARGS_4(v) v, v, v, v
#define CAMSTDPLUG_TEST_ARGS_5(v) v, v, v, v, v
#define CAMSTDPLUG_TEST_ARGS_6(v) v, v, v, v, v, v
#define CAMSTDPLUG_TEST_ARGS_7(v) v, v, v, v, v, v, v
#define CAMSTDPLUG_TEST_ARGS_8(v) v, v, v, v, v, v, v, v
#define CAMSTDPLUG_TEST_ARGS_9(v) v, v, v, v, v, v, v, v, v
#define CAMSTDPLUG_TEST_ARGS_10(v) v, v, v, v, v, v, v, v, v, v
// The count is pasted into the macro name: a stub with 3 arguments is called as name(0, 0, 0) and
// name(1, 1, 1). Its name also serves as the row's name.
#define CAMSTDPLUG_TEST_FIXED(name, result, count)                                             \
    QTest::newRow(#name) << ExportCall([] { return name(CAMSTDPLUG_TEST_ARGS_##count(0)); })  \
                         << ExportCall([] { return name(CAMSTDPLUG_TEST_ARGS_##count(1)); })  \
                         << result;
        // The plug-in's own list drives the rows, so a stub added there is tested without a change
        // here.
        CAMSTDPLUG_FIXED_STUBS(CAMSTDPLUG_TEST_FIXED)
#undef CAMSTDPLUG_TEST_FIXED
    }
    void fixedStubs()
    {
        QFETCH(ExportCall, zeros);
        QFETCH(ExportCall, ones);
        QFETCH(int, result);
        QCOMPARE(zeros(), result);
        QCOMPARE(ones(), result);
        // A fixed stub must not reach the device SDK.
        QVERIFY(F().Calls().empty());
    }

    void checkingStubs_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nonzero");
        QTest::addColumn<bool>("firstPositive");
        QTest::addColumn<CheckingCall>("call");
// Each macro extends the one before it, so count 4 expands to a[0], a[1], a[2], a[3]. Counts from
// 2 to 5 are covered.
#define CAMSTDPLUG_TEST_VALUES_2 a[0], a[1]
#define CAMSTDPLUG_TEST_VALUES_3 CAMSTDPLUG_TEST_VALUES_2, a[2]
#define CAMSTDPLUG_TEST_VALUES_4 CAMSTDPLUG_TEST_VALUES_3, a[3]
#define CAMSTDPLUG_TEST_VALUES_5 CAMSTDPLUG_TEST_VALUES_4, a[4]
// The third list entry is a bit mask: bit i set means that argument i must not be 0. The fourth
// says whether the first argument must also be positive.
#define CAMSTDPLUG_TEST_CHECKING(name, count, nonzero, firstPositive)                         \
    QTest::newRow(#name) << count << nonzero << firstPositive                                 \
                         << CheckingCall(               \
                                [](const std::vector<intptr_t> &a) {                          \
                                    return name(CAMSTDPLUG_TEST_VALUES_##count);              \
                                });
        CAMSTDPLUG_CHECKING_STUBS(CAMSTDPLUG_TEST_CHECKING)
#undef CAMSTDPLUG_TEST_CHECKING
    }
    void checkingStubs()
    {
        QFETCH(int, count);
        QFETCH(int, nonzero);
        QFETCH(bool, firstPositive);
        QFETCH(CheckingCall, call);
        // All ones pass each check, so from this base a single changed argument is the sole
        // possible reason for a -1.
        const std::vector<intptr_t> passing(size_t(count), 1);
        QCOMPARE(call(passing), 0);
        std::vector<intptr_t> zeroFirst = passing;
        zeroFirst[0] = 0;
        // With a mask of 5, binary 101, a zero in argument 0 or 2 gives -1 and a zero in argument
        // 1 gives 0.
        QCOMPARE(call(zeroFirst), (nonzero & 1) ? -1 : 0);
        std::vector<intptr_t> negativeFirst = passing;
        negativeFirst[0] = -1;
        // -1 is nonzero and so passes the mask check; just the test for a positive first argument
        // can refuse it.
        QCOMPARE(call(negativeFirst), firstPositive ? -1 : 0);
        for (int i = 1; i < count; ++i) {
            std::vector<intptr_t> zero = passing;
            zero[size_t(i)] = 0;
            QCOMPARE(call(zero), (nonzero & (1 << i)) ? -1 : 0);
        }
    }

    void ptzTable_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("device");
        // The index is the caller's command and the value is the device's: command 9 becomes 4. A
        // -1 marks a command without a counterpart, which is still sent to the device as -1.
        const int table[27] = {-1, 0,  1,  2,  3,  32, 35, 33, 34, 4,  5,  7, 8, 9,
                               10, 16, 17, 18, 15, -1, -1, -1, 14, -1, -1, 52, 53};
        for (int command = 0; command <= 26; ++command) {
            QTest::addRow("command %d", command) << command << table[command];
        }
        QTest::newRow("6 down-left is the device's down-left, not 8's down-right") << 6 << 35;
        // Values outside 0 to 26 must not index the table; they go out as -1 too.
        QTest::newRow("27 past the table") << 27 << -1;
        QTest::newRow("negative") << -3 << -1;
    }
    void ptzTable()
    {
        QFETCH(int, command);
        QFETCH(int, device);
        // 0x100 is nonzero but its low byte is 0, so the flag must be 0. A plain test of the whole
        // argument against 0 would give 1 here.
        QCOMPARE(SDK_PtzControl(7, 2, command, 0x100, 11, 12, 13), 0);
        QCOMPARE(SDK_PtzControl(7, 2, command, 0x101, 11, 12, 13), 0);
        const auto calls = F().CallsOf("OD_SDK_PTZControl");
        QCOMPARE(calls.size(), size_t(2));
        // The flag is the low byte of the fourth argument as 0 or 1.
        QCOMPARE(calls[0].args, (std::vector<int64_t>{7, 2, device, 11, 12, 13, 0}));
        QCOMPARE(calls[1].args, (std::vector<int64_t>{7, 2, device, 11, 12, 13, 1}));
    }

    void recordSearch_data()
    {
        // The timeouts are chosen for the division to whole seconds: 2999 ms becomes 2 and 999 ms
        // becomes 0.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("deviceResult");
        QTest::addColumn<int>("result");
        QTest::newRow("fewer than capacity") << QByteArray("UTC") << 2 << 5 << 5000 << 0 << 0;
        QTest::newRow("found above capacity gives capacity")
            << QByteArray("UTC") << 7 << 3 << 2999 << 0 << 0;
        QTest::newRow("device failure still writes the records")
            << QByteArray("UTC") << 2 << 5 << 999 << -3 << -9953;
        QTest::newRow("negative found gives none") << QByteArray("UTC") << -1 << 5 << 1000 << 0
                                                   << 0;
        QTest::newRow("another zone, summer")
            << QByteArray("Europe/Berlin") << 2 << 4 << 10000 << 0 << 0;
    }
    void recordSearch()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, found);
        QFETCH(int, capacity);
        QFETCH(int, timeoutMs);
        QFETCH(int, deviceResult);
        QFETCH(int, result);
        const QByteArray savedZone = qgetenv("TZ");
        qputenv("TZ", zone);
        // The C library takes up the changed TZ variable reliably only after tzset, both here and
        // when the old value is restored.
        tzset();
        const SdkTime start = Time(2026, 7, 1, 0, 0, 0);
        const SdkTime end = Time(2026, 7, 1, 23, 59, 59);
        // struct tm counts months from 0 and years from 1900, so 6 and 126 stand for July 2026.
        // The -1 lets mktime work out summer time itself: in Berlin this midnight is 22:00 UTC of
        // the day before.
        std::tm startTm{0, 0, 0, 1, 6, 126, 0, 0, -1, 0, nullptr};
        const int64_t startSeconds = int64_t(std::mktime(&startTm));
        // Segments start 10 minutes apart and last 5 minutes each. Eight are made, then the list
        // is cut to the number that the row wants.
        for (int i = 0; i < 8; ++i)
            F().records.push_back({0, 0, startSeconds + 600 * i, startSeconds + 600 * i + 300});
        F().records.resize(size_t(std::max(found, 0)));
        // Set separately, because a negative count cannot be expressed by the size of the list.
        F().foundOverride = found;
        F().SetResult("OD_SDK_QueryRecord", deviceResult);
        std::vector<SdkRecordFile> records(static_cast<size_t>(capacity));
        // The pattern exposes each byte that the search writes; together with the row's capacity
        // it shows a write into a record that should have stayed untouched.
        std::memset(records.data(), 0xAB, records.size() * sizeof(SdkRecordFile));
        int count = -7;
        const int answer = SDK_QueryRecordFile(1, 6, 0, &start, &end, capacity, records.data(),
                                               &count, timeoutMs, 0, 0, 0, 0);
        // The zone is restored before the first comparison, since a failing QCOMPARE returns at
        // once and later tests would run in the wrong zone.
        qputenv("TZ", savedZone);
        tzset();
        QCOMPARE(answer, result);
        const auto calls = F().CallsOf("OD_SDK_QueryRecord");
        QCOMPARE(calls.size(), size_t(1));
        // The end, 23:59:59, is 86399 seconds after midnight. The device is given the caller's
        // capacity as its limit and the timeout in seconds.
        QCOMPARE(calls[0].args, (std::vector<int64_t>{1, 6, startSeconds, startSeconds + 86399,
                                                       capacity, timeoutMs / 1000}));
        // 7 found with room for 3 gives 3, and -1 found gives 0. A device failure does not change
        // the count.
        const int taken = std::max(0, std::min(found, capacity));
        QCOMPARE(count, taken);
        for (int i = 0; i < capacity; ++i) {
            const auto *bytes = reinterpret_cast<const uint8_t *>(&records[size_t(i)]);
            const bool written = i < taken;
            for (int b = 0; b < int(sizeof(SdkRecordFile)); ++b) {
                // Only bytes 0 to 11 and 144 to 199 of a record are written. The rest must keep
                // the caller's content even in a used record.
                const bool field = b < 12 || (b >= 144 && b < 200);
                if (!written || !field)
                    QCOMPARE(int(bytes[b]), 0xAB);
            }
            if (!written)
                continue;
            const SdkRecordFile &record = records[size_t(i)];
            QCOMPARE(record.size, 276);
            QCOMPARE(record.channel, 6);
            QCOMPARE(record.recordType, 4);
            QCOMPARE(record.start.reserved, 28);
            QCOMPARE(record.stop.reserved, 28);
            // Local time: the searched day's midnight plus 10 minutes per segment.
            QCOMPARE(record.start.year, 2026);
            QCOMPARE(record.start.month, 7);
            QCOMPARE(record.start.day, 1);
            QCOMPARE(record.start.hour, (600 * i) / 3600);
            // Segment 1 starts at 600 s, which is 00:10, and stops at 900 s, which is 00:15. The
            // expected values are in the zone of the row, not in UTC.
            QCOMPARE(record.start.minute, (600 * i) / 60 % 60);
            QCOMPARE(record.stop.minute, (600 * i + 300) / 60 % 60);
            QCOMPARE(record.stop.second, 0);
        }
    }

    void recordSearchRefusesBadArguments_data()
    {
        // which names the pointer argument passed as null, counted from 0; -1 leaves all four
        // valid, so that the capacity alone is the reason for the refusal.
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("capacity");
        QTest::newRow("null start") << 0 << 2;
        QTest::newRow("null end") << 1 << 2;
        QTest::newRow("null records") << 2 << 2;
        QTest::newRow("null count") << 3 << 2;
        QTest::newRow("capacity 0") << -1 << 0;
        QTest::newRow("negative capacity") << -1 << -5;
        // The array behind the pointer has two records, so this size must be refused before
        // anything is allocated or written.
        QTest::newRow("capacity whose buffer would overflow") << -1 << INT_MAX;
    }
    void recordSearchRefusesBadArguments()
    {
        QFETCH(int, which);
        QFETCH(int, capacity);
        const SdkTime time = Time(2026, 1, 1, 0, 0, 0);
        SdkRecordFile records[2];
        int count = 0;
        QCOMPARE(SDK_QueryRecordFile(1, 0, 0, which == 0 ? nullptr : &time,
                                     which == 1 ? nullptr : &time, capacity,
                                     which == 2 ? nullptr : records,
                                     which == 3 ? nullptr : &count, 1000, 0, 0, 0, 0),
                 -1);
        // The refusal has to come before the device is asked.
        QVERIFY(F().Calls().empty());
    }

    void lanSearch_data()
    {
        QTest::addColumn<std::vector<OdSearchEntry>>("entries");
        QTest::addColumn<int>("bytes"); // -1: the entries' own size
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QStringList>("expected");
        const std::vector<OdSearchEntry> two{Entry(1, "10.0.0.5", 80), Entry(1, "10.0.0.6", 8080)};
        QTest::newRow("two cameras") << two << -1 << 8
                                     << QStringList{"10.0.0.5:80", "10.0.0.6:8080"};
        QTest::newRow("capacity 1 stops after the first") << two << -1 << 1
                                                          << QStringList{"10.0.0.5:80"};
        // An entry is a duplicate only if address and port both match: port 81 on the same address
        // stays.
        QTest::newRow("duplicates removed")
            << std::vector<OdSearchEntry>{Entry(1, "10.0.0.5", 80), Entry(1, "10.0.0.5", 80),
                                          Entry(1, "10.0.0.5", 81)}
            << -1 << 8 << QStringList{"10.0.0.5:80", "10.0.0.5:81"};
        // Each of the first four breaks one rule: valid must be exactly 1, so 0 and 2 both fail,
        // the address must not be empty and the port must not be 0. The good entry behind them
        // shows that the search goes on after a bad one.
        QTest::newRow("invalid entries skipped")
            << std::vector<OdSearchEntry>{Entry(0, "10.0.0.1", 80), Entry(1, "", 80),
                                          Entry(1, "10.0.0.3", 0), Entry(2, "10.0.0.4", 80),
                                          Entry(1, "10.0.0.7", 80)}
            << -1 << 8 << QStringList{"10.0.0.7:80"};
        QTest::newRow("nothing found") << std::vector<OdSearchEntry>{} << -1 << 8 << QStringList{};
        // 527 bytes hold one whole entry of 264 bytes, so the second, one byte short, is not read.
        QTest::newRow("byte counter cut to whole entries") << two << 264 * 2 - 1 << 8
                                                           << QStringList{"10.0.0.5:80"};
        QTest::newRow("negative byte counter") << two << -100 << 8 << QStringList{};
        // The counter claims more than the 264000 bytes of the buffer. The reading must stop at
        // the buffer's end, and the result still has just the two real entries.
        QTest::newRow("byte counter past the buffer") << two << 999999 << 8
                                                      << QStringList{"10.0.0.5:80",
                                                                     "10.0.0.6:8080"};
        OdSearchEntry unterminated = Entry(1, "", 80);
        // Fills the whole field, terminator included, so the reader must stop at the field's size
        // by itself.
        std::memset(unterminated.address, '9', sizeof unterminated.address);
        QTest::newRow("address without a terminator is cut to its field")
            << std::vector<OdSearchEntry>{unterminated} << -1 << 8
            << QStringList{QString(127, '9') + ":80"};
    }
    void lanSearch()
    {
        QFETCH(std::vector<OdSearchEntry>, entries);
        QFETCH(int, bytes);
        QFETCH(int, capacity);
        QFETCH(QStringList, expected);
        F().searchEntries = entries;
        // -1 means no override here, which is why the row for a negative counter uses -100.
        if (bytes != -1)
            F().searchBytesOverride = bytes;
        // One record more than the capacity, so that records[count] exists even when the search
        // fills all the room it was given.
        std::vector<NetDeviceInfo> records(static_cast<size_t>(capacity) + 1);
        std::memset(records.data(), 0xEE, records.size() * sizeof(NetDeviceInfo));
        int count = capacity;
        QCOMPARE(SDK_GetNetDevInfo(records.data(), &count, 1500), 0);
        // The buffer size is 1000 entries of 264 bytes. The timeout goes on in milliseconds, not
        // divided as in the record search.
        QCOMPARE(F().CallsOf("OD_SDK_SearchDevices").front().args,
                 (std::vector<int64_t>{264000, 1500, 1}));
        QStringList found;
        for (int i = 0; i < count; ++i) {
            const NetDeviceInfo &record = records[size_t(i)];
            found << QString("%1:%2").arg(record.address).arg(record.port);
            QCOMPARE(record.vendorKind, 6);
            QCOMPARE(QByteArray(record.model), QByteArray("Onvif"));
            QCOMPARE(record.reverseFlag, 0);
            // The records were filled with 0xEE, so zeros here prove that these fields are written
            // and not just left alone.
            for (char c : record.reserved)
                QCOMPARE(int(c), 0);
            for (char c : record.serialNo)
                QCOMPARE(int(c), 0);
        }
        QCOMPARE(found, expected);
        // Records past the count stay as they were.
        const auto *after = reinterpret_cast<const uint8_t *>(&records[size_t(count)]);
        QCOMPARE(int(after[0]), 0xEE);
    }

    void lanSearchRefusesWithoutRoom()
    {
        NetDeviceInfo record;
        // count works both ways: on entry it is the room in the array, on return the number found.
        // Without room, or with a null pointer, the device is not asked.
        int count = 0;
        QCOMPARE(SDK_GetNetDevInfo(&record, &count, 1000), -1);
        count = -2;
        QCOMPARE(SDK_GetNetDevInfo(&record, &count, 1000), -1);
        count = 1;
        QCOMPARE(SDK_GetNetDevInfo(nullptr, &count, 1000), -1);
        QCOMPARE(SDK_GetNetDevInfo(&record, nullptr, 1000), -1);
        QVERIFY(F().Calls().empty());
    }

    void alarms_data()
    {
        // The caller's table has one byte per state, in 16 bytes for inputs and 256 for the other
        // kinds, yet at most 16 states are taken over.
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<std::vector<int32_t>>("states");
        QTest::addColumn<int>("byteLength"); // -1: the states' own size
        QTest::addColumn<int>("type");        // 0: nothing reported
        QTest::addColumn<int>("tableSize");
        QTest::addColumn<QString>("printed");
        QTest::newRow("alarm input 2 of 4") << 2 << std::vector<int32_t>{0, 0, 1, 0} << -1
                                            << int(SDK_ALARM_INPUT) << 16 << "";
        QTest::newRow("motion") << 3 << std::vector<int32_t>{5, 0} << -1
                                << int(SDK_ALARM_MOTION) << 256 << "";
        QTest::newRow("video loss is type 1") << 4 << std::vector<int32_t>{0, 7} << -1
                                              << int(SDK_ALARM_VIDEO_LOSS) << 256 << "";
        QTest::newRow("shelter is type 4 (video blocked)")
            << 5 << std::vector<int32_t>{1} << -1 << int(SDK_ALARM_VIDEO_BLOCK) << 256 << "";
        QTest::newRow("exactly 16 values: no overflow")
            << 3 << std::vector<int32_t>(16, 1) << -1 << int(SDK_ALARM_MOTION) << 256 << "";
        QTest::newRow("20 motion values: 16 kept, overflow text")
            << 3 << std::vector<int32_t>(20, 1) << -1 << int(SDK_ALARM_MOTION) << 256
            << "OD_AlarmType_Motion Num = 20, is bigger than 16";
        QTest::newRow("20 inputs") << 2 << std::vector<int32_t>(20, 1) << -1
                                   << int(SDK_ALARM_INPUT) << 16
                                   << "OD_ExternalAlarm Num = 20, is bigger than 16";
        QTest::newRow("20 video losses") << 4 << std::vector<int32_t>(20, 1) << -1
                                         << int(SDK_ALARM_VIDEO_LOSS) << 256
                                         << "OD_VIDEOLOST_ALARM Num = 20, is bigger than 16";
        QTest::newRow("20 shelters") << 5 << std::vector<int32_t>(20, 1) << -1
                                     << int(SDK_ALARM_VIDEO_BLOCK) << 256
                                     << "OD_SHELTER_ALARM Num = 20, is bigger than 16";
        QTest::newRow("unknown device type") << 7 << std::vector<int32_t>{1} << -1 << 0 << 0
                                             << "";
        // A state has 4 bytes, so 7 bytes are no whole number of states and the report is dropped
        // with a line.
        QTest::newRow("byte length not whole states")
            << 3 << std::vector<int32_t>{1, 1} << 7 << 0 << 0
            << "alarm report of 7 bytes dropped: not whole states";
        QTest::newRow("negative byte length")
            << 3 << std::vector<int32_t>{1} << -8 << 0 << 0
            << "alarm report of -8 bytes dropped: not whole states";
        // An empty report is not an error: the caller gets a full table of zeros.
        QTest::newRow("no states: an all-clear table") << 3 << std::vector<int32_t>{} << -1
                                                       << int(SDK_ALARM_MOTION) << 256 << "";
    }
    void alarms()
    {
        QFETCH(int, deviceType);
        QFETCH(std::vector<int32_t>, states);
        QFETCH(int, byteLength);
        QFETCH(int, type);
        QFETCH(int, tableSize);
        QFETCH(QString, printed);
        QCOMPARE(SDK_SetMessageCallBack(&OnMessage, 31), 0);
        QCOMPARE(SDK_Login(12, "10.0.0.2", 80, "a", "b", nullptr, 0), 1);
        // Cleared after the login, so that the line check below covers the alarm alone.
        LogCapture::Clear();
        F().DeliverAlarm(deviceType, 1, states,
                         byteLength == -1 ? int(states.size() * 4) : byteLength);
        if (type == 0) {
            QVERIFY(g_messages.empty());
        } else {
            QCOMPARE(g_messages.size(), size_t(1));
            const Message &message = g_messages.front();
            QCOMPARE(message.type, type);
            // The caller gets 12, the id it gave to SDK_Login, and not the device's login handle
            // 1.
            QCOMPARE(message.id, 12);
            QCOMPARE(message.reserved, 0);
            QCOMPARE(message.user, intptr_t(31));
            QCOMPARE(message.table.size(), tableSize);
            for (int i = 0; i < tableSize; ++i) {
                // Any nonzero state becomes 1, so 5 and 7 are reported as 1. With 20 states set,
                // entries 0 to 15 are 1 and the other 240 bytes of a motion table stay 0.
                const bool raised = i < 16 && size_t(i) < states.size() && states[size_t(i)];
                QCOMPARE(int(message.table[i]), raised ? 1 : 0);
            }
        }
        const auto lines = LogCapture::Lines();
        if (printed.isEmpty()) {
            QVERIFY(lines.empty()); // detections are level 1
        } else {
            QCOMPARE(lines.size(), size_t(1));
            QCOMPARE(QString::fromStdString(lines.front()), "[BRQNET]" + printed + "\n");
        }
    }

    void alarmsDropped_data()
    {
        QTest::addColumn<bool>("callbackSet");
        QTest::addColumn<bool>("loggedOut");
        QTest::addColumn<int>("callerId");
        QTest::newRow("before the message callback") << false << false << 12;
        QTest::newRow("after logout") << true << true << 12;
        QTest::newRow("caller id 0") << true << false << 0;
    }
    void alarmsDropped()
    {
        QFETCH(bool, callbackSet);
        QFETCH(bool, loggedOut);
        QFETCH(int, callerId);
        // Registered by hand, because the row without a caller's callback would otherwise give the
        // fake nothing to call and prove nothing.
        OD_SDK_SetDVRMessCallBack(&CamStdPlug::onAlarm, 0); // the device SDK knows the relay
        if (callbackSet)
            SDK_SetMessageCallBack(&OnMessage, 0);
        QCOMPARE(SDK_Login(callerId, "10.0.0.2", 80, "a", "b", nullptr, 0), 1);
        if (loggedOut)
            QCOMPARE(SDK_Logout(1), 0);
        F().DeliverAlarm(3, 1, {1}, 4);
        QVERIFY(g_messages.empty());
        // The same rows check the disconnect path. It does not need the message callback, so the
        // first row reports the disconnect although its alarm was dropped.
        F().DeliverDisconnect(1);
        // A logged-out login or a caller id of 0 drops the disconnect as well.
        QCOMPARE(g_disconnects.size(), size_t(!loggedOut && callerId > 0 ? 1 : 0));
    }

    void disconnects_data()
    {
        QTest::addColumn<bool>("withV30");
        QTest::newRow("without a V30 entry: 0 and the init value") << false;
        QTest::newRow("with a V30 entry: its callback and user") << true;
    }
    void disconnects()
    {
        QFETCH(bool, withV30);
        QCOMPARE(SDK_Login(12, "10.0.0.2", 80, "a", "b", nullptr, 0), 1);
        // The entry is stored under the device's login handle 1, not under the caller's id 12.
        if (withV30)
            QCOMPARE(SDK_SetMessCallback_V30(1, &OnV30Message, 77), 0);
        F().DeliverDisconnect(1);
        F().DeliverDisconnect(9); // not logged in: dropped
        QCOMPARE(g_disconnects.size(), size_t(1));
        QCOMPARE(g_disconnects[0].id, 12);
        // Without an entry the caller gets a null pointer and the 1234 that init() gave to
        // SDK_Init.
        QCOMPARE(g_disconnects[0].v30,
                 withV30 ? reinterpret_cast<void *>(&OnV30Message) : nullptr);
        QCOMPARE(g_disconnects[0].value, withV30 ? intptr_t(77) : intptr_t(1234));
        // The login stays: a second disconnect is reported too.
        F().DeliverDisconnect(1);
        QCOMPARE(g_disconnects.size(), size_t(2));
        QVERIFY(LogCapture::Lines().empty()); // the disconnect text is level 3
    }

    void dataKindsReachTheCallerId()
    {
        // The two streams differ in caller id and user value, so a piece delivered to the wrong
        // one is noticed by either.
        const int play = SDK_RealPlay_V30(1, 41, 0, &PieceCollector::Callback, 501, 0, 0, 0, 0);
        const SdkTime start = Time(2026, 3, 1, 10, 0, 0);
        const int playback = SDK_PlayBackByTime_V30(42, 1, 0, 0, &start, &start, 0, 0, 0,
                                                    &PieceCollector::Callback, 502);
        QVERIFY(play > 0 && playback > 0 && play != playback);
        Feed(play, m_clip);
        Feed(playback, m_clip);
        const auto pieces = PieceCollector::Pieces();
        QVERIFY(!pieces.empty());
        int live = 0;
        int recorded = 0;
        for (const auto &piece : pieces) {
            if (piece.kind == SDK_DATA_REAL) {
                ++live;
                QCOMPARE(piece.id, 41);
                QCOMPARE(piece.user, intptr_t(501));
            } else {
                QCOMPARE(piece.kind, int(SDK_DATA_PLAYBACK));
                ++recorded;
                QCOMPARE(piece.id, 42);
                QCOMPARE(piece.user, intptr_t(502));
            }
        }
        // Both streams were fed the same clip, so both paths must cut it into the same number of
        // pieces.
        QCOMPARE(live, recorded);
        // Each piece is offered to both tables; the other one says it does not know it.
        const std::string realMiss =
            "OnRealData fail to find realplayHandle = " + std::to_string(playback);
        const std::string playbackMiss =
            "OnPlayBackData fail to find playbackHandle = " + std::to_string(play);
        QVERIFY(LogCapture::Has(realMiss));
        QVERIFY(LogCapture::Has(playbackMiss));
    }

    void dispatcherDropsUnknownData_data()
    {
        QTest::addColumn<bool>("playback");
        QTest::addColumn<int>("handle");
        QTest::addColumn<int>("dataType");
        QTest::addColumn<QString>("text");
        QTest::newRow("live, unknown handle") << false << 999 << 2
                                              << "OnRealData fail to find realplayHandle = 999";
        // Handle 999 is unknown as well, yet the line names the type: the type is checked before
        // the handle is looked up.
        QTest::newRow("live, unknown type") << false << 999 << 3 << "Unknown dwDataType = 3";
        QTest::newRow("playback, unknown handle")
            << true << 998 << 1 << "OnPlayBackData fail to find playbackHandle = 998";
        QTest::newRow("playback, unknown type") << true << 998 << 4 << "Unknown dwDataType = 4";
    }
    void dispatcherDropsUnknownData()
    {
        QFETCH(bool, playback);
        QFETCH(int, handle);
        QFETCH(int, dataType);
        QFETCH(QString, text);
        // One byte is enough, because the data is to be dropped before anyone reads it.
        const uint8_t byte = 0;
        if (playback)
            PlusCallBack::Instance()->OnPlayBackData(handle, dataType, &byte, 1, 0);
        else
            PlusCallBack::Instance()->OnRealData(handle, dataType, &byte, 1, 0);
        QVERIFY(LogCapture::Has(text.toStdString()));
        QVERIFY(PieceCollector::Pieces().empty());
    }

    // A stream offered to the table that does not know its handle: one line for the first
    // piece, then at most one a minute with the pieces it stands for.
    void unknownHandleLinesAreRationed_data()
    {
        QTest::addColumn<bool>("playback");
        QTest::addColumn<QString>("text");
        QTest::newRow("playback table")
            << true << "OnPlayBackData fail to find playbackHandle = ";
        QTest::newRow("live table") << false << "OnRealData fail to find realplayHandle = ";
    }
    void unknownHandleLinesAreRationed()
    {
        QFETCH(bool, playback);
        QFETCH(QString, text);
        // Time stands still except for advanceMs, so the one-minute limit is tested without
        // waiting and without chance.
        lumora::ScopedManualClock clock;
        const uint8_t byte = 0;
        const auto offer = [playback, &byte](int handle, int pieces) {
            for (int i = 0; i < pieces; ++i) {
                if (playback)
                    PlusCallBack::Instance()->OnPlayBackData(handle, 2, &byte, 1, 0);
                else
                    PlusCallBack::Instance()->OnRealData(handle, 2, &byte, 1, 0);
            }
        };
        const auto linesOf = [&text](int handle) {
            const std::string start = "[BRQNET]" + text.toStdString() + std::to_string(handle);
            std::vector<std::string> found;
            for (const std::string &line : LogCapture::Lines()) {
                // After the handle there may be only the newline or a blank. Without this check,
                // looking for 7001 would also find the lines of 70010.
                if (line.compare(0, start.size(), start) == 0
                    && (line.size() == start.size() + 1 || line[start.size()] == ' '))
                    found.push_back(line);
            }
            return found;
        };
        LogCapture::Clear();
        // The first piece prints and the other 759 are just counted.
        offer(7001, 760);
        QCOMPARE(linesOf(7001).size(), size_t(1));
        QVERIFY(LogCapture::Has(text.toStdString() + "7001"));
        // Another handle has its own first line.
        offer(7002, 3);
        QCOMPARE(linesOf(7002).size(), size_t(1));
        // At 59 seconds the 40 pieces are still held back, which brings the count to 799. One
        // second later the next piece completes the minute and the 800, so it prints.
        clock->advanceMs(59 * 1000);
        offer(7001, 40);
        QCOMPARE(linesOf(7001).size(), size_t(1));
        clock->advanceMs(1000);
        offer(7001, 1);
        QCOMPARE(linesOf(7001).size(), size_t(2));
        QVERIFY(LogCapture::Has(text.toStdString()
                                + "7001 (800 pieces since the last line)"));
        // The minute starts again with the line just printed, so these 100 stay silent.
        offer(7001, 100);
        QCOMPARE(linesOf(7001).size(), size_t(2));
        QCOMPARE(linesOf(7002).size(), size_t(1));
    }

    void sixArgumentRealPlayDeliversNothing()
    {
        const int play = SDK_RealPlay(1, 9, 0,
                                      [](int, int, const void *, int, int, intptr_t) {
                                          // Fails the test if the callback is ever run; the check
                                          // on the collector below would not notice that, since
                                          // this lambda does not feed it.
                                          QFAIL("the six-argument entry is never called");
                                      },
                                      0, 0, 0, 0, 0);
        QVERIFY(play > 0);
        Feed(play, m_clip);
        QVERIFY(PieceCollector::Pieces().empty());
    }

    void streamBytesDroppedWithoutParser_data()
    {
        // Each step removes the parser in another way, or never has one. The fake still holds the
        // stream's callback, so the bytes do reach the plug-in each time.
        QTest::addColumn<int>("step");
        QTest::newRow("after clean-up") << 0;
        QTest::newRow("unknown handle") << 1;
        QTest::newRow("released real play") << 2;
        QTest::newRow("stopped playback") << 3;
    }
    void streamBytesDroppedWithoutParser()
    {
        QFETCH(int, step);
        const int play = SDK_RealPlay_V30(1, 41, 0, &PieceCollector::Callback, 0, 0, 0, 0, 0);
        const SdkTime start = Time(2026, 3, 1, 10, 0, 0);
        const int playback = SDK_PlayBackByTime_V30(42, 1, 0, 0, &start, &start, 0, 0, 0,
                                                    &PieceCollector::Callback, 0);
        int target = play;
        if (step == 0) {
            QCOMPARE(SDK_CleanUp(), 0);
        } else if (step == 1) {
            target = 5555;
            // Borrows the callback and user value of the live stream for a handle that was never
            // opened.
            F().streams[target] = F().streams[play];
        } else if (step == 2) {
            QCOMPARE(SDK_StopRealPlay(play, play), 0);
        } else {
            QCOMPARE(SDK_StopPlayBack(playback), 0);
            target = playback;
        }
        LogCapture::Clear();
        Feed(target, m_clip);
        QVERIFY(PieceCollector::Pieces().empty());
        // This is quieter than the dispatcher's own lookup, which prints a line for an unknown
        // handle.
        QVERIFY(LogCapture::Lines().empty()); // dropped silently: no parser
        // The type number must be available without an initialised plug-in. The new SDK_Init then
        // leaves things as cleanup() finds them after the other rows.
        if (step == 0) {
            QCOMPARE(SDK_GetTypeNum(), 5);
            QCOMPARE(SDK_Init(&OnDisconnect, 0, 1234), 0);
        }
    }

    void failedOpenKeepsAnotherStreamsParser()
    {
        // Stream A has device handle 100; a failed open whose caller id is 100 must not
        // release it.
        F().Queue("OD_SDK_RealPlay", 100);
        QCOMPARE(SDK_RealPlay_V30(1, 7, 0, &PieceCollector::Callback, 0, 0, 0, 0, 0), 100);
        // The two opens fail in their different ways, a negative answer for the real play and 0
        // for the playback, and both use 100 as caller id.
        F().Queue("OD_SDK_RealPlay", -2);
        QCOMPARE(SDK_RealPlay_V30(1, 100, 0, &PieceCollector::Callback, 0, 0, 0, 0, 0), -9967);
        F().Queue("OD_SDK_StartRecord", 0);
        const SdkTime start = Time(2026, 3, 1, 10, 0, 0);
        QCOMPARE(SDK_PlayBackByTime_V30(100, 1, 0, 0, &start, &start, 0, 0, 0,
                                        &PieceCollector::Callback, 0),
                 -9959);
        Feed(100, m_clip);
        QVERIFY(!PieceCollector::Pieces().empty());
        // Pieces must still arrive, and under 7, the id of the stream that was opened first.
        for (const auto &piece : PieceCollector::Pieces())
            QCOMPARE(piece.id, 7);
    }

    void getTypeNumBeforeInit()
    {
        // Undoes the SDK_Init made by init(), so the first query meets a plug-in that is not
        // initialised.
        SDK_CleanUp();
        QCOMPARE(SDK_GetTypeNum(), 5);
        QCOMPARE(SDK_Init(&OnDisconnect, 0, 1234), 0);
        QCOMPARE(SDK_GetTypeNum(), 5);
    }
};

QTEST_GUILESS_MAIN(CamStdPlugExports)
#include "tst_camstdplug_exports.moc"
