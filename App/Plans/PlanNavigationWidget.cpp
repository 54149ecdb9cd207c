/*
 * Moves the wizard between its sources, linkage and rating pages. The pages only emit signals; the
 * turn slots answer by setting the step column and the stacked page together, so the two stay in
 * step. Cancel and finish first return to step one and then reach the owner as this widget's own
 * signals.
 */
#include "PlanNavigationWidget.h"

#include "EnableRatingWidget.h"
#include "LinkageSetWidget.h"
#include "PlanEventSelectWidget.h"

#include "Widgets/PlanEventNavigation.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>

PlanNavigationWidget::PlanNavigationWidget(QWidget *parent)
    : QWidget(parent)
    , m_navigation(new PlanEventNavigation(this))
    , m_pages(new QStackedWidget(this))
    , m_sources(new PlanEventSelectWidget(m_pages))
    , m_linkage(new LinkageSetWidget(m_pages))
    , m_rating(new EnableRatingWidget(m_pages))
{
    // The order of adding fixes the page numbers 0, 1 and 2 that the turn slots use.
    m_pages->addWidget(m_sources);
    m_pages->addWidget(m_linkage);
    m_pages->addWidget(m_rating);
    setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    // One pixel is left free on each side for the frame drawn in paintEvent, which the children
    // would otherwise cover.
    row->setContentsMargins(1, 1, 1, 1);
    row->addWidget(m_navigation);
    row->addWidget(m_pages, 1);

    connect(m_sources, &PlanEventSelectWidget::cancel, this,
            &PlanNavigationWidget::cancelNavigationSlot);
    connect(m_sources, &PlanEventSelectWidget::nextStep, this,
            &PlanNavigationWidget::turnLinkageSetPageSlot);
    connect(m_linkage, &LinkageSetWidget::cancel, this,
            &PlanNavigationWidget::cancelNavigationSlot);
    connect(m_linkage, &LinkageSetWidget::preStep, this,
            &PlanNavigationWidget::turnEventSelectPageSlot);
    connect(m_linkage, &LinkageSetWidget::nextStep, this,
            &PlanNavigationWidget::turnEnableRatingPageSlot);
    connect(m_rating, &EnableRatingWidget::cancel, this,
            &PlanNavigationWidget::cancelNavigationSlot);
    connect(m_rating, &EnableRatingWidget::preStep, this,
            &PlanNavigationWidget::turnLinkageSetPageSlot);
    connect(m_rating, &EnableRatingWidget::finish, this,
            &PlanNavigationWidget::finishNavigationSlot);
}

void PlanNavigationWidget::turnEventSelectPageSlot()
{
    m_navigation->activateFirstStep();
    m_pages->setCurrentIndex(0);
}

void PlanNavigationWidget::turnLinkageSetPageSlot()
{
    m_navigation->activateSecondStep();
    m_pages->setCurrentIndex(1);
}

void PlanNavigationWidget::turnEnableRatingPageSlot()
{
    m_navigation->activateThirdStep();
    m_pages->setCurrentIndex(2);
}

void PlanNavigationWidget::cancelNavigationSlot()
{
    // Done before the signal, so this object is not touched again once the owner's slots have run.
    turnEventSelectPageSlot();
    emit cancelNavigation();
}

void PlanNavigationWidget::finishNavigationSlot()
{
    turnEventSelectPageSlot();
    emit finishNavigation();
}

void PlanNavigationWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(0xC7, 0xD3, 0xDF));
    // With a one-pixel pen drawRect covers one pixel more than the given size, so a 200 by 100
    // widget passes 199 by 99 to keep the right and bottom edges inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
