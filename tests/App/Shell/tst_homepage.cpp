// The home page: launchers by the system layout, the statistics periods on the process clock,
// the five counts from the event store and their refreshes, launcher and toolkit clicks, the
// skin styling and the language rule.
#include "ShellTest.h"

#include "BarChart.h"
#include "CCommon.h"
#include "ContentWidget.h"
#include "Database/SqlEventDatabase.h"
#include "DistroChartItem.h"
#include "GlobalDataCenter.h"
#include "HomeWidget.h"
#include "SkinButtonWidget.h"
#include "SkinToolButton.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/PushButton.h"
#include "Widgets/TickTimer.h"

#include <lumora/Clock.h>

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTranslator>

#include <cstring>

namespace {

using Launcher = ContentWidget::Launcher;

// One expected cell of the launcher grid. The launcher is kept as an int and cast back to the enum
// where it is looked up.
struct Placed {
    int launcher;
    int row;
    int column;
    int span;
};

// Stores one alarm of level 1 at a time written as "yyyy-MM-dd hh:mm:ss". A failed QVERIFY leaves
// only this helper: the test is marked as failed, but its body runs on.
void addAlarm(int type, const QString &time)
{
    EventDBInfo event;
    event.alarmType = type;
    event.alarmLevel = 1;
    // The store keeps one row per device, channel, type and time.
    static int channel = 0;
    event.devId = 1;
    // The counter is static and grows over the whole run, so alarms of the same type and time
    // still become separate rows. The layout 2 picture relies on it when it adds eight alike.
    event.chanId = ++channel;
    const QByteArray text = time.toLatin1();
    std::strncpy(event.alarmTime, text.constData(), sizeof(event.alarmTime) - 1);
    QVERIFY(SqlEventDatabase::instance()->addEvent(event));
}

// 2025-01-01 (a Wednesday), 10:00 UTC; CTest runs in UTC.
constexpr int64_t kWednesday = 1735725600;

// Puts angle brackets around each text of the ContentWidget context, so a test can tell a text
// translated again from one left as it was.
class PeriodTranslator : public QTranslator
{
public:
    // The base class would call itself empty, as no file was loaded, and Qt does not announce a
    // language change for an empty translator.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string means "not known here", so Qt goes on to other translators and at last to
        // the source text.
        if (QByteArray(context) != "ContentWidget")
            return QString();
        return QStringLiteral("<") + QString::fromUtf8(source) + QStringLiteral(">");
    }
};

} // namespace

// QFETCH and addColumn need the type known to the meta-type system. The macro has to stand outside
// the unnamed namespace.
Q_DECLARE_METATYPE(QVector<Placed>)

class HomePageTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests, while init and cleanup run around each test, and around each row
    // of a test that has a _data slot.
    void initTestCase();
    void init();
    void cleanup();

    void launchersByLayout_data();
    void launchersByLayout();
    void periodBounds_data();
    void periodBounds();
    void countsFromTheEventStore();
    void refreshEveryFiveMinutesThroughTheTick();
    void nothingRefreshedWhileDispatchIsPaused();
    void pickingThePeriodAgainRefreshes();
    void launcherClickNeedsTheSamePoint();
    void toolkitPressEmitsBeforeTheRelease();
    void signalsReachTheHomePage();
    void skinStyling_data();
    void skinStyling();
    void toolkitAndPeriodsKeepTheirFirstLanguage();
    void grabOfLayoutTwo();

private:
    // The page is a child of m_host, so cleanup frees it along with the host.
    ContentWidget *makeContent();

    // Made anew by init and deleted by cleanup. It owns the widgets a test creates, so tests must
    // not keep them beyond their own end.
    shelltest::Host *m_host = nullptr;
    // Stands still unless a test moves it, which makes "today" the same in every run. The process
    // clock keeps a pointer to it.
    lumora::ManualClock m_clock{kWednesday};
};

void HomePageTest::initTestCase()
{
    lumora::setClock(&m_clock);
}

void HomePageTest::init()
{
    // The refresh test moves the clock on by a day, so each test starts by setting it back.
    m_clock.setWallSeconds(kWednesday);
    QFile::remove(QStringLiteral("config.ini"));
    // The store is released before its file is removed, so that the next instance opens a new,
    // empty database instead of holding on to the old file.
    SqlEventDatabase::release();
    QFile::remove(QStringLiteral("db_alarm.db"));
    QVERIFY(SqlEventDatabase::instance()->openDatabase());
    m_host = new shelltest::Host;
    setMainWindow(m_host);
    // The theme outlives a single test, and the styling test ends with skin_2 in use.
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
}

void HomePageTest::cleanup()
{
    // The widgets go first, while the main window pointer, CCommon and the event store they use
    // are still there. Only then are these reset for the next test.
    delete m_host;
    m_host = nullptr;
    setMainWindow(nullptr);
    CCommon::destroyInstance();
    SqlEventDatabase::release();
}

// Builds the page in a host of fixed size without showing it. The page reads the layout and counts
// the events while it is constructed, so a test has to write the config and add its first alarms
// before this call.
ContentWidget *HomePageTest::makeContent()
{
    auto *content = new ContentWidget(m_host);
    m_host->resize(1280, 700);
    content->setGeometry(0, 0, 1280, 700);
    return content;
}

// Launchers stand in the odd columns 1, 3 and 5. Where there is a separator it takes row 2, and
// the launchers go on in row 3.
void HomePageTest::launchersByLayout_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QVector<Placed>>("placed");
    QTest::addColumn<bool>("separator");
    using C = ContentWidget;
    // Six launchers in two columns, each spanning two. Row 2 holds launchers here, so there is no
    // separator.
    QTest::newRow("0: no visitor, profile or face launcher")
        << 0
        << QVector<Placed>{{C::RealtimeVideo, 0, 1, 2}, {C::EventCenter, 0, 3, 2},
                           {C::Playback, 1, 1, 2},      {C::EventHandle, 1, 3, 2},
                           {C::PlanConfig, 2, 1, 2},    {C::ResourceManage, 2, 3, 2}}
        << false;
    // Visitor starts at column 3 and spans four, so it fills row 1 up to column 6, the last of the
    // seven.
    QTest::newRow("1: visitor and profile")
        << 1
        << QVector<Placed>{{C::RealtimeVideo, 0, 1, 1}, {C::EventCenter, 0, 3, 1},
                           {C::Playback, 0, 5, 1},      {C::EventHandle, 1, 1, 1},
                           {C::Visitor, 1, 3, 4},       {C::PlanConfig, 3, 1, 1},
                           {C::ResourceManage, 3, 3, 1}, {C::Profile, 3, 5, 1}}
        << true;
    // Eight launchers again, but the last cell of row 3 stays empty.
    QTest::newRow("2: the face launchers")
        << 2
        << QVector<Placed>{{C::RealtimeVideo, 0, 1, 1}, {C::EventCenter, 0, 3, 1},
                           {C::FaceMatch, 0, 5, 1},     {C::Playback, 1, 1, 1},
                           {C::EventHandle, 1, 3, 1},   {C::FaceMatchSearch, 1, 5, 1},
                           {C::PlanConfig, 3, 1, 1},    {C::ResourceManage, 3, 3, 1}}
        << true;
    // Numbers outside 0 to 2 are no error: no launcher is placed and the separator stays hidden.
    QTest::newRow("3: an empty grid") << 3 << QVector<Placed>{} << false;
    QTest::newRow("-1: an empty grid") << -1 << QVector<Placed>{} << false;
}

void HomePageTest::launchersByLayout()
{
    QFETCH(int, layout);
    QFETCH(QVector<Placed>, placed);
    QFETCH(bool, separator);
    // Has to come before makeContent, which builds the grid from this value.
    shelltest::setConfig(QStringLiteral("system/syslayout"), layout);
    ContentWidget *content = makeContent();
    // isVisible is true only when every parent is shown as well, so the host must be on screen
    // before the checks.
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host));
    auto *grid = qobject_cast<QGridLayout *>(content->gridPanel()->layout());
    QVERIFY(grid);
    QSet<int> shown;
    for (const Placed &cell : placed) {
        SkinButtonWidget *launcher = content->launcher(Launcher(cell.launcher));
        QVERIFY(launcher->isVisible());
        // indexOf gives -1 for a widget the layout does not hold, so this also catches a launcher
        // that is visible but was never put into the grid.
        const int index = grid->indexOf(launcher);
        QVERIFY(index >= 0);
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, cell.row);
        QCOMPARE(column, cell.column);
        QCOMPARE(columnSpan, cell.span);
        QCOMPARE(grid->itemAt(index)->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        shown.insert(cell.launcher);
    }
    // The launchers the row does not name must be hidden. For the empty grids that means all of
    // them.
    for (int i = 0; i < ContentWidget::LauncherCount; ++i) {
        if (!shown.contains(i))
            QVERIFY(!content->launcher(Launcher(i))->isVisible());
    }
    QCOMPARE(content->separatorLine()->isVisible(), separator);
    if (separator) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(content->separatorLine()), &row, &column, &rowSpan,
                              &columnSpan);
        // Seven columns from column 0 cover the whole width of the grid, including the outer
        // columns 0 and 6 beside the launchers.
        QCOMPARE(row, 2);
        QCOMPARE(column, 0);
        QCOMPARE(columnSpan, 7);
        QCOMPARE(content->separatorLine()->height(), 1);
        // The separator lies between rows 1 and 3.
        const int line = content->separatorLine()->geometry().center().y();
        // EventHandle is in row 1 and PlanConfig in row 3 in both layouts with a separator, so
        // these two serve as the neighbours above and below.
        QVERIFY(line > content->launcher(ContentWidget::EventHandle)->geometry().bottom());
        QVERIFY(line < content->launcher(ContentWidget::PlanConfig)->geometry().top());
    }
}

// Period 0 is the day, 1 the week from Monday to Sunday, 2 the calendar month. Both bounds belong
// to the period.
void HomePageTest::periodBounds_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::newRow("today") << QDate(2025, 1, 1) << 0 << "2025-01-01 00:00:00"
                           << "2025-01-01 23:59:59";
    // 2025-01-01 is a Wednesday, so the week begins two days earlier, in the old year, and ends on
    // Sunday the 5th.
    QTest::newRow("week across the year") << QDate(2025, 1, 1) << 1 << "2024-12-30 00:00:00"
                                          << "2025-01-05 23:59:59";
    // A Sunday closes its week: from March 9 the begin goes back six days to March 3, not on to
    // the next Monday.
    QTest::newRow("week from a Sunday") << QDate(2025, 3, 9) << 1 << "2025-03-03 00:00:00"
                                        << "2025-03-09 23:59:59";
    QTest::newRow("week from a Monday") << QDate(2025, 3, 10) << 1 << "2025-03-10 00:00:00"
                                        << "2025-03-16 23:59:59";
    // 2024 is a leap year, so the month has to end on the 29th.
    QTest::newRow("leap February") << QDate(2024, 2, 14) << 2 << "2024-02-01 00:00:00"
                                   << "2024-02-29 23:59:59";
    // Checks the leading zero in "03" and that starting from the 31st still gives the 1st as the
    // begin.
    QTest::newRow("March, two-digit month") << QDate(2025, 3, 31) << 2 << "2025-03-01 00:00:00"
                                            << "2025-03-31 23:59:59";
}

// The day is passed in, so neither the clock nor a widget takes part. The bounds are compared as
// text, in the same form as the alarm times.
void HomePageTest::periodBounds()
{
    QFETCH(QDate, today);
    QFETCH(int, period);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    const QPair<QString, QString> bounds = ContentWidget::periodBounds(period, today);
    QCOMPARE(bounds.first, begin);
    QCOMPARE(bounds.second, end);
}

void HomePageTest::countsFromTheEventStore()
{
    addAlarm(3, "2025-01-01 08:00:00");
    // The last second of the day still counts, as does the first one, 00:00:00, in the type 2
    // alarm below.
    addAlarm(3, "2025-01-01 23:59:59");
    addAlarm(3, "2024-12-31 23:59:59"); // yesterday
    addAlarm(2, "2025-01-01 00:00:00");
    addAlarm(4, "2025-01-01 12:00:00");
    addAlarm(5, "2025-01-01 12:00:00");
    addAlarm(5, "2025-01-01 12:00:01");
    // Only the family codes count as intelligent alarms.
    for (int type : {50, 75, 100, 150, 180, 200})
        addAlarm(type, "2025-01-01 09:00:00");
    // Codes next to counted ones, such as 151 after 150 and 76 after 75, must not be taken for the
    // family itself.
    for (int type : {151, 153, 76, 201})
        addAlarm(type, "2025-01-01 09:00:00");
    addAlarm(2, "2024-12-30 07:00:00"); // this week, not today
    ContentWidget *content = makeContent();
    // Types 2 to 5 are counted under their own number and the six family codes together under 300.
    // The alarm of December 31 misses today by one second.
    const QMap<int, double> today{{2, 1}, {3, 2}, {4, 1}, {5, 2}, {300, 6}};
    QCOMPARE(content->counts(), today);
    // The chart orders its bars by kind as 2, 4, 3, 5, 300, not by ascending key. The counts 1, 1,
    // 2, 2, 6 follow that order.
    QCOMPARE(content->chart()->item()->values(), (QList<double>{1, 1, 2, 2, 6}));
    // Changing the index from code does not emit the combo box's activated signals, so the refresh
    // is called by hand.
    content->periodBox()->setCurrentIndex(1);
    content->onSlotTimerEvent();
    // The week starts on 2024-12-30 and so takes in the type 2 alarm of that day and the type 3
    // alarm of December 31. The other counts stay as they were.
    const QMap<int, double> week{{2, 2}, {3, 3}, {4, 1}, {5, 2}, {300, 6}};
    QCOMPARE(content->counts(), week);
}

void HomePageTest::refreshEveryFiveMinutesThroughTheTick()
{
    ContentWidget *content = makeContent();
    // 300000 ms are five minutes.
    QCOMPARE(content->refreshTimer()->interval(), 300000);
    QVERIFY(content->refreshTimer()->isActive());
    QCOMPARE(content->counts().value(3), 0.0);
    // Added after the page was built, so the count can only come from the tick.
    addAlarm(3, "2025-01-01 10:01:00");
    m_clock.advanceMs(300000);
    // The tick is called directly, so the test need not wait. The clock has to be moved first,
    // because the refresh takes "today" from it.
    content->refreshTimer()->tick();
    QCOMPARE(content->counts().value(3), 1.0);
    // Index 2 is the bar of type 3.
    QCOMPARE(content->chart()->item()->values().at(2), 1.0);
    // The next day's tick counts the new day.
    m_clock.advanceMs(24 * 3600 * 1000);
    // The clock now reads 10:05 on January 2. The bounds are worked out anew at each refresh, so
    // the alarm of the first falls out of "today".
    content->refreshTimer()->tick();
    QCOMPARE(content->counts().value(3), 0.0);
}

// While dispatch is paused, both ways to a refresh, the timer's tick and picking a period, must
// leave the counts and the chart alone.
void HomePageTest::nothingRefreshedWhileDispatchIsPaused()
{
    addAlarm(2, "2025-01-01 09:00:00");
    ContentWidget *content = makeContent();
    QCOMPARE(content->counts().value(2), 1.0);
    CCommon::instance()->SetAlarmDispatchPaused(true);
    // Already in the store but not on the page: the count has to stay at 1 until dispatch runs
    // again.
    addAlarm(2, "2025-01-01 09:30:00");
    content->refreshTimer()->tick();
    content->onSlotShowStatistic(QStringLiteral("Today"));
    QCOMPARE(content->counts().value(2), 1.0);
    QCOMPARE(content->chart()->item()->values().at(0), 1.0);
    CCommon::instance()->SetAlarmDispatchPaused(false);
    // After the pause the next tick counts from the store, so the alarm added meanwhile is not
    // lost.
    content->refreshTimer()->tick();
    QCOMPARE(content->counts().value(2), 2.0);
}

void HomePageTest::pickingThePeriodAgainRefreshes()
{
    ContentWidget *content = makeContent();
    addAlarm(150, "2025-01-01 09:00:00");
    QCOMPARE(content->counts().value(300), 0.0);
    // textActivated is also emitted when the entry already shown is picked again, which a change
    // of index would not report. So picking "Today" twice works as a manual refresh. The type 150
    // alarm shows up under 300.
    emit content->periodBox()->textActivated(content->periodBox()->currentText());
    QCOMPARE(content->counts().value(300), 1.0);
}

// A launcher clicks on release, and only if the release lands on the very point of the press.
void HomePageTest::launcherClickNeedsTheSamePoint()
{
    ContentWidget *content = makeContent();
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host));
    SkinButtonWidget *launcher = content->launcher(ContentWidget::Playback);
    QSignalSpy clicked(launcher, &SkinButtonWidget::clicked);
    QSignalSpy relayed(content, &ContentWidget::showRecordPlaybackDlg);
    QLabel *description = launcher->descriptionLabel();
    // The events go to the launcher itself, so the label's middle is converted to the launcher's
    // coordinates.
    const QPoint point = description->mapTo(launcher, description->rect().center());
    QTest::mousePress(launcher, Qt::LeftButton, Qt::NoModifier, point);
    // One pixel to the side is enough to cancel the click.
    QTest::mouseRelease(launcher, Qt::LeftButton, Qt::NoModifier, point + QPoint(1, 0));
    QCOMPARE(clicked.count(), 0);
    QTest::mousePress(launcher, Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(clicked.count(), 0);
    QTest::mouseRelease(launcher, Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(clicked.count(), 1);
    // The click leaves the page once as its own signal, here showRecordPlaybackDlg.
    QCOMPARE(relayed.count(), 1);
    // A release without a press of its own counts for nothing.
    QTest::mouseRelease(launcher, Qt::LeftButton, Qt::NoModifier, point);
    // The release before has used up the press, so a second release at the same point adds
    // nothing.
    QCOMPARE(clicked.count(), 1);
}

// Unlike a launcher, a toolkit entry acts on the press, so its signal is there before any release.
void HomePageTest::toolkitPressEmitsBeforeTheRelease()
{
    ContentWidget *content = makeContent();
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host));
    SkinToolButton *tool = content->tool(ContentWidget::SubStation);
    QSignalSpy relayed(content, &ContentWidget::showSlaveSetup);
    QLabel *text = tool->textLabel();
    QTest::mousePress(tool, Qt::LeftButton, Qt::NoModifier,
                      text->mapTo(tool, text->rect().center()));
    QCOMPARE(relayed.count(), 1);
    // The picture emits through the event loop.
    emit tool->pictureButton()->clicked();
    // Still 1 straight after the emit: this path is queued. QTRY_COMPARE then runs the event loop
    // until the second signal arrives or its time runs out.
    QCOMPARE(relayed.count(), 1);
    QTRY_COMPARE(relayed.count(), 2);
}

// Checks the chain from a part of the page up to HomeWidget, whose signals are what the owner
// connects to.
void HomePageTest::signalsReachTheHomePage()
{
    auto *home = new HomeWidget(m_host);
    QCOMPARE(home->size(), QSize(1024, 670));
    QVERIFY(home->findChild<QWidget *>(QStringLiteral("center_widget")));
    QCOMPARE(home->findChild<QWidget *>(QStringLiteral("content_widget")), home->content());
    QSignalSpy monitor(home, &HomeWidget::showRealMonitorDlg);
    QSignalSpy version(home, &HomeWidget::showVersionSetupDlg);
    QSignalSpy faces(home, &HomeWidget::showSearchFaceVerifyDialog);
    // This one passes two steps, launcher to ContentWidget and ContentWidget to HomeWidget. The
    // next two are emitted on the content and test the second step alone.
    emit home->content()->launcher(ContentWidget::RealtimeVideo)->clicked();
    emit home->content()->showVersionSetupDlg();
    emit home->content()->showSearchFaceVerifyDialog();
    QCOMPARE(monitor.count(), 1);
    QCOMPARE(version.count(), 1);
    QCOMPARE(faces.count(), 1);

    // The alarm status bar sits below the content and its counters reach the page's owner.
    BottomWidget *bar = home->bottomWidget();
    QVERIFY(bar);
    QSignalSpy total(home, &HomeWidget::onClickedTotal);
    QSignalSpy alarm(home, &HomeWidget::onClickedAlarm);
    QSignalSpy important(home, &HomeWidget::onClickedImportant);
    QSignalSpy normal(home, &HomeWidget::onClickedNormal);
    QSignalSpy notice(home, &HomeWidget::onClickedNotice);
    // Real button clicks, so the path inside the bar is covered too. Each button must reach a
    // signal of its own, exactly once.
    bar->totalButton()->click();
    bar->alarmButton()->click();
    bar->importantButton()->click();
    bar->normalButton()->click();
    bar->noticeButton()->click();
    QCOMPARE(total.count(), 1);
    QCOMPARE(alarm.count(), 1);
    QCOMPARE(important.count(), 1);
    QCOMPARE(normal.count(), 1);
    QCOMPARE(notice.count(), 1);
}

void HomePageTest::skinStyling_data()
{
    QTest::addColumn<bool>("isDefault");
    QTest::newRow("default skin") << true;
    QTest::newRow("picture skin") << false;
}

void HomePageTest::skinStyling()
{
    QFETCH(bool, isDefault);
    shelltest::setConfig(QStringLiteral("system/syslayout"), 1);
    ContentWidget *content = makeContent();
    m_host->show();
    // The skin is changed after the page is built and shown, so the picture row proves that a
    // living page restyles itself. The default row sets the skin init has already chosen.
    Theme::instance()->setSkin(isDefault ? QStringLiteral(":/skin/skin_1")
                                         : QStringLiteral(":/skin/skin_2"));
    QCOMPARE(Theme::instance()->isDefaultSkin(), isDefault);
    for (QSplitter *splitter : content->splitters()) {
        // The wide handle is transparent and acts as a gap; over a picture it shrinks to a grey
        // line of one pixel.
        QCOMPARE(splitter->handleWidth(), isDefault ? 5 : 1);
        QCOMPARE(splitter->styleSheet(),
                 isDefault ? QStringLiteral("QSplitter::handle{ background:transparent; }")
                           : QStringLiteral("QSplitter::handle{ background-color:#dddddd; }"));
    }
    QCOMPARE(content->titleBars().size(), 3);
    for (QWidget *bar : content->titleBars())
        QCOMPARE(bar->styleSheet(),
                 isDefault ? QStringLiteral("background:#ECF5FB;border-bottom:1px solid #DCE4EB;")
                           : QStringLiteral("background:transparent;"));
    const QString white = QStringLiteral("background:rgb(255,255,255)");
    const QString clear = QStringLiteral("background:transparent;");
    const QString sand = QStringLiteral("background:rgb(237,230,218)");
    // Over a skin each group lies on a veil of the picture.
    const auto veiled = [](const char *name) {
        return QStringLiteral("QWidget#%1{background:rgba(0,0,0,150);}").arg(QLatin1String(name));
    };
    QCOMPARE(content->businessGroup()->styleSheet(),
             isDefault ? white : veiled("businessGroup"));
    QCOMPARE(content->gridPanel()->styleSheet(), isDefault ? white : clear);
    // Over a picture this body has no style sheet at all, while the grid panel and the toolkit
    // body are set to transparent. The difference is part of what is checked.
    QCOMPARE(content->statisticsBody()->styleSheet(), isDefault ? white : QString());
    QCOMPARE(content->statisticsGroup()->styleSheet(),
             isDefault ? sand : veiled("statisticsGroup"));
    QCOMPARE(content->toolkitBody()->styleSheet(), isDefault ? white : clear);
    QCOMPARE(content->toolkitGroup()->styleSheet(), isDefault ? sand : veiled("toolkitGroup"));
    for (QFrame *line : content->edgeLines()) {
        // The edge lines are shown only over a picture skin.
        QCOMPARE(line->isVisible(), !isDefault);
        QCOMPARE(line->styleSheet(),
                 isDefault ? QString() : QStringLiteral("border:1px solid #dddddd"));
    }
    QCOMPARE(content->launcher(ContentWidget::Playback)->pictureButton()->picName(),
             isDefault ? QStringLiteral(":/toolWidget/playback")
                       : QStringLiteral(":/skin_toolWidget/playback"));
    if (!isDefault)
        QCOMPARE(content->launcher(ContentWidget::EventCenter)->pictureButton()->picName(),
                 QStringLiteral(":/skin_toolWidget/evtcenter"));
    // The two picture sets do not share all their names: eventpro becomes evtdeal. Swapping the
    // folder prefix alone would not find the picture.
    QCOMPARE(content->launcher(ContentWidget::EventHandle)->pictureButton()->picName(),
             isDefault ? QStringLiteral(":/toolWidget/eventpro")
                       : QStringLiteral(":/skin_toolWidget/evtdeal"));
    QCOMPARE(content->launcher(ContentWidget::Visitor)->pictureButton()->size(), QSize(68, 68));
    // Toolkit pictures stay the same under both skins.
    QCOMPARE(content->tool(ContentWidget::BasicConfig)->pictureButton()->picName(),
             QStringLiteral(":/toolWidget/set"));
}

void HomePageTest::toolkitAndPeriodsKeepTheirFirstLanguage()
{
    ContentWidget *content = makeContent();
    PeriodTranslator translator;
    // Installed after the page was built, so its first texts are the plain source texts.
    QCoreApplication::installTranslator(&translator);
    // Installing the translator alone is not relied on; the page sets its texts again when the
    // main window sends this signal.
    emit m_host->signalTranslateLanguage();
    QCOMPARE(content->titleLabels().at(0)->text(), QStringLiteral("<Business>"));
    QCOMPARE(content->titleLabels().at(1)->text(), QStringLiteral("<Statistics>"));
    // The toolkit's title and the period names keep the language they were built with, although
    // the translator would answer for them too.
    QCOMPARE(content->titleLabels().at(2)->text(), QStringLiteral("Toolkit"));
    QCOMPARE(content->periodBox()->itemText(0), QStringLiteral("Today"));
    QCOMPARE(content->periodBox()->itemText(2), QStringLiteral("Month"));
    QCOMPARE(content->launcher(ContentWidget::Playback)->titleLabel()->text(),
             QStringLiteral("<Playback>"));
    QCOMPARE(content->launcher(ContentWidget::Playback)->descriptionLabel()->text(),
             QStringLiteral("<Record query and playback>"));
    // The entries inside the toolkit do change, unlike its title.
    QCOMPARE(content->tool(ContentWidget::Version)->textLabel()->text(),
             QStringLiteral("<Version Info>"));
    // The translator is a local object and must not stay installed beyond this test. If a check
    // above fails and returns early, its destructor removes it.
    QCoreApplication::removeTranslator(&translator);
}

// Draws the whole page once and checks single pixels. The saved image is for looking at; the
// checks do not read it back.
void HomePageTest::grabOfLayoutTwo()
{
    shelltest::setConfig(QStringLiteral("system/syslayout"), 2);
    // In the chart's order the counts are 1, 4, 8, 6 and 3, with the three type 100 alarms under
    // 300.
    addAlarm(2, "2025-01-01 09:00:00");
    for (int i = 0; i < 4; ++i)
        addAlarm(4, "2025-01-01 09:00:00");
    for (int i = 0; i < 8; ++i)
        addAlarm(3, "2025-01-01 09:00:00");
    for (int i = 0; i < 6; ++i)
        addAlarm(5, "2025-01-01 09:00:00");
    for (int i = 0; i < 3; ++i)
        addAlarm(100, "2025-01-01 09:00:00");
    auto *home = new HomeWidget(m_host);
    m_host->resize(1280, 760);
    home->setGeometry(0, 0, 1280, 760);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host));
    const QImage image = kittest::grab(home);
    image.save(QDir(kittest::outputDir()).filePath(QStringLiteral("home-layout-2.png")));
    ContentWidget *content = home->content();
    // The launchers of layout 2 with their pictures drawn.
    for (Launcher which : {ContentWidget::RealtimeVideo, ContentWidget::FaceMatch,
                           ContentWidget::FaceMatchSearch, ContentWidget::PlanConfig}) {
        PushButton *picture = content->launcher(which)->pictureButton();
        // The grab covers the home page, so positions are converted to its coordinates before
        // pixels are read.
        const QRect rect(picture->mapTo(home, QPoint(0, 0)), picture->size());
        int ink = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                // Default skin, hence a white panel behind the pictures. More than 100 pixels
                // clearly off white mean that a picture was really drawn; a missing resource would
                // leave the area nearly blank.
                if (!kittest::near(image.pixel(x, y), Qt::white, 40))
                    ++ink;
            }
        }
        QVERIFY2(ink > 100, qPrintable(QStringLiteral("launcher %1: %2").arg(which).arg(ink)));
    }
    // The five bars in their kind's colour, sampled at each bar's middle.
    QWidget *canvas = content->chart()->canvas();
    const QPoint origin = canvas->mapTo(home, QPoint(0, 0));
    // Five bars with six gaps of 10 pixels, which gives the 60. A canvas 560 wide has bars of 100.
    const int b = (canvas->width() - 60) / 5;
    // In the order of the chart's bars, so type 4 comes before type 3.
    const QList<QColor> colours = {QColor("DodgerBlue"), QColor("#d77751"), QColor("SteelBlue"),
                                   QColor("Indigo"), QColor("#2999d9")};
    for (int bar = 0; bar < 5; ++bar) {
        // To the bar's middle: the bars before it, the gaps up to it and half its width. With bars
        // of 100, bar 2 gives 200 + 30 + 50 = 280.
        const int x = origin.x() + bar * b + (bar + 1) * 10 + b / 2;
        // Sampled near the foot, 15 pixels above the canvas's lower edge, where the low bar of a
        // single alarm should be met as well.
        const int y = origin.y() + canvas->height() - 15;
        QVERIFY2(kittest::near(image.pixel(x, y), colours.at(bar), 2),
                 qPrintable(QStringLiteral("bar %1 at (%2, %3) is %4")
                                .arg(bar)
                                .arg(x)
                                .arg(y)
                                .arg(QColor(image.pixel(x, y)).name())));
    }
}

SHELL_TEST_MAIN(HomePageTest)
#include "tst_homepage.moc"
