/*
 * Draws a title bar and switches it between expanded and collapsed by its button or a left click.
 * Both ways end in toggleButtonClicked, which changes the look through setExpanded and then emits
 * the matching signal. The state has no field of its own: it is read back from the button's text.
 */
#include "ContentTitleWidget.h"

#include "Widgets/PushButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// These texts are the stored state as well as the label, so the button's text must be set only
// through setExpanded.
const char kExpanded[] = ">";
const char kCollapsed[] = "<";

} // namespace

ContentTitleWidget::ContentTitleWidget(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(this);
    bar->setFixedHeight(26);
    bar->setStyleSheet(QStringLiteral("QWidget{ background:#d8e9f8; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);

    m_title = new QLabel(QStringLiteral("org"), bar);
    m_title->setStyleSheet(QStringLiteral("QLabel{color:#50585b;background:transparent;}"));
    m_toggle = new PushButton(bar);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setSpacing(0);
    barLayout->setContentsMargins(10, 0, 10, 0);
    barLayout->addWidget(m_title, 0, Qt::AlignLeft | Qt::AlignVCenter);
    barLayout->addStretch();
    barLayout->addWidget(m_toggle, 0, Qt::AlignRight | Qt::AlignVCenter);
    setExpanded(true);
    connect(m_toggle, &PushButton::clicked, this, &ContentTitleWidget::toggleButtonClicked,
            Qt::QueuedConnection);
}

void ContentTitleWidget::setExpanded(bool expanded)
{
    m_toggle->setText(QLatin1String(expanded ? kExpanded : kCollapsed));
    m_toggle->setPicName(expanded ? QStringLiteral(":/iconButton/icon-up")
                                  : QStringLiteral(":/iconButton/icon-down"));
}

bool ContentTitleWidget::isExpanded() const
{
    return m_toggle->text() == QLatin1String(kExpanded);
}

void ContentTitleWidget::setTitleText(const QString &text)
{
    m_title->setText(text);
}

void ContentTitleWidget::toggleButtonClicked()
{
    // The look changes before the signal goes out, so a connected slot already sees the new state
    // in isExpanded().
    if (isExpanded()) {
        setExpanded(false);
        emit CollapseContent();
    } else {
        setExpanded(true);
        emit ExpandContent();
    }
}

void ContentTitleWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        toggleButtonClicked();
    QWidget::mouseReleaseEvent(event);
}
