// The source table under the wall: its rows from a bind-details block, a null block, the
// empty state when the walls change, and its column widths.
#include "WallScreenTest.h"

#include "TvWallSourceBindTable.h"

#include "Widgets/NHeaderView.h"

#include <QHeaderView>

using namespace wallscreentest;

namespace {

// Fills all 16 sources whatever the count says, so a count outside 0 to 16 tests how the table
// bounds its rows. Without that, a missing row could simply mean missing data.
TvWallBindDetails block(int window, int count)
{
    TvWallBindDetails details{};
    details.window = window;
    details.count = count;
    for (int i = 0; i < 16; ++i) {
        TvWallBindSource &source = details.sources[i];
        std::snprintf(source.address, sizeof source.address, "192.168.5.%d", 20 + i);
        source.channel = 3 + i;
        source.dwellTime = 15 + i;
        source.streamType = i % 2;
    }
    return details;
}

// A cell without an item reads "-", while an item with no text reads as an empty string, so a
// comparison can tell the two apart.
QStringList rowOf(const QTableWidget &table, int row)
{
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c)
        cells << (table.item(row, c) ? table.item(row, c)->text() : QStringLiteral("-"));
    return cells;
}

} // namespace

// Each test function builds its own table, so only the CCommon instance is shared between them.
class WallBindTableTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void settings();
    void rows_data();
    void rows();
    void nullBlockReloadsTheHeldOne();
    void wallChangesEmptyIt();
    void columnWidths();
};

// Runs once before the other functions. The fake engine is installed before CCommon is first
// created, and cleanupTestCase destroys that instance at the end.
void WallBindTableTest::initTestCase()
{
    registrytest::installEngine<facadetest::FakeCoreEngine>();
    CCommon::instance();
}

void WallBindTableTest::cleanupTestCase()
{
    CCommon::destroyInstance();
}

void WallBindTableTest::settings()
{
    TvWallSourceBindTable table;
    QVERIFY(qobject_cast<NHeaderView *>(table.horizontalHeader()));
    QStringList headers;
    for (int c = 0; c < table.columnCount(); ++c)
        headers << table.horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{QStringLiteral("Index"), QStringLiteral("Window"),
                                   QStringLiteral("Name"), QStringLiteral("Time(S)"),
                                   QStringLiteral("Stream Type"), QStringLiteral("Operate")}));
    QCOMPARE(table.horizontalHeader()->height(), 25);
    // The table is not shown here, so isVisible() would be false for any header. isHidden() is
    // true only if the header was hidden explicitly.
    QVERIFY(table.verticalHeader()->isHidden());
    QCOMPARE(table.verticalHeader()->defaultSectionSize(), 25);
    QCOMPARE(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!table.showGrid());
    QCOMPARE(table.focusPolicy(), Qt::NoFocus);
    QCOMPARE(table.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(table.horizontalHeader()->stretchLastSection());
    QVERIFY(table.styleSheet().startsWith(QStringLiteral("background-color:#454545;")));
    QCOMPARE(table.rowCount(), 0);
}

void WallBindTableTest::rows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::newRow("count 17: the block's 16") << 17 << 16;
    QTest::newRow("count 3") << 3 << 3;
    QTest::newRow("count 0: empty") << 0 << 0;
    QTest::newRow("negative count: empty") << -5 << 0;
    // The row total has to come from the block's 16 sources, not from the count, or the table
    // would read far past the array.
    QTest::newRow("absurd count") << 1000000 << 16;
}

void WallBindTableTest::rows()
{
    QFETCH(int, count);
    QFETCH(int, rows);
    TvWallSourceBindTable table;
    const TvWallBindDetails details = block(7, count);
    table.setBindData(&details);
    QCOMPARE(table.rowCount(), rows);
    if (rows == 0)
        return;
    // The block's channel 3 is shown as 4, because the table numbers channels from 1. The Operate
    // cell must hold an item with empty text, since a missing one would read "-".
    QCOMPARE(rowOf(table, 0), (QStringList{QStringLiteral("1"), QStringLiteral("7"),
                                           QStringLiteral("192.168.5.20:4"), QStringLiteral("15"),
                                           QStringLiteral("Main"), QString()}));
    if (rows > 1)
        QCOMPARE(rowOf(table, 1).at(4), QStringLiteral("Sub"));
    QTableWidgetItem *item = table.item(0, 2);
    QCOMPARE(item->textAlignment(), int(Qt::AlignCenter));
    QVERIFY(!(item->flags() & Qt::ItemIsEditable));
}

// One row is removed first so that the null call has a visible effect: the table must go from 3
// rows back to 4. The last Index being "4" shows that the rows are numbered afresh from 1.
void WallBindTableTest::nullBlockReloadsTheHeldOne()
{
    TvWallSourceBindTable table;
    const TvWallBindDetails details = block(2, 4);
    table.setBindData(&details);
    table.removeRow(0);
    table.setBindData(nullptr);
    QCOMPARE(table.rowCount(), 4);
    QCOMPARE(table.item(3, 0)->text(), QStringLiteral("4"));
}

void WallBindTableTest::wallChangesEmptyIt()
{
    TvWallSourceBindTable table;
    const TvWallBindDetails details = block(2, 4);
    table.setBindData(&details);
    // The slot runs within the emit, as sender and table share a thread, so the row count can be
    // checked at once without an event loop.
    emit CCommon::instance()->signalTvWallEnable();
    QCOMPARE(table.rowCount(), 0);
    // A null block reloads the held one, so staying at 0 rows shows that the signal cleared the
    // held block as well as the visible rows.
    table.setBindData(nullptr);
    QCOMPARE(table.rowCount(), 0);
}

void WallBindTableTest::columnWidths()
{
    TvWallSourceBindTable table;
    table.resize(700, 122);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QList<int> widths;
    // Stops before the last column, whose stretched width also depends on the scroll bar and
    // frame. The five checked here take 337 of the 700 pixels, which leaves enough for the 226
    // minimum below.
    for (int c = 0; c < 5; ++c)
        widths << table.columnWidth(c);
    QCOMPARE(widths, (QList<int>{56, 56, 113, 56, 56}));
    // The last column is set to 226 and stretched to what is left of the row.
    QVERIFY2(table.columnWidth(5) >= 226, qPrintable(QString::number(table.columnWidth(5))));
}

WALLSCREEN_TEST_MAIN(WallBindTableTest)
#include "tst_wallbindtable.moc"
