/*
 * Builds the search tab: a source section, a time span and the cut and download buttons. The
 * source is either the organisation tree or the view list, and m_mode records which one is open, 0
 * for the tree and 1 for the list. That mode decides what a search checks and which signal carries
 * the result. Both time edits share one popup calendar, with m_pickerTarget remembering which of
 * them is to receive the chosen date. The widget runs no search itself; it validates the input,
 * reports errors and emits signals.
 */
#include "DeviceVideoWidget.h"

#include "ContentTitleWidget.h"
#include "Downloads/DownloadFinishedWidget.h"
#include "Downloads/VideoDownloadWidget.h"
#include "RecordSearchCheck.h"
#include "RecordSearchCond.h"
#include "SearchPanelParts.h"

#include "CCommon.h"
#include "MainWindowPointer.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/HCalendarWidget.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/PushButton.h"
#include "Widgets/ViewWidget.h"

#include <QCursor>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

using searchpanel::kTimeFormat;
using searchpanel::pictureButton;
using searchpanel::timeEdit;
using searchpanel::todayAt;

DeviceVideoWidget::DeviceVideoWidget(QWidget *parent) : QWidget(parent)
{
    setStyleSheet(QStringLiteral("color:#434343;font-size:12px;font-family:\"微软雅黑\""));

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(0);

    // Page 1: what to search.
    m_source = searchpanel::makeSourceSection(
        splitter, QStringLiteral("background-color:#f2f6fc"), tr("Org Tree"), tr("View Tree"),
        true);
    QWidget *choose = m_source.widget;
    m_source.tree->setCheckOptions(true, false);
    m_source.tree->setTreeMode(3);
    m_source.tree->setDragEnabled(true);
    m_source.tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_source.tree->header()->setStretchLastSection(false);
    m_source.tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_source.tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_source.viewList->setIndentation(5);

    // Page 2: the time span.
    auto *span = new QWidget(splitter);
    span->setFixedHeight(120);
    span->setStyleSheet(QStringLiteral("background:transparent;background-color:#f2f6fc;"));
    m_startEdit = timeEdit(span);
    m_stopEdit = timeEdit(span);
    m_startPicker = pictureButton(span, QStringLiteral(":/iconButton/rili-icon"));
    m_stopPicker = pictureButton(span, QStringLiteral(":/iconButton/rili-icon"));
    auto *grid = new QGridLayout;
    grid->setSpacing(5);
    grid->addWidget(new QLabel(tr("Start Time:"), span), 0, 0);
    grid->addWidget(m_startEdit, 0, 1);
    grid->addWidget(m_startPicker, 0, 2);
    grid->addWidget(new QLabel(tr("End Time:"), span), 1, 0);
    grid->addWidget(m_stopEdit, 1, 1);
    grid->addWidget(m_stopPicker, 1, 2);
    m_search = searchpanel::searchButton(tr("Search"), span);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(5, 5, 5, 5);
    searchRow->addWidget(m_search);
    auto *spanLayout = new QVBoxLayout(span);
    // The full date and time must fit the edits in the 230-pixel tab.
    spanLayout->setContentsMargins(2, 8, 2, 4);
    spanLayout->setSpacing(10);
    spanLayout->addLayout(grid);
    spanLayout->addLayout(searchRow);

    // Page 3: cut and download.
    auto *actions = new QWidget(splitter);
    m_cutButton = pictureButton(actions, QStringLiteral(":/iconButton/jianqie"));
    m_cutButton->setText(tr("Cut"));
    m_cutButton->setTextVisible(true);
    m_downButton = pictureButton(actions, QStringLiteral(":/iconButton/cunchu"));
    m_downButton->setText(tr("Down"));
    m_downButton->setTextVisible(true);
    searchpanel::layOutButtons(actions, m_cutButton, m_downButton, -1);
    searchpanel::fixSections(this, splitter, {choose, span, actions})->setSpacing(2);

    // Created without a parent, so the calendar is a window of its own and is not confined to the
    // narrow tab. No parent will delete it either; the destructor does.
    m_calendar = new HCalendarWidget;
    m_calendar->hide();
    m_downloads = new VideoDownloadWidget(this);

    m_startEdit->setDateTime(todayAt("00:00:00"));
    m_stopEdit->setDateTime(todayAt("23:59:59"));
    showSection(true);
    // A title starts out expanded, so the view title is folded here to match the open tree.
    // setExpanded emits nothing, so this does not trigger the slots connected below.
    m_source.viewTitle->setExpanded(false);

    connect(m_source.orgTitle, &ContentTitleWidget::ExpandContent, this,
            &DeviceVideoWidget::ExpandOrgTree);
    connect(m_source.orgTitle, &ContentTitleWidget::CollapseContent, this,
            &DeviceVideoWidget::CollapseOrgTree);
    connect(m_source.viewTitle, &ContentTitleWidget::ExpandContent, this,
            &DeviceVideoWidget::ExpandViewList);
    connect(m_source.viewTitle, &ContentTitleWidget::CollapseContent, this,
            &DeviceVideoWidget::CollapseViewList);
    connect(m_startPicker, &PushButton::clicked, this, &DeviceVideoWidget::popCalenderStart);
    connect(m_stopPicker, &PushButton::clicked, this, &DeviceVideoWidget::popCalenderStop);
    connect(m_calendar, &HCalendarWidget::clicked, this,
            &DeviceVideoWidget::selectCurrentCalender);
    connect(m_search, &QPushButton::clicked, this, &DeviceVideoWidget::onClickSearchRecord);
    connect(m_cutButton, &PushButton::clicked, this, &DeviceVideoWidget::onClickCutRecord);
    connect(m_downButton, &PushButton::clicked, this, &DeviceVideoWidget::onClickDownRecord);
    connect(m_source.viewList, &ViewWidget::currentSelectPlanviewId, this,
            &DeviceVideoWidget::currentSelectPlanviewId);
}

DeviceVideoWidget::~DeviceVideoWidget()
{
    // The calendar has no parent and must be deleted here. The download window does have one, but
    // deleting a child first removes it from its parent, so it is not deleted twice.
    delete m_calendar;
    delete m_downloads;
}

void DeviceVideoWidget::message(const QString &text)
{
    NMessageBox::showMessage(text, NMessageBox::Ok, QString(), 0);
}

// The visible section and m_mode have to change together, because the search looks only at m_mode
// and not at what is on screen.
void DeviceVideoWidget::showSection(bool tree)
{
    m_source.show(tree);
    m_mode = tree ? 0 : 1;
}

// The title that sent the signal has already changed its own look, so this slot and the three
// after it set only the other title. As setExpanded is silent, the two titles cannot keep
// triggering each other.
void DeviceVideoWidget::ExpandOrgTree()
{
    showSection(true);
    m_source.viewTitle->setExpanded(false);
}

// Folding one section opens the other, so the user always has one source to search from.
void DeviceVideoWidget::CollapseOrgTree()
{
    showSection(false);
    m_source.viewTitle->setExpanded(true);
}

void DeviceVideoWidget::ExpandViewList()
{
    showSection(false);
    m_source.orgTitle->setExpanded(false);
}

void DeviceVideoWidget::CollapseViewList()
{
    showSection(true);
    m_source.orgTitle->setExpanded(true);
}

void DeviceVideoWidget::popCalenderStart()
{
    popCalendar(0, sender() != nullptr);
}

void DeviceVideoWidget::popCalenderStop()
{
    popCalendar(1, sender() != nullptr);
}

// sender() is set only while a signal is being delivered. A plain call of popCalenderStart or
// popCalenderStop therefore just selects the target edit, and the calendar opens only for a click
// on a picker button.
void DeviceVideoWidget::popCalendar(int target, bool fromSignal)
{
    m_pickerTarget = target;
    if (!fromSignal)
        return;
    m_calendar->popupAt(QCursor::pos());
    const QDateTimeEdit *edit = target == 0 ? m_startEdit : m_stopEdit;
    // The date is parsed from the edit's text, so the edit has to display kTimeFormat. With any
    // other format fromString() returns an invalid date.
    m_calendar->setDateTime(QDateTime::fromString(edit->text(), QLatin1String(kTimeFormat)));
    if (!m_calendar->isVisible())
        m_calendar->show();
}

// The picked value replaces both the date and the time of the edit chosen by the last popCalendar
// call.
void DeviceVideoWidget::selectCurrentCalender(QDateTime date)
{
    (m_pickerTarget == 0 ? m_startEdit : m_stopEdit)->setDateTime(date);
    m_calendar->hide();
}

void DeviceVideoWidget::hideCalendar()
{
    m_calendar->hide();
}

// When both flags are set, the stop edit is served last and ends up with the focus.
void DeviceVideoWidget::focusInvalid(bool start, bool stop)
{
    if (start)
        m_startEdit->setFocus();
    if (stop)
        m_stopEdit->setFocus();
}

// Returns 0 with the condition in out, or -1 with out untouched after the user has seen the
// message. In view mode the channel list stays empty, and the check is told so through its first
// argument.
int DeviceVideoWidget::getSearchCondition(QVariant &out)
{
    QList<ChannelInfo> channels;
    if (m_mode == 0)
        m_source.tree->getCheckedChannels(channels, true);
    const QDateTime start = m_startEdit->dateTime();
    const QDateTime stop = m_stopEdit->dateTime();
    const RecordSearchCheck::Result check =
        RecordSearchCheck::condition(m_mode == 0, channels.size(), start, stop);
    if (!check.passed()) {
        focusInvalid(check.focusStart, check.focusStop);
        message(check.message);
        return -1;
    }
    RecordSearchCond cond;
    cond.channelList = channels;
    cond.fileType = 1;
    RecordSearchCond::toConditionTime(start, &cond.startTime);
    RecordSearchCond::toConditionTime(stop, &cond.stopTime);
    out = QVariant::fromValue(cond);
    return 0;
}

void DeviceVideoWidget::onClickSearchRecord()
{
    // Emitted before any check, so the timeline history is reset even when the search is then
    // refused.
    emit signalResetTimelineHistory();
    if (m_mode == 0) {
        QVariant cond;
        if (getSearchCondition(cond) == 0)
            emit onSignalSearchRecord(cond);
        return;
    }
    // A view search needs a selected item and a time span that passes the check. Only the view's
    // code goes out with the signal, not the times, and an empty code ends the search without a
    // message.
    const RecordSearchCheck::Result check = RecordSearchCheck::planView(
        m_source.viewList->currentItem() != nullptr, m_startEdit->dateTime(), m_stopEdit->dateTime());
    if (!check.passed()) {
        focusInvalid(check.focusStart, check.focusStop);
        message(check.message);
        return;
    }
    QString code;
    m_source.viewList->currentPlanViewCode(&code);
    if (!code.isEmpty())
        emit planviewDoubleClicked(code);
}

void DeviceVideoWidget::onClickCutRecord()
{
    if (!(CCommon::instance()->GetUserRight() & kDownloadRight)) {
        message(tr("you have not the download right!"));
        return;
    }
    // The button works as a switch: the first click sends true and shows "CutOk", the second sends
    // false and shows "Cut" again. Without the download right the method returns earlier, and flag
    // and text stay as they were.
    m_cut = !m_cut;
    m_cutButton->setText(m_cut ? tr("CutOk") : tr("Cut"));
    emit onSignalCutRecord(m_cut);
}

void DeviceVideoWidget::onClickDownRecord()
{
    if (!(CCommon::instance()->GetUserRight() & kDownloadRight)) {
        message(tr("you have not the download right!"));
        return;
    }
    // Sent on every permitted click, including the one that only hides the open download window.
    emit onSignalDownRecord();
    if (m_downloads->isVisible()) {
        m_downloads->hide();
        return;
    }
    m_downloads->setCurrentIndex(0);
    // The finished list is reloaded at each opening, so it is current by the time the window
    // appears.
    m_downloads->finishedView()->reloadDownloads();
    const QWidget *main = mainWindow();
    // The window is centred on the main window, or on the primary screen if there is none. For an
    // area at (100, 50) of 1000 x 800 and a window of 600 x 400, the position is (300, 250).
    const QRect area = main ? main->geometry() : QGuiApplication::primaryScreen()->geometry();
    m_downloads->move(area.x() + (area.width() - m_downloads->width()) / 2,
                      area.y() + (area.height() - m_downloads->height()) / 2);
    m_downloads->show();
}

void DeviceVideoWidget::onSlotTreeDoubleClicked(QModelIndex)
{
}

void DeviceVideoWidget::newDownloadTask(TaskDownInfo &task)
{
    m_downloads->addTask(task);
}

// Returns the inputs to their starting values. The day is worked out again on each call, so a
// reset after midnight moves both edits to the new date.
void DeviceVideoWidget::resetConditions()
{
    m_source.tree->setChannelChecked(0, 0, 0, false);
    m_source.viewList->resetSelection();
    m_startEdit->setDateTime(todayAt("00:00:00"));
    m_stopEdit->setDateTime(todayAt("23:59:59"));
    showSection(true);
    m_source.viewTitle->setExpanded(false);
    resetCutButton();
}

// Changes the flag and the text without emitting onSignalCutRecord, so whoever follows that signal
// is not told that cutting has ended.
void DeviceVideoWidget::resetCutButton()
{
    m_cut = false;
    m_cutButton->setText(tr("Cut"));
}

void DeviceVideoWidget::mousePressEvent(QMouseEvent *event)
{
    // Closes the calendar on a press in the tab's empty areas. Presses that a child widget accepts
    // do not get here.
    m_calendar->hide();
    QWidget::mousePressEvent(event);
}
