/*
 * Draws one day as a strip of cells and lets the left mouse button edit it. A press toggles a cell
 * and stores its new state as the mode, moves paint that mode over cells to the right, and the
 * release emits the signal on which the owner copies the states. An edit is written into m_states
 * first and undone if the run limit is then exceeded. The cell width set in resizeEvent() is
 * shared by hit testing and painting, so both agree on where a cell lies.
 */
#include "DisarmSetBarBack.h"

#include "Widgets/NMessageBox.h"

#include <QFontMetrics>
#include <algorithm>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kBandColour(213, 233, 245);
const QColor kArmedColour(0, 255, 0);
const QColor kLineColour(157, 170, 181);
}

DisarmSetBarBack::DisarmSetBarBack(QWidget *parent)
    : QWidget(parent)
{
    for (int &state : m_states)
        state = 1;
}

void DisarmSetBarBack::getStates(int out[kCells]) const
{
    std::copy(m_states, m_states + kCells, out);
}

void DisarmSetBarBack::setStates(const int in[kCells])
{
    std::copy(in, in + kCells, m_states);
    update();
}

bool DisarmSetBarBack::exceedsRunLimit(const int states[kCells])
{
    int runs = 0;
    bool inRun = false;
    for (int i = 0; i < kCells; ++i) {
        const bool armed = states[i] == 1;
        // A run is counted at its first armed cell only, so the states 1, 1, 0, 1 make two runs.
        if (armed && !inRun && ++runs > WeekSchedule::kMaxRuns)
            return true;
        inRun = armed;
    }
    return false;
}

int DisarmSetBarBack::cellAt(int x) const
{
    if (m_cellWidth <= 0 || x < 0)
        return -1;
    // With cells 5 pixels wide, x = 479 is cell 95, while x = 480 gives 96 and is rejected.
    const int cell = x / m_cellWidth;
    return cell < kCells ? cell : -1;
}

void DisarmSetBarBack::showThresholdMessage()
{
    NMessageBox::showMessage(tr("It has reached the threshold!"), NMessageBox::Ok, QString());
}

void DisarmSetBarBack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The division drops the remainder: a width of 500 gives 5-pixel cells and a final width of
    // 482. Below 96 pixels the cell width is 0, which cellAt() and paintEvent() both have to allow
    // for.
    m_cellWidth = width() / kCells;
    // The area keeps whole cells plus the closing tick; the second resize is a no-op.
    resize(kCells * m_cellWidth + 2, height());
}

void DisarmSetBarBack::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int cell = cellAt(event->pos().x());
    if (cell < 0)
        return;
    m_pressed = true;
    m_pressIndex = cell;
    const int previous = m_states[cell];
    m_states[cell] = previous == 1 ? 0 : 1;
    m_mode = m_states[cell];
    if (exceedsRunLimit(m_states)) {
        // The drag ends with the refusal, so the box is not opened again for each cell.
        m_pressed = false;
        // The old state is put back before the message opens, so the refused edit is never left in
        // the array.
        m_states[cell] = previous;
        showThresholdMessage();
    }
    update();
}

void DisarmSetBarBack::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    const QPoint point = event->pos();
    if (point.x() < 0 || point.x() > width() || point.y() < 0 || point.y() > height()) {
        // Leaving the bar stops the painting, and coming back does not resume it without a new
        // press.
        m_pressed = false;
        return;
    }
    if (m_pressed) {
        const int cell = cellAt(point.x());
        if (cell < 0)
            return;
        if (cell == m_lastIndex)
            return;
        // Starting beside the pressed cell on each move also fills cells that a fast pointer
        // jumped over. After a press on cell 10, a pointer in cell 14 fills 11 to 13.
        for (int i = m_pressIndex + 1; i < cell; ++i) {
            m_states[i] = m_mode;
            // While clearing, the cell to the left is already clear, so no run can be split; the
            // limit is tested only when arming.
            if (m_mode == 1 && exceedsRunLimit(m_states)) {
                m_states[i] = 0;
                m_pressed = false;
                showThresholdMessage();
                // Reporting here lets the owner copy the states at once, without waiting for the
                // button to be released.
                emit signalMouseRealse();
                break;
            }
        }
        m_lastIndex = cell;
    }
    update();
}

void DisarmSetBarBack::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    emit signalMouseRealse();
}

void DisarmSetBarBack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int c = m_cellWidth;
    const int third = h / 3;
    const int bandTop = third + 5;
    painter.fillRect(QRect(0, bandTop, w, h - bandTop), kBandColour);
    for (int i = 0; i < kCells; ++i) {
        if (m_states[i] == 1 && c > 0)
            painter.fillRect(QRect(i * c, bandTop, c, h - bandTop), kArmedColour);
    }
    painter.setPen(QPen(kLineColour, 1));
    painter.drawLine(1, h - 1, w - 1, h - 1);
    for (int i = 0; i < kCells; ++i) {
        // Every fourth line marks a full hour and starts 3 pixels higher than the quarter lines.
        const int top = i % 4 == 0 ? third + 2 : third + 5;
        painter.drawLine(i * c, top, i * c, h);
    }
    painter.drawLine(kCells * c - 1, third + 2, kCells * c - 1, h);
    const QFontMetrics metrics(font());
    // Labels stand centred over the inner hour lines, from cell 4 as "1" to cell 92 as "23"; the
    // two ends of the day have none.
    for (int i = 4; i < kCells; i += 4) {
        const QString number = QString::number(i / 4);
        painter.drawText(i * c - metrics.horizontalAdvance(number) / 2, 12, number);
    }
}
