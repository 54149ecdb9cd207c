// A burst of alarms through the event centre: 200 and 1,000 alarm notices dispatched within
// one second, then the one-second flush that stores them in one transaction and puts their
// cards on the level tabs. Prints the flush time, the longest GUI-thread stall (the dispatch,
// the flush, the repaint after it), the rows stored and the cards per tab, beside the bare
// addEvents and addEventMedias of the same records.

#include "EventCardModule/RLCarouselWidget.h"
#include "EventCardModule/rlcarousel_p.h"
#include "EventCenterWidget.h"
#include "EventIntake.h"
#include "EventListWidget.h"
#include "EventViewWidget.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlEventDatabase.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "Widgets/KitResources.h"
#include "Widgets/TickTimer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

DEVICENOTICE *notice(int i)
{
    auto *n = new DEVICENOTICE;
    n->AddRef();
    n->type = 801;
    n->code = i % 2 ? 20 : 21;
    n->deviceId = QString::number(i % 8 + 1);
    n->channel = i % 16 + 1;
    n->state = 1;
    n->time = QStringLiteral("2026-01-05 10:15:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
    return n;
}

int storedRows()
{
    QSqlQuery query(QSqlDatabase::database(QLatin1String(SqlEventDatabase::kConnectionName)));
    query.exec(QStringLiteral("select count(*) from table_alarm"));
    return query.next() ? query.value(0).toInt() : -1;
}

void freshStore()
{
    SqlEventDatabase::release();
    QFile::remove(QLatin1String(SqlEventDatabase::kFileName));
    SqlEventDatabase::instance();
}

double ms(qint64 ns)
{
    return ns / 1e6;
}

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());
    qInstallMessageHandler(quietMessages);
    MessageCenter *center = MessageCenter::instance();
    center->setSound(false);
    // Made by the program's start-up, long before a burst.
    EventPlanManage::instance();
    std::printf("alarms  flush(ms)  bare-store(ms)  dispatch(ms)  repaint(ms)  longest-stall(ms)"
                "  rows  cards total/alarm/important/normal/notice\n");
    for (int alarms : {200, 1000}) {
        freshStore();
        EventCenterWidget window;
        window.resize(1280, 800);
        window.show();
        app.processEvents();

        for (int i = 0; i < alarms; ++i)
            CCommon::instance()->AppendPendingNotice(notice(i));
        QElapsedTimer timer;
        timer.start();
        center->dispatchTick();
        const qint64 dispatch = timer.nsecsElapsed();

        timer.restart();
        window.queueTimer()->tick();
        const qint64 flush = timer.nsecsElapsed();

        timer.restart();
        app.processEvents();
        window.repaint();
        const qint64 repaint = timer.nsecsElapsed();

        const int rows = storedRows();
        QList<int> cards;
        for (int tab = 0; tab < EventViewWidget::TabCount; ++tab)
            cards << window.view()->page(tab)->carousel()->surface()->cards().size();

        // The same records written bare, on a fresh store.
        freshStore();
        QList<EventDBInfo *> records;
        for (int i = 0; i < alarms; ++i) {
            DEVICENOTICE *n = notice(i);
            auto *event = new EventDBInfo;
            eventintake::buildEvent(*n, *event);
            event->alarmLevel = 1;
            records << event;
            n->Release();
        }
        timer.restart();
        SqlEventDatabase::instance()->addEvents(records);
        SqlEventDatabase::instance()->addEventMedias(records);
        const qint64 bare = timer.nsecsElapsed();
        qDeleteAll(records);

        std::printf("%6d  %9.1f  %14.1f  %12.1f  %11.1f  %17.1f  %4d  %d/%d/%d/%d/%d\n", alarms,
                    ms(flush), ms(bare), ms(dispatch), ms(repaint),
                    ms(std::max({dispatch, flush, repaint})), rows, cards[0], cards[1], cards[2],
                    cards[3], cards[4]);
    }
    EventPlanManage::destroyInstance();
    MessageCenter::destroyInstance();
    SqlEventDatabase::release();
    return 0;
}
