#pragma once

#include <qwt_column_symbol.h>

#include <QColor>
#include <QRectF>

// One bar: filled in its colour with its count written into its top, or just above it when
// the bar is too short for the text.
class ColumnSymbol : public QwtColumnSymbol
{
public:
    // textColour: the count's colour above a short bar, to read on the chart's ground.
    ColumnSymbol(const QColor &colour, double value, double dataHeight,
                 const QColor &textColour = QColor(Qt::black));

    struct Label {
        QRectF rect;
        QColor colour;
    };
    // Where the count goes for a bar rectangle in pixels.
    static Label labelPlacement(const QRectF &bar, double value, double dataHeight,
                                int fontHeight);

    // Black or white, whichever reads better on the colour.
    static QColor readableOn(const QColor &ground);

    void draw(QPainter *painter, const QwtColumnRect &rect) const override;

private:
    QColor m_colour;
    QColor m_textColour;
    double m_value;
    double m_dataHeight;
};
