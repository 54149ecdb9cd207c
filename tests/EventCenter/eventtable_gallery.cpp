// Shows the alarm table for a look by eye (screenshots under Xvfb). "table": LeftEventListWidget
// over a seeded "db_alarm.db" of the demo's kind (events of "nvr-main" and "cam-yard", marked
// ones, favourites, every level and dispose result) on page 3 of a search, a row selected.
// "badges": a badge of each level, marked ones with their flag. "export": writes the page and
// the whole view to "page.xlsx" and "all.xlsx" in the folder given after it, then quits.
#include "EventTableTest.h"

#include "DemoSeed.h"
#include "DemoTheme.h"

#include "Widgets/LayoutPushButton.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace eventtabletest;

int main(int argc, char **argv)
{
    // As the program's entry sets it: video surfaces make no native siblings.
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    QTemporaryDir folder;
    const QString start = QDir::currentPath();
    QDir::setCurrent(folder.path());
    QString error;
    writeDemoTheme(&error);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("table");

    if (mode == "badges") {
        QWidget window;
        window.setStyleSheet(QStringLiteral("background:#ffffff;"));
        auto *layout = new QVBoxLayout(&window);
        for (int level = 0; level <= 4; ++level) {
            EventDBInfo event;
            event.alarmLevel = level;
            event.marked = level % 2;
            auto *badge = new EventGradeWidget(&window);
            badge->setFixedSize(200, 36);
            badge->setEvent(&event);
            badge->setLevel(level);
            badge->setNumber(level + 11);
            layout->addWidget(badge);
        }
        window.show();
        return app.exec();
    }

    freshTableSite();
    const QDateTime newest(QDate(2026, 1, 20), QTime(18, 0, 0));
    if (!seedDemoEvents(120, 30, 500, newest, &error)) {
        qCritical("%s", qPrintable(error));
        return 1;
    }
    LeftEventListWidget table;
    table.resize(1180, 620);
    table.setWindowTitle(QStringLiteral("Event Processing"));
    SearchEventInfo condition = everything();
    table.onClickedSearchLog(condition);
    table.nextButton()->click();
    table.nextButton()->click();
    table.table()->selectRow(22);
    if (mode == "export") {
        const QString out = argc > 2 ? QDir(start).absoluteFilePath(QString::fromLocal8Bit(argv[2]))
                                     : start;
        Boxes boxes;
        const bool saved = table.exportPage(QDir(out).filePath(QStringLiteral("page.xlsx")))
                           && table.exportAll(QDir(out).filePath(QStringLiteral("all.xlsx")));
        return saved ? 0 : 1;
    }
    table.show();
    return app.exec();
}
