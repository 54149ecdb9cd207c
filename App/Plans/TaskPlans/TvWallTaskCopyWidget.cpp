/*
 * Builds a frameless dialog with a day box and a task box for the source and for the target, and
 * lets the caller read the choice once it is accepted. The items carry numbers as user data, and
 * getCopyTask() reads those, not rows or texts. A change of the source day disables that day in
 * the target box and moves the target to a neighbouring day. The title strip replaces the missing
 * window frame: it is painted here, and dragging it moves the dialog.
 */
#include "TvWallTaskCopyWidget.h"

#include "TaskPlanLooks.h"

#include "Widgets/FrameSlices.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

constexpr int kValueRole = Qt::UserRole;
constexpr int kTitleHeight = 30;

const char *const kButtonStyle =
    "QPushButton{ background-color:#ffffff;border:1px solid #dce4eb; }"
    "QPushButton:hover{ border:1px solid lightgreen; }"
    "QPushButton:pressed{ border:1px solid lightblue; }";

// Wide enough for the widest item and the drop-down arrow.
void fitWidth(QComboBox *box, const QString &widest)
{
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(widest) + 30);
}

QComboBox *dayBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    const QStringList days{TvWallTaskCopyWidget::tr("Monday"), TvWallTaskCopyWidget::tr("Tuesday"),
                           TvWallTaskCopyWidget::tr("Wednesday"),
                           TvWallTaskCopyWidget::tr("Thursday"),
                           TvWallTaskCopyWidget::tr("Friday"),
                           TvWallTaskCopyWidget::tr("Saturday"),
                           TvWallTaskCopyWidget::tr("Sunday")};
    // The item data is the row plus 1, so Monday is 1 and Sunday is 7.
    for (int i = 0; i < days.size(); ++i)
        box->addItem(days[i], i + 1);
    fitWidth(box, TvWallTaskCopyWidget::tr("Wednesday"));
    box->setStyleSheet(taskplanlooks::comboStyle());
    return box;
}

QComboBox *taskBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    for (int i = 1; i <= 4; ++i)
        box->addItem(TvWallTaskCopyWidget::tr("Task %1").arg(i), i);
    fitWidth(box, TvWallTaskCopyWidget::tr("Task 4"));
    box->setStyleSheet(taskplanlooks::comboStyle());
    return box;
}

// The role just below Qt::UserRole is where the combo box's default item model keeps an item's
// flags; 33 is ItemIsSelectable (1) plus ItemIsEnabled (32). Disabling an item does not move the
// current index away from it, so callers must do that themselves.
void setItemEnabled(QComboBox *box, int index, bool enabled)
{
    // 33: selectable and enabled; 0: disabled.
    box->setItemData(index, enabled ? 33 : 0, Qt::UserRole - 1);
}

QPushButton *dialogButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(76, 22);
    button->setStyleSheet(QLatin1String(kButtonStyle));
    return button;
}

} // namespace

TvWallTaskCopyWidget::TvWallTaskCopyWidget(QWidget *parent)
    : QDialog(parent, Qt::WindowCloseButtonHint | Qt::FramelessWindowHint)
    , m_frame(QStringLiteral(":/background/shadow"))
{
    // Lets the parts that paintEvent() does not cover show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
    setMinimumSize(363, 207);

    m_title = new QLabel(tr("copy task"), this);
    m_title->setFixedHeight(kTitleHeight);
    m_title->setAlignment(Qt::AlignCenter);
    m_sourceLabel = new QLabel(tr("source task:"), this);
    m_targetLabel = new QLabel(tr("target task:"), this);
    m_sourceDay = dayBox(this);
    m_sourceTask = taskBox(this);
    m_targetDay = dayBox(this);
    m_targetTask = taskBox(this);
    m_cancel = dialogButton(tr("cancel"), this);
    m_save = dialogButton(tr("save"), this);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(50, 0, 50, 0);
    grid->addWidget(m_sourceLabel, 0, 0);
    grid->addWidget(m_sourceDay, 0, 1);
    grid->addWidget(m_sourceTask, 0, 2);
    grid->addWidget(m_targetLabel, 1, 0);
    grid->addWidget(m_targetDay, 1, 1);
    grid->addWidget(m_targetTask, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    buttons->addSpacing(20);

    auto *title = new QHBoxLayout;
    title->addWidget(m_title);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 5, 10, 10);
    outer->setSpacing(10);
    outer->addLayout(title);
    outer->addStretch();
    outer->addLayout(grid);
    outer->addStretch();
    outer->addLayout(buttons);
    outer->addSpacing(5);

    // The start is Monday task 1 to Tuesday task 1. The boxes are not connected yet, so the slot
    // that keeps the two days apart does not run and Monday has to be disabled in the target box
    // by hand.
    m_sourceTask->setCurrentIndex(0);
    m_sourceDay->setCurrentIndex(0);
    m_targetTask->setCurrentIndex(0);
    m_targetDay->setCurrentIndex(1);
    setItemEnabled(m_targetDay, 0, false);

    // Closing a visible dialog rejects it, so exec() returns something other than Accepted and the
    // caller can drop the choice.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(m_save, &QPushButton::clicked, this, &TvWallTaskCopyWidget::onSlotSaveTaskFunc);
    // Both source boxes share one slot, which tells them apart by sender().
    connect(m_sourceDay, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TvWallTaskCopyWidget::onSlotChangedSourceComboBoxFunc);
    connect(m_sourceTask, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TvWallTaskCopyWidget::onSlotChangedSourceComboBoxFunc);
}

TvWallTaskCopyWidget::CopyTask TvWallTaskCopyWidget::getCopyTask() const
{
    // The target is returned as lists that hold one entry each. The starting choice gives srcday
    // 1, srcplan 1, dstdays {2} and dstplan {1}.
    CopyTask copy;
    copy.srcday = m_sourceDay->currentData(kValueRole).toInt();
    copy.srcplan = m_sourceTask->currentData(kValueRole).toInt();
    copy.dstdays = {m_targetDay->currentData(kValueRole).toInt()};
    copy.dstplan = {m_targetTask->currentData(kValueRole).toInt()};
    qDebug() << "TvWallTaskCopyWidget::getCopyTask----" << copy.srcday << copy.srcplan
             << copy.dstdays << copy.dstplan;
    return copy;
}

void TvWallTaskCopyWidget::onSlotSaveTaskFunc()
{
    accept();
}

void TvWallTaskCopyWidget::onSlotChangedSourceComboBoxFunc(int)
{
    // A change of the source task needs no work, since the rule concerns the days alone. sender()
    // is null in a direct call, so such a call does nothing either.
    if (sender() != m_sourceDay)
        return;
    const int sourceDay = m_sourceDay->currentData(kValueRole).toInt();
    const int count = m_targetDay->count();
    for (int i = 0; i < count; ++i) {
        if (m_targetDay->itemData(i, kValueRole).toInt() != sourceDay) {
            setItemEnabled(m_targetDay, i, true);
            continue;
        }
        // The target moves to the following day, or to the one before when the source is the last
        // row: source Wednesday (row 2) gives Thursday (row 3), source Sunday (row 6) gives
        // Saturday (row 5). The following row can still be disabled from the previous source day;
        // the next pass of the loop enables it.
        setItemEnabled(m_targetDay, i, false);
        if (i < count - 1)
            m_targetDay->setCurrentIndex(i + 1);
        else if (i > 0)
            m_targetDay->setCurrentIndex(i - 1);
    }
}

void TvWallTaskCopyWidget::mousePressEvent(QMouseEvent *event)
{
    // Positions are relative to the dialog, so this accepts presses in its top 30 pixels.
    if (event->button() == Qt::LeftButton && event->pos().y() < kTitleHeight) {
        m_dragging = true;
        m_pressPos = event->pos();
    }
    QDialog::mousePressEvent(event);
}

void TvWallTaskCopyWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void TvWallTaskCopyWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The global position minus the press point is the corner that keeps the pressed spot under
    // the cursor: a press at (40, 10) and a cursor at (500, 300) put the corner at (460, 290).
    if (m_dragging)
        move(event->globalPos() - m_pressPos);
    QDialog::mouseMoveEvent(event);
}

void TvWallTaskCopyWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Painted from back to front: the frame picture, the white panel over it, then the title
    // strip, its lower line and the button strip.
    drawShadowSlices(painter, m_frame, size());
    const int w = width();
    const int h = height();
    painter.fillRect(QRect(5, 3, w - 10, h - 10), Qt::white);
    painter.fillRect(QRect(5, 3, w - 10, 30), QColor(236, 245, 251));
    painter.setPen(QColor(232, 247, 241));
    painter.drawLine(5, 33, w - 6, 33);
    // Ends where the white panel ends: at the minimum height of 207 it starts at 155 and covers 45
    // rows, down to 199, the panel's last row.
    painter.fillRect(QRect(5, h - 52, w - 10, 45), QColor(240, 240, 240));
}
