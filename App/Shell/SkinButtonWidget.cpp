/*
 * Builds a launcher from a picture button and two labels and turns two kinds of input into one
 * clicked() signal. The picture button's own click is relayed, while presses on the labels or the
 * space around them arrive in the mouse handlers here.
 */
#include "SkinButtonWidget.h"

#include "Widgets/PushButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

SkinButtonWidget::SkinButtonWidget(QWidget *parent)
    : QWidget(parent)
    , m_button(new PushButton(this))
    , m_titleLabel(new QLabel(this))
    , m_descriptionLabel(new QLabel(this))
    , m_layout(new QHBoxLayout(this))
    , m_textLayout(new QVBoxLayout)
{
    QFont titleFont(QStringLiteral("微软雅黑"));
    titleFont.setPixelSize(15);
    // On Qt 5's weight scale 75 is bold and 50, used for the description, is normal.
    titleFont.setWeight(75);
    m_titleLabel->setFont(titleFont);
    // White on the light grey of old read at 1.6:1; this grey keeps the badge at 5.9:1.
    m_titleLabel->setStyleSheet(
        QStringLiteral("color:white;background-color:#5c6670;border:2px solid #5c6670"));
    // A narrow window wraps the texts between words instead of cutting a word.
    m_titleLabel->setWordWrap(true);
    QFont descriptionFont(QStringLiteral("微软雅黑"));
    descriptionFont.setPixelSize(12);
    descriptionFont.setWeight(50);
    m_descriptionLabel->setFont(descriptionFont);
    m_descriptionLabel->setWordWrap(true);

    m_textLayout->addWidget(m_titleLabel, 0, Qt::AlignLeft | Qt::AlignBottom);
    m_textLayout->addWidget(m_descriptionLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->addWidget(m_button);
    m_layout->addSpacing(8);
    m_layout->addLayout(m_textLayout);
    connect(m_button, &PushButton::clicked, this, &SkinButtonWidget::clicked);
}

void SkinButtonWidget::setPicName(const QString &name)
{
    m_picName = name;
    m_button->setPicName(name);
}

void SkinButtonWidget::setDescriptionColour(const QColor &colour)
{
    // An empty style sheet removes an earlier colour.
    m_descriptionLabel->setStyleSheet(
        colour.isValid() ? QStringLiteral("color:%1").arg(colour.name()) : QString());
}

void SkinButtonWidget::setTexts(const QString &title, const QString &description)
{
    m_title = title;
    m_description = description;
    m_titleLabel->setText(title);
    m_descriptionLabel->setText(description);
}

void SkinButtonWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_pressX = event->x();
    m_pressY = event->y();
    // The release handler needs this flag, so a release without a left press here emits nothing.
    m_mouseDown = true;
}

void SkinButtonWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_mouseDown)
        return;
    // Cleared before the position test, so a press that was dragged away cannot count later.
    // Pressed at (10, 10) and released at (11, 10), the widget emits nothing.
    m_mouseDown = false;
    if (event->x() == m_pressX && event->y() == m_pressY)
        emit clicked();
}
