/*
 * Assembles the event processing page and routes requests from its search panel to the matching
 * table. A search goes by the panel's current tab to the event table or the log table, which is
 * then brought to the front; a plain tab change just switches the stack. The title items hold the
 * maximised state and the skin, while this class adapts its margins and painting to whether the
 * page floats.
 */
#include "EventDealwithMainWidget.h"

#include "LeftEventListWidget.h"
#include "LeftLogListWidget.h"
#include "RightEventTypeWidget.h"

#include "Theme.h"
#include "Widgets/FloatingTitleItems.h"
#include "Widgets/PushButton.h"
#include "Widgets/TitleBand.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kPanelWidth = 200;
const QColor kFrameColour(0xdd, 0xe0, 0xe0);

} // namespace

EventDealwithMainWidget::EventDealwithMainWidget(QWidget *parent)
    : ModulePage(tr("Event Processing"), parent)
{
    useOwnTitleBar();
    setMinimumSize(352, 288);
    m_title = new FloatingTitleItems(this, QStringLiteral(":/toolWidget/yuan-eventpro"), 110);
    m_title->setCaption(tr("Event Processing"));
    m_title->layOut(false);

    m_body = new QWidget(this);
    m_innerLayout = new QVBoxLayout(m_body);
    m_innerLayout->setSpacing(0);
    m_innerLayout->setContentsMargins(3, 3, 3, 3);
    m_splitter = new QSplitter(Qt::Horizontal, m_body);
    m_splitter->setHandleWidth(6);
    m_stack = new QStackedWidget(m_splitter);
    m_eventTable = new LeftEventListWidget(m_stack);
    m_logTable = new LeftLogListWidget(m_stack);
    // The order matters: the search panel's tab numbers are used directly as stack indexes, 0 for
    // events and 1 for logs.
    m_stack->addWidget(m_eventTable);
    m_stack->addWidget(m_logTable);
    m_stack->setCurrentIndex(0);
    m_searchPanel = new RightEventTypeWidget(m_splitter);
    m_searchPanel->setFixedWidth(kPanelWidth);
    m_splitter->addWidget(m_stack);
    m_splitter->addWidget(m_searchPanel);
    m_splitter->setStretchFactor(0, 1);
    m_innerLayout->addWidget(m_splitter);
    // Lets eventFilter see the splitter's resizes; it is installed before setContent places the
    // body in the page.
    m_splitter->installEventFilter(this);
    setContent(m_body);
    layout()->setSpacing(0);
    layout()->setContentsMargins(0, 0, 0, 0);

    connect(m_title->maxButton(), &PushButton::clicked, this,
            &EventDealwithMainWidget::minAndMaxClicked);
    connect(m_title->closeButton(), &PushButton::clicked, this,
            &EventDealwithMainWidget::closeClicked);
    connect(m_title->returnButton(), &PushButton::clicked, this,
            &EventDealwithMainWidget::returnToParentSlot);
    connect(m_searchPanel, &RightEventTypeWidget::currentChanged, this,
            &EventDealwithMainWidget::onSlotChangedIndex);
    connect(m_searchPanel, &RightEventTypeWidget::goSearchLog, this,
            &EventDealwithMainWidget::onSlotGotoSearch);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &EventDealwithMainWidget::onSlotChangedSkin);
}

bool EventDealwithMainWidget::isMaximised() const
{
    return m_title->isMaximized();
}

void EventDealwithMainWidget::gotoHandleEvent(const EventDBInfo &event, bool showPop)
{
    m_handledEventId = event.id;
    note(QStringLiteral("gotoHandleEvent %1 %2").arg(event.id).arg(showPop));
    m_eventTable->gotoHandleEvent(event, showPop);
}

void EventDealwithMainWidget::reloadMarkedEvents()
{
    note(QStringLiteral("reloadMarkedEvents"));
    if (m_eventTable->searchMode() == 0)
        m_eventTable->TopFixedMarkedAlarm();
}

// Clears the remembered event id together with both tables and the search panel, so they do not
// disagree about what is being handled.
void EventDealwithMainWidget::resetOnClose()
{
    m_handledEventId = 0;
    note(QStringLiteral("resetOnClose"));
    m_eventTable->resetTable();
    m_logTable->clearAll();
    m_searchPanel->resetToFirstTab();
}

void EventDealwithMainWidget::floatAsWindow()
{
    ModulePage::floatAsWindow();
    placeTitleBar();
}

void EventDealwithMainWidget::dockToMainWindow()
{
    ModulePage::dockToMainWindow();
    layout()->setContentsMargins(0, 0, 0, 0);
    m_title->layOut(false);
}

// Runs on floating and again on resizes while floating, so the title items are laid out for the
// new width. dockToMainWindow undoes both steps.
void EventDealwithMainWidget::placeTitleBar()
{
    layout()->setContentsMargins(0, kTitleBarHeight, 0, 0);
    m_title->layOut(true);
}

void EventDealwithMainWidget::minAndMaxClicked()
{
    m_title->toggleMax();
}

void EventDealwithMainWidget::closeClicked()
{
    // Reset before the signal, so a directly connected receiver finds the title items already
    // reset.
    m_title->resetMax();
    emit closeWindow();
}

void EventDealwithMainWidget::returnToParentSlot()
{
    m_title->resetMax();
    emit returnToWidget();
}

void EventDealwithMainWidget::onSlotChangedSkin(bool isDefault)
{
    m_title->applySkin(isDefault);
    update();
}

void EventDealwithMainWidget::onSlotChangedIndex(int index)
{
    // QStackedWidget ignores an index that has no page, so a tab number above 1 leaves the present
    // table showing.
    m_stack->setCurrentIndex(index);
}

// The table receives the condition before it is shown. For a tab other than 0 or 1 the method
// returns early and the stack stays as it is.
void EventDealwithMainWidget::onSlotGotoSearch(SearchEventInfo &condition)
{
    const int index = m_searchPanel->currentTabIndex();
    if (index == 0)
        m_eventTable->onClickedSearchLog(condition);
    else if (index == 1)
        m_logTable->searchLog(condition);
    else
        return;
    m_stack->setCurrentIndex(index);
}

void EventDealwithMainWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kFrameColour);
    // Both corner points are inclusive: at a width of 100 the white covers columns 5 to 94, which
    // leaves a 5-pixel frame on either side.
    painter.fillRect(QRect(QPoint(5, 5), QPoint(width() - 6, height() - 6)), Qt::white);
    if (!isFloating())
        return;
    // Painted after the frame and the white area, because the band and the strip below it lie over
    // both.
    TitleBand::paint(painter, rect(), kTitleBarHeight);
    if (Theme::instance()->isDefaultSkin())
        painter.fillRect(QRect(0, kTitleBarHeight, width(), 5), kFrameColour);
}

void EventDealwithMainWidget::resizeEvent(QResizeEvent *event)
{
    ModulePage::resizeEvent(event);
    if (isFloating())
        placeTitleBar();

}

bool EventDealwithMainWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The splitter would keep room for a wider panel than the fixed one; the stack takes it.
    if (watched == m_splitter && event->type() == QEvent::Resize) {
        // A splitter 806 wide leaves 806 - 6 - 200 = 600 for the stack. At 206 or less nothing is
        // left for it, and the sizes stay untouched.
        const int stackWidth = m_splitter->width() - m_splitter->handleWidth() - kPanelWidth;
        if (stackWidth > 0)
            m_splitter->setSizes({stackWidth, kPanelWidth});
    }
    // Passing the event on lets the splitter still handle its own resize; returning true here
    // would swallow it.
    return ModulePage::eventFilter(watched, event);
}

// A move that is not used for dragging is marked ignored, so Qt may offer it to the parent widget
// instead of treating it as consumed.
void EventDealwithMainWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Only a floating page of normal size is dragged.
    if (isFloating() && !m_title->isMaximized())
        ModulePage::mouseMoveEvent(event);
    else
        event->ignore();
}
