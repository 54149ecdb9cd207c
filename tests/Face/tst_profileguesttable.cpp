// The profile page's guest table over the real visitor store: rows per page at several
// heights, paging forwards and back within the organisation's list, the guest page before any
// organisation is pressed, the right-button menu's "Del" and "Look Pic", the picture window
// and the column shares.

#include "KitTest.h"
#include "ProfileTestSupport.h"

#include "GuestInfoWindow.h"
#include "GuestTable.h"
#include "NTurnPage.h"
#include "OrgTree.h"
#include "Picwindow.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Rows of 40 px under the 35-px header: ten rows.
constexpr int kTenRows = 35 + 10 * 40;

// Gives the "No." texts of the current page from top to bottom. The numbering runs through the
// organisation's whole list, not per page, so the result also tells which page is shown: with ten
// rows a page, the second page starts at "11".
QStringList numbers(const GuestTable &table)
{
    QStringList out;
    for (int row = 0; row < table.rowCount(); ++row)
        out << table.item(row, GuestTable::NumberColumn)->text();
    return out;
}

// Both ends are included, so range(21, 25) gives five texts. They are strings because they are
// compared with the cell texts from numbers().
QStringList range(int first, int last)
{
    QStringList out;
    for (int n = first; n <= last; ++n)
        out << QString::number(n);
    return out;
}

// Persons get consecutive ids from firstId and names built from the id, so a row can be recognised
// by its name. Stores for two organisations need id ranges that don't overlap. A failed QVERIFY
// leaves only this helper; the calling test goes on with the failure recorded.
void storePersons(int org, int count, int firstId = 1)
{
    for (int i = 0; i < count; ++i)
        QVERIFY(profiletest::addPerson(firstId + i, org,
                                       QStringLiteral("Guest %1").arg(firstId + i)));
}

// The centre of a name cell in viewport coordinates, the same coordinates that deleteAt(),
// lookPictureAt() and a mouse press on the viewport take. The row must exist on the current page.
QPoint rowPoint(const GuestTable &table, int row)
{
    return table.visualItemRect(table.item(row, GuestTable::NameColumn)).center();
}

} // namespace

class ProfileGuestTableTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test and each data row, so ids such as 1 can
    // be stored again in the next one.
    void init() { m_session.start(); }
    void cleanup() { m_session.stop(); }

    // With a 35-px header and 40-px rows, 435 gives (435 - 35) / 40 = 10 and 434 gives 399 / 40 =
    // 9, as a row that doesn't fit whole isn't counted. Heights 60 and 35 would give 0 and are
    // raised to 1.
    void rowsPerPage_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rows");
        QTest::newRow("ten rows") << kTenRows << 10;
        QTest::newRow("just short of ten") << kTenRows - 1 << 9;
        QTest::newRow("one row") << 75 << 1;
        QTest::newRow("too low for a row") << 60 << 1;
        QTest::newRow("header only") << 35 << 1;
    }
    void rowsPerPage()
    {
        QFETCH(int, height);
        QFETCH(int, rows);
        // The calculation is checked by itself first, then through a widget of the same height,
        // which must come to the same number with its own header.
        QCOMPARE(GuestTable::rowsPerPage(height, 35), rows);
        GuestTable table(1);
        table.resize(800, height);
        QCOMPARE(table.rowsPerPage(), rows);
        storePersons(1, 3);
        table.showOrg(1);
        QCOMPARE(table.rowCount(), std::min(rows, 3));
        // Paging never divides by nothing.
        table.nextPage();
        table.nextPage();
        // With three persons the last row index is 2, so the last page is 2 / rows: page 2 for one
        // row a page, page 0 for nine or ten. Two steps forward are enough to reach it in each
        // case.
        QCOMPARE(table.pageIndex(), std::min(2, 2 / rows));
    }

    // 25 persons at ten rows a page make pages 0, 1 and 2, the last with five rows.
    void pagingWithinTheList()
    {
        storePersons(1, 25);
        GuestTable table(1);
        table.resize(800, kTenRows);
        table.showOrg(1);
        QCOMPARE(numbers(table), range(1, 10));
        table.nextPage();
        QCOMPARE(numbers(table), range(11, 20));
        table.nextPage();
        QCOMPARE(numbers(table), range(21, 25));
        // A step past the last page changes neither the index nor the rows.
        table.nextPage();
        QCOMPARE(table.pageIndex(), 2);
        QCOMPARE(numbers(table), range(21, 25));
        // From page 2 the three steps back give 1, 0 and again 0, so the index doesn't go
        // negative.
        table.prevPage();
        table.prevPage();
        table.prevPage();
        QCOMPARE(table.pageIndex(), 0);
        QCOMPARE(numbers(table), range(1, 10));
    }

    // A list that fills its last page exactly must not gain an empty page after it. For 20 persons
    // the last index is 19, and 19 / 10 = 1; the 21st person opens page 2. An empty list still has
    // page 0.
    void exactlyTwoPages()
    {
        storePersons(1, 20);
        GuestTable table(1);
        table.resize(800, kTenRows);
        table.showOrg(1);
        table.nextPage();
        table.nextPage();
        QCOMPARE(table.pageIndex(), 1);
        QCOMPARE(numbers(table), range(11, 20));
        QCOMPARE(GuestTable::lastPage(0, 10), 0);
        QCOMPARE(GuestTable::lastPage(20, 10), 1);
        QCOMPARE(GuestTable::lastPage(21, 10), 2);
    }

    // The ids start at 4 so that a row number shown or stored in place of a person's id would be
    // noticed.
    void cellsOfARow()
    {
        QVERIFY(profiletest::addPerson(4, 1, QStringLiteral("Alice Martin"), 1));
        QVERIFY(profiletest::addPerson(5, 1, QStringLiteral("Bruno Keller"), 0));
        QVERIFY(profiletest::addPerson(6, 1, QStringLiteral("Chen Wei"), -1));
        GuestTable table(1);
        table.resize(800, kTenRows);
        table.showOrg(1);
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.item(0, GuestTable::NameColumn)->text(), QStringLiteral("Alice Martin"));
        const QTableWidgetItem *name = table.item(0, GuestTable::NameColumn);
        // The name cell carries the person's id in its own role: row 0 holds 4, not 0 or 1.
        QCOMPARE(name->data(GuestTable::kPersonIdRole).toInt(), 4);
        QCOMPARE(table.item(0, GuestTable::GenderColumn)->text(), QStringLiteral("Female"));
        QCOMPARE(table.item(1, GuestTable::GenderColumn)->text(), QStringLiteral("Male"));
        // Gender 0 gives "Male"; both 1 and the -1 stored here give "Female".
        QCOMPARE(table.item(2, GuestTable::GenderColumn)->text(), QStringLiteral("Female"));
        QCOMPARE(table.item(0, GuestTable::IdColumn)->text(), QStringLiteral("ID-4"));
        QCOMPARE(table.item(0, GuestTable::AddressColumn)->text(), QStringLiteral("Unit 4"));
        // An empty note still has an item in its cell; the text is read through that item, so a
        // cell without one would crash here.
        QCOMPARE(table.item(0, GuestTable::NoteColumn)->text(), QString());
        QCOMPARE(table.item(0, GuestTable::NameColumn)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(table.horizontalHeaderItem(0)->text(), QStringLiteral("No."));
        QCOMPARE(table.horizontalHeaderItem(4)->text(), QStringLiteral("Address"));
        QCOMPARE(table.horizontalHeader()->height(), 35);
        QCOMPARE(table.rowHeight(0), 40);
        QVERIFY(!table.verticalHeader()->isVisible());
        QCOMPARE(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // Showing another organisation goes back to page 0 even when page 1 was open. The numbers
    // count from 1 again: the persons with ids 110 and 111 are shown as 11 and 12.
    void anotherOrganisation()
    {
        storePersons(1, 25, 1);
        storePersons(2, 12, 100);
        GuestTable table(1);
        table.resize(800, kTenRows);
        table.showOrg(1);
        table.nextPage();
        table.showOrg(2);
        QCOMPARE(table.pageIndex(), 0);
        QCOMPARE(table.item(0, GuestTable::NameColumn)->text(), QStringLiteral("Guest 100"));
        table.nextPage();
        QCOMPARE(numbers(table), range(11, 12));
    }

    // Persons are stored under -1 as well, so the page would show rows if it started on that
    // organisation. The starting value -2 matches nobody stored here.
    void guestPageBeforeAnyPress()
    {
        storePersons(-1, 3);
        storePersons(1, 3, 10);
        profiletest::addOrg(1, 0, QStringLiteral("Head"));
        GuestInfoWindow page;
        page.resize(1200, 700);
        page.show();
        QCOMPARE(page.guestTable()->currentOrg(), -2);
        // The paging signals must be harmless while no organisation is chosen; the table stays
        // empty after both.
        emit page.turnPage()->signalNextPage();
        emit page.turnPage()->signalPrePage();
        QCOMPARE(page.guestTable()->rowCount(), 0);
        // A press of any button on an organisation lists it.
        QTreeWidgetItem *head = page.orgTree()->topLevelItem(0);
        // The signal is emitted directly, without a mouse event. It carries no button, so what the
        // page does on it can't depend on which one was pressed.
        emit page.orgTree()->itemPressed(head, 0);
        QCOMPARE(page.guestTable()->currentOrg(), 1);
        QCOMPARE(page.guestTable()->rowCount(), 3);
        QCOMPARE(page.searchButton()->size(), QSize(24, 24));
        QCOMPARE(page.addButton()->size(), QSize(72, 24));
    }

    // Eleven persons leave one row on page 1. Deleting it keeps page 1 open and empty, although
    // ten persons now fit on page 0; one step back then shows the full first page.
    void deletingTheOnlyPersonOfALaterPage()
    {
        storePersons(1, 11);
        GuestTable table(1);
        table.resize(800, kTenRows);
        table.show();
        table.showOrg(1);
        table.nextPage();
        QCOMPARE(numbers(table), QStringList{"11"});
        table.deleteAt(rowPoint(table, 0));
        QVERIFY(m_session.messages->texts.isEmpty());
        QCOMPARE(table.pageIndex(), 1);
        QCOMPARE(table.rowCount(), 0);
        table.prevPage();
        QCOMPARE(numbers(table), range(1, 10));
        QCOMPARE(profiletest::personRows().size(), 10);
    }

    // The press on the viewport doesn't return while the menu is open, so the code that handles
    // the menu has to be queued before the press.
    void rightButtonMenu()
    {
        storePersons(1, 3);
        GuestTable table(1);
        table.resize(800, kTenRows);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.showOrg(1);
        QStringList shown;
        QTimer::singleShot(0, [&shown] {
            // If no menu is open the list stays empty, and the comparison after the press fails
            // instead of the test hanging.
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    shown << action->text();
                // "Del" on the row pressed.
                menu->actions().first()->trigger();
                // Triggering an action from code doesn't close a menu, so it is closed here to let
                // the press return.
                menu->close();
            }
        });
        QTest::mousePress(table.viewport(), Qt::RightButton, {}, rowPoint(table, 1));
        QCOMPARE(shown, (QStringList{"Del", "Look Pic"}));
        // Row 1 was Guest 2. The rows left are numbered afresh, so Guest 3 moves up and is shown
        // as number 2.
        QCOMPARE(numbers(table), range(1, 2));
        QCOMPARE(table.item(1, GuestTable::NameColumn)->text(), QStringLiteral("Guest 3"));

        // Outside every row.
        table.deleteAt(QPoint(10, kTenRows - 50));
        // At y = 435 - 50 = 385 the point is well below the two rows left, which end at 80 in the
        // viewport. Each call must report "No select!" once and leave the store alone.
        QVERIFY(!table.lookPictureAt(QPoint(10, kTenRows - 50)));
        QCOMPARE(m_session.messages->texts, (QStringList{"No select!", "No select!"}));
        QCOMPARE(profiletest::personRows().size(), 2);
    }

    void lookPicture_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("picture on file") << true;
        QTest::newRow("picture missing") << false;
    }
    void lookPicture()
    {
        QFETCH(bool, stored);
        // In the missing case the path is well formed but no file is written there, so the
        // person's record is complete and only the picture can't be loaded.
        const QString path = stored ? visitortest::savePicture(QStringLiteral("face.jpg"), Qt::red)
                                    : QDir::current().filePath(QStringLiteral("gone.jpg"));
        QVERIFY(profiletest::addPerson(9, 1, QStringLiteral("Alice"), 1, path));
        GuestTable table(1);
        table.resize(800, kTenRows);
        table.show();
        table.showOrg(1);
        // A QPointer, because the window deletes itself after closing and the last check needs to
        // see that.
        QPointer<Picwindow> window = table.lookPictureAt(rowPoint(table, 0));
        QVERIFY(window);
        QCOMPARE(window->size(), QSize(160, 200));
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QCOMPARE(window->closeButton()->geometry(), QRect(140, 15, 15, 15));
        // The window opens in both cases; a picture that can't be loaded leaves it with a null
        // one.
        QCOMPARE(window->picture().isNull(), !stored);
        const QImage image = window->grab().toImage();
        // The left edge is the blue frame, compared exactly. The point (80, 120) is inside the
        // picture area, and red is tested with limits because JPEG doesn't keep colours exactly.
        QCOMPARE(QColor(image.pixel(0, 100)), QColor(7, 130, 237));
        const QColor inside(image.pixel(80, 120));
        if (stored)
            QVERIFY(inside.red() > 200 && inside.green() < 60);
        else
            QVERIFY(!(inside.red() > 200 && inside.green() < 60));
        QTest::mouseClick(window->closeButton(), Qt::LeftButton);
        // A deferred deletion waits for the event loop, which this test doesn't return to before
        // the check, so it is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
    }

    void columnShares_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("600") << 600;
        QTest::newRow("1000") << 1000;
        QTest::newRow("1183") << 1183;
    }
    void columnShares()
    {
        QFETCH(int, width);
        GuestTable table(1);
        table.resize(width, kTenRows);
        // A hidden widget gets its resize event only when it is shown, so the table is shown
        // before the widths are read.
        table.show();
        // Each width is cut to whole pixels, not rounded: the second column at 1183 is 154.97,
        // which becomes 154.
        const double shares[] = {0.057, 0.131, 0.075, 0.185, 0.396, 0.157};
        for (int column = 0; column < 6; ++column)
            QCOMPARE(table.columnWidth(column), int(width * shares[column]));
    }

private:
    profiletest::Session m_session;
};

// The test class is declared in a .cpp file, so its moc code has to be included after it; without
// that the Q_OBJECT members would have no definitions.
KIT_TEST_MAIN(ProfileGuestTableTest)
#include "tst_profileguesttable.moc"
