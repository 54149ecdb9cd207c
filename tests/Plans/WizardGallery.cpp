/*
 * Shows the alarm wizard's widgets one scene at a time, filled from a small invented site. show()
 * looks the scene up in a table of functions, puts the site's devices and sub-stations into the
 * shared managers where the scene needs them, and then runs the function. The scene functions
 * refer to devices and stations by the numbers buildSite() hands out, so the two must be changed
 * together.
 */
#include "WizardGallery.h"

#include "Database/StoreCommon.h"
#include "Editors/EnableRatingLabel.h"
#include "Editors/HaveChosenPointTable.h"
#include "Editors/LinkageSetTable.h"
#include "Editors/LinkageSetTableWidget.h"
#include "Editors/SlaveSelectWidget.h"
#include "Editors/SlavePushChannelTable.h"
#include "Editors/TopStep.h"
#include "Editors/TvWallPushChannelTable.h"
#include "Editors/TvWallSelectWidget.h"
#include "Editors/WizardTableKit.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Managers/SlaveManage.h"
#include "NodeKey.h"
#include "Records/DeviceInfo.h"
#include "Records/SlaveStationInfo.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace wizardgallery {
namespace {

// The demo site's cameras, recorder and decoders, ids 1 to 6, and two sub-stations.
void buildSite()
{
    struct Entry
    {
        const char *name;
        int channels;
        bool decoder;
    };
    const Entry site[] = {{"cam-gate", 1, false}, {"cam-lobby", 1, false},
                          {"cam-yard", 1, false}, {"nvr-main", 16, false},
                          {"dec-wall", 0, true},  {"dec-split", 0, true}};
    CDevManager *registry = CDevManager::instance();
    int id = 1;
    // Ids follow the array order: the cameras get 1 to 3, the recorder 4 and the decoders 5 and 6.
    // Reordering the entries would make the keys in the scenes below point at other devices.
    for (const Entry &entry : site) {
        DeviceInfo device;
        device.deviceId = id;
        device.name = QLatin1String(entry.name);
        device.ip = QStringLiteral("127.0.0.1");
        device.port = 1;
        device.myGroup = entry.decoder ? 0 : id;
        device.devclass = entry.decoder ? 2 : 1;
        device.videoInNum = entry.channels;
        registry->addDevice(device, true);
        ++id;
    }
    SlaveManage *slaves = SlaveManage::instance();
    int station = 10001;
    for (const char *name : {"North office", "Harbour gate"}) {
        SlaveStationInfo info;
        // Gives "North office" 10001 and "Harbour gate" 10002, the ids showPushes() uses as
        // targets.
        info.id = station++;
        store::setFieldText(info.name, QLatin1String(name));
        // The push takes no arguments, so the mode and the record have to be set before each call.
        slaves->setEditMode(1);
        slaves->setEditSlave(info);
        slaves->pushConfigToSlave();
    }
}

QList<TreeNodeData> nodes(const QList<int> &keys)
{
    return wizardtables::nodesOfKeys(keys, "wizardgallery");
}

// Returns the window hidden and without a parent; the caller fills it and then shows it.
QWidget *window(const QString &title, const QSize &size)
{
    auto *w = new QWidget;
    w->setWindowTitle(title);
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Qt::white);
    w->setPalette(palette);
    w->resize(size);
    w->move(20, 20);
    return w;
}

void showStepBar()
{
    QWidget *w = window(QStringLiteral("Alarm Link"), QSize(800, 200));
    auto *layout = new QVBoxLayout(w);
    auto *bar = new TopStep(w);
    bar->setFixedSize(755, 60);
    bar->setSteps({QObject::tr("Link Channel"), QObject::tr("Push Slave"),
                   QObject::tr("LinkTvwall")});
    layout->addWidget(bar);
    auto *legend = new QHBoxLayout;
    legend->setSpacing(40);
    legend->addStretch();
    const QList<QPair<QString, QString>> levels{
        {QStringLiteral("#fc2b00"), QObject::tr("Alarm")},
        {QStringLiteral("#fc7701"), QObject::tr("Important")},
        {QStringLiteral("#fcc003"), QObject::tr("Normal")},
        {QStringLiteral("#63c324"), QObject::tr("Notification")}};
    for (const auto &level : levels) {
        auto *label = new EnableRatingLabel(level.first, level.second, w);
        label->setFixedWidth(60);
        legend->addWidget(label);
    }
    legend->addStretch();
    layout->addLayout(legend);
    w->show();
    // The second step made current as a click makes it.
    const QPoint middle = bar->stepRects().at(1).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The button is the left one in both events, but the held buttons are those left after the
        // event, so the release carries none.
        QMouseEvent click(type, middle, bar->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(bar, &click);
    }
}

void showSources()
{
    QWidget *w = window(QStringLiteral("Alarm Sources"), QSize(560, 260));
    auto *layout = new QVBoxLayout(w);
    auto *table = new HaveChosenPointTable(w);
    layout->addWidget(table);
    const int motion = 3;
    table->setAlarmType(motion, EventPlanManage::instance()->alarmTypeName(motion));
    // One channel from each camera, and channel 12 of the recorder, which has 16.
    table->setCheckedChannels(nodes({nodeKey(1, 1, 1), nodeKey(2, 1, 1), nodeKey(3, 1, 1),
                                     nodeKey(4, 12, 1)}));
    w->show();
}

void showLinkage()
{
    QWidget *w = window(QStringLiteral("Link Channel"), QSize(600, 220));
    auto *layout = new QVBoxLayout(w);
    auto *table = new LinkageSetTableWidget(w);
    layout->addWidget(table);
    table->setCheckedChannels(nodes({nodeKey(1, 1, 1), nodeKey(4, 3, 1), nodeKey(3, 1, 1)}));
    // Indexes count from zero, so this ticks the third column of the second row; it has to wait
    // until the channels have filled the table.
    table->table()->item(1, 2)->setCheckState(Qt::Checked);
    w->show();
}

void showPushes()
{
    const int channel = nodeKey(2, 1, 1);
    EventPlanManage *plans = EventPlanManage::instance();
    // Targets are stored under the channel's key before any widget is built, and the table and
    // both selectors are then given that same key. Camera 1, also listed in the table, gets no
    // targets here, so the scene has a channel with them and one without.
    plans->setSlaveTargets(channel, {10002, 10001});
    plans->setTvTargets(channel, {6, 5}, {20, 45});
    QWidget *w = window(QStringLiteral("Push Slave"), QSize(560, 200));
    auto *layout = new QVBoxLayout(w);
    auto *table = new SlavePushChannelTable(w);
    layout->addWidget(table);
    table->setCheckedChannels(nodes({channel, nodeKey(1, 1, 1)}));
    w->show();
    auto *slaves = new SlaveSelectWidget;
    slaves->setChannel(channel);
    // The first window starts at y 20 and is 200 high, so y 260 puts both selectors below it, side
    // by side at x 20 and 460.
    slaves->move(20, 260);
    slaves->show();
    auto *walls = new TvWallSelectWidget;
    walls->setChannel(channel);
    walls->move(460, 260);
    walls->show();
}

} // namespace

// Returns false for an unknown name before the site is built or a window opened.
bool show(const QString &scene)
{
    const QMap<QString, void (*)()> scenes{{QStringLiteral("stepbar"), &showStepBar},
                                          {QStringLiteral("sources"), &showSources},
                                          {QStringLiteral("linkage"), &showLinkage},
                                          {QStringLiteral("pushes"), &showPushes}};
    const auto found = scenes.constFind(scene);
    if (found == scenes.cend())
        return false;
    // The step bar scene uses only fixed texts and colours, so it needs no devices.
    if (scene != QLatin1String("stepbar"))
        buildSite();
    // The first parentheses fetch the function pointer from the table, the second call it.
    found.value()();
    return true;
}

} // namespace wizardgallery
