/*
 * Places the step bar beside the step pages and keeps the two in line. TvWallSteps reports its
 * buttons by index: 0 and 1 move the bar's highlight, 2 finishes and 3 cancels.
 */
#include "TvWallNavigationWidget.h"

#include "TvWallRichScreen.h"
#include "TvWallSteps.h"

#include "Widgets/PlanEventNavigation.h"

#include <QHBoxLayout>
#include <QPainter>

TvWallNavigationWidget::TvWallNavigationWidget(QWidget *parent)
    : QWidget(parent), m_stepBar(new PlanEventNavigation(this)), m_steps(new TvWallSteps(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_stepBar->setFixedWidth(144);
    row->addWidget(m_stepBar);
    row->addWidget(m_steps);
    m_stepBar->hideSteps();
    m_stepBar->setStepText(0, tr("decoding bind"));
    m_stepBar->setStepText(1, tr("tvwall combine"));
    m_stepBar->activateFirstStep();
    connect(m_steps, &TvWallSteps::signalclicked, this, &TvWallNavigationWidget::onStepClicked);
}

void TvWallNavigationWidget::onStepClicked(int btindex)
{
    switch (btindex) {
    case 0:
        m_stepBar->activateFirstStep();
        break;
    case 1:
        m_stepBar->activateSecondStep();
        break;
    case 2:
        // The check is optional. When it returns false nothing is saved or signalled, and the user
        // stays on the current step.
        if (m_finishCheck && !m_finishCheck())
            break;
        // Saved before signalFinish, so a listener finds the layout already stored.
        m_steps->screen()->saveLayout();
        emit signalFinish();
        break;
    case 3:
        emit signalCancel();
        break;
    default:
        break;
    }
}

void TvWallNavigationWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(242, 246, 252));
    painter.setPen(QColor(218, 226, 231));
    // Draws the right border on the last pixel column, x = 799 at a width of 800; it must follow
    // the fill, which would cover it.
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}
