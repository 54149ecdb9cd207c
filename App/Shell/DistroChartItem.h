#pragma once

#include <qwt_plot_barchart.h>

#include <QColor>
#include <QList>
#include <QStringList>

// The chart's one bar item: a colour, a title and a count per bar, in bar order.
class DistroChartItem : public QwtPlotBarChart
{
public:
    DistroChartItem();

    void setColours(const QList<QColor> &colours) { m_colours = colours; }
    void setTitles(const QStringList &titles) { m_titles = titles; }
    void setValues(const QList<double> &values) { m_values = values; }
    void setBar(int bar, const QColor &colour, double value);
    // The colour of a count written above its bar.
    void setTextColour(const QColor &colour) { m_textColour = colour; }
    QList<QColor> colours() const { return m_colours; }
    QStringList titles() const { return m_titles; }
    QList<double> values() const { return m_values; }
    // Tells the plot that the bars changed.
    void barsChanged() { itemChanged(); }

    QwtColumnSymbol *specialSymbol(int sampleIndex, const QPointF &sample) const override;
    QwtText barTitle(int sampleIndex) const override;

private:
    QList<QColor> m_colours;
    QColor m_textColour = QColor(Qt::black);
    QStringList m_titles;
    QList<double> m_values;
};
