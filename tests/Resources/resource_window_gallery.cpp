// Shows the resource window over the simulated site and face server, for a look by eye
// (screenshots under Xvfb). The first argument picks what is shown: "encoders", "decoders",
// "servers", "groups", "tvwall", "compare" (docked in a host window), "float" or "max" (the
// compare tab floating, or floating maximised). Runs in a scratch folder; not a test.

#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "CCommon.h"
#include "Compare/CompareManageWidget.h"
#include "DeviceManage.h"
#include "DeviceManageLeftWidget.h"
#include "FaceServerThread.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Managers/CDevManager.h"
#include "Managers/FaceCompareDataManager.h"
#include "MetaTypes.h"
#include "ResourceManege.h"
#include "Widgets/KitResources.h"
#include "Widgets/PushButton.h"
#include "Widgets/TabPushButton.h"
#include "Widgets/TabWidget.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Makes the simulated face server's whole configuration: one admin account, three groups, two
// analysed devices and a resource total of 16. The account has to match server.user and
// server.pass in main, which log in with it.
QByteArray faceConfig(int cameraPort)
{
    const QJsonArray groups = {
        QJsonObject{{"group_id", "10"}, {"group_name", "Staff"}, {"open", false}},
        QJsonObject{{"group_id", "11"}, {"group_name", "Visitors"}, {"open", false}},
        QJsonObject{{"group_id", "12"}, {"group_name", "Blacklist"}, {"open", false}}};
    // Both devices share one address and port and differ only by channel_no, 0 and 1. Their group
    // lists refer to the ids in the array above, so a changed group id has to be changed here too.
    const QJsonArray devices = {
        QJsonObject{{"device_id", "gate-1"}, {"address", "127.0.0.1"}, {"port", cameraPort},
                    {"channel_no", 0}, {"protocol", "tq"}, {"groups", QJsonArray{"10", "12"}},
                    {"analysing", true}},
        QJsonObject{{"device_id", "gate-2"}, {"address", "127.0.0.1"}, {"port", cameraPort},
                    {"channel_no", 1}, {"protocol", "tq"}, {"groups", QJsonArray{"11"}},
                    {"analysing", true}}};
    const QJsonObject config{
        {"users", QJsonArray{QJsonObject{{"user_id", "7"}, {"username", "guard"},
                                         {"password", "guard-pass"}, {"role", "admin"},
                                         {"api_key", "k7"}, {"api_secret", "s7"}}}},
        {"groups", groups},
        {"devices", devices},
        {"resource", QJsonObject{{"total", 16}}}};
    return QJsonDocument(config).toJson();
}

// Finds the tab by its visible text, so a renamed tab silently leaves the window on its current
// page. There is no break: a second button with the same text would be clicked as well.
void clickTab(ResourceManege &window, const QString &text)
{
    for (TabPushButton *b : window.tabWidget()->findChildren<TabPushButton *>()) {
        if (b->text() == text)
            b->click();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    QTemporaryDir dir;
    // Relative paths opened from here on land in the scratch folder, which QTemporaryDir removes
    // when main returns. The switch therefore comes before the registry and the store are first
    // used.
    QDir::setCurrent(dir.path());
    const QString what = argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("compare");

    testing::SiteFixture site;
    // This is a plain text replacement: if the JSON wrote the vendor differently, even with a
    // space after the colon, nothing would match and the device would keep its vendor.
    const QByteArray camera = testing::deviceJson("gate", "gate-pass")
                                  .replace("\"vendor\":\"hik\"", "\"vendor\":\"tq\"");
    // The site has to run first, because its port for the gate goes into the face server's
    // configuration and into the registered device below.
    if (!site.start(testing::siteJson(camera)))
        return 1;
    facesim::FaceServerThread face;
    QString error;
    if (!face.startWith(faceConfig(site.port("gate")), &error))
        return 1;
    registrytest::installRealEngine();
    CDevManager::setLogoutPauseMs(0);
    CCommon *facade = CCommon::instance();
    DeviceInfo gate = registrytest::device(1, QStringLiteral("Gate"), 1, 4, 0);
    gate.port = site.port("gate");
    gate.passwd = QStringLiteral("gate-pass");
    gate.manufactory = 1;
    CDevManager::instance()->addDevice(gate, true);
    DeviceInfo lobby = registrytest::device(2, QStringLiteral("Lobby"), 2, 2, 0);
    CDevManager::instance()->addDevice(lobby, true);
    DeviceInfo wall = registrytest::siteDevice(3, QStringLiteral("Wall decoder"), 37300,
                                               QStringLiteral("x"), QStringLiteral("NVD"));
    CDevManager::instance()->addDevice(wall, true);

    VerifyServerInfo server;
    server.name = QStringLiteral("Face server");
    server.ip = QStringLiteral("127.0.0.1");
    server.port = face.port();
    server.user = QStringLiteral("guard");
    server.pass = QStringLiteral("guard-pass");
    // Keep this ahead of the channel below, which copies server.id; main never assigns that id
    // itself.
    SqlVerifyServDatabase::instance()->addVerifyServer(server);
    VerifyServerChannel lobbyPictures;
    lobbyPictures.name = QStringLiteral("Lobby-1");
    lobbyPictures.device = QStringLiteral("2");
    lobbyPictures.channel = 1;
    lobbyPictures.srctype = 1;
    lobbyPictures.serverid = server.id;
    SqlVerifyServDatabase::instance()->addVerifyChannel(lobbyPictures);

    QTimer drain;
    // Pumps the facade from the event loop, 20 calls per tick of 50 ms, so at most about 400 a
    // second. With facade as the context object, the connection ends when the facade is destroyed.
    QObject::connect(&drain, &QTimer::timeout, facade, [facade] {
        for (int i = 0; i < 20; ++i)
            facade->drainRawMessage();
    });
    drain.start(50);

    QWidget host;
    host.resize(1100, 780);
    auto *window = new ResourceManege;
    const bool floating = what == QLatin1String("float") || what == QLatin1String("max");
    if (floating) {
        window->floatAsWindow();
        window->resize(1024, 768);
        window->show();
    } else {
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(window);
        host.show();
    }
    // The face-server list fills once the program has started.
    emit facade->signalAppInitFinished();
    FaceCompareDataManager::instance()->loginServer(server.ip, server.port, server.user,
                                                    server.pass);
    DeviceManage *devices = window->deviceManage();
    // "encoders", like an unknown word, matches no branch here and leaves the window on the page
    // it opens with.
    if (what == QLatin1String("decoders"))
        devices->leftWidget()->decoderButton()->click();
    else if (what == QLatin1String("servers"))
        devices->leftWidget()->verifyServerButton()->click();
    else if (what == QLatin1String("groups"))
        clickTab(*window, QStringLiteral("Group Manage"));
    else if (what == QLatin1String("tvwall"))
        clickTab(*window, QStringLiteral("TV Wall"));
    else if (what == QLatin1String("compare") || floating)
        clickTab(*window, QStringLiteral("Compare Manage"));
    // The click waits half a second, so that the event loop is running and the floating window is
    // already up. The timer is tied to window and does nothing if that is gone.
    if (what == QLatin1String("max"))
        QTimer::singleShot(500, window, [window] { window->maxButton()->click(); });
    const int code = app.exec();
    // The window goes first, while the registry and the facade still exist. When docked it is a
    // child of host; deleting it takes it off the parent's list, so host does not delete it again
    // at the end of main.
    delete window;
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    return code;
}
