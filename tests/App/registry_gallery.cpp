// Shows the searchable device tree and the alarm status bar over a small registry, for a look
// by eye (screenshots under Xvfb). Runs in a scratch folder; not a test.
#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Managers/CDevManager.h"
#include "Managers/MessageCenter.h"
#include "MetaTypes.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// The port follows from the id, so device 2 gets 37002 and no two devices share an address.
void addDevice(int id, const QString &name, int group, int video, int alarms)
{
    DeviceInfo device;
    device.deviceId = id;
    device.name = name;
    device.ip = QStringLiteral("127.0.0.1");
    device.port = 37000 + id;
    device.myGroup = group;
    device.videoInNum = video;
    device.alarmInNum = alarms;
    CDevManager::instance()->addDevice(device, true);
}

// Takes the route of a login reply instead of setting a state directly. The reference taken here
// keeps the notice alive during the call and is dropped afterwards. Device 1 is never passed in.
void online(int id)
{
    DEVICENOTICE *reply = new DEVICENOTICE;
    reply->AddRef();
    reply->type = LOT_Device_Login;
    reply->deviceId = QString::number(id);
    reply->state = 1;
    CDevManager::instance()->SlotDeviceNotify(reply);
    reply->Release();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    QTemporaryDir dir;
    // Must come before the managers are first used, so files opened by relative path land in the
    // scratch folder. That folder is deleted with `dir`, which therefore lives until the event
    // loop ends.
    QDir::setCurrent(dir.path());
    CDevManager::setLogoutPauseMs(0);
    addDevice(1, QStringLiteral("Gate camera"), 1, 1, 0);
    addDevice(2, QStringLiteral("Lobby recorder"), 2, 4, 2);
    addDevice(3, QStringLiteral("Car park"), 3, 2, 1);
    GroupInfo wide;
    wide.groupId = 9;
    wide.name = QStringLiteral("Loading bay and the north entrance");
    wide.channels[2] << ChannelInfo{0, QStringLiteral("Lobby recorder-2"), 2, 2, 1};
    CDevManager::instance()->addGroup(wide);
    online(2);
    online(3);

    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(QColor(Qt::white)));
    QVBoxLayout *layout = new QVBoxLayout(&window);
    CSearchTree *tree = new CSearchTree(&window);
    tree->setCheckOptions(true, true);
    tree->setTreeMode(5);
    for (int i = 0; i < tree->tree()->topLevelItemCount(); ++i)
        tree->tree()->topLevelItem(i)->setExpanded(true);
    // Signals reach only receivers already connected, so these follow the tree's construction.
    emit CDevManager::instance()->signalChannelStateChange(2, 1, E_CHANNEL_RECORD);
    emit CDevManager::instance()->signalChannelStateChange(2, 3, E_CHANNEL_TALK);
    tree->setChannelChecked(3, 1, 1, true);
    tree->setFixedWidth(240);
    layout->addWidget(tree, 1);
    BottomWidget *bar = new BottomWidget(&window);
    layout->addWidget(bar);
    // A second bar with the switch hidden, placed below the first for comparison.
    BottomWidget *quiet = new BottomWidget(&window);
    quiet->hidePopupSwitch(true);
    layout->addWidget(quiet);
    MessageCenter::instance()->setSound(true);
    emit bar->onClickedShutSound();
    // The levels get 3, 6, 9 and 12, so a swapped counter shows. Both bars must exist by now.
    for (int level = 1; level <= 4; ++level)
        emit CCommon::instance()->signalUpdateLevelStatistic(level, level * 3);
    window.resize(900, 560);
    window.show();
    return app.exec();
}
