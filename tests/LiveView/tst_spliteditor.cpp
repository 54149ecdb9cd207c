// The custom split editor: its template list, join, reset, row and column changes, save and
// apply against a temporary "db_split.db", the plan views a save deletes, and its drawing.

#include "LiveViewTest.h"

#include "CustomSplitDrawWidget.h"
#include "CustomSplitWidget.h"
#include "SplitTemplates.h"

#include "Database/PlanViewDatabase.h"
#include "Database/SqlWndSplitDatabase.h"

#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

using namespace liveviewtest;

namespace {

// Both names are relative, so the stores are files in the working directory. init() deletes them
// there before each test.
const QString kSplitFile = QStringLiteral("db_split.db");
const QString kPlanFile = QStringLiteral("db_viewplan.db");

// Cells, rows and columns as the grid reads them; ids and pids aside.
QString layoutOf(const WndSplit &split)
{
    // The built-in template 4 starts as "2x2 4: 0/0/1/0,0,1,1 1/1/1/1,0,2,1". The second corner is
    // exclusive: a single cell has x2 = x1 + 1.
    QString text = QStringLiteral("%1x%2 %3:").arg(split.row).arg(split.col).arg(split.count);
    for (const WndSplitDetail &c : split.cells)
        text += QStringLiteral(" %1/%2/%3/%4,%5,%6,%7")
                    .arg(c.idx).arg(c.combine).arg(int(c.enable))
                    .arg(c.x1).arg(c.y1).arg(c.x2).arg(c.y2);
    return text;
}

// Returns a copy of the split kept under Qt::UserRole, so changing it does not touch the dialog.
// The row must exist, because item() gives null for one out of range.
WndSplit itemSplit(CustomSplitWidget &dialog, int row)
{
    return dialog.templateList()->item(row)->data(Qt::UserRole).value<WndSplit>();
}

// Assumes equally sized cells. In an area 400 pixels wide with 4 columns, the centre of column 1
// is at (1 + 0.5) * 400 / 4 = 150.
QPointF cellCentre(CustomSplitDrawWidget *area, int rows, int columns, int row, int column)
{
    return QPointF((column + 0.5) * area->width() / columns, (row + 0.5) * area->height() / rows);
}

// cuspid holds the pid of the template that the view depends on. The tests use 0 for a view that
// must survive any template change.
PlanViewDBInfo planView(int planviewId, int cuspid)
{
    PlanViewDBInfo view;
    view.planviewId = planviewId;
    view.name = QStringLiteral("view %1").arg(planviewId);
    view.wndNum = 4;
    view.switchState = 0;
    view.cuspid = cuspid;
    return view;
}

// A QVERIFY that fails here returns from this helper only; the calling test is marked as failed
// but keeps running.
void addPlanViewWithBind(int planviewId, int cuspid)
{
    PlanViewDatabase store;
    QVERIFY(store.openDatabase());
    store.createTables();
    store.addPlanView(planView(planviewId, cuspid));
    ChannelBindDBInfo bind;
    bind.planViewId = planviewId;
    bind.deviceId = kOnline;
    bind.waynum = 1;
    store.addChannelBind(bind);
}

// Opens the file afresh, so the result is what is on disk and not the list cached in CCommon. The
// ids are sorted so that callers can compare against a fixed list whatever order the store
// returns.
QList<int> storedPlanViews()
{
    PlanViewDatabase store;
    store.openDatabase();
    QList<PlanViewDBInfo> views;
    store.getPlanViews(0, views);
    QList<int> ids;
    for (const PlanViewDBInfo &view : views)
        ids.append(view.planviewId);
    std::sort(ids.begin(), ids.end());
    return ids;
}

int storedBinds(int planviewId)
{
    PlanViewDatabase store;
    store.openDatabase();
    QList<ChannelBindDBInfo> binds;
    store.getChannelBinds(planviewId, binds);
    return binds.size();
}

// Joins the four top-left cells of the 16-template (row 5 of the list).
void joinTopLeftOf16(CustomSplitWidget &dialog)
{
    // A new dialog stands on row 0, a single window. The 16-template has to be selected before the
    // drag, or the 4 by 4 arithmetic of cellCentre() would not match the grid on screen.
    dialog.onSlotSelectTempletFunc(dialog.templateList()->model()->index(5, 0));
    CustomSplitDrawWidget *area = dialog.drawArea();
    // The drag from cell (0, 0) to cell (1, 1) covers cells 0, 1, 4 and 5. Joining these four into
    // one leaves 16 - 4 + 1 = 13 windows, the number that the tests below look for.
    leftDragOn(area, cellCentre(area, 4, 4, 0, 0), cellCentre(area, 4, 4, 1, 1));
    dialog.onSlotJoinSplitFunc();
}

// Runs statements on the split file behind the store's back.
void runOnSplitFile(const QStringList &statements)
{
    {
        // The connection has a name of its own, so it does not replace the default connection or
        // one that the stores hold.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
            QStringLiteral("splitEditorRaw"));
        db.setDatabaseName(kSplitFile);
        QVERIFY(db.open());
        for (const QString &sql : statements) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(sql), qPrintable(sql));
        }
    }
    // The inner block has ended the life of db and of the queries. Qt warns that a connection is
    // still in use if it is removed while such a handle exists.
    QSqlDatabase::removeDatabase(QStringLiteral("splitEditorRaw"));
}

} // namespace

// Each test starts from deleted store files, so the tests do not depend on each other's order. The
// engine is installed once and shared by them all.
class SplitEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void emptyStoreListsBuiltInTemplates();
    void joinTopLeftCells();
    void dragOverJoinedBlockTakesWholeBlock();
    void rowOrColumnChangeDiscardsJoins_data();
    void rowOrColumnChangeDiscardsJoins();
    void resetByRowPosition_data();
    void resetByRowPosition();
    void saveAndReload();
    void unchangedSaveKeepsPlanViews();
    void changedTemplateDeletesOnlyItsPlanViews();
    void failingInsertKeepsPreviousTemplates();
    void secondDialogSeesFirstSave();
    void unsavedEditsSurviveReopening();
    void inconsistentStoredSplitGivesBuiltIn();
    void storeFileThatIsNoDatabase();
    void applyEmitsSplitAndCloses();
    void drawingAreaAndThumbnail();
    void splitTravelsByName();

private:
    std::unique_ptr<CustomSplitWidget> makeDialog();
};

void SplitEditorTest::initTestCase()
{
    installEngine();
}

void SplitEditorTest::cleanupTestCase()
{
    SqlWndSplitDatabase::release();
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

void SplitEditorTest::init()
{
    // The store is released before its file goes, so that no instance from an earlier test keeps
    // working on a deleted file. Plan views are loaded last, once the old plan file is gone, so
    // that CCommon does not carry over views from the previous test.
    SqlWndSplitDatabase::release();
    QFile::remove(kSplitFile);
    QFile::remove(kPlanFile);
    CCommon::instance()->LoadPlanViews();
}

// Returns null when the window does not appear in time, which is why callers check the pointer
// first. Waiting for exposure means the layout is done, and the drags need that because they
// compute positions from the drawing area's real size.
std::unique_ptr<CustomSplitWidget> SplitEditorTest::makeDialog()
{
    auto dialog = std::make_unique<CustomSplitWidget>();
    dialog->resize(580, 420);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        return nullptr;
    return dialog;
}

void SplitEditorTest::emptyStoreListsBuiltInTemplates()
{
    auto dialog = makeDialog();
    QVERIFY(dialog);
    QListWidget *list = dialog->templateList();
    QCOMPARE(list->count(), 9);
    // The nth text belongs to the nth entry of templateIds(). For built-in templates the window
    // count equals the pid, so "16" at row 5 is the template with pid 16.
    const QStringList texts = {"1", "4", "6", "8", "9", "16", "25", "36", "64"};
    for (int row = 0; row < 9; ++row) {
        const int pid = splittemplates::templateIds().at(row);
        QCOMPARE(list->item(row)->text(), texts.at(row));
        QCOMPARE(itemSplit(*dialog, row).pid, pid);
        QCOMPARE(layoutOf(itemSplit(*dialog, row)), layoutOf(splittemplates::builtInSplit(pid)));
        QCOMPARE(list->item(row)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    }
    QCOMPARE(dialog->currentRow(), 0);
    QCOMPARE(dialog->rowBox()->value(), 1);
    QCOMPARE(dialog->columnBox()->value(), 1);
    QCOMPARE(dialog->drawArea()->blocks().size(), 1);
    QVERIFY(!dialog->hasUnsavedEdits());
}

void SplitEditorTest::joinTopLeftCells()
{
    auto dialog = makeDialog();
    QVERIFY(dialog);
    // Taken before the join, as the icon has to be redrawn by the join itself and not only by a
    // later save.
    const QImage before = dialog->templateList()->item(5)->icon().pixmap(24, 20).toImage();
    joinTopLeftOf16(*dialog);
    const WndSplit split = itemSplit(*dialog, 5);
    QCOMPARE(dialog->templateList()->item(5)->text(), QStringLiteral("13"));
    QCOMPARE(split.pid, 16);
    QCOMPARE(split.count, 13);
    // In a grid four columns wide a cell's index is row * 4 + column, so the joined block is 0, 1,
    // 4 and 5. They all take 0, the top-left cell, as their combine value, and only that cell
    // stays enabled.
    for (int idx : {0, 1, 4, 5}) {
        QCOMPARE(split.cells.at(idx).combine, 0);
        QCOMPARE(split.cells.at(idx).enable, idx == 0);
        // Cells keep their own rectangles; the window is their union.
        QCOMPARE(split.cells.at(idx).x1, idx % 4);
        QCOMPARE(split.cells.at(idx).y1, idx / 4);
    }
    // Cells outside the block must still be windows of their own, with combine equal to their own
    // index.
    for (int idx : {2, 3, 6, 15})
        QCOMPARE(split.cells.at(idx).combine, idx);
    QVERIFY(splittemplates::isConsistent(split));
    QVERIFY(!dialog->drawArea()->selectionShown());
    QVERIFY(dialog->hasUnsavedEdits());
    const QImage after = dialog->templateList()->item(5)->icon().pixmap(24, 20).toImage();
    QVERIFY(before != after);
    // QImage's comparison also takes the pixel format into account, and the icon may come back in
    // another format than the thumbnail. Converting both leaves only the pixels to compare.
    QCOMPARE(after.convertToFormat(QImage::Format_RGB32),
        CustomSplitWidget::thumbnail(split).toImage().convertToFormat(QImage::Format_RGB32));
}

void SplitEditorTest::dragOverJoinedBlockTakesWholeBlock()
{
    auto dialog = makeDialog();
    QVERIFY(dialog);
    joinTopLeftOf16(*dialog);
    CustomSplitDrawWidget *area = dialog->drawArea();
    // From cell (1, 1), inside the joined block, to cell (1, 2) just right of it.
    leftDragOn(area, cellCentre(area, 4, 4, 1, 1), cellCentre(area, 4, 4, 1, 2));
    QVERIFY(area->selectionShown());
    const double cw = double(area->width()) / 4;
    const double ch = double(area->height()) / 4;
    const QRectF selection = area->selection();
    QCOMPARE(selection.left(), 0.0);
    QCOMPARE(selection.top(), 0.0);
    QCOMPARE(selection.width(), 3 * cw);
    QCOMPARE(selection.height(), 2 * ch);
    dialog->onSlotJoinSplitFunc();
    // The selection held three windows: the joined block and the single cells 2 and 6. Merging
    // them turns 13 windows into 13 - 3 + 1 = 11.
    QCOMPARE(dialog->templateList()->item(5)->text(), QStringLiteral("11"));
}

void SplitEditorTest::rowOrColumnChangeDiscardsJoins_data()
{
    QTest::addColumn<bool>("rowBox");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    // The rows and columns fields give the whole expected grid. The dimension that is not edited
    // stays at the 4 of the 16-template.
    QTest::newRow("rows 3") << true << 3 << 3 << 4;
    QTest::newRow("columns 8") << false << 8 << 4 << 8;
    QTest::newRow("rows 1") << true << 1 << 1 << 4;
}

void SplitEditorTest::rowOrColumnChangeDiscardsJoins()
{
    QFETCH(bool, rowBox);
    QFETCH(int, value);
    QFETCH(int, rows);
    QFETCH(int, columns);
    auto dialog = makeDialog();
    QVERIFY(dialog);
    joinTopLeftOf16(*dialog);
    (rowBox ? dialog->rowBox() : dialog->columnBox())->setValue(value);
    const WndSplit split = itemSplit(*dialog, 5);
    // The pid names the template being edited, not its size. With 3 rows the split has 3 * 4 = 12
    // windows and the item shows "12", yet the pid remains 16.
    QCOMPARE(split.pid, 16);
    QCOMPARE(split.row, rows);
    QCOMPARE(split.col, columns);
    QCOMPARE(split.count, rows * columns);
    QCOMPARE(dialog->templateList()->item(5)->text(), QString::number(rows * columns));
    // No trace of the earlier join may remain: every cell is enabled again and stands for itself.
    for (const WndSplitDetail &cell : split.cells) {
        QCOMPARE(cell.combine, cell.idx);
        QVERIFY(cell.enable);
    }
    QVERIFY(splittemplates::isConsistent(split));
    // The boxes keep rows and columns to 1..8.
    dialog->rowBox()->setValue(9);
    QCOMPARE(dialog->rowBox()->value(), 8);
}

void SplitEditorTest::resetByRowPosition_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < 9; ++row)
        QTest::newRow(qPrintable(QString::number(row))) << row;
}

void SplitEditorTest::resetByRowPosition()
{
    QFETCH(int, row);
    auto dialog = makeDialog();
    QVERIFY(dialog);
    dialog->onSlotSelectTempletFunc(dialog->templateList()->model()->index(row, 0));
    // No built-in template has 7 columns, so the value really changes here. That matters because a
    // spin box emits nothing when it is set to the value it already has.
    dialog->columnBox()->setValue(dialog->columnBox()->value() == 7 ? 6 : 7);
    const int pid = splittemplates::templateIds().at(row);
    // Makes sure that there is something to undo; without this check a reset that does nothing
    // could pass.
    QVERIFY(layoutOf(itemSplit(*dialog, row)) != layoutOf(splittemplates::builtInSplit(pid)));
    dialog->onSlotResetSplitFunc();
    QCOMPARE(layoutOf(itemSplit(*dialog, row)), layoutOf(splittemplates::builtInSplit(pid)));
    QCOMPARE(dialog->templateList()->item(row)->text(), QString::number(pid));
    QCOMPARE(dialog->rowBox()->value(), splittemplates::builtInSplit(pid).row);
    // Template 6 is the built-in one with several joined blocks: one of 4 by 4 cells and five of 2
    // by 2 fill its 36 cells. The distinct combine values are the blocks' top-left cells, for
    // example 2 * 6 + 4 = 16 for the block at row 2, column 4.
    if (pid == 6) {
        QList<int> firsts;
        for (const WndSplitDetail &cell : itemSplit(*dialog, row).cells) {
            if (!firsts.contains(cell.combine))
                firsts.append(cell.combine);
        }
        std::sort(firsts.begin(), firsts.end());
        QCOMPARE(firsts, QList<int>({0, 4, 16, 24, 26, 28}));
    }
}

void SplitEditorTest::saveAndReload()
{
    {
        // This dialog is destroyed at the end of the block, so whatever the next one shows has
        // come from the store.
        auto dialog = makeDialog();
        QVERIFY(dialog);
        joinTopLeftOf16(*dialog);
        dialog->onSlotSelectTempletFunc(dialog->templateList()->model()->index(1, 0));
        // Template 4 is a 2 by 2 grid. A third row makes it 3 * 2 = 6 windows, still saved under
        // pid 4.
        dialog->rowBox()->setValue(3);
        dialog->onSlotSaveSplitFunc();
        QVERIFY(!dialog->hasUnsavedEdits());
    }
    QVERIFY(QFile::exists(kSplitFile));
    auto reloaded = makeDialog();
    QVERIFY(reloaded);
    QCOMPARE(reloaded->templateList()->item(5)->text(), QStringLiteral("13"));
    QCOMPARE(reloaded->templateList()->item(1)->text(), QStringLiteral("6"));
    const WndSplit joined = itemSplit(*reloaded, 5);
    QCOMPARE(joined.pid, 16);
    QCOMPARE(joined.cells.at(5).combine, 0);
    QVERIFY(!joined.cells.at(5).enable);
    const WndSplit grid = itemSplit(*reloaded, 1);
    QCOMPARE(grid.pid, 4);
    QCOMPARE(grid.row, 3);
    QCOMPARE(grid.col, 2);
    // These are the rows that were not edited. Saving the two changed templates must leave the
    // others in their built-in form.
    for (int row : {0, 2, 3, 4, 6, 7, 8}) {
        const int pid = splittemplates::templateIds().at(row);
        QCOMPARE(layoutOf(itemSplit(*reloaded, row)), layoutOf(splittemplates::builtInSplit(pid)));
    }
    // Exactly one split per template in the store.
    WndSplit all;
    // getWndSplits() hands back an array through the pointer and its length through count. The
    // caller owns that array and has to return both to freeWndSplits().
    WndSplit *rows = nullptr;
    int count = 0;
    QCOMPARE(SqlWndSplitDatabase::instance()->getWndSplits(all, &rows, &count), 9);
    SqlWndSplitDatabase::freeWndSplits(rows, count);
    SqlWndSplitDatabase::release();
}

// The split store is empty when this dialog opens. Saving must therefore treat a template that was
// never stored as equal to its built-in form, or the first save would delete view 1 although
// nothing was edited.
void SplitEditorTest::unchangedSaveKeepsPlanViews()
{
    addPlanViewWithBind(1, 16);
    addPlanViewWithBind(2, 0);
    auto dialog = makeDialog();
    QVERIFY(dialog);
    QSignalSpy deleted(CCommon::instance(), &CCommon::delPlanViewSignal);
    dialog->onSlotSaveSplitFunc();
    dialog->onSlotApplySplitFunc();
    QCOMPARE(storedPlanViews(), QList<int>({1, 2}));
    QCOMPARE(storedBinds(1), 1);
    QCOMPARE(deleted.count(), 0);
}

void SplitEditorTest::changedTemplateDeletesOnlyItsPlanViews()
{
    // Views 1 and 4 depend on the template about to be changed, view 2 on another template and
    // view 3 on none.
    addPlanViewWithBind(1, 16);
    addPlanViewWithBind(2, 9);
    addPlanViewWithBind(3, 0);
    addPlanViewWithBind(4, 16);
    auto dialog = makeDialog();
    QVERIFY(dialog);
    QSignalSpy deleted(CCommon::instance(), &CCommon::delPlanViewSignal);
    joinTopLeftOf16(*dialog);
    dialog->onSlotSaveSplitFunc();
    QCOMPARE(storedPlanViews(), QList<int>({2, 3}));
    QCOMPARE(storedBinds(1), 0);
    QCOMPARE(storedBinds(4), 0);
    QCOMPARE(storedBinds(2), 1);
    QCOMPARE(deleted.count(), 2);
    // The signal's first argument is the id of the deleted view. The test fixes the order too:
    // view 1 is announced before view 4.
    QCOMPARE(deleted.at(0).at(0).toInt(), 1);
    QCOMPARE(deleted.at(1).at(0).toInt(), 4);
    // CCommon's cached list must shrink along with the file, or it would still offer views that no
    // longer exist.
    QList<PlanViewDBInfo> cached;
    CCommon::instance()->GetPlanViews(cached);
    QCOMPARE(cached.size(), 2);
    // Saved again unchanged: the 16-template now matches the store.
    deleted.clear();
    // The joined 16-template still differs from its built-in form but equals what was stored by
    // the last save. View 5 survives only if a save compares with the stored split.
    addPlanViewWithBind(5, 16);
    dialog->onSlotSaveSplitFunc();
    QCOMPARE(storedPlanViews(), QList<int>({2, 3, 5}));
    QCOMPARE(deleted.count(), 0);
}

void SplitEditorTest::failingInsertKeepsPreviousTemplates()
{
    {
        auto dialog = makeDialog();
        QVERIFY(dialog);
        // This first save creates the tables, which have to exist before the trigger can be
        // attached to one of them.
        dialog->onSlotSaveSplitFunc();
    }
    // Released so that the raw connection has the file to itself while it changes the schema. The
    // next dialog then opens the store again with the trigger in place.
    SqlWndSplitDatabase::release();
    // The trigger refuses the cells of template 64 only, while the edit is on template 16. The
    // save has to be all or nothing: a refusal for one template must also undo what was written
    // for the others.
    runOnSplitFile({QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON table_wndsplitdetail "
                                   "WHEN NEW.pid = 64 BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    addPlanViewWithBind(1, 16);
    auto dialog = makeDialog();
    QVERIFY(dialog);
    QSignalSpy deleted(CCommon::instance(), &CCommon::delPlanViewSignal);
    joinTopLeftOf16(*dialog);
    // Must be announced before the save that causes it. The test also fails if the expected
    // warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not saved"));
    dialog->onSlotSaveSplitFunc();
    // After a failed save the edits still count as unsaved. The plan views stay as well, since the
    // stored 16-template has not changed.
    QVERIFY(dialog->hasUnsavedEdits());
    QCOMPARE(storedPlanViews(), QList<int>({1}));
    QCOMPARE(deleted.count(), 0);
    const WndSplit stored = CustomSplitWidget::storedTemplate(16);
    SqlWndSplitDatabase::release();
    QCOMPARE(layoutOf(stored), layoutOf(splittemplates::builtInSplit(16)));
    // A built-in fallback would have passed the layout check too, so the id is checked to show
    // that a stored row was read.
    QVERIFY(stored.id > 0);
}

void SplitEditorTest::secondDialogSeesFirstSave()
{
    auto first = makeDialog();
    auto second = makeDialog();
    QVERIFY(first && second);
    // The second dialog is hidden during the save because it reads the store again when it is
    // shown. Until then it goes on showing "16".
    second->hide();
    joinTopLeftOf16(*first);
    first->onSlotSaveSplitFunc();
    QCOMPARE(second->templateList()->item(5)->text(), QStringLiteral("16"));
    second->show();
    QCOMPARE(second->templateList()->item(5)->text(), QStringLiteral("13"));
    QCOMPARE(layoutOf(itemSplit(*second, 5)), layoutOf(itemSplit(*first, 5)));
}

// The counterpart of the test above: showing a dialog reloads the templates, but not over edits
// that have yet to be saved. The selected row is kept too.
void SplitEditorTest::unsavedEditsSurviveReopening()
{
    auto dialog = makeDialog();
    QVERIFY(dialog);
    joinTopLeftOf16(*dialog);
    // Closing must only hide the dialog. The unique_ptr still owns it, and the test goes on using
    // it.
    dialog->close();
    dialog->show();
    QCOMPARE(dialog->templateList()->item(5)->text(), QStringLiteral("13"));
    QCOMPARE(dialog->currentRow(), 5);
}

void SplitEditorTest::inconsistentStoredSplitGivesBuiltIn()
{
    SqlWndSplitDatabase *store = SqlWndSplitDatabase::instance();
    WndSplit broken = splittemplates::builtInSplit(9);
    // Each of the nine cells is a window of its own, so a count of 5 contradicts the cells.
    broken.count = 5; // nine distinct windows
    store->addWndSplitDetail(broken);
    WndSplit overlapping = splittemplates::builtInSplit(4);
    overlapping.cells[1].x1 = 0; // covers cell 0 as well
    store->addWndSplitDetail(overlapping);
    store->addWndSplit({broken, overlapping});
    SqlWndSplitDatabase::release();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("custom split 4 .*built-in"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("custom split 9 .*built-in"));
    // The dialog is never shown here, so reading the store and warning about both splits must
    // happen in the constructor. The expected messages are registered before it for that reason.
    CustomSplitWidget dialog;
    QCOMPARE(layoutOf(itemSplit(dialog, 4)), layoutOf(splittemplates::builtInSplit(9)));
    QCOMPARE(layoutOf(itemSplit(dialog, 1)), layoutOf(splittemplates::builtInSplit(4)));
}

void SplitEditorTest::storeFileThatIsNoDatabase()
{
    {
        QFile out(kSplitFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The file must have contents, since SQLite takes an empty file for a new database. These
        // 6000 bytes of text lack the header that SQLite looks for.
        out.write(QByteArray("not an SQLite file, just text\n").repeated(200));
    }
    // The lambda closes the file again before the dialog tries to open it as a database.
    const QByteArray before = [] {
        QFile in(kSplitFile);
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }();
    CustomSplitWidget dialog;
    QCOMPARE(dialog.templateList()->count(), 9);
    QCOMPARE(layoutOf(itemSplit(dialog, 5)), layoutOf(splittemplates::builtInSplit(16)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not saved"));
    dialog.onSlotSaveSplitFunc();
    QFile in(kSplitFile);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // The failed save must leave the file byte for byte as it was, neither cut short nor created
    // anew.
    QCOMPARE(in.readAll(), before);
}

void SplitEditorTest::applyEmitsSplitAndCloses()
{
    auto dialog = makeDialog();
    QVERIFY(dialog);
    QSignalSpy applied(dialog.get(), &CustomSplitWidget::signalApplyWndSplit);
    joinTopLeftOf16(*dialog);
    dialog->onSlotApplySplitFunc();
    QCOMPARE(applied.count(), 1);
    const WndSplit split = applied.at(0).at(0).value<WndSplit>();
    QCOMPARE(split.pid, 16);
    QCOMPARE(split.count, 13);
    QVERIFY(!dialog->isVisible());
    // No save was called, so this shows that applying also writes the split to the store.
    QCOMPARE(layoutOf(CustomSplitWidget::storedTemplate(16)), layoutOf(split));
    SqlWndSplitDatabase::release();
}

void SplitEditorTest::drawingAreaAndThumbnail()
{
    auto dialog = makeDialog();
    QVERIFY(dialog);
    joinTopLeftOf16(*dialog);
    CustomSplitDrawWidget *area = dialog->drawArea();
    const QImage image = area->grab().toImage();
    const QColor back(QStringLiteral("#383e4a"));
    const QColor outline(QStringLiteral("#a4c746"));
    const int cw = area->width() / 4;
    const int ch = area->height() / 4;
    QCOMPARE(image.pixelColor(cw / 2, ch / 2), back);
    // The joined block's right edge crosses the middle of the second row.
    bool outlined = false;
    // cw is rounded down, so the edge may lie beside 2 * cw. With a width of 403, cw is 100 and
    // the computed edge 200, while the real one is at 201.5; two pixels either way cover that.
    for (int x = 2 * cw - 2; x <= 2 * cw + 2; ++x)
        outlined = outlined || image.pixelColor(x, ch + ch / 2) == outline;
    QVERIFY(outlined);
    const QImage icon = CustomSplitWidget::thumbnail(itemSplit(*dialog, 5)).toImage();
    QCOMPARE(icon.size(), QSize(24, 20));
    // In a 24 by 20 icon each of the 4 by 4 cells takes 6 by 5 pixels. Point (3, 3) is inside cell
    // 0, x = 6 is the border between columns 0 and 1 that the join removed, and x = 18 is the
    // border before column 3.
    QCOMPARE(icon.pixelColor(3, 3), QColor(Qt::darkGray));
    QCOMPARE(icon.pixelColor(0, 0), QColor(Qt::yellow));
    QCOMPARE(icon.pixelColor(6, 4), QColor(Qt::darkGray)); // no line inside the joined block
    QCOMPARE(icon.pixelColor(18, 0), QColor(Qt::yellow));
}

void SplitEditorTest::splitTravelsByName()
{
    CustomSplitWidget dialog;
    // The name lookup has to come before qMetaTypeId(), which would register the type itself and
    // hide a missing registration. The dialog is constructed first so that its own registration is
    // what the lookup finds.
    const int id = QMetaType::type("WndSplit");
    QCOMPARE(id, qMetaTypeId<WndSplit>());
    const WndSplit split = splittemplates::builtInSplit(8);
    const QVariant value = QVariant::fromValue(split);
    QCOMPARE(layoutOf(value.value<WndSplit>()), layoutOf(split));
}

LIVEVIEW_TEST_MAIN(SplitEditorTest)
#include "tst_spliteditor.moc"
