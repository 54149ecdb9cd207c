/*
 * Draws one numbered row per window, lets the user pick a row with the mouse and shows the name of
 * the channel behind a row in a floating tip. Rows count from 0 inside and from 1 in the signal,
 * the slot and the channel source. The source is one function shared by all instances; the device
 * and channel it gives are turned into a name by the device manager.
 */
#include "LeftWindowWidget.h"

#include "TimeLine/TimeLineGeometry.h"

#include "Managers/CDevManager.h"
#include "Records/ChannelInfo.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

LeftWindowWidget::WindowChannelSource &channelSource()
{
    // Created on first use, so a source can be set before any widget exists.
    static LeftWindowWidget::WindowChannelSource source;
    return source;
}

constexpr int kVideoChannel = 1;

} // namespace

void LeftWindowWidget::setWindowChannelSource(WindowChannelSource source)
{
    channelSource() = std::move(source);
}

// The tip has this widget as parent, and so is deleted with it, but its window flags make it a
// top-level window that is placed in screen coordinates.
LeftWindowWidget::LeftWindowWidget(QWidget *parent)
    : QWidget(parent)
    , m_tip(new QLabel(this, Qt::Dialog | Qt::FramelessWindowHint))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setContentsMargins(0, 0, 0, 0);
    m_tip->setStyleSheet(QStringLiteral("QLabel{ background-color:white; }"));
    m_tip->hide();
}

void LeftWindowWidget::setSelectedRow(int row)
{
    // A number that is not a window keeps the present selection. No signal is emitted, so a caller
    // that reacts to rowSelected can call this without a loop.
    if (!timeline::isWindow(row))
        return;
    m_selectedRow = row - 1;
    update();
}

void LeftWindowWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor separator(199, 202, 202);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(separator);
    painter.drawLine(QPoint(width(), -1), rect().bottomRight());
    QFont font = painter.font();
    font.setFamily(QString::fromUtf8("微软雅黑"));
    font.setPixelSize(12);
    painter.setFont(font);
    const QString window = tr("window");
    for (int i = 0; i < timeline::kWindowCount; ++i) {
        painter.setPen(QColor(51, 51, 51));
        painter.drawText(5, int(m_rowHeight * 0.7 + i * m_rowHeight - 1),
                         window + QString::number(i + 1));
        painter.setPen(separator);
        // With rows of 31 pixels the first line lies at y 30 and the second at 61, the last pixel
        // of each row.
        const int y = int((i + 1) * m_rowHeight) - 1;
        painter.drawLine(0, y, width(), y);
    }
    if (m_selectedRow >= 0) {
        painter.setPen(QColor(7, 130, 236));
        painter.setBrush(Qt::NoBrush);
        // Two pixels less than the row keep the outline off the separator: row 0 is framed from y
        // 0 to 29, above the line at 30.
        painter.drawRect(QRect(0, int(m_selectedRow * m_rowHeight), width(),
                               int(m_rowHeight) - 2));
    }
}

void LeftWindowWidget::mousePressEvent(QMouseEvent *event)
{
    const int row = timeline::rowAt(event->localPos().y(), height());
    if (row < 0 || row >= timeline::kWindowCount)
        return;
    m_selectedRow = row;
    emit rowSelected(row + 1);
    update();
}

// Mouse tracking is not turned on here, so by default moves arrive only while a button is held;
// releasing it hides the tip.
void LeftWindowWidget::mouseMoveEvent(QMouseEvent *event)
{
    const int row = timeline::rowAt(event->localPos().y(), height());
    if (row < 0 || row >= timeline::kWindowCount)
        return;
    int deviceId = 0;
    int channel = 0;
    // Calling an empty std::function would throw, so without a source both numbers stay 0.
    if (channelSource())
        channelSource()(row + 1, &deviceId, &channel);
    ChannelInfo info;
    QString name;
    if (CDevManager::instance()->getChannelName(deviceId, channel, kVideoChannel, &info))
        name = info.name;
    m_tip->setText(name.isEmpty() ? tr("channel not exists!") : name);
    // The label takes the size of its new text before it is placed 12 pixels right of the pointer.
    m_tip->adjustSize();
    m_tip->move(mapToGlobal(QPoint(event->pos().x() + 12, event->pos().y())));
    m_tip->show();
}

void LeftWindowWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_tip->hide();
}

void LeftWindowWidget::leaveEvent(QEvent *event)
{
    m_tip->hide();
    QWidget::leaveEvent(event);
}
