/*
 * Runs on two timers: one takes the time each second, repaints, and refreshes the markers during a
 * boundary minute; the other shifts the tick marks. The texts and the slot keys take their time
 * from clockTime, so they agree with each other between two clock ticks. A marker's request passes
 * through onSlotExpendTimeAlarmFunc, which adds the key of its slot and sends it on. A marker's
 * index in m_markers decides its slot: the first stays at the top, the others move with the ticks
 * during painting.
 */
#include "VerifyTimelineWidget.h"

#include "FaceMatchTypes.h"
#include "VerifyAlarmLabelWidget.h"

#include "Widgets/TickTimer.h"

#include "lumora/Clock.h"

#include <QPainter>

namespace {

const char kBackground[] = "#fdfdfd";
const char kLineColour[] = "#dce4eb";
const char kTextColour[] = "#343434";
const char kDotColour[] = "#5a9dd4";
// Tick i moves the marker at index i + 1, so this has to stay one less than kMarkers.
constexpr int kTicks = 7;
// Right-aligned at the tick; a wider font may reach left of the rectangle.
constexpr int kTextFlags = Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip;

} // namespace

VerifyTimelineWidget::VerifyTimelineWidget(QWidget *page)
    : QWidget(page), m_clockTimer(new TickTimer(this)), m_moveTimer(new TickTimer(this))
{
    for (int i = 0; i < kMarkers; ++i) {
        auto *marker = new VerifyAlarmLabelWidget(this, i == 0);
        marker->setVisible(i == 0);
        // Queued, so a request emitted inside updateCounts is handled only after
        // onSlotAlarmCountUpdate has finished with its markers.
        connect(marker, &VerifyAlarmLabelWidget::signalClickedTimeAlarm, this,
                &VerifyTimelineWidget::onSlotExpendTimeAlarmFunc, Qt::QueuedConnection);
        m_markers.append(marker);
    }
    // Checked buttons make the first marker live in onSlotAlarmCountUpdate, so both lists follow
    // the filling slot from the start.
    m_markers.first()->setTypeChecked(facematch::kBothTypes, true);
    m_clockTimer->setInterval(kClockIntervalMs);
    m_moveTimer->setInterval(kMoveIntervalMs);
    connect(m_clockTimer, &TickTimer::timeout, this, &VerifyTimelineWidget::onSlotClockTimerFunc,
            Qt::DirectConnection);
    connect(m_moveTimer, &TickTimer::timeout, this,
            &VerifyTimelineWidget::onSlotMoveTimelineTimerFunc, Qt::DirectConnection);
    m_clockTimer->start();
    m_moveTimer->start();
}

int VerifyTimelineWidget::step() const
{
    // Seven ticks have six gaps: a height of 506 gives (506 - 86) / 6 = 70.
    return (height() - 86) / 6;
}

void VerifyTimelineWidget::stopTimers()
{
    if (m_clockTimer->isActive())
        m_clockTimer->stop();
    if (m_moveTimer->isActive())
        m_moveTimer->stop();
}

QDateTime VerifyTimelineWidget::clockTime() const
{
    return m_now.isValid() ? m_now : lumora::clock().localNow();
}

QString VerifyTimelineWidget::tickText(const QDateTime &now, int index)
{
    // The subtraction works on date and time together and so crosses midnight: 00:05 with index 1
    // becomes 23:55, shown as 23:50.
    const QTime at = now.addSecs(-qint64(index) * facematch::kSlotSeconds).time();
    return QString::asprintf("%d:%02d", at.hour(), at.minute() / 10 * 10);
}

void VerifyTimelineWidget::onSlotClockTimerFunc()
{
    // Set first, because the marker update below reads it through clockTime.
    m_now = lumora::clock().localNow();
    // Every tick of a boundary minute re-keys the markers and reloads the live lists.
    if (m_now.time().minute() % 10 == 0)
        onSlotAlarmCountUpdate(0, true);
    update();
}

void VerifyTimelineWidget::onSlotMoveTimelineTimerFunc()
{
    ++m_offset;
    // With a step of 70 the offset runs from 30 to 70 and then jumps back to 30. With a step of 30
    // or less it goes back each time and the ticks stand still.
    if (m_offset > step())
        m_offset = kFirstOffset;
    update();
}

void VerifyTimelineWidget::onSlotAlarmCountUpdate(int alarmtype, bool all)
{
    const QDateTime now = clockTime();
    VerifyAlarmLabelWidget *current = m_markers.first();
    current->updateCounts(facematch::markerSlotKey(0, now), alarmtype, all,
                          current->hasCheckedButton());
    if (!all)
        return;
    // Earlier slots are passed as not live: their counts are renewed, but no list is requested for
    // them.
    for (int k = 1; k < kMarkers; ++k)
        m_markers.at(k)->updateCounts(facematch::markerSlotKey(k, now), alarmtype, all, false);
}

void VerifyTimelineWidget::onSlotExpendTimeAlarmFunc(int clicked, int type, bool checked)
{
    auto *from = qobject_cast<VerifyAlarmLabelWidget *>(sender());
    const int index = m_markers.indexOf(from);
    // A whole-list request unchecks this type on the other markers, so one slot at most is open
    // per type. The other type is left alone, and the two lists may show different slots.
    if (clicked == 1) {
        for (VerifyAlarmLabelWidget *marker : qAsConst(m_markers)) {
            if (marker != from)
                marker->setTypeChecked(type, false);
        }
    }
    const QDateTime now = clockTime();
    // The index is -1 when the sender is no marker; the clock time then serves as the key.
    const QDateTime key = index < 0 ? now : facematch::markerSlotKey(index, now);
    emit signalExpendTimeAlarm(clicked, key, type, checked);
}

void VerifyTimelineWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    VerifyAlarmLabelWidget *current = m_markers.first();
    current->move(width() / 2 + 18, 0);
    // Marker 1 can stand at y = 30 - 15 = 15 and overlap this one, which covers 0 to 30, so this
    // one is kept on top.
    current->raise();
}

void VerifyTimelineWidget::paintEvent(QPaintEvent *)
{
    const int c = width() / 2;
    const int gap = step();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(QLatin1String(kBackground)));
    painter.setPen(QPen(QColor(QLatin1String(kLineColour)), 6));
    painter.drawLine(c, 0, c, height());

    const int fh = painter.fontMetrics().height();
    const QColor line{QLatin1String(kLineColour)};
    const QColor text{QLatin1String(kTextColour)};
    // Leaves the text pen set, which the drawText after each call relies on.
    const auto tick = [&](int y) {
        painter.setPen(QPen(line, 1));
        painter.setBrush(line);
        painter.drawEllipse(QPoint(c - 32, y), 2, 2);
        painter.drawLine(c - 32, y, c, y);
        painter.setPen(text);
    };
    const QDateTime now = clockTime();
    const int y0 = m_markers.first()->height() / 2;
    tick(y0);
    painter.drawText(QRect(c - 92, y0 - fh / 2, 47, fh), kTextFlags,
                     now.toString(QStringLiteral("hh:mm:ss")));
    for (int i = 0; i < kTicks; ++i) {
        const int y = m_offset + i * gap;
        const int minute =
            now.addSecs(-qint64(i) * facematch::kSlotSeconds).time().minute() / 10 * 10;
        tick(y);
        painter.drawText(QRect(c - 80, y - fh / 2, 47, fh), kTextFlags,
                         tickText(now, i));
        const QColor dot{QLatin1String(kDotColour)};
        painter.setPen(dot);
        painter.setBrush(dot);
        // The minute is already rounded down to ten: 12:37 gives 30 and the large dot, the tick
        // before it at 12:27 gives 20 and the small one.
        const int radius = minute == 0 || minute == 30 ? 10 : 6;
        painter.drawEllipse(QPoint(c, y), radius, radius);
        // 15 is half the marker's height, which puts its point level with the tick.
        m_markers.at(i + 1)->move(c + 18, y - 15);
    }
}
