// The task page's companions: the screen chooser's grid, tiles, highlight and counts, the
// copy dialog's source-day rule and its copy through the page, and the task table's delete
// button and time refusal.

#include "TaskPlanTestSupport.h"

#include "KitTest.h"
#include "PlansTestSupport.h"

#include "Editors/HHeaderView.h"
#include "Editors/MyHeadViewLabel.h"
#include "Editors/TvWallTaskTableModel.h"
#include "TaskPlans/DrawVirtScreen.h"
#include "TaskPlans/TvWallDrawVirtScreenWidget.h"
#include "TaskPlans/TvWallTaskCopyWidget.h"
#include "TaskPlans/TvWallTaskTable.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QSignalSpy>
#include <QTimer>

using namespace taskplantest;

namespace {

// Two fixed decimals make the comparison independent of floating-point tails: 200 / 3 becomes
// 66.67 on both sides, and a failed compare prints readable coordinates.
QString lineText(const QLineF &line)
{
    return QStringLiteral("(%1,%2)-(%3,%4)")
        .arg(line.x1(), 0, 'f', 2).arg(line.y1(), 0, 'f', 2)
        .arg(line.x2(), 0, 'f', 2).arg(line.y2(), 0, 'f', 2);
}

// Looks the day up by item data, not by position. A day that is not in the box gives -1, and
// passing that to setCurrentIndex would clear the selection.
int dayIndex(const QComboBox *box, int day)
{
    return box->findData(day);
}

// Qt keeps the enabled flag on the model's item, not on the combo box. A box with another kind of
// model, or an index out of range, also reads as disabled, so a negated check alone does not prove
// that the item exists.
bool itemEnabled(const QComboBox *box, int index)
{
    const auto *model = qobject_cast<const QStandardItemModel *>(box->model());
    return model && model->item(index) && model->item(index)->isEnabled();
}

} // namespace

// The tests share one set of seeded walls, plan views and singletons, so what one test stores is
// still there for the next. Those that store days for screen "3" end by storing an empty list.
class TaskPlanTableTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The fake engine goes in before the singletons are first used,
    // and a failed QVERIFY here makes Qt Test skip the test functions.
    void initTestCase()
    {
        registrytest::installEngine<facadetest::FakeCoreEngine>();
        CDevManager::setLogoutPauseMs(0);
        CCommon::instance();
        seedWalls();
        QVERIFY(seedPlanViews());
    }
    void cleanupTestCase()
    {
        TvWallManage::destroyInstance();
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }

    // The expected lines belong to a chooser of 340 x 200: horizontals at k * 200 / rows come
    // first, then verticals at k * 340 / columns. With 3 rows and 4 columns that is 66.67 and
    // 133.33, then 85, 170 and 255. The outer border is not part of the list, so one monitor gives
    // an empty one.
    void chooserDrawsTheWallsGrid_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("3 x 4") << 3 << 4
            << QStringList{"(0.00,66.67)-(340.00,66.67)", "(0.00,133.33)-(340.00,133.33)",
                           "(85.00,0.00)-(85.00,200.00)", "(170.00,0.00)-(170.00,200.00)",
                           "(255.00,0.00)-(255.00,200.00)"};
        QTest::newRow("2 x 3") << 2 << 3
            << QStringList{"(0.00,100.00)-(340.00,100.00)", "(113.33,0.00)-(113.33,200.00)",
                           "(226.67,0.00)-(226.67,200.00)"};
        QTest::newRow("one monitor draws no line") << 1 << 1 << QStringList();
    }
    void chooserDrawsTheWallsGrid()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QStringList, lines);
        TvWallDrawVirtScreenWidget chooser;
        // The size must match the one the expected coordinates were worked out for.
        chooser.setFixedSize(340, 200);
        TvWallInfo wall;
        wall.id = kWallA;
        wall.row = rows;
        wall.col = columns;
        chooser.setWall(wall);
        QStringList drawn;
        for (const QLineF &line : chooser.gridLines())
            drawn << lineText(line);
        QCOMPARE(drawn, lines);
        chooser.clearScreens();
        QVERIFY(chooser.gridLines().isEmpty());
        QVERIFY(chooser.screens().isEmpty());
    }

    // Wall coordinates run from 0 to 8192 and are scaled to 340 x 200, then the tile is inset by 1
    // at the left and top and by 2 at the right and bottom. For the top right quarter, 4096 * 340
    // / 8192 = 170 gives left 171, 8192 gives right 340 - 2 = 338, and the lower edge 4096 gives
    // 100 - 2 = 98.
    void tileRectangles_data()
    {
        QTest::addColumn<QRect>("wall");
        QTest::addColumn<QRect>("tile");
        QTest::newRow("top right quarter")
            << QRect(QPoint(4096, 0), QPoint(8192, 4096)) << QRect(QPoint(171, 1), QPoint(338, 98));
        QTest::newRow("left half")
            << QRect(QPoint(0, 0), QPoint(4096, 8192)) << QRect(QPoint(1, 1), QPoint(168, 198));
    }
    void tileRectangles()
    {
        QFETCH(QRect, wall);
        QFETCH(QRect, tile);
        VirtualScreenInfo screen;
        // The QRect merely carries four edges. Built from two corner points, it returns 8192 from
        // right() unchanged; built from a width and height, right() would be one less than left
        // plus width.
        screen.left = wall.left();
        screen.top = wall.top();
        screen.right = wall.right();
        screen.bottom = wall.bottom();
        QCOMPARE(TvWallDrawVirtScreenWidget::tileRect(screen, 340, 200), tile);
    }

    // A click on a tile chooses its screen on the page; the count goes on that tile only.
    void clickingATileChoosesItsScreen()
    {
        TvWallTaskPlanWidget page;
        page.refreshTvWallInfo();
        page.wallBox()->setCurrentIndex(page.wallBox()->findData(int(kWallA)));
        TvWallDrawVirtScreenWidget *chooser = page.screenChooser();
        QCOMPARE(chooser->screens().size(), 2);
        DrawVirtScreen *first = chooser->screens().at(0);
        DrawVirtScreen *whole = chooser->screens().at(1);
        // The first screen is the top right quarter from the tile data above, which shows that the
        // page lays its tiles out at the same 340 x 200.
        QCOMPARE(first->geometry(), QRect(QPoint(171, 1), QPoint(338, 98)));
        planstest::press(first, QPoint(10, 10));
        planstest::release(first, QPoint(10, 10));
        QCOMPARE(page.screenBox()->currentData().toString(), QStringLiteral("1"));
        QVERIFY(first->isHighlighted());
        QVERIFY(!whole->isHighlighted());
        QVERIFY(page.taskTable()->isEnabled());

        chooser->setScreenTaskCount(QStringLiteral("1"), 7);
        QCOMPARE(first->taskCount(), 7);
        QCOMPARE(whole->taskCount(), 0);
        const QImage image = kittest::grab(first);
        bool red = false;
        // The scan stays inside the count's own rectangle, includes its last row and column, and
        // stops at the first red pixel. The thresholds leave room for smoothed glyph edges, while
        // both tile background colours fail them.
        const QRect text = first->countRect();
        for (int y = text.top(); y <= text.bottom() && !red; ++y)
            for (int x = text.left(); x <= text.right() && !red; ++x)
                red = qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 120;
        QVERIFY2(red, "the count is drawn in red on the chosen tile");
        // A pixel near the corner shows the tile's fill, which differs between the highlighted
        // tile and the plain one.
        QCOMPARE(image.pixelColor(2, 2), QColor("#c7d5e0"));
        QCOMPARE(kittest::grab(whole).pixelColor(2, 2), QColor("#edf1f7"));
    }

    void countIsCentred()
    {
        VirtualScreenInfo screen;
        DrawVirtScreen tile(screen);
        tile.resize(100, 40);
        tile.setTaskCount(12);
        const QRect text = tile.countRect();
        // The tile is 100 wide, so its middle is 50; the tolerance of 1 absorbs the integer
        // halving of the text width.
        QVERIFY(qAbs(text.left() + text.width() / 2 - 50) <= 1);
    }

    void copyDialogStartsFromMondayToTuesday()
    {
        TvWallTaskCopyWidget dialog;
        QCOMPARE(dialog.sourceDayBox()->currentData().toInt(), 1);
        QCOMPARE(dialog.sourceTaskBox()->currentData().toInt(), 1);
        QCOMPARE(dialog.targetDayBox()->currentData().toInt(), 2);
        QCOMPARE(dialog.targetTaskBox()->currentData().toInt(), 1);
        QVERIFY(!itemEnabled(dialog.targetDayBox(), 0));
        for (int i = 1; i < 7; ++i)
            QVERIFY(itemEnabled(dialog.targetDayBox(), i));
        QCOMPARE(dialog.minimumSize(), QSize(363, 207));
    }

    // The target becomes the day after the source, except that Sunday, having no next item, sends
    // it back to Saturday: source 5 gives 6, source 7 gives 6.
    void sourceDayMovesTheTarget_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("expected");
        QTest::newRow("Saturday on Saturday moves to Sunday") << 6 << 6 << 7;
        QTest::newRow("Wednesday on Wednesday moves to Thursday") << 3 << 3 << 4;
        QTest::newRow("Sunday on Sunday moves back to Saturday") << 7 << 7 << 6;
        // The rule moves the target off the source day's next item even when it was not there.
        QTest::newRow("another day still moves after the source") << 2 << 5 << 6;
    }
    void sourceDayMovesTheTarget()
    {
        QFETCH(int, target);
        QFETCH(int, source);
        QFETCH(int, expected);
        TvWallTaskCopyWidget dialog;
        // The target is set before the source because the change of source is what moves it. In
        // the opposite order the target would simply stay where it was put.
        dialog.targetDayBox()->setCurrentIndex(dayIndex(dialog.targetDayBox(), target));
        dialog.sourceDayBox()->setCurrentIndex(dayIndex(dialog.sourceDayBox(), source));
        QCOMPARE(dialog.targetDayBox()->currentData().toInt(), expected);
        // Item i holds day i + 1, so the source's own day is the one disabled item. This also
        // proves that Monday, disabled at the start, is enabled again.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(itemEnabled(dialog.targetDayBox(), i), i + 1 != source);
    }

    // Changing the source task must not run the source-day rule: if it did, the target would jump
    // from Friday to Tuesday. Task items count from 1 in their data, so index 2 is reported as
    // srcplan 3.
    void sourceTaskLeavesTheTargetDay()
    {
        TvWallTaskCopyWidget dialog;
        dialog.targetDayBox()->setCurrentIndex(dayIndex(dialog.targetDayBox(), 5));
        dialog.sourceTaskBox()->setCurrentIndex(2);
        QCOMPARE(dialog.targetDayBox()->currentData().toInt(), 5);
        QVERIFY(!itemEnabled(dialog.targetDayBox(), 0));
        const TvWallTaskCopyWidget::CopyTask copy = dialog.getCopyTask();
        QCOMPARE(copy.srcday, 1);
        QCOMPARE(copy.srcplan, 3);
        QCOMPARE(copy.dstdays, QList<int>{5});
        QCOMPARE(copy.dstplan, QList<int>{1});
    }

    // "save" in the dialog copies Monday's task 1 into Wednesday's task 2 only.
    void copyThroughThePage()
    {
        // The rows are stored before the screen is chosen, since the page fills its table from
        // them at that point.
        storeDays(QStringLiteral("3"),
                  {taskgridtest::taskDay(1, {{kView, "13:15:00", "14:00:00"}})});
        TvWallTaskPlanWidget page;
        page.refreshTvWallInfo();
        chooseScreen(page, QStringLiteral("3"));
        TvWallTaskCopyWidget *dialog = page.copyDialog();
        dialog->targetDayBox()->setCurrentIndex(dayIndex(dialog->targetDayBox(), 3));
        dialog->targetTaskBox()->setCurrentIndex(1);
        // The click on the copy button returns after the dialog has closed, so the dialog's own
        // button has to be queued first. The zero timer fires once the dialog's event loop runs.
        QTimer::singleShot(0, dialog, [dialog] { dialog->saveButton()->click(); });
        page.copyButton()->click();
        const QStringList grid = taskgridtest::gridText(*page.taskTable()->taskModel());
        QCOMPARE(grid.at(0), QStringLiteral("1; 5/Five 13:15:00 14:00:00; 0/ -- --; "
                                            "0/ -- --; 0/ -- --"));
        // In a row's text, field 0 precedes the four tasks, so field 2 is task 2. Field 0 is not
        // the day number: it reads 1 for Monday and for Wednesday.
        QCOMPARE(grid.at(2).section(QStringLiteral("; "), 2, 2),
                 QStringLiteral("5/Five 13:15:00 14:00:00"));
        QCOMPARE(grid.at(2).section(QStringLiteral("; "), 0, 0), QStringLiteral("1"));
        QCOMPARE(grid.at(1), taskgridtest::emptyDay());
        QCOMPARE(page.taskTable()->taskHeader()->countLabel()->valueText(), QStringLiteral("2"));

        // A rejected dialog copies nothing.
        QTimer::singleShot(0, dialog, [dialog] { dialog->cancelButton()->click(); });
        // Sunday is still empty, so a copy that went through by mistake would change the grid.
        // With Wednesday's task 2 as the target it would write the same values again and go
        // unnoticed.
        dialog->targetDayBox()->setCurrentIndex(dayIndex(dialog->targetDayBox(), 7));
        page.copyButton()->click();
        QCOMPARE(taskgridtest::gridText(*page.taskTable()->taskModel()), grid);
        storeDays(QStringLiteral("3"), {});
    }

    void deleteButtonOnTheSelectedRowsFirstCell()
    {
        storeDays(QStringLiteral("3"),
                  {taskgridtest::taskDay(2, {{kView, "13:15:00", "14:00:00"}})});
        TvWallTaskPlanWidget page;
        page.resize(1300, 700);
        page.refreshTvWallInfo();
        chooseScreen(page, QStringLiteral("3"));
        page.show();
        // The page has to be on screen: isVisible() is false for a child of a hidden window, and
        // the cell rectangles below depend on the finished layout.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        TvWallTaskTable *table = page.taskTable();
        table->selectRow(1);
        table->setCurrentIndex(table->model()->index(1, 0));
        const QPoint first = table->visualRect(table->model()->index(1, 0)).center();
        const QPoint other = table->visualRect(table->model()->index(1, 2)).center();
        const QPoint unselected = table->visualRect(table->model()->index(3, 0)).center();
        planstest::move(table->viewport(), first);
        QVERIFY(table->deleteButton()->isVisible());
        // visualRect() is relative to the viewport while the button's geometry is relative to the
        // table, so the cell is shifted by the width and height of the headers before the two are
        // compared.
        const QRect cell = table->visualRect(table->model()->index(1, 0))
            .translated(table->verticalHeader()->width(), table->horizontalHeader()->height());
        QCOMPARE(table->deleteButton()->geometry().top(), cell.top());
        QCOMPARE(table->deleteButton()->geometry().right(), cell.right() - 1);
        planstest::move(table->viewport(), other);
        QVERIFY(!table->deleteButton()->isVisible());
        planstest::move(table->viewport(), unselected);
        QVERIFY(!table->deleteButton()->isVisible());
        // The pointer goes back to the first cell because the two moves before it hid the button.
        planstest::move(table->viewport(), first);
        table->deleteButton()->click();
        QCOMPARE(taskgridtest::gridText(*table->taskModel()).at(1).section(QStringLiteral("; "),
                                                                            1, 1),
                 QStringLiteral("0/ -- --"));
        QCOMPARE(table->getPlanTaskListNum(), 0);
        storeDays(QStringLiteral("3"), {});
    }

    void stopNotAfterStartIsRefused()
    {
        planstest::MessageLog messages;
        TvWallTaskTable table;
        TvWallTaskTableModel *model = table.taskModel();
        // In row 0, column 1 holds the first task's view, column 2 its start and column 3 its
        // stop. The view takes its id under UserRole and its name under EditRole.
        const QModelIndex view = model->index(0, 1);
        model->setData(view, int(kView), Qt::UserRole);
        model->setData(view, QStringLiteral("Five"), Qt::EditRole);
        // The view's commit set default times; lay a range that holds first.
        model->setData(model->index(0, 3), QTime(23, 59), Qt::EditRole);
        // With the stop already at 23:59, a start of 10:00 is a valid range. The messages are then
        // cleared, so the one compared below can come only from the stop of 09:00, which is before
        // that start.
        model->setData(model->index(0, 2), QTime(10, 0), Qt::EditRole);
        messages.lines.clear();
        model->setData(model->index(0, 3), QTime(9, 0), Qt::EditRole);
        QCOMPARE(messages.lines, QStringList{"stop time must greater than start time!|400|"});
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
KIT_TEST_MAIN(TaskPlanTableTest)
#include "tst_taskplantable.moc"
