// Shows the demo installation's "Profile" page in a 1220 x 768 main window for a look by eye
// (screenshots under Xvfb), with the seeding program's organisations and persons: the "Guest"
// tab with "Reception" pressed; argument "black" the "Black" tab after its first read 3 s
// after start; "float" the page floated out of the main window. Runs in a fresh temporary
// folder until it is stopped.
#include "DemoSite.h"

#include "GuestInfoWindow.h"
#include "OrgTree.h"
#include "ProFileWidget.h"

#include "Widgets/KitResources.h"
#include "Widgets/NTabTitle.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    const QStringList args = app.arguments();
    QTemporaryDir folder;
    demotest::DemoSite demo;
    MainWindow *window = demotest::openGallery(demo, folder, "profile_demo_gallery");
    if (!window)
        return 1;
    window->resize(1220, 768);
    window->showProfileDlgSlot();
    if (args.contains(QStringLiteral("float")))
        window->showProfileSys_widget();
    QTimer::singleShot(500, [args] {
        auto *page = demotest::findWidget<ProFileWidget>();
        if (!page)
            return;
        OrgTree *tree = page->guestPage()->orgTree();
        tree->expandAll();
        const auto found = tree->findItems(QStringLiteral("Reception"),
                                           Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty()) {
            tree->setCurrentItem(found.first());
            emit tree->itemPressed(found.first(), 0);
        }
        if (args.contains(QStringLiteral("black")))
            page->tabTitle()->tabButton(1)->click();
    });
    return app.exec();
}
