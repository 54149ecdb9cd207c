/*
 * Keeps the cards of one level page in step with the events by passing each change on to the
 * carousel. New events are added as they come; for a changed event eventChanged() compares the
 * page's level with the event's and adds, refreshes or removes its card.
 */
#include "EventListWidget.h"

#include "EventCardModule/RLCarouselWidget.h"

#include "MainWindowPointer.h"
#include "Records/EventDBInfo.h"

#include <QHBoxLayout>
#include <QMutexLocker>
#include <QPainter>

namespace {

// Disposed (1001) and ignored (1002) events leave the cards.
constexpr int kDealReceipt = 100;

} // namespace

EventListWidget::EventListWidget(int level, QWidget *parent)
    : QWidget(parent), m_level(level), m_carousel(new RLCarouselWidget(this))
{
    m_carousel->setLevel(level);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_carousel);
    connect(m_carousel, &RLCarouselWidget::signalEventSelect, this,
            &EventListWidget::signalEventSelect);
    // The string form of connect() finds the signal at run time, so the main window's class need
    // not be known here.
    if (QWidget *window = mainWindow())
        connect(window, SIGNAL(signalWindowResized()), this, SLOT(onWindowResized()));
}

void EventListWidget::addEvent(const EventDBInfo &event)
{
    QMutexLocker lock(&m_mutex);
    m_carousel->addWidgetInfo(event);
}

void EventListWidget::eventChanged(const EventDBInfo &event)
{
    // A receipt (100) is not above the limit, so such an event keeps its card.
    if (event.dealResult > kDealReceipt) {
        if (event.id > 0) {
            QMutexLocker lock(&m_mutex);
            m_carousel->removeWidgetInfo(event);
        }
        return;
    }
    // The page of all levels has no level to compare, so a change refreshes a card here but never
    // adds one.
    if (m_level == 0) {
        m_carousel->updateWidgetInfo(event);
        return;
    }
    QMutexLocker lock(&m_mutex);
    // An event raised from level 2 to 4 is added on page 4 here, while page 2 takes the branch
    // below and removes it.
    if (m_level == event.alarmLevel) {
        if (m_carousel->hasWidgetInfo(event))
            m_carousel->updateWidgetInfo(event);
        else
            m_carousel->addWidgetInfo(event);
    } else {
        m_carousel->removeWidgetInfo(event);
    }
}

void EventListWidget::deviceDeleted(int dev, bool remove)
{
    QMutexLocker lock(&m_mutex);
    m_carousel->removeDeviceWidgets(dev, remove);
}

void EventListWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Qt::darkGray));
}

void EventListWidget::onWindowResized()
{
    raise();
}
