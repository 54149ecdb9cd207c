// The compare page's cells: the server strip, the method cell and the library cell.

#include "Compare/CheckBoxItemWidget.h"
#include "Compare/LinkedLibraryButton.h"
#include "Compare/SourceInTypeButton.h"
#include "Compare/TabMenuPushButton.h"
#include "Compare/TabMenuWidget.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

namespace {

// Zeroes the whole record before filling it. strncpy copies at most one byte less than the field,
// so the last byte stays 0 and a long id or name is cut but still terminated.
FaceServer_Groups library(const char *id, const char *name, int threshold = 80)
{
    FaceServer_Groups g;
    std::memset(&g, 0, sizeof g);
    std::strncpy(g.group_id, id, sizeof g.group_id - 1);
    std::strncpy(g.group_name, name, sizeof g.group_name - 1);
    g.threshold = threshold;
    return g;
}

// Collects the first argument of each emission in order, so one comparison checks the values,
// their order and their number.
QList<int> ints(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toInt();
    return out;
}

} // namespace

// Drives the cells without showing them: a case builds its widget on the stack, connects its spies
// before acting, then clicks or calls setters. QSignalSpy records in the emitting call, so results
// are checked straight after a click with no event loop.
class CompareCellsTest : public QObject
{
    Q_OBJECT

private slots:
    void strip_data();
    void strip();
    void stripStyles_data();
    void stripStyles();
    void methodCell();
    void libraryCell();
    void libraryClickOfUnknownId();
    void libraryNamesReadWithinTheirField();
    void checkBoxCell();
};

void CompareCellsTest::strip_data()
{
    // Steps: "a" adds a button, "cN" clicks button N, "sN" sets index N, "x" clears.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("clicked");
    QTest::addColumn<QList<int>>("changed");
    QTest::newRow("first added is current") << "a a a" << 0 << 3 << QList<int>{} << QList<int>{};
    QTest::newRow("click another") << "a a a c1" << 1 << 3 << QList<int>{1} << QList<int>{1};
    // A click on the current button is still reported as a click, but not as a change.
    QTest::newRow("click the current one")
        << "a a c0" << 0 << 2 << QList<int>{0} << QList<int>{};
    QTest::newRow("set index without signal") << "a a a s2" << 2 << 3 << QList<int>{}
                                              << QList<int>{};
    // With two buttons, s1 makes index 1 current and s7 is out of range, so 1 stays and nothing is
    // emitted.
    QTest::newRow("set unknown index keeps current")
        << "a a s1 s7" << 1 << 2 << QList<int>{} << QList<int>{};
    QTest::newRow("clear forgets the current") << "a a c1 x" << -1 << 0 << QList<int>{1}
                                               << QList<int>{1};
    // After x the index is -1 and the count 0; the next button gets index 0 and becomes current
    // silently, so the change list still holds just the 1 from c1.
    QTest::newRow("added after clear is current and index 0")
        << "a a c1 x a" << 0 << 1 << QList<int>{1} << QList<int>{1};
}

void CompareCellsTest::strip()
{
    QFETCH(QString, steps);
    QFETCH(int, current);
    QFETCH(int, count);
    QFETCH(QList<int>, clicked);
    QFETCH(QList<int>, changed);
    TabMenuWidget strip(nullptr, TabMenuWidget::Vertical);
    QSignalSpy clicks(&strip, &TabMenuWidget::itemClicked);
    QSignalSpy changes(&strip, &TabMenuWidget::currentChanged);
    int added = 0;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        // For "a" and "x" the rest of the step is empty and n becomes 0; those branches do not use
        // it.
        const int n = step.mid(1).toInt();
        if (step == QLatin1String("a")) {
            // The count before adding is the index addItem must return. The data is 100 plus that
            // index, so it restarts at 100 after a clear, while the number in the text goes on
            // rising.
            const int expected = strip.count();
            QCOMPARE(strip.addItem(QStringLiteral("server %1").arg(added++), QSize(130, 36),
                                   QVariant(100 + expected)),
                     expected);
        } else if (step.startsWith(QLatin1Char('c'))) {
            strip.button(n)->click();
        } else if (step.startsWith(QLatin1Char('s'))) {
            strip.setCurrentIndex(n);
        } else {
            strip.clear();
        }
    }
    QCOMPARE(strip.currentIndex(), current);
    QCOMPARE(strip.count(), count);
    QCOMPARE(ints(clicks), clicked);
    QCOMPARE(ints(changes), changed);
    // The current button's data, and every button's own.
    QCOMPARE(strip.itemData(-1), current < 0 ? QVariant() : QVariant(100 + current));
    for (int i = 0; i < count; ++i) {
        QCOMPARE(strip.itemData(i), QVariant(100 + i));
        // Whole style sheets are compared, so a button left with the current look after the
        // selection moved fails here.
        QCOMPARE(strip.button(i)->styleSheet(),
                 i == current ? strip.currentStyle() : strip.otherStyle());
        QCOMPARE(strip.button(i)->size(), QSize(130, 36));
        QCOMPARE(strip.button(i)->toolTip(), strip.button(i)->text());
    }
    // One past the last index must give an invalid QVariant, also on an empty strip, where this is
    // index 0.
    QVERIFY(!strip.itemData(count).isValid());
}

// The rows hold fragments that must occur in the style sheets, not whole sheets, so other rules
// may be added without breaking the test.
void CompareCellsTest::stripStyles_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("other");
    QTest::newRow("row") << 1
                         << QStringList{"background:#cce9f9", "color:#32B334",
                                        "border-top:2px solid #32B334"}
                         << QStringList{"background:#ecf5fc", "color:#333333",
                                        "border-bottom:1px solid #DCE4EB"};
    QTest::newRow("column") << 2 << QStringList{"background:#cce9f9", "color:#444444"}
                            << QStringList{"background:#ecf5fc", "color:#333333"};
}

void CompareCellsTest::stripStyles()
{
    QFETCH(int, orientation);
    QFETCH(QStringList, current);
    QFETCH(QStringList, other);
    TabMenuWidget strip(nullptr, orientation);
    for (const QString &part : current)
        QVERIFY2(strip.currentStyle().contains(part), qPrintable(part));
    for (const QString &part : other)
        QVERIFY2(strip.otherStyle().contains(part), qPrintable(part));
    for (const QString &style : {strip.currentStyle(), strip.otherStyle()}) {
        QVERIFY(style.contains(QLatin1String(":hover{background:#efefef;}")));
        QVERIFY(style.contains(QLatin1String(":pressed{background:#e1e9fe;}")));
    }
    // Compares two truths. For the row, the other style must lack #444444 and the current one must
    // have a top border; for the column, at least one of these must fail.
    QCOMPARE(orientation == 1, !strip.otherStyle().contains(QLatin1String("#444444"))
                                   && strip.currentStyle().contains(QLatin1String("border-top")));
}

void CompareCellsTest::methodCell()
{
    SourceInTypeButton cell;
    QSignalSpy methods(&cell, &SourceInTypeButton::signalSrcType);
    QCOMPARE(cell.method(), 0);
    // Setting the method by program changes method() but must not emit, which the still empty spy
    // shows.
    cell.setMethod(SourceInTypeButton::Video);
    QCOMPARE(cell.method(), 2);
    QVERIFY(methods.isEmpty());
    // The first click on the method set by program still counts; a repeat does not.
    cell.videoButton()->click();
    QCOMPARE(ints(methods), QList<int>{2});
    cell.videoButton()->click();
    QCOMPARE(ints(methods), QList<int>{2});
    cell.pictureButton()->click();
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    QCOMPARE(ints(methods), (QList<int>{2, 1}));
    QCOMPARE(cell.method(), 1);
    // Method 0 means no choice, so both buttons must end up unchecked.
    cell.setMethod(0);
    QCOMPARE(cell.method(), 0);
    QVERIFY(!cell.pictureButton()->isChecked() && !cell.videoButton()->isChecked());
}

void CompareCellsTest::libraryCell()
{
    LinkedLibraryButton cell;
    QSignalSpy one(&cell, &LinkedLibraryButton::signalLibraryConfiged);
    QSignalSpy all(&cell, &LinkedLibraryButton::signalLibrariesConfiged);
    cell.setLibraries({library("a", "Staff"), library("b", "Guests", 70), library("c", "Black")});
    // These pointers serve until the next setLibraries; after that the test asks for the boxes
    // again.
    QList<QCheckBox *> boxes = cell.boxes();
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes[1]->text(), QStringLiteral("Guests"));
    QCOMPARE(boxes[1]->toolTip(), QStringLiteral("Guests"));
    // The property ties a box to its library by id.
    QCOMPARE(boxes[1]->property("bindData").toString(), QStringLiteral("b"));
    for (QCheckBox *box : boxes)
        QVERIFY(!box->isChecked());

    // Ticks add up: checking c leaves b checked. An empty id then clears them all, and none of
    // these calls may emit.
    cell.checkLibrary(QStringLiteral("b"));
    cell.checkLibrary(QStringLiteral("c"));
    QVERIFY(!boxes[0]->isChecked() && boxes[1]->isChecked() && boxes[2]->isChecked());
    cell.checkLibrary(QString());
    for (QCheckBox *box : boxes)
        QVERIFY(!box->isChecked());
    QVERIFY(one.isEmpty() && all.isEmpty());

    // With c ticked by program and a by a click, the single signal names a, while the list signal
    // carries both in box order: a, then c.
    cell.checkLibrary(QStringLiteral("c"));
    boxes[0]->click();
    QCOMPARE(one.size(), 1);
    QCOMPARE(QByteArray(one[0][0].value<FaceServer_Groups>().group_id), QByteArray("a"));
    QCOMPARE(one[0][1].toBool(), true);
    QCOMPARE(all.size(), 1);
    const auto checked = all[0][0].value<QList<FaceServer_Groups>>();
    QCOMPARE(checked.size(), 2);
    QCOMPARE(QByteArray(checked[0].group_id), QByteArray("a"));
    QCOMPARE(QByteArray(checked[1].group_id), QByteArray("c"));

    // Unchecking reports the library with false, then what stays checked.
    boxes[2]->click();
    QCOMPARE(QByteArray(one[1][0].value<FaceServer_Groups>().group_id), QByteArray("c"));
    QCOMPARE(one[1][1].toBool(), false);
    QCOMPARE(all[1][0].value<QList<FaceServer_Groups>>().size(), 1);

    // A new list starts unchecked.
    cell.setLibraries({library("d", "New")});
    QCOMPARE(cell.boxes().size(), 1);
    QVERIFY(!cell.boxes()[0]->isChecked());
}

// The box's id is changed to one that is not in the list. The click must still emit both signals,
// with an all-zero record and an empty list, although the box itself is now checked.
void CompareCellsTest::libraryClickOfUnknownId()
{
    LinkedLibraryButton cell;
    QSignalSpy one(&cell, &LinkedLibraryButton::signalLibraryConfiged);
    QSignalSpy all(&cell, &LinkedLibraryButton::signalLibrariesConfiged);
    cell.setLibraries({library("a", "Staff")});
    cell.boxes()[0]->setProperty("bindData", QStringLiteral("gone"));
    cell.boxes()[0]->click();
    QCOMPARE(one.size(), 1);
    const FaceServer_Groups clicked = one[0][0].value<FaceServer_Groups>();
    FaceServer_Groups zero;
    std::memset(&zero, 0, sizeof zero);
    // memcmp covers the whole struct, so no byte of the reported record may be left unset.
    QCOMPARE(std::memcmp(&clicked, &zero, sizeof zero), 0);
    QVERIFY(all[0][0].value<QList<FaceServer_Groups>>().isEmpty());
}

void CompareCellsTest::libraryNamesReadWithinTheirField()
{
    FaceServer_Groups full;
    // Fills the name and what lies around it with N and no terminator. Only group_id gets a proper
    // string: "x1" and its 0 make the 3 bytes. Reading past the name field would give more than
    // the 64 characters expected.
    std::memset(&full, 'N', sizeof full);
    std::memcpy(full.group_id, "x1", 3);
    LinkedLibraryButton cell;
    cell.setLibraries({full});
    QCOMPARE(cell.boxes()[0]->text(), QString(64, QLatin1Char('N')));
}

void CompareCellsTest::checkBoxCell()
{
    VerifyServerChannel channel;
    channel.device = QStringLiteral("7");
    channel.channel = 3;
    FaceServer_Device record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.device_id, "srv-7");
    // The number, 4, becomes the check box's text, and setNumber later replaces it; channel and
    // record are handed back by the getters.
    CheckBoxItemWidget cell(4, channel, record);
    QCOMPARE(cell.checkBox()->text(), QStringLiteral("4"));
    QCOMPARE(cell.channel().device, QStringLiteral("7"));
    QCOMPARE(QByteArray(cell.device().device_id), QByteArray("srv-7"));
    QSignalSpy states(&cell, &CheckBoxItemWidget::signalHeaderCheckState);
    cell.checkBox()->click();
    QCOMPARE(ints(states), QList<int>{Qt::Checked});
    cell.setNumber(2);
    QCOMPARE(cell.checkBox()->text(), QStringLiteral("2"));
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(CompareCellsTest)
#include "tst_comparecells.moc"
