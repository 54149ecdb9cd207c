// The nine built-in custom-split templates, cell by cell, and the test of a consistent split.

#include "SplitTemplates.h"

#include <QtTest>

namespace {

// A joined rectangle measured in cells. first is the index of its top-left cell, top * side +
// left, and is the combine value expected in all its cells.
struct Block
{
    int top, left, rows, columns, first;
};

} // namespace

class SplitEditorTemplatesTest : public QObject
{
    Q_OBJECT

private slots:
    void builtInTemplates_data();
    void builtInTemplates();
    void consistency_data();
    void consistency();
};

void SplitEditorTemplatesTest::builtInTemplates_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("windows");
    // Block is not declared as a metatype, so it cannot be a test column itself. Each block
    // travels as a list of five numbers in the order of the struct's fields.
    QTest::addColumn<QList<QVariant>>("joined"); // top, left, rows, columns, first cell
    auto blocks = [](std::initializer_list<Block> list) {
        QList<QVariant> out;
        for (const Block &b : list)
            out << QVariant(QList<QVariant>{b.top, b.left, b.rows, b.columns, b.first});
        return out;
    };
    QTest::newRow("1") << 1 << 1 << 1 << QList<QVariant>();
    QTest::newRow("4") << 4 << 2 << 4 << QList<QVariant>();
    // One block of 4 by 4 and five of 2 by 2 cover all 16 + 20 = 36 cells of the 6 by 6 grid.
    QTest::newRow("6") << 6 << 6 << 6
                       << blocks({{0, 0, 4, 4, 0}, {0, 4, 2, 2, 4}, {2, 4, 2, 2, 16},
                                  {4, 0, 2, 2, 24}, {4, 2, 2, 2, 26}, {4, 4, 2, 2, 28}});
    // The 3 by 3 block leaves 16 - 9 = 7 single cells, which makes 8 windows.
    QTest::newRow("8") << 8 << 4 << 8 << blocks({{0, 0, 3, 3, 0}});
    QTest::newRow("9") << 9 << 3 << 9 << QList<QVariant>();
    QTest::newRow("16") << 16 << 4 << 16 << QList<QVariant>();
    QTest::newRow("25") << 25 << 5 << 25 << QList<QVariant>();
    QTest::newRow("36") << 36 << 6 << 36 << QList<QVariant>();
    QTest::newRow("64") << 64 << 8 << 64 << QList<QVariant>();
}

void SplitEditorTemplatesTest::builtInTemplates()
{
    QFETCH(int, pid);
    QFETCH(int, side);
    QFETCH(int, windows);
    QFETCH(QList<QVariant>, joined);
    const WndSplit split = splittemplates::builtInSplit(pid);
    QCOMPARE(split.pid, pid);
    QCOMPARE(split.row, side);
    QCOMPARE(split.col, side);
    QCOMPARE(split.count, windows);
    QCOMPARE(split.cells.size(), side * side);
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            // Starts with the values for a single cell; a block that contains the cell then
            // replaces them.
            int top = row, left = column, rows = 1, columns = 1, first = row * side + column;
            for (const QVariant &entry : joined) {
                const QList<QVariant> b = entry.toList();
                if (row >= b[0].toInt() && row < b[0].toInt() + b[2].toInt()
                    && column >= b[1].toInt() && column < b[1].toInt() + b[3].toInt()) {
                    top = b[0].toInt();
                    left = b[1].toInt();
                    rows = b[2].toInt();
                    columns = b[3].toInt();
                    first = b[4].toInt();
                }
            }
            const WndSplitDetail &cell = split.cells.at(row * side + column);
            QCOMPARE(cell.idx, row * side + column);
            QCOMPARE(cell.pid, pid);
            // Joined cells of a built-in template all stay enabled and all carry the whole block's
            // rectangle. In template 8, cell 5 has combine 0 and spans (0, 0) to (3, 3). A join
            // made in the editor looks different, with only the first cell enabled and each cell
            // keeping its own rectangle, so code that reads splits has to accept both forms.
            QCOMPARE(cell.enable, true);
            QCOMPARE(cell.combine, first);
            QCOMPARE(QRect(QPoint(cell.x1, cell.y1), QPoint(cell.x2, cell.y2)),
                     QRect(QPoint(left, top), QPoint(left + columns, top + rows)));
        }
    }
    QVERIFY(splittemplates::isConsistent(split));
}

void SplitEditorTemplatesTest::consistency_data()
{
    QTest::addColumn<QString>("fault");
    // The empty fault leaves the split as it is, and this is the one row expected to be
    // consistent.
    QTest::newRow("template") << "";
    QTest::newRow("no rows") << "rows0";
    QTest::newRow("nine columns") << "cols9";
    QTest::newRow("count above its windows") << "count";
    QTest::newRow("a cell missing") << "missing";
    QTest::newRow("two windows overlap") << "overlap";
    QTest::newRow("a cell outside the grid") << "outside";
    QTest::newRow("a cell twice") << "twice";
    QTest::newRow("count above 64") << "count65";
}

void SplitEditorTemplatesTest::consistency()
{
    QFETCH(QString, fault);
    WndSplit split = splittemplates::builtInSplit(9);
    // Each fault breaks one rule of a good 3 by 3 split. For instance, x1 = 0 stretches cell 1
    // over cell 0, x2 = 4 takes cell 8 past the third column, and idx = 7 gives two cells number 7
    // and none number 8.
    if (fault == QLatin1String("rows0"))
        split.row = 0;
    else if (fault == QLatin1String("cols9"))
        split.col = 9;
    else if (fault == QLatin1String("count"))
        split.count = 10;
    else if (fault == QLatin1String("missing"))
        split.cells.removeLast();
    else if (fault == QLatin1String("overlap"))
        split.cells[1].x1 = 0;
    else if (fault == QLatin1String("outside"))
        split.cells[8].x2 = 4;
    else if (fault == QLatin1String("twice"))
        split.cells[8].idx = 7;
    else if (fault == QLatin1String("count65"))
        split.count = 65;
    // A fault name that matches no branch would leave the split intact, and the comparison would
    // then fail, so a misspelt row cannot pass unnoticed.
    QCOMPARE(splittemplates::isConsistent(split), fault.isEmpty());
}

// Runs without a GUI application, so the template functions must not need a window or a pixmap.
QTEST_GUILESS_MAIN(SplitEditorTemplatesTest)
#include "tst_splittemplates.moc"
