/*
 * Builds a page with a control bar on top, a stack of two pages in the middle and a status bar
 * below. The control bar does not touch the stack itself: its signals reach slots here that pick a
 * stack index. The stack's own change signal then lets the records page refresh its stop time.
 */
#include "VisitorSystemWidget.h"

#include "VisitorCtrlBar.h"
#include "VisitorLogingQueryWidget.h"
#include "VisitorRegisterWidget.h"

#include "Widgets/BottomWidget.h"
#include "Widgets/StatusBarLinks.h"

#include <QLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

VisitorSystemWidget::VisitorSystemWidget(QWidget *parent)
    : FaceWindowPage(tr("Visitor"), QStringLiteral(":/toolWidget/yuan_visitor"), parent)
    , m_ctrlBar(new VisitorCtrlBar(this))
    , m_register(new VisitorRegisterWidget(this))
    , m_records(new VisitorLogingQueryWidget(this))
    , m_statusBar(new BottomWidget(this))
    , m_stack(new QStackedWidget)
{
    setWindowFlags(windowFlags() | Qt::SubWindow | Qt::FramelessWindowHint);
    m_stack->setContentsMargins(5, 0, 5, 0);
    // The order of these two calls fixes the indexes the slots rely on: the register page is 0 and
    // the records page is 1.
    m_stack->addWidget(m_register);
    m_stack->addWidget(m_records);

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(m_ctrlBar);
    bodyLayout->addWidget(m_stack, 1);
    bodyLayout->addWidget(m_statusBar);
    setContent(body);
    layout()->setSpacing(0);

    using namespace StatusBarLinks;
    link(m_statusBar, parent, {Total, Alarm, Important, Normal, Notice, ShutPopup});
    // currentChanged fires on a real change of index, so asking for the records page while it is
    // shown leaves its stop time alone.
    connect(m_stack, &QStackedWidget::currentChanged, this,
            &VisitorSystemWidget::changeCurrentTimeSlot);
    connect(m_ctrlBar, &VisitorCtrlBar::showRegisterInOutPageSignal, this,
            &VisitorSystemWidget::showRegisterInOutPageSlot);
    connect(m_ctrlBar, &VisitorCtrlBar::showRecordInOutPageSignal, this,
            &VisitorSystemWidget::showRecordInOutPageSlot);
}

void VisitorSystemWidget::showRecordInOutPageSlot()
{
    m_stack->setCurrentIndex(1);
}

void VisitorSystemWidget::showRegisterInOutPageSlot()
{
    m_stack->setCurrentIndex(0);
}

void VisitorSystemWidget::changeCurrentTimeSlot(int index)
{
    if (index == 1)
        m_records->setStopTimeNow();
}
