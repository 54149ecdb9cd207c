// The device SDK stand-in and the ONVIF plug-in: built once beside the plug-in, where the SDK
// loads it for vendor "onvif", and once in a folder without it, where every "onvif" call
// answers -1 with one log line while the framed vendors keep working.

#include "BrqnetLogin.h"
#include "SiteFixture.h"

#include "brqnet.h"
#include "brqnet_alarms.h"

#include <QTcpServer>
#include <QtTest>

#include <cstring>
#include <mutex>

using namespace testing;

namespace {

std::mutex g_logMutex;
QStringList g_log;
QtMessageHandler g_previous = nullptr;

void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log << text;
    }
    g_previous(type, context, text);
}

int linesWith(const QString &part)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return int(g_log.filter(part).size());
}

int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

int addDevice(const char *vendor, int port, const char *password = "secret-pw")
{
    BRQNET_LoginRecord record = brqnetLogin(vendor, port, password);
    return BRQNET_AddDevice(&record, nullptr);
}

} // namespace

class CamStdPlugLoadSdk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qunsetenv("BRQNET_PLUGIN_PATH");
        qputenv("OMNIDEVICESDK_SOAP_TIMEOUT_MS", "1000");
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1000");
        g_previous = qInstallMessageHandler(&keepLog);
        const int32_t config[2] = {8, 3};
        QCOMPARE(BRQNET_Init(config, nullptr, nullptr, nullptr), 0);
    }
    void cleanupTestCase()
    {
        BRQNET_CleanUp();
        qInstallMessageHandler(g_previous);
    }

#ifndef CAMSTDPLUG_WITHOUT_PLUGIN
    void onvifLoginGoesThroughThePlugin()
    {
        // Nothing listens: the plug-in's own login failure, not the SDK's -1 or time-out.
        QCOMPARE(addDevice("onvif", freePort()), -9979);
        QCOMPARE(linesWith(QStringLiteral("libCamStdPlug.so")), 0);
        // After a clean-up the next "onvif" call starts the plug-in again.
        BRQNET_CleanUp();
        const int32_t config[2] = {8, 3};
        QCOMPARE(BRQNET_Init(config, nullptr, nullptr, nullptr), 0);
        QCOMPARE(addDevice("onvif", freePort()), -9979);
    }
#else
    void onvifCallsFailWithoutThePlugin()
    {
        QCOMPARE(addDevice("onvif", freePort()), -1);
        QCOMPARE(linesWith(QStringLiteral("libCamStdPlug.so")), 1);
        const QString folder = QCoreApplication::applicationDirPath();
        QVERIFY2(linesWith(folder) == 1, qPrintable(folder));
        BRQNET_NetDevInfo found[2];
        int count = 2;
        QCOMPARE(BRQNET_GetNetDevInfo("onvif", found, &count, 500), -1);
        QCOMPARE(addDevice("onvif", freePort()), -1);
        QCOMPARE(linesWith(QStringLiteral("libCamStdPlug.so")), 1); // one line, not one a call
    }

    void otherVendorsKeepWorking()
    {
        SiteFixture site;
        QVERIFY2(site.start(siteJson(deviceJson("framed"))), qPrintable(site.error));
        const int handle = addDevice("hik", site.port("framed"));
        QVERIFY(handle > 0);
        BRQNET_DevInfo info;
        QCOMPARE(BRQNET_GetDevInfo(handle, &info, 0), 0);
        QCOMPARE(int(info.countA), 4);
        QCOMPARE(addDevice("hik", site.port("framed"), "wrong"), int(BRQNET_ERR_WRONG_PASSWORD));
        QCOMPARE(BRQNET_DelDevice(handle + 100000), 0);
    }
#endif
};

QTEST_GUILESS_MAIN(CamStdPlugLoadSdk)
#include "tst_camstdplug_load_sdk.moc"
