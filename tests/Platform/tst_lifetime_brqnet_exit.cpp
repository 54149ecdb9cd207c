// The SDK stand-in's process-wide state at exit. A transport object made before the SDK's
// first use and destroyed at exit calls the SDK's clean-up from its static destructor, and the
// process ends with a device logged in and a stream still open. Nothing of it may depend on
// the order in which the statics of the libraries are destroyed: the run must end cleanly,
// which the memory and thread checkers verify.

#include "ScriptedDevice.h"
#include "brqnet.h"

#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

// Stands for a library's process-wide object whose destructor ends the SDK.
struct LateSdkUser
{
    ~LateSdkUser() { BRQNET_CleanUp(); }
};
LateSdkUser g_lateUser;

void onData(int, void *, intptr_t) {}

// The SDK's readers log from their own threads, also while QtTest takes its loggers down at
// its end, which QtTest's handler does not survive: their lines go to stderr directly, through
// the formatting that the SDK's exit must still find in place.
void toStandardError(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QByteArray line = qFormatLogMessage(type, context, text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
}

} // namespace

class TestLifetimeBrqnetExit : public QObject
{
    Q_OBJECT

private slots:
    void endsWithAStreamOpen()
    {
        // Kept past the end of main: the device answers while the process exits.
        qInstallMessageHandler(toStandardError);
        static testing::ScriptedDevice device({});
        static const int32_t config[2] = {8, 3};
        QCOMPARE(BRQNET_Init(config, nullptr, nullptr, nullptr), 0);
        BRQNET_LoginRecord login;
        std::memset(&login, 0, sizeof login);
        login.size = sizeof login;
        std::strcpy(login.address, "127.0.0.1");
        login.port = uint16_t(device.port());
        std::strcpy(login.userName, "admin");
        const int loginHandle = BRQNET_AddDevice(&login, nullptr);
        QVERIFY(loginHandle > 0);
        const int playHandle = BRQNET_StartRealPlay_V30(loginHandle, 0, nullptr, 0, onData);
        QVERIFY(playHandle > 0);
    }
};

QTEST_GUILESS_MAIN(TestLifetimeBrqnetExit)
#include "tst_lifetime_brqnet_exit.moc"
