/*
 * Translates between pairs of start and end times and a day pattern with one byte per quarter
 * hour, and between day check boxes and a week mask. A host presets the widgets through the
 * setters; onOkClicked then checks the times, builds both arrays, emits them and closes the
 * window. The "all day" and "all week" handlers fill their array directly, and onOkClicked
 * rebuilds an array from the widgets only when the matching box is off.
 */
#include "SelectTimeWidget.h"

#include "Widgets/WindowDragMover.h"

#include "Widgets/FrameSlices.h"
#include "Widgets/NMessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cstring>

namespace {

const char *const kCheckBoxStyle =
    "QCheckBox{spacing:4px;}"
    "QCheckBox::indicator{width:15px;height:15px;}"
    "QCheckBox::indicator:unchecked{image:url(:/common/checkbox);}"
    "QCheckBox::indicator:checked{image:url(:/common/checkbox_checked);}";

const unsigned char kArmed = WeekSchedule::kArmed;

// The cast matters where char is signed: 0xAF would read as -81 there and never equal 175.
bool armed(char byte)
{
    return static_cast<unsigned char>(byte) == kArmed;
}

QTimeEdit *timeEdit(QWidget *parent, const QTime &time)
{
    auto *edit = new QTimeEdit(time, parent);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

// Rounds down to the slot containing the time: 10:20 gives 41, the slot that starts at 10:15. An
// invalid time counts as slot 0.
int quarterOf(const QTime &time)
{
    return time.isValid() ? time.msecsSinceStartOfDay() / WeekSchedule::kQuarterMs : 0;
}

} // namespace

SelectTimeWidget::SelectTimeWidget(QWidget *parent)
    : QWidget(parent)
    , m_allDay(new QCheckBox(tr("all day:"), this))
    , m_allWeek(new QCheckBox(tr("all week"), this))
    , m_allDayStart(timeEdit(this, QTime(0, 0)))
    , m_allDayEnd(timeEdit(this, QTime(23, 59, 59)))
    , m_ok(new QPushButton(tr("OK"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_shadowPicture(QStringLiteral(":/background/shadow"))
{
    std::memset(m_dayPattern, 0, sizeof m_dayPattern);
    std::memset(m_weekMask, 0, sizeof m_weekMask);
    setFixedSize(500, 320);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QLatin1String(kCheckBoxStyle));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 22);
    layout->setSpacing(12);
    auto *note = new QLabel(tr("note:must be 15"), this);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(40);
    grid->setVerticalSpacing(15);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 2);
    // The all-day times are display only; they stay disabled and are not read when the pattern is
    // built.
    m_allDayStart->setEnabled(false);
    m_allDayEnd->setEnabled(false);
    grid->addWidget(m_allDay, 0, 0, Qt::AlignRight);
    grid->addWidget(m_allDayStart, 0, 1);
    grid->addWidget(m_allDayEnd, 0, 2);
    for (int n = 1; n <= kPeriods; ++n) {
        auto *label = new QLabel(tr("Period ") + QString::number(n) + QLatin1Char(':'), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QTimeEdit *start = timeEdit(this, QTime(0, 0));
        QTimeEdit *end = timeEdit(this, QTime(0, 0));
        // Object names count from 0, while the visible labels count from 1.
        start->setObjectName(QStringLiteral("start_time%1").arg(n - 1));
        end->setObjectName(QStringLiteral("end_time%1").arg(n - 1));
        grid->addWidget(label, n, 0);
        grid->addWidget(start, n, 1);
        grid->addWidget(end, n, 2);
        m_startEdits.append(start);
        m_endEdits.append(end);
    }
    layout->addLayout(grid);

    auto *days = new QHBoxLayout;
    days->setSpacing(6);
    days->addWidget(m_allWeek);
    const QString dayNames[] = {tr("Mon"), tr("Tues"), tr("Wed"), tr("Thur"),
                                tr("Fri"), tr("Sat"),  tr("Sun")};
    for (const QString &name : dayNames) {
        auto *box = new QCheckBox(name, this);
        days->addWidget(box);
        m_dayBoxes.append(box);
    }
    days->addStretch();
    layout->addLayout(days);

    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok->setFixedSize(72, 24);
    m_cancel->setFixedSize(72, 24);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    layout->addLayout(buttons);

    // Uses clicked, which setChecked does not emit, so the handlers can set their own box without
    // being called again.
    connect(m_allWeek, &QCheckBox::clicked, this, &SelectTimeWidget::setAllWeek);
    connect(m_allDay, &QCheckBox::clicked, this, &SelectTimeWidget::onAllDayClicked);
    connect(m_ok, &QPushButton::clicked, this, [this] { onOkClicked(); });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    new WindowDragMover(this);
}

// A day outside 1 to 7 is stored but ticks no box.
void SelectTimeWidget::setCurrentDay(int day)
{
    m_currentDay = day;
    if (QCheckBox *box = dayBox(day))
        box->setChecked(true);
}

// Turns each run of armed slots into one period. With slots 32 to 47 armed, the start becomes
// 08:00 at k = 32 and the end 12:00 at k = 48, the first slot that is not armed. Runs beyond
// kPeriods are counted but not shown, and edits without a run keep their present time.
void SelectTimeWidget::setDayTimes(const char *day)
{
    std::memcpy(m_dayPattern, day, sizeof m_dayPattern);
    int runs = 0;
    int armedSlots = 0;
    bool inRun = false;
    for (int k = 0; k < WeekSchedule::kQuarters; ++k) {
        const QTime at = QTime(0, 0).addSecs(k * 15 * 60);
        if (armed(day[k])) {
            ++armedSlots;
            if (!inRun && runs < kPeriods)
                m_startEdits.at(runs)->setTime(at);
            if (!inRun)
                ++runs;
            inRun = true;
        } else {
            // The run was already counted when it began, so its edits are at runs - 1 and the
            // limit here is inclusive.
            if (inRun && runs <= kPeriods)
                m_endEdits.at(runs - 1)->setTime(at);
            inRun = false;
        }
    }
    // A run that lasts to midnight meets no unarmed slot to end it. QTime has no 24:00, so 23:59
    // stands for it, and onOkClicked turns that back into the end of the day.
    if (inRun && runs <= kPeriods)
        m_endEdits.at(runs - 1)->setTime(QTime(23, 59));
    // A full day is shown by the all-day box instead of a period, so the 00:00 to 23:59 just
    // written is reset and the edits are locked.
    if (armedSlots == WeekSchedule::kQuarters) {
        m_allDay->setChecked(true);
        std::memset(m_dayPattern, kArmed, sizeof m_dayPattern);
        resetTimeEdits(true);
    }
}

// Only adds ticks and removes none, so days ticked earlier count too when deciding whether the
// whole week is chosen.
void SelectTimeWidget::setWeekDays(const QList<int> &days)
{
    for (int day : days) {
        if (QCheckBox *box = dayBox(day))
            box->setChecked(true);
    }
    for (QCheckBox *box : qAsConst(m_dayBoxes)) {
        if (!box->isChecked())
            return;
    }
    setAllWeek(true);
}

// While the whole week is on, the day boxes are ticked and locked so they can't contradict the
// mask. Switching it off clears them all rather than restoring an earlier choice.
void SelectTimeWidget::setAllWeek(bool on)
{
    m_allWeek->setChecked(on);
    std::memset(m_weekMask, on ? kArmed : 0, sizeof m_weekMask);
    for (QCheckBox *box : qAsConst(m_dayBoxes)) {
        box->setChecked(on);
        box->setEnabled(!on);
    }
}

void SelectTimeWidget::onAllDayClicked(bool on)
{
    m_allDay->setChecked(on);
    std::memset(m_dayPattern, on ? kArmed : 0, sizeof m_dayPattern);
    resetTimeEdits(on);
}

// Times return to 00:00 in both directions, so periods entered before "all day" was ticked do not
// come back when it is unticked.
void SelectTimeWidget::resetTimeEdits(bool on)
{
    for (QTimeEdit *edit : m_startEdits + m_endEdits) {
        edit->setTime(QTime(0, 0));
        edit->setEnabled(!on);
    }
}

int SelectTimeWidget::onOkClicked()
{
    for (int n = 0; n < kPeriods; ++n) {
        // Equal times pass, because an unused period stays at 00:00 to 00:00. With "all day" on,
        // every edit holds 00:00, so the check passes then as well.
        if (m_endEdits.at(n)->time() < m_startEdits.at(n)->time()) {
            NMessageBox::showMessage(tr("Period ") + QString::number(n + 1)
                                         + tr(",Begin time must less than end time!"),
                                     NMessageBox::Ok, QString());
            return -1;
        }
    }
    if (!m_allDay->isChecked()) {
        std::memset(m_dayPattern, 0, sizeof m_dayPattern);
        for (int n = 0; n < kPeriods; ++n) {
            // Both ends round down and the end slot is excluded: 08:10 to 12:20 gives 32 and 49,
            // arming 08:00 to 12:15. A period inside a single slot, such as 08:00 to 08:10, arms
            // nothing unless it ends in the last slot. Overlapping periods merge.
            const int start = quarterOf(m_startEdits.at(n)->time());
            int end = quarterOf(m_endEdits.at(n)->time());
            // Any end from 23:45 on arms the day to midnight.
            if (end == WeekSchedule::kQuarters - 1)
                end = WeekSchedule::kQuarters;
            for (int s = start; s < end; ++s)
                m_dayPattern[s] = char(kArmed);
        }
    }
    if (!m_allWeek->isChecked()) {
        // The boxes were added from Monday to Sunday, so list position and mask byte agree.
        for (int d = 0; d < WeekSchedule::kDays; ++d)
            m_weekMask[d] = m_dayBoxes.at(d)->isChecked() ? char(kArmed) : 0;
    }
    // Must come before close, since the arrays are members of a window that deletes itself on
    // closing.
    emit signalSelectWeekTime(m_weekMask, m_dayPattern);
    close();
    return 0;
}

void SelectTimeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // The shadow goes first, and the opaque panel then covers its middle; the window background
    // itself is translucent.
    drawShadowSlices(painter, m_shadowPicture, size());
    const QColor panel(250, 250, 250);
    const QRect inner(QPoint(5, 3), QPoint(w - 6, h - 8));
    painter.fillRect(inner, panel);
    painter.setPen(panel);
    // With a one-pixel pen, drawRect reaches one pixel further right and down than its rectangle,
    // so the adjustment keeps the outline within the filled area.
    painter.drawRect(inner.adjusted(0, 0, -1, -1));
    painter.setPen(QColor(7, 130, 237));
    painter.drawLine(5, 3, w - 5, 3);
    painter.drawLine(5, 4, w - 5, 4);
}
