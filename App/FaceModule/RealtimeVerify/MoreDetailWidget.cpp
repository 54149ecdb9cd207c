/*
 * Lines up the further matched persons in one row beside a narrow back button. The constructor
 * puts the button into the layout, and setAlarmInfo() appends the person panels after it. A click
 * is only passed on as signalReshowStatistic(), so hiding this panel is left to the receiver.
 */
#include "MoreDetailWidget.h"

#include "SingleDetailWidget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

MoreDetailWidget::MoreDetailWidget(QWidget *parent) : QWidget(parent)
{
    m_backButton = new QPushButton(this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setFixedWidth(12);
    m_backButton->setStyleSheet(
        QStringLiteral("qproperty-icon:url(:/compare/backto);border:none;"));
    m_backButton->setIconSize(QSize(12, 24));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(10, 5, 10, 5);
    m_layout->setSpacing(10);
    m_layout->addWidget(m_backButton);
    connect(m_backButton, &QPushButton::clicked, this, &MoreDetailWidget::signalReshowStatistic);
}

void MoreDetailWidget::setAlarmInfo(const VerifyAlarmInfo &info)
{
    // Person 0 is left out: three persons give two panels, one or none gives no panel. Panels are
    // added to those already there, so call this once per widget.
    for (int i = 1; i < info.persons.size(); ++i) {
        auto *person = new SingleDetailWidget(this);
        person->setPersonInfo(info.persons.at(i));
        m_layout->addWidget(person);
    }
    // The stretch takes the width left over and keeps the panels together at the left.
    m_layout->addStretch();
}

void MoreDetailWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(QStringLiteral("#cccccc")));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MoreDetailWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_backButton->setFixedHeight(height());
}
