/*
 * Gathers the conditions of a local file search, a channel, a span and video or picture, and hands
 * them on by signal. The search button runs getSearchCondition, which checks the input and packs
 * it into a QVariant, and only a passed check sends onSignalSearchRecord. Both time edits share
 * one calendar, with m_pickerBegin remembering which of them it was opened for. The radio buttons
 * hold the file kind and tell listeners when a click chooses one; saving is passed on as a signal
 * too.
 */
#include "LocalVideoWidget.h"

#include "ContentTitleWidget.h"
#include "RecordSearchCheck.h"
#include "RecordSearchCond.h"
#include "SearchPanelParts.h"

#include "Records/TreeNodeData.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/HCalendarWidget.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/PushButton.h"
#include "Widgets/ViewWidget.h"

#include <QCursor>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The node type a search accepts; getSearchCondition turns down a current tree node of any other
// type.
constexpr int kVideoChannelNode = 1;
constexpr int kContentMode = 3;

} // namespace

LocalVideoWidget::LocalVideoWidget(QWidget *parent) : QWidget(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral(
        "QWidget{ font-size:12px; color:#434343; font-family:\"Microsoft YaHei\"; }"
        "QLabel{ font-size:12px;color:#434343; }"
        "QRadioButton{ spacing:5px; }"
        "QRadioButton::indicator{ width:12px; height:12px; }"
        "QRadioButton::indicator:checked{ image:url(:/common/radio_checked); }"
        "QRadioButton::indicator:unchecked{ image:url(:/common/radio_normal); }"));

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(0);

    // Section 1: the channel, from the tree (the view list only folds with it).
    m_source = searchpanel::makeSourceSection(
        splitter, QStringLiteral("QWidget{ background:#f2f6fc; }"), tr("Org Tree"),
        tr("View List"), false);
    QWidget *choose = m_source.widget;
    m_source.tree->setTreeMode(kContentMode);
    m_source.viewTitle->hide();

    // Section 2: the span and the kind of file.
    auto *span = new QWidget(splitter);
    span->setFixedHeight(150);
    m_beginEdit = searchpanel::timeEdit(span);
    m_endEdit = searchpanel::timeEdit(span);
    m_beginPicker = searchpanel::pictureButton(span, QStringLiteral(":/iconButton/rili-icon"));
    m_endPicker = searchpanel::pictureButton(span, QStringLiteral(":/iconButton/rili-icon"));
    auto *grid = new QGridLayout;
    // The full date and time must fit the edits in the 230-pixel tab.
    grid->setSpacing(3);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(tr("Begin Time:"), span), 0, 0);
    grid->addWidget(m_beginEdit, 0, 1);
    grid->addWidget(m_beginPicker, 0, 2);
    grid->addWidget(new QLabel(tr("End Time:"), span), 1, 0);
    grid->addWidget(m_endEdit, 1, 1);
    grid->addWidget(m_endPicker, 1, 2);
    m_video = new QRadioButton(tr("Video"), span);
    // Both radio buttons have the same parent, so Qt unchecks one when the other is checked; code
    // here needs to set only the wanted one.
    m_video->setChecked(true);
    m_picture = new QRadioButton(tr("Picture"), span);
    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(10);
    kinds->addWidget(m_video);
    kinds->addWidget(m_picture);
    kinds->addStretch();
    m_search = searchpanel::searchButton(tr("Search"), span);
    m_search->setCursor(Qt::PointingHandCursor);
    auto *spanLayout = new QVBoxLayout(span);
    spanLayout->setSpacing(10);
    spanLayout->setContentsMargins(2, 5, 2, 5);
    spanLayout->addLayout(grid);
    spanLayout->addLayout(kinds);
    spanLayout->addWidget(m_search);
    spanLayout->addStretch();

    // Section 3: the copy of the chosen file.
    auto *actions = new QWidget(splitter);
    m_save = searchpanel::pictureButton(actions, QStringLiteral(":/iconButton/save"));
    m_save->setText(tr("Save"));
    m_save->setTextVisible(true);
    m_down = searchpanel::pictureButton(actions, QStringLiteral(":/iconButton/cunchu"));
    m_down->setText(tr("Down"));
    m_down->setTextVisible(true);
    m_down->setEnabled(false);
    searchpanel::layOutButtons(actions, m_save, m_down, 0);
    searchpanel::fixSections(this, splitter, {choose, span, actions})->setSpacing(0);

    m_calendar = new HCalendarWidget(this);
    m_calendar->hide();

    // The default span is a whole day, from its first second to its last; resetConditions sets the
    // same one again.
    m_beginEdit->setDateTime(searchpanel::todayAt("00:00:00"));
    m_endEdit->setDateTime(searchpanel::todayAt("23:59:59"));
    showSection(true);
    m_source.viewTitle->setExpanded(false);

    connect(m_beginPicker, &PushButton::clicked, this, &LocalVideoWidget::onClickSelectDate);
    connect(m_endPicker, &PushButton::clicked, this, &LocalVideoWidget::onClickSelectDate);
    connect(m_calendar, &HCalendarWidget::clicked, this,
            &LocalVideoWidget::selectCurrentCalender);
    connect(m_search, &QPushButton::clicked, this, &LocalVideoWidget::onClickSearchRecord);
    connect(m_save, &PushButton::clicked, this, &LocalVideoWidget::onClickSaveRecord);
    connect(m_down, &PushButton::clicked, this, &LocalVideoWidget::onClickDownRecord);
    connect(m_source.viewList, &ViewWidget::planviewDoubleClicked, this,
            &LocalVideoWidget::planviewDoubleClicked);
    connect(m_source.viewList, &ViewWidget::currentSelectPlanviewId, this,
            &LocalVideoWidget::currentSelectPlanviewId);
    // clicked is used here because setChecked does not emit it: a kind set from code sends no
    // model signal by this way.
    connect(m_video, &QRadioButton::clicked, this, &LocalVideoWidget::onSlotClickedButton);
    connect(m_picture, &QRadioButton::clicked, this, &LocalVideoWidget::onSlotClickedButton);
    // Queued, so the sections are switched from the event loop, after the title has finished
    // emitting.
    connect(m_source.viewTitle, &ContentTitleWidget::CollapseContent, this,
            &LocalVideoWidget::CollapseViewList, Qt::QueuedConnection);
}

LocalVideoWidget::~LocalVideoWidget() = default;

void LocalVideoWidget::message(const QString &text)
{
    NMessageBox::showMessage(text, NMessageBox::Ok, QString(), 0);
}

// Numbered differently from the search condition: video is 0 here but 1 in the fileType that
// getSearchCondition sets.
int LocalVideoWidget::currentFileKind() const
{
    return m_picture->isChecked() ? kPictureKind : 0;
}

// Kinds below kPictureKind choose video. No model signal follows, since setChecked does not emit
// clicked.
void LocalVideoWidget::setFileKind(int kind)
{
    (kind >= kPictureKind ? m_picture : m_video)->setChecked(true);
}

// Checks the channel, then that both times are filled in, then the span, and stops at the first
// failure with a message and -1. cond is written only when the result is 0, so a caller must test
// the result before using it.
int LocalVideoWidget::getSearchCondition(QVariant &cond)
{
    const TreeNodeData node = m_source.tree->currentNodeData();
    if (node.nType != kVideoChannelNode) {
        message(tr("Select channel,please!"));
        return -1;
    }
    if (m_beginEdit->text().isEmpty() || m_endEdit->text().isEmpty()) {
        m_beginEdit->setFocus(Qt::OtherFocusReason);
        message(tr("Setup time,please!"));
        return -1;
    }
    const QDateTime begin = m_beginEdit->dateTime();
    const QDateTime end = m_endEdit->dateTime();
    const RecordSearchCheck::Result check = RecordSearchCheck::condition(false, 0, begin, end);
    if (!check.passed()) {
        if (check.focusStart)
            m_beginEdit->setFocus(Qt::OtherFocusReason);
        if (check.focusStop)
            m_endEdit->setFocus(Qt::OtherFocusReason);
        message(check.message);
        return -1;
    }
    RecordSearchCond search;
    search.deviceId = node.nDevId;
    // Passed on as the tree gives it; LocalInfoWidget takes 1 off when it builds the file name
    // prefix.
    search.channel = node.nWayNum;
    RecordSearchCond::toConditionTime(begin, &search.startTime);
    RecordSearchCond::toConditionTime(end, &search.stopTime);
    // LocalInfoWidget::searchLocalFiles picks its folders by these values: 2 the captures, 1 the
    // recordings and downloads.
    search.fileType = m_picture->isChecked() ? 2 : 1;
    cond = QVariant::fromValue(search);
    return 0;
}

void LocalVideoWidget::onClickSearchRecord()
{
    QVariant cond;
    if (getSearchCondition(cond) == 0)
        emit onSignalSearchRecord(cond);
}

void LocalVideoWidget::onClickSaveRecord()
{
    emit onSignalSaveRecord();
}

void LocalVideoWidget::onClickDownRecord()
{
}

void LocalVideoWidget::onSlotTreeDoubleClicked(QModelIndex)
{
}

void LocalVideoWidget::onClickSelectDate()
{
    // Both picker buttons lead here and are told apart by the sender. A plain call outside a
    // signal has no sender and does nothing.
    QObject *from = sender();
    if (!from)
        return;
    // Must be set before a date can be picked, because selectCurrentCalender reads it to choose
    // the edit.
    m_pickerBegin = from == m_beginPicker;
    const QDateTimeEdit *edit = m_pickerBegin ? m_beginEdit : m_endEdit;
    // Starts the calendar at the time the edit shows. The text has to follow kTimeFormat, or
    // fromString yields an invalid value.
    m_calendar->setDateTime(
        QDateTime::fromString(edit->text(), QLatin1String(searchpanel::kTimeFormat)));
    m_calendar->popupAt(QCursor::pos());
    if (!m_calendar->isVisible())
        m_calendar->show();
}

// Replaces the edit's date and time together, so the time of day also comes from the calendar's
// value.
void LocalVideoWidget::selectCurrentCalender(QDateTime date)
{
    (m_pickerBegin ? m_beginEdit : m_endEdit)->setDateTime(date);
    m_calendar->hide();
}

void LocalVideoWidget::hideCalendar()
{
    m_calendar->hide();
}

void LocalVideoWidget::showSection(bool tree)
{
    m_source.show(tree);
}

// This slot and the next three keep the two sections in step: each switches the section shown and
// sets only the other section's title. Collapsing the tree turns to the view list, and collapsing
// the view list turns back to the tree.
void LocalVideoWidget::ExpandOrgTree()
{
    showSection(true);
    m_source.viewTitle->setExpanded(false);
}

void LocalVideoWidget::CollapseOrgTree()
{
    showSection(false);
    m_source.viewTitle->setExpanded(true);
}

void LocalVideoWidget::ExpandViewList()
{
    showSection(false);
    m_source.orgTitle->setExpanded(false);
}

void LocalVideoWidget::CollapseViewList()
{
    showSection(true);
    m_source.orgTitle->setExpanded(true);
}

// A click on the button that is already checked emits its signal again, so listeners must cope
// with repeats.
void LocalVideoWidget::onSlotClickedButton()
{
    QObject *from = sender();
    if (from == m_video && m_video->isChecked())
        emit signalShowVideoModel();
    else if (from == m_picture && m_picture->isChecked())
        emit signalShowPhotoModel();
}

void LocalVideoWidget::resetConditions()
{
    m_source.tree->setTreeMode(kContentMode);
    m_source.viewList->resetSelection();
    m_beginEdit->setDateTime(searchpanel::todayAt("00:00:00"));
    m_endEdit->setDateTime(searchpanel::todayAt("23:59:59"));
    m_video->setChecked(true);
    // Sent by hand because setChecked does not emit clicked; without it, listeners still in
    // picture mode would not learn of the return to video.
    emit signalShowVideoModel();
}

void LocalVideoWidget::mousePressEvent(QMouseEvent *event)
{
    // A press on the panel itself closes an open calendar. Presses that a child widget accepts do
    // not arrive here.
    m_calendar->hide();
    QWidget::mousePressEvent(event);
}
