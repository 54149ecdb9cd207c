/*
 * Draws a fixed-height caption tag whose width is set once from its text. The style sheet supplies
 * the band and the left rule through the base class, then paintEvent() adds a white line and the
 * caption on top.
 */
#include "Label.h"

#include <QFontMetrics>
#include <QPainter>

Label::Label(const QString &text, QWidget *parent)
    : QLabel(parent)
    , m_caption(text)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("color:#373738;background-color:#c0e7ff;border-style:solid;"
                                 "border-left-width:2px;border-left-color:#0682ec;"));
    setFixedHeight(20);
    // Measured in the label's own font, with 10 pixels to spare for the rule and the margins.
    setFixedWidth(fontMetrics().horizontalAdvance(text) + 10);
}

void Label::paintEvent(QPaintEvent *event)
{
    // Must come first, as the base paints the background that would cover the line and the text.
    QLabel::paintEvent(event);
    setFixedHeight(20);
    QPainter painter(this);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(3, 0, 3, height());
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor(55, 55, 56));
    const int textWidth = QFontMetrics(font).horizontalAdvance(m_caption);
    // drawText() takes the baseline's left end: at width 60 and a text of 41 it is x 10, and
    // height 20 gives y 14.
    painter.drawText((width() - textWidth + 1) / 2, (height() + 1) / 2 + 4, m_caption);
}
