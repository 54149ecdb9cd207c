/*
 * Draws the plan page's tab bar and turns clicks into signals; it shows no page itself. A tab's
 * slot first calls activate(), which restyles the tabs and shows or hides the two small buttons,
 * and then emits the matching signal for the owner to change the page. The slots are also driven
 * from outside: PlanConfigWidget calls planViewSlot() and connects signals to planEventSlot() and
 * addNewPlanSlot(), so the bar follows a page change that did not start with a click on it.
 */
#include "PlanConfigCtrlBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace {

const char kSmallButtonStyle[] =
    "QPushButton{border-style:solid;border-width:1px;border-color:lightgray}"
    "QPushButton:hover{border-style:solid;border-width:1px;border-color:lightgreen}"
    "QPushButton:pressed{border-style:solid;border-width:1px;border-color:lightblue}";

} // namespace

PlanConfigCtrlBar::PlanConfigCtrlBar(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_planView(new QPushButton(tr("View Plan"), this))
    , m_planEvent(new QPushButton(tr("Event Plan"), this))
    , m_tvwallTask(new QPushButton(tr("TvWall Task"), this))
    , m_alarmSubscribe(new QPushButton(tr("AlarmSubscribe"), this))
    , m_delAll(new QPushButton(tr("Delete Selected"), this))
    , m_newPlan(new QPushButton(tr("New Plan"), this))
    , m_activeStyle(activeStyle())
    , m_inactiveStyle(inactiveStyle())
{
    setStyleSheet(QStringLiteral("background-color:white"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedHeight(30);
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
    QFont smaller = small;
    smaller.setPixelSize(11);
    for (QPushButton *tab : {m_planView, m_planEvent, m_tvwallTask, m_alarmSubscribe}) {
        tab->setFixedSize(100, 35);
        tab->setFont(small);
        tab->setStyleSheet(m_inactiveStyle);
    }
    for (QPushButton *button : {m_delAll, m_newPlan}) {
        button->setFixedSize(90, 25);
        // "Delete Selected" fits the 90-pixel button only a pixel smaller.
        button->setFont(smaller);
        button->setStyleSheet(QLatin1String(kSmallButtonStyle));
        button->hide();
    }
    // The first tab is only styled here, with no signal, so the owner has to open on the matching
    // page itself. The small buttons stay hidden, as activate() would leave them for this tab.
    m_planView->setStyleSheet(m_activeStyle);
    m_layout->setContentsMargins(0, 0, 10, 0);
    m_layout->setSpacing(10);
    m_layout->addWidget(m_planView);
    m_layout->addWidget(m_planEvent);
    m_layout->addWidget(m_alarmSubscribe);
    m_layout->addWidget(m_tvwallTask);
    // The stretch keeps the tabs at the left and pushes the two small buttons to the right edge.
    m_layout->addStretch();
    m_layout->addWidget(m_delAll);
    m_layout->addWidget(m_newPlan);
    connect(m_planView, &QPushButton::clicked, this, &PlanConfigCtrlBar::planViewSlot);
    connect(m_planEvent, &QPushButton::clicked, this, &PlanConfigCtrlBar::planEventSlot);
    connect(m_tvwallTask, &QPushButton::clicked, this, &PlanConfigCtrlBar::tvwallTaskSlot);
    connect(m_alarmSubscribe, &QPushButton::clicked, this, &PlanConfigCtrlBar::alarmSubscribeSlot);
    connect(m_delAll, &QPushButton::clicked, this, &PlanConfigCtrlBar::delAllPlanSlot);
    connect(m_newPlan, &QPushButton::clicked, this, &PlanConfigCtrlBar::addNewPlanSlot);
}

QString PlanConfigCtrlBar::activeStyle()
{
    return QStringLiteral("background-color:white;color:#32b431;border-top-style:solid;"
                          "border-top-width:2px;border-top-color:#32b431;");
}

QString PlanConfigCtrlBar::inactiveStyle()
{
    return QStringLiteral("background-color:#ECF5Fb;color:#333333;border-style:hidden;"
                          "border-bottom:1px solid #DCE4EB;");
}

// Each of the four tabs is restyled on every call, so the one that was active before needs no
// record and a single tab carries the active style, as long as the argument is one of the four.
void PlanConfigCtrlBar::activate(QPushButton *tab, bool smallButtons)
{
    m_delAll->setVisible(smallButtons);
    m_newPlan->setVisible(smallButtons);
    for (QPushButton *each : {m_planView, m_planEvent, m_tvwallTask, m_alarmSubscribe})
        each->setStyleSheet(each == tab ? m_activeStyle : m_inactiveStyle);
}

void PlanConfigCtrlBar::planViewSlot()
{
    activate(m_planView, false);
    emit planViewClicked();
}

void PlanConfigCtrlBar::planEventSlot()
{
    activate(m_planEvent, true);
    emit planEventClicked();
}

void PlanConfigCtrlBar::tvwallTaskSlot()
{
    activate(m_tvwallTask, false);
    emit tvwallTaskClicked();
}

void PlanConfigCtrlBar::alarmSubscribeSlot()
{
    activate(m_alarmSubscribe, false);
    emit alarmSubClicked();
}

void PlanConfigCtrlBar::delAllPlanSlot()
{
    emit delAllPlan();
}

void PlanConfigCtrlBar::addNewPlanSlot()
{
    // Both buttons go once a new plan is asked for; the next planEventSlot() brings them back.
    m_delAll->hide();
    m_newPlan->hide();
    emit addNewPlan();
}

void PlanConfigCtrlBar::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setPen(QColor(241, 248, 251));
    painter.setBrush(QColor(QStringLiteral("#ECF5Fb")));
    painter.drawRect(rect());
    // Drawn after the fill, which would otherwise cover it; with the fixed height of 30 the line
    // runs along y = 29, the last row of pixels.
    painter.setPen(QColor(QStringLiteral("#DCE4EB")));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
