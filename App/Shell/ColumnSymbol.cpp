#include "ColumnSymbol.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

ColumnSymbol::ColumnSymbol(const QColor &colour, double value, double dataHeight)
    : QwtColumnSymbol(QwtColumnSymbol::NoStyle)
    , m_colour(colour)
    , m_value(value)
    , m_dataHeight(dataHeight)
{
}

ColumnSymbol::Label ColumnSymbol::labelPlacement(const QRectF &bar, double value,
                                                 double dataHeight, int fontHeight)
{
    // A bar shorter than a line of text in plot units keeps its count above it, in black.
    if (dataHeight > 0 && dataHeight - fontHeight > value)
        return {QRectF(bar.x(), bar.y() - fontHeight, bar.width(), bar.height() + fontHeight),
                QColor(Qt::black)};
    return {bar, QColor(Qt::white)};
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
    painter->setPen(label.colour);
    painter->drawText(label.rect, Qt::AlignHCenter | Qt::AlignTop,
                      QString::number(m_value, 'g', 6));
    painter->restore();
}
