// The table cell widgets: row check box, action cell, and the header with its tri-state box.
#include "KitTest.h"

#include "Widgets/CheckBox.h"
#include "Widgets/NHeaderView.h"
#include "Widgets/OperateButton.h"
#include "Widgets/OperatorGroupButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

// Lets a QVariant hold the enum, which the data columns and the recorded signal arguments below
// rely on. It has to stand at global scope, ahead of the first such use.
Q_DECLARE_METATYPE(Qt::CheckState)

namespace {

// A table of three columns whose header is an NHeaderView with a box on the first section.
struct HeaderTable
{
    QTableWidget table{3, 3};
    // Created without a parent; setHorizontalHeader hands it to the table, which deletes it. The
    // pointer stays usable for as long as the fixture lives.
    NHeaderView *header = new NHeaderView(Qt::Horizontal);

    HeaderTable()
    {
        table.setHorizontalHeader(header);
        table.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address"),
                                         QStringLiteral("State")});
        // A header view made by hand is not clickable by default, unlike the one a table creates
        // for itself, and would not report section clicks.
        header->setSectionsClickable(true);
        header->setSectionCheckable(0, true);
        table.resize(480, 200);
        // Fixed widths make positions predictable: the sections start at 0, 150 and 300 and end at
        // 450. The drawing test counts on the 150.
        for (int c = 0; c < 3; ++c)
            table.setColumnWidth(c, 150);
        table.show();
    }
    // The point is in viewport coordinates, which is where a header receives its mouse events.
    // Section 2 gives x = 300 + 75 = 375.
    QPoint sectionCentre(int section) const
    {
        return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                      header->height() / 2);
    }
};

} // namespace

class CellWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void checkBoxReportsUserClicks_data();
    void checkBoxReportsUserClicks();
    void checkBoxKeepsData();
    void checkBoxShowsItsPictureInEachState_data();
    void checkBoxShowsItsPictureInEachState();
    void actionCellReportsItsRowAfterTheClick_data();
    void actionCellReportsItsRowAfterTheClick();
    void actionCellSurvivesItsRowBeingDeleted();
    void captionClickEmitsNothing();
    void removedButtonsLeaveTheRow();
    void headerCycle_data();
    void headerCycle();
    void headerUncheckableSection();
    void headerSetCheckStateRule_data();
    void headerSetCheckStateRule();
    void headerDrawsTheBoxBeforeTheCaption_data();
    void headerDrawsTheBoxBeforeTheCaption();
};

void CellWidgetsTest::checkBoxReportsUserClicks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    // The text given to the constructor is read as the row number, and text that is no number
    // falls back to 0.
    QTest::newRow("a number is the row") << "7" << 7;
    QTest::newRow("not a number reports 0") << "seven" << 0;
    QTest::newRow("empty reports 0") << "" << 0;
}

void CellWidgetsTest::checkBoxReportsUserClicks()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    CheckBox cell(text);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QSignalSpy changed(&cell, &CheckBox::stateChanged);
    // Setting the state from code must stay silent, so that filling a table does not look like
    // user input. The spy is already listening at this point.
    cell.setCheckState(Qt::Checked);
    cell.setCheckState(Qt::Unchecked);
    QCOMPARE(changed.count(), 0);

    auto *box = cell.findChild<QCheckBox *>();
    QCOMPARE(box->size(), QSize(48, 16));
    // The point lies on the 15-pixel indicator at the left of the 48-pixel box; the box's middle,
    // x = 24, would be beside it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, 8));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, 8));
    QCOMPARE(changed.count(), 2);
    // The arguments are the row and the new checked state; the second click brings the box back to
    // unchecked.
    QCOMPARE(changed.at(0), (QVariantList{index, true}));
    QCOMPARE(changed.at(1), (QVariantList{index, false}));
    QCOMPARE(cell.checkState(), Qt::Unchecked);
    // The index comes from the text at construction. A cell built with "7" still reports 7 after
    // its text becomes "12".
    cell.setText(QStringLiteral("12"));
    QCOMPARE(cell.index(), index);
}

void CellWidgetsTest::checkBoxKeepsData()
{
    CheckBox cell(QStringLiteral("3"));
    // A role that was not set gives an invalid QVariant, so callers can tell "no data" from a
    // stored zero.
    QVERIFY(!cell.data(Qt::UserRole).isValid());
    cell.setData(Qt::UserRole, 42);
    // A second write to the same role replaces the first, and the neighbouring role keeps its own
    // value.
    cell.setData(Qt::UserRole, 43);
    cell.setData(Qt::UserRole + 1, QStringLiteral("dev"));
    QCOMPARE(cell.data(Qt::UserRole).toInt(), 43);
    QCOMPARE(cell.data(Qt::UserRole + 1).toString(), QStringLiteral("dev"));
}

void CellWidgetsTest::checkBoxShowsItsPictureInEachState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("picture");
    QTest::newRow("unchecked") << int(Qt::Unchecked) << ":/common/checkbox";
    QTest::newRow("partly") << int(Qt::PartiallyChecked) << ":/common/checkbox_indeterm";
    QTest::newRow("checked") << int(Qt::Checked) << ":/common/checkbox_checked";
}

void CellWidgetsTest::checkBoxShowsItsPictureInEachState()
{
    QFETCH(int, state);
    QFETCH(QString, picture);
    CheckBox cell(QStringLiteral("1"));
    cell.setCheckState(Qt::CheckState(state));
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    auto *box = cell.findChild<QCheckBox *>();
    const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The picture whole and at its own size, somewhere in the box's indicator.
    const QImage expected = QImage(picture).convertToFormat(QImage::Format_ARGB32);
    // The loops below rely on 15 x 15. A picture that fails to load has size 0 x 0 and stops the
    // test here.
    QCOMPARE(expected.size(), QSize(15, 15));
    // Slides a 15 x 15 window over the left 20 columns until the picture fits. For a box 16 pixels
    // high that means y = 0 to 1 and x = 0 to 5, twelve places in all. The exact offset belongs to
    // the style and is left open.
    bool found = false;
    for (int y = 0; y + 15 <= shown.height() && !found; ++y) {
        for (int x = 0; x + 15 <= 20 && !found; ++x) {
            const QImage part = shown.copy(x, y, 15, 15);
            bool same = true;
            for (int py = 0; py < 15 && same; ++py) {
                for (int px = 0; px < 15 && same; ++px) {
                    const QRgb want = expected.pixel(px, py);
                    // Only opaque pixels: the others blend with what is behind the box.
                    same = qAlpha(want) < 255 || part.pixel(px, py) == want;
                }
            }
            // A match ends both outer loops through their !found condition; a single differing
            // pixel ends the two inner ones.
            found = same;
        }
    }
    QVERIFY2(found, qPrintable(picture));
}

void CellWidgetsTest::actionCellReportsItsRowAfterTheClick_data()
{
    QTest::addColumn<QString>("button");
    // The signal is stored as text, because its name varies by row and the string form of
    // QSignalSpy can take it at run time. The "button" column holds the child's object name.
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("delete") << "delete" << QByteArray(SIGNAL(deleteClicked(int)));
    QTest::newRow("modify") << "modify" << QByteArray(SIGNAL(modifyClicked(int)));
    QTest::newRow("operate") << "operate" << QByteArray(SIGNAL(operatordevice(int)));
}

void CellWidgetsTest::actionCellReportsItsRowAfterTheClick()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, signal);
    OperatorGroupButton cell(4);
    cell.resize(240, 34);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QSignalSpy spy(&cell, signal.constData());
    // Watches one signal that must stay silent: modifyClicked in the "delete" row, deleteClicked
    // in the other two.
    QSignalSpy others(&cell, button == QLatin1String("delete") ? SIGNAL(modifyClicked(int))
                                                             : SIGNAL(deleteClicked(int)));
    // Two steps are needed: the object name selects one of the action buttons, and the picture is
    // the push button inside it.
    auto *picture = cell.findChild<OperateButton *>(button)->findChild<QPushButton *>();
    QCOMPARE(picture->size(), QSize(16, 16));
    QTest::mouseClick(picture, Qt::LeftButton);
    QCOMPARE(spy.count(), 0); // never while the click is being handled
    // Delivers the queued report. The delay lets a receiver delete the cell without destroying a
    // button that is still handling its own mouse event.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toInt(), 4);
    QCOMPARE(others.count(), 0);
}

void CellWidgetsTest::actionCellSurvivesItsRowBeingDeleted()
{
    QTableWidget table(3, 2);
    for (int row = 0; row < 3; ++row) {
        auto *cell = new OperatorGroupButton(row);
        table.setCellWidget(row, 1, cell);
        // The receiver removes the row that holds the sender, so the cell is destroyed as a result
        // of its own signal.
        QObject::connect(cell, &OperatorGroupButton::deleteClicked, &table,
                         [&table](int r) { table.removeRow(r); });
    }
    table.resize(500, 200);
    table.setColumnWidth(1, 260);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // Turns null when the widget is destroyed, which is how the last check sees that the cell is
    // gone.
    QPointer<QWidget> cell = table.cellWidget(1, 1);
    auto *picture = cell->findChild<OperateButton *>(QStringLiteral("delete"))
                        ->findChild<QPushButton *>();
    QTest::mouseClick(picture, Qt::LeftButton);
    QCoreApplication::processEvents();
    // processEvents does not carry out deferred deletes here, so they are flushed by hand before
    // the cell is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(table.rowCount(), 2);
    QVERIFY(cell.isNull());
}

void CellWidgetsTest::captionClickEmitsNothing()
{
    OperatorGroupButton cell(2);
    cell.resize(240, 34);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QSignalSpy deleted(&cell, &OperatorGroupButton::deleteClicked);
    auto *caption = cell.findChild<OperateButton *>(QStringLiteral("delete"))
                        ->findChild<QLabel *>(QStringLiteral("caption"));
    QCOMPARE(caption->text(), QStringLiteral("Delete"));
    // The click goes to the label beside the picture, which is part of the same action button but
    // must not trigger it.
    QTest::mouseClick(caption, Qt::LeftButton);
    // Needed before counting: reports arrive through the event loop, so a count of 0 without this
    // step would prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(deleted.count(), 0);
}

void CellWidgetsTest::removedButtonsLeaveTheRow()
{
    OperatorGroupButton cell(0);
    // The button stays a child of the cell and can still be found by name, but it is hidden and
    // out of the layout, so it takes up no room. Hiding the operate button is checked by
    // visibility alone.
    cell.removeDeleteButton();
    cell.hideOperateButton();
    cell.resize(240, 34);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QVERIFY(!cell.findChild<OperateButton *>(QStringLiteral("delete"))->isVisible());
    QVERIFY(!cell.findChild<OperateButton *>(QStringLiteral("operate"))->isVisible());
    QVERIFY(cell.findChild<OperateButton *>(QStringLiteral("modify"))->isVisible());
    QCOMPARE(cell.layout()->indexOf(cell.findChild<OperateButton *>(QStringLiteral("delete"))), -1);
}

void CellWidgetsTest::headerCycle_data()
{
    QTest::addColumn<Qt::CheckState>("start");
    QTest::addColumn<QList<int>>("states");
    // The list holds the state expected after each click, so its length is also the number of
    // clicks and of signals.
    QTest::newRow("unchecked: checked, unchecked, checked")
        << Qt::Unchecked << QList<int>{Qt::Checked, Qt::Unchecked, Qt::Checked};
    // Clicks lead out of the partly checked state but not back into it; in this test it is set
    // from code.
    QTest::newRow("partly checked goes to checked first")
        << Qt::PartiallyChecked << QList<int>{Qt::Checked, Qt::Unchecked, Qt::Checked};
}

void CellWidgetsTest::headerCycle()
{
    QFETCH(Qt::CheckState, start);
    QFETCH(QList<int>, states);
    HeaderTable fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.table));
    // Set before the spies exist, so the starting state cannot add to the counts.
    fixture.header->setCheckState(start, 0);
    QSignalSpy changed(fixture.header, &NHeaderView::signalCheckBoxStateChange);
    QSignalSpy clicked(fixture.header, &QHeaderView::sectionClicked);
    for (int i = 0; i < states.size(); ++i) {
        QTest::mouseClick(fixture.header->viewport(), Qt::LeftButton, {},
                          fixture.sectionCentre(0));
        QCOMPARE(int(fixture.header->checkState(0)), states.at(i));
    }
    // One signal per click, with the new state first and the section second.
    QCOMPARE(changed.count(), states.size());
    for (int i = 0; i < states.size(); ++i) {
        QCOMPARE(changed.at(i).at(0).value<Qt::CheckState>(), Qt::CheckState(states.at(i)));
        QCOMPARE(changed.at(i).at(1).toInt(), 0);
    }
    // The ordinary section click must still come through, so that handlers such as sorting keep
    // working. A lower bound is used because the exact number is not part of the rule.
    QVERIFY(clicked.count() >= states.size());
}

void CellWidgetsTest::headerUncheckableSection()
{
    HeaderTable fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.table));
    QSignalSpy changed(fixture.header, &NHeaderView::signalCheckBoxStateChange);
    QSignalSpy clicked(fixture.header, &QHeaderView::sectionClicked);
    QTest::mousePress(fixture.header->viewport(), Qt::LeftButton, {}, fixture.sectionCentre(2));
    QCOMPARE(changed.count(), 0);
    // Checked between press and release: the header must report the section on the press.
    QVERIFY(clicked.count() >= 1);
    QCOMPARE(clicked.first().first().toInt(), 2);
    QTest::mouseRelease(fixture.header->viewport(), Qt::LeftButton, {}, fixture.sectionCentre(2));
    // Past the last section: no section, nothing happens.
    clicked.clear();
    // The sections end at 450, so this point is at x = 455, where a header finds no section and
    // its index lookup gives -1.
    QTest::mouseClick(fixture.header->viewport(), Qt::LeftButton, {},
                      QPoint(fixture.header->length() + 5, 5));
    QCOMPARE(changed.count(), 0);
    // A section click is tolerated here, but it must not carry a negative index that a receiver
    // might use as a column.
    for (const QVariantList &args : qAsConst(clicked))
        QVERIFY(args.first().toInt() >= 0);
}

void CellWidgetsTest::headerSetCheckStateRule_data()
{
    QTest::addColumn<int>("entries"); // sections that already hold a state
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("accepted");
    // A section is accepted from 0 up to the number of entries, so the list grows by one at a time
    // without gaps. With two entries, 2 appends a third and 3 is refused.
    QTest::newRow("section 0 on an empty header") << 0 << 0 << true;
    QTest::newRow("section 3 on an empty header") << 0 << 3 << false;
    QTest::newRow("negative section") << 1 << -1 << false;
    QTest::newRow("the next section after the entries") << 2 << 2 << true;
    QTest::newRow("beyond the next section") << 2 << 3 << false;
}

void CellWidgetsTest::headerSetCheckStateRule()
{
    QFETCH(int, entries);
    QFETCH(int, section);
    QFETCH(bool, accepted);
    // This header has no table or model, so the entries come from the reads below and not from
    // columns.
    NHeaderView header(Qt::Horizontal);
    for (int i = 0; i < entries; ++i)
        QCOMPARE(header.checkState(i), Qt::Unchecked); // a read makes the entry
    header.setCheckState(Qt::Checked, section);
    // A refused write shows up as Unchecked, the value a section without a stored state reads as.
    QCOMPARE(header.checkState(section), accepted ? Qt::Checked : Qt::Unchecked);
}

void CellWidgetsTest::headerDrawsTheBoxBeforeTheCaption_data()
{
    QTest::addColumn<Qt::CheckState>("state");
    QTest::addColumn<QString>("picture");
    QTest::newRow("unchecked") << Qt::Unchecked << ":/common/checkbox";
    QTest::newRow("checked") << Qt::Checked << ":/common/checkbox_checked";
    QTest::newRow("partly") << Qt::PartiallyChecked << ":/common/checkbox_indeterm";
}

void CellWidgetsTest::headerDrawsTheBoxBeforeTheCaption()
{
    QFETCH(Qt::CheckState, state);
    QFETCH(QString, picture);
    HeaderTable fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.table));
    fixture.header->setCheckState(state, 0);
    const QImage box = QImage(picture).convertToFormat(QImage::Format_ARGB32);
    const QImage shot = kittest::grab(fixture.header);
    const int captionWidth = fixture.header->fontMetrics().horizontalAdvance(
        QStringLiteral("Name"));
    const int left = fixture.header->sectionViewportPosition(0);
    // The box starts left of the section's middle by half its own width plus the whole caption
    // width. For a box of 15 and a caption of 30 pixels that is 75 - 7 - 30 = 38. Halves are
    // rounded down as integers, so the order of the divisions matters.
    const int x = left + 150 / 2 - box.width() / 2 - captionWidth;
    const int y = fixture.header->height() / 2 - box.height() / 2;
    int compared = 0;
    for (int j = 0; j < box.height(); ++j) {
        for (int i = 0; i < box.width(); ++i) {
            const QRgb p = box.pixel(i, j);
            // Translucent pixels blend with the header's background and have no fixed colour to
            // compare with.
            if (qAlpha(p) < 255)
                continue;
            ++compared;
            QVERIFY2(kittest::near(shot.pixel(x + i, y + j), QColor(p), 2),
                     qPrintable(QStringLiteral("box pixel (%1, %2)").arg(i).arg(j)));
        }
    }
    // Out of 225 pixels more than 50 must have been compared, or a mostly transparent picture
    // would pass without proving anything.
    QVERIFY(compared > 50);
}

KIT_TEST_MAIN(CellWidgetsTest)
#include "tst_cellwidgets.moc"
