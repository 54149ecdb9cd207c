// The spreadsheet writer read back through the tests' workbook reader, the save-file
// question's seam, and the alarm table's "Export Page" and "Export All".

#include "XlsxTestReader.h"

#include "Export/XlsxSheetWriter.h"
#include "Widgets/SaveFileAsker.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class EventTableExportTest : public QObject
{
    Q_OBJECT

private slots:
    void writerRoundTrip();
    void writerTexts_data();
    void writerTexts();
    void writerStreamsRowsInOrder();
    void writerFailures_data();
    void writerFailures();
    void askerSeam();
    void askerSuffix_data();
    void askerSuffix();

private:
    QTemporaryDir m_dir;
};

void EventTableExportTest::writerRoundTrip()
{
    const QString path = m_dir.filePath(QStringLiteral("round.xlsx"));
    {
        XlsxSheetWriter writer(path);
        QVERIFY(writer.setColumnWidth(2, 20));
        QVERIFY(writer.setColumnWidth(5, 20));
        QVERIFY(writer.setRowHeight(1, 20));
        QVERIFY(writer.write(1, 1, QStringLiteral("Order")));
        QVERIFY(writer.write(2, 1, 1.0));
        QVERIFY(writer.setRowHeight(2, 16));
        QVERIFY(writer.write(2, 7, QStringLiteral("seen")));
        QVERIFY(!QFile::exists(path)); // nothing reaches the disk before save
        QVERIFY(writer.save());
    }
    XlsxTestReader sheet(path);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.sheetName(), QStringLiteral("Sheet1"));
    QVERIFY(sheet.parts().contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    QCOMPARE(sheet.text(1, 1), QStringLiteral("Order"));
    QVERIFY(sheet.isNumber(2, 1));
    QCOMPARE(sheet.number(2, 1), 1.0);
    QCOMPARE(sheet.text(2, 7), QStringLiteral("seen"));
    QCOMPARE(sheet.columnWidth(2), 20.0);
    QCOMPARE(sheet.columnWidth(5), 20.0);
    QCOMPARE(sheet.columnWidth(3), -1.0);
    QCOMPARE(sheet.rowHeight(1), 20.0);
    QCOMPARE(sheet.rowHeight(2), 16.0);
    QCOMPARE(sheet.lastRow(), 2);
}

void EventTableExportTest::writerTexts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    const QString control = QString::fromUtf8("bell\x07 tab\t line\nend\x01");
    const QString astral = QString::fromUtf8("camera \xF0\x9F\x93\xB7 \xE5\x8D\x97\xE9\x97\xA8");
    const QString underscore = QStringLiteral("literal _x0041_ stays");
    QTest::newRow("control characters, shared") << int(XlsxSheetWriter::AnyOrder) << control;
    QTest::newRow("control characters, inline") << int(XlsxSheetWriter::RowsInOrder) << control;
    QTest::newRow("outside the BMP, shared") << int(XlsxSheetWriter::AnyOrder) << astral;
    QTest::newRow("outside the BMP, inline") << int(XlsxSheetWriter::RowsInOrder) << astral;
    QTest::newRow("escape look-alike") << int(XlsxSheetWriter::AnyOrder) << underscore;
}

void EventTableExportTest::writerTexts()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    const QString path = m_dir.filePath(QStringLiteral("texts.xlsx"));
    QFile::remove(path);
    XlsxSheetWriter writer(path, XlsxSheetWriter::Mode(mode));
    QVERIFY(writer.write(1, 1, text));
    QVERIFY(writer.save());
    XlsxTestReader sheet(path);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.cell(1, 1).inlineString, mode == XlsxSheetWriter::RowsInOrder);
    QCOMPARE(sheet.text(1, 1), text);
}

void EventTableExportTest::writerStreamsRowsInOrder()
{
    const QString path = m_dir.filePath(QStringLiteral("stream.xlsx"));
    XlsxSheetWriter writer(path, XlsxSheetWriter::RowsInOrder);
    writer.setColumnWidth(2, 20);
    for (int row = 1; row <= 300; ++row) {
        QVERIFY(writer.setRowHeight(row, 20));
        QVERIFY(writer.write(row, 1, double(row)));
        QVERIFY(writer.write(row, 2, QStringLiteral("row %1").arg(row)));
    }
    QVERIFY(writer.save());
    XlsxTestReader sheet(path);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.lastRow(), 300);
    QCOMPARE(sheet.number(300, 1), 300.0);
    QCOMPARE(sheet.text(17, 2), QStringLiteral("row 17"));
    QCOMPARE(sheet.rowHeight(300), 20.0);
    QCOMPARE(sheet.columnWidth(2), 20.0);
}

void EventTableExportTest::writerFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("length");
    QTest::newRow("unwritable folder") << "missing/dir/out.xlsx" << 1 << 1 << 4;
    QTest::newRow("row 0") << "row0.xlsx" << 0 << 1 << 4;
    QTest::newRow("column 0") << "col0.xlsx" << 1 << 0 << 4;
    QTest::newRow("past the last row") << "rows.xlsx" << XlsxSheetWriter::maxRows + 1 << 1 << 4;
    QTest::newRow("text longer than a cell holds") << "long.xlsx" << 1 << 1 << 40000;
}

// A failed write or an unwritable file leaves no file and says so.
void EventTableExportTest::writerFailures()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, length);
    const QString path = m_dir.filePath(name);
    XlsxSheetWriter writer(path);
    QVERIFY(writer.write(1, 2, QStringLiteral("kept")));
    writer.write(row, column, QString(length, QLatin1Char('x')));
    QVERIFY(!writer.save());
    QVERIFY(!QFile::exists(path));
    QVERIFY(!writer.save());
}

void EventTableExportTest::askerSeam()
{
    QStringList asked;
    SaveFileAsker::setTestHook([&](const QString &caption, const QString &proposed,
                                   const QString &filter) {
        asked << caption << proposed << filter;
        return QStringLiteral("out/list");
    });
    lumora::ScopedManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toSecsSinceEpoch());
    QCOMPARE(SaveFileAsker::ask(nullptr, QStringLiteral("Save File"),
                                SaveFileAsker::timeStampedName(),
                                QStringLiteral("Save Excel Files (*.xlsx)")),
             QStringLiteral("out/list"));
    QCOMPARE(asked, (QStringList{"Save File", "./20260304050607", "Save Excel Files (*.xlsx)"}));
    SaveFileAsker::setTestHook(nullptr);
}

void EventTableExportTest::askerSuffix_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("path");
    QTest::newRow("no extension") << "out/list" << "out/list.xlsx";
    QTest::newRow("already .xlsx") << "out/list.xlsx" << "out/list.xlsx";
    QTest::newRow("upper case kept") << "out/list.XLSX" << "out/list.XLSX";
    QTest::newRow("another extension") << "out/list.csv" << "out/list.csv.xlsx";
}

void EventTableExportTest::askerSuffix()
{
    QFETCH(QString, answer);
    QFETCH(QString, path);
    QCOMPARE(SaveFileAsker::withSuffix(answer, QStringLiteral(".xlsx")), path);
}

QTEST_MAIN(EventTableExportTest)
#include "tst_eventtable_export.moc"
