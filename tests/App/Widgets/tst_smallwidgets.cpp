// The small widgets: caption tag, flow layout with single selection of cards, picture-shaped
// button, row toggle, click-to-jump slider and the busy ring with its time-out.
#include "KitTest.h"

#include "Widgets/BusyWidget.h"
#include "Widgets/FlowLayout.h"
#include "Widgets/IrRegularButton.h"
#include "Widgets/Label.h"
#include "Widgets/SelectableCard.h"
#include "Widgets/SliderClick.h"
#include "Widgets/TickTimer.h"
#include "Widgets/ToggleButton.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>

// A card as the event centre's cards are: selected by a click, cleared by the layout.
class TestCard : public QWidget, public SelectableCard
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    // The layout asks a card through SelectableCard, so a child widget without that base, such as
    // the plain button below, takes no part in the selection.
    bool isSelected() const override { return selected; }
    // Clearing sends no cardSelected(). If it did, the slot would run again for the card being
    // cleared and treat it as the new choice.
    void setUnselected() override
    {
        selected = false;
        update();
    }
    // The flag is set before the signal goes out, so a directly connected slot already finds this
    // card selected while it clears the others.
    void select()
    {
        selected = true;
        emit cardSelected();
    }
    bool selected = false;

signals:
    void cardSelected();
};

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row on freshly built widgets.
class SmallWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void labelSizesFromTheFont_data();
    void labelSizesFromTheFont();
    void labelPainting();
    void flowPlacement_data();
    void flowPlacement();
    void flowBoundsAndDroppedItems();
    void flowKeepsOneCardSelected();
    void irregularButtonClicks_data();
    void irregularButtonClicks();
    void irregularButtonTakesItsPicture();
    void toggleButtonReportsItsRow();
    void sliderJumpsToTheClick_data();
    void sliderJumpsToTheClick();
    void busyTimeout_data();
    void busyTimeout();
    void busyRingTurns();
};

void SmallWidgetsTest::labelSizesFromTheFont_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty is 10 x 20") << "";
    QTest::newRow("a caption") << "Channel 12";
    QTest::newRow("a long caption") << "Front gate camera, north side";
}

void SmallWidgetsTest::labelSizesFromTheFont()
{
    QFETCH(QString, text);
    Label label(text);
    // The width is the caption's advance in the label's own font plus 10, the height a fixed 20.
    // An empty caption has an advance of 0, which leaves 10 x 20.
    QCOMPARE(label.size(), QSize(label.fontMetrics().horizontalAdvance(text) + 10, 20));
    // Equal minimum and maximum mean that the size is fixed and a parent layout cannot stretch the
    // tag.
    QCOMPARE(label.minimumSize(), label.maximumSize());
    QVERIFY(label.text().isEmpty()); // the caption is painted, not carried by QLabel
    if (text.isEmpty())
        QCOMPARE(label.size(), QSize(10, 20));
}

void SmallWidgetsTest::labelPainting()
{
    Label label(QStringLiteral("Preset"));
    label.show();
    // The grab needs a window that has been laid out and exposed. The wait returns false on
    // time-out, which ends the test here.
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    const QImage shot = kittest::grab(&label);
    const int w = label.width();
    // The band is sampled at w - 3 and w - 2, to the right of the centred caption. The last
    // column, w - 1, is not checked.
    const QVector<kittest::Region> regions = {
        {"blue left rule", QRect(0, 0, 2, 20), QColor("#0682ec")},
        {"white line at x 3", QRect(3, 0, 1, 20), Qt::white},
        {"band right of the caption", QRect(w - 3, 0, 2, 20), QColor("#c0e7ff")},
    };
    KIT_COMPARE_REGIONS(shot, regions, 2, QStringLiteral("label"));
    // The caption in Arial 12 px, centred: its ink starts where the rule puts it.
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    // Measured in the painting font, not the label's own font that sets the width, so the
    // caption's side margins need not be exactly 5.
    const int textWidth = QFontMetrics(arial).horizontalAdvance(label.caption());
    // Adding 1 before halving rounds an odd remainder up: a width of 50 with a text of 39 leaves
    // 11, and 12 / 2 puts the start at 6.
    const int expectedLeft = (w - textWidth + 1) / 2;
    int inkLeft = -1;
    // The scan goes column by column, so the first hit is the leftmost ink. It starts at 5 because
    // the blue rule at x 0 and 1 has a grey value of 103 and would itself pass as ink.
    for (int x = 5; x < w && inkLeft < 0; ++x) {
        for (int y = 0; y < 20; ++y) {
            // The band colour #c0e7ff has a grey value of 221, well above 120, so only clearly
            // dark glyph pixels count. The break leaves just the row loop; the condition on
            // inkLeft ends the column loop.
            if (qGray(shot.pixel(x, y)) < 120) {
                inkLeft = x;
                break;
            }
        }
    }
    QVERIFY(inkLeft >= 0);
    // Two pixels of slack are needed because a glyph's ink need not begin exactly at its text
    // origin, and antialiased edge pixels may be too light to count.
    QVERIFY2(qAbs(inkLeft - expectedLeft) <= 2,
             qPrintable(QStringLiteral("ink at %1, expected %2").arg(inkLeft).arg(expectedLeft)));
    // QFontInfo gives the font really in use, not the one asked for. The test therefore needs a
    // machine where Arial resolves to Liberation Sans.
    QCOMPARE(QFontInfo(arial).family(), QStringLiteral("Liberation Sans"));
}

// Each place follows from the one before: x grows by item width + 4, and a new row starts at the
// old y + row height + 6. The content height is the bottom of the last row plus the margin of 5.
void SmallWidgetsTest::flowPlacement_data()
{
    // Margin 5, spacing 4 across and 6 down.
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QSize>>("items");
    QTest::addColumn<QList<QPoint>>("places");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("contentHeight");
    const QSize card(50, 20);
    // The x values are 5, 5 + 50 + 4 = 59 and 59 + 54 = 113. The height is 5 + 20 + 5 = 30.
    QTest::newRow("one row") << 200 << QList<QSize>{card, card, card}
                             << QList<QPoint>{{5, 5}, {59, 5}, {113, 5}} << 1 << 30;
    // At width 120 the items must end by 115. The third card would run from 113 to 163, so it
    // moves to y = 5 + 20 + 6 = 31, and the height becomes 31 + 20 + 5 = 56.
    QTest::newRow("wraps when an item passes the right edge")
        << 120 << QList<QSize>{card, card, card} << QList<QPoint>{{5, 5}, {59, 5}, {5, 31}} << 2
        << 56;
    QTest::newRow("after a wrap the next item follows the wrapped one")
        << 120 << QList<QSize>{card, card, card, card}
        << QList<QPoint>{{5, 5}, {59, 5}, {5, 31}, {59, 31}} << 2 << 56;
    // The second card ends at 59 + 50 = 109, exactly 114 less the margin of 5, so touching the
    // limit does not wrap. At 113 the limit is 108 and the same card does.
    QTest::newRow("an exact fit stays on the row")
        << 114 << QList<QSize>{card, card, card} << QList<QPoint>{{5, 5}, {59, 5}, {5, 31}} << 2
        << 56;
    QTest::newRow("one pixel short wraps")
        << 113 << QList<QSize>{card, card} << QList<QPoint>{{5, 5}, {5, 31}} << 2 << 56;
    // The first item does not wrap although it is too wide, otherwise there would be an empty row
    // on top and four rows in all. The y values are 5, 31 and 31 + 30 + 6 = 67, the height 67 + 10
    // + 5 = 82.
    QTest::newRow("wider than the rectangle: each on its own row")
        << 60 << QList<QSize>{{100, 20}, {100, 30}, {100, 10}}
        << QList<QPoint>{{5, 5}, {5, 31}, {5, 67}} << 3 << 82;
    // The second row starts below the 40-pixel item, not the 10-pixel one beside it: 5 + 40 + 6 =
    // 51.
    QTest::newRow("a row is as high as its highest item")
        << 120 << QList<QSize>{{50, 40}, {50, 10}, {50, 10}}
        << QList<QPoint>{{5, 5}, {59, 5}, {5, 51}} << 2 << 66;
    // An empty layout still counts one row, and its height is the two margins alone.
    QTest::newRow("no items") << 120 << QList<QSize>() << QList<QPoint>() << 1 << 10;
}

void SmallWidgetsTest::flowPlacement()
{
    QFETCH(int, width);
    QFETCH(QList<QSize>, items);
    QFETCH(QList<QPoint>, places);
    QFETCH(int, rows);
    QFETCH(int, contentHeight);
    QWidget page;
    auto *flow = new FlowLayout(&page, 5, 4, 6);
    QList<QWidget *> widgets;
    for (const QSize &size : qAsConst(items)) {
        auto *widget = new QWidget(&page);
        widget->setFixedSize(size);
        flow->addWidget(widget);
        widgets << widget;
    }
    // Calling setGeometry() directly places the items at once for exactly the row's width, without
    // showing the page. The 400 is more than the tallest content in the table, 82.
    flow->setGeometry(QRect(0, 0, width, 400));
    for (int i = 0; i < widgets.size(); ++i)
        QCOMPARE(widgets.at(i)->geometry(), QRect(places.at(i), items.at(i)));
    QCOMPARE(flow->rowCount(), rows);
    QCOMPARE(flow->contentHeight(), contentHeight);
    QCOMPARE(flow->expandingDirections(), Qt::Orientations());
    QVERIFY(!flow->hasHeightForWidth());
    // A default QSize is -1 x -1, so any item replaces it. With no items it stays, and the
    // expected minimum is 9 x 9.
    QSize widest;
    for (const QSize &size : qAsConst(items))
        widest = widest.expandedTo(size);
    QCOMPARE(flow->minimumSize(), widest + QSize(10, 10));
    QCOMPARE(flow->sizeHint(), flow->minimumSize());
}

// The layout holds widget items only, and an index outside 0 to count - 1 gives a null pointer
// from both itemAt() and takeAt() instead of a failure.
void SmallWidgetsTest::flowBoundsAndDroppedItems()
{
    QWidget page;
    auto *flow = new FlowLayout(&page, 0, 2, 2);
    flow->addWidget(new QWidget(&page));
    flow->addWidget(new QWidget(&page));
    flow->addItem(new QSpacerItem(10, 10)); // no widget: dropped
    flow->addItem(nullptr);
    QCOMPARE(flow->count(), 2);
    QVERIFY(flow->itemAt(-1) == nullptr);
    QVERIFY(flow->itemAt(2) == nullptr);
    QVERIFY(flow->takeAt(-1) == nullptr);
    QVERIFY(flow->takeAt(2) == nullptr);
    QVERIFY(flow->itemAt(1) != nullptr);
    // takeAt() hands the item over, so the caller has to delete it. Deleting the item leaves its
    // widget alive as a child of the page.
    QLayoutItem *taken = flow->takeAt(0);
    QVERIFY(taken && taken->widget());
    delete taken;
    QCOMPARE(flow->count(), 1);
}

void SmallWidgetsTest::flowKeepsOneCardSelected()
{
    QWidget page;
    auto *flow = new FlowLayout(&page, 0, 2, 2);
    QList<TestCard *> cards;
    for (int i = 0; i < 3; ++i) {
        auto *card = new TestCard(&page);
        // All three cards start selected, set directly and without a signal, so the later checks
        // show that the others really are cleared.
        card->selected = true;
        // The slot takes no argument and learns which card to keep from the sender of the signal.
        // This is why it has to be reached through a connection.
        QObject::connect(card, &TestCard::cardSelected, flow, &FlowLayout::unselectedOtrosItems);
        flow->addWidget(card);
        cards << card;
    }
    auto *plain = new QPushButton(QStringLiteral("not a card"), &page);
    flow->addWidget(plain);
    QObject::connect(plain, &QPushButton::clicked, flow, &FlowLayout::unselectedOtrosItems);

    plain->click(); // a sender that is no card changes nothing
    QVERIFY(cards.at(0)->selected && cards.at(1)->selected && cards.at(2)->selected);
    cards.at(1)->select();
    QVERIFY(!cards.at(0)->selected);
    QVERIFY(cards.at(1)->selected);
    QVERIFY(!cards.at(2)->selected);
    cards.at(2)->select();
    QVERIFY(!cards.at(1)->selected);
    QVERIFY(cards.at(2)->selected);
    flow->unselectedOtrosItems(); // a direct call has no sender
    QVERIFY(cards.at(2)->selected);
}

// The phases are the integer arguments of mouseClicked in the order they arrive. One left click
// gives two signals, while other buttons give an empty list.
void SmallWidgetsTest::irregularButtonClicks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<int>>("phases");
    QTest::newRow("left click: 0 then 1") << int(Qt::LeftButton) << QList<int>{0, 1};
    QTest::newRow("right click: nothing") << int(Qt::RightButton) << QList<int>();
    QTest::newRow("middle click: nothing") << int(Qt::MiddleButton) << QList<int>();
}

void SmallWidgetsTest::irregularButtonClicks()
{
    QFETCH(int, button);
    QFETCH(QList<int>, phases);
    IrRegularButton pad;
    // The pictures are set before the button is shown because its size and mask come from them.
    // The click at (9, 9) lands inside the 18 x 18 picture.
    pad.setPixmaps(QStringLiteral(":/singleScreen/close"), QStringLiteral(":/singleScreen/close"),
                   QStringLiteral(":/singleScreen/close"));
    pad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pad));
    QSignalSpy clicked(&pad, &IrRegularButton::mouseClicked);
    QTest::mouseClick(&pad, Qt::MouseButton(button), {}, QPoint(9, 9));
    QList<int> heard;
    for (const QVariantList &args : qAsConst(clicked))
        heard << args.first().toInt();
    QCOMPARE(heard, phases);
}

void SmallWidgetsTest::irregularButtonTakesItsPicture()
{
    IrRegularButton pad;
    pad.setPixmaps(QStringLiteral(":/singleScreen/close"), QStringLiteral(":/sysButton/close"),
                   QStringLiteral(":/sysButton/close_pressed"));
    QCOMPARE(pad.size(), QSize(18, 18));
    const QRegion mask = pad.mask();
    QVERIFY(mask.contains(QPoint(9, 9)));  // the red disc
    QVERIFY(!mask.contains(QPoint(0, 0))); // the transparent corner
    // Sending the enter and leave events by hand runs the hover change without depending on where
    // the real pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&pad, &enter);
    QCOMPARE(pad.size(), QSize(35, 25)); // the hover picture's size
    QCOMPARE(pad.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&pad, &leave);
    QCOMPARE(pad.size(), QSize(18, 18));
    QCOMPARE(pad.cursor().shape(), Qt::ArrowCursor);

    // This must come before the call that logs. It also makes the warning compulsory, since Qt
    // Test fails the test if no matching message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("IrRegularButton.*:/nowhere/pad"));
    pad.setPixmaps(QStringLiteral(":/nowhere/pad"), QString(), QString());
    QCOMPARE(pad.size(), QSize(18, 18)); // the button keeps what it had
    pad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pad));
    // No value is compared after this click. It shows that the button can still handle the mouse
    // after a picture failed to load.
    QTest::mouseClick(&pad, Qt::LeftButton, {}, QPoint(9, 9));
}

void SmallWidgetsTest::toggleButtonReportsItsRow()
{
    ToggleButton toggle;
    // The number given here comes back as the first argument of each report, followed by the new
    // checked state.
    toggle.setData(7);
    QVERIFY(toggle.isCheckable());
    QVERIFY(!toggle.isChecked());
    toggle.resize(40, 20);
    toggle.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toggle));
    QSignalSpy favourite(&toggle, &ToggleButton::onSignalFavorate);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QCOMPARE(favourite.count(), 2);
    QCOMPARE(favourite.at(0), (QVariantList{7, true}));
    QCOMPARE(favourite.at(1), (QVariantList{7, false}));
    // setChecked() makes a button emit toggled() but not clicked(), so a report tied to toggled()
    // would raise the count to 3 here.
    toggle.setChecked(true); // not a click: nothing reported
    QCOMPARE(favourite.count(), 2);
}

// The slider is 200 wide, and the rows agree with minimum + x * (maximum - minimum) / 200, rounded
// to the nearest. For x = 199 that is 99.5, giving 100; for 10 to 20 at x = 100 it is 10 + 5 = 15;
// for 0 to 7 at x = 30 it is 1.05, giving 1.
void SmallWidgetsTest::sliderJumpsToTheClick_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("value");
    QTest::newRow("left end") << 0 << 100 << 0 << 0;
    QTest::newRow("a quarter") << 0 << 100 << 50 << 25;
    QTest::newRow("the middle") << 0 << 100 << 100 << 50;
    QTest::newRow("three quarters") << 0 << 100 << 150 << 75;
    QTest::newRow("last pixel rounds up to the maximum") << 0 << 100 << 199 << 100;
    QTest::newRow("offset range") << 10 << 20 << 100 << 15;
    QTest::newRow("rounding to the nearest") << 0 << 7 << 30 << 1;
}

void SmallWidgetsTest::sliderJumpsToTheClick()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, x);
    QFETCH(int, value);
    SliderClick slider(Qt::Horizontal);
    slider.setRange(minimum, maximum);
    slider.setFixedSize(200, 20);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy moved(&slider, &QSlider::sliderMoved);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(x, 10));
    QCOMPARE(slider.value(), value);
    QVERIFY(!moved.isEmpty());
    // Only the last sliderMoved has to carry the final value, so one click may send several.
    QCOMPARE(moved.last().first().toInt(), value);
}

// The time-out falls after 30000 ms worth of ticks: 30000 / 1000 = 30 and 30000 / 200 = 150. An
// interval of zero or less is replaced by 1000 and so needs 30.
void SmallWidgetsTest::busyTimeout_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("every");
    QTest::newRow("1000 ms: every 30th tick") << 1000 << 30;
    QTest::newRow("200 ms: every 150th tick") << 200 << 150;
    QTest::newRow("0 takes 1000 ms") << 0 << 30;
    QTest::newRow("negative takes 1000 ms") << -50 << 30;
}

void SmallWidgetsTest::busyTimeout()
{
    QFETCH(int, interval);
    QFETCH(int, every);
    BusyWidget busy;
    QCOMPARE(busy.size(), QSize(66, 66));
    QSignalSpy timeout(&busy, &BusyWidget::connectTimeout);
    busy.start(interval);
    QVERIFY(busy.isVisible());
    TickTimer *timer = busy.pictureTimer();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), interval > 0 ? interval : 1000);
    // Ticking by hand avoids a real wait of 30 s per time-out. The integer division gives the
    // expected count: with every = 30, ticks 1 to 29 give 0, 30 to 59 give 1 and 60 gives 2, so
    // the time-out repeats while the widget runs.
    for (int tick = 1; tick <= 2 * every; ++tick) {
        timer->tick();
        QCOMPARE(timeout.count(), tick / every);
    }
    QCOMPARE(busy.pictureNumber(), 1); // reset with the time-out
    busy.stop();
    QVERIFY(!busy.isVisible());
    // Another full period of ticks after stop() must not raise a third time-out.
    for (int tick = 0; tick < every; ++tick)
        timer->tick();
    QCOMPARE(timeout.count(), 2);
}

// A tick shows the current picture and then moves the number on, so pictureNumber() names the next
// one. After 12 ticks dot12 is showing and the number has wrapped to 1. That stays below the 30
// ticks of a time-out.
void SmallWidgetsTest::busyRingTurns()
{
    BusyWidget busy;
    busy.start(1000);
    TickTimer *timer = busy.pictureTimer();
    timer->tick();
    // The closing bracket matters: without it dot1 would also match dot10, dot11 and dot12.
    QVERIFY(busy.styleSheet().contains(QLatin1String("url(:/busyWidget/dot1)")));
    QCOMPARE(busy.pictureNumber(), 2);
    for (int i = 0; i < 11; ++i)
        timer->tick();
    QVERIFY(busy.styleSheet().contains(QLatin1String("url(:/busyWidget/dot12)")));
    QCOMPARE(busy.pictureNumber(), 1);
    busy.stop();
    QCOMPARE(busy.pictureNumber(), 1);
}

KIT_TEST_MAIN(SmallWidgetsTest)
#include "tst_smallwidgets.moc"
