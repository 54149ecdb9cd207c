// The title bar: the layout pass over window widths and open tabs, show, hide and close, the
// overflow pick, the cancel signals, the system buttons through skin and language changes, and
// what the bar looks like.
#include "ShellTest.h"

#include "CCommon.h"
#include "TitleWidget.h"
#include "Widgets/PushButton.h"
#include "Widgets/ToolButton.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>

namespace {

using Tab = TitleWidget::Tab;

// The module tabs a row opens, in the order they end up in the list after Home and Emap.
const QList<Tab> kModules = {TitleWidget::TabReal1,       TitleWidget::TabEventCenter,
                             TitleWidget::TabPlayBack,    TitleWidget::TabEventPro,
                             TitleWidget::TabConfigSet,   TitleWidget::TabResManage,
                             TitleWidget::TabProfile,     TitleWidget::TabVerifySystem};

// The turn signal of each tab of kModules.
const char *const kTurnSignals[] = {
    SIGNAL(turnReal1()),     SIGNAL(turnEventCenter()), SIGNAL(turnPlayBack()),
    SIGNAL(turnEventPro()),  SIGNAL(turnConfigSet()),   SIGNAL(turnResManage()),
    SIGNAL(turnProfile()),   SIGNAL(turnVerifySystem())};

// Each tab has its own show method, so the data-driven tests need this switch to open one by its
// id. It covers the tabs of kModules and the two tool tabs.
void showTab(TitleWidget &bar, Tab tab)
{
    switch (tab) {
    case TitleWidget::TabReal1: bar.showTabReal1(); break;
    case TitleWidget::TabEventCenter: bar.showTabEventCenter(); break;
    case TitleWidget::TabPlayBack: bar.showTabPlayBack(); break;
    case TitleWidget::TabEventPro: bar.showTabEventPro(); break;
    case TitleWidget::TabConfigSet: bar.showTabConfigSet(); break;
    case TitleWidget::TabResManage: bar.showTabResManage(); break;
    case TitleWidget::TabProfile: bar.showTabProfile(); break;
    case TitleWidget::TabVerifySystem: bar.showTabVerifySystem(); break;
    case TitleWidget::TabBasicManage: bar.showTabBasicManage(); break;
    case TitleWidget::TabSlaveManage: bar.showTabSlaveManage(); break;
    // QFAIL returns from this helper only. The calling test runs on with the failure already
    // recorded.
    default: QFAIL("no show operation in this test for the tab");
    }
}

// Opens the first `count` module tabs so that the list reads Home, Emap, then kModules.
void openModules(TitleWidget &bar, int count)
{
    // Runs backwards because every show puts its tab at position 2 and pushes the others right.
    // With a count of 3 it shows PlayBack, EventCenter, Real1, and the list reads Home, Emap,
    // Real1, EventCenter, PlayBack.
    for (int i = count - 1; i >= 0; --i)
        showTab(bar, kModules.at(i));
}

// Indices into the list Home, Emap, kModules... of the tabs the bar holds now.
QList<int> listOrder(const TitleWidget &bar)
{
    QList<ToolButton *> all = {bar.tab(TitleWidget::TabHome), bar.tab(TitleWidget::TabEmap)};
    for (Tab tab : kModules)
        all << bar.tab(tab);
    QList<int> order;
    // The index tells which tab it is, the place in the result where it stands now. With only
    // PlayBack open the result is 0, 1, 4. A tab outside Home, Emap and kModules would give -1.
    for (ToolButton *button : bar.openTabs())
        order << all.indexOf(button);
    return order;
}

// Asks all tabs and not just the open ones, because a hidden or closed tab can keep the highlight.
QList<ToolButton *> pressedTabs(const TitleWidget &bar)
{
    QList<ToolButton *> pressed;
    for (int i = 0; i < TitleWidget::TabCount; ++i) {
        if (bar.tab(Tab(i))->isPressed())
            pressed << bar.tab(Tab(i));
    }
    return pressed;
}

} // namespace

class TitleBarTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutPass_data();
    void layoutPass();
    void showMovesTheTabToPositionTwo();
    void hideAndCloseLeaveTheHighlight();
    void clickHighlightsAndTurns();
    void bringTabIntoRow_data();
    void bringTabIntoRow();
    void cancelSignalsCloseBothToolTabs_data();
    void cancelSignalsCloseBothToolTabs();
    void enterOnChangeUserAndLockDoesNothing_data();
    void enterOnChangeUserAndLockDoesNothing();
    void maximiseKeepsPictureThroughSkinAndLanguage();
    void captionsChangeOnlyAfterTheEventLoop();
    void onlyModuleTabsCloseAndDragOut();
    void defaultSkinFillsWithTheThemeColour();
    void grabAtFixedWidth();

private:
    TitleWidget *makeBar(int width);

    shelltest::Host *m_host = nullptr;
    // A child of the host and deleted with it, so cleanup() only clears the pointer.
    TitleWidget *m_bar = nullptr;
};

void TitleBarTest::initTestCase()
{
    shelltest::writeBranding();
}

void TitleBarTest::init()
{
    m_host = new shelltest::Host;
    setMainWindow(m_host);
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
}

// The bar goes with the host, before the CCommon instance whose cancel signals it reacts to is
// destroyed.
void TitleBarTest::cleanup()
{
    delete m_host;
    m_host = nullptr;
    m_bar = nullptr;
    setMainWindow(nullptr);
    CCommon::destroyInstance();
}

// The host has no layout, so the bar gets its geometry by hand. Returns null when the window was
// not exposed in time; callers check this before they use the bar.
TitleWidget *TitleBarTest::makeBar(int width)
{
    m_bar = new TitleWidget(m_host);
    m_host->resize(width, 98);
    m_bar->setGeometry(0, 0, width, 98);
    m_host->show();
    if (!QTest::qWaitForWindowExposed(m_host))
        return nullptr;
    return m_bar;
}

void TitleBarTest::layoutPass_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("modules");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<int>("expectedRow"); // guards the formula below on known figures

    // 1024 wide: 1024 - 210 - 20 - 138 - 50 = 606 pixels, five tabs.
    QTest::newRow("1024, five tabs fit") << 1024 << 3 << false << 5;
    // Six tabs need 660 pixels and only 606 are free, so 606 / 110 = 5 stay in the row.
    QTest::newRow("1024, a sixth goes to the menu") << 1024 << 4 << false << 5;
    // The same overflow in a maximised window takes two more tabs out: 5 - 2 = 3.
    QTest::newRow("1024 maximised, two fewer") << 1024 << 4 << true << 3;
    // Five tabs need 550 of the 606 pixels. The two are taken off only when there is an overflow,
    // so all five stay.
    QTest::newRow("1024 maximised, no overflow shows all") << 1024 << 3 << true << 5;
    QTest::newRow("1600, ten tabs fit") << 1600 << 8 << false << 10;
    // 1300 - 418 = 882 pixels are free, and 882 / 110 = 8.
    QTest::newRow("1300, eight of ten") << 1300 << 8 << false << 8;
    QTest::newRow("700, Home and Emap stay") << 700 << 4 << false << 2;
    // 82 free pixels hold no tab at all and the maximised window takes off two more. The lower
    // bound of 2 keeps Home and Emap in the row.
    QTest::newRow("500 maximised, never below two") << 500 << 2 << true << 2;
}

void TitleBarTest::layoutPass()
{
    QFETCH(int, width);
    QFETCH(int, modules);
    QFETCH(bool, maximised);
    QFETCH(int, expectedRow);
    TitleWidget *bar = makeBar(width);
    QVERIFY(bar);
    if (maximised)
        bar->fullScreen();
    openModules(*bar, modules);
    // Runs the pending layout now instead of on a later event, so the positions read below are
    // current.
    bar->layout()->activate();

    const int open = modules + 2;
    QCOMPARE(bar->openTabs().size(), open);
    // The room between the logo and the change-user button, less 50. At 1024 that button stands at
    // 814, which gives 814 - 20 - 138 - 50 = 606.
    const int free = bar->changeUserButton()->x() - bar->logo()->x()
                     - Theme::instance()->logoPixmap(false).width() - 50;
    QCOMPARE(bar->freeWidth(), free);
    // The expected rule, worked out here a second time from the measured width. The row's own
    // figure then guards this formula.
    int row = open;
    if (free < TitleWidget::kTabWidth * open)
        row = qMax(2, free / TitleWidget::kTabWidth - (maximised ? 2 : 0));
    QCOMPARE(row, expectedRow);

    const QList<ToolButton *> tabs = bar->openTabs();
    // The x positions must rise strictly, which shows that the row follows the order of the open
    // list.
    int lastX = -1;
    for (int i = 0; i < row; ++i) {
        ToolButton *tab = tabs.at(i);
        QVERIFY2(tab->isVisible(), qPrintable(tab->text()));
        QCOMPARE(tab->size(), QSize(110, 80));
        QVERIFY(tab->x() > lastX);
        lastX = tab->x();
        QCOMPARE(tab->font().pixelSize(), 14);
        QCOMPARE(tab->font().weight(), 75);
    }
    // The row starts after the logo and its 10-pixel spacing, where the row fits at all (the
    // rule leaves no room for the "+" button when the free width is just above whole tabs).
    const int needed = 168 + row * TitleWidget::kTabWidth + (row < open ? 40 : 0) + 7 * 35;
    // Logo part, tabs, 40 for the "+" button and seven system buttons of 35. At 1024 with 5 of 6
    // tabs this is 168 + 550 + 40 + 245 = 1003 and the position is checked; at 1300 with 8 of 10
    // it is 1333, so the check is left out.
    if (needed <= width)
        QCOMPARE(tabs.first()->x(), 20 + 138 + 10);
    QCOMPARE(bar->addButton()->isVisible(), row < open);
    const QList<QAction *> actions = bar->overflowActions();
    QCOMPARE(actions.size(), open - row);
    // The menu holds exactly these entries in this order. Entries left over from an earlier layout
    // pass would show up here.
    QCOMPARE(bar->overflowMenu()->actions(), actions);
    for (int i = 0; i < actions.size(); ++i) {
        // Menu entry i stands for the tab i places after the end of the row, so row and menu
        // together cover the open list without a gap or a repeat.
        ToolButton *tab = tabs.at(row + i);
        QVERIFY(!tab->isVisible());
        QCOMPARE(actions.at(i)->text(), tab->text());
        QCOMPARE(actions.at(i)->font().pixelSize(), 12);
        QCOMPARE(actions.at(i)->font().weight(), 50);
    }
    if (row < open) {
        QVERIFY(bar->addButton()->x() > tabs.at(row - 1)->x());
        QCOMPARE(bar->addButton()->menu(), bar->overflowMenu());
    }
}

void TitleBarTest::showMovesTheTabToPositionTwo()
{
    TitleWidget *bar = makeBar(1024);
    QVERIFY(bar);
    bar->showTabPlayBack();
    bar->showTabEventCenter();
    bar->showTabReal1();
    // Each show inserts at position 2, so the tab shown last comes first: Home, Emap, Real1,
    // EventCenter, PlayBack.
    QCOMPARE(bar->openTabs().at(2), bar->tab(TitleWidget::TabReal1));
    // Already open: moves to position 2, the tabs before its old place shift right.
    bar->showTabPlayBack();
    const QList<ToolButton *> expected = {
        bar->tab(TitleWidget::TabHome), bar->tab(TitleWidget::TabEmap),
        bar->tab(TitleWidget::TabPlayBack), bar->tab(TitleWidget::TabReal1),
        bar->tab(TitleWidget::TabEventCenter)};
    QCOMPARE(bar->openTabs(), expected);
    QCOMPARE(pressedTabs(*bar), QList<ToolButton *>{bar->tab(TitleWidget::TabPlayBack)});
}

void TitleBarTest::hideAndCloseLeaveTheHighlight()
{
    TitleWidget *bar = makeBar(1024);
    QVERIFY(bar);
    QSignalSpy closed(bar, &TitleWidget::closePlayBack);
    bar->showTabEventCenter();
    bar->showTabPlayBack();
    // Hiding takes the tab out of the list but emits no close signal. The highlight stays on the
    // hidden tab; no other tab takes it over.
    bar->hideTabPlayBack();
    QVERIFY(!bar->openTabs().contains(bar->tab(TitleWidget::TabPlayBack)));
    QVERIFY(!bar->tab(TitleWidget::TabPlayBack)->isVisible());
    QCOMPARE(pressedTabs(*bar), QList<ToolButton *>{bar->tab(TitleWidget::TabPlayBack)});
    QCOMPARE(closed.count(), 0);

    bar->selectHomeTab();
    bar->showTabPlayBack();
    // Emits the tab's own signal directly, as a click on its close button would. Unlike hiding,
    // this path must also emit closePlayBack.
    emit bar->tab(TitleWidget::TabPlayBack)->closeButtonClicked();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!bar->openTabs().contains(bar->tab(TitleWidget::TabPlayBack)));
    QCOMPARE(pressedTabs(*bar), QList<ToolButton *>{bar->tab(TitleWidget::TabPlayBack)});
    bar->selectHomeTab();
    QCOMPARE(pressedTabs(*bar), QList<ToolButton *>{bar->tab(TitleWidget::TabHome)});
    // Closing a tab that is not open still lays out and still says so.
    emit bar->tab(TitleWidget::TabPlayBack)->closeButtonClicked();
    QCOMPARE(closed.count(), 2);
}

void TitleBarTest::clickHighlightsAndTurns()
{
    TitleWidget *bar = makeBar(1024);
    QVERIFY(bar);
    bar->showTabSlaveManage();
    // Showing a tab also highlights it, so the highlight goes back to Home first; otherwise the
    // check after the click would prove nothing.
    bar->selectHomeTab();
    QSignalSpy turned(bar, &TitleWidget::turnSlaveManage);
    QSignalSpy emap(bar, &TitleWidget::turnEmap);
    const QList<ToolButton *> before = bar->openTabs();
    emit bar->tab(TitleWidget::TabSlaveManage)->clicked();
    QCOMPARE(turned.count(), 1);
    QCOMPARE(pressedTabs(*bar), QList<ToolButton *>{bar->tab(TitleWidget::TabSlaveManage)});
    emit bar->tab(TitleWidget::TabEmap)->clicked();
    QCOMPARE(emap.count(), 1);
    QCOMPARE(pressedTabs(*bar), QList<ToolButton *>{bar->tab(TitleWidget::TabEmap)});
    // A click only turns the page and moves the highlight. The list keeps its order, while a show
    // would move the tab to position 2.
    QCOMPARE(bar->openTabs(), before);
}

void TitleBarTest::bringTabIntoRow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("modules");
    QTest::addColumn<int>("picked");
    QTest::addColumn<QList<int>>("expected");

    // 1024 wide: limit (814 - 168 - 30) / 110 = 5; 1100: 6; 800: 3.
    QTest::newRow("limit 5, index 7 of 8") << 1024 << 6 << 7
                                           << QList<int>{0, 1, 2, 7, 3, 5, 6, 4};
    QTest::newRow("limit 5, index 5 of 8") << 1024 << 6 << 5
                                           << QList<int>{0, 1, 2, 5, 3, 4, 6, 7};
    // Limit 6 makes index 5 the last inside it: 9 and 5 trade places, then 9 moves to position 3
    // and shifts 3 and 4 right.
    QTest::newRow("limit 6, index 9 of 10") << 1100 << 8 << 9
                                            << QList<int>{0, 1, 2, 9, 3, 4, 6, 7, 8, 5};
    // With a limit of 3 there is no position 3 inside the row, so the list stays as it is. The
    // turn signal and the highlight are expected even so.
    QTest::newRow("limit 3 moves nothing") << 800 << 6 << 7
                                           << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
}

void TitleBarTest::bringTabIntoRow()
{
    QFETCH(int, width);
    QFETCH(int, modules);
    QFETCH(int, picked);
    QFETCH(QList<int>, expected);
    TitleWidget *bar = makeBar(width);
    QVERIFY(bar);
    openModules(*bar, modules);
    bar->selectHomeTab();
    ToolButton *tab = bar->openTabs().at(picked);
    // Menu entries carry the caption of their tab, so the entry is found by its text. A null here
    // means that the picked tab was not in the overflow.
    QAction *entry = nullptr;
    for (QAction *action : bar->overflowActions()) {
        if (action->text() == tab->text())
            entry = action;
    }
    QVERIFY2(entry, "the picked tab has no menu entry");
    // kTurnSignals starts at the first module tab, after Home and Emap, hence the - 2: a picked
    // index of 7 spies on turnResManage().
    QSignalSpy turnSpy(bar, kTurnSignals[picked - 2]);
    entry->trigger();
    QCOMPARE(listOrder(*bar), expected);
    QCOMPARE(turnSpy.count(), 1);
    QCOMPARE(pressedTabs(*bar), QList<ToolButton *>{tab});
}

// Either cancel signal closes both tool tabs and emits both close signals, even for a tab that was
// not open. Only the order differs: the tab that belongs to the signal comes first.
void TitleBarTest::cancelSignalsCloseBothToolTabs_data()
{
    QTest::addColumn<bool>("basicCancel");
    QTest::addColumn<bool>("basicOpen");
    QTest::addColumn<bool>("slaveOpen");
    QTest::addColumn<QStringList>("order");
    const QStringList basicFirst = {"basic", "slave"};
    const QStringList slaveFirst = {"slave", "basic"};
    QTest::newRow("device cancel, both open") << true << true << true << basicFirst;
    QTest::newRow("device cancel, none open") << true << false << false << basicFirst;
    QTest::newRow("file cancel, both open") << false << true << true << slaveFirst;
    QTest::newRow("file cancel, only sub-station") << false << false << true << slaveFirst;
}

void TitleBarTest::cancelSignalsCloseBothToolTabs()
{
    QFETCH(bool, basicCancel);
    QFETCH(bool, basicOpen);
    QFETCH(bool, slaveOpen);
    QFETCH(QStringList, order);
    TitleWidget *bar = makeBar(1300);
    QVERIFY(bar);
    if (basicOpen)
        bar->showTabBasicManage();
    if (slaveOpen)
        bar->showTabSlaveManage();
    // A tab that has nothing to do with the cancel signals; it must still be open at the end.
    bar->showTabPlayBack();
    QStringList closed;
    // Both handlers write to one list, which records the order across the two signals. Two
    // separate spies would give only the counts.
    connect(bar, &TitleWidget::closeBasicManage, [&] { closed << "basic"; });
    connect(bar, &TitleWidget::closeSlaveManage, [&] { closed << "slave"; });
    if (basicCancel)
        emit CCommon::instance()->signal_basicdeviceCancel();
    else
        emit CCommon::instance()->signal_fileconfigCancle();
    QCOMPARE(closed, order);
    QVERIFY(!bar->openTabs().contains(bar->tab(TitleWidget::TabBasicManage)));
    QVERIFY(!bar->openTabs().contains(bar->tab(TitleWidget::TabSlaveManage)));
    QVERIFY(bar->openTabs().contains(bar->tab(TitleWidget::TabPlayBack)));
}

void TitleBarTest::enterOnChangeUserAndLockDoesNothing_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("key");
    // The number is the index into systemButtons(): 1 for change user, 2 for lock.
    QTest::newRow("change user, Return") << 1 << int(Qt::Key_Return);
    QTest::newRow("change user, Enter") << 1 << int(Qt::Key_Enter);
    QTest::newRow("lock, Return") << 2 << int(Qt::Key_Return);
    QTest::newRow("lock, Enter") << 2 << int(Qt::Key_Enter);
}

void TitleBarTest::enterOnChangeUserAndLockDoesNothing()
{
    QFETCH(int, button);
    QFETCH(int, key);
    TitleWidget *bar = makeBar(1024);
    QVERIFY(bar);
    QSignalSpy logout(bar, &TitleWidget::logout);
    QSignalSpy lock(bar, &TitleWidget::lockScreen);
    PushButton *target = bar->systemButtons().at(button);
    // The filter is called directly first, through QObject, where eventFilter() is public. A
    // result of true means that the event stops there.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // The bar's filter takes the key before the button sees it.
    QVERIFY(static_cast<QObject *>(bar)->eventFilter(target, &press));
    // The same key once more through normal event delivery. Neither signal may follow.
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(logout.count(), 0);
    QCOMPARE(lock.count(), 0);
    // Other keys must pass through, so the filter answers false for them.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QVERIFY(!static_cast<QObject *>(bar)->eventFilter(target, &other));
}

void TitleBarTest::maximiseKeepsPictureThroughSkinAndLanguage()
{
    TitleWidget *bar = makeBar(1024);
    QVERIFY(bar);
    PushButton *maximise = bar->systemButtons().at(5);
    QCOMPARE(maximise->picName(), QStringLiteral(":/sysButton/max"));
    QCOMPARE(maximise->toolTip(), QStringLiteral("maximize"));
    QSignalSpy full(bar, &TitleWidget::showFullScreenWindow);
    QSignalSpy normal(bar, &TitleWidget::showNormalWindow);
    QSignalSpy status(bar, &TitleWidget::winFullStatusNow);

    // fullScreen() works as a toggle: this first call maximises, the second one further down
    // restores.
    bar->fullScreen();
    QCOMPARE(full.count(), 1);
    // takeFirst() also removes the record, so the same expression after the second toggle reads
    // the new signal and not this one.
    QCOMPARE(status.takeFirst().at(0).toBool(), true);
    QCOMPARE(maximise->picName(), QStringLiteral(":/sysButton/restore"));
    QCOMPARE(maximise->toolTip(), QStringLiteral("Restore"));

    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_3"));
    // A change of skin swaps the picture path but must keep the state, so it is still "restore"
    // and not "max". The close button keeps its path in both skins.
    QCOMPARE(maximise->picName(), QStringLiteral(":/skin_sysButton/restore"));
    QCOMPARE(bar->systemButtons().at(6)->picName(), QStringLiteral(":/sysButton/close"));
    QCOMPARE(bar->systemButtons().at(0)->picName(), QStringLiteral(":/skin_sysButton/skin"));
    // Setting the texts again must also follow the state: the tip stays Restore while the window
    // is maximised.
    bar->translateLanguage();
    QCOMPARE(maximise->toolTip(), QStringLiteral("Restore"));

    bar->fullScreen();
    QCOMPARE(normal.count(), 1);
    QCOMPARE(status.takeFirst().at(0).toBool(), false);
    QCOMPARE(maximise->picName(), QStringLiteral(":/skin_sysButton/max"));
    QCOMPARE(maximise->toolTip(), QStringLiteral("maximize"));
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
    QCOMPARE(maximise->picName(), QStringLiteral(":/sysButton/max"));
}

namespace {
class HomeTranslator : public QTranslator
{
public:
    // A QTranslator without a loaded file reports itself as empty. This one answers from code, so
    // it has to say that it is not.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (QByteArray(context) == "TitleWidget" && QByteArray(source) == "Home")
            return QStringLiteral("Accueil");
        // A null string means that there is no translation here, so Qt falls back to the source
        // text. That is why Emap keeps its caption in the test.
        return QString();
    }
};
} // namespace

void TitleBarTest::captionsChangeOnlyAfterTheEventLoop()
{
    TitleWidget *bar = makeBar(1024);
    QVERIFY(bar);
    HomeTranslator translator;
    QCoreApplication::installTranslator(&translator);
    emit m_host->signalTranslateLanguage();
    // Straight after the signal the caption is still the old one, so the bar must put off the
    // change. QTRY_COMPARE then runs the event loop until the new caption appears.
    QCOMPARE(bar->tab(TitleWidget::TabHome)->text(), QStringLiteral("Home"));
    QTRY_COMPARE(bar->tab(TitleWidget::TabHome)->text(), QStringLiteral("Accueil"));
    QCOMPARE(bar->tab(TitleWidget::TabEmap)->text(), QStringLiteral("Emap"));
    // Taken out again so that the tests after this one see the captions untranslated.
    QCoreApplication::removeTranslator(&translator);
}

void TitleBarTest::onlyModuleTabsCloseAndDragOut()
{
    TitleWidget *bar = makeBar(1024);
    QVERIFY(bar);
    bar->showTabVistorSys();
    QSignalSpy dragged(bar, &TitleWidget::visitorSysDragout);
    QSignalSpy slaveDragged(bar, &TitleWidget::slaveManageDragout);
    for (int i = 0; i < TitleWidget::TabCount; ++i) {
        auto *close = bar->tab(Tab(i))->findChild<QPushButton *>(QStringLiteral("closeButton"));
        QVERIFY(close);
        // Home and Emap come before TabReal1 and show no close button. Most tabs are not open, so
        // isVisible() would be false for their buttons; isVisibleTo() tells whether the button
        // would show if its tab did.
        QCOMPARE(close->isVisibleTo(bar->tab(Tab(i))), i >= TitleWidget::TabReal1);
    }
    emit bar->tab(TitleWidget::TabVistorSys)->dragOut();
    // This tab was never opened, and its drag-out signal is passed on all the same.
    emit bar->tab(TitleWidget::TabSlaveManage)->dragOut();
    QCOMPARE(dragged.count(), 1);
    QCOMPARE(slaveDragged.count(), 1);
    // A drag-out leaves the list to the main window.
    QVERIFY(bar->openTabs().contains(bar->tab(TitleWidget::TabVistorSys)));
}

void TitleBarTest::defaultSkinFillsWithTheThemeColour()
{
    TitleWidget *bar = makeBar(1024);
    QVERIFY(bar);
    const QColor colour = Theme::instance()->color();
    QCOMPARE(colour, QColor(0x1D, 0x55, 0x87));
    // Only Home and Emap are open, so the tabs end at 168 + 220 = 388 and the buttons begin at
    // 1024 - 245 = 779. The free band from 420 to 720 lies between them.
    const QImage image = kittest::grab(bar);
    // Free area between the last tab and the system buttons, and under the buttons.
    const QVector<kittest::Region> regions = {
        {"free band", QRect(420, 40, 300, 50), colour},
        {"under the buttons", QRect(820, 40, 200, 50), colour},
        {"left margin", QRect(0, 0, 18, 98), colour},
    };
    KIT_COMPARE_REGIONS(image, regions, 0, QStringLiteral("title-default-skin"));
}

void TitleBarTest::grabAtFixedWidth()
{
    TitleWidget *bar = makeBar(1200);
    QVERIFY(bar);
    bar->showTabEventPro();
    bar->showTabPlayBack();
    bar->selectHomeTab();
    bar->layout()->activate();
    const QImage image = kittest::grab(bar);
    // Kept in the output directory for a look by eye. The checks below use the image in memory.
    image.save(QDir(kittest::outputDir()).filePath(QStringLiteral("title-1200.png")));
    const QColor band = Theme::instance()->color();
    // Each tab's picture sits centred above its caption and draws in the light glyph colour.
    for (ToolButton *tab : bar->openTabs()) {
        // A square of 48 pixels, 4 below the top of the tab. In a tab 110 wide it starts (110 -
        // 48) / 2 = 31 pixels in.
        const QRect picture(tab->x() + (tab->width() - 48) / 2, tab->y() + 4, 48, 48);
        int ink = 0;
        for (int y = picture.top(); y <= picture.bottom(); ++y) {
            for (int x = picture.left(); x <= picture.right(); ++x) {
                if (kittest::near(image.pixel(x, y), QColor(0xE6, 0xEA, 0xEE), 40))
                    ++ink;
            }
        }
        // More than 40 of the 2304 pixels must be close to the glyph colour. This catches a
        // missing or dark picture without fixing its exact shape.
        QVERIFY2(ink > 40, qPrintable(tab->text() + QStringLiteral(": %1 ink pixels").arg(ink)));
    }
    // The seven system buttons, 35 x 25 each, end at the right edge, 2 pixels down.
    const QList<PushButton *> buttons = bar->systemButtons();
    for (int i = 0; i < buttons.size(); ++i) {
        // Counted from the right edge: button 0 starts at 1200 - 245 = 955 and button 6 at 1165,
        // so the last one ends at 1200.
        QCOMPARE(buttons.at(i)->geometry(), QRect(1200 - (7 - i) * 35, 2, 35, 25));
    }
    const QRect close = buttons.last()->geometry();
    int crossInk = 0;
    for (int y = close.top(); y <= close.bottom(); ++y) {
        for (int x = close.left(); x <= close.right(); ++x) {
            // The default skin fills the bar with one colour, so pixels clearly different from it
            // belong to the cross.
            if (!kittest::near(image.pixel(x, y), band, 30))
                ++crossInk;
        }
    }
    QVERIFY(crossInk > 10);
}

SHELL_TEST_MAIN(TitleBarTest)
#include "tst_titlebar.moc"
