/*
 * Builds the body of the home page: a grid of launcher buttons on the left, and on the right a
 * chart of alarm counts above a column of tool buttons. A click on a button is passed on as a
 * signal of this widget, chosen by a constant table. The timer, a choice in the period box and the
 * constructor share one refresh, which turns the period into time bounds, counts the events of
 * each alarm key in the database and hands the counts to the chart. Two slots put texts and skin
 * styles on the widgets, so these must exist before either slot runs.
 */
#include "ContentWidget.h"

#include "BarChart.h"
#include "CCommon.h"
#include "Database/SqlEventDatabase.h"
#include "GlobalDataCenter.h"
#include "MainWindowPointer.h"
#include "SkinButtonWidget.h"
#include "SkinToolButton.h"
#include "Theme.h"
#include "Widgets/TickTimer.h"

#include <lumora/Clock.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The texts are stored untranslated, so that they can be looked up again after a language change.
// The signal is what a click on the launcher emits.
struct LauncherEntry {
    const char *title;
    const char *description;
    const char *picture;
    const char *skinPicture;
    void (ContentWidget::*signal)();
};

// Indexed by ContentWidget::Launcher, so the rows must keep the order of that enum; a swapped row
// would give a button another one's texts, picture and signal.
const LauncherEntry kLaunchers[ContentWidget::LauncherCount] = {
    {QT_TRANSLATE_NOOP("ContentWidget", "Realtime Video"),
     QT_TRANSLATE_NOOP("ContentWidget", "Real-time monitoring"), ":/toolWidget/monitor",
     ":/skin_toolWidget/monitor", &ContentWidget::showRealMonitorDlg},
    {QT_TRANSLATE_NOOP("ContentWidget", "Event Center"),
     QT_TRANSLATE_NOOP("ContentWidget", "Alarm or Event"), ":/toolWidget/center",
     ":/skin_toolWidget/evtcenter", &ContentWidget::showEventCenterDlg},
    {QT_TRANSLATE_NOOP("ContentWidget", "Playback"),
     QT_TRANSLATE_NOOP("ContentWidget", "Record query and playback"), ":/toolWidget/playback",
     ":/skin_toolWidget/playback", &ContentWidget::showRecordPlaybackDlg},
    {QT_TRANSLATE_NOOP("ContentWidget", "Event Handle"),
     QT_TRANSLATE_NOOP("ContentWidget", "Event handle,event query"), ":/toolWidget/eventpro",
     ":/skin_toolWidget/evtdeal", &ContentWidget::showEventDealwithDlg},
    {QT_TRANSLATE_NOOP("ContentWidget", "Plan Config"),
     QT_TRANSLATE_NOOP("ContentWidget", "Video plan,alarm plan"), ":/toolWidget/ressetup",
     ":/skin_toolWidget/ressetup", &ContentWidget::showPlanningConfigDlg},
    {QT_TRANSLATE_NOOP("ContentWidget", "Resource Manage"),
     QT_TRANSLATE_NOOP("ContentWidget", "Device and group"), ":/toolWidget/resource",
     ":/skin_toolWidget/resource", &ContentWidget::showResourseConfigDlg},
    {QT_TRANSLATE_NOOP("ContentWidget", "Vistors Registration"),
     QT_TRANSLATE_NOOP("ContentWidget", "Access Management"), ":/toolWidget/visitor",
     ":/skin_toolWidget/visitor", &ContentWidget::showVistorDlg},
    {QT_TRANSLATE_NOOP("ContentWidget", "Profile"),
     QT_TRANSLATE_NOOP("ContentWidget", "Access Management"), ":/toolWidget/profile",
     ":/skin_toolWidget/profile", &ContentWidget::showProfileDlg},
    {QT_TRANSLATE_NOOP("ContentWidget", "Face Match"),
     QT_TRANSLATE_NOOP("ContentWidget", "Realtime face match"), ":/toolWidget/visitor",
     ":/skin_toolWidget/visitor", &ContentWidget::showRealtimeFaceVerifyDialog},
    {QT_TRANSLATE_NOOP("ContentWidget", "Face Match Search"),
     QT_TRANSLATE_NOOP("ContentWidget", "Picture match and history"), ":/toolWidget/verify",
     ":/skin_toolWidget/verify", &ContentWidget::showSearchFaceVerifyDialog},
};

struct ToolEntry {
    const char *text;
    const char *picture;
    void (ContentWidget::*signal)();
};

// Indexed by ContentWidget::Tool, in the order of that enum, which is also the order of the
// buttons from top to bottom.
const ToolEntry kTools[ContentWidget::ToolCount] = {
    {QT_TRANSLATE_NOOP("ContentWidget", "User Config"), ":/toolWidget/user",
     &ContentWidget::showUserManageDlg},
    {QT_TRANSLATE_NOOP("ContentWidget", "Basic Config"), ":/toolWidget/set",
     &ContentWidget::showBasicSetupDlg},
    {QT_TRANSLATE_NOOP("ContentWidget", "Sub-station Config"), ":/slave/slave_s",
     &ContentWidget::showSlaveSetup},
    {QT_TRANSLATE_NOOP("ContentWidget", "Version Info"), ":/toolWidget/version_tool",
     &ContentWidget::showVersionSetupDlg},
};

// A launcher's cell in the grid of one layout.
struct Cell {
    // A ContentWidget::Launcher value, used as the index into the launcher array.
    int launcher;
    int row;
    int column;
    int columnSpan;
};

struct GridLayout {
    QVector<Cell> cells;
    // The line takes the whole of row 2, so a layout that sets this must leave that row free of
    // cells.
    bool separator;
    // Stretch factors by row and column index; an empty list leaves the grid's defaults.
    QVector<int> rowStretch;
    QVector<int> columnStretch;
};

// Indexed by the layout number. Column 0 stays empty in each layout and serves as a left margin
// whose width comes from its stretch. A launcher that a layout does not name stays hidden: layout
// 0 shows six of the ten, layouts 1 and 2 show eight each.
const GridLayout kLayouts[] = {
    {{{ContentWidget::RealtimeVideo, 0, 1, 2}, {ContentWidget::EventCenter, 0, 3, 2},
      {ContentWidget::Playback, 1, 1, 2}, {ContentWidget::EventHandle, 1, 3, 2},
      {ContentWidget::PlanConfig, 2, 1, 2}, {ContentWidget::ResourceManage, 2, 3, 2}},
     false, {}, {1, 2, 1, 2, 1}},
    {{{ContentWidget::RealtimeVideo, 0, 1, 1}, {ContentWidget::EventCenter, 0, 3, 1},
      {ContentWidget::Playback, 0, 5, 1}, {ContentWidget::EventHandle, 1, 1, 1},
      {ContentWidget::Visitor, 1, 3, 4}, {ContentWidget::PlanConfig, 3, 1, 1},
      {ContentWidget::ResourceManage, 3, 3, 1}, {ContentWidget::Profile, 3, 5, 1}},
     true, {2, 2, 1, 2}, {1, 5, 1, 5, 1, 5, 1}},
    {{{ContentWidget::RealtimeVideo, 0, 1, 1}, {ContentWidget::EventCenter, 0, 3, 1},
      {ContentWidget::FaceMatch, 0, 5, 1}, {ContentWidget::Playback, 1, 1, 1},
      {ContentWidget::EventHandle, 1, 3, 1}, {ContentWidget::FaceMatchSearch, 1, 5, 1},
      {ContentWidget::PlanConfig, 3, 1, 1}, {ContentWidget::ResourceManage, 3, 3, 1}},
     true, {2, 2, 1, 2}, {1, 12, 2, 12, 2, 12, 2}},
};

QString translated(const char *text)
{
    // The context has to equal the one in the QT_TRANSLATE_NOOP marks, otherwise the lookup falls
    // back to the source text.
    return QCoreApplication::translate("ContentWidget", text);
}

QFrame *makeLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    return line;
}

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The period box over the statistics; text of the given colour (invalid: the palette's).
QString periodBoxStyle(const QColor &text)
{
    const QString colour =
        text.isValid() ? QStringLiteral("color:%1;").arg(text.name()) : QString();
    return QStringLiteral("QComboBox{ background:transparent;border:1px solid gray;%1 }"
                          "QComboBox::down-arrow{ image:url(:/common/down); }"
                          "QComboBox::drop-down{ border:none;background:transparent;width:23px; }"
                          "QListView{ background-color:rgb(250,250,250);color:#333333; }")
        .arg(colour);
}

} // namespace

// A period other than 1 or 2 means today alone, which also covers the index -1 of a box without a
// selection.
QPair<QString, QString> ContentWidget::periodBounds(int period, const QDate &today)
{
    QDate first = today;
    QDate last = today;
    if (period == 1) {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday. On a Wednesday, day 3, the first day
        // is two days back and the last four days ahead, so the week runs from Monday to Sunday
        // and may end in the future.
        first = today.addDays(1 - today.dayOfWeek());
        last = today.addDays(7 - today.dayOfWeek());
    } else if (period == 2) {
        first = QDate(today.year(), today.month(), 1);
        // The length comes from the date itself, so February ends on the 28th or the 29th as the
        // year requires.
        last = QDate(today.year(), today.month(), today.daysInMonth());
    }
    return {first.toString(kDateFormat) + QStringLiteral(" 00:00:00"),
            last.toString(kDateFormat) + QStringLiteral(" 23:59:59")};
}

// Stacks a title bar on top of body and returns the group holding both. The label comes back
// through title, which must not be null, and is still without text. Bars and labels are also
// recorded in the member lists, in the order of the calls.
QWidget *ContentWidget::makeGroup(QWidget *parent, QWidget *body, QLabel **title)
{
    auto *group = new QWidget(parent);
    auto *titleBar = new QWidget(group);
    titleBar->setAttribute(Qt::WA_StyledBackground);
    // The picture only lends its height here; the bar's ground comes from the style sheets set in
    // onSlotInitSkin.
    titleBar->setFixedHeight(QPixmap(QStringLiteral(":/background/content_title_bg")).height());
    auto *label = new QLabel(titleBar);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(14);
    font.setWeight(50);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:rgb(80,88,93)"));
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(10, 0, 0, 0);
    titleLayout->addWidget(label);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    // The bodies are created without a parent; from here on the group owns them.
    body->setParent(group);
    layout->addWidget(body);
    // Lets plain widgets paint the backgrounds that their style sheets give them.
    group->setAttribute(Qt::WA_StyledBackground);
    body->setAttribute(Qt::WA_StyledBackground);
    m_titleBars.append(titleBar);
    m_titleLabels.append(label);
    *title = label;
    return group;
}

ContentWidget::ContentWidget(QWidget *parent)
    : QWidget(parent)
    , m_timer(new TickTimer(this))
{
    auto *horizontal = new QSplitter(Qt::Horizontal, this);
    auto *vertical = new QSplitter(Qt::Vertical, horizontal);
    m_splitters << horizontal << vertical;

    // Business: the launcher grid.
    m_gridPanel = new QWidget;
    QLabel *businessTitle = nullptr;
    m_businessGroup = makeGroup(horizontal, m_gridPanel, &businessTitle);
    m_businessGroup->setObjectName(QStringLiteral("businessGroup"));
    // All launchers are created, whatever the layout, and start hidden. placeLaunchers shows the
    // ones it places, and the loops over the array need no null check.
    for (int i = 0; i < LauncherCount; ++i) {
        m_launchers[i] = new SkinButtonWidget(m_gridPanel);
        m_launchers[i]->hide();
    }
    m_separator = new QFrame(m_gridPanel);
    m_separator->setFixedHeight(1);
    m_separator->setMinimumWidth(1000);
    m_separator->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_separator->setStyleSheet(QStringLiteral("background-color:#dce4eb;"));
    m_separator->hide();
    int layout = 0;
    GlobalDataCenter::instance()->sysLayout(layout);
    placeLaunchers(layout);

    // Statistics: the period box above the chart.
    m_statisticsBody = new QWidget;
    QLabel *statisticsTitle = nullptr;
    m_statisticsGroup = makeGroup(vertical, m_statisticsBody, &statisticsTitle);
    m_statisticsGroup->setObjectName(QStringLiteral("statisticsGroup"));
    m_statisticsGroup->setFixedWidth(248);
    m_periodBox = new QComboBox(m_statisticsBody);
    m_periodBox->setFixedSize(90, 24);
    m_periodBox->setEditable(false);
    m_periodBox->addItems({tr("Today"), tr("Week"), tr("Month")});
    m_periodBox->setStyleSheet(periodBoxStyle(QColor()));
    m_periodBox->installEventFilter(this);
    // The splitter is only a first parent: adding the chart to the statistics layout below moves
    // it into m_statisticsBody.
    m_chart = new BarChart(vertical);
    auto *statisticsLayout = new QVBoxLayout(m_statisticsBody);
    statisticsLayout->addWidget(m_periodBox, 0, Qt::AlignRight);
    statisticsLayout->addWidget(m_chart);
    statisticsLayout->addStretch();

    // Toolkit.
    m_toolkitBody = new QWidget;
    QLabel *toolkitTitle = nullptr;
    m_toolkitGroup = makeGroup(vertical, m_toolkitBody, &toolkitTitle);
    m_toolkitGroup->setObjectName(QStringLiteral("toolkitGroup"));
    m_toolkitGroup->setFixedWidth(248);
    m_toolkitGroup->setFixedHeight(300);
    auto *toolkitLayout = new QVBoxLayout(m_toolkitBody);
    toolkitLayout->setSpacing(1);
    toolkitLayout->setContentsMargins(30, 20, 0, 20);
    for (int i = 0; i < ToolCount; ++i) {
        m_tools[i] = new SkinToolButton(m_toolkitBody);
        // A tool has one picture for both looks, so it is set once here, while the launcher
        // pictures change with the skin.
        m_tools[i]->setPicName(QLatin1String(kTools[i].picture));
        toolkitLayout->addWidget(m_tools[i], 0, Qt::AlignLeft);
        // Connects signal to signal: the click is passed on as this widget's own signal, with no
        // slot in between.
        connect(m_tools[i], &SkinToolButton::clicked, this, kTools[i].signal);
    }
    toolkitTitle->setText(tr("Toolkit"));

    // The groups and the inner splitter already became panes when they were created with a
    // splitter as parent. Adding them again moves each to the end, so these calls fix the order:
    // launchers left, the vertical splitter right, and in it statistics above toolkit.
    horizontal->addWidget(m_businessGroup);
    horizontal->addWidget(vertical);
    horizontal->setStretchFactor(0, 70);
    horizontal->setStretchFactor(1, 30);
    vertical->addWidget(m_statisticsGroup);
    vertical->addWidget(m_toolkitGroup);
    vertical->setStretchFactor(0, 40);
    vertical->setStretchFactor(1, 60);
    for (QSplitter *splitter : qAsConst(m_splitters)) {
        // A disabled handle cannot be dragged, so the user cannot change the split.
        for (int i = 0; i < splitter->count(); ++i)
            splitter->handle(i)->setEnabled(false);
    }

    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    m_edgeLines << makeLine(this) << makeLine(this);
    mainLayout->addWidget(m_edgeLines.at(0));
    mainLayout->addWidget(horizontal);
    mainLayout->addWidget(m_edgeLines.at(1));

    for (int i = 0; i < LauncherCount; ++i)
        connect(m_launchers[i], &SkinButtonWidget::clicked, this, kLaunchers[i].signal);
    // The launchers and tools have no text until this call, and the loops inside need them all
    // created.
    translateLanguage();
    // The window is held as a plain QWidget, which does not declare this signal, so the connection
    // goes by name. A wrong name would not fail the build but only warn at run time.
    if (QWidget *window = mainWindow())
        connect(window, SIGNAL(signalTranslateLanguage()), this, SLOT(translateLanguage()));
    connect(m_timer, &TickTimer::timeout, this, &ContentWidget::onSlotTimerEvent);
    // textActivated comes only from a choice by the user, including choosing the current entry
    // again, which thus works as a manual refresh. Setting the index from code does not refresh
    // the chart.
    connect(m_periodBox, &QComboBox::textActivated, this,
            &ContentWidget::onSlotShowStatistic);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &ContentWidget::onSlotInitSkin);
    // The signal reports later changes only, so the present skin is applied by hand.
    onSlotInitSkin(Theme::instance()->isDefaultSkin());
    // Fills the chart at once; the first tick comes only after a full interval.
    onSlotTimerEvent();
    m_timer->start(kRefreshMs);
}

// Meant to run once: a widget holds a single layout, and Qt refuses a second one on the same
// panel.
void ContentWidget::placeLaunchers(int layout)
{
    auto *grid = new QGridLayout(m_gridPanel);
    grid->setSpacing(1);
    // The table has three entries, so 0 to 2 are accepted. Any other number leaves the grid empty
    // and the launchers hidden.
    if (layout < 0 || layout >= int(sizeof(kLayouts) / sizeof(kLayouts[0])))
        return;
    const GridLayout &chosen = kLayouts[layout];
    const Qt::Alignment cellAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    for (const Cell &cell : chosen.cells) {
        grid->addWidget(m_launchers[cell.launcher], cell.row, cell.column, 1, cell.columnSpan,
                        cellAlignment);
        m_launchers[cell.launcher]->show();
    }
    if (chosen.separator) {
        // Spans columns 0 to 6, which are all the columns of the layouts that have the line.
        grid->addWidget(m_separator, 2, 0, 1, 7);
        m_separator->show();
    }
    for (int row = 0; row < chosen.rowStretch.size(); ++row)
        grid->setRowStretch(row, chosen.rowStretch.at(row));
    for (int column = 0; column < chosen.columnStretch.size(); ++column)
        grid->setColumnStretch(column, chosen.columnStretch.at(column));
}

void ContentWidget::translateLanguage()
{
    // The labels are picked by position, which follows the order of the makeGroup calls in the
    // constructor: 0 is business, 1 is statistics.
    m_titleLabels.at(0)->setText(tr("Business"));
    m_titleLabels.at(1)->setText(tr("Statistics"));
    for (int i = 0; i < LauncherCount; ++i)
        m_launchers[i]->setTexts(translated(kLaunchers[i].title),
                                 translated(kLaunchers[i].description));
    for (int i = 0; i < ToolCount; ++i)
        m_tools[i]->setText(translated(kTools[i].text));
}

// The text is ignored. The period is read from the box's index, so the entries can be in any
// language.
void ContentWidget::onSlotShowStatistic(const QString &)
{
    onSlotTimerEvent();
}

void ContentWidget::onSlotTimerEvent()
{
    // A configuration import is under way: the chart keeps its counts.
    if (CCommon::instance()->IsAlarmDispatchPaused())
        return;
    // The date is read afresh at each refresh, so a page left open overnight moves on to the new
    // day, week or month by itself.
    const QPair<QString, QString> bounds =
        periodBounds(m_periodBox->currentIndex(), lumora::clock().localNow().date());
    onSlotShowHistogram(bounds.first, bounds.second);
}

// May be called with bounds of the caller's own; the next timer tick puts the counts of the chosen
// period back.
void ContentWidget::onSlotShowHistogram(const QString &begin, const QString &end)
{
    SqlEventDatabase *events = SqlEventDatabase::instance();
    // Each key is overwritten in place, so the map holds the same five keys after each run. A
    // negative result, say -1, counts as 0.
    for (int key : BarChart::keys)
        m_counts[key] = qMax(0, events->getEventCountByType(key, begin, end));
    m_chart->onSlotUpdateHistogram(m_counts);
}

// Switches between the fixed colours of the default look and grounds that let the skin picture
// show through. It can be run repeatedly, as each style sheet replaces the one before.
void ContentWidget::onSlotInitSkin(bool isDefault)
{
    for (QSplitter *splitter : qAsConst(m_splitters)) {
        splitter->setHandleWidth(isDefault ? 5 : 1);
        splitter->setStyleSheet(isDefault
                                    ? QStringLiteral("QSplitter::handle{ background:transparent; }")
                                    : QStringLiteral(
                                        "QSplitter::handle{ background-color:#dddddd; }"));
    }
    for (QWidget *titleBar : qAsConst(m_titleBars))
        titleBar->setStyleSheet(
            isDefault ? QStringLiteral("background:#ECF5FB;border-bottom:1px solid #DCE4EB;")
                      : QStringLiteral("background:transparent;"));
    const QString white = QStringLiteral("background:rgb(255,255,255)");
    const QString clear = QStringLiteral("background:transparent;");
    const QString sand = QStringLiteral("background:rgb(237,230,218)");
    // Over a skin each group is veiled, so that its light texts read on dark and pale parts
    // of the picture alike.
    const QColor veil = Theme::skinVeil();
    const auto veiled = [&veil](const QWidget *group) {
        // The selector limits the veil to the group itself. A bare background rule would reach the
        // children too and lay the veil over them again. It depends on the object names set in the
        // constructor.
        return QStringLiteral("QWidget#%1{background:rgba(%2,%3,%4,%5);}")
            .arg(group->objectName())
            .arg(veil.red())
            .arg(veil.green())
            .arg(veil.blue())
            .arg(veil.alpha());
    };
    m_businessGroup->setStyleSheet(isDefault ? white : veiled(m_businessGroup));
    m_gridPanel->setStyleSheet(isDefault ? white : clear);
    // An empty sheet sets no background at all, whereas the bare transparent rule would also apply
    // to the period box and the chart inside.
    m_statisticsBody->setStyleSheet(isDefault ? white : QString());
    m_statisticsGroup->setStyleSheet(isDefault ? sand : veiled(m_statisticsGroup));
    m_toolkitBody->setStyleSheet(isDefault ? white : clear);
    m_toolkitGroup->setStyleSheet(isDefault ? sand : veiled(m_toolkitGroup));
    // An invalid colour stands for the default look and makes periodBoxStyle drop its colour rule.
    // The title labels and the tools need a real colour, so they name their own in that case.
    const QColor text = isDefault ? QColor() : Theme::skinText();
    for (QLabel *label : qAsConst(m_titleLabels))
        label->setStyleSheet(QStringLiteral("color:%1").arg(
            isDefault ? QStringLiteral("rgb(80,88,93)") : text.name()));
    for (SkinToolButton *tool : m_tools)
        tool->setTextColour(isDefault ? QColor(QStringLiteral("#6a7272")) : text);
    m_periodBox->setStyleSheet(periodBoxStyle(text));
    // The lines above and below the page appear only over a skin.
    for (QFrame *line : qAsConst(m_edgeLines)) {
        line->setStyleSheet(isDefault ? QString() : QStringLiteral("border:1px solid #dddddd"));
        line->setVisible(!isDefault);
    }
    // Hidden launchers are styled as well, so the loop does not depend on the layout.
    for (int i = 0; i < LauncherCount; ++i) {
        m_launchers[i]->setPicName(QLatin1String(isDefault ? kLaunchers[i].picture
                                                           : kLaunchers[i].skinPicture));
        m_launchers[i]->setDescriptionColour(text);
    }
    update();
}

bool ContentWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse moves over the period box are swallowed here, while its other events, such as presses
    // and keys, go through.
    if (watched == m_periodBox && event->type() == QEvent::MouseMove)
        return true;
    return QWidget::eventFilter(watched, event);
}

void ContentWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Takes the width of the whole page, not of the grid panel; the height repeats the fixed
    // height of 1 from the constructor.
    m_separator->resize(width(), 1);
}
