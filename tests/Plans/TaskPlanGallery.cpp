/*
 * Opens the video-wall task page on the real engine with one wall and screen chosen, and for two
 * of the scenes presses a button on it later. The presses run from timers, so show() returns
 * before they happen.
 */
#include "TaskPlanGallery.h"

#include "RegistryTestSupport.h"

#include "CCommon.h"
#include "Managers/CDevManager.h"
#include "Managers/TvWallManage.h"
#include "TaskPlans/TvWallTaskCopyWidget.h"
#include "TaskPlans/TvWallTaskPlanWidget.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

namespace taskplangallery {

namespace {

// Follows the wall box: the master asked about is that of the wall chosen at the time of the call.
bool masterOnline(const TvWallTaskPlanWidget &page)
{
    return CDevManager::instance()->isDeviceOnline(page.chosenWall().master);
}

} // namespace

bool isScene(const QString &scene)
{
    return scene == QLatin1String("taskplan") || scene == QLatin1String("taskcopy")
           || scene == QLatin1String("tasksave");
}

void show(const QString &scene)
{
    registrytest::installRealEngine();
    CCommon *facade = CCommon::instance();
    facade->SetCurrentUser(QStringLiteral("operator"), QByteArray(), 0xFFFF);
    facade->StartNoticeTimer();
    facade->LoadPlanViews();
    facade->LoadPlanViewBinds();
    TvWallManage::instance()->openDatabase();
    TvWallManage::instance()->reloadCaches();
    CDevManager::instance()->SlotLoginTimer();

    auto *page = new TvWallTaskPlanWidget;
    page->setWindowTitle(QStringLiteral("TvWall Task"));
    page->resize(1200, 640);
    page->move(10, 10);
    page->show();
    page->refreshTvWallInfo();
    // A missing text gives index -1, which leaves the box with nothing chosen.
    page->wallBox()->setCurrentIndex(page->wallBox()->findText(QStringLiteral("Main wall")));
    page->screenBox()->setCurrentIndex(page->screenBox()->findData(QStringLiteral("1")));

    if (scene == QLatin1String("taskcopy")) {
        QTimer::singleShot(300, page, [page] { page->copyButton()->click(); });
        return;
    }
    if (scene != QLatin1String("tasksave"))
        return;
    // Saves once the wall's master answers, or after ten seconds.
    auto *wait = new QTimer(page);
    // Not a QObject, so the page cannot own it; the timer's slot deletes it.
    auto *since = new QElapsedTimer;
    since->start();
    QObject::connect(wait, &QTimer::timeout, page, [=] {
        // Tried every 200 ms: with the master offline, a tick at 9800 ms returns and the first one
        // at 10000 ms or later goes on to save.
        if (!masterOnline(*page) && since->elapsed() < 10000)
            return;
        // Stopped before the delete and the click, because a message box opened by the click could
        // run an event loop in which another tick would read the deleted clock.
        wait->stop();
        delete since;
        page->saveButton()->click();
    });
    wait->start(200);
}

} // namespace taskplangallery
