// The plan-view tree of the monitor pages over the facade's cache of a temporary
// "db_viewplan.db": rebuild, add, delete, rename, switching with the store, the filter, the
// selection report, the double-click guard and the drag's contents.

#include "LiveViewTest.h"

#include "Database/PlanViewDatabase.h"
#include "Widgets/TickTimer.h"
#include "Widgets/TextContrast.h"
#include "Widgets/ViewWidget.h"

#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>

#include <memory>

using namespace liveviewtest;

namespace {

// The switch is inverted from what one may expect: 0 means the plan view is shown, 1 means it is
// switched off and hidden in the tree.
PlanViewDBInfo planView(int id, const QString &name, int switchState)
{
    PlanViewDBInfo view;
    view.planviewId = id;
    view.name = name;
    view.wndNum = 4;
    view.switchState = switchState;
    return view;
}

// Visible item names in tree order.
QStringList shown(const ViewWidget &tree)
{
    QStringList names;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        // Tests the item's hidden flag, which is valid without showing the tree.
        if (!tree.topLevelItem(i)->isHidden())
            names << tree.topLevelItem(i)->text(0);
    }
    return names;
}

// Opens the database anew instead of asking the facade, so a test sees what was really written and
// not just the cached value.
int storedSwitch(int id)
{
    PlanViewDatabase store;
    store.openDatabase();
    PlanViewDBInfo view;
    store.getPlanViewById(view, id);
    return view.switchState;
}

} // namespace

// Each test starts from the same three plan views: Gate (1) and Gate east (3) switched on, Hall
// (2) switched off. A tree takes its items from the facade's cache when it is constructed, so a
// test has to change the cache before creating the tree or send the matching signal afterwards.
class PlanViewTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void rebuildHidesSwitchedOff();
    void addDeleteRenameFollowTheFacade();
    void filter_data();
    void filter();
    void switchingSelectsFirstVisible();
    void switchingWithNoItemsReportsZero();
    void switchFollowsTheStore_data();
    void switchFollowsTheStore();
    void unknownPlanViewsChangeNothing();
    void longIdsAreLeftOut();
    void pressReportsTheSelection();
    void selectedPlanViewReads();
    void doubleClickGuard_data();
    void doubleClickGuard();
    void dragContents_data();
    void dragContents();
    void dragStartsOnTheFirstMove_data();
    void dragStartsOnTheFirstMove();
    void currentCodeWithoutCurrentItem();

private:
    // Adds the given plan views to those already stored; it does not replace them. An empty list
    // therefore only reloads the cache.
    void store(const QList<PlanViewDBInfo> &views);
};

void PlanViewTreeTest::initTestCase()
{
    installEngine();
}

void PlanViewTreeTest::cleanupTestCase()
{
    CCommon::destroyInstance();
}

void PlanViewTreeTest::store(const QList<PlanViewDBInfo> &views)
{
    {
        PlanViewDatabase db;
        QVERIFY(db.openDatabase());
        db.createTables();
        for (const PlanViewDBInfo &view : views)
            db.addPlanView(view);
    }
    // The load comes after the block has closed the store, and before the test builds its tree
    // from the cache.
    QVERIFY(CCommon::instance()->LoadPlanViews());
}

// Empties the database left by the previous test before storing the three standard rows; otherwise
// long ids or changed switches would carry over.
void PlanViewTreeTest::init()
{
    {
        PlanViewDatabase db;
        db.openDatabase();
        db.createTables();
        db.delPlanView(-1);
        // The rows are read into a list first and deleted afterwards, so the deletion does not
        // disturb a running query.
        QList<PlanViewDBInfo> all;
        db.getPlanViews(0, all);
        for (const PlanViewDBInfo &view : all)
            db.delPlanView(view.planviewId);
    }
    store({planView(1, QStringLiteral("Gate"), 0), planView(2, QStringLiteral("Hall"), 1),
           planView(3, QStringLiteral("Gate east"), 0)});
}

// A switched-off plan view still gets an item, which is only hidden. The number of items and the
// number of shown names therefore differ.
void PlanViewTreeTest::rebuildHidesSwitchedOff()
{
    ViewWidget tree;
    QCOMPARE(tree.topLevelItemCount(), 3);
    QCOMPARE(shown(tree), QStringList({"Gate", "Gate east"}));
    QTreeWidgetItem *hall = tree.itemOf(2);
    QVERIFY(hall && hall->isHidden());
    QCOMPARE(hall->type(), ViewWidget::kItemType);
    QCOMPARE(hall->toolTip(0), QStringLiteral("Hall"));
    // The id is kept in the item's user data, so it does not depend on the name, which may change
    // or occur twice.
    QCOMPARE(hall->data(0, Qt::UserRole).toInt(), 2);
    QVERIFY(hall->icon(0).isNull());
    QCOMPARE(tree.size(), QSize(200, 600));
    QVERIFY(tree.isHeaderHidden());
    QCOMPARE(tree.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // A new plan view is visible even with a filter stored that its name does not match.
    CCommon::instance()->AddPlanView(planView(4, QStringLiteral("Yard"), 1));
    emit CCommon::instance()->addNewViewSuccessSignal(4);
    QCOMPARE(shown(tree), QStringList({"Gate", "Gate east", "Yard"}));
    // The facade's wall signal rebuilds: Yard's switch of 1 hides it now.
    emit CCommon::instance()->signalTvWallEnable();
    QCOMPARE(shown(tree), QStringList({"Gate", "Gate east"}));
    QCOMPARE(tree.topLevelItemCount(), 4);
}

void PlanViewTreeTest::addDeleteRenameFollowTheFacade()
{
    ViewWidget tree;
    CCommon *facade = CCommon::instance();
    PlanViewDBInfo renamed = planView(1, QStringLiteral("Main gate"), 0);
    // The signal carries only the id, so the new name has to be in the cache before it is sent.
    facade->ModifyPlanView(1, renamed);
    emit facade->modifyPlanviewSuccessSignal(1);
    QCOMPARE(tree.itemOf(1)->text(0), QStringLiteral("Main gate"));
    QCOMPARE(tree.itemOf(1)->toolTip(0), QStringLiteral("Main gate"));

    // The plan view stays in the facade; the signal alone removes the item. Sending it a second
    // time finds no item and changes nothing.
    emit facade->delPlanViewSignal(3);
    QCOMPARE(tree.topLevelItemCount(), 2);
    QVERIFY(!tree.itemOf(3));
    emit facade->delPlanViewSignal(3);
    QCOMPARE(tree.topLevelItemCount(), 2);

    // A stored filter applies after an addition and a rename.
    tree.setFilter(true, QStringLiteral("gate"));
    facade->AddPlanView(planView(5, QStringLiteral("Back gate"), 0));
    emit facade->addNewViewSuccessSignal(5);
    QCOMPARE(shown(tree), QStringList({"Main gate", "Back gate"}));
}

// With the filter on, a name that does not match is hidden whatever its switch. When the name
// matches or the filter is off, switch 0 shows the item, while switch 1 leaves it as it was. That
// is why the rows with switch 1 come with both starting states.
void PlanViewTreeTest::filter_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("switchState");
    QTest::addColumn<bool>("startHidden");
    QTest::addColumn<bool>("hiddenAfter");
    // The item is "Gate east"; its plan view's switch and its visibility before vary.
    QTest::newRow("on, match, switch 0 shows") << true << "east" << 0 << true << false;
    QTest::newRow("on, match, switch 1 stays hidden") << true << "east" << 1 << true << true;
    QTest::newRow("on, match, switch 1 left shown") << true << "east" << 1 << false << false;
    QTest::newRow("on, no match, switch 0 hides") << true << "west" << 0 << false << true;
    QTest::newRow("on, no match, switch 1 hides") << true << "west" << 1 << false << true;
    QTest::newRow("on, case differs hides") << true << "East" << 0 << false << true;
    QTest::newRow("off, switch 0 shows") << false << "west" << 0 << true << false;
    QTest::newRow("off, switch 1 left hidden") << false << "" << 1 << true << true;
    QTest::newRow("off, switch 1 left shown") << false << "" << 1 << false << false;
}

void PlanViewTreeTest::filter()
{
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    QFETCH(int, switchState);
    QFETCH(bool, startHidden);
    QFETCH(bool, hiddenAfter);
    ViewWidget tree;
    // Changes only the cache and sends no signal, so the item stays as it is until applyFilter
    // reads the new switch.
    CCommon::instance()->ModifyPlanView(3, planView(3, QStringLiteral("Gate east"), switchState));
    QTreeWidgetItem *item = tree.itemOf(3);
    // Sets the state before the filter by hand, as "left as it was" can only be checked from a
    // known start.
    item->setHidden(startHidden);
    tree.applyFilter(enabled, text);
    QCOMPARE(item->isHidden(), hiddenAfter);
}

// After a switch the tree selects the first item still visible and reports its id, so the
// listeners do not stay on a plan view that has just been hidden.
void PlanViewTreeTest::switchingSelectsFirstVisible()
{
    ViewWidget tree;
    QSignalSpy reports(&tree, &ViewWidget::currentSelectPlanviewId);
    tree.itemOf(1)->setSelected(true);
    emit CCommon::instance()->planviewCheckStateSignal(1, 0);
    QVERIFY(tree.itemOf(1)->isHidden());
    QCOMPARE(reports.count(), 1);
    // Gate is now hidden and Hall was hidden from the start, so the first visible item is Gate
    // east with id 3.
    QCOMPARE(reports.at(0).at(0).toInt(), 3);
    QVERIFY(tree.itemOf(3)->isSelected());
    QVERIFY(!tree.itemOf(1)->isSelected());

    // Switching Hall on makes it the first visible one.
    emit CCommon::instance()->planviewCheckStateSignal(2, 1);
    // Hall stands before Gate east in the tree, so showing it moves the selection from 3 to 2.
    QCOMPARE(reports.last().at(0).toInt(), 2);
    QVERIFY(tree.itemOf(2)->isSelected());
    QVERIFY(!tree.itemOf(3)->isSelected());
}

void PlanViewTreeTest::switchingWithNoItemsReportsZero()
{
    store({});
    ViewWidget tree;
    // Storing an empty list removes nothing, so the items are taken out here. The facade still
    // knows plan view 1, but the tree has nothing to select.
    tree.clear();
    QSignalSpy reports(&tree, &ViewWidget::currentSelectPlanviewId);
    tree.planviewCheckStateSlot(1, 1);
    QCOMPARE(reports.count(), 1);
    // With no item to select the report is still sent, with 0 for "none".
    QCOMPARE(reports.at(0).at(0).toInt(), 0);
}

// The checked argument and the stored switch are opposites: checked 0 is stored as 1, and any
// other value, such as 7, is stored as 0.
void PlanViewTreeTest::switchFollowsTheStore_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("checked");
    QTest::addColumn<int>("expected");
    QTest::newRow("off") << 1 << 0 << 1;
    QTest::newRow("on") << 2 << 1 << 0;
    QTest::newRow("any non-zero is on") << 2 << 7 << 0;
}

void PlanViewTreeTest::switchFollowsTheStore()
{
    QFETCH(int, id);
    QFETCH(int, checked);
    QFETCH(int, expected);
    ViewWidget tree;
    tree.planviewCheckStateSlot(id, checked);
    // One call has to keep three places in step: the database row, the facade's cached copy and
    // the item's visibility.
    QCOMPARE(storedSwitch(id), expected);
    PlanViewDBInfo cached;
    CCommon::instance()->GetPlanView(id, cached);
    QCOMPARE(cached.switchState, expected);
    QCOMPARE(tree.itemOf(id)->isHidden(), expected == 1);
}

// Id 77 is in neither the cache nor the database. No signal may create an item for it, and
// switching it must not write a row.
void PlanViewTreeTest::unknownPlanViewsChangeNothing()
{
    ViewWidget tree;
    emit CCommon::instance()->addNewViewSuccessSignal(77);
    emit CCommon::instance()->modifyPlanviewSuccessSignal(77);
    tree.planviewCheckStateSlot(77, 0);
    QCOMPARE(tree.topLevelItemCount(), 3);
    PlanViewDatabase db;
    db.openDatabase();
    QList<PlanViewDBInfo> all;
    db.getPlanViews(0, all);
    QCOMPARE(all.size(), 3);
}

void PlanViewTreeTest::longIdsAreLeftOut()
{
    // A plan view code has six digits for the id, so a seven-digit id gets no item. The pair is
    // chosen so that cutting 1234567 to six digits gives exactly 123456, the id of the other plan
    // view.
    store({planView(1234567, QStringLiteral("Seven digits"), 0),
           planView(123456, QStringLiteral("Six digits"), 0)});
    ViewWidget tree;
    QCOMPARE(shown(tree), QStringList({"Gate", "Gate east", "Six digits"}));
    QVERIFY(tree.itemOf(123456));
    emit CCommon::instance()->addNewViewSuccessSignal(1234567);
    // Four items: the three standard ones, with Hall hidden, and the six-digit one.
    QCOMPARE(tree.topLevelItemCount(), 4);
    // Deleting the long id must not take the six-digit one with it.
    emit CCommon::instance()->delPlanViewSignal(1234567);
    QVERIFY(tree.itemOf(123456));
}

// Checks that the text of the selected row stands out from its highlight, measured on the painted
// pixels.
void PlanViewTreeTest::selectedPlanViewReads()
{
    ViewWidget tree;
    tree.resize(200, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.setCurrentItem(tree.itemOf(3));
    // Styles may paint a selection differently without focus, so the tree gets it before the
    // picture is taken.
    tree.setFocus();
    const QRect row = tree.visualItemRect(tree.itemOf(3));
    // The picture is taken of the viewport and not of the tree, because visualItemRect gives
    // viewport coordinates and the crop below relies on them.
    const QImage shown = tree.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double contrast = kittest::contrastOf(shown.copy(row));
    QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
}

void PlanViewTreeTest::pressReportsTheSelection()
{
    ViewWidget tree;
    tree.resize(200, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy reports(&tree, &ViewWidget::currentSelectPlanviewId);
    const QRect row = tree.visualItemRect(tree.itemOf(3));
    // Item views receive mouse input on their viewport, so the events go there and not to the tree
    // itself.
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    // Retried, as the report may arrive after the mouse events have returned.
    QTRY_COMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).toInt(), 3);
}

// The guard blocks a second double-click from the first tick up to tick 20. Before any tick a
// second one still passes, and the 21st tick ends the block.
void PlanViewTreeTest::doubleClickGuard_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("before the first tick") << 0 << true;
    QTest::newRow("at the first tick") << 1 << false;
    QTest::newRow("at tick 10") << 10 << false;
    QTest::newRow("at tick 20") << 20 << false;
    QTest::newRow("after the 21st tick") << 21 << true;
}

void PlanViewTreeTest::doubleClickGuard()
{
    QFETCH(int, ticks);
    QFETCH(bool, accepted);
    ViewWidget tree;
    QSignalSpy played(&tree, &ViewWidget::planviewDoubleClicked);
    // A double-click without an item plays nothing and does not start the guard: the real one
    // right after it is accepted.
    tree.itemDoubleClickedSlot(nullptr, 0);
    QCOMPARE(played.count(), 0);
    tree.itemDoubleClickedSlot(tree.itemOf(1), 0);
    QCOMPARE(played.count(), 1);
    // The code is the id padded to six digits followed by a 3, so plan view 1 gives 000001 and 3.
    QCOMPARE(played.at(0).at(0).toString(), QStringLiteral("0000013"));
    QVERIFY(tree.doubleClickTimer()->isActive());
    QCOMPARE(tree.doubleClickTimer()->interval(), 100);
    // The ticks are fired by hand, so the test neither waits nor depends on the speed of the
    // machine.
    for (int i = 0; i < ticks; ++i)
        tree.doubleClickTimer()->tick();
    tree.itemDoubleClickedSlot(tree.itemOf(3), 0);
    QCOMPARE(played.count(), accepted ? 2 : 1);
    if (accepted)
        QCOMPARE(played.at(1).at(0).toString(), QStringLiteral("0000033"));
}

// The code always has seven characters, while the plain text carries the id without padding: 7
// gives "0000073" and "planview-7". The id 999999 is the largest that fits in six digits.
void PlanViewTreeTest::dragContents_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("1234") << 1234 << QByteArray("0012343") << "planview-1234";
    QTest::newRow("7") << 7 << QByteArray("0000073") << "planview-7";
    QTest::newRow("six digits") << 999999 << QByteArray("9999993") << "planview-999999";
}

void PlanViewTreeTest::dragContents()
{
    QFETCH(int, id);
    QFETCH(QByteArray, code);
    QFETCH(QString, text);
    store({planView(id, QStringLiteral("Dragged"), 0)});
    ViewWidget tree;
    QTreeWidgetItem *item = tree.itemOf(id);
    QVERIFY(item);
    // The caller owns the returned object here, as no drag takes it over, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(tree.createMimeData(item));
    QCOMPARE(data->data(QStringLiteral("PlanView-text")), code);
    QCOMPARE(data->text(), text);
    QCOMPARE(ViewWidget::planViewCode(id).toLatin1(), code);
    // Without an item there is no data object, so this call leaves nothing to delete.
    QVERIFY(!tree.createMimeData(nullptr));
    const QPixmap picture = tree.dragPixmap(item);
    // The picture is 16 pixels high and 22 pixels wider than the name in the application font.
    QCOMPARE(picture.height(), 16);
    QCOMPARE(picture.width(),
             QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Dragged")) + 22);
    // Transparent left of the text, where an icon would be.
    QCOMPARE(qAlpha(picture.toImage().pixel(4, 8)), 0);
}

void PlanViewTreeTest::dragStartsOnTheFirstMove_data()
{
    QTest::addColumn<bool>("onItem");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<bool>("drags");
    QTest::newRow("left press on an item") << true << int(Qt::LeftButton) << true;
    QTest::newRow("left press on empty space") << false << int(Qt::LeftButton) << false;
    QTest::newRow("right press on an item") << true << int(Qt::RightButton) << false;
}

void PlanViewTreeTest::dragStartsOnTheFirstMove()
{
    QFETCH(bool, onItem);
    QFETCH(int, pressed);
    // The button travels through the data table as an int and is turned back into the enum here.
    const auto button = Qt::MouseButton(pressed);
    QFETCH(bool, drags);
    ViewWidget tree;
    tree.resize(200, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QWidget *viewport = tree.viewport();
    // Near the lower edge the viewport is empty, since only two short rows are visible. The check
    // below confirms that no item lies there.
    const QPoint press =
        onItem ? tree.visualItemRect(tree.itemOf(3)).center() : QPoint(20, viewport->height() - 5);
    QVERIFY(onItem || !tree.itemAt(press));
    // Where the platform runs a drag loop of its own, end it; offscreen drags end at once.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QTimer::singleShot(0, [] { QDrag::cancel(); });
    // Events are built by hand to control both button arguments. By Qt's convention a move has no
    // button that caused it, but lists those still held.
    const auto send = [viewport](QEvent::Type type, const QPoint &at, Qt::MouseButton which,
                                 Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), which, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, press, button, button);
    // One pixel is enough: no minimum distance.
    send(QEvent::MouseMove, press + QPoint(1, 0), Qt::NoButton, button);
    // The drag is a child of the tree and is deleted later through the event loop, so it can still
    // be found and examined here after it has ended.
    const QList<QDrag *> started = tree.findChildren<QDrag *>();
    QCOMPARE(started.size(), drags ? 1 : 0);
    if (drags) {
        const QMimeData *data = started.first()->mimeData();
        QCOMPARE(data->data(QStringLiteral("PlanView-text")), QByteArray("0000033"));
        QCOMPARE(data->text(), QStringLiteral("planview-3"));
        QCOMPARE(started.first()->pixmap().height(), 16);
    }
    // The pressed item is forgotten: further moves start nothing.
    send(QEvent::MouseMove, press + QPoint(2, 0), Qt::NoButton, button);
    // The first drag is still a child, so the count stays at 1 when one was started; a second drag
    // would make it 2.
    QCOMPARE(tree.findChildren<QDrag *>().size(), drags ? 1 : 0);
    send(QEvent::MouseButtonRelease, press + QPoint(2, 0), button, Qt::NoButton);
    // Deletes the finished drag now, while its tree still exists, since a deferred deletion
    // otherwise waits for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Without a current item the caller's string is left untouched, not emptied, so callers have to
// set it to a known value first.
void PlanViewTreeTest::currentCodeWithoutCurrentItem()
{
    ViewWidget tree;
    QString code = QStringLiteral("unchanged");
    tree.currentPlanViewCode(&code);
    QCOMPARE(code, QStringLiteral("unchanged"));
    tree.setCurrentItem(tree.itemOf(3));
    tree.currentPlanViewCode(&code);
    QCOMPARE(code, QStringLiteral("0000033"));
    tree.resetSelection();
    // Qt keeps the current item and the selection separately, so both are checked: clearing only
    // the selection would leave an item for currentPlanViewCode to report.
    QVERIFY(!tree.currentItem());
    QVERIFY(tree.selectedItems().isEmpty());
}

LIVEVIEW_TEST_MAIN(PlanViewTreeTest)
#include "tst_monitorpage_planviews.moc"
