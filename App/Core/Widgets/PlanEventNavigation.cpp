/*
 * Builds a fixed-width column of three step buttons and recolours them as the current step
 * changes. The step methods go through activate(), which stores the index and restyles each
 * button, so at most one looks current. No click is connected here; stepButton() hands a button to
 * callers that need more.
 */
#include "PlanEventNavigation.h"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kActiveStyle[] =
    "QPushButton{background-color:#ffffff;color:#429be8;border-style:hidden;"
    "border-left-style:solid;border-left-width:2px;border-left-color:#429be8;}";
const char kIdleStyle[] =
    "QPushButton{background-color:#f1f8fb;color:#323535;border-style:hidden;"
    "border-right-style:solid;border-right-width:1px;border-right-color:rgb(218,226,231);}";

// A button reads "&" as the mark of its shortcut letter; step texts show it as written.
QString shownText(QString text)
{
    // "Schedule&Ratings" becomes "Schedule&&Ratings", which Qt draws with one ampersand; left
    // single, it would vanish and underline the R.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

PlanEventNavigation::PlanEventNavigation(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(144);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QString &text : {tr("Alarm Sources"), tr("Alarm Link"), tr("Schedule&Ratings")}) {
        auto *button = new QPushButton(shownText(text), this);
        button->setFixedHeight(40);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        m_steps << button;
    }
    layout->addStretch();
    activate(0);
}

void PlanEventNavigation::activate(int step)
{
    m_active = step;
    for (int i = 0; i < m_steps.size(); ++i)
        m_steps.at(i)->setStyleSheet(QLatin1String(i == step ? kActiveStyle : kIdleStyle));
}

void PlanEventNavigation::activateFirstStep()
{
    activate(0);
}

void PlanEventNavigation::activateSecondStep()
{
    activate(1);
}

void PlanEventNavigation::activateThirdStep()
{
    activate(2);
}

void PlanEventNavigation::hideSteps()
{
    // -1 matches no index, so each button turns idle before it is hidden, and activeStep() then
    // reports -1.
    activate(-1);
    for (QPushButton *button : qAsConst(m_steps))
        button->hide();
}

void PlanEventNavigation::setStepText(int step, const QString &text)
{
    // value() gives a null pointer for an index outside the list, so -1 or 3 ends here.
    QPushButton *button = m_steps.value(step);
    if (!button)
        return;
    button->setText(shownText(text));
    button->show();
}

void PlanEventNavigation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf1, 0xf8, 0xfb));
    painter.setPen(QColor(218, 226, 231));
    // The last pixel column, x = 143 at the fixed width of 144.
    painter.drawLine(width() - 1, 0, width() - 1, height());
}
