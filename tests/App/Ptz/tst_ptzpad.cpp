// The PTZ direction and lens pad: which requests a press and a release post for each live
// state, the step as speed and as the page speed, the 3D-positioning switch, the picture
// slider's drawing and the pad's pictures where the placing table puts them.
#include "PtzTestSupport.h"

#include "Widgets/KitTest.h"

#include "Ptz/MySlider.h"
#include "Ptz/MySliderStyle.h"
#include "Ptz/PTZStatusButton.h"
#include "Ptz/PtzBasicWidget.h"
#include "Ptz/Slider.h"
#include "Ptz/StepSliderWidget.h"

#include "Widgets/IrRegularButton.h"

#include <QFile>

#include <cmath>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionSlider>

using namespace ptztest;

namespace {

// Device and channel that the live-state tests play and send for. A record carries the device as
// decimal text and the channel less one, so 12 and 3 come out as "12" and 2.
constexpr int kDevice = 12;
constexpr int kChannel = 3;

// The order matters: buttonsPostOnlyWhileLive_data loops from MainOnly to NeverSet and uses the
// value as an index into its state names. A new state needs its name at the same place there.
enum Live { MainOnly, SubOnly, Neither, NeverSet };

// One button and the request expected from it. padButton decides which half counts: from 0 up the
// row is checked against direction, at -1 against command and lensCode, and the other half is
// filler.
struct ButtonCase
{
    const char *name;
    int padButton;   // -1 for a lens button
    int direction;   // 601's command
    int lensRow;     // 0 iris, 1 focus, 2 zoom
    bool plus;
    int command;     // 602's command
    // Runs opposite to lensRow: row 0 expects 3, row 1 expects 2, row 2 expects 1.
    int lensCode;
};

// Tests address this table by index. stepZeroSendsSpeedZero takes entry 1 as a direction and entry
// 8 as a lens button, so a row inserted before those changes what it presses.
const ButtonCase kButtons[] = {
    {"up-left", PtzBasicWidget::UpLeft, 5, 0, false, 0, 0},
    {"up", PtzBasicWidget::Up, 1, 0, false, 0, 0},
    {"up-right", PtzBasicWidget::UpRight, 7, 0, false, 0, 0},
    {"left", PtzBasicWidget::Left, 3, 0, false, 0, 0},
    {"right", PtzBasicWidget::Right, 4, 0, false, 0, 0},
    {"down-left", PtzBasicWidget::DownLeft, 6, 0, false, 0, 0},
    {"down", PtzBasicWidget::Down, 2, 0, false, 0, 0},
    {"down-right", PtzBasicWidget::DownRight, 8, 0, false, 0, 0},
    {"iris plus", -1, 0, 0, true, 1, 3},
    {"iris minus", -1, 0, 0, false, 2, 3},
    {"focus plus", -1, 0, 1, true, 1, 2},
    {"focus minus", -1, 0, 1, false, 2, 2},
    {"zoom plus", -1, 0, 2, true, 1, 1},
    {"zoom minus", -1, 0, 2, false, 2, 1},
};

Slider *lensRow(PtzBasicWidget &pad, int row)
{
    return row == 0 ? pad.irisRow() : row == 1 ? pad.focusRow() : pad.zoomRow();
}

// A left press and release on the button, as the operator gives them.
void pressAndRelease(PtzBasicWidget &pad, const ButtonCase &button, bool release)
{
    // One call gives one half of the click: release false sends the press, true the release, so a
    // full click takes two calls in that order. The cast gives both arms of the conditional the
    // common type QWidget pointer.
    QWidget *target = button.padButton >= 0
                          ? static_cast<QWidget *>(pad.padButton(button.padButton))
                          : (button.plus ? lensRow(pad, button.lensRow)->plusButton()
                                         : lensRow(pad, button.lensRow)->minusButton());
    const QPoint centre = target->rect().center();
    if (!release)
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, centre);
    else
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, centre);
    // The lens rows pass the click on queued.
    QCoreApplication::processEvents();
}

// The widget painted on a transparent image, without its window background.
QImage paintedAlone(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Cleared to transparent, any alpha above 0 afterwards is
    // something the widget painted, which leftmostInk relies on.
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

int leftmostInk(const QImage &image)
{
    // Scans column by column, so the first painted pixel found has the smallest x. Even a faint
    // antialiased pixel counts, and a fully transparent image gives -1.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return x;
        }
    }
    return -1;
}

QRect handleRect(MySlider *slider)
{
    // Builds the style option by hand, because QSlider keeps its own initStyleOption protected,
    // and asks the slider's style where the handle lies. The answer depends on the current size,
    // range and position, so call it after these are set.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider->orientation();
    option.maximum = slider->maximum();
    option.minimum = slider->minimum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = false;
    option.direction = slider->layoutDirection();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                           slider);
}

// The sizes of the manifest's rows, read from the file itself.
QMap<QString, QSize> manifestSizes()
{
    QMap<QString, QSize> sizes;
    QFile file(QStringLiteral(LUMORA_PICTURE_MANIFEST));
    if (!file.open(QIODevice::ReadOnly))
        return sizes;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> cells = line.split('\t');
        // Header, blank and other lines fail this test and are skipped. Of the nine cells the
        // first is the resource path, the second the width and the third the height; a path listed
        // twice keeps its last size. A file that can't be opened gives an empty map, which fails
        // the caller's check for the first path.
        if (cells.size() == 9 && line.startsWith(":/"))
            sizes.insert(QString::fromUtf8(cells.at(0)),
                         QSize(cells.at(1).toInt(), cells.at(2).toInt()));
    }
    return sizes;
}

} // namespace

// Qt Test runs init and cleanup around each test function and around each data row, so posted
// records and page speeds of one row don't reach the next.
class PtzPadTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { freshFacade(); }
    void cleanup() { dropFacade(); }

    void buttonsPostOnlyWhileLive_data();
    void buttonsPostOnlyWhileLive();
    void stepZeroSendsSpeedZero();
    void stepIsPageOneSpeedOnlyOnceMoved();
    void ptzSpeedsPerPageKind_data();
    void ptzSpeedsPerPageKind();
    void centreReleaseSwitches3dPositioning();
    void leftClickOnTrackMovesHandleThere();
    void cursorAtMaximumSitsOnePixelLeft();
    void emptyRangeDrawsNothing();
    void indicatorShowsDottedLine();
    void padPicturesWhereTheTablePutsThem();
};

void PtzPadTest::buttonsPostOnlyWhileLive_data()
{
    QTest::addColumn<int>("live");
    QTest::addColumn<int>("button");
    const char *states[] = {"main only", "sub only", "neither", "channel never set"};
    for (int live = MainOnly; live <= NeverSet; ++live) {
        // Four states times fourteen buttons give 56 rows. The row carries the index rather than
        // the struct, since an int needs no metatype registration, and the count follows the
        // table's size.
        for (int b = 0; b < int(sizeof kButtons / sizeof kButtons[0]); ++b) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                QLatin1String(states[live]), QLatin1String(kButtons[b].name))))
                << live << b;
        }
    }
}

void PtzPadTest::buttonsPostOnlyWhileLive()
{
    QFETCH(int, live);
    QFETCH(int, button);
    const ButtonCase &b = kButtons[button];
    // Stream 0 is the main stream and 1 the sub stream. For NeverSet the main stream of 12/3 does
    // play, so silence there shows that the pad needs its channel and not just some live picture.
    engine()->setLive(kDevice, kChannel, 0, live == MainOnly || live == NeverSet);
    engine()->setLive(kDevice, kChannel, 1, live == SubOnly);
    // A pad never given a channel acts on device 0, which plays nothing.
    engine()->setLive(0, 0, 0, false);
    PtzBasicWidget pad;
    if (live != NeverSet)
        pad.setChannel(kDevice, kChannel);
    // Drops whatever the set-up posted, so the counts below cover the press and the release alone.
    engine()->clearPosted();

    pressAndRelease(pad, b, false);
    pressAndRelease(pad, b, true);

    const bool sends = live == MainOnly || live == SubOnly;
    if (!sends) {
        QCOMPARE(postedCount(), 0);
        return;
    }
    if (b.padButton >= 0) {
        const auto records = posted(LOT_PTZ_Direction);
        QCOMPARE(int(records.size()), 2);
        // The total equals the count of direction records, so no request of another kind went out
        // beside them.
        QCOMPARE(postedCount(), 2);
        // Record 0 belongs to the press and 1 to the release, told apart by param2. For "up" both
        // carry result 1, count 2, speed 5 and text "12", with param2 0 and then 1. The 5 is the
        // step slider's untouched initial value.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(records[i].result, b.direction);
            QCOMPARE(records[i].count, kChannel - 1);
            QCOMPARE(records[i].param1, 5);
            QCOMPARE(records[i].param2, i);
            QCOMPARE(QByteArray(records[i].text1), QByteArray::number(kDevice));
        }
    } else {
        const auto records = posted(LOT_PTZ_Lens);
        QCOMPARE(int(records.size()), 2);
        QCOMPARE(postedCount(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(records[i].result, b.command);
            QCOMPARE(records[i].count, kChannel - 1);
            QCOMPARE(records[i].param1, b.lensCode);
            QCOMPARE(records[i].param2, 5);
            // QCOMPARE wants both sides of one type, hence the cast to the width of param3. The
            // lens record has its press or release mark here, where the direction record has it in
            // param2.
            QCOMPARE(records[i].param3, int64_t(i));
            QCOMPARE(QByteArray(records[i].text1), QByteArray::number(kDevice));
        }
    }
}

void PtzPadTest::stepZeroSendsSpeedZero()
{
    engine()->setLive(kDevice, kChannel, 0, true);
    PtzBasicWidget pad;
    pad.setChannel(kDevice, kChannel);
    pad.stepSlider()->setValue(0);
    engine()->clearPosted();
    // Presses without releases, so one record of each kind is expected.
    pressAndRelease(pad, kButtons[1], false);
    pressAndRelease(pad, kButtons[8], false);
    const auto moves = posted(LOT_PTZ_Direction);
    QCOMPARE(int(moves.size()), 1);
    QCOMPARE(moves[0].param1, 0);
    const auto lens = posted(LOT_PTZ_Lens);
    QCOMPARE(int(lens.size()), 1);
    // The lens request keeps 5 although the step is 0: the step slider sets the speed of
    // directions, not of the lens.
    QCOMPARE(lens[0].param2, 5);
}

void PtzPadTest::stepIsPageOneSpeedOnlyOnceMoved()
{
    CCommon *facade = CCommon::instance();
    // The pad of page 3: its initial step 5 is never reported.
    PtzBasicWidget pad;
    QCOMPARE(pad.stepSlider()->value(), 5);
    // The facade starts each page kind at 4 while the slider shows 5, so reading 4 here proves
    // that building the pad wrote nothing back.
    for (int kind = 1; kind <= 4; ++kind)
        QCOMPARE(facade->GetPtzSpeed(kind), 4);
    pad.stepSlider()->setValue(7);
    QCOMPARE(facade->GetPtzSpeed(1), 7);
    for (int kind = 2; kind <= 4; ++kind)
        QCOMPARE(facade->GetPtzSpeed(kind), 4);
}

void PtzPadTest::ptzSpeedsPerPageKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("afterSet");
    QTest::newRow("kind 1") << 1 << 6;
    QTest::newRow("kind 4") << 4 << 6;
    QTest::newRow("kind 0 ignored, reads 1") << 0 << 1;
    QTest::newRow("kind 5 ignored, reads 1") << 5 << 1;
}

void PtzPadTest::ptzSpeedsPerPageKind()
{
    QFETCH(int, kind);
    QFETCH(int, afterSet);
    CCommon *facade = CCommon::instance();
    facade->SetPtzSpeed(kind, 6);
    QCOMPARE(facade->GetPtzSpeed(kind), afterSet);
    // For kinds 0 and 5 no index is left out, so this also checks that an ignored set changed none
    // of the four real speeds.
    for (int other = 1; other <= 4; ++other) {
        if (other != kind)
            QCOMPARE(facade->GetPtzSpeed(other), 4);
    }
}

void PtzPadTest::centreReleaseSwitches3dPositioning()
{
    PtzBasicWidget pad;
    PtzBasicWidget otherPage;
    QSignalSpy relayed(CCommon::instance(), &CCommon::signalPtz3dSit);
    // Read instead of assumed, because the flag is static and outlives a pad. The two switches
    // below also leave it as they found it.
    const bool before = PtzBasicWidget::ptz3dPositioning();
    IrRegularButton *centre = pad.padButton(PtzBasicWidget::Centre);
    QTest::mousePress(centre, Qt::LeftButton, Qt::NoModifier, centre->rect().center());
    QCOMPARE(relayed.count(), 0);
    QCOMPARE(PtzBasicWidget::ptz3dPositioning(), before);
    QTest::mouseRelease(centre, Qt::LeftButton, Qt::NoModifier, centre->rect().center());
    QCOMPARE(relayed.count(), 1);
    QCOMPARE(relayed.at(0).at(0).toBool(), !before);
    QCOMPARE(PtzBasicWidget::ptz3dPositioning(), !before);
    // The flag is one for the program: another page's centre switches it back.
    otherPage.sitSlot(1);
    QCOMPARE(relayed.count(), 2);
    QCOMPARE(relayed.at(1).at(0).toBool(), before);
    // Nothing was cleared in this test, so the zero covers both switches: 3D positioning is
    // flipped without a request to the engine.
    QCOMPARE(postedCount(), 0);
}

void PtzPadTest::leftClickOnTrackMovesHandleThere()
{
    StepSliderWidget step;
    // Showing the widget lays it out, so the width read below is the one the click will meet.
    step.show();
    MySlider *slider = step.slider();
    slider->setValue(5);
    const int length = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
    const int span = slider->width() - length;
    // Turns value 2 into a pixel: the handle's left edge travels over the width less the handle's
    // length, and half a length more gives its middle. With a span of 80 and a length of 10 that
    // is 20 + 5 = 25. The 0 and 8 must match the step slider's range.
    const int x = QStyle::sliderPositionFromValue(0, 8, 2, span) + length / 2;
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, slider->height() / 2));
    // A page step from 5 would have gone to 0.
    QCOMPARE(slider->value(), 2);
}

void PtzPadTest::cursorAtMaximumSitsOnePixelLeft()
{
    StepSliderWidget step;
    step.show();
    MySlider *slider = step.slider();
    const QImage cursor(QStringLiteral(":/ptz/step_cursor"));
    QVERIFY(!cursor.isNull());
    // The picture's own transparent margin on the left, needed because the painted slider is
    // measured by its first visible pixel and not by the picture's edge.
    const int cursorInk = leftmostInk(cursor.convertToFormat(QImage::Format_ARGB32));
    for (int value : {7, 8}) {
        slider->setValue(value);
        // Value 7 is the control without the shift, 8 the maximum with it. With a handle at 80, a
        // cursor 12 wide and a margin of 2, ink starts at 80 - 6 + 2 = 76, or at 75 at the
        // maximum. This holds while the slider paints nothing left of its cursor.
        const int expected = handleRect(slider).left() - cursor.width() / 2
                             - (value == slider->maximum() ? 1 : 0) + cursorInk;
        QCOMPARE(leftmostInk(paintedAlone(slider)), expected);
    }
}

void PtzPadTest::emptyRangeDrawsNothing()
{
    MySlider slider(Qt::Horizontal);
    const QPixmap cursor(QStringLiteral(":/ptz/step_cursor"));
    const QPixmap groove(QStringLiteral(":/ptz/step_axis"));
    slider.setPixmaps(&groove, &cursor, &cursor);
    slider.resize(100, 14);
    slider.setRange(3, 3);
    QCOMPARE(leftmostInk(paintedAlone(&slider)), -1);
    slider.setRange(0, 8);
    // The same slider paints once its range is real, so the blank image above came from the range
    // and not from pictures that failed to load.
    QVERIFY(leftmostInk(paintedAlone(&slider)) >= 0);
}

void PtzPadTest::indicatorShowsDottedLine()
{
    Slider row;
    row.show();
    QSlider *indicator = row.indicator();
    const QImage image = paintedAlone(indicator);
    // Equals half the height, as QRect's bottom is top + height - 1.
    const int y = (indicator->rect().bottom() - indicator->rect().top() + 1) / 2;
    // Left of the middle handle the line is dots with gaps between them.
    int ink = 0;
    int gaps = 0;
    for (int x = 0; x < 20 && x < image.width(); ++x)
        qAlpha(image.pixel(x, y)) > 0 ? ++ink : ++gaps;
    QVERIFY2(ink >= 4, qPrintable(QStringLiteral("%1 dots").arg(ink)));
    QVERIFY2(gaps >= 4, qPrintable(QStringLiteral("%1 gaps").arg(gaps)));
    // Three pixels above the line nothing is painted, so the ink counted above is a thin line and
    // not a filled groove.
    QCOMPARE(qAlpha(image.pixel(5, y - 3)), 0);
}

void PtzPadTest::padPicturesWhereTheTablePutsThem()
{
    const QMap<QString, QSize> sizes = manifestSizes();
    const char *names[] = {"leftup", "up", "rightup", "left", "sit",
                           "right", "leftdown", "down", "rightdown"};
    QVector<QSize> s;
    for (const char *name : names) {
        const QString path = QStringLiteral(":/ptz/ptz_") + QLatin1String(name);
        // Checked first, because QMap::value would give an invalid QSize of -1 x -1 for a missing
        // path and shift the places worked out from it.
        QVERIFY2(sizes.contains(path), qPrintable(path));
        s.append(sizes.value(path));
    }
    QCOMPARE(sizes.value(QStringLiteral(":/ptz/ptz_bg")), QSize(156, 156));
    // The placing table, worked out here from the manifest's sizes.
    QVector<QPoint> p(9);
    // Each place builds on a neighbour's place and size, so the order of these lines matters, and
    // index i must be the pad's own button number. With a first picture 40 wide, "up" lands at x
    // 13 + 40 - 12 = 41 and y 12 - 5 = 7. The negative offsets let neighbouring rectangles
    // overlap.
    p[0] = {13, 12};
    p[1] = {p[0].x() + s[0].width() - 12, p[0].y() - 5};
    p[2] = {p[1].x() + s[1].width() - 14, p[0].y()};
    p[3] = {p[0].x() - 6, p[0].y() + s[0].height() - 13};
    p[4] = {p[3].x() + s[3].width() + 2, p[3].y() + 1};
    p[5] = {p[4].x() + s[4].width() + 1, p[3].y() - 1};
    p[6] = {p[3].x() + 5, p[3].y() + s[3].height() - 14};
    p[7] = {p[6].x() + s[6].width() - 13, p[6].y() + 18};
    p[8] = {p[7].x() + s[7].width() - 13, p[6].y()};

    PtzBasicWidget pad;
    pad.resize(pad.sizeHint());
    pad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pad));
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(pad.padButton(i)->pos(), p[i]);
        QCOMPARE(pad.padButton(i)->size(), s[i]);
        QVERIFY2(QRect(QPoint(0, 0), QSize(156, 156)).contains(QRect(p[i], s[i])), names[i]);
    }

    // What the pad shows: the disc with every button's picture at its place.
    const QImage shown = kittest::grab(pad.pad());
    QImage expected(156, 156, QImage::Format_ARGB32);
    // The grab's corner colour serves as backdrop, so transparent parts of the pictures blend over
    // the same colour in both images.
    expected.fill(shown.pixel(0, 0));
    {
        QPainter painter(&expected);
        painter.drawImage(0, 0, QImage(QStringLiteral(":/ptz/ptz_bg")));
        for (int i = 0; i < 9; ++i) {
            painter.drawImage(p[i], QImage(QStringLiteral(":/ptz/ptz_") + QLatin1String(names[i])));
        }
    }
    QVector<kittest::Region> regions;
    for (int i = 0; i < 9; ++i) {
        // A spot of the button's plain fill: from the rect's centre towards the pad's centre,
        // clear of the chevron's antialiased edges.
        const QPointF centre = QRectF(p[i], s[i]).center();
        const QPointF inward = QPointF(78, 78) - centre;
        // The spot lies 9 pixels inward: from a centre of (78, 30) the way is (0, 48), its length
        // 48, and the spot (78, 39). The middle button takes a fixed spot, since a button around
        // the pad's centre has no useful inward direction.
        const qreal length = std::hypot(inward.x(), inward.y());
        const QPoint spot = i == 4 ? QPoint(66, 90)
                                   : (centre + inward * (9.0 / length)).toPoint();
        regions.append({names[i], QRect(spot - QPoint(1, 1), QSize(3, 3)),
                        QColor(expected.pixel(spot))});
    }
    // Between the rim and the wedges the bare disc shows.
    regions.append({"disc", QRect(77, 3, 2, 1), QColor(expected.pixel(77, 3))});
    KIT_COMPARE_REGIONS(shown, regions, 6, QStringLiteral("pad"));
    // Over the whole pad only antialiased edges may differ; a button off by two pixels moves
    // its chevron and its edges and fails this.
    int differing = 0;
    for (int y = 0; y < 156; ++y) {
        for (int x = 0; x < 156; ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            if (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b))
                > 60)
                ++differing;
        }
    }
    // The limit is 24336 / 50 = 486 pixels, about two percent of the pad. A pixel counts once its
    // three channel differences add up to more than 60.
    QVERIFY2(differing < 156 * 156 / 50, qPrintable(QStringLiteral("%1 pixels differ")
                                                        .arg(differing)));
    // The disc under the buttons is the dark one of the manifest, not the panel.
    QVERIFY(qGray(shown.pixel(78, 30)) < 160);

    // The three lens rows and the step row follow below the pad, in this order.
    const int padBottom = pad.pad()->geometry().bottom();
    QVERIFY(pad.irisRow()->geometry().top() > padBottom);
    QVERIFY(pad.focusRow()->geometry().top() > pad.irisRow()->geometry().bottom());
    QVERIFY(pad.zoomRow()->geometry().top() > pad.focusRow()->geometry().bottom());
    QVERIFY(pad.stepSlider()->geometry().top() > pad.zoomRow()->geometry().bottom());
    // The geometry shows the order of the rows but not which lens each one stands for; the
    // tooltips tie the accessors to their lenses.
    QCOMPARE(pad.irisRow()->indicator()->toolTip(), QStringLiteral("Aperture"));
    QCOMPARE(pad.focusRow()->indicator()->toolTip(), QStringLiteral("Focus"));
    QCOMPARE(pad.zoomRow()->indicator()->toolTip(), QStringLiteral("Zoom"));
    shown.save(kittest::outputDir() + QStringLiteral("/pad.png"));
}

KIT_TEST_MAIN(PtzPadTest)
#include "tst_ptzpad.moc"
