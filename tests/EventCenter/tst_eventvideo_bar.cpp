// The play control bar under recorded video: where its groups sit, the speed levels it shows
// for the owner's frame rates, the volume slider and the wheel, the stopped look, the two bar
// styles, which signal each button sends, and the pressed pictures.

#include "KitTest.h"

#include "Players/PlayCtrlBar.h"

#include "Widgets/PushButton.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>

namespace {

// An owner of the bar's width with the bar at its bottom, shown.
struct Owner
{
    QWidget widget;
    // A child of widget and deleted with it, so Owner does not free it.
    PlayCtrlBar *bar;

    explicit Owner(int width = 640)
    {
        widget.resize(width, 300);
        bar = new PlayCtrlBar(&widget);
        // The bar fills the bottom of a 300 px high owner: with a height of 45 its top is at y
        // 255. The slider positions expected below follow from this.
        bar->setGeometry(0, 300 - PlayCtrlBar::kHeight, width, PlayCtrlBar::kHeight);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }
};

void click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

} // namespace

// Checks the bar from outside: tests call its slots or click its buttons, then read the child
// widgets and the signals sent. Most use an Owner, because the volume slider is a child of the
// bar's parent and needs one to be placed and shown.
class EventVideoBarTest : public QObject
{
    Q_OBJECT

private slots:
    void groupsPlacedOnResize();
    void speedLevels_data();
    void speedLevels();
    void wheelSteps_data();
    void wheelSteps();
    void mutingEmitsOnce();
    void stoppedLookHidesSlider();
    void volumeButtonToggles();
    void sliderAboveTheBarOfANestedOwner();
    void styleOneHidesSpeedAndSound();
    void clickDispatch_data();
    void clickDispatch();
    void backButtonStaysQuiet();
    void pressedPictures_data();
    void pressedPictures();
};

void EventVideoBarTest::groupsPlacedOnResize()
{
    Owner owner;
    QCOMPARE(owner.bar->height(), 45);
    // The play group is centred, (640 - 120) / 2 = 260. The speed group starts 19 px after its end
    // at 380, and the sound group stands 21 px from the right edge, 640 - 70 - 21 = 549.
    QCOMPARE(owner.bar->playGroup()->geometry(), QRect(260, 7, 120, 30));
    QCOMPARE(owner.bar->speedGroup()->geometry(), QRect(399, 7, 90, 30));
    QCOMPARE(owner.bar->soundGroup()->geometry(), QRect(549, 7, 70, 30));
    // The slider belongs to the owner, not to the bar, and has a window of its own.
    QCOMPARE(owner.bar->volumeSlider()->parentWidget(), &owner.widget);
    QVERIFY(owner.bar->volumeSlider()->testAttribute(Qt::WA_NativeWindow));
    // A resize must place the groups again by the same rule: (400 - 120) / 2 = 140 and 400 - 70 -
    // 21 = 309.
    owner.bar->resize(400, PlayCtrlBar::kHeight);
    QCOMPARE(owner.bar->playGroup()->x(), 140);
    QCOMPARE(owner.bar->soundGroup()->x(), 309);
}

void EventVideoBarTest::speedLevels_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("shown");
    // Slow levels halve the normal rate of 25 at each step in whole numbers: 12, 6, 3, 1. Fast
    // levels add 25 each: 50, 75, 100, 125.
    QTest::newRow("1") << 1 << "-4";
    QTest::newRow("3") << 3 << "-3";
    QTest::newRow("6") << 6 << "-2";
    QTest::newRow("12") << 12 << "-1";
    QTest::newRow("normal 25") << 25 << "0";
    QTest::newRow("50") << 50 << "1";
    QTest::newRow("75") << 75 << "2";
    QTest::newRow("100") << 100 << "3";
    QTest::newRow("125") << 125 << "4";
    // Rates the table does not list, and no rate at all, read as normal speed.
    QTest::newRow("0 unknown") << 0 << "0";
    // Close to 12, but the rate is looked up exactly and not rounded to the nearest level.
    QTest::newRow("13 unlisted") << 13 << "0";
}

void EventVideoBarTest::speedLevels()
{
    QFETCH(int, rate);
    QFETCH(QString, shown);
    PlayCtrlBar bar;
    bar.onSlotSpeedValue(rate);
    QCOMPARE(bar.speedLabel()->text(), shown);
}

void EventVideoBarTest::wheelSteps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("expected");
    // A delta of 120 is one wheel notch and moves the volume by 5, so four notches reach 20. At 0
    // and 100 the value stays put.
    QTest::newRow("four steps up from 0") << 0 << true << QList<int>{120, 120, 120, 120} << 20;
    QTest::newRow("two down from 50") << 50 << true << QList<int>{-120, -120} << 40;
    QTest::newRow("up at 100 stays") << 100 << true << QList<int>{120} << 100;
    QTest::newRow("down at 0 stays") << 0 << true << QList<int>{-120} << 0;
    // The deltas add up to one notch up, so a slider that did react would end at 35 and not at 30.
    QTest::newRow("hidden slider ignores") << 30 << false << QList<int>{120, -120, 120} << 30;
}

void EventVideoBarTest::wheelSteps()
{
    QFETCH(int, start);
    QFETCH(bool, visible);
    QFETCH(QList<int>, deltas);
    QFETCH(int, expected);
    Owner owner;
    QSlider *slider = owner.bar->volumeSlider();
    slider->setValue(start);
    // The slider starts hidden; the check below confirms that before any wheel step is sent.
    if (visible)
        owner.bar->onSlotShowVolumeSlider();
    QCOMPARE(slider->isVisible(), visible);
    for (int delta : deltas)
        owner.bar->onSlotChangeVolume(delta);
    QCOMPARE(slider->value(), expected);
}

void EventVideoBarTest::mutingEmitsOnce()
{
    Owner owner;
    owner.bar->volumeSlider()->setValue(40);
    QCOMPARE(owner.bar->volumeButton()->picName(), QStringLiteral(":/playCtrlBar/volume"));
    // Created after the volume is set to 40, so it counts just the change that muting causes.
    QSignalSpy volume(owner.bar, &PlayCtrlBar::volumeChanged);
    // Muting moves the slider to 0, and that must reach listeners as a single volumeChanged(0),
    // not one from the slider and another from the flag.
    owner.bar->setSoundMuteFlag(true);
    QCOMPARE(owner.bar->volumeSlider()->value(), 0);
    QCOMPARE(volume.count(), 1);
    QCOMPARE(volume.at(0).at(0).toInt(), 0);
    QCOMPARE(owner.bar->volumeButton()->picName(), QStringLiteral(":/playCtrlBar/sound-close"));
    // Without an argument the flag is taken off and the open speaker picture returns.
    owner.bar->setSoundMuteFlag();
    QCOMPARE(owner.bar->volumeButton()->picName(), QStringLiteral(":/playCtrlBar/volume"));
}

void EventVideoBarTest::stoppedLookHidesSlider()
{
    Owner owner;
    owner.bar->onSlotShowVolumeSlider();
    owner.bar->onSlotSpeedValue(50);
    // Starting to play turns to the page with the pause button and leaves slider and speed as they
    // were.
    owner.bar->setPlayState(true);
    QCOMPARE(owner.bar->playPages()->currentIndex(), 1);
    QVERIFY(owner.bar->volumeSlider()->isVisible());
    QCOMPARE(owner.bar->speedLabel()->text(), QStringLiteral("1"));
    // A volume of 35 and the speed level 1 from above both differ from the stopped values, so the
    // resets below can be seen.
    owner.bar->volumeSlider()->setValue(35);
    owner.bar->setPlayState(false);
    QCOMPARE(owner.bar->playPages()->currentIndex(), 0);
    QVERIFY(!owner.bar->volumeSlider()->isVisible());
    QCOMPARE(owner.bar->volumeSlider()->value(), 0);
    QCOMPARE(owner.bar->speedLabel()->text(), QStringLiteral("0"));
    QCOMPARE(owner.bar->volumeButton()->picName(), QStringLiteral(":/playCtrlBar/sound-close"));
}

void EventVideoBarTest::volumeButtonToggles()
{
    Owner owner;
    QSlider *slider = owner.bar->volumeSlider();
    click(owner.bar->volumeButton());
    QVERIFY(slider->isVisible());
    // Above the bar, at the sound group's left edge plus 10.
    QCOMPARE(slider->pos(), QPoint(549 + 10, 300 - 80 - 45));
    click(owner.bar->volumeButton());
    QVERIFY(!slider->isVisible());
}

void EventVideoBarTest::sliderAboveTheBarOfANestedOwner()
{
    // The owner is a page lower in a window, as the dispose dialog's "Record" tab is.
    QWidget window;
    window.resize(700, 600);
    auto *owner = new QWidget(&window);
    // The slider is placed in the owner's own coordinates. At this offset a position worked out
    // for the window would be (579, 275) instead of (559, 175), a difference a top-level owner
    // cannot show.
    owner->setGeometry(20, 100, 640, 300);
    auto *bar = new PlayCtrlBar(owner);
    bar->setGeometry(0, 255, 640, PlayCtrlBar::kHeight);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bar->onSlotShowVolumeSlider();
    QCOMPARE(bar->volumeSlider()->geometry(), QRect(559, 175, 20, 80));
}

void EventVideoBarTest::styleOneHidesSpeedAndSound()
{
    Owner owner;
    // Style 2 comes first to show both groups, so that hiding them is the work of style 1.
    owner.bar->setBarStyle(2);
    QVERIFY(owner.bar->speedGroup()->isVisible());
    QVERIFY(owner.bar->soundGroup()->isVisible());
    owner.bar->setBarStyle(1);
    QVERIFY(!owner.bar->speedGroup()->isVisible());
    QVERIFY(!owner.bar->soundGroup()->isVisible());
    QVERIFY(owner.bar->playGroup()->isVisible());
}

void EventVideoBarTest::clickDispatch_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("pageBefore");
    QTest::addColumn<int>("pageAfter");
    // Page 0 holds the play button and page 1 the pause button. Start, pause, stop and prev change
    // the page; the speed and save-as buttons do not.
    QTest::newRow("play shows pause") << "play" << "start" << 0 << 1;
    QTest::newRow("pause shows play") << "pause" << "pause" << 1 << 0;
    QTest::newRow("stop shows play") << "stop" << "stop" << 1 << 0;
    QTest::newRow("prev shows play") << "prev" << "prev" << 1 << 0;
    QTest::newRow("speed-sub keeps the page") << "speed-sub" << "speedSub" << 1 << 1;
    QTest::newRow("speed-add keeps the page") << "speed-add" << "speedAdd" << 1 << 1;
    QTest::newRow("save-as keeps the page") << "saveas" << "saveAs" << 1 << 1;
}

void EventVideoBarTest::clickDispatch()
{
    QFETCH(QString, button);
    QFETCH(QString, signal);
    QFETCH(int, pageBefore);
    QFETCH(int, pageAfter);
    Owner owner;
    PlayCtrlBar *bar = owner.bar;
    const QMap<QString, PushButton *> buttons = {
        {"play", bar->playButton()}, {"pause", bar->pauseButton()},
        {"stop", bar->stopButton()}, {"prev", bar->prevButton()},
        {"speed-sub", bar->speedSubButton()}, {"speed-add", bar->speedAddButton()},
        {"saveas", bar->saveAsButton()}};
    // One list collects the signals of all eight connections, so the comparison also fails when a
    // click sends a second signal or the wrong one.
    QStringList sent;
    connect(bar, &PlayCtrlBar::onSignalStart, [&] { sent << "start"; });
    connect(bar, &PlayCtrlBar::onSignalPause, [&] { sent << "pause"; });
    connect(bar, &PlayCtrlBar::onSignalStop, [&] { sent << "stop"; });
    connect(bar, &PlayCtrlBar::onSignalPrev, [&] { sent << "prev"; });
    connect(bar, &PlayCtrlBar::onSignalBack, [&] { sent << "back"; });
    connect(bar, &PlayCtrlBar::onSignalSpeedSub, [&] { sent << "speedSub"; });
    connect(bar, &PlayCtrlBar::onSignalSpeedAdd, [&] { sent << "speedAdd"; });
    connect(bar, &PlayCtrlBar::onSignalSaveAs, [&] { sent << "saveAs"; });
    // Rate 100 reads as level 3. Stop is the one button expected to bring the label back to 0; the
    // bar does not change it for speed-sub or speed-add either, as the level follows the rate
    // reported through onSlotSpeedValue.
    bar->onSlotSpeedValue(100);
    // Set before the click, because the pause button has to be on the current page to be clicked.
    bar->playPages()->setCurrentIndex(pageBefore);
    click(buttons.value(button));
    QCOMPARE(sent, QStringList{signal});
    QCOMPARE(bar->playPages()->currentIndex(), pageAfter);
    QCOMPARE(bar->speedLabel()->text(), button == "stop" ? QString("0") : QString("3"));
}

void EventVideoBarTest::backButtonStaysQuiet()
{
    Owner owner;
    QVERIFY(!owner.bar->backButton()->isVisible());
    QSignalSpy back(owner.bar, &PlayCtrlBar::onSignalBack);
    // Even a click sent straight to the hidden button must not send onSignalBack.
    click(owner.bar->backButton());
    QCOMPARE(back.count(), 0);
}

void EventVideoBarTest::pressedPictures_data()
{
    QTest::addColumn<QString>("button");
    // The names serve twice, as keys of the button map and as the picture names under
    // :/playCtrlBar/.
    for (const char *name : {"stop", "play", "pause", "prev", "speed-sub", "speed-add",
                             "volume", "saveas"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void EventVideoBarTest::pressedPictures()
{
    QFETCH(QString, button);
    Owner owner;
    PlayCtrlBar *bar = owner.bar;
    // With the mute flag set, the volume button would show sound-close and not the picture named
    // after it.
    bar->setSoundMuteFlag(false);
    bar->playPages()->setCurrentIndex(button == "pause" ? 1 : 0);
    const QMap<QString, PushButton *> buttons = {
        {"play", bar->playButton()}, {"pause", bar->pauseButton()},
        {"stop", bar->stopButton()}, {"prev", bar->prevButton()},
        {"speed-sub", bar->speedSubButton()}, {"speed-add", bar->speedAddButton()},
        {"volume", bar->volumeButton()}, {"saveas", bar->saveAsButton()}};
    PushButton *target = buttons.value(button);
    const QString base = QStringLiteral(":/playCtrlBar/") + button;
    QCOMPARE(target->picName(), base);
    const QImage pressedPicture =
        QImage(base + QStringLiteral("_pressed")).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!pressedPicture.isNull(), qPrintable(base + " has no _pressed picture"));
    QCOMPARE(pressedPicture.size(), target->size());
    // Pressed and not yet released, so the button still has its pressed look while it is rendered;
    // the release follows after the checks.
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    // What the button paints, without the window's background behind it.
    QImage shown(target->size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without the fill, the parts the button leaves clear would
    // hold chance values.
    shown.fill(Qt::transparent);
    target->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(shown, pressedPicture);
    // Guards the check above: if both pictures were the same, a button that ignored the press
    // would pass it.
    QVERIFY(shown != QImage(base).convertToFormat(QImage::Format_ARGB32));
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
}

KIT_TEST_MAIN(EventVideoBarTest)
#include "tst_eventvideo_bar.moc"
