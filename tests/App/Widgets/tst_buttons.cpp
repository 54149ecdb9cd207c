// Picture buttons: the picture of each state, clicks only for a release inside, no keyboard,
// the picture's size; the icon button's hover picture.
#include "KitTest.h"

#include "Widgets/MyPushButton.h"
#include "Widgets/PushButton.h"

#include <QPainter>
#include <QSignalSpy>

namespace {

// The picture as the button shows it over its window's background.
QImage expected(const QString &name, const QSize &size, const QColor &background)
{
    // The background goes in first, because transparent parts of the picture let the window colour
    // through. The picture is stretched to `size`, and a name that loads nothing leaves plain
    // background.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.drawPixmap(QRect(QPoint(0, 0), size), QPixmap(name));
    return image;
}

// Gives the largest difference of one colour channel at one pixel, leaving alpha out. Pixels (10,
// 20, 30) and (12, 20, 25) differ by 2, 0 and 5, so they count as 5. Images of unequal size give
// 255, the highest possible value, which fails a check for "nearly equal".
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 255;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = qMax(worst, qMax(qAbs(qRed(p) - qRed(q)),
                                     qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))));
        }
    }
    return worst;
}

// Delivers a bare event without moving the cursor. sendEvent handles it before returning and takes
// no ownership, so the event can live on the stack; a posted event could not.
void send(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

// Both sides of a comparison are brought to 16 x 16 and one pixel format, since QImage's == also
// depends on size and format.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Columns of pixels that hold dark caption ink on the white frame picture.
QPair<int, int> inkColumns(const QImage &image)
{
    // Stays -1 when no column holds ink, which the caller checks before it uses the pair.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                // One dark pixel is enough for the column to count, so the rest of it is skipped.
                break;
            }
        }
    }
    // Both ends are inclusive and count from the left edge of the image passed in, so a caller
    // that passes a crop has to add the crop's offset.
    return {first, last};
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name without the suffix, which then runs once per row.
class ButtonsTest : public QObject
{
    Q_OBJECT

private slots:
    void pictureOfEachState_data();
    void pictureOfEachState();
    void sizeIsFixedToThePicture();
    void clickNeedsAReleaseInside_data();
    void clickNeedsAReleaseInside();
    void keyboardDoesNothing();
    void missingPictureLeavesNoPicture();
    void captionFollowsTheAlignment_data();
    void captionFollowsTheAlignment();
    void iconFollowsTheCursor();
};

void ButtonsTest::pictureOfEachState_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("action"); // none, enter, press, release
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("shown");
    const QString close = QStringLiteral(":/sysButton/close");
    QTest::newRow("normal") << close << "none" << true << close;
    QTest::newRow("hover") << close << "enter" << true << close + "_hover";
    QTest::newRow("pressed") << close << "press" << true << close + "_pressed";
    // No Leave is sent in this row, so the base picture has to come back through the release
    // alone.
    QTest::newRow("normal after a click though still under the cursor")
        << close << "release" << true << close;
    // The Enter event is sent straight to the disabled button, so this row depends on how the
    // button picks its picture and not on whether Qt delivers the event.
    QTest::newRow("disabled and hovered shows the base") << close << "enter" << false << close;
    const QString only = QStringLiteral(":/common/checkbox"); // no "_hover" or "_pressed"
    // With no variant to load, the button has to fall back to the base picture instead of going
    // blank.
    QTest::newRow("only a base: hover") << only << "enter" << true << only;
    QTest::newRow("only a base: pressed") << only << "press" << true << only;
}

void ButtonsTest::pictureOfEachState()
{
    QFETCH(QString, picture);
    QFETCH(QString, action);
    QFETCH(bool, enabled);
    QFETCH(QString, shown);
    PushButton button;
    button.setPicName(picture);
    button.setEnabled(enabled);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // The actions build on each other: "press" is Enter then press, and "release" is Enter, press,
    // release. The button is therefore hovered before it is pressed, as with a real mouse.
    if (action != QLatin1String("none"))
        send(&button, QEvent::Enter);
    if (action == QLatin1String("press") || action == QLatin1String("release"))
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    if (action == QLatin1String("release"))
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // Read after setEnabled, because the palette's current colour group depends on whether the
    // widget is enabled.
    const QColor background = button.palette().color(QPalette::Window);
    const QImage shot = kittest::grab(&button);
    // A difference of 2 leaves room for rounding when translucent pixels are blended.
    QVERIFY2(largestDifference(shot, expected(shown, button.size(), background)) <= 2,
             qPrintable(QStringLiteral("the button does not show %1").arg(shown)));
    if (shown != picture) // the variant really differs, so the check above means something
        QVERIFY(largestDifference(shot, expected(picture, button.size(), background)) > 40);
}

void ButtonsTest::sizeIsFixedToThePicture()
{
    PushButton button;
    button.setPicName(QStringLiteral(":/resourceManage/delete"));
    // Equal minimum and maximum sizes are what keep a layout from stretching the picture.
    QCOMPARE(button.size(), QSize(16, 16));
    QCOMPARE(button.minimumSize(), QSize(16, 16));
    QCOMPARE(button.maximumSize(), QSize(16, 16));
    // The second picture is larger both ways, so a 16 x 16 maximum left over from the first would
    // hold the button too small.
    button.setPicName(QStringLiteral(":/sysButton/min"));
    QCOMPARE(button.size(), QSize(35, 25));
    QCOMPARE(button.maximumSize(), QSize(35, 25));
}

void ButtonsTest::clickNeedsAReleaseInside_data()
{
    QTest::addColumn<int>("pressButton");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<int>("clicks");
    // The button is 35 x 25 with this picture, so (30, 20) lies inside, while x = 60 and y = -3 in
    // the next rows lie outside.
    QTest::newRow("left press and release inside") << int(Qt::LeftButton) << QPoint(30, 20) << 1;
    QTest::newRow("dragged outside and released") << int(Qt::LeftButton) << QPoint(60, 10) << 0;
    QTest::newRow("released above the button") << int(Qt::LeftButton) << QPoint(10, -3) << 0;
    QTest::newRow("right button") << int(Qt::RightButton) << QPoint(30, 20) << 0;
}

void ButtonsTest::clickNeedsAReleaseInside()
{
    QFETCH(int, pressButton);
    QFETCH(QPoint, releaseAt);
    QFETCH(int, clicks);
    PushButton button;
    button.setPicName(QStringLiteral(":/sysButton/close"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QSignalSpy pressed(&button, &QPushButton::pressed);
    // The press is at (10, 10) in all rows, so the outcome depends on the release point and the
    // mouse button.
    QTest::mousePress(&button, Qt::MouseButton(pressButton), {}, QPoint(10, 10));
    QTest::mouseRelease(&button, Qt::MouseButton(pressButton), {}, releaseAt);
    QCOMPARE(clicked.count(), clicks);
    // The argument is the checked state, which is false for a button that is not checkable.
    if (clicks)
        QCOMPARE(clicked.first().first().toBool(), false);
    QCOMPARE(pressed.count(), 0); // the base press handling never runs
    QVERIFY(!button.isDown());
}

void ButtonsTest::keyboardDoesNothing()
{
    PushButton button;
    button.setPicName(QStringLiteral(":/sysButton/close"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    button.setFocus();
    QSignalSpy clicked(&button, &QPushButton::clicked);
    // Space activates an ordinary QPushButton, and Enter and Return can do so in a dialog; this
    // button must ignore all three even while it has the focus.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Enter, Qt::Key_Return})
        QTest::keyClick(&button, key);
    QCOMPARE(clicked.count(), 0);
}

void ButtonsTest::missingPictureLeavesNoPicture()
{
    PushButton button;
    // Has to come before the call that warns. It also makes the warning compulsory: the test fails
    // if no matching message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PushButton::setPicName.*:/nowhere/none"));
    button.setPicName(QStringLiteral(":/nowhere/none"));
    QVERIFY(button.picName().isEmpty());
    // Without a picture there is no size to take over, so the test sets one that contains the
    // point (5, 5) used below.
    button.resize(20, 20);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // Runs hover, press, release and painting with no picture set; the final check asks just that
    // a grab still yields an image.
    send(&button, QEvent::Enter);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!kittest::grab(&button).isNull());
}

void ButtonsTest::captionFollowsTheAlignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("where");
    QTest::newRow("default: centred, 14 pixels right") << int(Qt::AlignCenter) << "centre";
    QTest::newRow("right alignment ends at the edge") << int(Qt::AlignRight) << "right";
    QTest::newRow("left alignment starts after 14 pixels") << int(Qt::AlignLeft) << "left";
}

void ButtonsTest::captionFollowsTheAlignment()
{
    QFETCH(int, alignment);
    QFETCH(QString, where);
    PushButton button;
    button.setPicName(QStringLiteral(":/background/shadow")); // 210 x 143, white body
    button.setText(QStringLiteral("Caption"));
    button.setTextVisible(true);
    button.setTextAlignment(alignment);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    const QImage shot = kittest::grab(&button);
    // Cuts 10 pixels off each side (210 - 20 = 190, 143 - 20 = 123), so that dark pixels at the
    // picture's rim are not taken for caption ink.
    const auto ink = inkColumns(shot.copy(10, 10, 190, 123));
    QVERIFY2(ink.first >= 0, "no caption drawn");
    // Turns crop columns back into button columns.
    const int left = ink.first + 10;
    const int right = ink.second + 10;
    const int width = QFontMetrics(button.font()).horizontalAdvance(button.text());
    // Centred text has its middle near 210 / 2 + 14 = 119. Right-aligned text ends between 195 and
    // 199, the last column of the crop, and must also start close enough to the right edge for its
    // width. Left-aligned text starts between 14 and 18. The few pixels of slack cover the blank
    // space around glyphs.
    if (where == QLatin1String("centre"))
        QVERIFY(qAbs((left + right) / 2 - (210 / 2 + 14)) <= 3);
    else if (where == QLatin1String("right"))
        QVERIFY(right >= 210 - 11 - 4 && right <= 199 && left > 210 - width - 14);
    else
        QVERIFY(left >= 14 && left <= 14 + 4);
}

void ButtonsTest::iconFollowsTheCursor()
{
    const QString name = QStringLiteral(":/resourceManage/modify");
    const QImage base = iconImage(QIcon(name));
    const QImage hover = iconImage(QIcon(name + QStringLiteral("_hover")));
    // If the two pictures were alike, the comparisons below could not tell the states apart.
    QVERIFY(base != hover);
    MyPushButton button;
    button.setIconName(name);
    button.resize(60, 30);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(iconImage(button.icon()), base);
    send(&button, QEvent::Enter);
    QCOMPARE(iconImage(button.icon()), hover);
    send(&button, QEvent::Leave);
    QCOMPARE(iconImage(button.icon()), base);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    // With no position given, QTest uses the middle of the widget, here about (30, 15), so press
    // and release both fall inside.
    QTest::mousePress(&button, Qt::LeftButton);
    QCOMPARE(iconImage(button.icon()), base);
    QTest::mouseRelease(&button, Qt::LeftButton);
    // The release brings the hover picture although the last crossing event was a Leave: a release
    // inside counts as the cursor being there.
    QCOMPARE(iconImage(button.icon()), hover);
    QCOMPARE(clicked.count(), 1);
}

KIT_TEST_MAIN(ButtonsTest)
#include "tst_buttons.moc"
