// Shows the resource library's widgets over a small registry, for a look by eye (screenshots
// under Xvfb): "encoders", "decoders", "add-encoder", "add-decoder", "modify", "probe",
// "lan-encoders" and "lan-decoders" (a LAN search of the site DEVSIM_DISCOVERY names),
// "group-editor" and "group-page". Runs in a scratch folder; not a test.
#include "../App/RegistryTestSupport.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Devices/AddDevicePage.h"
#include "Devices/HasManageDeviceWidget.h"
#include "Devices/OnlineDeviceWidget.h"
#include "Groups/GroupManage.h"
#include "Groups/GroupSetWidget.h"
#include "Groups/GroupView.h"
#include "Widgets/DeviceTree.h"
#include "Managers/CDevManager.h"
#include "MetaTypes.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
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

void login(int id, int state)
{
    DEVICENOTICE *reply = new DEVICENOTICE;
    reply->AddRef();
    reply->type = LOT_Device_Login;
    reply->deviceId = QString::number(id);
    reply->state = state;
    CDevManager::instance()->SlotDeviceNotify(reply);
    reply->Release();
}

// A group of six entries over the first two devices.
int addGroup()
{
    CDevManager *registry = CDevManager::instance();
    GroupInfo group;
    group.groupId = registry->newGroupId();
    group.name = QStringLiteral("Entrances");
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
    login(1, 1);
    login(2, -9998);
    login(3, -9996);
    login(5, 1);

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
    dialog->prepare(what == QLatin1String("modify") ? 2 : 1, 1);
    dialog->show();
    if (what == QLatin1String("probe")) {
        dialog->addressEdit()->setText(QStringLiteral("127.0.0.9"));
        dialog->slotGetDeviceInfo();
    }
    return app.exec();
}
