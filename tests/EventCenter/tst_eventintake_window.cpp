// The "Event Center" window: the five level tabs and where events go among them, the Part of
// the page that floats (its own title bar, maximise, close, return, skins, painting) and the
// picture button of the tabs.

#include "EventCenterTest.h"
#include "KitTest.h"

#include "EventCardModule/PreviewEventWidget.h"
#include "EventCardModule/RLCarouselWidget.h"
#include "EventCardModule/rlcarousel_p.h"
#include "EventCenterWidget.h"
#include "EventDetailWidget.h"
#include "EventListWidget.h"
#include "EventViewWidget.h"

#include "CCommon.h"
#include "Managers/CDevManager.h"
#include "Managers/MessageCenter.h"
#include "Theme.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/LayoutPushButton.h"
#include "Widgets/PushButton.h"

#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QSplitter>
#include <QToolButton>

using namespace eventtest;

namespace {

// Stores an event of device 12 and returns the record after addEvent, so the tests can use its id
// as the id of the stored row. The channel also becomes the minute of the alarm time: channel 2
// gives 10:02:00, so channels must stay below 60.
EventDBInfo storedEvent(int level, int channel)
{
    EventDBInfo e;
    e.alarmType = 3;
    e.alarmSubType = 3;
    e.alarmLevel = level;
    e.devId = 12;
    e.chanId = channel;
    storetest::setText(e.alarmTime, QStringLiteral("2026-01-05 10:%1:00").arg(channel, 2, 10,
                                                                             QLatin1Char('0')));
    SqlEventDatabase::instance()->addEvent(e);
    return e;
}

// Lists the ids in the order of the cards on the tab, so comparing two lists checks the sorting as
// well as the content.
QList<int> idsOn(EventCenterWidget &window, int tab)
{
    QList<int> ids;
    for (PreviewEventWidget *card : window.view()->page(tab)->carousel()->surface()->cards())
        ids << card->eventRecord().id;
    return ids;
}

// A left-button drag as the window system delivers it, from a point of the widget.
void drag(QWidget *widget, const QPoint &from, const QPoint &by)
{
    // The points are global and the start is taken once, before the press. A window that follows
    // the drag shifts under the pointer, and a point local to it would shift too.
    const QPoint start = widget->mapToGlobal(from);
    kittest::sendMouse(widget, QEvent::MouseButtonPress, start, Qt::LeftButton);
    kittest::sendMouse(widget, QEvent::MouseMove, start + by, Qt::LeftButton);
    kittest::sendMouse(widget, QEvent::MouseButtonRelease, start + by, Qt::LeftButton);
}

// Returns a list and not one index, so a state with no tab checked, or with two, fails the
// comparison instead of going unnoticed.
QList<int> checkedTabs(EventCenterWidget &window)
{
    QList<int> checked;
    for (int i = 0; i < EventViewWidget::TabCount; ++i) {
        if (window.view()->tab(i)->isChecked())
            checked << i;
    }
    return checked;
}

} // namespace

// Tests of the window, followed by tests of LayoutPushButton alone. The window tests build their
// own EventCenterWidget, so cards, selection and floating state do not pass from one test to the
// next; the store, the plans and the theme are shared and are reset in init().
class EventIntakeWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void selectLevelTab_data();
    void selectLevelTab();
    void tabClicksSwitchPages();
    void eventsGoToTheirLevel_data();
    void eventsGoToTheirLevel();
    void raisingMovesTheCard();
    void ignoringRemovesEverywhere();
    void selectionShowsInTheDetailPanel();
    void dockedLayout();
    void floatingLayout();
    void maxThenClose();
    void returnLeavesMaximised();
    void skinPictures_data();
    void skinPictures();
    void defaultSkinPainting();
    void otherSkinPainting();
    void layoutButtonStates();
    void layoutButtonHoverFallsBackToFace();
    void layoutButtonIconOnlyWhileChecked();
    void layoutButtonSizes();
};

// Runs before every test function and every data row. The skin is reset here too, because a check
// that fails in otherSkinPainting returns before that test restores the default.
void EventIntakeWindowTest::init()
{
    freshEventStore();
    freshPlans();
    Theme::instance()->setSkin(QString());
}

// The plan manager and the message centre go first, and the event database is released last.
void EventIntakeWindowTest::cleanupTestCase()
{
    EventPlanManage::destroyInstance();
    MessageCenter::destroyInstance();
    SqlEventDatabase::release();
}

// Tabs 1 to 4 open the page of the same number; a number outside the tabs, here 7 and -1, opens
// page 0.
void EventIntakeWindowTest::selectLevelTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("page");
    QTest::newRow("Alarm") << 1 << 1;
    QTest::newRow("Important") << 2 << 2;
    QTest::newRow("Normal") << 3 << 3;
    QTest::newRow("Notice") << 4 << 4;
    QTest::newRow("7 is Total") << 7 << 0;
    QTest::newRow("-1 is Total") << -1 << 0;
}

void EventIntakeWindowTest::selectLevelTab()
{
    QFETCH(int, tab);
    QFETCH(int, page);
    EventCenterWidget window;
    QCOMPARE(window.view()->currentIndex(), 0);
    // A new window starts on Total with that tab alone checked.
    QCOMPARE(checkedTabs(window), QList<int>{0});
    window.selectLevelTab(tab == 0 ? 3 : 0);
    window.selectLevelTab(tab);
    QCOMPARE(window.levelTab(), page);
    QCOMPARE(window.view()->currentIndex(), page);
    QCOMPARE(checkedTabs(window), QList<int>{page});
    // The entry is looked up by the page reached, not by the number asked for: for 7 the text is
    // "selectLevelTab 0".
    QVERIFY(window.calls().contains(QStringLiteral("selectLevelTab %1").arg(page)));
    // Selecting the shown tab again keeps it the only one checked.
    window.selectLevelTab(tab);
    QCOMPARE(checkedTabs(window), QList<int>{page});
}

void EventIntakeWindowTest::tabClicksSwitchPages()
{
    EventCenterWidget window;
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList texts;
    for (int i = 0; i < EventViewWidget::TabCount; ++i)
        texts << window.view()->tab(i)->text();
    QCOMPARE(texts, (QStringList{"Total", "Alarm", "Important", "Normal", "Notice"}));
    QTest::mouseClick(window.view()->tab(2), Qt::LeftButton);
    QCOMPARE(window.view()->currentIndex(), 2);
    QCOMPARE(checkedTabs(window), QList<int>{2});
    // Tabs and levels run in opposite directions, level = 5 - tab: tab 2 holds level 3 and tab 4
    // holds level 1.
    QCOMPARE(window.view()->page(2)->level(), 3);
    QCOMPARE(window.view()->page(4)->level(), 1);
}

// Total takes every event. Levels 4 to 1 also go to tab 5 - level, so level 4 is on tabs 0 and 1;
// levels outside that range, 0 and 9, are on Total alone.
void EventIntakeWindowTest::eventsGoToTheirLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QList<int>>("tabs");
    QTest::newRow("level 4") << 4 << QList<int>{0, 1};
    QTest::newRow("level 3") << 3 << QList<int>{0, 2};
    QTest::newRow("level 2") << 2 << QList<int>{0, 3};
    QTest::newRow("level 1") << 1 << QList<int>{0, 4};
    QTest::newRow("level 0") << 0 << QList<int>{0};
    QTest::newRow("level 9") << 9 << QList<int>{0};
}

void EventIntakeWindowTest::eventsGoToTheirLevel()
{
    QFETCH(int, level);
    QFETCH(QList<int>, tabs);
    EventCenterWidget window;
    const EventDBInfo e = storedEvent(level, 1);
    // The event goes straight into the view, so no dispatch or queue tick is needed before its
    // cards can be checked.
    window.view()->addEvent(e);
    QList<int> shown;
    // Each tab must show exactly this one card or nothing. A second card for the same event would
    // match neither branch and fail.
    for (int i = 0; i < EventViewWidget::TabCount; ++i) {
        if (idsOn(window, i) == QList<int>{e.id})
            shown << i;
        else
            QVERIFY(idsOn(window, i).isEmpty());
    }
    QCOMPARE(shown, tabs);
}

// Raises one of two level 3 events by the button on its card, then follows the change through the
// three tabs concerned, the database file and the status bar.
void EventIntakeWindowTest::raisingMovesTheCard()
{
    EventCenterWidget window;
    const EventDBInfo other = storedEvent(3, 2);
    const EventDBInfo e = storedEvent(3, 1);
    window.view()->addEvent(other);
    window.view()->addEvent(e);
    // The event added last stands first, so cards()[0] below is the card of e on both tabs.
    QCOMPARE(idsOn(window, EventViewWidget::Important), (QList<int>{e.id, other.id}));
    // The pointer is kept from before the click, to tell an updated card from one that was removed
    // and made anew.
    PreviewEventWidget *totalCard =
        window.view()->page(EventViewWidget::Total)->carousel()->surface()->cards()[0];
    PreviewEventWidget *card =
        window.view()->page(EventViewWidget::Important)->carousel()->surface()->cards()[0];
    card->updateButton()->click();
    // QTRY runs the event loop while it polls, so the test passes whether the card moves at once
    // or a little later.
    QTRY_COMPARE(idsOn(window, EventViewWidget::Alarm), QList<int>{e.id});
    QCOMPARE(idsOn(window, EventViewWidget::Important), QList<int>{other.id});
    QCOMPARE(idsOn(window, EventViewWidget::Total), (QList<int>{e.id, other.id}));
    // Total updates the card in place.
    QCOMPARE(window.view()->page(EventViewWidget::Total)->carousel()->surface()->cards()[0],
             totalCard);
    QCOMPARE(totalCard->eventRecord().alarmLevel, 4);
    QCOMPARE(totalCard->iconPath(), EventPlanManage::alarmTypeIcon(3, 4));
    // Reads the file itself and not the window's records, so the new level is known to be stored
    // and not just shown.
    storetest::RawFile file(QString::fromLatin1(SqlEventDatabase::kFileName));
    QCOMPARE(file.value(QStringLiteral("select alarmlevel from table_alarm where id=?"), {e.id})
                 .toInt(),
             4);
    // The status bar's counters move the event from Important to Alarm.
    QCOMPARE(window.statusBar()->alarmCount(), 1);
}

void EventIntakeWindowTest::ignoringRemovesEverywhere()
{
    EventCenterWidget window;
    const EventDBInfo e = storedEvent(2, 1);
    const EventDBInfo kept = storedEvent(2, 2);
    window.view()->addEvent(kept);
    window.view()->addEvent(e);
    PreviewEventWidget *card =
        window.view()->page(EventViewWidget::Normal)->carousel()->surface()->cards()[0];
    // The event is selected on the Normal tab but ignored below from its Total card, so the
    // removal has to reach a tab and a panel other than the one clicked.
    QTest::mouseClick(card, Qt::LeftButton);
    QTRY_COMPARE(window.detailPanel()->shownEvent().id, e.id);
    card = window.view()->page(EventViewWidget::Total)->carousel()->surface()->cards()[0];
    card->ignoreButton()->click();
    QTRY_COMPARE(idsOn(window, EventViewWidget::Total), QList<int>{kept.id});
    QCOMPARE(idsOn(window, EventViewWidget::Normal), QList<int>{kept.id});
    // The detail panel let the ignored event go.
    QCOMPARE(window.detailPanel()->shownEvent().id, 0);
}

void EventIntakeWindowTest::selectionShowsInTheDetailPanel()
{
    EventCenterWidget window;
    const EventDBInfo e = storedEvent(4, 3);
    window.view()->addEvent(e);
    PreviewEventWidget *card =
        window.view()->page(EventViewWidget::Alarm)->carousel()->surface()->cards()[0];
    QTest::mouseClick(card, Qt::LeftButton);
    QTRY_COMPARE(window.detailPanel()->shownEvent().id, e.id);
    // Another tab's card of the same event shows the same event; the panel keeps it.
    emit CCommon::instance()->signalEventChanged(e);
    QCOMPARE(window.detailPanel()->shownEvent().id, e.id);
    // 12 is the device id that storedEvent() writes. Deleting that device's alarms must empty both
    // the tabs and the panel.
    emit CDevManager::instance()->signalDeleteAlarm(12, true);
    QCOMPARE(window.detailPanel()->shownEvent().id, 0);
    QVERIFY(idsOn(window, EventViewWidget::Total).isEmpty());
}

void EventIntakeWindowTest::dockedLayout()
{
    QWidget host;
    host.resize(1200, 800);
    // The host owns the window and deletes it when the test returns, also after a failed check.
    auto *window = new EventCenterWidget(&host);
    window->setGeometry(0, 0, 1200, 800);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(!window->isFloating());
    // isHidden() is true for a widget hidden on its own account, whereas isVisible() would be
    // false for any control whose parent is not on screen.
    for (QWidget *control : {static_cast<QWidget *>(window->returnButton()),
                             static_cast<QWidget *>(window->maxButton()),
                             static_cast<QWidget *>(window->closeButton()),
                             static_cast<QWidget *>(window->iconLabel()),
                             static_cast<QWidget *>(window->captionLabel())})
        QVERIFY(control->isHidden());
    // Docked, only 5 pixels are kept free at the top; floating, it is 45, which makes room for the
    // 40 pixel title strip.
    QCOMPARE(window->layout()->contentsMargins(), QMargins(0, 5, 0, 0));
    QCOMPARE(window->detailPanel()->width(), 262);
    // QRect::right() is x + width - 1, so a panel flush with a 1200 pixel window ends at 1199; the
    // check accepts 1198 as well.
    QVERIFY(window->detailPanel()->geometry().right() >= window->width() - 2);
    // Handle 1 is the one between the list and the detail panel. Disabled, it cannot be dragged,
    // and the panel keeps its 262 pixels.
    QVERIFY(!window->splitter()->handle(1)->isEnabled());
    // A drag does nothing while docked.
    const QPoint hostAt = host.pos();
    drag(window, QPoint(300, 2), QPoint(80, 60));
    QCOMPARE(window->pos(), QPoint(0, 0));
    QCOMPARE(host.pos(), hostAt);
}

void EventIntakeWindowTest::floatingLayout()
{
    EventCenterWidget window;
    // Set before show(), because changing the flags hides a widget. Without a frame, pos() and the
    // drag distances below concern the page alone.
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.resize(1024, 768);
    window.floatAsWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.isFloating());
    QVERIFY(window.calls().contains(QStringLiteral("floatAsWindow")));
    QCOMPARE(window.layout()->contentsMargins(), QMargins(0, 45, 0, 0));
    PushButton *close = window.closeButton();
    PushButton *max = window.maxButton();
    PushButton *back = window.returnButton();
    QVERIFY(close->isVisible() && max->isVisible() && back->isVisible());
    QVERIFY(window.iconLabel()->isVisible() && window.captionLabel()->isVisible());
    // The last pixel column of a 1024 pixel window is 1023, hence width() - 1. From there the
    // buttons run leftwards without gaps: close, max, return.
    QCOMPARE(close->geometry().topRight(), QPoint(window.width() - 1, 0));
    QCOMPARE(max->geometry().right() + 1, close->x());
    QCOMPARE(back->geometry().right() + 1, max->x());
    QCOMPARE(back->y(), 0);
    QCOMPARE(window.iconLabel()->geometry(), QRect(5, 5, 30, 30));
    QCOMPARE(window.captionLabel()->geometry(), QRect(50, 5, 110, 35));
    QCOMPARE(window.captionLabel()->text(), QStringLiteral("Event Center"));
    QCOMPARE(back->toolTip(), QStringLiteral("Return"));
    QCOMPARE(close->toolTip(), QStringLiteral("Close"));
    // The base class draws no band and shows no buttons of its own beside this title bar.
    for (QToolButton *button : window.findChildren<QToolButton *>(QString(),
                                                                  Qt::FindDirectChildrenOnly))
        QVERIFY(button->isHidden());

    // The layout follows a resize.
    window.resize(900, 700);
    QCOMPARE(close->geometry().topRight(), QPoint(899, 0));

    // A drag by the title area moves the floating window.
    const QPoint before = window.pos();
    drag(&window, QPoint(300, 20), QPoint(40, 30));
    QCOMPARE(window.pos(), before + QPoint(40, 30));

    // The click is judged by its signal alone. Docking is a separate call, which the test makes
    // itself in the place of the main window.
    QSignalSpy back_(&window, &ModulePage::returnToWidget);
    back->click();
    QCOMPARE(back_.count(), 1);
    window.dockToMainWindow();
    QVERIFY(close->isHidden() && window.captionLabel()->isHidden());
    QCOMPARE(window.layout()->contentsMargins(), QMargins(0, 5, 0, 0));
}

void EventIntakeWindowTest::maxThenClose()
{
    EventCenterWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.resize(1024, 768);
    window.floatAsWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.maxButton()->click();
    QVERIFY(window.isMaximised());
    QCOMPARE(window.maxButton()->toolTip(), QStringLiteral("Restore"));
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/sysButton/restore"));
    // Maximised means full screen here, not Qt::WindowMaximized, so code that asks for the state
    // should use isMaximised() or this flag.
    QVERIFY(window.windowState() & Qt::WindowFullScreen);
    // Maximised, drags do nothing.
    const QPoint before = window.pos();
    drag(&window, QPoint(300, 20), QPoint(40, 30));
    QCOMPARE(window.pos(), before);

    QSignalSpy closed(&window, &ModulePage::closeWindow);
    window.closeButton()->click();
    QCOMPARE(closed.count(), 1);
    // Closing also ends the maximised state and puts the button's picture and tooltip back, so the
    // window does not come up maximised with a "Max" button later.
    QVERIFY(!window.isMaximised());
    QCOMPARE(window.maxButton()->toolTip(), QStringLiteral("Max"));
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/sysButton/max"));
}

// minAndMaxClicked() is a toggle: on, off, and on again before the return. The window is never
// shown, so the state must not depend on being on screen.
void EventIntakeWindowTest::returnLeavesMaximised()
{
    EventCenterWidget window;
    window.floatAsWindow();
    window.minAndMaxClicked();
    QVERIFY(window.isMaximised());
    window.minAndMaxClicked();
    QVERIFY(!window.isMaximised());
    QCOMPARE(window.maxButton()->toolTip(), QStringLiteral("Max"));
    window.minAndMaxClicked();
    QSignalSpy back(&window, &ModulePage::returnToWidget);
    window.returnToParentSlot();
    QCOMPARE(back.count(), 1);
    QVERIFY(!window.isMaximised());
}

void EventIntakeWindowTest::skinPictures_data()
{
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<QString>("returnPicture");
    QTest::addColumn<QString>("maxPicture");
    QTest::newRow("default") << true << ":/sysButton/returntowidget" << ":/sysButton/max";
    QTest::newRow("other skin") << false << ":/skin_sysButton/dragreturn"
                                << ":/skin_sysButton/max";
}

void EventIntakeWindowTest::skinPictures()
{
    QFETCH(bool, isDefault);
    QFETCH(QString, returnPicture);
    QFETCH(QString, maxPicture);
    EventCenterWidget window;
    // The signal is sent without installing a skin, which tests the window's reaction to it and
    // leaves the theme unchanged.
    emit Theme::instance()->changedToDefaultSkin(isDefault);
    QCOMPARE(window.returnButton()->picName(), returnPicture);
    QCOMPARE(window.maxButton()->picName(), maxPicture);
    QCOMPARE(window.closeButton()->picName(), QStringLiteral(":/sysButton/close"));
    // The button takes the size of its new picture, so skins may bring pictures of different
    // sizes.
    QCOMPARE(window.returnButton()->size(), QPixmap(returnPicture).size());
}

// The two regions start at x = 200, to the right of the caption, which ends at 160. The strip
// covers rows 0 to 39 and the rule rows 40 to 44, together the 45 pixels of the top margin.
void EventIntakeWindowTest::defaultSkinPainting()
{
    EventCenterWidget window;
    window.resize(1024, 768);
    window.floatAsWindow();
    const QImage image = kittest::grab(&window);
    const QColor band = Theme::instance()->color();
    KIT_COMPARE_REGIONS(image,
                        (QVector<kittest::Region>{
                            {"title strip", QRect(200, 0, 500, 40), band},
                            {"grey rule", QRect(200, 40, 500, 5), QColor(QStringLiteral("#dde0e0"))},
                        }),
                        2, QStringLiteral("default-skin"));
    // Saved for a person to look at; no check depends on it.
    image.save(QDir(kittest::outputDir()).filePath(QStringLiteral("floating.png")));
}

void EventIntakeWindowTest::otherSkinPainting()
{
    // One colour throughout, so the expected pixel is the same whether the skin is stretched,
    // tiled or cropped across the 500 pixel region.
    QImage skin(64, 64, QImage::Format_RGB32);
    skin.fill(QColor(QStringLiteral("#3a7d44")));
    QVERIFY(skin.save(QStringLiteral("green-skin.png")));
    // The file has to be saved before this line. The window is built after it and so has to take
    // the skin from the theme's state, since it was not there for any earlier signal.
    Theme::instance()->setSkin(QDir::current().absoluteFilePath(QStringLiteral("green-skin.png")));
    QVERIFY(!Theme::instance()->isDefaultSkin());
    EventCenterWidget window;
    window.resize(1024, 768);
    window.floatAsWindow();
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/skin_sysButton/max"));
    const QImage image = kittest::grab(&window);
    KIT_COMPARE_REGIONS(image,
                        (QVector<kittest::Region>{
                            {"skin under the title", QRect(200, 0, 500, 44), skin.pixelColor(0, 0)}}),
                        2, QStringLiteral("other-skin"));
    Theme::instance()->setSkin(QString());
}

// Follows viewState() through its three values: 0 at rest, 1 hovered, 2 pressed.
void EventIntakeWindowTest::layoutButtonStates()
{
    LayoutPushButton button;
    button.setCheckable(true);
    button.setPixmaps(QStringLiteral(":/sysButton/close"), QString());
    QCOMPARE(button.size(), QPixmap(QStringLiteral(":/sysButton/close")).size());
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QStringList order;
    // Both signals write into one list, so their order is checked too: checkedStatus comes before
    // clicked.
    connect(&button, &LayoutPushButton::checkedStatus, this, [&] { order << "checkedStatus"; });
    connect(&button, &LayoutPushButton::clicked, this,
            [&](bool checked) { order << (checked ? "clicked true" : "clicked false"); });

    // The event is made by hand, so the result does not depend on where the real mouse pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&button, &enter);
    QCOMPARE(button.viewState(), 1);
    QTest::mousePress(&button, Qt::LeftButton);
    QCOMPARE(button.viewState(), 2);
    // While pressed the button keeps only its own view state; Qt's down flag stays false and
    // cannot be used to detect the press.
    QVERIFY(!button.isDown());
    QTest::mouseRelease(&button, Qt::LeftButton);
    QCOMPARE(button.viewState(), 1);
    QVERIFY(button.isChecked());
    // The argument of clicked is not the new state: the button is checked after this release, yet
    // the signal carries false. A receiver that needs the state has to read isChecked().
    QCOMPARE(order, (QStringList{"checkedStatus", "clicked false"}));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QCOMPARE(button.viewState(), 0);

    // A release outside the button does nothing; the right button presses nothing.
    button.setChecked(false);
    // Cleared after setChecked(false), so a signal from that call would not be counted against the
    // releases below.
    order.clear();
    QTest::mousePress(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(-5, -5));
    QVERIFY(!button.isChecked());
    QTest::mousePress(&button, Qt::RightButton);
    QCOMPARE(order, QStringList());
}

void EventIntakeWindowTest::layoutButtonHoverFallsBackToFace()
{
    LayoutPushButton button;
    const QString withHover = QStringLiteral(":/sysButton/close");
    const QString withoutHover = QStringLiteral(":/event/alarm-test");
    // The test depends on this picture having no hover variant. If one is added to the resources,
    // the test stops here instead of comparing the wrong pictures.
    QVERIFY(QPixmap(withoutHover + QStringLiteral("_hover")).isNull());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&button, &enter);
    QCOMPARE(button.statePicture(withoutHover).toImage(), QPixmap(withoutHover).toImage());
    // The view state picks the suffix: hovered loads the name with "_hover", pressed the name with
    // "_pressed". A variant that does not load is replaced by the plain name.
    QCOMPARE(button.statePicture(withHover).toImage(),
             QPixmap(withHover + QStringLiteral("_hover")).toImage());
    QTest::mousePress(&button, Qt::LeftButton);
    QCOMPARE(button.statePicture(withHover).toImage(),
             QPixmap(withHover + QStringLiteral("_pressed")).toImage());
    QCOMPARE(button.statePicture(withoutHover).toImage(), QPixmap(withoutHover).toImage());

    // The face drawn while hovered is the plain face when there is no hover picture.
    LayoutPushButton plain;
    plain.setBackgroundPicture(withoutHover);
    const QImage normal = kittest::grab(&plain);
    QApplication::sendEvent(&plain, &enter);
    QCOMPARE(kittest::grab(&plain), normal);
}

void EventIntakeWindowTest::layoutButtonIconOnlyWhileChecked()
{
    QWidget page;
    page.setStyleSheet(QStringLiteral("background:white;"));
    auto *tab = new LayoutPushButton(&page);
    tab->setFixedSize(90, 30);
    tab->setCheckable(true);
    tab->setIconPicture(QStringLiteral(":/event/event-uparrow"));
    // The icon adds its 8 pixels to the fixed height, 30 + 8 = 38, so the arrow gets rows of its
    // own below the face.
    QCOMPARE(tab->height(), 38);
    tab->setButtonText(QStringLiteral("Normal"));
    QCOMPARE(tab->iconAlignment(), int(Qt::AlignBottom));
    QVERIFY(tab->isIconShown() && tab->isTextShown());
    page.resize(100, 50);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Integer division puts the 16 pixel arrow at x = 75 / 2 = 37, and it takes the added rows 30
    // to 37.
    const QRect arrow((90 - 16 + 1) / 2, 38 - 8, 16, 8);
    auto arrowInk = [&] {
        const QImage image = kittest::grab(tab);
        int ink = 0;
        // Adds one for each of the 128 pixels in the box that comes close to the arrow's blue.
        for (int y = arrow.top(); y <= arrow.bottom(); ++y)
            for (int x = arrow.left(); x <= arrow.right(); ++x)
                ink += kittest::near(image.pixel(x, y), QColor(QStringLiteral("#26C4EA")), 40);
        return ink;
    };
    // isIconShown() was already true above, but it only permits the icon; the arrow is painted
    // once the button is also checked.
    QCOMPARE(arrowInk(), 0);
    tab->setChecked(true);
    // A low bound is enough, as an arrow does not fill its box.
    QVERIFY(arrowInk() > 20);
    tab->setIconVisible(false);
    QCOMPARE(arrowInk(), 0);
}

void EventIntakeWindowTest::layoutButtonSizes()
{
    LayoutPushButton button;
    button.resize(50, 20);
    button.setPixmaps(QStringLiteral(":/no/such/face"), QStringLiteral(":/event/event-uparrow"));
    // A face that does not load leaves the size alone.
    QCOMPARE(button.size(), QSize(50, 20));
    QCOMPARE(button.iconPicture(), QStringLiteral(":/event/event-uparrow"));
    // Only shows that a button whose face did not load can still be painted; what it paints is not
    // checked.
    button.setPlainPainting(true);
    QVERIFY(!kittest::grab(&button).isNull());
}

KIT_TEST_MAIN(EventIntakeWindowTest)
#include "tst_eventintake_window.moc"
