// The live control bar: its live buttons and selectors, the playback mode with its state
// machine, rates and layout, the full-screen strip, Escape, the split pop-up, and the
// playback progress slider.

#include "LiveViewTest.h"

#include "PlayControlSlider.h"
#include "RealCtrlBar.h"
#include "WindowSplitWidget.h"

#include "ConfigKeys.h"
#include "Widgets/SliderClick.h"

#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

using namespace liveviewtest;

namespace {

// A bar takes its first aspect from this file, so a test has to call this before it builds a Host.
// The value is the index in the aspect selector, 0 to 3 in the rows below.
void writeAspect(int aspect)
{
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    config.setValue(ConfigKeys::aspect, aspect);
    // Writes the value out at once, so a bar built right after this call can find it.
    config.sync();
}

// The bar inside a host, as the live area holds it, at a given width.
struct Host
{
    // The bar takes the bottom 40 rows of a 200-row host. It is placed by hand because the host
    // has no layout, so a test that widens the host must resize the bar too.
    explicit Host(int width = 1000)
        : bar(new RealCtrlBar(&widget))
    {
        widget.resize(width, 200);
        bar->setGeometry(0, 160, width, 40);
    }
    // Has to stay above bar: members are built in order of declaration, and bar's initializer
    // already uses this widget as its parent. As parent it also deletes the bar, so Host needs no
    // destructor.
    QWidget widget;
    RealCtrlBar *bar;
};

void click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Names the widgets that are not hidden, in the order of the table, so an expected list must keep
// that order. The first split button stands for the whole row of nine.
QStringList visibleSet(RealCtrlBar *bar)
{
    const QList<QPair<QString, QWidget *>> named = {
        {"area", bar->areaCombo()}, {"aspect", bar->aspectCombo()},
        {"splitBox", bar->splitBox()}, {"split1", bar->splitButtons().first()},
        {"custom", bar->customSplitButton()}, {"save", bar->saveViewButton()},
        {"polling", bar->pollingButton()}, {"fullscreen", bar->fullScreenButton()},
        {"playbackBox", bar->playbackBox()}, {"stop", bar->stopButton()},
        {"pause", bar->pauseButton()}, {"play", bar->playButton()},
        {"back", bar->backButton()}, {"forward", bar->forwardButton()},
        {"sync", bar->syncButton()}, {"speedBox", bar->speedBox()},
        {"slower", bar->slowerButton()}, {"rate", bar->rateLabel()},
        {"faster", bar->fasterButton()}, {"playbackSplit", bar->playbackSplitButton()},
        {"stopAll", bar->stopAllButton()}};
    QStringList shown;
    for (const auto &n : named) {
        // isHidden reads the widget's own flag and works in a host that was not shown. isVisible
        // would be false for every widget there, because it also depends on the parents.
        if (!n.second->isHidden())
            shown << n.first;
    }
    return shown;
}

} // namespace

// Qt Test runs each private slot as a test, with initTestCase first and cleanupTestCase last; a
// slot ending in _data supplies the rows for its namesake. Every test of the bar builds its own
// Host, so no widget state passes from one to the next. The settings file does outlast a Host,
// which is why the aspect tests remove their key at the end.
class LiveControlBarTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void splitButtonsEmitTheirCount();
    void customSplitAndSaveViewerEmit();
    void pollingButtonTogglesLookAndSignal();
    void fullScreenButtonToggles();
    void videoWallChoiceSnapsBackToLocal();
    void pagesWithoutVideoWallHoldOnlyLocal();
    void aspectComboStartsAtTheConfiguredAspect_data();
    void aspectComboStartsAtTheConfiguredAspect();
    void aspectIndexEmitsItsText_data();
    void aspectIndexEmitsItsText();
    void modesShowTheirWidgets_data();
    void modesShowTheirWidgets();
    void playButtonStateMachine_data();
    void playButtonStateMachine();
    void stopResetsState();
    void speedStepsOnlyWhilePlaying_data();
    void speedStepsOnlyWhilePlaying();
    void hiddenPlaybackButtonsKeepTheirLook();
    void rateDisplay_data();
    void rateDisplay();
    void layoutPositions_data();
    void layoutPositions();
    void fullScreenStrip();
    void escapeLeavesFullScreenOnly();
    void enterAndReturnAreSwallowed();
    void splitPopup_data();
    void splitPopup();
    void splitPopupHiddenByAPressElsewhere();
    void sliderClickJumpsAndEmits();
    void sliderTimeLabels();
};

void LiveControlBarTest::initTestCase()
{
    installEngine();
}

// CCommon's instance and engine factory belong to the whole process, so they are dropped once,
// after the last test, and not per test.
void LiveControlBarTest::cleanupTestCase()
{
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

void LiveControlBarTest::splitButtonsEmitTheirCount()
{
    Host host;
    QSignalSpy splits(host.bar, &RealCtrlBar::splitScreenSignal);
    // The position in this list is the position of the button, so both the order and the number of
    // entries are part of the check.
    const QList<int> counts{1, 4, 6, 8, 9, 16, 25, 36, 64};
    QCOMPARE(host.bar->splitButtons().size(), counts.size());
    for (int i = 0; i < counts.size(); ++i) {
        QPushButton *button = host.bar->splitButtons().at(i);
        QCOMPARE(button->toolTip(), QStringLiteral("%1cut").arg(counts[i]));
        QCOMPARE(button->size(), QSize(24, 19));
        click(button);
        // Counting after each press shows that one press emits exactly once; a double emission
        // would already fail at the first button.
        QCOMPARE(splits.size(), i + 1);
        QCOMPARE(splits.last().at(0).toInt(), counts[i]);
        QCOMPARE(host.bar->splitNumber(), counts[i]);
    }
}

// Each press is checked against both spies, so a button wired to the other one's signal, or to
// both, is caught.
void LiveControlBarTest::customSplitAndSaveViewerEmit()
{
    Host host;
    QSignalSpy custom(host.bar, &RealCtrlBar::signalCustomSplit);
    QSignalSpy save(host.bar, &RealCtrlBar::addView);
    click(host.bar->customSplitButton());
    QCOMPARE(custom.size(), 1);
    QCOMPARE(save.size(), 0);
    click(host.bar->saveViewButton());
    QCOMPARE(save.size(), 1);
    QCOMPARE(custom.size(), 1);
}

void LiveControlBarTest::pollingButtonTogglesLookAndSignal()
{
    Host host;
    QPushButton *polling = host.bar->pollingButton();
    QSignalSpy clicks(host.bar, &RealCtrlBar::pollingClicked);
    QCOMPARE(polling->toolTip(), QStringLiteral("Open Polling"));
    // The closing parenthesis matters: the icon of the running state also begins with "seq"
    // (seqstop_pressed), and without the parenthesis this check would match either look.
    QVERIFY(polling->styleSheet().contains(QStringLiteral(":/realCtrlBar/seq)")));
    click(polling);
    QCOMPARE(clicks.size(), 1);
    // The argument is the state after the press: true when polling has just been switched on,
    // false when it has been switched off.
    QCOMPARE(clicks.last().at(0).toBool(), true);
    QCOMPARE(polling->toolTip(), QStringLiteral("Stop Polling"));
    QVERIFY(polling->styleSheet().contains(QStringLiteral(":/realCtrlBar/seqstop_pressed")));
    click(polling);
    QCOMPARE(clicks.size(), 2);
    QCOMPARE(clicks.last().at(0).toBool(), false);
    QCOMPARE(polling->toolTip(), QStringLiteral("Open Polling"));

    // From outside: the look follows, nothing is emitted.
    host.bar->setPollingStatus(true);
    // The second press left polling off, so setPollingStatus(true) is a real change here. The
    // count staying at 2 shows that it does not report back to whoever called it.
    QCOMPARE(polling->toolTip(), QStringLiteral("Stop Polling"));
    QVERIFY(host.bar->isPollingOn());
    QCOMPARE(clicks.size(), 2);
    click(polling); // the next press stops
    // The last press before this one emitted false. A button that merely alternated its own
    // presses would now emit true; false shows that it starts from the state set from outside.
    QCOMPARE(clicks.last().at(0).toBool(), false);
}

// A press alone changes the tool tip, the icon and isFullScreen. The move into a separate window
// is done by enterFullScreen, which fullScreenStrip tests.
void LiveControlBarTest::fullScreenButtonToggles()
{
    Host host;
    QPushButton *button = host.bar->fullScreenButton();
    QSignalSpy clicks(host.bar, &RealCtrlBar::fullScreenClicked);
    QCOMPARE(button->toolTip(), QStringLiteral("Fullscreen"));
    click(button);
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(button->toolTip(), QStringLiteral("Quit Fullscreen"));
    QVERIFY(button->styleSheet().contains(QStringLiteral(":/realCtrlBar/min")));
    QVERIFY(host.bar->isFullScreen());
    click(button);
    QCOMPARE(clicks.size(), 2);
    QCOMPARE(button->toolTip(), QStringLiteral("Fullscreen"));
    QVERIFY(button->styleSheet().contains(QStringLiteral(":/realCtrlBar/max")));
    QVERIFY(!host.bar->isFullScreen());
}

void LiveControlBarTest::videoWallChoiceSnapsBackToLocal()
{
    Host host;
    QComboBox *area = host.bar->areaCombo();
    QCOMPARE(area->count(), 2);
    QCOMPARE(area->itemText(0), QStringLiteral("Local"));
    QCOMPARE(area->itemText(1), QStringLiteral("Video-wall"));
    QSignalSpy switches(host.bar, &RealCtrlBar::signalAreaSwitch);
    area->setCurrentIndex(1);
    // The selector is back at 0 by the time setCurrentIndex returns. Choosing the wall is thus a
    // one-off request and not a lasting state, and the same entry can be chosen again.
    QCOMPARE(area->currentIndex(), 0);
    // One signal for two index changes: going to 1 is reported, the jump back to 0 is not.
    QCOMPARE(switches.size(), 1);
    QCOMPARE(switches.at(0).at(0).toInt(), 1);
}

void LiveControlBarTest::pagesWithoutVideoWallHoldOnlyLocal()
{
    Host host;
    host.bar->removeVideoWallArea();
    QCOMPARE(host.bar->areaCombo()->count(), 1);
    QCOMPARE(host.bar->areaCombo()->itemText(0), QStringLiteral("Local"));
    host.bar->removeVideoWallArea(); // never the last entry
    QCOMPARE(host.bar->areaCombo()->count(), 1);
}

// The numbers are selector indices. Index 1, the original size, has no row here; its place in the
// selector is checked by its text in the test itself.
void LiveControlBarTest::aspectComboStartsAtTheConfiguredAspect_data()
{
    QTest::addColumn<int>("aspect");
    QTest::newRow("full window") << 0;
    QTest::newRow("16:9") << 2;
    QTest::newRow("4:3") << 3;
}

void LiveControlBarTest::aspectComboStartsAtTheConfiguredAspect()
{
    QFETCH(int, aspect);
    writeAspect(aspect);
    // Built only after writeAspect, since the configured index must be in the file when the bar
    // reads it.
    auto host = std::make_unique<Host>();
    QSignalSpy texts(host->bar, &RealCtrlBar::changeImgScal);
    QCOMPARE(host->bar->aspectCombo()->currentIndex(), aspect);
    host->bar->setAspectIndex(aspect); // the configured index is no change
    QCOMPARE(texts.size(), 0);
    QCOMPARE(host->bar->aspectCombo()->count(), 4);
    QCOMPARE(host->bar->aspectCombo()->itemText(1), QStringLiteral("Original size"));
    // The file outlives the Host, so without this a later bar would start at the aspect of this
    // row.
    QSettings(ConfigKeys::fileName, QSettings::IniFormat).remove(ConfigKeys::aspect);
}

// The signal carries a fixed code of two-digit pairs and not the selector's own text: index 2
// gives "16:09", index 3 gives "04:03", and the full window gives "01:01".
void LiveControlBarTest::aspectIndexEmitsItsText_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("original size") << 1 << "00:00";
    QTest::newRow("16:9") << 2 << "16:09";
    QTest::newRow("4:3") << 3 << "04:03";
    QTest::newRow("full window") << 0 << "01:01";
}

// Only a change of index emits, so every row must start somewhere else: the row for index 0 starts
// from 3, the other rows start from 0.
void LiveControlBarTest::aspectIndexEmitsItsText()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    writeAspect(index == 0 ? 3 : 0); // so that the index changes
    Host host;
    QSignalSpy texts(host.bar, &RealCtrlBar::changeImgScal);
    host.bar->setAspectIndex(index);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.at(0).at(0).toString(), text);
    // An index outside the four entries gives an empty text.
    QCOMPARE(RealCtrlBar::aspectText(7), QString());
    QSettings(ConfigKeys::fileName, QSettings::IniFormat).remove(ConfigKeys::aspect);
}

// The mode numbers belong to this test alone; modesShowTheirWidgets turns them into calls on the
// bar. "pause" is missing from the playback rows because nothing plays yet and Play Video holds
// that place. The short layout shows the same widgets as plain playback and differs only in its
// positions.
void LiveControlBarTest::modesShowTheirWidgets_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("live") << 0
                          << QStringList{"area", "aspect", "splitBox", "split1", "custom",
                                         "save", "polling", "fullscreen"};
    QTest::newRow("plan-view edit") << 1 << QStringList{"splitBox", "split1", "custom"};
    QTest::newRow("playback")
        << 2
        << QStringList{"fullscreen", "playbackBox", "stop", "play", "forward", "speedBox",
                       "slower", "rate", "faster", "playbackSplit", "stopAll"};
    QTest::newRow("playback, short layout")
        << 3
        << QStringList{"fullscreen", "playbackBox", "stop", "play", "forward", "speedBox",
                       "slower", "rate", "faster", "playbackSplit", "stopAll"};
    QTest::newRow("playback with synch play")
        << 4
        << QStringList{"fullscreen", "playbackBox", "stop", "play", "forward", "sync",
                       "speedBox", "slower", "rate", "faster", "playbackSplit", "stopAll"};
}

void LiveControlBarTest::modesShowTheirWidgets()
{
    QFETCH(int, mode);
    QFETCH(QStringList, shown);
    Host host;
    if (mode == 1)
        host.bar->enterPlanViewEditMode();
    // Modes 3 and 4 build on playback mode, so it must be entered first: showSyncPlayback called
    // in live mode has no effect, as the end of this test shows.
    if (mode >= 2)
        host.bar->enterPlaybackMode();
    if (mode == 3)
        host.bar->hideSyncPlayback();
    if (mode == 4)
        host.bar->showSyncPlayback();
    QCOMPARE(visibleSet(host.bar), shown);
    QCOMPARE(host.bar->isPlaybackMode(), mode >= 2);
    // In live mode the layouts of synch play do nothing.
    if (mode == 0) {
        host.bar->showSyncPlayback();
        QVERIFY(host.bar->syncButton()->isHidden());
    }
}

void LiveControlBarTest::playButtonStateMachine_data()
{
    QTest::addColumn<QString>("before"); // the button pressed first, or empty
    QTest::addColumn<QString>("signal"); // what Play Video then emits
    QTest::addColumn<bool>("pauseShown");
    QTest::newRow("fresh start") << "" << "startPlayback" << true;
    QTest::newRow("after a step back") << "back" << "playbackNormal" << true;
    QTest::newRow("after a step forward") << "forward" << "playbackNormal" << true;
    // Play Video after a pause emits pausePlayback and not startPlayback, so a receiver of that
    // signal must also expect it as the request to resume.
    QTest::newRow("after a pause") << "pause" << "pausePlayback" << true;
    QTest::newRow("after stop") << "stop" << "startPlayback" << true;
}

// Play Video has one button but three meanings: start, resume after a pause, and return to normal
// speed after a step. The test brings the bar into each state with real presses, then checks which
// signal follows and that the paused and stepping flags are cleared.
void LiveControlBarTest::playButtonStateMachine()
{
    QFETCH(QString, before);
    QFETCH(QString, signal);
    QFETCH(bool, pauseShown);
    Host host;
    RealCtrlBar *bar = host.bar;
    bar->enterPlaybackMode();
    QStringList emitted;
    // All six signals are recorded in one list, so the comparison at the end also fails if Play
    // Video emits a second signal beside the expected one.
    const QList<QPair<QString, void (RealCtrlBar::*)()>> signalsOf = {
        {"startPlayback", &RealCtrlBar::startPlayback},
        {"pausePlayback", &RealCtrlBar::pausePlayback},
        {"playbackNormal", &RealCtrlBar::playbackNormal},
        {"backPlayback", &RealCtrlBar::backPlayback},
        {"prevPlayback", &RealCtrlBar::prevPlayback},
        {"stopPlayback", &RealCtrlBar::stopPlayback}};
    for (const auto &s : signalsOf)
        connect(bar, s.second, &host.widget, [&emitted, s] { emitted << s.first; });
    if (before == QLatin1String("pause")) {
        // Pause Play shows only while playing.
        click(bar->playButton());
        // Play Video and Pause Play take each other's place, so after this press the first must be
        // back and the second gone.
        click(bar->pauseButton());
        QVERIFY(bar->isPaused());
        QVERIFY(!bar->playButton()->isHidden());
        QVERIFY(bar->pauseButton()->isHidden());
    } else if (before == QLatin1String("back")) {
        bar->backButton()->show(); // hidden in every mode; its slot still answers
        click(bar->backButton());
        QVERIFY(bar->isStepping());
        QCOMPARE(bar->rateLabel()->text(), QStringLiteral("0"));
    } else if (before == QLatin1String("forward")) {
        click(bar->forwardButton());
        QVERIFY(bar->isStepping());
    } else if (before == QLatin1String("stop")) {
        click(bar->stopButton());
    }
    // Drops what the preparing press emitted, so that only the signals of Play Video are compared.
    emitted.clear();
    click(bar->playButton());
    QCOMPARE(emitted, QStringList{signal});
    QVERIFY(bar->isPlaying());
    QVERIFY(!bar->isPaused());
    QVERIFY(!bar->isStepping());
    // Checked from both sides, because the two buttons share one position and exactly one of them
    // may show.
    QCOMPARE(!bar->pauseButton()->isHidden(), pauseShown);
    QCOMPARE(bar->playButton()->isHidden(), pauseShown);
}

void LiveControlBarTest::stopResetsState()
{
    Host host;
    RealCtrlBar *bar = host.bar;
    bar->enterPlaybackMode();
    // Rate 100 is displayed as 3, so the "0" expected after the stop proves that the label was
    // reset and did not just keep its first text.
    bar->onSlotRateChanged(100);
    bar->setPlayState(true, false, false);
    bar->markPlayStateSet();
    QSignalSpy stops(bar, &RealCtrlBar::stopPlayback);
    click(bar->stopButton());
    QCOMPARE(stops.size(), 1);
    QVERIFY(!bar->isPlaying() && !bar->isPaused() && !bar->isStepping());
    // Stop also clears the mark made by markPlayStateSet. It has to be set again below for the
    // second half of the test.
    QVERIFY(!bar->isStateSet());
    QCOMPARE(bar->rateLabel()->text(), QStringLiteral("0"));

    // A state set from outside: Play Video then leaves the playing flag to the page.
    bar->setPlayState(false, false, false);
    bar->markPlayStateSet();
    // Without the mark this same press would set the playing flag, as the fresh start in
    // playButtonStateMachine shows.
    click(bar->playButton());
    QVERIFY(!bar->isPlaying());
}

void LiveControlBarTest::speedStepsOnlyWhilePlaying_data()
{
    QTest::addColumn<bool>("playing");
    // The number of signals one press must give: 1 while playing, 0 when stopped.
    QTest::addColumn<int>("steps");
    QTest::newRow("playing") << true << 1;
    QTest::newRow("stopped") << false << 0;
}

void LiveControlBarTest::speedStepsOnlyWhilePlaying()
{
    QFETCH(bool, playing);
    QFETCH(int, steps);
    Host host;
    host.bar->enterPlaybackMode();
    if (playing)
        click(host.bar->playButton());
    QSignalSpy faster(host.bar, &RealCtrlBar::speedAdd);
    QSignalSpy slower(host.bar, &RealCtrlBar::speedSub);
    click(host.bar->fasterButton());
    QCOMPARE(faster.size(), steps);
    QCOMPARE(slower.size(), 0);
    click(host.bar->slowerButton());
    QCOMPARE(slower.size(), steps);
    // The speed buttons neither start nor stop playback; a press while stopped is simply ignored.
    QCOMPARE(host.bar->isPlaying(), playing);
}

// The argument has three cases: 1 hides the buttons, 0 brings them back, and 2 changes nothing
// that is visible. While they are hidden, the bar still tracks the play state but must not show a
// button because of it.
void LiveControlBarTest::hiddenPlaybackButtonsKeepTheirLook()
{
    Host host;
    RealCtrlBar *bar = host.bar;
    bar->enterPlaybackMode();
    bar->setPlaybackButtonsHidden(1);
    // The casts give the entries one common type, which the braced list needs because the getters
    // return different widget classes.
    for (QWidget *w : {static_cast<QWidget *>(bar->stopButton()),
                       static_cast<QWidget *>(bar->playButton()),
                       static_cast<QWidget *>(bar->forwardButton()),
                       static_cast<QWidget *>(bar->playbackBox()),
                       static_cast<QWidget *>(bar->speedBox()),
                       static_cast<QWidget *>(bar->rateLabel())})
        QVERIFY(w->isHidden());
    bar->setPlayState(true, false, false);
    // The flag follows even though neither button appears. Normally this state would bring up
    // Pause Play.
    QVERIFY(bar->isPlaying());
    QVERIFY(bar->pauseButton()->isHidden());
    QVERIFY(bar->playButton()->isHidden());
    // A resize keeps the speed box away while the buttons are hidden.
    host.widget.resize(1100, 200);
    bar->resize(1100, 40);
    QVERIFY(bar->speedBox()->isHidden());
    bar->setPlaybackButtonsHidden(2); // only stored
    QVERIFY(bar->stopButton()->isHidden());
    bar->setPlaybackButtonsHidden(0);
    QVERIFY(!bar->stopButton()->isHidden());
    // The state is set again once the buttons are back, and now the same call does swap Play Video
    // for Pause Play.
    bar->setPlayState(true, false, false);
    QVERIFY(!bar->pauseButton()->isHidden());
    QVERIFY(bar->playButton()->isHidden());
}

void LiveControlBarTest::rateDisplay_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("shown");
    // Rates are relative to 25 as normal speed. Below it each step halves in whole numbers (12, 6,
    // 3, 1) and shows -1 to -4; above it each step adds 25 and shows 1 to 4.
    const QList<QPair<int, int>> table = {{1, -4}, {3, -3}, {6, -2}, {12, -1},
                                          {50, 1}, {75, 2}, {100, 3}, {125, 4}};
    for (const auto &row : table)
        QTest::newRow(qPrintable(QStringLiteral("rate %1").arg(row.first)))
            << row.first << QString::number(row.second);
    // Normal speed shows 0 by the same route as any rate missing from the table, so 25 needs no
    // entry.
    QTest::newRow("normal speed 25 is not listed") << 25 << "0";
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("negative") << -50 << "0";
    // 60 lies between 50 and 75 but is not rounded to either step; only exact rates have a number.
    QTest::newRow("between steps") << 60 << "0";
}

void LiveControlBarTest::rateDisplay()
{
    QFETCH(int, rate);
    QFETCH(QString, shown);
    Host host;
    host.bar->onSlotRateChanged(rate);
    QCOMPARE(host.bar->rateLabel()->text(), shown);
}

void LiveControlBarTest::layoutPositions_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("shortLayout");
    QTest::newRow("1000 wide") << 1000 << false;
    QTest::newRow("1600 wide") << 1600 << false;
    QTest::newRow("short layout") << 1000 << true;
}

void LiveControlBarTest::layoutPositions()
{
    QFETCH(int, width);
    QFETCH(bool, shortLayout);
    Host live(width);
    // Qt holds back the resize event of a hidden widget until it is shown, so the host is shown
    // before any position is read.
    live.widget.show();
    RealCtrlBar *bar = live.bar;
    QCOMPARE(bar->fullScreenButton()->pos(), QPoint(width - 30, 10));
    QCOMPARE(bar->pollingButton()->pos(), QPoint(width - 65, 10));
    QCOMPARE(bar->saveViewButton()->pos(), QPoint(width - 100, 10));
    // The right-hand group is measured from the right edge. At 1000 wide the selector covers 785
    // to 889, which leaves 10 pixels before the save button at 900.
    QCOMPARE(bar->aspectCombo()->pos(), QPoint(width - 215, 10));
    QCOMPARE(bar->aspectCombo()->size(), QSize(105, 22));
    QCOMPARE(bar->areaCombo()->pos(), QPoint(100, 8));
    // At 1000 wide the box starts at (1000 - 288) / 2 = 356. The buttons follow at 368, 395 and so
    // on, 27 apart for a width of 24, and the custom split button takes the tenth place at 611.
    const int boxLeft = (width - 288) / 2;
    QCOMPARE(bar->splitBox()->geometry(), QRect(boxLeft, 5, 288, 30));
    for (int i = 0; i < bar->splitButtons().size(); ++i)
        QCOMPARE(bar->splitButtons().at(i)->pos(), QPoint(boxLeft + 12 + 27 * i, 10));
    QCOMPARE(bar->customSplitButton()->pos(), QPoint(boxLeft + 12 + 27 * 9, 10));

    // A second host, because the playback widgets reuse places of the live ones: the playback
    // split button sits where polling was and stop-all where save was.
    Host playback(width);
    playback.widget.show();
    bar = playback.bar;
    bar->enterPlaybackMode();
    if (shortLayout)
        bar->hideSyncPlayback();
    // The short box is narrower by 55, exactly the distance between two buttons, since it has no
    // place for synch play.
    const int boxWidth = shortLayout ? 154 : 209;
    // Whole-number division: at 1000 wide the full box starts at 395 and the short one at 423. The
    // speed box follows 12 pixels after it, at 616 or 589.
    const int left = (width - boxWidth) / 2;
    QCOMPARE(bar->playbackBox()->geometry(), QRect(left, 5, boxWidth, 30));
    QCOMPARE(bar->stopButton()->pos(), QPoint(left + 12, 12));
    QCOMPARE(bar->playButton()->pos(), QPoint(left + 67, 12));
    // Play and pause share one place, as do forward and back, so showing both of a pair would
    // stack them.
    QCOMPARE(bar->pauseButton()->pos(), QPoint(left + 67, 12));
    QCOMPARE(bar->forwardButton()->pos(), QPoint(left + 122, 12));
    QCOMPARE(bar->backButton()->pos(), QPoint(left + 122, 12));
    // Holds in the short layout too, although 177 then lies outside the 154 wide box; the button
    // is hidden there.
    QCOMPARE(bar->syncButton()->pos(), QPoint(left + 177, 12));
    const int speedLeft = left + boxWidth + 12;
    QCOMPARE(bar->speedBox()->geometry(), QRect(speedLeft, 5, 112, 30));
    QCOMPARE(bar->slowerButton()->pos(), QPoint(speedLeft + 12, 12));
    QCOMPARE(bar->rateLabel()->pos(), QPoint(speedLeft + 40, 12));
    QCOMPARE(bar->fasterButton()->pos(), QPoint(speedLeft + 84, 12));
    QCOMPARE(bar->playbackSplitButton()->x(), width - 65);
    QCOMPARE(bar->stopAllButton()->x(), width - 100);
    QVERIFY(bar->splitButtons().first()->isHidden());
}

void LiveControlBarTest::fullScreenStrip()
{
    Host host;
    RealCtrlBar *bar = host.bar;
    bar->enterPlaybackMode();
    // Kept to check that leaving full screen puts the bar back exactly where the host had it.
    const QRect before = bar->geometry();
    bar->enterFullScreen();
    QVERIFY(bar->isFullScreen());
    QVERIFY(bar->isWindow());
    QVERIFY(bar->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(bar->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(bar->isHidden()); // shown when the grid asks for it
    QCOMPARE(bar->fullScreenButton()->size(), QSize(20, 16));
    QCOMPARE(bar->fullScreenButton()->toolTip(), QStringLiteral("Quit Fullscreen"));
    // The strip belongs on the screen under the cursor. screenAt returns null when no screen
    // contains that point, and then the primary screen counts.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The whole screen and not the available area, so a task bar does not move the strip.
    const QRect area = screen->geometry();
    // One past the last row of the screen. With 1080 rows starting at 0, the strip covers rows
    // 1021 to 1060: QRect's bottom is top + height - 1, which gives edge - 20.
    const int edge = area.y() + area.height();
    const QRect strip = bar->geometry();
    QCOMPARE(strip.size(), QSize(800, 40));
    QCOMPARE(strip.left(), area.x() + area.width() / 2 - 400);
    QCOMPARE(strip.top(), edge - 59);
    QCOMPARE(strip.bottom(), edge - 20);
    // In full screen the play box ends at the strip's centre.
    bar->show(); // as the live area does when the grid asks
    // 400 is half the strip's 800. In the host the play box is centred instead, so this layout
    // depends on the full-screen state. right() is the last column inside the box, hence the + 1.
    QCOMPARE(bar->playbackBox()->geometry().right() + 1, 400);

    bar->leaveFullScreen();
    QVERIFY(!bar->isFullScreen());
    QVERIFY(!bar->isWindow());
    QCOMPARE(bar->geometry(), before);
    QCOMPARE(bar->fullScreenButton()->size(), QSize(17, 17));
    QCOMPARE(bar->fullScreenButton()->toolTip(), QStringLiteral("Fullscreen"));
}

void LiveControlBarTest::escapeLeavesFullScreenOnly()
{
    Host host;
    QSignalSpy clicks(host.bar, &RealCtrlBar::fullScreenClicked);
    // The key goes to a split button and not to the bar, because the bar handles Escape as an
    // event filter on its children.
    QPushButton *watched = host.bar->splitButtons().at(2);
    QTest::keyClick(watched, Qt::Key_Escape);
    QCOMPARE(clicks.size(), 0);
    host.bar->enterFullScreen();
    QTest::keyClick(watched, Qt::Key_Escape);
    // Escape only emits the signal of the full-screen button. Leaving the strip remains a separate
    // call, which the test makes itself so that the bar is back in its host before both are
    // destroyed.
    QCOMPARE(clicks.size(), 1);
    host.bar->leaveFullScreen();
}

void LiveControlBarTest::enterAndReturnAreSwallowed()
{
    Host host;
    QPushButton *watched = host.bar->splitButtons().first();
    QSignalSpy splits(host.bar, &RealCtrlBar::splitScreenSignal);
    watched->setFocusPolicy(Qt::StrongFocus);
    watched->setFocus();
    // Tab is swallowed as well, although the test's name mentions only the other two.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Called through QObject, where eventFilter is public whatever access the bar gives its
        // override. True means that the event goes no further and the button never sees the key.
        QVERIFY(static_cast<QObject *>(host.bar)->eventFilter(watched, &press));
    }
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QVERIFY(!static_cast<QObject *>(host.bar)->eventFilter(watched, &other));
    QCOMPARE(splits.size(), 0);
}

void LiveControlBarTest::splitPopup_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("count");
    // Six of the bar's nine splits; 6, 8 and 64 are not offered in the pop-up. The index is the
    // button's position in it.
    const int counts[] = {1, 4, 9, 16, 25, 36};
    for (int i = 0; i < 6; ++i)
        QTest::newRow(qPrintable(QStringLiteral("%1 windows").arg(counts[i]))) << i << counts[i];
}

void LiveControlBarTest::splitPopup()
{
    QFETCH(int, button);
    QFETCH(int, count);
    Host host;
    host.widget.show();
    RealCtrlBar *bar = host.bar;
    bar->enterPlaybackMode();
    WindowSplitWidget *popup = bar->splitPopup();
    QCOMPARE(popup->size(), QSize(24, 140));
    QCOMPARE(popup->parentWidget(), &host.widget);
    QVERIFY(popup->isHidden());
    click(bar->playbackSplitButton());
    QVERIFY(popup->isVisible());
    QPushButton *split = bar->playbackSplitButton();
    // The middle of the button's upper edge in screen coordinates. The pop-up's geometry is
    // compared with it directly, which works because the pop-up is placed as a window of its own
    // and not inside the host.
    const QPoint top = split->mapToGlobal(QPoint(split->width() / 2, 0));
    // The width of 24 is even, so QRect's centre falls on the pixel left of the true middle: from
    // column x to x + 23 it gives x + 11, one less than half the width.
    QCOMPARE(popup->geometry().center().x(), top.x() - 1);
    QCOMPARE(popup->geometry().bottom() + 1, top.y());

    QSignalSpy splits(bar, &RealCtrlBar::splitScreenSignal);
    click(popup->buttons().at(button));
    // Lets the event loop run until the signal arrives, so the choice may also be reported after
    // the click has returned.
    QTRY_COMPARE(splits.size(), 1);
    QCOMPARE(splits.at(0).at(0).toInt(), count);
    QVERIFY(popup->isHidden());

    click(bar->playbackSplitButton());
    QVERIFY(popup->isVisible());
    click(bar->playbackSplitButton()); // toggled away
    QVERIFY(popup->isHidden());
}

// Three separate ways close the pop-up, and it is opened anew before each: a press seen by the
// bar's event filter, a mouse release on the bar itself, and the choice of another window.
void LiveControlBarTest::splitPopupHiddenByAPressElsewhere()
{
    Host host;
    host.widget.show();
    RealCtrlBar *bar = host.bar;
    bar->enterPlaybackMode();
    click(bar->playbackSplitButton());
    QVERIFY(bar->splitPopup()->isVisible());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    static_cast<QObject *>(bar)->eventFilter(bar->splitButtons().first(), &press);
    QVERIFY(bar->splitPopup()->isHidden());
    click(bar->playbackSplitButton());
    QVERIFY(bar->splitPopup()->isVisible());
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(bar->splitPopup()->isHidden());
    click(bar->playbackSplitButton());
    // Called by name through the meta-object, so setSelectWnd must stay a slot or an invokable
    // method with one int. Bar and test share a thread, so it has run by the next line.
    QMetaObject::invokeMethod(bar, "setSelectWnd", Q_ARG(int, 3));
    QVERIFY(bar->splitPopup()->isHidden());
    QCOMPARE(bar->selectedWindow(), 3);
}

void LiveControlBarTest::sliderClickJumpsAndEmits()
{
    PlayControlSlider slider;
    slider.resize(400, 24);
    slider.setRange(0, 100);
    slider.show();
    // The click position is computed from the slider's real size, which is settled only once the
    // window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QCOMPARE(slider.height(), 24);
    QSignalSpy moved(&slider, &PlayControlSlider::sliderMoved);
    SliderClick *bar = slider.slider();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(bar->width() * 3 / 4, bar->height() / 2));
    QVERIFY(moved.size() >= 1);
    const int value = moved.first().at(0).toInt();
    // A click at three quarters of the width should land near 75. The band of 10 to either side
    // allows for the handle and the margins of the style in use.
    QVERIFY2(value >= 65 && value <= 85, qPrintable(QString::number(value)));
    // Compared with the first signal: the slider must rest where the click first put it, even if
    // more signals followed.
    QCOMPARE(slider.value(), value);
}

// The labels show whatever text they are given, and setting one leaves the other alone; no time is
// worked out from the slider's range.
void LiveControlBarTest::sliderTimeLabels()
{
    PlayControlSlider slider;
    QCOMPARE(slider.playedText(), QStringLiteral("00:00:00"));
    QCOMPARE(slider.totalText(), QStringLiteral("00:00:00"));
    slider.setPlayedText(QStringLiteral("00:01:02"));
    slider.setTotalText(QStringLiteral("01:00:00"));
    QCOMPARE(slider.playedText(), QStringLiteral("00:01:02"));
    QCOMPARE(slider.totalText(), QStringLiteral("01:00:00"));
}

// The test class with Q_OBJECT is declared in this source file and not in a header, so the moc
// output has to be included at the end for its meta-object code to be built.
LIVEVIEW_TEST_MAIN(LiveControlBarTest)
#include "tst_livecontrolbar.moc"
