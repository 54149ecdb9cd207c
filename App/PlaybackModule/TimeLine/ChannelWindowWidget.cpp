#include "ChannelWindowWidget.h"

#include "TimeLine/TimeLineGeometry.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include "EngineRecords.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

const QColor kSeparatorColour(199, 202, 202);
const QColor kSelectionColour(QStringLiteral("#0782ec"));
const QColor kPlayLineColour(QStringLiteral("#ff5555"));
const QColor kMarkColour(QStringLiteral("#BC1717"));
const QColor kCutStartColour(QStringLiteral("#00ff00"));
const QColor kCutStopColour(QStringLiteral("#ff0000"));
// Releases closer together than this are one gesture, not a pick.
constexpr int kReleaseIntervalMs = 600;

QCursor scissors(const QString &picture)
{
    const QPixmap pixmap(picture);
    return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}

} // namespace

ChannelWindowWidget::ChannelWindowWidget(QWidget *parent)
    : QWidget(parent)
    , m_releaseTimer(new TickTimer(this))
    , m_timeTip(new QLabel(this))
    , m_openScissors(scissors(QStringLiteral(":/common/cut-open")))
    , m_pressedScissors(scissors(QStringLiteral(":/common/cut-down")))
    , m_markMenu(new QMenu(this))
{
    setFixedHeight(timeline::kRowsHeight);
    setContentsMargins(0, 0, 0, 0);
    setCursor(Qt::ArrowCursor);

    m_releaseTimer->setSingleShot(true);
    m_releaseTimer->setInterval(kReleaseIntervalMs);
    connect(m_releaseTimer, &TickTimer::timeout, this, [this] { m_releaseElapsed = true; });

    const QFontMetrics metrics(font());
    // Eight average characters, but never narrower than a time: digits run wider.
    const int tipWidth = std::max(8 * metrics.averageCharWidth(),
                                  metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 2);
    m_timeTip->setFixedSize(tipWidth, metrics.height());
    m_timeTip->setAttribute(Qt::WA_TranslucentBackground);
    m_timeTip->setStyleSheet(QStringLiteral("QLabel{ background:transparent; }"));
    m_timeTip->hide();

    m_markMenu->setStyleSheet(QString::fromUtf8("QMenu{ font-family:\"微软雅黑\"; font-size:12px; "
                                                "color:#434343; }"));
    m_markMenu->addAction(tr("Add mark"), this, &ChannelWindowWidget::onSlotMenuNewFlag);
    m_markMenu->addSeparator();
    m_markMenu->addAction(tr("Delete mark"), this, &ChannelWindowWidget::onSlotMenuDeleteFlag);

    connect(this, &ChannelWindowWidget::signalEnableCutTimeLine, this,
            &ChannelWindowWidget::onSlotEnableCutTimeLine);
}

void ChannelWindowWidget::setDivisionCount(int count)
{
    m_divisionCount = count;
    update();
}

double ChannelWindowWidget::timeToX(const QDateTime &time) const
{
    return timeline::timeToX(time, width());
}

QDateTime ChannelWindowWidget::xToTime(const QPointF &pos) const
{
    return timeline::dateTimeAtX(pos.x(), width());
}

bool ChannelWindowWidget::visibleColumns(int *left, int *right) const
{
    const QWidget *viewport = parentWidget();
    if (!viewport)
        return false;
    *left = -x();
    *right = -x() + viewport->width();
    return true;
}

QImage ChannelWindowWidget::renderPart(const QRect &area)
{
    QImage image(area.size(), QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    const QRect inside = area.intersected(rect());
    if (!inside.isEmpty())
        render(&image, inside.topLeft() - area.topLeft(), QRegion(inside));
    return image;
}

bool ChannelWindowWidget::hitTest(const QRectF &rect)
{
    int left = 0;
    int right = 0;
    if (rect.width() > width() || rect.height() > height() || !visibleColumns(&left, &right)) {
        qDebug() << "time line: no hit test of" << rect;
        return false;
    }
    // The scan runs over the visible columns only, as a grab of the view would hold them.
    const int imageWidth = right - left;
    const int imageHeight = height();
    QRectF area = rect;
    if (area.y() < 0)
        area.moveTop(0);
    area.moveLeft(area.x() - left);
    area.setWidth(int(area.width()));
    area.setHeight(int(area.height()));
    const int firstColumn = std::max(0, int(area.x()));
    const int firstLine = std::max(0, int(area.y()));
    int lastColumn = firstColumn;
    while (lastColumn < imageWidth && area.x() + area.width() > lastColumn)
        ++lastColumn;
    int lastLine = firstLine;
    while (lastLine < imageHeight && area.y() + area.height() > lastLine)
        ++lastLine;
    if (lastColumn <= firstColumn || lastLine <= firstLine)
        return false;
    const QRect part(left + firstColumn, firstLine, lastColumn - firstColumn,
                     lastLine - firstLine);
    const QImage image = renderPart(part);
    if (image.isNull())
        return false;
    area.translate(-firstColumn, -firstLine);
    return timeline::containsColour(image, area, timeline::kRecordColour);
}

bool ChannelWindowWidget::hasRecord(int row, const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !timeline::isWindow(row))
        return false;
    if (!to.isValid())
        return hasRecordFrom(row, from);
    const double x1 = timeToX(from);
    const double x2 = timeToX(to);
    const double width = from == to ? 3.0 : x2 - x1 + 1;
    return hitTest(QRectF(x1 - 1, (row - 1) * timeline::kRowHeight, width,
                          timeline::kRowHeight));
}

bool ChannelWindowWidget::hasRecordFrom(int row, const QDateTime &t)
{
    if (row <= 0)
        row = m_selectedRow + 1;
    if (!timeline::isWindow(row) || !t.isValid())
        return false;
    const QList<TimelineSegment> list = sortedRecords(row);
    if (list.isEmpty())
        return false;
    const QDate first = list.first().start.date();
    if (first > t.date())
        return true;
    if (first < t.date())
        return false;
    if (t.time() >= QTime(23, 59, 59))
        return false;
    return std::any_of(list.begin(), list.end(), [&t](const TimelineSegment &segment) {
        return segment.start >= t || segment.stop >= t;
    });
}

QList<TimelineSegment> ChannelWindowWidget::sortedRecords(int window)
{
    auto found = m_records.find(window);
    if (found == m_records.end())
        return {};
    std::stable_sort(found->begin(), found->end(), stopsBefore);
    return *found;
}

bool ChannelWindowWidget::holdsSegments() const
{
    return std::any_of(m_records.begin(), m_records.end(),
                       [](const QList<TimelineSegment> &list) { return !list.isEmpty(); });
}

void ChannelWindowWidget::setRecords(int row, const QList<RecordAttribute *> &list)
{
    resetSearchLogInfo(row);
    if (!timeline::isWindow(row))
        return;
    QList<TimelineSegment> &segments = m_records[row];
    for (const RecordAttribute *record : list) {
        if (!record)
            continue;
        TimelineSegment segment;
        segment.window = row;
        segment.start = QDateTime::fromSecsSinceEpoch(record->startTime);
        segment.stop = QDateTime::fromSecsSinceEpoch(record->stopTime);
        segments.append(segment);
    }
    std::stable_sort(segments.begin(), segments.end(), stopsBefore);
    update();
}

void ChannelWindowWidget::resetSearchLogInfo(int row)
{
    if (row <= 0) {
        m_records.clear();
        m_marks.clear();
    } else {
        auto found = m_records.find(row);
        if (found != m_records.end())
            found->clear();
    }
    m_playPosition = QPointF(0, 0);
    parkCutLines();
    update();
}

void ChannelWindowWidget::parkCutLines()
{
    m_cutStart = QPointF(-5, 0);
    m_cutStop = QPointF(-1, 0);
}

void ChannelWindowWidget::setSelectedRow(int row)
{
    if (!timeline::isWindow(row))
        return;
    m_selectedRow = row - 1;
    update();
}

void ChannelWindowWidget::onSlotGetTimeSelected(QDateTime &tm)
{
    const QPointF point = m_cutMode ? m_lastRelease : m_lastDoubleClick;
    const int window = timeline::rowAt(point.y(), height()) + 1;
    const QDateTime picked = xToTime(point);
    const QList<TimelineSegment> list = sortedRecords(window);
    if (!list.isEmpty() && list.last().start.time() < picked.time())
        return;
    tm = picked;
}

void ChannelWindowWidget::onSlotGetTheFirstRecordTime(QDateTime &tm, int row)
{
    if (!timeline::isWindow(row))
        return;
    // Only the row's band is read, so only the band is drawn, however wide the zoom.
    const int top = int((row - 1) * timeline::kRowHeight);
    const int bottom = int(row * timeline::kRowHeight);
    const QImage band = renderPart(QRect(0, top, width(), bottom - top));
    int x = band.isNull()
                ? -1
                : timeline::firstColumnOfColour(band, 0, bottom - top, timeline::kRecordColour);
    if (x < 0)
        x = 0;
    const double p = timeline::pixelsPerSecond(width());
    const double secs = p > 0 ? x / p : 0.0;
    const QTime time(int(secs / 3600), int(std::fmod(secs, 3600) / 60), int(std::fmod(secs, 60)));
    tm = QDateTime(timeline::today(), time.isValid() ? time : QTime(0, 0));
}

void ChannelWindowWidget::updatePlayTime(int row, const QDateTime &time)
{
    m_playRow = m_selectedRow + 1;
    m_playTime = time;
    if (m_allRowsPlayLine)
        m_playPosition = QPointF(timeToX(time), 0);
    else if (row == m_selectedRow + 1)
        m_playPosition = QPointF(timeToX(time), row * height() / double(timeline::kWindowCount));
    update();
}

void ChannelWindowWidget::setPlayLineVisible(bool on)
{
    m_playRow = on ? m_selectedRow + 1 : -1;
    update();
}

void ChannelWindowWidget::setPlayLineAllRows(bool on)
{
    m_allRowsPlayLine = on;
    update();
}

bool ChannelWindowWidget::playPositionOnRecord() const
{
    const QList<TimelineSegment> list = m_records.value(m_selectedRow + 1);
    if (list.isEmpty())
        return false;
    const QTime time = timeline::timeAtX(m_playPosition.x(), width());
    if (!time.isValid())
        return false;
    const QDateTime at(list.first().start.date(), time);
    return std::any_of(list.begin(), list.end(), [&at](const TimelineSegment &segment) {
        return segment.start <= at && at <= segment.stop;
    });
}

// Cut selection.

void ChannelWindowWidget::onSlotEnableCutTimeLine(bool bEnable)
{
    if (bEnable) {
        setCursor(m_openScissors);
        m_cutMode = true;
        m_cutLinesShown = true;
        m_cutStart = m_playPosition;
        m_cutStop = QPointF(int(m_cutStart.x()) + 25, int(m_cutStart.y()));
        m_cutStartTime = xToTime(m_cutStart).time();
        m_cutStopTime = xToTime(m_cutStop).time();
        m_playPosition = QPointF(0, 0);
        m_draggedLine = StopLine;
        update();
        return;
    }
    setCursor(Qt::ArrowCursor);
    m_cutMode = false;
    if (!m_cutLinesShown) {
        m_timeTip->hide();
        return;
    }
    m_cutLinesShown = false;
    m_timeTip->hide();
    if (m_selectedRow < 0)
        m_selectedRow = 0;
    const QRectF range(m_cutStart.x(), m_selectedRow * timeline::kRowHeight,
                       m_cutStop.x() - m_cutStart.x(), timeline::kRowHeight);
    if (hitTest(range))
        emit signalCutTimeLine(xToTime(m_cutStart), xToTime(m_cutStop));
    else
        NMessageBox::showMessage(tr("No records here!"), NMessageBox::Ok, QString(), 0);
    update();
}

void ChannelWindowWidget::setCutMode(bool on)
{
    setCursor(on ? m_openScissors : QCursor(Qt::ArrowCursor));
    m_cutMode = on;
    m_timeTip->setVisible(on);
    parkCutLines();
    update();
}

void ChannelWindowWidget::placeTip(const QPointF &at)
{
    int x = std::max(0, int(at.x()));
    const int y = std::max(0, int(at.y()));
    int left = 0;
    int right = width();
    visibleColumns(&left, &right);
    if (x + m_timeTip->width() > right)
        x -= m_timeTip->width();
    m_timeTip->move(x, y);
}

// Marks.

void ChannelWindowWidget::setMarkMode(bool on)
{
    m_markMode = on;
    m_markPoint = QPointF(-10, 0);
    m_draggedLine = StartLine;
    update();
}

void ChannelWindowWidget::onSlotMenuNewFlag()
{
    if (m_markPoint.x() < 0 || m_markPoint.y() < 0 || !m_markMode)
        return;
    const int row = timeline::rowAt(m_markPoint.y(), height()) + 1;
    const QDateTime time = xToTime(m_markPoint);
    if (m_selectedRow < 0)
        m_selectedRow = 0;
    if (hitTest(QRectF(m_markPoint.x() - 3, m_selectedRow * timeline::kRowHeight, 6,
                       timeline::kRowHeight)))
        emit signalSelectedMarkTime(row, time, true);
    else
        NMessageBox::showMessage(tr("No records here!"), NMessageBox::Ok, QString(), 0);
}

void ChannelWindowWidget::onSlotMenuDeleteFlag()
{
    if (m_markPoint.x() < 0 || m_markPoint.y() < 0 || !m_markMode)
        return;
    const int row = timeline::rowAt(m_markPoint.y(), height()) + 1;
    emit signalSelectedMarkTime(row, xToTime(m_markPoint), false);
}

void ChannelWindowWidget::onSlotWindMarkInfo(int row, QList<QDateTime> info)
{
    if (!timeline::isWindow(row))
        return;
    m_markPoint = QPointF(-10, 0);
    m_marks[row] = info;
    update();
}

// Painting.

void ChannelWindowWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(kSeparatorColour, 1));
    for (int k = 1; k <= timeline::kWindowCount; ++k) {
        const int y = int(k * timeline::kRowHeight) - 1;
        painter.drawLine(0, y, width(), y);
    }
    m_step = m_divisionCount > 0 ? double(width()) / m_divisionCount : 0.0;
    paintBars(painter, event->rect());
    if (holdsSegments())
        paintMarks(painter);
    if (m_cutMode && m_cutLinesShown)
        paintCutLines(painter);
    else if (!m_records.isEmpty())
        paintPlayLine(painter);
    if (m_selectedRow >= 0) {
        painter.setPen(QPen(kSelectionColour, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(-1, int(m_selectedRow * timeline::kRowHeight), width(),
                               int(timeline::kRowHeight) - 2));
    }
}

void ChannelWindowWidget::paintBars(QPainter &painter, const QRect &exposed)
{
    const QColor colour = QColor::fromRgb(timeline::kRecordColour);
    const double width = this->width();
    const double p = timeline::pixelsPerSecond(width);
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        if (!timeline::isWindow(it.key()))
            continue;
        const double top = timeline::barTop(it.key());
        for (const TimelineSegment &segment : it.value()) {
            if (!segment.start.isValid() || !segment.stop.isValid()
                || segment.stop < segment.start)
                continue;
            const double x1 = timeToX(segment.start);
            // A span into the next day runs to the right end.
            const double x2 = segment.stop.date() > segment.start.date()
                                  ? width + (segment.stop.time().minute() * 60
                                             + segment.stop.time().second())
                                                * p
                                  : timeToX(segment.stop);
            if (x2 <= x1 || x2 < exposed.left() || x1 > exposed.right() + 1)
                continue;
            painter.fillRect(QRectF(x1, top, x2 - x1, timeline::kBarHeight), colour);
        }
    }
}

void ChannelWindowWidget::paintMarks(QPainter &painter)
{
    const double h = height() / double(timeline::kWindowCount);
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it) {
        if (!timeline::isWindow(it.key()))
            continue;
        const int top = int((it.key() - 1) * h);
        for (const QDateTime &mark : it.value()) {
            if (!mark.isValid())
                continue;
            painter.fillRect(QRect(int(timeToX(mark)) - 1, top, 3, int(h - 2)), kMarkColour);
        }
    }
    const int row = timeline::rowAt(m_markPoint.y(), height());
    painter.fillRect(QRect(int(m_markPoint.x()) - 1, int(row * h), 3, int(h - 2)),
                     kSelectionColour);
}

void ChannelWindowWidget::paintCutLines(QPainter &painter)
{
    const bool dragging = m_pressed;
    auto line = [&](const QPointF &at, const QColor &colour, bool dragged) {
        QPen pen(colour, dragged && dragging ? 2 : 1, Qt::SolidLine, Qt::SquareCap,
                 Qt::BevelJoin);
        painter.setPen(pen);
        const int x = int(at.x());
        painter.drawLine(x, 0, x, height());
    };
    line(m_cutStart, kCutStartColour, m_draggedLine == StartLine);
    line(m_cutStop, kCutStopColour, m_draggedLine == StopLine);
}

void ChannelWindowWidget::paintPlayLine(QPainter &painter)
{
    painter.setPen(QPen(kPlayLineColour, 1));
    const int x = int(timeToX(m_playTime));
    if (m_allRowsPlayLine) {
        painter.drawLine(x, 0, x, height());
        return;
    }
    if (m_playRow < 0 || !playPositionOnRecord())
        return;
    const int top = int(m_selectedRow * timeline::kRowHeight);
    painter.drawLine(x, top, x, int((m_selectedRow + 1) * timeline::kRowHeight) - 2);
}

// The mouse.

bool ChannelWindowWidget::validCell(const QPointF &pos, int *row) const
{
    *row = timeline::rowAt(pos.y(), height());
    const int column = timeline::columnAt(pos.x(), width(), m_divisionCount);
    return *row >= 0 && *row < timeline::kWindowCount && column >= 0
           && column <= m_divisionCount;
}

void ChannelWindowWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->localPos();
    m_selectedRow = timeline::rowAt(pos.y(), height());
    m_pressed = true;
    m_selectedColumn = timeline::columnAt(pos.x(), width(), m_divisionCount);
    if (pos.x() >= m_cutStart.x() - 4 && pos.x() <= m_cutStart.x() + 4)
        m_draggedLine = StartLine;
    else if (pos.x() >= m_cutStop.x() - 4 && pos.x() <= m_cutStop.x() + 4)
        m_draggedLine = StopLine;
    int row = 0;
    if (!validCell(pos, &row))
        return;
    emit rowSelected(row + 1);
    emit columnSelected(m_selectedColumn);
    if (m_cutMode)
        setCursor(m_pressedScissors);
    update();
}

void ChannelWindowWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_allRowsPlayLine = false;
    const QPointF pos = event->localPos();
    m_selectedColumn = timeline::columnAt(pos.x(), width(), m_divisionCount);
    int row = 0;
    if (!validCell(pos, &row) || event->button() != Qt::LeftButton) {
        update();
        return;
    }
    m_pressed = false;
    if (m_selectedRow < 0)
        m_selectedRow = 0;
    if (hitTest(QRectF(pos.x() - 1, m_selectedRow * timeline::kRowHeight, 3,
                       timeline::kRowHeight)))
        emit timeSelected(xToTime(pos));
    m_cutStart = pos;
    m_playPosition = pos;
    m_lastDoubleClick = pos;
    m_cutStop = QPointF(int(pos.x()) + 50, int(pos.y()));
    if (m_cutMode) {
        m_cutStartTime = xToTime(m_cutStart).time();
        m_cutStopTime = xToTime(m_cutStop).time();
    }
    update();
}

void ChannelWindowWidget::mouseReleaseEvent(QMouseEvent *event)
{
    int row = 0;
    if (!validCell(event->localPos(), &row))
        return;
    if (event->button() == Qt::LeftButton)
        releaseLeft(event->localPos());
    else if (event->button() == Qt::RightButton)
        releaseRight(event->pos(), event->globalPos());
    update();
}

void ChannelWindowWidget::releaseLeft(const QPointF &pos)
{
    m_pressed = false;
    if (!m_cutMode)
        return;
    if (m_draggedLine == StopLine && pos.x() > m_cutStart.x()) {
        m_cutStop = pos;
        m_cutStopTime = xToTime(pos).time();
        m_timeTip->setText(m_cutStopTime.toString(QStringLiteral("hh:mm:ss")));
        placeTip(m_cutStop);
        if (!m_records.isEmpty()) {
            m_lastRelease = pos;
            if (m_releaseStarted && m_releaseElapsed) {
                if (m_selectedRow < 0)
                    m_selectedRow = 0;
                if (hitTest(QRectF(pos.x() - 1, m_selectedRow * timeline::kRowHeight, 3,
                                   timeline::kRowHeight))) {
                    m_cutLinesShown = true;
                    emit timeSelected(xToTime(pos));
                }
            }
            m_releaseStarted = true;
            m_releaseElapsed = false;
            m_releaseTimer->start();
        }
    }
    setCursor(m_openScissors);
}

void ChannelWindowWidget::releaseRight(const QPoint &pos, const QPoint &globalPos)
{
    if (m_cutMode) {
        m_cutLinesShown = false;
        m_timeTip->hide();
        return;
    }
    if (!m_markMode)
        return;
    if (hitTest(QRectF(pos.x() - 1, m_selectedRow * timeline::kRowHeight, 5,
                       timeline::kRowHeight)))
        m_markPoint = pos;
    m_markMenu->popup(globalPos);
}

void ChannelWindowWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->localPos();
    const QWidget *viewport = parentWidget();
    const double viewportY = pos.y() + y();
    if (pos.x() < 0 || pos.x() > width() - 1 || !m_pressed
        || (viewport && (viewportY < 0 || viewportY > viewport->height())))
        return;
    if (m_cutMode && pos.x() > m_cutStart.x()) {
        const QString text = xToTime(pos).time().toString(QStringLiteral("hh:mm:ss"));
        if (m_draggedLine == StartLine) {
            m_cutStart = pos;
            m_cutStartTime = xToTime(pos).time();
        } else {
            m_cutStop = pos;
            m_cutStopTime = xToTime(pos).time();
        }
        m_timeTip->setText(text);
        placeTip(pos);
        m_timeTip->show();
    }
    update();
}

void ChannelWindowWidget::resizeEvent(QResizeEvent *event)
{
    // The lines keep their times when the zoom changes the width.
    m_cutStart.setX(timeline::timeToX(m_cutStartTime, width()));
    m_cutStop.setX(timeline::timeToX(m_cutStopTime, width()));
    placeTip(m_cutStop);
    QWidget::resizeEvent(event);
}

void ChannelWindowWidget::enterEvent(QEvent *event)
{
    if (m_cutMode && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    QWidget::enterEvent(event);
}

void ChannelWindowWidget::leaveEvent(QEvent *event)
{
    if (m_cutMode) {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    QWidget::leaveEvent(event);
}
