/*
 * Draws five alarm counts as coloured bars on a Qwt plot. An update brings a map from alarm key to
 * count; one table gives each key its bar and colour, the counts go to the chart item as samples,
 * and the value axis is then scaled to the largest of them. A skin change recolours the texts, and
 * painting matches the canvas background to the piece of skin picture behind it.
 */
#include "BarChart.h"

#include "DistroChartItem.h"
#include "DistroScaleDraw.h"
#include "HistDistroPicker.h"
#include "Theme.h"

#include <qwt_plot_canvas.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include <cmath>

namespace {

struct BarKind {
    int key;
    int bar;
    const char *colour;
};

// In key order, as the update walks the map.
const BarKind kKinds[] = {
    {2, 0, "DodgerBlue"}, {3, 2, "SteelBlue"}, {4, 1, "#d77751"},
    {5, 3, "Indigo"},     {300, 4, "#2999d9"},
};
// The bar numbers in the table index arrays of this size, so they must stay within 0 to 4. The
// labels follow bar order, not key order: key 3 has bar 2, which is the third label.
constexpr int kBars = 5;
const QColor kUnsetColour(QStringLiteral("#55dd33"));

} // namespace

const QList<int> BarChart::keys = {3, 2, 4, 5, 300};

int BarChart::barOfKey(int key)
{
    for (const BarKind &kind : kKinds) {
        if (kind.key == key)
            return kind.bar;
    }
    return -1;
}

// A key without a bar gives an invalid colour, so callers check barOfKey first.
QColor BarChart::colourOfKey(int key)
{
    for (const BarKind &kind : kKinds) {
        if (kind.key == key)
            return QColor(QLatin1String(kind.colour));
    }
    return QColor();
}

BarChart::Axis BarChart::valueAxis(double maximum)
{
    // Without counts the axis gets a fixed range; the formula below would end it at 9.
    if (maximum < 1)
        return {99, 10};
    // One step more than a tenth, so the tallest bar always lies under the top.
    const int step = int(std::floor(maximum / 10)) + 1;
    // A maximum of 57 gives step 6 and top 59; 100 gives step 11 and top 109.
    return {step * 10 - 1, step};
}

BarChart::BarChart(QWidget *parent)
    : QwtPlot(parent)
    , m_bars(new DistroChartItem)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("*{ font-size:12px; }"));

    auto *plotCanvas = new QwtPlotCanvas;
    plotCanvas->setLineWidth(0);
    plotCanvas->setBorderRadius(0);
    plotCanvas->setFrameStyle(QFrame::Box | QFrame::Sunken);
    plotCanvas->setFocusIndicator(QwtPlotCanvas::ItemFocusIndicator);
    plotCanvas->setPaintAttribute(QwtPlotCanvas::BackingStore, false);
    plotCanvas->setAttribute(Qt::WA_StyledBackground, false);
    plotCanvas->setAutoFillBackground(true);
    setCanvas(plotCanvas);
    setContentsMargins(0, 0, 0, 0);

    m_labels << tr("Lost") << tr("Block") << tr("Motion") << tr("Alarm") << tr("Intell");
    m_bars->setTitles(m_labels);
    m_bars->setValues(QList<double>() << 0 << 0 << 0 << 0 << 0);
    QList<QColor> colours;
    for (int i = 0; i < kBars; ++i)
        colours << kUnsetColour;
    m_bars->setColours(colours);
    m_bars->setSamples(QVector<double>(kBars, 0.0));
    // The plot deletes its attached items by default, so the destructor needs no delete for the
    // bars.
    m_bars->attach(this);

    new HistDistroPicker(plotCanvas);

    // Needs m_labels filled, because the label axis takes its tick count and its texts from there.
    setOrientation(0);
    setAutoReplot(true);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this, &BarChart::onSlotChangedSkins);
    onSlotChangedSkins(Theme::instance()->isDefaultSkin());
}

// 0 stands the bars up with their labels below; any other value lays them down with the labels on
// the left.
void BarChart::setOrientation(int orientation)
{
    const bool vertical = orientation == 0;
    m_bars->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    const int labelAxis = vertical ? QwtPlot::xBottom : QwtPlot::yLeft;
    const int valueAxis = vertical ? QwtPlot::yLeft : QwtPlot::xBottom;
    setAxisMaxMajor(labelAxis, m_labels.size());
    setAxisScaleDraw(labelAxis, new DistroScaleDraw(m_labels));
    setAxisScale(valueAxis, 0, 10);
    setAxisMaxMajor(valueAxis, 10);
    auto *valueDraw = new QwtScaleDraw;
    valueDraw->setTickLength(QwtScaleDiv::MinorTick, 0);
    valueDraw->setTickLength(QwtScaleDiv::MediumTick, 0);
    valueDraw->setTickLength(QwtScaleDiv::MajorTick, 2);
    setAxisScaleDraw(valueAxis, valueDraw);
    replot();
}

// Keys without a bar are skipped in both passes, so they change neither a bar nor the axis. A bar
// whose key is absent from the map gets sample 0.
void BarChart::onSlotUpdateHistogram(QMap<int, double> info)
{
    // The maximum starts at the smallest key the chart has a bar for.
    double maximum = 0.0;
    for (auto it = info.constBegin(); it != info.constEnd(); ++it) {
        if (barOfKey(it.key()) >= 0) {
            maximum = it.value();
            break;
        }
    }
    QVector<double> samples(kBars, 0.0);
    for (auto it = info.constBegin(); it != info.constEnd(); ++it) {
        const int bar = barOfKey(it.key());
        if (bar < 0)
            continue;
        samples[bar] = it.value();
        // The first known key equals the starting maximum and passes this test, so the starting
        // value is cut to a whole number too.
        if (it.value() >= maximum)
            maximum = std::trunc(it.value());
        m_bars->setBar(bar, colourOfKey(it.key()), it.value());
        m_bars->barsChanged();
    }
    m_bars->setSamples(samples);
    const Axis axis = valueAxis(maximum);
    setAxisScale(QwtPlot::yLeft, 0, axis.top, axis.step);
    setAxisMaxMajor(QwtPlot::yLeft, 10);
    replot();
}

void BarChart::onSlotChangedSkins(bool isDefault)
{
    // Over a skin the chart lies on its group's veil: light texts, no ground of its own.
    const QColor text = isDefault ? QColor(Qt::black) : Theme::skinText();
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
        QwtScaleWidget *scale = axisWidget(axis);
        QPalette palette = scale->palette();
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
        scale->setPalette(palette);
    }
    m_bars->setTextColour(text);
    m_bars->barsChanged();
    resize(200, 200);
    replot();
}

void BarChart::paintEvent(QPaintEvent *event)
{
    QwtPlot::paintEvent(event);
    QWidget *plotCanvas = canvas();
    Theme *theme = Theme::instance();
    QBrush brush;
    if (theme->isDefaultSkin()) {
        brush = QBrush(Qt::white);
    } else {
        // A QRect made from two points includes both corners, hence the -1: a canvas 100 wide
        // spans 0 to 99.
        const QRect global(plotCanvas->mapToGlobal(QPoint(0, 0)),
                           plotCanvas->mapToGlobal(QPoint(plotCanvas->width() - 1,
                                                          plotCanvas->height() - 1)));
        QPixmap piece = theme->skinPixmap(true).copy(theme->mapRectFromGlobal(global));
        // With no picture to cut from, the canvas keeps the background it already has.
        if (piece.isNull())
            return;
        // Under the same veil as the group around the chart, so its light texts read.
        QPainter veil(&piece);
        veil.fillRect(piece.rect(), Theme::skinVeil());
        // Painting has to end before the brush takes the pixmap.
        veil.end();
        brush = QBrush(piece);
    }
    // Setting the same background again would only repaint the canvas for nothing.
    if (canvasBackground() != brush)
        setCanvasBackground(brush);
}
