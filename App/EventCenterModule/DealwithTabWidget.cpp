/*
 * Hosts the handling of one event in a frameless modal dialog with three tabs: a form, live video
 * and recorded video. setEvent copies the event into m_event, and the pages receive a pointer to
 * that copy, the video pages only when their tab is opened. A tab change stops the player that is
 * no longer shown. Both ways out, the exit button and the form's closeMe, run onExitDealwith,
 * which stops playback and hides the dialog so that it can be used again. The mouse handlers
 * replace the missing title bar.
 */
#include "DealwithTabWidget.h"

#include "EventDealwithWidget.h"

#include "Players/EventRealvideoWidget.h"
#include "Players/EventRecordvideoWidget.h"

#include "Widgets/FrameSlices.h"
#include "Widgets/PushButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace {

const QString kFullScreenPicture = QStringLiteral(":/singleScreen/fullscreen");
const QString kNormalPicture = QStringLiteral(":/singleScreen/normalize");

PushButton *titleButton(QWidget *parent)
{
    auto *button = new PushButton(parent);
    button->setFixedSize(20, 20);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

DealwithTabWidget::DealwithTabWidget(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setMinimumSize(640, 480);
    setAttribute(Qt::WA_TranslucentBackground, false);

    m_fullScreen = titleButton(this);
    m_fullScreen->setPicName(kFullScreenPicture);
    m_exit = titleButton(this);
    m_exit->setPicName(QStringLiteral(":/sysButton/exit"));
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->setContentsMargins(8, 8, 8, 8);
    top->addStretch();
    top->addWidget(m_fullScreen);
    top->addSpacing(6);
    top->addWidget(m_exit);

    m_tabs = new QTabWidget(this);
    m_tabs->setStyleSheet(QStringLiteral(
        "QTabWidget::tab-bar{ alignment:left; }"
        "QTabWidget::pane{ border:none; border-top:1px solid #dce4eb; }"
        "QTabBar::tab{ min-width:96px; min-height:30px; background:#ecf5fb; color:#4f5a5e; "
        "border:none; border-bottom:1px solid #dce4eb; }"
        "QTabBar::tab:selected{ background:#ffffff; color:#32B334; "
        "border-top:2px solid #32B334; border-bottom:none; }"));
    m_form = new EventDealwithWidget;
    m_live = new EventRealvideoWidget;
    m_record = new EventRecordvideoWidget;
    // The order must match HandleTab, MonitorTab and RecordTab, as onSlotChangedTabIndex compares
    // the raw index with them.
    m_tabs->addTab(m_form, tr("Handle"));
    m_tabs->addTab(m_live, tr("Monitor"));
    m_tabs->addTab(m_record, tr("Record"));
    for (int i = 0; i < m_tabs->count(); ++i) {
        // A page without a layout returns null here and is skipped.
        if (QLayout *pageLayout = m_tabs->widget(i)->layout())
            pageLayout->setContentsMargins(0, 0, 0, 0);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);

    // Connected after the tabs are added, because the first addTab changes the current index and
    // would run the slot with an empty event.
    connect(m_tabs, &QTabWidget::currentChanged, this,
            &DealwithTabWidget::onSlotChangedTabIndex);
    connect(m_exit, &QPushButton::clicked, this, &DealwithTabWidget::onExitDealwith);
    connect(m_form, &EventDealwithWidget::closeMe, this, &DealwithTabWidget::onExitDealwith);
    connect(m_fullScreen, &QPushButton::clicked, this,
            &DealwithTabWidget::onSlotMaxMinScreenFunc);
    hide();
}

// A null event keeps the previous one. The copy lives as long as the dialog, so the caller's event
// may go away after the call. The current tab stays as it is, and only the form is refilled at
// once.
void DealwithTabWidget::setEvent(const EventDBInfo *event)
{
    if (!event)
        return;
    m_event = *event;
    m_form->setEvent(&m_event);
}

void DealwithTabWidget::onSlotChangedTabIndex(int index)
{
    switch (index) {
    case HandleTab:
        m_form->setEvent(&m_event);
        m_live->onClickedStop();
        m_record->onClickedStop();
        break;
    case MonitorTab:
        m_live->setEvent(&m_event);
        // Live video starts as soon as the tab opens, unlike the record tab, which waits for its
        // play control.
        m_live->onClickedPlay();
        m_record->onClickedStop();
        break;
    case RecordTab:
        // Stops what played and keeps the event for its own play control.
        m_record->setEvent(&m_event);
        m_live->onClickedStop();
        break;
    default:
        break;
    }
}

void DealwithTabWidget::onExitDealwith()
{
    // Stopped explicitly, since setCurrentIndex below emits nothing when the form is already the
    // current tab. From another tab it does run the slot, which refills the form.
    m_live->onClickedStop();
    m_record->onClickedStop();
    m_tabs->setCurrentIndex(HandleTab);
    // Leaves full screen before hiding, so the next show() starts at normal size with the matching
    // button picture.
    if (isFullScreen())
        showNormal();
    hide();
    m_fullScreen->setPicName(kFullScreenPicture);
}

// The button shows what the next click will do: the restore picture while full screen, the
// full-screen picture otherwise.
void DealwithTabWidget::onSlotMaxMinScreenFunc()
{
    if (isFullScreen()) {
        showNormal();
        m_fullScreen->setPicName(kFullScreenPicture);
    } else {
        showFullScreen();
        m_fullScreen->setPicName(kNormalPicture);
    }
}

void DealwithTabWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const QPixmap shadow(QStringLiteral(":/background/shadow"));
    // Without the shadow picture the white panel and the header band are left out too.
    if (shadow.isNull())
        return;
    QPainter painter(this);
    drawShadowSlices(painter, shadow, size());
    // The inset of 3 equals the layout's margins, so the shadow shows only in the outer border.
    painter.fillRect(rect().adjusted(3, 3, -3, -3), Qt::white);
    // QRect corners are inclusive: rows 3 to 35 form the header band and row 36 its dividing line.
    // At a width of 640 both run from column 3 to 636.
    painter.fillRect(QRect(QPoint(3, 3), QPoint(width() - 4, 35)), QColor(0xeb, 0xf6, 0xfb));
    painter.fillRect(QRect(QPoint(3, 36), QPoint(width() - 4, 36)), QColor(0xda, 0xe5, 0xea));
}

void DealwithTabWidget::mousePressEvent(QMouseEvent *event)
{
    // The dialog has no title bar: any empty spot drags it.
    if (event->button() != Qt::LeftButton || childAt(event->pos())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Where the window system takes over the move, m_dragging stays false. The manual drag below
    // is used when there is no native window yet or the platform declines.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    // Keeps the distance from the window's corner to the pointer. A press at (500, 300) on a
    // window at (400, 250) gives (100, 50), and a pointer at (520, 310) then moves the window to
    // (420, 260).
    m_dragOffset = event->globalPos() - frameGeometry().topLeft();
}

void DealwithTabWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The button state is checked as well, so a drag whose release was never delivered does not go
    // on moving the window.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPos() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void DealwithTabWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}
