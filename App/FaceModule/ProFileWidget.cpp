/*
 * Builds the profile page by stacking the guest page and the blacklist page under a tab title. The
 * tab title's change signal sets the stack's index directly, with no slot between.
 */
#include "ProFileWidget.h"

#include "BlackGuestWindow.h"
#include "GuestInfoWindow.h"

#include "Widgets/NTabTitle.h"

#include <QLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

ProFileWidget::ProFileWidget(QWidget *parent)
    : FaceWindowPage(tr("Profile"), QStringLiteral(":/toolWidget/yuan_profile"), parent)
{
    m_blackPage = new BlackGuestWindow;
    m_stack = new QStackedWidget;
    m_guestPage = new GuestInfoWindow;
    // The order of adding must match the tab texts below: index 0 is the guest page, index 1 the
    // blacklist.
    m_stack->addWidget(m_guestPage);
    m_stack->addWidget(m_blackPage);
    m_stack->setCurrentIndex(0);
    m_tabTitle = new NTabTitle;
    m_tabTitle->setTabCount(2);
    m_tabTitle->setTabText(0, tr("Guest"));
    m_tabTitle->setTabText(1, tr("Black"));

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(m_tabTitle);
    bodyLayout->addWidget(m_stack);
    setContent(body);
    layout()->setSpacing(0);

    connect(m_tabTitle, &NTabTitle::signalCurrentTabChange, m_stack,
            &QStackedWidget::setCurrentIndex);
}
