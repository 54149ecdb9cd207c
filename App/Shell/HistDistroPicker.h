#pragma once

#include <qwt_plot_picker.h>

// Shows "<caption> <count>" while the cursor is over a bar of the chart, nothing between bars.
class HistDistroPicker : public QwtPlotPicker
{
public:
    explicit HistDistroPicker(QWidget *canvas);

    // The bar that covers x across a canvas of the given width, -1 between bars.
    static int barAt(int x, int canvasWidth, int bars, int spacing);

    QwtText trackerText(const QPoint &position) const override;
};
