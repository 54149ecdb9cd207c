/*
 * Finds the bar under the cursor from pixel positions alone and shows its title and sample value
 * as the tracker text.
 */
#include "HistDistroPicker.h"

#include "DistroChartItem.h"

#include <qwt_plot.h>
#include <qwt_text.h>

HistDistroPicker::HistDistroPicker(QWidget *canvas)
    : QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::NoRubberBand,
                    QwtPicker::AlwaysOn, canvas)
{
    setTrackerPen(QColor(Qt::black));
}

// Lays out equal bars with a gap before, between and after them. With a canvas of 100, 3 bars and
// a spacing of 10, each bar is (100 - 40) / 3 = 20 wide, and they cover 10 to 30, 40 to 60 and 70
// to 90, both ends included.
int HistDistroPicker::barAt(int x, int canvasWidth, int bars, int spacing)
{
    if (bars <= 0)
        return -1;
    const int width = (canvasWidth - spacing * (bars + 1)) / bars;
    for (int i = 0; i < bars; ++i) {
        if (x >= i * width + (i + 1) * spacing && x <= (i + 1) * (spacing + width))
            return i;
    }
    return -1;
}

QwtText HistDistroPicker::trackerText(const QPoint &position) const
{
    const QwtPlot *chart = plot();
    if (!chart)
        return QwtText();
    const DistroChartItem *item = nullptr;
    for (QwtPlotItem *plotItem : chart->itemList(QwtPlotItem::Rtti_PlotBarChart)) {
        item = dynamic_cast<const DistroChartItem *>(plotItem);
        if (item)
            break;
    }
    if (!item)
        return QwtText();
    const int bars = int(item->dataSize());
    const int bar = barAt(position.x(), canvas()->width(), bars, item->spacing());
    if (bar < 0)
        return QwtText();
    QString text;
    // Titles are used only when there is one for each sample; otherwise the number stands alone.
    if (item->titles().size() == bars)
        text = item->titles().at(bar);
    text += QLatin1Char(' ') + QString::number(item->sample(bar).y(), 'g', 6);
    return QwtText(text);
}
