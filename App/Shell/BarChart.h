#pragma once

#include <qwt_plot.h>

#include <QMap>
#include <QStringList>

class DistroChartItem;

// The home page's bar chart of alarm counts: five bars (lost, block, motion, alarm, intell)
// coloured by kind, the count on each bar, a value axis that always reaches the tallest bar,
// the count under the cursor, and the skin picture showing through the plotting area.
class BarChart : public QwtPlot
{
    Q_OBJECT

public:
    // Alarm type keys of the update map; 300 stands for every intelligent family.
    static const QList<int> keys;

    explicit BarChart(QWidget *parent = nullptr);

    DistroChartItem *item() const { return m_bars; }
    QStringList labels() const { return m_labels; }

    // The value axis for a largest count: top and step.
    struct Axis {
        int top;
        int step;
    };
    static Axis valueAxis(double maximum);
    // The bar of an alarm type key, -1 for a key the chart has no bar for.
    static int barOfKey(int key);
    static QColor colourOfKey(int key);

public slots:
    void setOrientation(int orientation);
    void onSlotUpdateHistogram(QMap<int, double> info);
    void onSlotChangedSkins(bool isDefault);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_labels;
    DistroChartItem *m_bars;
};
