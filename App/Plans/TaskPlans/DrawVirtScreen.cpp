/*
 * Paints one screen tile and turns a left press on it into a selection signal. The setters store a
 * value and schedule a repaint, and paintEvent() reads both values back, so a change shows when
 * the event loop next paints the tile.
 */
#include "DrawVirtScreen.h"

#include "Database/StoreCommon.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

DrawVirtScreen::DrawVirtScreen(const VirtualScreenInfo &screen, QWidget *parent)
    : QLabel(parent)
    , m_screen(screen)
{
}

QString DrawVirtScreen::screenId() const
{
    return store::fieldText(m_screen.screenID);
}

void DrawVirtScreen::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

void DrawVirtScreen::setTaskCount(int count)
{
    m_taskCount = count;
    update();
}

QRect DrawVirtScreen::countRect() const
{
    const QFontMetrics metrics(font());
    const QString text = QString::number(m_taskCount);
    const int textWidth = metrics.horizontalAdvance(text);
    // With a tile 101 wide and a text 20 wide the text starts at 101 / 2 - 20 / 2 = 40.
    return QRect(width() / 2 - textWidth / 2, height() / 2 - metrics.height() / 2, textWidth,
                 metrics.height());
}

void DrawVirtScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The tile lights up before a listener answers; taking the highlight off the other tiles is
    // left to the receiver.
    m_highlighted = true;
    update();
    emit signalCurrentScreen(screenId());
}

void DrawVirtScreen::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        update();
}

void DrawVirtScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(m_highlighted ? "#c7d5e0" : "#edf1f7"));
    painter.setPen(QPen(QColor("#ff0000"), 2, Qt::SolidLine));
    painter.drawText(countRect(), Qt::AlignCenter, QString::number(m_taskCount));
}
