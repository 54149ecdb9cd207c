// The alarm status bar, offscreen, over the real dispatch and event-plan store.

#include "KitTest.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "MainWindowPointer.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "Theme.h"
#include "Widgets/BottomWidget.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>

#include <cstring>
#include <memory>

namespace {

// A main window as far as the bar sees it: the language signal.
class LanguageWindow : public QWidget
{
    Q_OBJECT

signals:
    // The bar is built without knowing this test class, so it can find the signal only by name;
    // the name and the empty parameter list must stay as they are.
    void signalTranslateLanguage();
};

// Sends one alarm through MessageCenter as a device would raise it. The test holds its own
// reference from before the dispatch until after it, so the notice stays valid here whatever the
// receivers do with theirs.
void dispatch(const QString &deviceId, int channel, int alarmType, int state = 1)
{
    DEVICENOTICE *notice = new DEVICENOTICE;
    notice->AddRef();
    notice->type = LOT_Alarm_DeviceAlarm;
    notice->deviceId = deviceId;
    notice->channel = channel;
    notice->code = alarmType;
    notice->state = state;
    MessageCenter::instance()->dispatch(notice);
    notice->Release();
}

// Plans of levels 0 to 3 for motion alarms of device 1, channels 1 to 4.
void addPlans()
{
    EventPlanManage::destroyInstance();
    QFile::remove(QLatin1String(EventPlanManage::kFileName));
    EventPlanManage *plans = EventPlanManage::instance();
    // Level, plan id and channel move together: level 2 gives plan id 3 on channel 3, with the
    // name "plan 2". The tests therefore pick a level by picking a channel.
    for (int level = 0; level <= 3; ++level) {
        EventPlanInfo plan;
        plan.id = level + 1;
        std::strcpy(plan.name, qPrintable(QStringLiteral("plan %1").arg(level)));
        plan.alarmType = 3;
        plan.level = level;
        plan.active = 1;
        plans->insertPlanRow(plan);
        EPChannelInfo source;
        source.id = level + 1;
        // Ties the source to the plan above; without it the plan would have no channel to match.
        source.parentSN = plan.id;
        source.deviceId = 1;
        source.num = level + 1;
        // Gives 10011 for channel 1 and 10041 for channel 4.
        source.channelId = 10000 + (level + 1) * 10 + 1;
        source.alarmType = 3;
        plans->insertSourceRows({source});
    }
    // Comes after the inserts, so that the manager reads the rows just written.
    plans->loadAll();
}

// Puts the five counts into one string, in the order total, alarm, important, normal, notice. A
// failed comparison then shows all of them at once, and "1 0 1 0 0" means one important alarm.
QString counters(const BottomWidget &bar)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(bar.totalCount())
        .arg(bar.alarmCount())
        .arg(bar.importantCount())
        .arg(bar.normalCount())
        .arg(bar.noticeCount());
}

} // namespace

// Each test and each data row gets a new fixture bar, while the plans, MessageCenter and CCommon
// live on between tests. Several tests build more bars beside it, because a switch or a dispatched
// alarm has to reach all the bars that exist, not just the one that was clicked. Counts arrive in
// two ways: from dispatched notices and from the level statistic signal of CCommon.
class AlarmStatusBarTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void dispatchedNoticesCount_data();
    void dispatchedNoticesCount();
    void languageChangeAddsTheSpace();
    void levelStatistics_data();
    void levelStatistics();
    void soundSwitchReachesEveryBar();
    void popupSwitchReachesEveryBarOnce();
    void buttonsEmitTheirSignals();
    void hidingThePopupSwitch();
    void barDestroyedFirstIsNeverCalled();
    void backgroundOnlyWithTheBuiltInSkin();

private:
    // Owned here so that a test can drop the bar early; init builds it again before the next test.
    std::unique_ptr<BottomWidget> bar;
};

void AlarmStatusBarTest::initTestCase()
{
    CCommon::instance();
    addPlans();
}

// The bar goes first, while MessageCenter still exists, and CCommon goes last.
void AlarmStatusBarTest::cleanupTestCase()
{
    bar.reset();
    setMainWindow(nullptr);
    MessageCenter::destroyInstance();
    EventPlanManage::destroyInstance();
    CCommon::destroyInstance();
}

void AlarmStatusBarTest::init()
{
    // The new bar is built before reset() deletes the old one, so for a moment both exist.
    bar.reset(new BottomWidget);
    // Tests change these process-wide switches, and popupSwitchReachesEveryBarOnce leaves popups
    // off, so both are set again each time.
    MessageCenter::instance()->setSound(false);
    MessageCenter::instance()->setPopupAll(true);
}

void AlarmStatusBarTest::dispatchedNoticesCount_data()
{
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("alarmType");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("counts");   // total alarm important normal notice
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    // The channel chooses the plan: channel 1 has level 0, which counts as alarm, and channel 4
    // has level 3, which counts as notice.
    QTest::newRow("plan level 0: alarm") << "1" << 1 << 3 << 1 << "1 1 0 0 0" << "alarm"
                                         << "Alarm:1";
    QTest::newRow("plan level 1: important") << "1" << 2 << 3 << 1 << "1 0 1 0 0"
                                             << "important" << "Important:1";
    QTest::newRow("plan level 2: normal") << "1" << 3 << 3 << 1 << "1 0 0 1 0" << "normal"
                                          << "Normal:1";
    QTest::newRow("plan level 3: notice") << "1" << 4 << 3 << 1 << "1 0 0 0 1" << "notice"
                                          << "Notice:1";
    // Channel 9 has no plan, so the alarm falls back to notice. The row also shows that state 2 is
    // counted like state 1.
    QTest::newRow("no plan: notice") << "1" << 9 << 3 << 2 << "1 0 0 0 1" << "notice"
                                     << "Notice:1";
    // The space after the colon belongs to the text a bar is built with. Counting writes the label
    // without it, so "Alarm: 0" proves that the label was never touched.
    QTest::newRow("state 3 is not counted") << "1" << 1 << 3 << 3 << "0 0 0 0 0" << "alarm"
                                            << "Alarm: 0";
    // The device id travels as text. One that is not a number is not counted at all, not even in
    // the total.
    QTest::newRow("non-numeric device") << "one" << 1 << 3 << 1 << "0 0 0 0 0" << "total"
                                        << "Total: 0";
}

void AlarmStatusBarTest::dispatchedNoticesCount()
{
    QFETCH(QString, deviceId);
    QFETCH(int, channel);
    QFETCH(int, alarmType);
    QFETCH(int, state);
    QFETCH(QString, counts);
    QFETCH(QString, button);
    QFETCH(QString, text);
    dispatch(deviceId, channel, alarmType, state);
    QCOMPARE(counters(*bar), counts);
    // A name not listed here selects the total button; the row with the non-numeric device relies
    // on that.
    QPushButton *shown = button == QLatin1String("alarm")       ? bar->alarmButton()
                         : button == QLatin1String("important") ? bar->importantButton()
                         : button == QLatin1String("normal")    ? bar->normalButton()
                         : button == QLatin1String("notice")    ? bar->noticeButton()
                                                                : bar->totalButton();
    QCOMPARE(shown->text(), text);
    if (counts.startsWith(QLatin1Char('1')))
        QCOMPARE(bar->totalButton()->text(), QStringLiteral("Total:1"));
}

void AlarmStatusBarTest::languageChangeAddsTheSpace()
{
    LanguageWindow window;
    // Must come before the next bar is built, because a bar looks for the main window when it is
    // constructed.
    setMainWindow(&window);
    BottomWidget connected;
    // Channel 1 has the level 0 plan, so the alarm and total counts become 1 in both bars.
    dispatch(QStringLiteral("1"), 1, 3);
    emit window.signalTranslateLanguage();
    for (QPushButton *button : {connected.totalButton(), connected.alarmButton(),
                                connected.importantButton(), connected.normalButton(),
                                connected.noticeButton()})
        QVERIFY2(button->text().contains(QLatin1String(": ")), qPrintable(button->text()));
    QCOMPARE(connected.alarmButton()->text(), QStringLiteral("Alarm: 1"));
    // Channel 2 raises important and total, and only these two labels are written again, without
    // the space. The alarm label keeps the one from the language change.
    dispatch(QStringLiteral("1"), 2, 3);
    QCOMPARE(connected.importantButton()->text(), QStringLiteral("Important:1"));
    QCOMPARE(connected.totalButton()->text(), QStringLiteral("Total:2"));
    QCOMPARE(connected.alarmButton()->text(), QStringLiteral("Alarm: 1"));
    QCOMPARE(connected.popupCheck()->text(), QStringLiteral("Pop Link"));
    QCOMPARE(connected.soundButton()->toolTip(), QStringLiteral("Alarm sound"));
    QCOMPARE(connected.pauseButton()->text(), QStringLiteral("Pause refresh"));
    // The bar of the fixture was built before the window was known: no connection.
    QCOMPARE(bar->totalButton()->text(), QStringLiteral("Total:2"));
    // The window is a local, so the global pointer is cleared before it goes.
    setMainWindow(nullptr);
}

void AlarmStatusBarTest::levelStatistics_data()
{
    // The levels run opposite to those of the plans: here 4 is alarm, 3 important, 2 normal and 1
    // notice, while plan level 0 is alarm.
    QTest::addColumn<QList<int>>("steps"); // level, changed, level, changed ...
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("total");
    // A count stops at zero, so taking 1 from 0 leaves 0.
    QTest::newRow("alarm never below 0") << QList<int>{4, -1} << "0 0 0 0 0" << "Total:0";
    QTest::newRow("notice up") << QList<int>{1, 2} << "2 0 0 0 2" << "Total:2";
    // Normal goes 0, 3, 2 and important goes 0, 1. The total is their sum, 3.
    QTest::newRow("raised: normal to important") << QList<int>{2, 3, 2, -1, 3, 1}
                                                 << "3 0 1 2 0" << "Total:3";
    QTest::newRow("every level") << QList<int>{1, 1, 2, 1, 3, 1, 4, 1} << "4 1 1 1 1"
                                 << "Total:4";
    // Levels 7 and 0 lie outside 1 to 4, so their changes are ignored, in the total as well.
    QTest::newRow("unknown level moves nothing") << QList<int>{7, 5, 0, 3} << "0 0 0 0 0"
                                                 << "Total:0";
    QTest::newRow("far below zero") << QList<int>{3, -100} << "0 0 0 0 0" << "Total:0";
}

void AlarmStatusBarTest::levelStatistics()
{
    QFETCH(QList<int>, steps);
    QFETCH(QString, counts);
    QFETCH(QString, total);
    // Counted dispatches are part of the total until a statistic recomputes it.
    for (int i = 0; i + 1 < steps.size(); i += 2)
        emit CCommon::instance()->signalUpdateLevelStatistic(steps[i], steps[i + 1]);
    QCOMPARE(counters(*bar), counts);
    QCOMPARE(bar->totalButton()->text(), total);
}

// The click lands on one bar, and the state is then read from MessageCenter and from all three.
// Switching back through another bar shows that none keeps a state of its own.
void AlarmStatusBarTest::soundSwitchReachesEveryBar()
{
    BottomWidget second;
    BottomWidget third;
    for (BottomWidget *each : {bar.get(), &second, &third})
        QVERIFY(each->soundButton()->styleSheet().contains(QLatin1String("close-sound")));
    QTest::mouseClick(second.soundButton(), Qt::LeftButton);
    QVERIFY(MessageCenter::instance()->sound());
    for (BottomWidget *each : {bar.get(), &second, &third}) {
        // The closing bracket ends the picture's path, so a longer name that merely starts with
        // "sound" does not match.
        QVERIFY(each->soundButton()->styleSheet().contains(QLatin1String(":/sysButton/sound)")));
        QVERIFY(!each->soundButton()->styleSheet().contains(QLatin1String("close-sound")));
    }
    QTest::mouseClick(third.soundButton(), Qt::LeftButton);
    QVERIFY(!MessageCenter::instance()->sound());
    QVERIFY(bar->soundButton()->styleSheet().contains(QLatin1String("close-sound")));
}

// One change must give exactly one signal from each bar, the changed one included. If setting the
// other check boxes started another round, the spies would count more than 1.
void AlarmStatusBarTest::popupSwitchReachesEveryBarOnce()
{
    BottomWidget second;
    BottomWidget third;
    QSignalSpy first(bar.get(), &BottomWidget::onClickedShutPopup);
    QSignalSpy secondSpy(&second, &BottomWidget::onClickedShutPopup);
    QSignalSpy thirdSpy(&third, &BottomWidget::onClickedShutPopup);
    QVERIFY(second.popupCheck()->isChecked());
    second.popupCheck()->setChecked(false);
    QVERIFY(!MessageCenter::instance()->popupAll());
    for (BottomWidget *each : {bar.get(), &second, &third})
        QVERIFY(!each->popupCheck()->isChecked());
    QCOMPARE(first.size(), 1);
    QCOMPARE(secondSpy.size(), 1);
    QCOMPARE(thirdSpy.size(), 1);
    // A bar built now starts as the switch is.
    BottomWidget late;
    QVERIFY(!late.popupCheck()->isChecked());
}

void AlarmStatusBarTest::buttonsEmitTheirSignals()
{
    QSignalSpy total(bar.get(), &BottomWidget::onClickedTotal);
    QSignalSpy alarm(bar.get(), &BottomWidget::onClickedAlarm);
    QSignalSpy important(bar.get(), &BottomWidget::onClickedImportant);
    QSignalSpy normal(bar.get(), &BottomWidget::onClickedNormal);
    QSignalSpy notice(bar.get(), &BottomWidget::onClickedNotice);
    QSignalSpy pause(bar.get(), &BottomWidget::onClickedPauseRefresh);
    for (QPushButton *button : {bar->totalButton(), bar->alarmButton(), bar->importantButton(),
                                bar->normalButton(), bar->noticeButton()})
        button->click();
    for (QSignalSpy *spy : {&total, &alarm, &important, &normal, &notice})
        QCOMPARE(spy->size(), 1);
    // Disabled at construction: nothing until the page enables it.
    bar->pauseButton()->click();
    QCOMPARE(pause.size(), 0);
    bar->pauseButton()->setEnabled(true);
    bar->pauseButton()->click();
    QCOMPARE(pause.size(), 1);
    // The grey look is read from the style sheet, since it is a colour and not the enabled state
    // tested above.
    bar->setPauseButtonGreyed(true);
    QVERIFY(bar->pauseButton()->styleSheet().contains(QLatin1String("#cccccc")));
    bar->setPauseButtonGreyed(false);
    QVERIFY(!bar->pauseButton()->styleSheet().contains(QLatin1String("#cccccc")));
    QVERIFY(bar->userButton()->isHidden());
    QCOMPARE(bar->totalButton()->size(), QSize(104, 26));
    QCOMPARE(bar->soundButton()->size(), QSize(50, 26));
}

void AlarmStatusBarTest::hidingThePopupSwitch()
{
    bar->show();
    bar->hidePopupSwitch(true);
    QVERIFY(bar->popupBox()->isHidden());
    QVERIFY(bar->pauseButton()->isHidden());
    QVERIFY(!bar->pauseButton()->isEnabled());
    // The way back is not symmetric: the popup box returns, but the pause button stays hidden.
    bar->hidePopupSwitch(false);
    QVERIFY(!bar->popupBox()->isHidden());
    QVERIFY(bar->pauseButton()->isHidden());
}

// Tries both orders of destruction, since bars and MessageCenter can each go first.
void AlarmStatusBarTest::barDestroyedFirstIsNeverCalled()
{
    // Created and deleted at once, so a pointer left in the list would be used by the next
    // dispatch.
    BottomWidget *early = new BottomWidget;
    delete early;
    // The dispatch reaches the remaining bar only; the deleted one is no longer listed.
    dispatch(QStringLiteral("1"), 1, 3);
    QCOMPARE(bar->alarmCount(), 1);
    // A bar that outlives MessageCenter leaves nothing to call.
    bar.reset();
    MessageCenter::destroyInstance();
    // Here MessageCenter goes while the bar is alive, so the bar's destructor has to manage
    // without the instance it was built with.
    BottomWidget *last = new BottomWidget;
    MessageCenter::destroyInstance();
    delete last;
    MessageCenter::instance();
}

void AlarmStatusBarTest::backgroundOnlyWithTheBuiltInSkin()
{
    const QPixmap picture(QStringLiteral(":/background/btm_bg_content"));
    QVERIFY(!picture.isNull());
    QCOMPARE(bar->height(), picture.height());
    bar->resize(900, bar->height());
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
    QVERIFY(Theme::instance()->isDefaultSkin());
    const QImage withSkin = kittest::grab(bar.get());
    // The bar stretches its picture to its width, so the expected pixel comes from a copy scaled
    // to 900. The tolerance of 8 allows for different rounding when the bar paints.
    const QRgb expected = picture.toImage().scaled(900, bar->height()).pixel(5, 20);
    QVERIFY(kittest::near(withSkin.pixel(5, 20), QColor(expected), 8));
    QCOMPARE(qAlpha(withSkin.pixel(5, 20)), 255);

    QImage skin(16, 16, QImage::Format_RGB32);
    skin.fill(Qt::darkCyan);
    QVERIFY(skin.save(QStringLiteral("operator.png")));
    Theme::instance()->setSkin(QStringLiteral("operator.png"));
    QVERIFY(!Theme::instance()->isDefaultSkin());
    const QImage without = kittest::grab(bar.get());
    // Alpha 0 means that the bar painted nothing at this point, so the skin behind it can show
    // through.
    QCOMPARE(qAlpha(without.pixel(5, 20)), 0);
    // The theme is shared by the process, so the built-in skin is put back.
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
    if (qEnvironmentVariableIsSet("LUMORA_SHOT"))
        withSkin.save(qEnvironmentVariable("LUMORA_SHOT"));
}

KIT_TEST_MAIN(AlarmStatusBarTest)
#include "tst_alarmstatusbar.moc"
