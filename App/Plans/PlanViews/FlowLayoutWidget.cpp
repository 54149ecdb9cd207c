/*
 * Places child widgets through a FlowLayout and refits its own height after each batch of
 * insertions and each resize. fitHeight lays the children out at the current width, takes the
 * larger of the content and parent heights, then resizes in card style or fixes the height
 * otherwise. Removal does not refit, so the height stays until the next insertion or resize.
 */
#include "PlanViews/FlowLayoutWidget.h"

#include "Widgets/FlowLayout.h"

#include <QPalette>

namespace {

void paintBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

FlowLayoutWidget::FlowLayoutWidget(QWidget *parent)
    : QWidget(parent)
    , m_layout(new FlowLayout(this, 0, 2, 2))
{
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(6, 8, 6, 8);
    paintBackground(this, QColor(0xe5, 0xe5, 0xe5));
}

void FlowLayoutWidget::addWidget(QWidget *widget)
{
    addWidgets({widget});
}

void FlowLayoutWidget::addWidgets(const QList<QWidget *> &widgets)
{
    // One fit for all: each lays out every widget placed before.
    for (QWidget *widget : widgets)
        m_layout->addWidget(widget);
    fitHeight();
}

void FlowLayoutWidget::removeWidget(QWidget *widget)
{
    m_layout->removeWidget(widget);
}

void FlowLayoutWidget::setCardStyle()
{
    m_style = 0;
    m_layout->setSpacing(10);
    m_layout->setContentsMargins(25, 10, 10, 10);
    paintBackground(this, Qt::white);
}

void FlowLayoutWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void FlowLayoutWidget::fitHeight()
{
    // The content height of the layout at the current width.
    m_layout->setGeometry(QRect(QPoint(0, 0), QSize(width(), height())));
    const int content = m_layout->contentHeight();
    // Content 320 high in a parent of 500 gives 500; content of 900 gives 900.
    const int fitted = parentWidget() ? std::max(content, parentWidget()->height()) : content;
    if (m_style == 0) {
        // This resize may lead back here through resizeEvent; equal heights end the recursion.
        if (fitted != height())
            resize(width(), fitted);
    } else {
        setFixedHeight(fitted);
    }
}
