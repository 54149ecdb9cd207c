// Shows the resource library's widgets over a small registry, for a look by eye (screenshots
// under Xvfb): "encoders", "decoders", "add-encoder", "add-decoder", "modify", "probe",
// "lan-encoders" and "lan-decoders" (a LAN search of the site DEVSIM_DISCOVERY names),
// "group-editor" and "group-page", and the face servers against the demo's simulated face
// server: "servers" (the list, the demo server online beside one offline), "server-add",
// "server-login" (a test that waits) and "server-ok". Runs in a scratch folder; not a test.
#include "../App/RegistryTestSupport.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Devices/AddDevicePage.h"
#include "Devices/HasManageDeviceWidget.h"
#include "FaceServerThread.h"
#include "FaceServers/NewVerifyServerWidget.h"
#include "FaceServers/VerifyServerManagerWidget.h"
#include "Devices/OnlineDeviceWidget.h"
#include "Groups/GroupManage.h"
#include "Groups/GroupSetWidget.h"
#include "Groups/GroupView.h"
#include "Widgets/DeviceTree.h"
#include "Managers/CDevManager.h"
#include "Managers/FaceCompareDataManager.h"
#include "MetaTypes.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

void addDevice(int id, const QString &name, int deviceClass, const QString &style = QString())
{
    DeviceInfo device;
    device.deviceId = id;
    device.name = name;
    device.ip = QStringLiteral("127.0.0.%1").arg(id);
    device.port = 37000 + id;
    device.user = QStringLiteral("admin");
    device.manufactory = 3;
    device.addingMode = 1;
    device.devclass = deviceClass;
    device.devstyle = style;
    device.videoInNum = deviceClass == 1 ? 4 : 0;
    device.alarmInNum = deviceClass == 1 ? 2 : 0;
    device.videoOutNum = deviceClass == 2 ? 1 : 0;
    CDevManager::instance()->addDevice(device, true);
}

// Stands in for the engine's answer to a login: it builds the notice by hand and gives it straight
// to the registry's slot, so no device has to exist at the address. The device must have been
// added before.
void login(int id, int state)
{
    DEVICENOTICE *reply = new DEVICENOTICE;
    // This reference keeps the notice alive across the slot call. The Release below gives it up,
    // after which reply must not be touched.
    reply->AddRef();
    reply->type = LOT_Device_Login;
    reply->deviceId = QString::number(id);
    reply->state = state;
    CDevManager::instance()->SlotDeviceNotify(reply);
    reply->Release();
}

// The demo's face server on a free port; its first user is the account.
bool startDemoFaces(facesim::FaceServerThread &face, QJsonObject *user)
{
    QFile file(QStringLiteral(LUMORA_SOURCE_DIR "/Sim/facesim/demo.json"));
    // main has already moved to the scratch folder, so LUMORA_SOURCE_DIR has to be an absolute
    // path; a relative one would be looked up there and end the program with code 1.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
    // Port 0 lets the system choose, so a server already running on the demo's usual ports does
    // not get in the way. The number actually taken is read back later through face.port().
    config[QStringLiteral("port")] = 0;
    config[QStringLiteral("control_port")] = 0;
    *user = config.value(QStringLiteral("users")).toArray().first().toObject();
    QString error;
    return face.startWith(QJsonDocument(config).toJson(), &error);
}

// Covers the modes whose name starts with "server". It returns 1 if the simulated server can't be
// started, else the event loop's exit code; the server and the page live on this stack, so they
// last as long as the loop runs.
int showFaceServers(QApplication &app, const QString &what)
{
    facesim::FaceServerThread face;
    QJsonObject user;
    if (!startDemoFaces(face, &user))
        return 1;
    // The held reply has to be in place before the login button is clicked further down, or the
    // server could answer at once and the waiting state would not be seen.
    if (what == QLatin1String("server-login"))
        face.call([](facesim::FaceServer &s) {
            facesim::CannedReply held;
            held.hold = true;
            s.setCannedReply(QStringLiteral("api/v2/user/login"), held);
        });
    registrytest::installRealEngine();
    CCommon *facade = CCommon::instance();
    facade->StartNoticeTimer();
    VerifyServerInfo demo;
    demo.name = QStringLiteral("facesim");
    demo.ip = QStringLiteral("127.0.0.1");
    demo.port = face.port();
    demo.user = user.value(QStringLiteral("username")).toString();
    demo.pass = user.value(QStringLiteral("password")).toString();
    demo.mark = QStringLiteral("demo face server");
    VerifyServerManagerWidget page;
    page.resize(1100, 420);
    if (what == QLatin1String("servers")) {
        SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
        store->addVerifyServer(demo);
        VerifyServerInfo lab = demo;
        // The second entry keeps the demo's account but points to another address and port. Only
        // the demo server is logged in below, so this one stays offline in the list.
        lab.name = QStringLiteral("lab server");
        lab.ip = QStringLiteral("127.0.0.2");
        lab.port = 8091;
        lab.mark = QStringLiteral("switched off");
        store->addVerifyServer(lab);
        FaceCompareDataManager::instance()->loginServer(demo.ip, demo.port, demo.user, demo.pass);
        emit facade->signalAppInitFinished();
        page.show();
        return app.exec();
    }
    page.onSlotAddVerifyServer();
    NewVerifyServerWidget *dialog = page.dialog();
    // "server-add" leaves the form empty. The other names that get here, "server-login" and
    // "server-ok", fill it with the same data and differ only in whether the server's reply is
    // held.
    if (what != QLatin1String("server-add")) {
        dialog->nameEdit()->setText(demo.name);
        dialog->addressEdit()->setText(demo.ip);
        dialog->portEdit()->setText(QString::number(demo.port));
        dialog->userEdit()->setText(demo.user);
        dialog->passwordEdit()->setText(demo.pass);
        dialog->markEdit()->setText(demo.mark);
        dialog->loginButton()->click();
    }
    return app.exec();
}

// A group of six entries over the first two devices.
int addGroup()
{
    CDevManager *registry = CDevManager::instance();
    GroupInfo group;
    group.groupId = registry->newGroupId();
    group.name = QStringLiteral("Entrances");
    // Way numbers repeat between kinds: device 1 has way 1 once as kind 1 and once as kind 2. An
    // entry is therefore told apart by device, way and kind together.
    const struct { int device, way, kind; const char *name; } entries[] = {
        {1, 1, 1, "Gate video"}, {1, 2, 1, "Gate side"}, {1, 1, 2, "Gate bell"},
        {2, 1, 1, "Lobby video"}, {2, 1, 2, "Lobby door"}, {2, 2, 2, "Lobby glass"}};
    for (const auto &entry : entries) {
        ChannelInfo channel;
        channel.myGroup = group.groupId;
        channel.myDevice = entry.device;
        channel.waynum = entry.way;
        channel.style = entry.kind;
        channel.name = QString::fromUtf8(entry.name);
        // The map is keyed by device id, so the six entries end up as two lists of three, in the
        // order of the table above.
        group.channels[entry.device].append(channel);
    }
    registry->addGroup(group);
    return group.groupId;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    // The face server modes leave before any device is registered; they set up their own engine
    // and store entries.
    if (argc > 1 && QByteArray(argv[1]).startsWith("server"))
        return showFaceServers(app, QString::fromUtf8(argv[1]));
    CDevManager::setLogoutPauseMs(0);
    const QString what = argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("encoders");
    // The search alone: the made-up devices' logins would hold the engine up.
    if (what.startsWith(QLatin1String("lan-"))) {
        registrytest::installRealEngine();
        CCommon::instance()->StartNoticeTimer();
        auto *panel = new OnlineDeviceWidget;
        panel->setDeviceClass(what == QLatin1String("lan-decoders") ? 2 : 1);
        panel->resize(900, 300);
        panel->show();
        panel->slotBnClickedRefresh();
        return app.exec();
    }
    addDevice(1, QStringLiteral("Gate camera"), 1);
    addDevice(2, QStringLiteral("Lobby recorder"), 1);
    addDevice(3, QStringLiteral("Car park"), 1);
    addDevice(4, QStringLiteral("Loading bay"), 1);
    addDevice(5, QStringLiteral("Wall decoder"), 2, QStringLiteral("VDU4470-master"));
    addDevice(6, QStringLiteral("Old decoder"), 2, QStringLiteral("KV_VDU_5810_G4"));
    // Devices 1 and 5 get state 1, devices 2 and 3 two different other codes, and 4 and 6 no
    // notice at all, so the list has several login states to show.
    login(1, 1);
    login(2, -9998);
    login(3, -9996);
    login(5, 1);

    // The group's entries refer to devices 1 and 2, so those have to be registered by now. The
    // returned id is what both group modes use to find it.
    const int group = addGroup();
    if (what == QLatin1String("group-editor")) {
        auto *editor = new GroupSetWidget;
        editor->open(GroupSetWidget::EditMode, group);
        editor->show();
        return app.exec();
    }
    if (what == QLatin1String("group-page")) {
        auto *page = new GroupManage;
        page->resize(900, 500);
        page->show();
        DeviceTree *tree = page->groupView()->tree();
        // Looks the group up by id, since its place among the top-level items is not fixed.
        // slotTreeSelect is called by hand too, so the page does not depend on setCurrentItem
        // reaching it.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = tree->topLevelItem(i);
            if (DeviceTree::nodeOf(item).nGroupId == group) {
                item->setExpanded(true);
                tree->setCurrentItem(item);
                page->groupView()->slotTreeSelect(DeviceTree::nodeOf(item));
            }
        }
        return app.exec();
    }
    HasManageDeviceWidget list;
    list.setDeviceClass(what == QLatin1String("decoders") || what == QLatin1String("add-decoder")
                            ? 2 : 1);
    list.resize(1300, 400);
    if (what == QLatin1String("encoders") || what == QLatin1String("decoders")) {
        list.show();
        return app.exec();
    }
    AddDevicePage *dialog = list.dialog();
    // Only "modify" passes 2 as the first argument; "add-encoder", "add-decoder", "probe" and
    // unknown words pass 1. The two add modes differ through the class given to the list above.
    dialog->prepare(what == QLatin1String("modify") ? 2 : 1, 1);
    dialog->show();
    if (what == QLatin1String("probe")) {
        dialog->addressEdit()->setText(QStringLiteral("127.0.0.9"));
        dialog->slotGetDeviceInfo();
    }
    return app.exec();
}
