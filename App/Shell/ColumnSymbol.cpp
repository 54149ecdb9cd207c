/*
 * Paints one bar of the chart together with its count. Drawing fills the column's pixel rectangle,
 * works out whether the count fits inside, and picks the text colour: black or white against the
 * bar's own colour inside, the caller's text colour above.
 */
#include "ColumnSymbol.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

ColumnSymbol::ColumnSymbol(const QColor &colour, double value, double dataHeight,
                           const QColor &textColour)
    : QwtColumnSymbol(QwtColumnSymbol::NoStyle)
    , m_colour(colour)
    , m_textColour(textColour)
    , m_value(value)
    , m_dataHeight(dataHeight)
{
}

// With a data height of 59 and a font height of 16 the limit is 43, so a count of 20 goes above
// the bar and 50 stays inside. A data height of 0 keeps the count inside.
ColumnSymbol::Label ColumnSymbol::labelPlacement(const QRectF &bar, double value,
                                                 double dataHeight, int fontHeight)
{
    // A bar shorter than a line of text in plot units keeps its count above it, in black.
    if (dataHeight > 0 && dataHeight - fontHeight > value)
        return {QRectF(bar.x(), bar.y() - fontHeight, bar.width(), bar.height() + fontHeight),
                QColor(Qt::black)};
    return {bar, QColor(Qt::white)};
}

QColor ColumnSymbol::readableOn(const QColor &ground)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    // The two contrasts are equal at a luminance of about 0.18; brighter grounds get black text.
    const double luminance = 0.2126 * linear(ground.redF()) + 0.7152 * linear(ground.greenF())
                             + 0.0722 * linear(ground.blueF());
    // Contrast with black is (L + 0.05) / 0.05, with white 1.05 / (L + 0.05).
    return (luminance + 0.05) * (luminance + 0.05) > 0.05 * 1.05 ? QColor(Qt::black)
                                                                 : QColor(Qt::white);
}

void ColumnSymbol::draw(QPainter *painter, const QwtColumnRect &columnRect) const
{
    const QRectF rect = columnRect.toRect();
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_colour);
    painter->drawRect(rect);
    const int fontHeight = QFontMetrics(QApplication::font()).height();
    const Label label = labelPlacement(rect, m_value, m_dataHeight, fontHeight);
    // An unchanged rectangle is the sign that the count stays inside.
    const bool inside = label.rect == rect;
    painter->setPen(inside ? readableOn(m_colour) : m_textColour);
    painter->drawText(label.rect, Qt::AlignHCenter | Qt::AlignTop,
                      QString::number(m_value, 'g', 6));
    painter->restore();
}
