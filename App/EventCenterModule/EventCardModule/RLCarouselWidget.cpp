/*
 * Wires the scroll area, the card surface and the main window together; the public calls go
 * straight on to the surface. The user's choices travel the other way as signals: a selected event
 * is emitted again by this widget, while a request to handle one goes directly to the main window.
 */
#include "RLCarouselWidget.h"

#include "rlcarousel_p.h"

#include "MainWindowPointer.h"
#include "Records/EventDBInfo.h"

#include <QVBoxLayout>

RLCarouselWidget::RLCarouselWidget(QWidget *parent)
    : QWidget(parent), m_scrollArea(new RLScrollArea(this)), m_surface(new RLCarouselPrivate)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea{ border:none; }"));
    // The surface was made without a parent; the scroll area owns it from here on.
    m_scrollArea->setWidget(m_surface);
    layout->addWidget(m_scrollArea);

    connect(m_scrollArea, &RLScrollArea::sig_setViewportHeight, m_surface,
            &RLCarouselPrivate::slotSetViewportHeight, Qt::DirectConnection);
    connect(m_surface, &RLCarouselPrivate::signalEventSelect, this,
            &RLCarouselWidget::signalEventSelect);
    // The window is known here only as a QWidget, so its slot is named by string. It must exist
    // before the carousel is built, or this connection is not made.
    if (QWidget *window = mainWindow()) {
        connect(m_surface, SIGNAL(signalTurntoHandlePage(EventDBInfo &, bool)), window,
                SLOT(onSlotGotoHandleEvent(EventDBInfo &, bool)), Qt::QueuedConnection);
    }
    connect(m_surface, &RLCarouselPrivate::signalScrollHeight, m_scrollArea,
            &RLScrollArea::onSlotScrollHeight, Qt::DirectConnection);
}

void RLCarouselWidget::addWidgetInfo(const EventDBInfo &event)
{
    m_surface->addWidgetInfo(event);
}

// The id alone finds the card; other fields may differ.
void RLCarouselWidget::removeWidgetInfo(const EventDBInfo &event)
{
    m_surface->removeWidgetInfo(event.id);
}

bool RLCarouselWidget::hasWidgetInfo(const EventDBInfo &event) const
{
    return m_surface->hasWidgetInfo(event.id);
}

void RLCarouselWidget::updateWidgetInfo(const EventDBInfo &event)
{
    m_surface->updateWidgetInfo(event);
}

void RLCarouselWidget::removeDeviceWidgets(int dev, bool remove)
{
    m_surface->removeDeviceWidgets(dev, remove);
}

void RLCarouselWidget::setLevel(int level)
{
    m_surface->setLevel(level);
}

QSize RLCarouselWidget::sizeHint() const
{
    return QSize(400, 400);
}
