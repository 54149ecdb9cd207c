#include "EnableRatingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

EnableRatingLabel::EnableRatingLabel(const QString &colour, const QString &caption,
                                     QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_captionText(caption)
    , m_dot(new QLabel(this))
    , m_caption(new QLabel(caption, this))
{
    // The radius of half the size rounds the square into a filled circle.
    m_dot->setFixedSize(16, 16);
    m_dot->setStyleSheet(
        QStringLiteral("background-color:%1;border-radius:8px;border-style:hidden;").arg(colour));
    // The kit's 12-pixel face, so that the longest caption fits the 60 pixels.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    m_caption->setFont(font);
    m_caption->setFixedSize(60, 25);
    m_caption->setStyleSheet(QStringLiteral("background-color:transparent;"));
    auto *dotRow = new QHBoxLayout;
    dotRow->setContentsMargins(0, 0, 15, 0);
    dotRow->addStretch();
    dotRow->addWidget(m_dot);
    dotRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(dotRow);
    layout->addWidget(m_caption);
}
