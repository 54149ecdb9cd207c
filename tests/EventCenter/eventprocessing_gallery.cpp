// Shows the "Event Processing" page for a look by eye (screenshots under Xvfb), over seeded
// stores of the demo's kind. "events": docked, "nvr-main" ticked and searched, with a history.
// "log": the "Oporate event" tab searched. "floating": the page in its own window.
// "history": the history list filtered by a key.
#include "EventProcessingTest.h"

#include "DemoSeed.h"
#include "DemoTheme.h"

#include "EventDealwithMainWidget.h"
#include "HistoryWidget.h"
#include "RightEventTypeWidget.h"

#include "Widgets/DeviceTree.h"
#include "Widgets/SearchButton.h"
#include "Widgets/TabWidget.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace eventprocessingtest;

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QString error;
    writeDemoTheme(&error);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("events");

    freshTableSite();
    freshLogStore();
    // Events up to a minute ago: a search ends at the present.
    const QDateTime newest = QDateTime::currentDateTime().addSecs(-60);
    if (!seedDemoEvents(120, 10, 200, newest, &error)) {
        qCritical("%s", qPrintable(error));
        return 1;
    }
    for (int type = 1001; type <= 1006; ++type) {
        LogDBInfo log;
        log.type = type;
        const QString time = QDateTime(QDate::currentDate(), QTime(0, type - 1000))
                                 .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        storetest::setText(log.alarmtime, time);
        storetest::setText(log.user, QStringLiteral("admin"));
        storetest::setText(log.log, QStringLiteral("admin, operation %1").arg(type));
        SqlLogDatabase::instance()->addLog(log);
    }

    EventDealwithMainWidget page;
    page.resize(1280, 720);
    RightEventTypeWidget *panel = page.searchPanel();
    panel->deviceTree()->setChannelChecked(kNvr, 1, 1, true);
    panel->deviceTree()->setChannelChecked(kNvr, 2, 1, true);
    panel->beginEdit()->setDateTime(QDateTime(QDate::currentDate().addDays(-30), QTime(0, 0)));
    panel->searchButton()->click();
    if (mode == "log") {
        panel->tabs()->setCurrentIndex(1);
        panel->changeTabIndex(1);
        panel->searchButton()->click();
    } else if (mode == "history") {
        panel->historyRadio()->click();
        panel->keyEdit()->setText(QStringLiteral("nvr"));
        panel->keyButton()->clickedslot();
    } else if (mode == "floating") {
        page.floatAsWindow();
    }
    page.show();
    return app.exec();
}
