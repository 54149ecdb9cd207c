/*
 * Keeps start and pause as two pages of one stack, so a row offers one of them at a time, next to
 * cancel and open. Clicks leave as signals: cancel and open are passed straight on, while start
 * and pause go through onClickedTaskButton, which also turns the page. The owner can set the page
 * as well.
 */
#include "DownOperatorWidget.h"

#include "Widgets/PushButton.h"

#include <QHBoxLayout>
#include <QStackedWidget>

DownOperatorWidget::DownOperatorWidget(const TaskDownInfo &task, QWidget *parent)
    : QWidget(parent), m_task(task)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    m_stack = new QStackedWidget(this);
    // As big as the other buttons' pictures, so start and pause are drawn whole.
    m_stack->setFixedSize(22, 22);
    m_start = makeButton(QStringLiteral(":/download/start"), tr("Start"));
    m_pause = makeButton(QStringLiteral(":/download/pause"), tr("Pause"));
    m_cancel = makeButton(QStringLiteral(":/download/delete"), tr("Cancel"));
    m_open = makeButton(QStringLiteral(":/download/save"), tr("Open"));
    m_stack->addWidget(m_start);
    m_stack->addWidget(m_pause);
    layout->addWidget(m_stack, 0, Qt::AlignVCenter);
    layout->addWidget(m_cancel, 0, Qt::AlignVCenter);
    layout->addWidget(m_open, 0, Qt::AlignVCenter);
    connect(m_start, &PushButton::clicked, this, &DownOperatorWidget::onClickedTaskButton);
    connect(m_pause, &PushButton::clicked, this, &DownOperatorWidget::onClickedTaskButton);
    connect(m_cancel, &PushButton::clicked, this, &DownOperatorWidget::onClickedCancelButton);
    connect(m_open, &PushButton::clicked, this, &DownOperatorWidget::onClickedOpenDirButton);
}

PushButton *DownOperatorWidget::makeButton(const QString &picture, const QString &tip)
{
    auto *button = new PushButton(this);
    button->setPicName(picture);
    button->setToolTip(tip);
    button->setMaskEnabled(false);
    button->setAttribute(Qt::WA_NativeWindow);
    return button;
}

void DownOperatorWidget::showPage(int page)
{
    m_stack->setCurrentIndex(page);
}

int DownOperatorWidget::page() const
{
    return m_stack->currentIndex();
}

// Tells the buttons apart by sender(), so it has to run as a slot of one of them. The signal goes
// out before the page is turned: a directly connected handler still sees the old page, and a page
// it sets is overwritten once it returns.
void DownOperatorWidget::onClickedTaskButton()
{
    if (sender() == m_start) {
        emit onClickedContinueButton();
        showPage(1);
    } else {
        emit onClickedPauseButton();
        showPage(0);
    }
    repaint();
}
