/*
 * Supplies each bar's symbol and legend title from lists kept beside the chart's own samples, so
 * the lists must follow the samples' bar order. An index outside a list gets a white colour, a
 * zero count or an empty title.
 */
#include "DistroChartItem.h"

#include "ColumnSymbol.h"

#include <QPalette>

DistroChartItem::DistroChartItem()
    : QwtPlotBarChart(QString())
{
    setLegendMode(QwtPlotBarChart::LegendBarTitles);
    setLegendIconSize(QSize(10, 14));
    setLayoutPolicy(QwtPlotBarChart::AutoAdjustSamples);
    setLayoutHint(4.0);
    setSpacing(10);
}

void DistroChartItem::setBar(int bar, const QColor &colour, double value)
{
    if (bar < 0 || bar >= m_colours.size() || bar >= m_values.size())
        return;
    // The title stays and the plot is not told; barsChanged() does that, so several bars can
    // change before one redraw.
    m_colours[bar] = colour;
    m_values[bar] = value;
}

QwtColumnSymbol *DistroChartItem::specialSymbol(int sampleIndex, const QPointF &) const
{
    const bool known = sampleIndex >= 0 && sampleIndex < m_colours.size();
    const QColor colour = known ? m_colours.at(sampleIndex) : QColor(Qt::white);
    const double value = sampleIndex >= 0 && sampleIndex < m_values.size()
                             ? m_values.at(sampleIndex) : 0.0;
    // Qwt draws with the returned symbol and then deletes it, so each call must make a new one.
    auto *symbol = new ColumnSymbol(colour, value, boundingRect().height(), m_textColour);
    symbol->setLineWidth(2);
    symbol->setFrameStyle(QwtColumnSymbol::NoFrame);
    symbol->setPalette(QPalette(colour));
    return symbol;
}

QwtText DistroChartItem::barTitle(int sampleIndex) const
{
    if (sampleIndex < 0 || sampleIndex >= m_titles.size())
        return QwtText();
    return QwtText(m_titles.at(sampleIndex));
}
