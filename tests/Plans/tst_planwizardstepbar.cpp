// The wizard's step bar and the level legend, by their real pixels: the step rectangles at
// several widths, the outlines, the current step with its triangle, the centred texts, the
// clicks, and the legend's round dots.

#include "Editors/EnableRatingLabel.h"
#include "Editors/TopStep.h"
#include "KitTest.h"
#include "PlansTestSupport.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>

using namespace planstest;

namespace {

// The blue is the outline of every step, the fill of the current one and the text of the others.
// On the current step the text turns white.
const QColor kStepBlue(0x42, 0x9b, 0xe8);
// A dark parent, so that the white triangle's base shows against it.
const QColor kParentColour(0x20, 0x20, 0x20);
// Three steps at the default width of 755 give the 215 pixel steps on which the fixed regions and
// click points below rest. Another count here would move them all.
const QStringList kSteps = {QStringLiteral("Link Channel"), QStringLiteral("Push Slave"),
                            QStringLiteral("LinkTvwall")};

// The bar in a parent of a known colour, shown.
struct Bar
{
    // The bar covers its parent exactly, so a point in the bar has the same coordinates in a grab
    // of the parent. The font is set by pixel size, which keeps the text metrics independent of
    // the screen's resolution. The bar exists before the parent is shown, so it appears together
    // with it.
    explicit Bar(int width = 755, int height = 60, const QStringList &steps = kSteps)
    {
        parent.setAutoFillBackground(true);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, kParentColour);
        parent.setPalette(palette);
        parent.resize(width, height);
        bar = new TopStep(&parent);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        bar->setFont(font);
        bar->setGeometry(0, 0, width, height);
        bar->setSteps(steps);
        parent.show();
    }

    // Press and release land on the same point, which is what the bar takes as a click. The clicks
    // test sends the two events itself, because some of its rows need different points.
    void click(const QPoint &at)
    {
        press(bar, at);
        release(bar, at);
    }

    QWidget parent;
    // Owned by the parent widget through Qt's object tree, so it must not be deleted here.
    TopStep *bar;
};

// Smallest rectangle around the pixels that differ from the background by more than the tolerance
// of 8. Both ends of the area are scanned, since QRect's right and bottom are inclusive. The
// result stays a null rectangle when nothing was drawn, which callers detect with isEmpty().
QRect inkBox(const QImage &image, const QRect &area, const QColor &background)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!kittest::near(image.pixel(x, y), background, 8))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Where the text's ink falls when drawn by the centring formula with the bar's metrics.
QRect expectedInk(const TopStep *bar, const QRect &step, const QString &text,
                  const QColor &textColour, const QColor &background)
{
    const QFontMetrics metrics = bar->fontMetrics();
    // QRect's right edge is one less than left plus width, hence the + 1. For a step covering x
    // 270 to 484 the sum is 270 + (215 - advance) / 2, so a text 85 pixels wide starts at 335.
    const int x = step.left() + (step.right() - step.left() - metrics.horizontalAdvance(text) + 1) / 2;
    // This y is the baseline that drawText expects, not the top of the text. With a step from y 10
    // to 49 and a font height of 16 it is 10 + (16 + 40) / 2 - 2 = 36.
    const int y = step.top() + (metrics.height() + step.bottom() - step.top() + 1) / 2 - 2;
    QImage image(bar->size(), QImage::Format_ARGB32);
    // The text is drawn over the same background as in the bar, so that its antialiased edge
    // pixels blend alike and pass or fail the tolerance alike.
    image.fill(background);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        painter.setFont(bar->font());
        painter.setPen(textColour);
        painter.drawText(x, y, text);
    }
    // One pixel is cut from each side, as the real bar has its outline there and the scan of the
    // grab leaves it out too.
    return inkBox(image, step.adjusted(1, 1, -1, -1), background);
}

} // namespace

// Qt Test runs the private slots in order, and a slot ending in _data supplies the rows for the
// slot of the same name. As the class is declared in a .cpp file, the generated .moc file has to
// be included at the end for Q_OBJECT to link.
class PlanWizardStepBarTest : public QObject
{
    Q_OBJECT

private slots:
    void stepRectanglesFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stepWidth");
        // A margin of 55 pixels is kept on both sides and the rest is shared out by integer
        // division: (755 - 110) / 3 = 215.
        QTest::newRow("the linkage page's 755 pixels") << 755 << 60 << 3 << 215;
        // 650 / 3 is 216.67. The fraction is dropped, so the two pixels left over widen the right
        // margin.
        QTest::newRow("760 pixels truncate to 216") << 760 << 60 << 3 << 216;
        QTest::newRow("four steps in 901 pixels truncate to 197") << 901 << 60 << 4 << 197;
        // A height of 47 leaves steps 27 pixels high, as 10 pixels stay free above and below.
        QTest::newRow("one step of a lower bar") << 300 << 47 << 1 << 190;
        // Many steps in little room still get a positive width: 90 / 7 truncates to 12.
        QTest::newRow("seven steps in 200 pixels") << 200 << 60 << 7 << 12;
    }
    void stepRectanglesFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, count);
        QFETCH(int, stepWidth);
        QStringList texts;
        for (int i = 0; i < count; ++i)
            texts << QStringLiteral("S%1").arg(i);
        // Laid out once at another width, then resized: the rectangles follow the resize.
        Bar bar(width + 37, height, texts);
        // The parent is already visible, so Qt delivers the resize event at once and the
        // rectangles can be read without running the event loop.
        bar.bar->resize(width, height);
        QList<QRect> expected;
        for (int i = 0; i < count; ++i)
            expected << QRect(55 + i * stepWidth, 10, stepWidth, height - 20);
        QCOMPARE(bar.bar->stepRects(), expected);
        // Without a click the first step is the current one.
        QCOMPARE(bar.bar->currentRect(), expected.first());
    }

    void anEmptyStepListChangesNothing()
    {
        Bar bar;
        const QList<QRect> before = bar.bar->stepRects();
        bar.bar->setSteps({});
        // Three steps laid out for 500 pixels would be (500 - 110) / 3 = 130 wide. Getting the old
        // 215 pixel rectangles back shows that the resize lays nothing out once the list is empty.
        bar.bar->resize(500, 60);
        QCOMPARE(bar.bar->stepRects(), before);
        // Rules out that the comparison above passed on two empty lists.
        QCOMPARE(before.size(), 3);
    }

    void paintsOutlinesTheCurrentStepTriangleAndCentredTexts()
    {
        Bar bar;
        // Makes the middle step current, so that the picture holds an outlined step on either side
        // of the filled one.
        bar.click(QPoint(300, 30));
        QCOMPARE(bar.bar->currentStep(), 1);
        const QImage image = kittest::grab(&bar.parent);
        // Step 1 covers x 270..484, y 10..49; its centre column is 270 + 215 / 2 = 377.
        const QVector<kittest::Region> regions = {
            {"first step's top edge", QRect(56, 10, 200, 1), kStepBlue},
            {"first step's left edge", QRect(55, 10, 1, 40), kStepBlue},
            {"first step's right edge", QRect(269, 10, 1, 40), kStepBlue},
            {"first step's bottom edge", QRect(55, 49, 215, 1), kStepBlue},
            {"first step's inside", QRect(57, 12, 20, 10), kParentColour},
            {"third step's outline", QRect(485, 10, 215, 1), kStepBlue},
            {"third step's right edge", QRect(699, 10, 1, 40), kStepBlue},
            {"left margin", QRect(0, 0, 55, 60), kParentColour},
            {"right margin", QRect(700, 0, 55, 60), kParentColour},
            {"above the steps", QRect(0, 0, 755, 10), kParentColour},
            {"current step filled", QRect(271, 11, 40, 20), kStepBlue},
            {"current step's lower left", QRect(271, 40, 90, 9), kStepBlue},
            {"triangle's apex", QRect(377, 40, 1, 1), Qt::white},
            {"above the apex", QRect(377, 38, 1, 1), kStepBlue},
            {"triangle's middle", QRect(375, 46, 5, 1), Qt::white},
            {"triangle's base", QRect(370, 51, 15, 1), Qt::white},
            {"left of the base", QRect(367, 51, 2, 1), kParentColour},
            {"right of the base", QRect(386, 51, 2, 1), kParentColour},
            {"below the base", QRect(360, 53, 40, 7), kParentColour},
        };
        // The triangle runs from its apex at y 40 down past the step's bottom edge at y 49. Its
        // base at y 51 therefore lies on the parent's dark colour, and the regions beside and
        // below it check where it ends.
        KIT_COMPARE_REGIONS(image, regions, 8, QStringLiteral("stepbar"));

        const QList<QRect> steps = bar.bar->stepRects();
        for (int i = 0; i < steps.size(); ++i) {
            const bool current = i == 1;
            const QColor text = current ? QColor(Qt::white) : kStepBlue;
            const QColor background = current ? kStepBlue : kParentColour;
            // Above the triangle's apex, inside the outline.
            QRect area = steps.at(i).adjusted(1, 1, -1, -1);
            // The bottom edge is 49, so the scan stops at y 39, one row above the white apex at y
            // 40. Otherwise the triangle would count as ink of the current step's text.
            area.setBottom(steps.at(i).bottom() - 10);
            const QRect ink = inkBox(image, area, background);
            QVERIFY2(!ink.isEmpty(), qPrintable(kSteps.at(i)));
            // The expected ink is searched down to the outline, the real ink only to y 39. They
            // agree only if the text itself ends above the triangle.
            QCOMPARE(ink, expectedInk(bar.bar, steps.at(i), kSteps.at(i), text, background));
            // A check that does not rely on the centring formula. Two pixels are allowed because
            // the ink rarely fills the text's advance evenly on both sides.
            QVERIFY(qAbs(ink.center().x() - steps.at(i).center().x()) <= 2);
        }
    }

    void clicks_data()
    {
        QTest::addColumn<QPoint>("pressAt");
        QTest::addColumn<QPoint>("releaseAt");
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<int>>("emitted");
        QTest::addColumn<int>("current");
        const int left = Qt::LeftButton;
        QTest::newRow("inside the second step") << QPoint(300, 30) << QPoint(300, 30) << left
                                                << QList<int>{1} << 1;
        // The edges belong to the step. The third one starts at 55 + 2 * 215 = 485, and its top
        // row is y 10.
        QTest::newRow("third step's top left corner")
            << QPoint(485, 10) << QPoint(485, 10) << left << QList<int>{2} << 2;
        QTest::newRow("first step's bottom right corner")
            << QPoint(269, 49) << QPoint(269, 49) << left << QList<int>{0} << 0;
        // The next three rows lie one pixel outside the steps: x 54 before the first at 55, x 700
        // after the last at 699, and y 50 below the bottom row at 49.
        QTest::newRow("left of the first step") << QPoint(54, 30) << QPoint(54, 30) << left
                                                << QList<int>{} << 0;
        QTest::newRow("right of the last step") << QPoint(700, 30) << QPoint(700, 30) << left
                                                << QList<int>{} << 0;
        QTest::newRow("below the steps") << QPoint(300, 50) << QPoint(300, 50) << left
                                         << QList<int>{} << 0;
        QTest::newRow("pressed on one step, released on another")
            << QPoint(100, 30) << QPoint(300, 30) << left << QList<int>{} << 0;
        // Both points are in the second step, yet nothing is emitted: the release has to hit the
        // very pixel of the press.
        QTest::newRow("moved one pixel inside a step")
            << QPoint(300, 30) << QPoint(301, 30) << left << QList<int>{} << 0;
        // Clicking the current step emits its index again, so a receiver must cope with a repeated
        // value.
        QTest::newRow("the current step again") << QPoint(100, 30) << QPoint(100, 30) << left
                                                << QList<int>{0} << 0;
        QTest::newRow("right button") << QPoint(300, 30) << QPoint(300, 30)
                                      << int(Qt::RightButton) << QList<int>{} << 0;
    }
    void clicks()
    {
        QFETCH(QPoint, pressAt);
        QFETCH(QPoint, releaseAt);
        QFETCH(int, button);
        QFETCH(QList<int>, emitted);
        QFETCH(int, current);
        // A new bar for each data row starts at step 0, which is why the rows that emit nothing
        // expect 0 as the current step.
        Bar bar;
        QSignalSpy spy(bar.bar, &TopStep::click);
        mouse(bar.bar, QEvent::MouseButtonPress, pressAt, Qt::MouseButton(button));
        mouse(bar.bar, QEvent::MouseButtonRelease, releaseAt, Qt::MouseButton(button));
        QList<int> seen;
        // The signal's first argument is the index of the clicked step. Collecting all calls also
        // catches a signal sent twice.
        for (const QList<QVariant> &call : qAsConst(spy))
            seen << call.at(0).toInt();
        QCOMPARE(seen, emitted);
        QCOMPARE(bar.bar->currentStep(), current);
        QCOMPARE(bar.bar->currentRect(), bar.bar->stepRects().at(current));
    }

    void legendDotIsAFilledCircle_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("caption");
        QTest::newRow("alarm") << "#fc2b00" << "Alarm";
        QTest::newRow("important") << "#fc7701" << "Important";
        QTest::newRow("normal") << "#fcc003" << "Normal";
        QTest::newRow("notification") << "#63c324" << "Notification";
    }
    void legendDotIsAFilledCircle()
    {
        QFETCH(QString, colour);
        QFETCH(QString, caption);
        QWidget parent;
        parent.setAutoFillBackground(true);
        QPalette palette = parent.palette();
        // White around the dot lets the corner regions tell a circle from a filled square.
        palette.setColor(QPalette::Window, Qt::white);
        parent.setPalette(palette);
        auto *legend = new EnableRatingLabel(colour, caption, &parent);
        legend->move(10, 10);
        parent.resize(100, 70);
        parent.show();
        QCOMPARE(legend->dotLabel()->size(), QSize(16, 16));
        QCOMPARE(legend->captionLabel()->size(), QSize(60, 25));
        QCOMPARE(legend->captionLabel()->text(), caption);
        // The dot sits above the caption.
        QVERIFY(legend->dotLabel()->geometry().bottom() < legend->captionLabel()->y());
        const QImage image = kittest::grab(&parent);
        // The dot's position is relative to its own parent widget, and the legend itself sits at
        // (10, 10), so it is mapped into the coordinates of the grabbed picture.
        const QPoint dot = legend->dotLabel()->mapTo(&parent, QPoint(0, 0));
        // In a 16 pixel dot the circle has a radius of 8 around (8, 8). The centre of corner pixel
        // (1, 1) is about 9.2 away and stays white, while that of pixel (1, 7) is about 6.5 away
        // and is filled.
        const QVector<kittest::Region> regions = {
            {"centre", QRect(dot + QPoint(5, 5), QSize(6, 6)), QColor(colour)},
            {"left middle", QRect(dot + QPoint(1, 7), QSize(2, 2)), QColor(colour)},
            {"bottom middle", QRect(dot + QPoint(7, 13), QSize(2, 2)), QColor(colour)},
            {"top left corner", QRect(dot, QSize(2, 2)), Qt::white},
            {"top right corner", QRect(dot + QPoint(14, 0), QSize(2, 2)), Qt::white},
            {"bottom left corner", QRect(dot + QPoint(0, 14), QSize(2, 2)), Qt::white},
            {"bottom right corner", QRect(dot + QPoint(14, 14), QSize(2, 2)), Qt::white},
        };
        KIT_COMPARE_REGIONS(image, regions, 24, QStringLiteral("legend-") + caption);
    }
};

KIT_TEST_MAIN(PlanWizardStepBarTest)
#include "tst_planwizardstepbar.moc"
