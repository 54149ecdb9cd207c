/*
 * Builds the three buttons of a row through makeButton, lays them out from left to right and
 * passes their clicks on as this widget's own signals, with no slot in between.
 */
#include "FinishedOperatorWidget.h"

#include "Widgets/PushButton.h"

#include <QHBoxLayout>

FinishedOperatorWidget::FinishedOperatorWidget(const DownloadDBInfo &record, QWidget *parent)
    : QWidget(parent), m_record(record)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    m_play = makeButton(QStringLiteral(":/download/start"), tr("Play"));
    m_open = makeButton(QStringLiteral(":/download/save"), tr("Open"));
    m_clear = makeButton(QStringLiteral(":/download/clear"), tr("Cancel"));
    layout->addWidget(m_play);
    layout->addWidget(m_open);
    layout->addWidget(m_clear);
    // With a direct connection the receiving slot would run inside the button's own click
    // handling, and deleting the row there would destroy a button still in use. All three
    // connections need the queued type.
    connect(m_play, &PushButton::clicked, this, &FinishedOperatorWidget::onClickedPlayButton,
            Qt::QueuedConnection);
    connect(m_open, &PushButton::clicked, this, &FinishedOperatorWidget::onClickedOpenDirButton,
            Qt::QueuedConnection);
    connect(m_clear, &PushButton::clicked, this, &FinishedOperatorWidget::onClickedClearButton,
            Qt::QueuedConnection);
}

PushButton *FinishedOperatorWidget::makeButton(const QString &picture, const QString &tip)
{
    auto *button = new PushButton(this);
    button->setPicName(picture);
    button->setToolTip(tip);
    button->setCheckable(true);
    button->setChecked(false);
    button->setMaskEnabled(false);
    return button;
}
