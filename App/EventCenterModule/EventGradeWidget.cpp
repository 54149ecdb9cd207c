/*
 * Draws an event's level, row number and mark flag in one table cell, and takes the mark off when
 * the flag area is clicked. The setters fill separate values and ask for a repaint, and
 * resizeEvent works out the flag rectangle that both painting and clicking use. A click is written
 * to the event store first and shown after the store accepts it.
 */
#include "EventGradeWidget.h"

#include "Database/SqlEventDatabase.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {
const QString kFlagPicture = QStringLiteral(":/common/gflag");
} // namespace

EventGradeWidget::EventGradeWidget(QWidget *parent)
    : QWidget(parent)
{
}

// Levels outside 2 to 4, including the initial 0, read as "notice"; levelColor groups them the
// same way.
QString EventGradeWidget::levelName(int level)
{
    switch (level) {
    case 4:
        return tr("alarm");
    case 3:
        return tr("important");
    case 2:
        return tr("normal");
    default:
        return tr("notice");
    }
}

QColor EventGradeWidget::levelColor(int level)
{
    switch (level) {
    case 4:
        return QColor(QStringLiteral("#FE0000"));
    case 3:
        return QColor(QStringLiteral("#FF6E00"));
    case 2:
        return QColor(QStringLiteral("#FAAC0C"));
    default:
        return QColor(QStringLiteral("#34B133"));
    }
}

QString EventGradeWidget::levelText() const
{
    return levelName(m_level) + QLatin1Char('#') + QString::number(m_number);
}

// Takes the mark from the event but not its level: m_level and m_number change through their own
// setters.
void EventGradeWidget::setEvent(const EventDBInfo *event)
{
    if (!event)
        return;
    m_event = *event;
    m_flagShown = m_event.marked > 0;
    update();
}

// Changes the drawn flag alone; the mark in the row's event copy stays as it was.
void EventGradeWidget::setMarked(bool marked)
{
    m_flagShown = marked;
    update();
}

void EventGradeWidget::setLevel(int level)
{
    m_level = level;
    update();
}

void EventGradeWidget::setNumber(int number)
{
    m_number = number;
    update();
}

void EventGradeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = levelColor(m_level);
    const int w = width();
    const int h = height();
    painter.save();
    painter.setPen(color);
    painter.setBrush(color);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // QRect includes both corner points, so the dot is 16 by 16: x from 5 to 20 and, at a height
    // of 40, y from 12 to 27.
    painter.drawEllipse(QRect(QPoint(5, h / 2 - 8), QPoint(20, h / 2 + 7)));
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (m_flagShown)
        painter.drawPixmap(m_flagRect, QPixmap(kFlagPicture));
    const QString text = levelText();
    const QFontMetrics metrics = painter.fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text);
    painter.drawText(QRect(w / 2 - textWidth / 2, h / 2 - 8, textWidth, metrics.height()),
                     Qt::AlignCenter, text);
    painter.restore();
}

void EventGradeWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QPixmap flag(kFlagPicture);
    const int w = width();
    const int h = height();
    // With a width of 100 and a flag 16 wide, the flag covers x from 78 to 93.
    m_flagRect = QRect(w - 1 - flag.width() - 5, h / 2 - flag.height() / 2, flag.width(),
                       flag.height());
}

void EventGradeWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

// The place of the release decides; the left press may have begun elsewhere in the cell.
void EventGradeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (!m_pressed)
        return;
    m_pressed = false;
    // The flag area answers whether or not the flag is drawn.
    if (!m_flagRect.contains(event->pos()))
        return;
    // The change is made on a copy, so a refusal by the store leaves m_event as it was.
    EventDBInfo unmarked = m_event;
    unmarked.marked = 0;
    // The mark stays on screen when the store keeps it.
    if (!SqlEventDatabase::instance()->modifyEvent(unmarked, false))
        return;
    m_event.marked = 0;
    m_flagShown = false;
    update();
}
