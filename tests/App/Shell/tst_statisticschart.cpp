// The alarm chart: bars by key with their colours and titles, the value axis, the tracker
// text, the bar drawing and label rule, and the plotting area in both kinds of skin.
#include "ShellTest.h"

#include "BarChart.h"
#include "ColumnSymbol.h"
#include "DistroChartItem.h"
#include "DistroScaleDraw.h"
#include "HistDistroPicker.h"

#include <qwt_column_symbol.h>
#include <qwt_interval.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <QVBoxLayout>

namespace {

// The picker is reached as a child object of the canvas, the one place the tests get at it.
// findChild() gives null when the canvas has no such child.
HistDistroPicker *pickerOf(BarChart &chart)
{
    return chart.canvas()->findChild<HistDistroPicker *>();
}

} // namespace

class StatisticsChartTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithUnsetBars();
    void updateSetsBarsByKey();
    void keyOutsideTheTableIsIgnored();
    void valueAxis_data();
    void valueAxis();
    void axisOfAnUpdate();
    void trackerText_data();
    void trackerText();
    void barOfZeroDrawsNothing();
    void labelInsideOrAbove_data();
    void labelInsideOrAbove();
    void scaleLabels();
    void plottingAreaWhiteInTheDefaultSkin();
    void plottingAreaShowsTheSkinBehindIt();

private:
    // Built anew for each test. Charts created with it as parent are deleted along with it.
    shelltest::Host *m_host = nullptr;
};

void StatisticsChartTest::init()
{
    m_host = new shelltest::Host;
    setMainWindow(m_host);
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
}

// The theme outlives a single test, so the skin goes back to skin_1 here; otherwise the gradient
// skin of plottingAreaShowsTheSkinBehindIt() could leak into the next test. Deleting the host also
// deletes the charts parented to it.
void StatisticsChartTest::cleanup()
{
    delete m_host;
    m_host = nullptr;
    setMainWindow(nullptr);
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
}

// Before any update the chart already has its five titled bars, all at 0.0 and all in one colour.
// The per-bar colours appear only with the first update.
void StatisticsChartTest::startsWithUnsetBars()
{
    BarChart chart;
    DistroChartItem *item = chart.item();
    QCOMPARE(item->dataSize(), size_t(5));
    QCOMPARE(item->colours(), QVector<QColor>(5, QColor(QStringLiteral("#55dd33"))).toList());
    QCOMPARE(item->values(), QVector<double>(5, 0.0).toList());
    QCOMPARE(item->titles(),
             (QStringList{"Lost", "Block", "Motion", "Alarm", "Intell"}));
    QCOMPARE(chart.labels(), item->titles());
}

void StatisticsChartTest::updateSetsBarsByKey()
{
    BarChart chart;
    chart.onSlotUpdateHistogram({{2, 3}, {3, 10}, {4, 0}, {5, 1}, {300, 7}});
    DistroChartItem *item = chart.item();
    // Bars do not follow key order: key 4 fills bar 1 (Block) and key 3 fills bar 2 (Motion), so
    // the 10 lands at index 2. Keys 2, 5 and 300 fill bars 0, 3 and 4.
    const QList<double> expected = {3, 0, 10, 1, 7};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(item->sample(i).y(), expected.at(i));
    QCOMPARE(item->values(), expected);
    QCOMPARE(item->colours(),
             (QList<QColor>{QColor("DodgerBlue"), QColor("#d77751"), QColor("SteelBlue"),
                            QColor("Indigo"), QColor("#2999d9")}));
    QCOMPARE(item->barTitle(2).text(), QStringLiteral("Motion"));
    // Index 5 is one past the last bar and -1 one before the first. Both must give an empty title,
    // not an access outside the list.
    QCOMPARE(item->barTitle(5).text(), QString());
    QCOMPARE(item->barTitle(-1).text(), QString());
    // Each bar's symbol carries its colour; one outside the bars is white.
    QScopedPointer<QwtColumnSymbol> symbol(item->specialSymbol(1, QPointF()));
    QCOMPARE(symbol->palette().color(QPalette::Window), QColor("#d77751"));
    // specialSymbol() makes a symbol that the caller has to delete, hence the scoped pointers.
    QScopedPointer<QwtColumnSymbol> outside(item->specialSymbol(9, QPointF()));
    QCOMPARE(outside->palette().color(QPalette::Window), QColor(Qt::white));
}

// Keys 1 and 7 belong to no bar. They carry by far the largest values here, so that any effect
// they had would show.
void StatisticsChartTest::keyOutsideTheTableIsIgnored()
{
    BarChart chart;
    chart.onSlotUpdateHistogram({{1, 800}, {2, 4}, {7, 500}, {300, 6}});
    const QList<double> expected = {4, 0, 0, 0, 6};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(chart.item()->sample(i).y(), expected.at(i));
    // The axis is scaled from the bars that were kept, whose largest value is 6. Had the 800
    // counted, the top would have to be at least 800.
    QCOMPARE(chart.axisScaleDiv(QwtPlot::yLeft).upperBound(), 9.0);
}

// For a positive maximum the top is one below the next multiple of ten strictly above it, and the
// step is a tenth of top + 1: 23 gives 30 - 1 = 29 and 30 / 10 = 3.
void StatisticsChartTest::valueAxis_data()
{
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("step");
    // Without a positive maximum there is nothing to scale to, so 0 and the negative row both get
    // the axis 0 to 99 in steps of 10.
    QTest::newRow("nothing") << 0.0 << 99 << 10;
    QTest::newRow("one") << 1.0 << 9 << 1;
    QTest::newRow("one below ten") << 9.0 << 9 << 1;
    // The tallest bar would stand above an axis of 0 to 9.
    QTest::newRow("ten") << 10.0 << 19 << 2;
    QTest::newRow("eleven") << 11.0 << 19 << 2;
    QTest::newRow("23") << 23.0 << 29 << 3;
    QTest::newRow("37") << 37.0 << 39 << 4;
    // 39 just fits under a top of 39. The next row, 40, needs the next ten and gets 49.
    QTest::newRow("39, one below forty") << 39.0 << 39 << 4;
    QTest::newRow("40") << 40.0 << 49 << 5;
    QTest::newRow("41") << 41.0 << 49 << 5;
    QTest::newRow("100") << 100.0 << 109 << 11;
    QTest::newRow("negative") << -3.0 << 99 << 10;
}

void StatisticsChartTest::valueAxis()
{
    QFETCH(double, maximum);
    QFETCH(int, top);
    QFETCH(int, step);
    const BarChart::Axis axis = BarChart::valueAxis(maximum);
    QCOMPARE(axis.top, top);
    QCOMPARE(axis.step, step);
    // Checked apart from the table, so a row that put the top below its own maximum would fail as
    // well.
    QVERIFY(maximum <= axis.top);
}

// Follows the values of valueAxis() into the plot itself: the largest bar is 10, which gives a top
// of 19 and a step of 2.
void StatisticsChartTest::axisOfAnUpdate()
{
    BarChart chart;
    chart.onSlotUpdateHistogram({{2, 3}, {3, 10}, {4, 0}, {5, 1}, {300, 7}});
    QCOMPARE(chart.axisScaleDiv(QwtPlot::yLeft).lowerBound(), 0.0);
    QCOMPARE(chart.axisScaleDiv(QwtPlot::yLeft).upperBound(), 19.0);
    QCOMPARE(chart.axisStepSize(QwtPlot::yLeft), 2.0);
    // A second update on the same chart, now with nothing but zeros. The axis must go to 0 to 99
    // and not keep the 19 of the first update.
    chart.onSlotUpdateHistogram({{2, 0}, {3, 0}, {4, 0}, {5, 0}, {300, 0}});
    QCOMPARE(chart.axisScaleDiv(QwtPlot::yLeft).upperBound(), 99.0);
    QCOMPARE(chart.axisStepSize(QwtPlot::yLeft), 10.0);
}

// The numbers in the texts come from the map that trackerText() passes in, and the bar column
// doubles as the result expected of barAt().
void StatisticsChartTest::trackerText_data()
{
    QTest::addColumn<int>("bar");     // -1: between bars
    QTest::addColumn<QString>("text");
    QTest::newRow("middle of Lost") << 0 << "Lost 3";
    QTest::newRow("middle of Motion") << 2 << "Motion 10";
    QTest::newRow("middle of Intell") << 4 << "Intell 7";
    QTest::newRow("between Block and Motion") << -1 << "";
}

void StatisticsChartTest::trackerText()
{
    QFETCH(int, bar);
    QFETCH(QString, text);
    BarChart chart;
    chart.resize(240, 260);
    chart.onSlotUpdateHistogram({{2, 3}, {3, 10}, {4, 0}, {5, 1}, {300, 7}});
    chart.show();
    // The canvas gets its final width from the layout of the shown chart, so the pixel positions
    // below are worked out only after this.
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const int width = chart.canvas()->width();
    // Five bars share what six gaps of 10 leave over: one gap before, one after and four between.
    // A canvas 210 wide gives b = 30; the middle of bar 2 is then 60 + 30 + 15 = 105, and the
    // middle of the gap after bar 1 is 60 + 20 + 5 = 85.
    const int b = (width - 10 * 6) / 5;
    // The middle of a bar, or the middle of the gap after bar 1.
    const int x = bar >= 0 ? bar * b + (bar + 1) * 10 + b / 2 : 2 * b + 2 * 10 + 5;
    QCOMPARE(HistDistroPicker::barAt(x, width, 5, 10), bar);
    // The point is 20 pixels below the canvas top, well above the Lost bar of 3 on an axis up to
    // 19. The text must come all the same, since the place across the canvas decides the bar and
    // not the height.
    QCOMPARE(pickerOf(chart)->trackerText(QPoint(x, 20)).text(), text);
}

// Tests the symbol alone on a white image first, then the whole chart, where the bar passes
// through the plot's own scaling.
void StatisticsChartTest::barOfZeroDrawsNothing()
{
    QImage image(60, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are compared.
        QPainter painter(&image);
        ColumnSymbol symbol(QColor("DodgerBlue"), 0, 10);
        // Zero height: the vertical interval starts and ends at 50, while the width is a normal
        // 30.
        QwtColumnRect flat;
        flat.hInterval = QwtInterval(10, 40);
        flat.vInterval = QwtInterval(50, 50);
        symbol.draw(&painter, flat);
        // Zero width, with a normal height of 40. This too must leave no mark, not even an
        // outline.
        QwtColumnRect narrow;
        narrow.hInterval = QwtInterval(20, 20);
        narrow.vInterval = QwtInterval(10, 50);
        symbol.draw(&painter, narrow);
    }
    const QVector<kittest::Region> untouched = {{"whole", image.rect(), Qt::white}};
    KIT_COMPARE_REGIONS(image, untouched, 0, QStringLiteral("zero-bar"));

    // In the chart: no bar colour where a bar of 0 would stand.
    BarChart chart;
    chart.resize(240, 260);
    // Only Motion has a value, which gives the plot a real axis of 0 to 19 with the Lost bar lying
    // flat on its base.
    chart.onSlotUpdateHistogram({{2, 0}, {3, 10}, {4, 0}, {5, 0}, {300, 0}});
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const QImage grab = kittest::grab(chart.canvas());
    const int b = (chart.canvas()->width() - 60) / 5;
    // Bar 0 starts after the first gap of 10. With a canvas 210 wide b is 30 and the column looked
    // at is 25.
    const int lostMiddle = 10 + b / 2;
    // The column is read from top to bottom, so a thin line left at the base of the plot would be
    // found too.
    for (int y = 0; y < grab.height(); ++y)
        QVERIFY(!kittest::near(grab.pixel(lostMiddle, y), QColor("DodgerBlue"), 10));
}

// The rows fit one rule, with the font height of 15 used in the test: the label goes above when
// more than 15 is left between value and data height. 100 - 50 = 50 goes above, 100 - 85 = 15
// stays inside, and so does 0 - 0.
void StatisticsChartTest::labelInsideOrAbove_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("dataHeight");
    QTest::addColumn<bool>("above");
    QTest::newRow("short bar: above") << 50.0 << 100.0 << true;
    QTest::newRow("tall bar: inside") << 90.0 << 100.0 << false;
    QTest::newRow("exactly a font height below the top: inside") << 85.0 << 100.0 << false;
    QTest::newRow("no data height: inside") << 0.0 << 0.0 << false;
}

void StatisticsChartTest::labelInsideOrAbove()
{
    QFETCH(double, value);
    QFETCH(double, dataHeight);
    QFETCH(bool, above);
    const QRectF bar(10, 40, 30, 60);
    const ColumnSymbol::Label label = ColumnSymbol::labelPlacement(bar, value, dataHeight, 15);
    if (above) {
        // The rectangle grows upwards by the font height: its top moves from 40 to 25 and its
        // height from 60 to 75, so the bottom edge stays at 100.
        QCOMPARE(label.rect, QRectF(10, 25, 30, 75));
        QCOMPARE(label.colour, QColor(Qt::black));
    } else {
        QCOMPARE(label.rect, bar);
        QCOMPARE(label.colour, QColor(Qt::white));
    }
}

void StatisticsChartTest::scaleLabels()
{
    const DistroScaleDraw draw({"Lost", "Block", "Motion", "Alarm", "Intell"});
    QCOMPARE(draw.label(0).text(), QStringLiteral("Lost"));
    // Positions are rounded to the nearest bar: 1.6 gives bar 2, where cutting off the fraction
    // would give Block.
    QCOMPARE(draw.label(1.6).text(), QStringLiteral("Motion"));
    QCOMPARE(draw.label(4.4).text(), QStringLiteral("Intell"));
    // Positions that round to no bar, here 5 and -1, get an empty label.
    QCOMPARE(draw.label(5).text(), QString());
    QCOMPARE(draw.label(-1).text(), QString());
}

void StatisticsChartTest::plottingAreaWhiteInTheDefaultSkin()
{
    m_host->resize(400, 400);
    auto *chart = new BarChart(m_host);
    chart->setGeometry(50, 50, 240, 260);
    // All bars at 1 give an axis of 0 to 9, so each takes up about a ninth of the height and the
    // top third stays free for the measurement.
    chart->onSlotUpdateHistogram({{2, 1}, {3, 1}, {4, 1}, {5, 1}, {300, 1}});
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host));
    // repaint() paints at once, without waiting for the event loop, so the grab that follows shows
    // the current state.
    chart->repaint();
    const QImage canvas = kittest::grab(chart->canvas());
    // Above the short bars and their labels.
    const QVector<kittest::Region> regions = {
        {"top band", QRect(0, 0, canvas.width(), canvas.height() / 3), Qt::white}};
    KIT_COMPARE_REGIONS(canvas, regions, 0, QStringLiteral("chart-default-skin"));
}

void StatisticsChartTest::plottingAreaShowsTheSkinBehindIt()
{
    // A skin whose colour tells where each pixel came from.
    QImage skin(400, 400, QImage::Format_RGB32);
    // Red grows with x and green with y, so a picture drawn at the wrong offset gives wrong
    // colours. A shift of 40 pixels sideways changes red by about 25.
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 400; ++x)
            skin.setPixel(x, y, qRgb(x * 255 / 399, y * 255 / 399, 128));
    }
    QVERIFY(skin.save(QStringLiteral("gradient.png")));
    m_host->resize(400, 400);
    // The host stands away from the screen corner, so its own coordinates differ from screen
    // coordinates and a mix-up of the two would show.
    m_host->move(30, 40);
    auto *layout = new QVBoxLayout(m_host);
    layout->setContentsMargins(60, 70, 60, 50);
    auto *chart = new BarChart(m_host);
    layout->addWidget(chart);
    chart->onSlotUpdateHistogram({{2, 1}, {3, 1}, {4, 1}, {5, 1}, {300, 1}});
    Theme::instance()->setSkin(QDir::current().absoluteFilePath(QStringLiteral("gradient.png")));
    // The comparison below means something only while a skin other than the default is active.
    QVERIFY(!Theme::instance()->isDefaultSkin());
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host));
    chart->repaint();
    QWidget *canvas = chart->canvas();
    const QImage image = kittest::grab(canvas);
    // The canvas origin in host coordinates. Canvas pixel (x, y) has to show the skin picture's
    // pixel at origin + (x, y).
    const QPoint origin = canvas->mapTo(m_host, QPoint(0, 0));
    const QImage scaled = Theme::instance()->skinPixmap(true).toImage();
    int checked = 0;
    // Samples every seventh pixel of the top third, clear of the low bars, and keeps 2 pixels away
    // from the left and right edges.
    for (int y = 2; y < image.height() / 3; y += 7) {
        for (int x = 2; x < image.width() - 2; x += 7) {
            // The skin under the veil that every group lies on.
            const QColor skinThere(scaled.pixel(origin + QPoint(x, y)));
            const QColor veil = Theme::skinVeil();
            // Ordinary alpha blending per channel. With a veil alpha of 51, a skin channel of 100
            // under a veil channel of 255 gives (100 * 204 + 255 * 51) / 255 = 131. The division
            // cuts off fractions, so the match below is near and not exact.
            const auto veiled = [&veil](int channel, int veilChannel) {
                return (channel * (255 - veil.alpha()) + veilChannel * veil.alpha()) / 255;
            };
            const QColor expected(veiled(skinThere.red(), veil.red()),
                                  veiled(skinThere.green(), veil.green()),
                                  veiled(skinThere.blue(), veil.blue()));
            QVERIFY2(kittest::near(image.pixel(x, y), expected, 3),
                     qPrintable(QStringLiteral("(%1, %2) is %3, the skin there %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(QColor(image.pixel(x, y)).name(), expected.name())));
            ++checked;
        }
    }
    // If the canvas came out tiny, the loops would compare next to nothing and the test would pass
    // without proof.
    QVERIFY(checked > 50);

    // Back to the default skin: white again.
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
    // The same chart must drop the skin picture again, with nothing but a repaint after the change
    // of skin.
    chart->repaint();
    const QImage plain = kittest::grab(canvas);
    QVERIFY(kittest::near(plain.pixel(5, 5), Qt::white, 0));
}

// The test class has its Q_OBJECT in a .cpp file, so the moc output has to be included at the end
// of this same source.
SHELL_TEST_MAIN(StatisticsChartTest)
#include "tst_statisticschart.moc"
