/*
 * Lets the user pick a date and time in a frameless pop-up and reports the choice by a signal. A
 * click on a day or a turn of the month page stores a picked date; Ok joins it with the time
 * field, emits clicked() and closes. Cancel and moving the cursor out close without emitting.
 * Closing only hides the widget, so one instance can be preset, placed and shown again, with
 * m_datePicked cleared between uses.
 */
#include "HCalendarWidget.h"

#include "lumora/Clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCursor>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char *const kCalendarStyle =
    "QMenu { font-size:12px; width: 72px;background-color: #449aea; }"
    "QToolButton { icon-size: 24px,24px; background-color: #449aea;width: 72px; height: 30px; }"
    "QAbstractItemView { selection-background-color: rgb(255, 174, 0); }"
    "QToolButton::menu-arrow {}QToolButton::menu-button {}"
    "QToolButton::menu-indicator { width: 50px; }"
    "QToolButton::menu-indicator:pressed,QToolButton::menu-indicator:open"
    "{ top: 10px; left: 10px; }"
    "QListView { background-color: #ffffff; }"
    "QSpinBox{ background-color: #449aea; width: 50px; }"
    "QSpinBox::up-button { subcontrol-origin: border;subcontrol-position: top right; "
    "width: 20px;}"
    "QSpinBox::down-button {subcontrol-origin: border;subcontrol-position: bottom right; "
    "width: 20px;}";
// The month arrows are the program's pictures; the lighter one shows under the cursor.
void setMonthArrow(QCalendarWidget *calendar, const char *button, const QString &normal,
                   const QString &hover)
{
    // The arrows are found by the object names Qt gives them inside QCalendarWidget. Should a name
    // not be found, the calendar keeps its own arrow.
    auto *arrow = calendar->findChild<QToolButton *>(QLatin1String(button));
    if (!arrow)
        return;
    QIcon icon;
    icon.addFile(normal, QSize(), QIcon::Normal);
    icon.addFile(hover, QSize(), QIcon::Active);
    arrow->setIcon(icon);
}

const char *const kButtonStyle = "QPushButton{ color:gray; border:1px solid gray; }"
                                 "QPushButton::hover{ color:#343434; border:1px solid #343434; }";
} // namespace

HCalendarWidget::HCalendarWidget(QWidget *parent)
    : QWidget(parent)
    , m_calendar(new QCalendarWidget(this))
    , m_timeEdit(new QTimeEdit(QTime(12, 0, 0), this))
    , m_ok(new QPushButton(tr("Ok"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setFixedSize(288, 220);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // With a translucent background, only what paintEvent() fills is opaque, so that fill must
    // stay.
    setAttribute(Qt::WA_TranslucentBackground);
    // Blocks input to the program's other windows while the picker is shown.
    setWindowModality(Qt::ApplicationModal);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendar);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(2, 1, 2, 1);
    row->addWidget(m_timeEdit);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    layout->addLayout(row);

    m_calendar->setSelectionMode(QCalendarWidget::SingleSelection);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(true);
    m_calendar->setStyleSheet(QLatin1String(kCalendarStyle));
    setMonthArrow(m_calendar, "qt_calendar_prevmonth", QStringLiteral(":/calendar/prevmonth"),
                  QStringLiteral(":/calendar/prevmonth_hover"));
    setMonthArrow(m_calendar, "qt_calendar_nextmonth", QStringLiteral(":/calendar/nextmonth"),
                  QStringLiteral(":/calendar/nextmonth_hover"));
    m_timeEdit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    m_ok->setObjectName(QStringLiteral("ok"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    for (QPushButton *button : {m_ok, m_cancel}) {
        button->setFixedWidth(80);
        button->setStyleSheet(QLatin1String(kButtonStyle));
    }

    connect(m_calendar, &QCalendarWidget::clicked, this, &HCalendarWidget::clickedCalendar);
    connect(m_ok, &QPushButton::clicked, this, &HCalendarWidget::onSlotClickedOk);
    connect(m_cancel, &QPushButton::clicked, this, &HCalendarWidget::endUse);
    // Turning the page counts as a pick too, so Ok after merely changing the month returns a date
    // in that month. Between this and a click on a day, the latest one wins.
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this,
            &HCalendarWidget::onPageChanged);
}

void HCalendarWidget::onPageChanged(int year, int month)
{
    // setDateTime() may turn the page itself; that must not replace the preset by a date derived
    // from today.
    if (m_presetting)
        return;
    // Today's day of the month, or the month's last day where the month is shorter.
    const int today = lumora::clock().localNow().date().day();
    // On the 31st, turning to a 30-day month picks the 30th, and to February 2023 the 28th.
    // Without the cap QDate would be invalid.
    const int last = QDate(year, month, 1).daysInMonth();
    m_pickedDate = QDate(year, month, qMin(today, last));
    m_datePicked = true;
}

void HCalendarWidget::clickedCalendar(QDate date)
{
    m_pickedDate = date;
    m_datePicked = true;
    m_time = m_timeEdit->time();
}

void HCalendarWidget::onSlotClickedOk()
{
    // Read again here, so a time edited after the day was clicked still counts.
    m_time = m_timeEdit->time();
    // With no pick since the last use, the calendar's selected date stands, which is the preset's
    // date after setDateTime().
    const QDate date = m_datePicked ? m_pickedDate : m_calendar->selectedDate();
    // Emitted before endUse(), so slots connected directly run while the picker is still visible.
    emit clicked(QDateTime(date, m_time));
    endUse();
}

void HCalendarWidget::endUse()
{
    hide();
    // A pick left standing would override the date preset for the next opening.
    m_datePicked = false;
}

void HCalendarWidget::setDateTime(const QDateTime &dateTime)
{
    m_timeEdit->setTime(dateTime.time());
    // The page change signal arrives during setSelectedDate(), so the flag has to enclose exactly
    // that call.
    m_presetting = true;
    m_calendar->setSelectedDate(dateTime.date());
    m_presetting = false;
}

void HCalendarWidget::popupAt(const QPoint &p)
{
    // At the fixed width of 288, p.x() = 500 puts the left edge at 192 and the last pixel column
    // at 479.
    move(p.x() - width() - 20, p.y());
}

void HCalendarWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // The month menu opens from the month button; moving onto it is no leaving.
    const QWidget *under = QApplication::widgetAt(QCursor::pos());
    // The ancestor test limits the exception to this picker's own month button, as another
    // calendar's button has the same object name.
    if (under && under->objectName() == QLatin1String("qt_calendar_monthbutton")
        && m_calendar->isAncestorOf(under))
        return;
    // Leaving works like Cancel: the picker hides and nothing is emitted.
    endUse();
}

void HCalendarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(QStringLiteral("#c8c9cd")), 1));
    // A one-pixel outline covers one pixel more than the rectangle's width and height, so ending
    // at width() - 2 puts the right and bottom lines on the last visible column and row.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, height() - 2)));
}
