// Shows the sub-station page of the demo installation for a look by eye (screenshots under
// Xvfb). Argument: "page" (default) the page with the seeded station, "step1", "step2" and
// "step3" the wizard adding the demo's "dec-wall" up to that step, "rights" the user form of
// step 3 with its rights tree, "done" the page after the wizard's "Done", "float" the page
// dragged out. Runs in a fresh temporary folder until it is
// stopped; the registry's login timer is fired at once instead of after 20 s (the wizard
// starts before the demo's decoders are online).
#include "DemoSite.h"

#include "SlaveUi.h"
#include "SubStation/SlaveChannel.h"
#include "SubStation/SlaveInfo.h"
#include "SubStation/SlaveSet.h"
#include "SubStation/SlaveSetAddUserWidget.h"
#include "SubStation/SlaveSetChannelTable.h"
#include "SubStation/SlaveSetUser.h"
#include "SubStation/SlaveSetUserTable.h"
#include "SubStation/SlaveTable.h"

#include "Managers/SlaveManage.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Ticks channel 1 of each named device in its own group of the wizard's tree.
void tickFirstChannels(CSearchTree *tree, const QStringList &groups)
{
    for (int i = 0; i < tree->tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = tree->tree()->topLevelItem(i);
        if (!groups.contains(group->text(0)) || group->childCount() == 0)
            continue;
        group->setExpanded(true);
        group->child(0)->setCheckState(0, Qt::Checked);
        tree->tree()->onItemClicked(group->child(0), 0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    const QStringList args = app.arguments();
    const QString what = args.size() > 1 ? args.at(1) : QStringLiteral("page");
    QTemporaryDir folder;
    demotest::DemoSite demo;
    MainWindow *window = demotest::openGallery(demo, folder, "substation_gallery");
    if (!window)
        return 1;
    if (what == QLatin1String("float"))
        window->showSlaveSetup_widget();
    else
        window->showSlaveSetup();
    SlaveUi *page = demotest::findWidget<SlaveUi>();
    if (!page)
        return 1;

    const int wallPort = demo.site.port("dec-wall");
    int step = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        SlaveSet *wizard = page->table()->wizard();
        switch (step) {
        case 0:
            if (what == QLatin1String("page") || what == QLatin1String("float")) {
                // As in the program, the registry's devices log in before the sub-stations.
                if (!CDevManager::instance()->isDeviceOnline(demo.deviceId("dec-split")))
                    return;
                SlaveManage::instance()->onLoginTimer();
                step = 100;
                return;
            }
            page->onAddClicked();
            wizard = page->table()->wizard();
            wizard->infoPage()->nameEdit()->setText(QStringLiteral("Wall station"));
            wizard->infoPage()->addressEdit()->setText(QStringLiteral("127.0.0.1"));
            wizard->infoPage()->portEdit()->setText(QString::number(wallPort));
            wizard->infoPage()->userEdit()->setText(QStringLiteral("admin"));
            wizard->infoPage()->passwordEdit()->setText(QStringLiteral("demo1234"));
            wizard->infoPage()->remarkEdit()->setText(QStringLiteral("video wall room"));
            wizard->infoPage()->signIn();
            step = 1;
            return;
        case 1:
            if (!wizard || !wizard->nextButton()->isEnabled() || what == QLatin1String("step1"))
                return;
            wizard->onNext();
            tickFirstChannels(wizard->channelPage()->tree(), {"cam-gate", "cam-lobby"});
            wizard->channelPage()->addCheckedChannels();
            step = 2;
            return;
        case 2:
            if (what == QLatin1String("step2"))
                return;
            wizard->onNext();
            wizard->userPage()->addUser();
            wizard->userPage()->openForm()->nameEdit()->setText(QStringLiteral("guard2"));
            wizard->userPage()->openForm()->passwordEdit()->setText(QStringLiteral("guard-pw"));
            wizard->userPage()->openForm()->remarkEdit()->setText(QStringLiteral("night shift"));
            wizard->userPage()->openForm()->onSave();
            if (what == QLatin1String("rights"))
                wizard->userPage()->table()->onModifyUser(10001);
            step = 3;
            return;
        case 3:
            if (what == QLatin1String("step3") || what == QLatin1String("rights"))
                return;
            wizard->onNext();
            step = 4;
            return;
        case 4:
            SlaveManage::instance()->onLoginTimer();
            SlaveManage::instance()->onLoginTimer();
            step = 100;
            return;
        default:
            return;
        }
    });
    poll.start(1500);
    return app.exec();
}
