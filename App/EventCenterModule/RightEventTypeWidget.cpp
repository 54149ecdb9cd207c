/*
 * Collects the conditions of an event search or a log search on two tabs and emits them through
 * goSearchLog, with kind 0 for events and 1 for the log. One time panel and one search button
 * serve both tabs, and changeTabIndex moves them to the page in front. A search first checks the
 * times, then the current tab decides which condition is built. An event search from the device
 * tree is also stored as history, and picking a history entry puts its times and choices back into
 * the fields.
 */
#include "RightEventTypeWidget.h"

#include "HistoryWidget.h"
#include "SearchConditions.h"

#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "GlobalDataCenter.h"
#include "Managers/EventPlanManage.h"
#include "Records/ChannelInfo.h"
#include "Records/SearchLogDBInfo.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/HCalendarWidget.h"
#include "Widgets/LayoutPushButton.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/SearchButton.h"
#include "Widgets/TabWidget.h"

#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kEditFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Without an AM/PM marker Qt writes hh as 24-hour time, so this gives the same text as the edit
// format.
const QString kSearchFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// A row of the event type box, not a type value: "All" is row 0 and the list 4, 2, 3, 5 puts type
// 5 on row 4. Changing the order of that list means changing this number.
constexpr int kOutAlarmRow = 4;
constexpr int kVideoChannelMode = 3;
constexpr int kAlarmInputMode = 4;

const QString kRadioStyle = QStringLiteral(
    "QRadioButton{ color:#434343; font-size:12px; }"
    "QRadioButton::indicator:checked{ image:url(:/common/radio_checked); }"
    "QRadioButton::indicator:unchecked{ image:url(:/common/radio_normal); }");
const QString kComboStyle = QStringLiteral(
    "QComboBox{ min-width:70px; min-height:23px; border:1px solid #bbbbbb; }");
const QString kEditStyle = QStringLiteral(
    "QDateTimeEdit{ border:1px solid #c8c9cd; border-radius:3px; min-height:23px; }");
const QString kButtonStyle = QStringLiteral(
    "QPushButton{ border:1px solid #c8c9cd; border-radius:3px; min-height:23px;"
    " background:#ffffff; }QPushButton:hover{ color:#3d688a; }");

// The value is kept as item data, which the searches read back, so they do not depend on row order
// or translated text. The new row is the last one, hence count minus 1.
void addItem(QComboBox *combo, const QString &text, int value)
{
    combo->addItem(text, value);
    combo->setItemData(combo->count() - 1, text, Qt::ToolTipRole);
}

QComboBox *combo(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setStyleSheet(kComboStyle);
    return box;
}

QGridLayout *grid(QWidget *owner)
{
    auto *layout = new QGridLayout(owner);
    layout->setSpacing(5);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// Parses the displayed text, so the format must match the one set on the edits. Text that does not
// parse gives an invalid time, which timesAccepted checks for.
QDateTime editTime(const QDateTimeEdit *edit)
{
    return QDateTime::fromString(edit->text(), kEditFormat);
}

} // namespace

RightEventTypeWidget::RightEventTypeWidget(QWidget *parent)
    : QWidget(parent)
    , m_tabs(new TabWidget(this))
    , m_eventPage(new QWidget)
    , m_logPage(new QWidget)
{
    // The time panel and search button come first because buildEventPage puts both into its
    // layout, and the combo boxes must exist before they are filled.
    buildTimePanel();
    buildEventPage();
    buildLogPage();
    fillCombos();
    // Two tabs share the panel's 200 pixels.
    m_tabs->addTab(m_eventPage, tr("Run event"), QSize(98, 30));
    m_tabs->addTab(m_logPage, tr("Oporate event"), QSize(98, 30));
    m_tabs->setCurrentIndex(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    setTodayTimes();

    // A child of the window rather than of this narrow panel, so the calendar is not clipped at
    // the panel's edge.
    m_picker = new HCalendarWidget(window());
    m_picker->hide();

    // Connected after the combos are filled and the first tab is set, so this setup does not run
    // the slots.
    connect(m_tabs, &TabWidget::currentChanged, this, &RightEventTypeWidget::changeTabIndex);
    connect(m_searchButton, &QPushButton::clicked, this, &RightEventTypeWidget::onClickedSearch);
    connect(m_beginButton, &QPushButton::clicked, this,
            &RightEventTypeWidget::onClickedTimeSelect);
    connect(m_endButton, &QPushButton::clicked, this, &RightEventTypeWidget::onClickedTimeSelect);
    connect(m_picker, &HCalendarWidget::clicked, this,
            &RightEventTypeWidget::selectCurrentCalender);
    connect(m_keyButton, &SearchButton::searchButtonClicked, this,
            &RightEventTypeWidget::keyFindSlot);
    connect(m_deviceRadio, &QRadioButton::clicked, this,
            &RightEventTypeWidget::onSlotClickedRadioButton);
    connect(m_historyRadio, &QRadioButton::clicked, this,
            &RightEventTypeWidget::onSlotClickedRadioButton);
    connect(m_history, &HistoryWidget::currentSelectHistoryId, this,
            &RightEventTypeWidget::onSlotUpdateHistory);
    connect(m_eventType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RightEventTypeWidget::onEventTypeChanged);
}

void RightEventTypeWidget::buildTimePanel()
{
    // Created without a parent; the layout of the event page adopts it, and later tab changes hand
    // it from page to page.
    m_timePanel = new QWidget;
    QGridLayout *layout = grid(m_timePanel);
    auto edit = [this] {
        auto *e = new QDateTimeEdit(m_timePanel);
        e->setDisplayFormat(kEditFormat);
        e->setStyleSheet(kEditStyle);
        return e;
    };
    auto calendarButton = [this] {
        auto *button = new LayoutPushButton(m_timePanel);
        button->setPixmaps(QStringLiteral(":/iconButton/rili-icon"), QString());
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_beginEdit = edit();
    m_endEdit = edit();
    m_beginButton = calendarButton();
    m_endButton = calendarButton();
    layout->addWidget(new QLabel(tr("Begin time:"), m_timePanel), 0, 0, 1, 2);
    layout->addWidget(m_beginEdit, 1, 0);
    layout->addWidget(m_beginButton, 1, 1);
    layout->addWidget(new QLabel(tr("End time:"), m_timePanel), 2, 0, 1, 2);
    layout->addWidget(m_endEdit, 3, 0);
    layout->addWidget(m_endButton, 3, 1);
    m_searchButton = new QPushButton(tr("Search"));
    m_searchButton->setCursor(Qt::PointingHandCursor);
    m_searchButton->setStyleSheet(kButtonStyle);
}

void RightEventTypeWidget::buildEventPage()
{
    m_eventLayout = new QVBoxLayout(m_eventPage);
    m_eventLayout->setSpacing(10);
    m_eventLayout->setContentsMargins(5, 6, 6, 6);

    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(5);
    switchRow->setContentsMargins(2, 0, 2, 0);
    m_deviceRadio = new QRadioButton(tr("Device"), m_eventPage);
    m_historyRadio = new QRadioButton(tr("History"), m_eventPage);
    m_deviceRadio->setStyleSheet(kRadioStyle);
    m_historyRadio->setStyleSheet(kRadioStyle);
    m_deviceRadio->setChecked(true);
    switchRow->addWidget(m_deviceRadio);
    switchRow->addWidget(m_historyRadio);
    switchRow->addStretch();

    m_keyEdit = new QLineEdit(m_eventPage);
    m_keyEdit->setFixedHeight(24);
    m_keyEdit->setPlaceholderText(tr("Search"));
    m_keyButton = new SearchButton(m_keyEdit);

    m_sources = new QStackedWidget(m_eventPage);
    m_tree = new DeviceTree(m_sources);
    m_tree->setCheckOptions(true, true);
    m_tree->setTreeMode(kVideoChannelMode);
    m_history = new HistoryWidget(m_sources);
    // The tree is page 0 and the history page 1, the indexes onSlotClickedRadioButton switches
    // between.
    m_sources->addWidget(m_tree);
    m_sources->addWidget(m_history);

    m_eventConditions = new QWidget(m_eventPage);
    QGridLayout *conditions = grid(m_eventConditions);
    m_eventType = combo(m_eventConditions);
    m_dispose = combo(m_eventConditions);
    conditions->addWidget(new QLabel(tr("Event type:"), m_eventConditions), 0, 0);
    conditions->addWidget(m_eventType, 0, 1);
    conditions->addWidget(new QLabel(tr("Dispose Status:"), m_eventConditions), 1, 0);
    conditions->addWidget(m_dispose, 1, 1);
    conditions->setColumnStretch(1, 1);

    m_eventLayout->addLayout(switchRow);
    m_eventLayout->addWidget(m_keyEdit);
    // The stretch factor gives the spare height to the tree or history list.
    m_eventLayout->addWidget(m_sources, 1);
    m_eventLayout->addWidget(m_timePanel);
    m_eventLayout->addWidget(m_eventConditions);
    m_eventLayout->addWidget(m_searchButton);
    m_eventLayout->addStretch();
}

// Starts without time panel and search button; they arrive when the log tab is first opened.
void RightEventTypeWidget::buildLogPage()
{
    m_logLayout = new QVBoxLayout(m_logPage);
    m_logLayout->setSpacing(10);
    m_logLayout->setContentsMargins(5, 6, 6, 6);
    m_logConditions = new QWidget(m_logPage);
    QGridLayout *conditions = grid(m_logConditions);
    m_systemRadio = new QRadioButton(tr("System:"), m_logConditions);
    m_systemRadio->setStyleSheet(kRadioStyle);
    m_systemRadio->setChecked(true);
    m_logType = combo(m_logConditions);
    conditions->addWidget(m_systemRadio, 0, 0);
    conditions->addWidget(m_logType, 0, 1);
    conditions->setColumnStretch(1, 1);
    m_logLayout->addWidget(m_logConditions);
    m_logLayout->addStretch();
}

void RightEventTypeWidget::fillCombos()
{
    EventPlanManage *plans = EventPlanManage::instance();
    addItem(m_eventType, tr("All"), 0);
    QList<int> types{4, 2, 3, 5, 20, 21, 22};
    // The extra types go to the end, so the rows before them, and with them kOutAlarmRow, stay
    // where they are.
    if (GlobalDataCenter::instance()->isSmartEnabled())
        types << 50 << 75 << 100 << 150 << 180 << 200;
    for (int type : qAsConst(types))
        addItem(m_eventType, plans->alarmTypeName(type), type);

    // "All" is -1 here because 0 is a real state, "Not Receipt"; the two type boxes use 0 for
    // "All".
    addItem(m_dispose, tr("All"), -1);
    addItem(m_dispose, tr("Not Receipt"), 0);
    addItem(m_dispose, tr("Alarm Receipt"), 100);
    addItem(m_dispose, tr("Disposed"), 1001);
    addItem(m_dispose, tr("Ignored"), 1002);

    // The codes 1001 to 1006 are the ones logtable::typeText turns into text for the result table.
    addItem(m_logType, tr("All"), 0);
    addItem(m_logType, tr("User login"), 1001);
    addItem(m_logType, tr("User logout"), 1002);
    addItem(m_logType, tr("Exit app"), 1003);
    addItem(m_logType, tr("download"), 1004);
    addItem(m_logType, tr("PTZ control"), 1005);
    addItem(m_logType, tr("Plan config"), 1006);
}

int RightEventTypeWidget::currentTabIndex() const
{
    return m_tabs->currentIndex();
}

// Calls changeTabIndex itself, so the reset does not depend on the tab widget reporting a change
// when tab 0 is already in front. If it does report one, the second run finds the panel in place
// and adds nothing twice.
void RightEventTypeWidget::resetToFirstTab()
{
    m_tree->setTreeMode(kVideoChannelMode);
    m_tabs->setCurrentIndex(0);
    changeTabIndex(0);
}

// The range covers the current day up to its last second, 23:59:59.
void RightEventTypeWidget::setTodayTimes()
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    m_beginEdit->setDateTime(
        QDateTime::fromString(today + QStringLiteral(" 00:00:00"), kEditFormat));
    m_endEdit->setDateTime(QDateTime::fromString(today + QStringLiteral(" 23:59:59"), kEditFormat));
}

// Runs on each tab change. Listeners hear of it first; then the calendar is closed and the times
// go back to today, so times entered on the other tab are lost.
void RightEventTypeWidget::changeTabIndex(int index)
{
    emit currentChanged(index);
    m_picker->hide();
    setTodayTimes();
    if (index == 0) {
        // Removing a widget that is not in a layout does nothing, so this also holds when the
        // event page already has both.
        m_logLayout->removeWidget(m_timePanel);
        m_logLayout->removeWidget(m_searchButton);
        // The panel goes in front of the conditions, which moves them down by one; the button is
        // then placed right after them. With the conditions at 3, the panel takes 3, the
        // conditions become 4 and the button gets 5. The index checks prevent a second entry.
        if (m_eventLayout->indexOf(m_timePanel) < 0)
            m_eventLayout->insertWidget(m_eventLayout->indexOf(m_eventConditions), m_timePanel);
        if (m_eventLayout->indexOf(m_searchButton) < 0)
            m_eventLayout->insertWidget(m_eventLayout->indexOf(m_eventConditions) + 1,
                                        m_searchButton);
        m_timePanel->setParent(m_eventPage);
        m_searchButton->setParent(m_eventPage);
    } else if (index == 1) {
        m_eventLayout->removeWidget(m_timePanel);
        m_eventLayout->removeWidget(m_searchButton);
        if (m_logLayout->indexOf(m_timePanel) < 0)
            m_logLayout->insertWidget(m_logLayout->indexOf(m_logConditions), m_timePanel);
        if (m_logLayout->indexOf(m_searchButton) < 0)
            m_logLayout->insertWidget(m_logLayout->indexOf(m_logConditions) + 1, m_searchButton);
        m_timePanel->setParent(m_logPage);
        m_searchButton->setParent(m_logPage);
        // The log type returns to "All" whenever this tab is opened; the event boxes keep their
        // choice.
        m_logType->setCurrentIndex(0);
    }
    // Qt hides a widget when its parent changes, so the moved ones have to be shown again.
    m_timePanel->show();
    m_searchButton->show();
    if (QWidget *page = m_tabs->currentWidget())
        page->show();
}

void RightEventTypeWidget::onSlotClickedRadioButton()
{
    m_sources->setCurrentIndex(m_historyRadio->isChecked() ? 1 : 0);
}

// The tree offers alarm inputs only for the row kOutAlarmRow and video channels for the rest,
// including -1, an empty selection.
void RightEventTypeWidget::onEventTypeChanged(int index)
{
    m_tree->setTreeMode(index == kOutAlarmRow ? kAlarmInputMode : kVideoChannelMode);
}

// The calendar opens with the time of the edit beside the pressed button, or with the current time
// for another sender.
void RightEventTypeWidget::onClickedTimeSelect()
{
    QDateTime preset = QDateTime::currentDateTime();
    if (sender() == m_beginButton)
        preset = m_beginEdit->dateTime();
    else if (sender() == m_endButton)
        preset = m_endEdit->dateTime();
    m_picker->setDateTime(preset);
    // The cursor position is global, while a child widget is placed in its parent's coordinates;
    // without a parent the global position is used as it is.
    m_picker->popupAt(m_picker->parentWidget() ? m_picker->parentWidget()->mapFromGlobal(
                                                     QCursor::pos())
                                               : QCursor::pos());
    if (m_picker->isHidden()) {
        // The owner tells selectCurrentCalender which edit is to receive the picked time.
        m_picker->setOwner(qobject_cast<QWidget *>(sender()));
        m_picker->show();
        m_picker->raise();
    }
}

// The owner decides the target, and with another owner neither edit changes. It is cleared so that
// a later pick cannot write to the edit of an earlier opening.
void RightEventTypeWidget::selectCurrentCalender(QDateTime datetime)
{
    if (m_picker->owner() == m_beginButton)
        m_beginEdit->setDateTime(datetime);
    else if (m_picker->owner() == m_endButton)
        m_endEdit->setDateTime(datetime);
    m_picker->setOwner(nullptr);
    m_picker->hide();
}

// A false flag ends the filter: icon, key and list go back to their unfiltered state. A true flag
// filters the source that is showing, tree or history.
void RightEventTypeWidget::keyFindSlot(bool flag)
{
    const bool onHistory = m_historyRadio->isChecked();
    if (!flag) {
        m_keyButton->showSearchIcon();
        m_keyEdit->clear();
        showAllSourceItems();
        return;
    }
    const QString key = m_keyEdit->text();
    if (key.isEmpty()) {
        // With no key nothing is filtered, so the button's toggle is undone; otherwise its next
        // press would count as ending a filter.
        m_keyButton->setToggleState(false);
        m_keyButton->showSearchIcon();
        NMessageBox::showMessage(tr("The key can't be NULL!"), NMessageBox::Ok);
        return;
    }
    m_keyButton->showReturnIcon();
    if (!onHistory) {
        m_tree->filterByText(key);
        return;
    }
    for (int i = 0; i < m_history->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_history->topLevelItem(i);
        // Set for matches and misses alike, so an item hidden by an earlier key comes back when
        // the new one fits.
        item->setHidden(!searchpanel::historyMatches(item->text(0), key));
    }
}

// Restores only the source now showing; a filter on the other one stays as it is.
void RightEventTypeWidget::showAllSourceItems()
{
    if (!m_historyRadio->isChecked()) {
        m_tree->showAllItems();
        return;
    }
    for (int i = 0; i < m_history->topLevelItemCount(); ++i)
        m_history->topLevelItem(i)->setHidden(false);
}

// Focus goes to the faulty edit before the message box opens. Equal times pass, as the last
// message says.
bool RightEventTypeWidget::timesAccepted()
{
    switch (searchpanel::checkTimes(editTime(m_beginEdit), editTime(m_endEdit))) {
    case searchpanel::TimeCheck::Valid:
        return true;
    case searchpanel::TimeCheck::BeginInvalid:
        m_beginEdit->setFocus();
        NMessageBox::showMessage(tr("Time is not a valid time!"), NMessageBox::Ok);
        return false;
    case searchpanel::TimeCheck::EndInvalid:
        m_endEdit->setFocus();
        NMessageBox::showMessage(tr("Time is not a valid time!"), NMessageBox::Ok);
        return false;
    case searchpanel::TimeCheck::EndBeforeBegin:
        m_endEdit->setFocus();
        NMessageBox::showMessage(tr("End time must be greater than or equal to start time!"),
                                 NMessageBox::Ok);
        return false;
    }
    // Reached only by a value outside the enumeration, which counts as refused.
    return false;
}

void RightEventTypeWidget::onClickedSearch()
{
    // Both searches format the edits' times into text, so invalid times are stopped here, ahead of
    // either.
    if (!timesAccepted())
        return;
    if (currentTabIndex() == 0)
        searchEvents();
    else if (currentTabIndex() == 1)
        searchLog();
}

// Takes the channels from the tree or from the picked history entry, then adds times, type and
// status, and emits the condition last. With no channel ticked it shows a message; without a
// usable history entry it returns silently.
void RightEventTypeWidget::searchEvents()
{
    SearchEventInfo condition;
    condition.kind = 0;
    const bool fromTree = !m_historyRadio->isChecked();
    if (fromTree) {
        QList<ChannelInfo> ticked;
        m_tree->getCheckedChannels(ticked, true);
        if (ticked.isEmpty()) {
            NMessageBox::showMessage(tr("Select channel,please!"), NMessageBox::Ok);
            return;
        }
        // Each pair is device first, channel second, the order in which the history rows below
        // read it.
        for (const ChannelInfo &channel : qAsConst(ticked))
            condition.channels.append(qMakePair(channel.myDevice, channel.waynum));
    } else {
        SearchLogDBInfo picked;
        if (!m_history->selectedSearch(picked) || picked.devid <= 0)
            return;
        condition.channels.append(qMakePair(int(picked.devid), picked.chanid));
    }
    condition.beginTime = editTime(m_beginEdit).toString(kSearchFormat);
    condition.endTime = editTime(m_endEdit).toString(kSearchFormat);
    condition.alarmType = m_eventType->currentData().toInt();
    condition.dealResult = m_dispose->currentData().toInt();
    // Only tree searches are stored, since one started from the history would write the same entry
    // again. Three ticked channels make three history rows but one search.
    if (fromTree) {
        // Without a log store the history is skipped and the search still goes out.
        if (SqlLogDatabase *logs = SqlLogDatabase::instance()) {
            for (const QPair<int, int> &pair : qAsConst(condition.channels)) {
                SearchLogDBInfo row;
                row.devid = pair.first;
                row.chanid = pair.second;
                store::setFieldText(row.tmbegin, condition.beginTime);
                store::setFieldText(row.tmend, condition.endTime);
                row.alarmtype = condition.alarmType;
                row.dealtype = condition.dealResult;
                logs->addSearchLog(row);
            }
        }
        // Reloaded after the inserts so that the list shows the new entries.
        m_history->reloadHistory();
    }
    emit goSearchLog(condition);
}

void RightEventTypeWidget::searchLog()
{
    SearchEventInfo condition;
    condition.kind = 1;
    // With the radio button off, logType keeps the default of a new condition.
    if (m_systemRadio->isChecked())
        condition.logType = m_logType->currentData().toInt();
    condition.beginTime = editTime(m_beginEdit).toString(kSearchFormat);
    condition.endTime = editTime(m_endEdit).toString(kSearchFormat);
    emit goSearchLog(condition);
}

// Puts a stored search back into the fields without starting it; an index of 0 or below is
// ignored.
void RightEventTypeWidget::onSlotUpdateHistory(int index)
{
    if (index <= 0)
        return;
    SearchLogDBInfo picked;
    if (!m_history->selectedSearch(picked))
        return;
    const QDateTime begin = searchpanel::storedTime(picked.tmbegin, sizeof picked.tmbegin);
    const QDateTime end = searchpanel::storedTime(picked.tmend, sizeof picked.tmend);
    // A stored time that does not parse leaves its edit as it is, and the other one is still
    // applied.
    if (begin.isValid())
        m_beginEdit->setDateTime(begin);
    if (end.isValid())
        m_endEdit->setDateTime(end);
    // The stored values are mapped to row numbers. A change of row also runs onEventTypeChanged,
    // so the tree's mode follows.
    m_eventType->setCurrentIndex(searchpanel::alarmTypeRow(picked.alarmtype));
    m_dispose->setCurrentIndex(searchpanel::disposeRow(picked.dealtype));
}

// A press that reaches the panel itself closes the open calendar; presses that child widgets
// accept do not arrive here.
void RightEventTypeWidget::mousePressEvent(QMouseEvent *event)
{
    if (m_picker->isVisible())
        m_picker->hide();
    QWidget::mousePressEvent(event);
}

void RightEventTypeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

void RightEventTypeWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The tab widget is held at the panel's full width, so it has to be set again on each resize.
    m_tabs->setFixedWidth(width());
}
