// The two framed bases: a page that only closes through a signal connection and moves by
// dragging, and the pop-up with its title, close button and both looks of its painting.
#include "KitTest.h"

#include "Widgets/DropShadowWidget.h"
#include "Widgets/ShadowPop.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {


// A picture pixel as it shows over a background colour.
QColor over(QRgb pixel, const QColor &background)
{
    // Source-over blending, channel by channel: the background counts with the share the alpha
    // leaves free. A black shadow pixel of alpha 51 over a channel of 128 gives 0 + 128 * 204 /
    // 255 = 102. An opaque pixel keeps its own colour and a clear one gives the background.
    const int a = qAlpha(pixel);
    auto mix = [a](int premultiplied, int under) { return premultiplied + under * (255 - a) / 255; };
    const QRgb p = pixel; // ARGB32_Premultiplied channels are already scaled by alpha
    return QColor(mix(qRed(p), background.red()), mix(qGreen(p), background.green()),
                  mix(qBlue(p), background.blue()));
}

// Composites what the widget paints onto an opaque, known colour. A bare grab of a translucent
// window keeps alpha in its pixels; after this step each pixel can be compared with a plain
// colour, and over() predicts the same blend for a pixel of the frame picture.
QImage grabOver(QWidget *widget, const QColor &background)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, widget->grab());
    return image;
}

} // namespace

class FramedWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void pageRefusesCloseWithoutSignal();
    void pageDrag_data();
    void pageDrag();
    void popupPlacesTitleAndClose_data();
    void popupPlacesTitleAndClose();
    void popupTranslucentLook();
    void popupPlainLook();
    void signalCloseComesBeforeClosing();
};

void FramedWindowsTest::pageRefusesCloseWithoutSignal()
{
    DropShadowWidget page;
    QCOMPARE(page.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    auto *closeButton = new QPushButton(QStringLiteral("x"), &page);
    QObject::connect(closeButton, &QPushButton::clicked, &page, &QWidget::close);
    page.resize(300, 200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // A close event starts out accepted, so isAccepted() turns false here only if the page's
    // handler ignores it. sendEvent() delivers at once, which is why the result can be read on the
    // next line.
    QCloseEvent fromWindowSystem;
    QApplication::sendEvent(&page, &fromWindowSystem);
    QVERIFY(!fromWindowSystem.isAccepted());
    QVERIFY(page.isVisible());
    page.close(); // a direct call is no signal connection either
    QVERIFY(page.isVisible());

    // The click reaches close() through the clicked connection made above, the one route this test
    // expects to hide the page. It comes last because the earlier checks need the page still open.
    QTest::mouseClick(closeButton, Qt::LeftButton);
    QVERIFY(!page.isVisible());
}

void FramedWindowsTest::pageDrag_data()
{
    QTest::addColumn<int>("button");
    // Travel is how far the cursor goes in global coordinates and moved is how far the page must
    // follow; they differ just for the right button.
    QTest::addColumn<QPoint>("travel");
    QTest::addColumn<QPoint>("moved");
    QTest::newRow("left drag moves by the travel")
        << int(Qt::LeftButton) << QPoint(37, 21) << QPoint(37, 21);
    QTest::newRow("left drag backwards") << int(Qt::LeftButton) << QPoint(-15, -9)
                                         << QPoint(-15, -9);
    QTest::newRow("right drag does nothing")
        << int(Qt::RightButton) << QPoint(37, 21) << QPoint(0, 0);
}

void FramedWindowsTest::pageDrag()
{
    QFETCH(int, button);
    QFETCH(QPoint, travel);
    QFETCH(QPoint, moved);
    DropShadowWidget page;
    page.setGeometry(100, 100, 300, 200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QPoint start = page.pos();
    // Taken before any event and in global coordinates, so it stays a fixed point on the screen
    // while the page moves away beneath it.
    const QPoint grip = page.mapToGlobal(QPoint(120, 80));
    const auto mouseButton = Qt::MouseButton(button);
    kittest::sendMouse(&page, QEvent::MouseButtonPress, grip, mouseButton);
    // The stop halfway catches a page that adds the whole distance from the press at each move.
    // For a travel of (37, 21) half rounds to (19, 11), and such a page would end 19 + 37 = 56 to
    // the right instead of 37.
    kittest::sendMouse(&page, QEvent::MouseMove, grip + travel / 2, mouseButton);
    kittest::sendMouse(&page, QEvent::MouseMove, grip + travel, mouseButton);
    kittest::sendMouse(&page, QEvent::MouseButtonRelease, grip + travel, mouseButton);
    QCOMPARE(page.pos() - start, moved);
    // The grabbed point stays under the cursor.
    if (button == Qt::LeftButton)
        QCOMPARE(page.mapToGlobal(QPoint(120, 80)), grip + travel);
    // After the release a move drags nothing.
    kittest::sendMouse(&page, QEvent::MouseMove, grip + travel + QPoint(30, 30), Qt::LeftButton);
    // The extra move still reports the left button, so only the release seen before it can have
    // ended the drag.
    QCOMPARE(page.pos() - start, moved);
}

void FramedWindowsTest::popupPlacesTitleAndClose_data()
{
    QTest::addColumn<bool>("translucent");
    // Where the title's top edge must be after a resize. Before the resize both looks have it at
    // 7, so the plain row also shows that resizing lifts the title to 2.
    QTest::addColumn<int>("titleTop");
    QTest::newRow("translucent look") << true << 7;
    QTest::newRow("plain look") << false << 2;
}

void FramedWindowsTest::popupPlacesTitleAndClose()
{
    QFETCH(bool, translucent);
    QFETCH(int, titleTop);
    ShadowPop pop(nullptr, translucent);
    pop.resize(400, 300);
    pop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pop));
    pop.setTitle(QStringLiteral("Add device"));
    auto *title = pop.findChild<QLabel *>(QStringLiteral("title"));
    auto *close = pop.findChild<QPushButton *>(QStringLiteral("closeButton"));
    QCOMPARE(title->text(), QStringLiteral("Add device"));
    // The title keeps 30 pixels free on both sides, 400 - 60 = 340, and the close button starts 30
    // before the right edge, 400 - 30 = 370. At a width of 500 the same sums give 440 and 470
    // below.
    QCOMPARE(title->geometry(), QRect(30, 7, 340, 30));
    QCOMPARE(close->geometry(), QRect(370, 10, 20, 20));

    pop.resize(500, 300);
    QCoreApplication::processEvents();
    QCOMPARE(title->geometry(), QRect(30, titleTop, 440, 30));
    QCOMPARE(close->geometry(), QRect(470, 10, 20, 20));
    QCOMPARE(title->alignment(), Qt::AlignCenter);
}

void FramedWindowsTest::popupTranslucentLook()
{
    ShadowPop pop(nullptr, true);
    pop.resize(400, 300);
    pop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pop));
    const int w = pop.width();
    const int h = pop.height();
    const QColor under(0x80, 0x40, 0x20); // shows what is see-through
    const QImage shot = grabOver(&pop, under);
    // The premultiplied format matters: over() adds the pixel's channels unscaled, so straight
    // alpha values would come out too bright wherever the shadow is partly clear.
    const QImage frame = QImage(QStringLiteral(":/resourceManage/addpage"))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVector<kittest::Region> regions = {
        {"white body", QRect(10, 45, w - 20, h - 55), Qt::white},
        {"title band left of the title", QRect(6, 6, 22, 31), QColor("#EBF6FB")},
        {"separator row", QRect(6, 39, w - 12, 1), QColor("#DAE5EA")},
    };
    // The frame picture's shadow columns and rows, stretched along the window's edges.
    const char *const names[] = {"left shadow 0", "left shadow 1", "left shadow 2",
                                 "left shadow 3", "left shadow 4"};
    // Each step checks one pixel line on all four sides. The right and bottom lines count inwards
    // to the edge: at x = 0 the window's column 395 of 400 must match picture column 677, and at x
    // = 4 column 399 must match 681. The strips stop short of the corners, where the two shadows
    // meet.
    for (int x = 0; x < 5; ++x) {
        regions.append({names[x], QRect(x, 20, 1, h - 40), over(frame.pixel(x, 180), under)});
        regions.append({"right shadow", QRect(w - 5 + x, 45, 1, h - 65),
                        over(frame.pixel(677 + x, 180), under)});
        regions.append({"top shadow", QRect(20, x, w - 40, 1), over(frame.pixel(300, x), under)});
        regions.append({"bottom shadow", QRect(20, h - 5 + x, w - 40, 1),
                        over(frame.pixel(300, 355 + x), under)});
    }
    KIT_COMPARE_REGIONS(shot, regions, 3, QStringLiteral("shadowpop-translucent"));
}

void FramedWindowsTest::popupPlainLook()
{
    ShadowPop pop(nullptr, false);
    pop.resize(400, 300);
    pop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pop));
    const int w = pop.width();
    const int h = pop.height();
    const QImage shot = kittest::grab(&pop);
    const QColor border(170, 173, 176);
    // At 400 x 300 the border is one pixel wide, at column 0, row 0, column 399 and row 299. The
    // title band ends at column 25, before the label that starts at 30, so no letters fall into
    // the compared area.
    const QVector<kittest::Region> regions = {
        {"white body", QRect(5, 40, w - 10, h - 45), Qt::white},
        {"title band", QRect(1, 1, 25, 32), QColor("#EBF6FB")},
        {"separator", QRect(1, 34, w - 10, 1), QColor("#DAE5EA")},
        {"left border", QRect(0, 36, 1, h - 40), border},
        {"top border", QRect(40, 0, w - 80, 1), border},
        {"right border", QRect(w - 1, 36, 1, h - 40), border},
        {"bottom border", QRect(40, h - 1, w - 80, 1), border},
    };
    KIT_COMPARE_REGIONS(shot, regions, 2, QStringLiteral("shadowpop-plain"));
}

void FramedWindowsTest::signalCloseComesBeforeClosing()
{
    ShadowPop pop;
    pop.resize(300, 200);
    pop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pop));
    int heard = 0;
    bool openWhenHeard = false;
    // The slot runs inside the emit, so it records the state at that very moment. If the pop-up
    // hid itself first and emitted afterwards, openWhenHeard would stay false although the signal
    // was heard once.
    QObject::connect(&pop, &ShadowPop::signalClose, [&] {
        ++heard;
        openWhenHeard = pop.isVisible();
    });
    QTest::mouseClick(pop.findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QCOMPARE(heard, 1);
    QVERIFY(openWhenHeard);
    QVERIFY(!pop.isVisible());
    QCOMPARE(pop.result(), int(QDialog::Rejected));
}

KIT_TEST_MAIN(FramedWindowsTest)
#include "tst_framedwindows.moc"
