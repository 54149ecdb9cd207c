// The map view's two overlays: the compass's four arms, and the overview's placement of the
// picture, the dragged rectangle with the scroll fractions it asks for, and folding.
#include "KitTest.h"

#include "Compass.h"
#include "EMapGeometry.h"
#include "OverView.h"
#include "Widgets/PushButton.h"

#include <QSignalSpy>

#include <cmath>

namespace {

// Delivers the event straight to the widget and returns when it has been handled, so points
// outside a rectangle or near an edge arrive as given. `buttons` is the state after the event: a
// release passes NoButton, a move during a drag LeftButton.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

class EMapOverlaysTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row of the slot of the same name ending in _data.
    void compassZones_data();
    void compassZones();
    void compassPressEmitsItsDirection();
    void overviewPlacesThePicture_data();
    void overviewPlacesThePicture();
    void overviewFractionsStayFinite_data();
    void overviewFractionsStayFinite();
    void overviewDragging();
    void clickWithoutMovingEmitsNothing();
    void spanningRectangleGivesZero();
    void visibleRectKeepsOnNegative();
    void folding();
};

void EMapOverlaysTest::compassZones_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("direction");
    const QSize square(100, 100);
    // On 100 x 100 each zone is 30 x 30. The left one covers x 0 to 29 and the right one x 60 to
    // 89, both at y 30 to 59; the upper and lower ones swap the axes. Directions are 1 left, 2
    // right, 3 up, 4 down and 0 for none.
    QTest::newRow("left arm") << square << QPoint(10, 45) << 1;
    QTest::newRow("right arm") << square << QPoint(80, 45) << 2;
    QTest::newRow("upper arm") << square << QPoint(45, 10) << 3;
    QTest::newRow("lower arm") << square << QPoint(45, 80) << 4;
    QTest::newRow("centre") << square << QPoint(50, 50) << 0;
    // Corners belong to no arm: (5, 5) is in the x range of the left arm but above its y range.
    QTest::newRow("top-left corner") << square << QPoint(5, 5) << 0;
    QTest::newRow("bottom-right corner") << square << QPoint(95, 95) << 0;
    // Zones are 0.3 of each side, truncated: 45 x 24 at x 0 / 90 and y 24.
    const QSize wide(150, 80);
    QTest::newRow("wide: left edge of the left arm") << wide << QPoint(0, 24) << 1;
    // The far edges are exclusive: 45 wide from 0 ends at 44, and 24 high from 24 ends at 47. One
    // pixel further, at x 45, no arm is hit.
    QTest::newRow("wide: last pixel of the left arm") << wide << QPoint(44, 47) << 1;
    QTest::newRow("wide: just past the left arm") << wide << QPoint(45, 40) << 0;
    QTest::newRow("wide: right arm starts at 0.6 W") << wide << QPoint(90, 30) << 2;
    QTest::newRow("wide: lower arm starts at 0.6 H") << wide << QPoint(60, 48) << 4;
    // All zones are 0 x 0 here and contain no point, not even (0, 0).
    QTest::newRow("empty widget") << QSize(0, 0) << QPoint(0, 0) << 0;
}

void EMapOverlaysTest::compassZones()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, point);
    QFETCH(int, direction);
    QCOMPARE(emap::compassDirection(size, point), direction);
}

void EMapOverlaysTest::compassPressEmitsItsDirection()
{
    Compass compass;
    QCOMPARE(compass.size(), QSize(100, 100)); // the picture's size
    QSignalSpy spy(&compass, &Compass::signalDirection);
    QTest::mousePress(&compass, Qt::LeftButton, {}, QPoint(80, 45));
    // The centre has direction 0, which must not be emitted, so three presses give two signals.
    QTest::mousePress(&compass, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mousePress(&compass, Qt::LeftButton, {}, QPoint(45, 5));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 3);
}

// The longer side gets 100 - 4 = 96 and the other follows the picture's ratio. For 400 x 200 that
// is 96 * 200 / 400 = 48 high, with the top at (100 - 48) / 2 = 26.
void EMapOverlaysTest::overviewPlacesThePicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("wide: full width less 4, centred vertically")
        << QSize(400, 200) << QRect(2, 26, 96, 48);
    QTest::newRow("tall: full height less 4, centred horizontally")
        << QSize(200, 400) << QRect(26, 2, 48, 96);
    QTest::newRow("square") << QSize(300, 300) << QRect(2, 2, 96, 96);
    QTest::newRow("floor plan 1600 x 1000") << QSize(1600, 1000) << QRect(2, 20, 96, 60);
}

void EMapOverlaysTest::overviewPlacesThePicture()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, placed);
    // The geometry function and the widget are checked against the same rectangle, so they cannot
    // drift apart.
    QCOMPARE(emap::overviewPictureRect(picture, QSize(100, 100)), placed);
    OverView overview;
    QPixmap pixmap(picture);
    pixmap.fill(Qt::darkGray);
    overview.setPicture(pixmap);
    QCOMPARE(overview.pictureRect(), placed);
    // The miniature is drawn there and nowhere else.
    const QImage image = kittest::grab(&overview);
    const QPoint inside = placed.center();
    QCOMPARE(QColor(image.pixel(inside)), QColor(Qt::darkGray));
    // Only a picture centred vertically leaves room above it: with top 26 the sample is row 24.
    // Tall and square pictures start at row 2, and the check is skipped for them.
    if (placed.top() > 3)
        QCOMPARE(QColor(image.pixel(50, placed.top() - 2)), QColor(Qt::white));
}

void EMapOverlaysTest::overviewFractionsStayFinite_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("overview");
    QTest::newRow("no picture") << QSize(0, 0) << QSize(100, 100);
    QTest::newRow("no height") << QSize(100, 0) << QSize(100, 100);
    QTest::newRow("no overview") << QSize(400, 200) << QSize(0, 0);
    // Taking 4 off each side leaves 0 pixels for the picture.
    QTest::newRow("overview of 4 px") << QSize(400, 200) << QSize(4, 4);
}

void EMapOverlaysTest::overviewFractionsStayFinite()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, overview);
    const QRect placed = emap::overviewPictureRect(picture, overview);
    QVERIFY(placed.isEmpty());
    // An empty placement can leave no length to divide by. The fraction must then be 0, as
    // infinity or NaN would go on into a scroll position.
    const double f = emap::overviewFraction(10, placed.x(), placed.width(), 0);
    QVERIFY(std::isfinite(f));
    QCOMPARE(f, 0.0);
    OverView view;
    view.setPicture(QPixmap()); // a null picture changes nothing
    QVERIFY(view.pictureRect().isEmpty());
}

void EMapOverlaysTest::overviewDragging()
{
    OverView overview;
    QPixmap pixmap(400, 200);
    pixmap.fill(Qt::gray);
    overview.setPicture(pixmap); // picture at (2, 26) 96 x 48
    // 20 x 10 around the centre (20, 35), where the first press lands.
    overview.setVisibleRect(10, 30, 20, 10);
    QSignalSpy spy(&overview, &OverView::signalPoint);

    // Past the left and top edges the rectangle stops at its last non-negative place.
    sendMouse(&overview, QEvent::MouseButtonPress, QPoint(20, 35), Qt::LeftButton);
    // The rectangle is centred on the mouse: (15 - 10, 8 - 5) gives (5, 3). The next move to (3,
    // 2) would give (-7, -3), so both coordinates keep their last value.
    sendMouse(&overview, QEvent::MouseMove, QPoint(15, 8), Qt::LeftButton);
    QCOMPARE(overview.visibleRect(), QRectF(5, 3, 20, 10));
    sendMouse(&overview, QEvent::MouseMove, QPoint(3, 2), Qt::LeftButton);
    QCOMPARE(overview.visibleRect(), QRectF(5, 3, 20, 10));
    sendMouse(&overview, QEvent::MouseButtonRelease, QPoint(10, 5), Qt::NoButton);
    QCOMPARE(spy.count(), 1);
    // A fraction is the distance from the picture's edge over the room left to move: 3 / 76
    // across. Down it is -23 / 38, negative because the rectangle was dragged above the picture,
    // which starts at y 26.
    QCOMPARE(spy.at(0).at(0).toDouble(), (5.0 - 2) / (96 - 20));
    QCOMPARE(spy.at(0).at(1).toDouble(), (3.0 - 26) / (48 - 10));

    // Past the right and bottom edges it follows the mouse: fractions above 1.
    spy.clear();
    sendMouse(&overview, QEvent::MouseButtonPress, QPoint(12, 8), Qt::LeftButton);
    sendMouse(&overview, QEvent::MouseMove, QPoint(99, 95), Qt::LeftButton);
    // (99 - 10, 95 - 5) is past the picture, and the fractions become 87 / 76 and 64 / 38. The
    // receiver of signalPoint has to cope with values below 0 and above 1.
    QCOMPARE(overview.visibleRect(), QRectF(89, 90, 20, 10));
    sendMouse(&overview, QEvent::MouseButtonRelease, QPoint(95, 95), Qt::NoButton);
    QCOMPARE(spy.count(), 1);
    QVERIFY(spy.at(0).at(0).toDouble() > 1);
    QVERIFY(spy.at(0).at(1).toDouble() > 1);

    // A release outside the rectangle does nothing and the drag goes on.
    spy.clear();
    sendMouse(&overview, QEvent::MouseButtonPress, QPoint(95, 95), Qt::LeftButton);
    sendMouse(&overview, QEvent::MouseMove, QPoint(50, 50), Qt::LeftButton);
    sendMouse(&overview, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::NoButton);
    QCOMPARE(spy.count(), 0);
    // No new press is sent: the drag is still on from before the release at (2, 2), and (60 - 10,
    // 50 - 5) gives the new place. Only the release inside the rectangle ends it with a signal.
    sendMouse(&overview, QEvent::MouseMove, QPoint(60, 50), Qt::LeftButton);
    QCOMPARE(overview.visibleRect(), QRectF(50, 45, 20, 10));
    sendMouse(&overview, QEvent::MouseButtonRelease, QPoint(60, 50), Qt::NoButton);
    QCOMPARE(spy.count(), 1);
}

// A press and a release inside the rectangle are not enough for signalPoint; a move has to come
// between them, so a plain click does not scroll the map.
void EMapOverlaysTest::clickWithoutMovingEmitsNothing()
{
    OverView overview;
    QPixmap pixmap(400, 200);
    pixmap.fill(Qt::gray);
    overview.setPicture(pixmap);
    overview.setVisibleRect(10, 30, 20, 10);
    QSignalSpy spy(&overview, &OverView::signalPoint);
    sendMouse(&overview, QEvent::MouseButtonPress, QPoint(20, 35), Qt::LeftButton);
    sendMouse(&overview, QEvent::MouseButtonRelease, QPoint(20, 35), Qt::NoButton);
    QCOMPARE(spy.count(), 0);
}

void EMapOverlaysTest::spanningRectangleGivesZero()
{
    // The fitted view shows the whole picture: nothing to scroll, the fraction stays 0.
    OverView overview;
    QPixmap pixmap(400, 200);
    pixmap.fill(Qt::gray);
    overview.setPicture(pixmap);
    overview.setVisibleFractions(0, 0, 1, 1);
    QCOMPARE(overview.visibleRect(), QRectF(2, 26, 96, 48));
    QSignalSpy spy(&overview, &OverView::signalPoint);
    sendMouse(&overview, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton);
    // Moves the rectangle to (52 - 48, 50 - 24) = (4, 26). The room to move is 96 - 96 and 48 -
    // 48, so plain division would give 2 / 0 and 0 / 0. The signal is still sent, with 0 for both.
    sendMouse(&overview, QEvent::MouseMove, QPoint(52, 50), Qt::LeftButton);
    sendMouse(&overview, QEvent::MouseButtonRelease, QPoint(52, 50), Qt::NoButton);
    QCOMPARE(spy.count(), 1);
    QVERIFY(std::isfinite(spy.at(0).at(0).toDouble()));
    QCOMPARE(spy.at(0).at(0).toDouble(), 0.0);
    QCOMPARE(spy.at(0).at(1).toDouble(), 0.0);
}

void EMapOverlaysTest::visibleRectKeepsOnNegative()
{
    OverView overview;
    QPixmap pixmap(300, 300);
    pixmap.fill(Qt::gray);
    overview.setPicture(pixmap); // (2, 2) 96 x 96
    overview.setVisibleRect(10, 20, 30, 40);
    // A negative value means "keep the old one", for each coordinate by itself: x stays 10 while
    // y, width and height are taken over.
    overview.setVisibleRect(-1, 25, 31, 41);
    QCOMPARE(overview.visibleRect(), QRectF(10, 25, 31, 41));
    // Fractions refer to the picture's place, not to the widget: x is 2 + 0.5 * 96 = 50, the width
    // 0.25 * 96 = 24 and the height 0.5 * 96 = 48. The -1 leaves y at 25.
    overview.setVisibleFractions(0.5, -1, 0.25, 0.5);
    QCOMPARE(overview.visibleRect(), QRectF(50, 25, 24, 48));
}

void EMapOverlaysTest::folding()
{
    OverView overview;
    QPixmap pixmap(300, 300);
    pixmap.fill(Qt::darkGray);
    overview.setPicture(pixmap);
    overview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overview));
    PushButton *toggle = overview.toggleButton();
    QCOMPARE(toggle->geometry(), QRect(84, 84, 16, 16));
    QCOMPARE(toggle->picName(), QStringLiteral(":/emap/overview_max"));
    // An empty mask means that the widget is not clipped, so the whole overview shows.
    QVERIFY(overview.mask().isEmpty());

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!overview.isExpanded());
    QCOMPARE(toggle->picName(), QStringLiteral(":/emap/overview_min"));
    // Only the folded corner is left of the overview; the toggle stays reachable in it.
    const QRegion mask = overview.mask();
    QVERIFY(!mask.isEmpty());
    QVERIFY(!mask.contains(QPoint(10, 10)));
    QVERIFY(!mask.contains(QPoint(50, 50)));
    // QTest sends the click straight to the button whatever the mask is, so this check is what
    // shows that a real mouse can reach the toggle to unfold the overview.
    QVERIFY(mask.contains(toggle->geometry().center()));
    QVERIFY(mask.contains(QPoint(98, 60)));

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(overview.isExpanded());
    // Unfolding must take the mask off again, or the picture would stay clipped; the pixel below
    // confirms that it is drawn.
    QVERIFY(overview.mask().isEmpty());
    QCOMPARE(toggle->picName(), QStringLiteral(":/emap/overview_max"));
    QCOMPARE(QColor(kittest::grab(&overview).pixel(50, 50)), QColor(Qt::darkGray));
}

KIT_TEST_MAIN(EMapOverlaysTest)
#include "tst_emapoverlays.moc"
