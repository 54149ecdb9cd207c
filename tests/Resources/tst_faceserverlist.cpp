// The face-server list, offscreen, over a fresh "db_faceserver.db" and the real face-server
// manager behind the real facade on the fake engine (login replies injected), with every
// message box recorded.

#include "FaceServerFixture.h"

#include "FaceServers/NewVerifyServerWidget.h"
#include "FaceServers/OperatorButtonGroup.h"
#include "FaceServers/SkinedTableWidget.h"
#include "FaceServers/VerifyServerManagerWidget.h"
#include "FaceServers/VexCheckBox.h"
#include "FaceServers/VexHeaderView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace faceservertest;

namespace {

// The three servers of fillThree() share this address and differ by port, so a match on the
// address alone would hit the wrong rows.
const QString kIp = QStringLiteral("127.0.0.1");
// The delete question as recorded. Its result comes from the fixture's answer, so a test must set
// that before it presses delete.
const QString kDeleteAsk = QStringLiteral("to delete this record,really?|14000|Notice");
const QString kCheckFirst = QStringLiteral("check a record,please!|400|Notice");

} // namespace

// Each test fills the store, builds the page and then works through its buttons and cells. The
// results are read from four sides: the table, the store, the requests posted to the engine and
// the refresh signal.
class FaceServerListTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void emptyStoreGivesEmptyTable();
    void unreachableServersGetNoRow();
    void statusAtBuildAndFromSignals();
    void headerBoxFollowsRows_data();
    void headerBoxFollowsRows();
    void headerBoxChecksAndClearsAll();
    void deleteSelected_data();
    void deleteSelected();
    void deleteOne();
    void refusedDeleteKeepsRow_data();
    void refusedDeleteKeepsRow();
    void numbersKeptUntilRebuild();
    void addShowsDialogOnce();
    void modifyLoadsRowServer();
    void savedDialogRebuildsAndAnnounces();
    void cellWithoutServer();
    void columnWidths_data();
    void columnWidths();

private:
    // Servers "alpha" (port 9001), "beta" (9002), "gamma" (9003), with channels of their own.
    void fillThree();
    QStringList column(int column) const;
    SkinedTableWidget *table() const { return m_page->table(); }
    VexCheckBox *box(int row) const { return table()->checkBoxAt(row, 0); }
    // The last column holds a widget instead of an item. The cast gives null if the cell is empty
    // or holds something else, so a test must know that the row exists before it uses the result.
    OperatorButtonGroup *operate(int row) const
    {
        return qobject_cast<OperatorButtonGroup *>(table()->cellWidget(row, 5));
    }
    // The page reads the store when the start signal arrives, not in its constructor. Servers and
    // logins that should be there from the beginning have to be set up before this call.
    void build()
    {
        m_page.reset(new VerifyServerManagerWidget);
        emit CCommon::instance()->signalAppInitFinished();
    }

    FaceServerFixture m_fixture;
    std::unique_ptr<VerifyServerManagerWidget> m_page;
    // The records as stored, with their ids, in row order; modifyLoadsRowServer() compares the
    // dialog's record with them.
    QList<VerifyServerInfo> m_servers;
};

void FaceServerListTest::initTestCase()
{
    m_fixture.start();
    m_fixture.freshRegistry();
}

void FaceServerListTest::cleanupTestCase()
{
    m_fixture.stop();
}

// The page is not built here, because each test first decides what is in the store and who is
// logged in.
void FaceServerListTest::init()
{
    m_fixture.freshStore();
    m_servers.clear();
    takePosted(0);
}

void FaceServerListTest::cleanup()
{
    // The page goes before the logouts, so it no longer reacts to the status changes they cause.
    m_page.reset();
    m_fixture.logoutAll({{kIp, 9001}, {kIp, 9002}, {kIp, 9003}});
}

// In the fresh store the servers get the ids 1, 2 and 3. Each has two channel rows, six in all, so
// the server ids in the channel table read 1, 1, 2, 2, 3, 3.
void FaceServerListTest::fillThree()
{
    const QStringList names{"alpha", "beta", "gamma"};
    for (int i = 0; i < names.size(); ++i) {
        m_servers << FaceServerFixture::addServer(names.at(i), kIp, 9001 + i,
                                                  QStringLiteral("mark %1").arg(i));
        FaceServerFixture::bindChannel(m_servers.last().id, QString::number(10 + i), 1);
        FaceServerFixture::bindChannel(m_servers.last().id, QString::number(10 + i), 2);
    }
}

// Column 0 is read from the check-box widget and the others from the items. A missing cell gives
// "-", so it shows up in the comparison instead of being a null access.
QStringList FaceServerListTest::column(int c) const
{
    QStringList texts;
    for (int row = 0; row < table()->rowCount(); ++row) {
        if (c == 0)
            texts << (box(row) ? box(row)->text() : QStringLiteral("-"));
        else
            texts << (table()->item(row, c) ? table()->item(row, c)->text() : QStringLiteral("-"));
    }
    return texts;
}

void FaceServerListTest::emptyStoreGivesEmptyTable()
{
    build();
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(table()->columnCount(), 6);
    QStringList captions;
    for (int c = 0; c < 6; ++c)
        captions << table()->horizontalHeaderItem(c)->text();
    QCOMPARE(captions, (QStringList{"All", "Name", "Ip", "Status", "Mark", "Operator"}));
    QVERIFY(table()->header()->isSectionCheckable(0));
    QCOMPARE(table()->header()->checkState(0), int(Qt::Unchecked));
    QCOMPARE(table()->showGrid(), false);
    QCOMPARE(table()->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The page is not shown in this test, so isVisible() would be false in any case; isVisibleTo()
    // tells whether the header is hidden by itself.
    QVERIFY(!table()->verticalHeader()->isVisibleTo(table()));
}

// Servers with port 0 or with no address stay in the store but get no row. The rows are numbered
// without a gap: "last" is the fourth server stored and gets the number 2.
void FaceServerListTest::unreachableServersGetNoRow()
{
    FaceServerFixture::addServer(QStringLiteral("first"), QStringLiteral("10.0.0.1"), 8091, "a");
    FaceServerFixture::addServer(QStringLiteral("no port"), QStringLiteral("10.0.0.2"), 0);
    FaceServerFixture::addServer(QStringLiteral("no address"), QString(), 8091);
    FaceServerFixture::addServer(QStringLiteral("last"), QStringLiteral("10.0.0.3"), 1);
    // build() is not used here, because the table is to be checked between the construction and
    // the start signal.
    m_page.reset(new VerifyServerManagerWidget);
    // Nothing is read before the application has started.
    QCOMPARE(table()->rowCount(), 0);
    emit CCommon::instance()->signalAppInitFinished();
    QCOMPARE(column(0), (QStringList{"1", "2"}));
    QCOMPARE(column(1), (QStringList{"first", "last"}));
    QCOMPARE(column(2), (QStringList{"10.0.0.1", "10.0.0.3"}));
    QCOMPARE(column(3), (QStringList{"offline", "offline"}));
    QCOMPARE(column(4), (QStringList{"a", ""}));
    QCOMPARE(table()->rowHeight(0), 40);
    QCOMPARE(table()->item(0, 1)->textAlignment(), int(Qt::AlignCenter));
    QCOMPARE(box(0)->checkState(), Qt::Unchecked);
    // row() counts from 0 while the visible number counts from 1, so the box with the text "2" has
    // row 1.
    QCOMPARE(box(1)->row(), 1);
    // The check box and the button group each carry the server's whole record as their value, so a
    // row can be matched to its server without reading the cell texts.
    QCOMPARE(box(0)->value().value<VerifyServerInfo>().name, QStringLiteral("first"));
    QCOMPARE(operate(1)->value().value<VerifyServerInfo>().ip, QStringLiteral("10.0.0.3"));
    // A password never shows in a cell.
    for (int c = 1; c < 5; ++c)
        QVERIFY(!column(c).contains(QStringLiteral("Face-secret")));
}

void FaceServerListTest::statusAtBuildAndFromSignals()
{
    fillThree();
    // This login happens before the page exists, so "online" for beta must come from the manager's
    // state when the table is built, not from a signal.
    deliverLogin(kIp, 9002, 12);
    build();
    QCOMPARE(column(3), (QStringList{"offline", "online", "offline"}));

    deliverLogin(kIp, 9001, 11);
    QCOMPARE(column(3), (QStringList{"online", "online", "offline"}));
    // The refusal turns beta offline but the manager goes on listing it, which is why the signal
    // for port 9002 further down can still match its row.
    deliverLogin(kIp, 9002, 0, 4);
    QCOMPARE(column(3), (QStringList{"online", "offline", "offline"}));

    // A server that the manager does not list matches no row, even one of the table.
    emit FaceCompareDataManager::instance()->signalServerStatus(kIp, 9003, true);
    // This has alpha's port with another address. A match by port alone would turn alpha offline.
    emit FaceCompareDataManager::instance()->signalServerStatus(QStringLiteral("10.9.9.9"), 9001,
                                                                false);
    // Delivers the two signals above; the unchanged texts would prove nothing while these were
    // still waiting.
    QCoreApplication::processEvents();
    QCOMPARE(column(3), (QStringList{"online", "offline", "offline"}));
    // The signal's own flag sets the text.
    emit FaceCompareDataManager::instance()->signalServerStatus(kIp, 9002, true);
    // The text has not changed yet, because the page gets the signal through the event loop; it
    // changes after processEvents().
    QCOMPARE(column(3), (QStringList{"online", "offline", "offline"}));
    QCoreApplication::processEvents();
    QCOMPARE(column(3), (QStringList{"online", "online", "offline"}));
}

void FaceServerListTest::headerBoxFollowsRows_data()
{
    QTest::addColumn<QList<int>>("clicked");
    QTest::addColumn<int>("header");
    QTest::newRow("no rows checked") << QList<int>{} << int(Qt::Unchecked);
    QTest::newRow("some rows checked") << QList<int>{1} << int(Qt::PartiallyChecked);
    QTest::newRow("all rows checked") << QList<int>{0, 1, 2} << int(Qt::Checked);
    // The same row is clicked twice, so the header must also go back from partly checked to
    // unchecked.
    QTest::newRow("checked and cleared again") << QList<int>{2, 2} << int(Qt::Unchecked);
}

void FaceServerListTest::headerBoxFollowsRows()
{
    QFETCH(QList<int>, clicked);
    QFETCH(int, header);
    fillThree();
    build();
    for (int row : clicked)
        box(row)->box()->click();
    QCOMPARE(table()->header()->checkState(0), header);
    // A click on a check box also makes its row the current one, so the last click decides.
    if (!clicked.isEmpty())
        QCOMPARE(table()->currentRow(), clicked.last());
}

void FaceServerListTest::headerBoxChecksAndClearsAll()
{
    fillThree();
    build();
    box(0)->box()->click();
    QCOMPARE(table()->header()->checkState(0), int(Qt::PartiallyChecked));
    VexHeaderView *header = table()->header();
    // A point within the "All" section, in the coordinates of the header's viewport.
    const QPoint onAll(header->sectionViewportPosition(0) + 5, 10);
    // From the partly checked state the press checks all rows, including those not clicked before;
    // the second press clears them all.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onAll);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(box(row)->checkState(), Qt::Checked);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onAll);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(box(row)->checkState(), Qt::Unchecked);
    QCOMPARE(header->checkState(0), int(Qt::Unchecked));
}

void FaceServerListTest::deleteSelected_data()
{
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("channelServers");
    QTest::addColumn<QList<int>>("loggedOut");
    // With nothing checked the user gets a hint instead of the question, so the answer Yes in this
    // row has no effect.
    QTest::newRow("none checked") << QList<int>{} << int(NMessageBox::Yes)
                                  << QStringList{kCheckFirst}
                                  << QStringList{"alpha", "beta", "gamma"}
                                  << QStringList{"1", "1", "2", "2", "3", "3"} << QList<int>{};
    QTest::newRow("answered No") << QList<int>{0, 1, 2} << int(NMessageBox::No)
                                 << QStringList{kDeleteAsk}
                                 << QStringList{"alpha", "beta", "gamma"}
                                 << QStringList{"1", "1", "2", "2", "3", "3"} << QList<int>{};
    // Three servers are deleted but there are two logouts, because beta was never logged in.
    QTest::newRow("all checked") << QList<int>{0, 1, 2} << int(NMessageBox::Yes)
                                 << QStringList{kDeleteAsk} << QStringList{} << QStringList{}
                                 << QList<int>{11, 13};
    // The first and the last row go and the middle one stays. This fails if removing a row shifts
    // the ones still to be deleted.
    QTest::newRow("two checked") << QList<int>{0, 2} << int(NMessageBox::Yes)
                                 << QStringList{kDeleteAsk} << QStringList{"beta"}
                                 << QStringList{"2", "2"} << QList<int>{11, 13};
}

void FaceServerListTest::deleteSelected()
{
    QFETCH(QList<int>, checked);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, names);
    QFETCH(QStringList, channelServers);
    QFETCH(QList<int>, loggedOut);
    fillThree();
    // The handles 11 and 13 are what the logout requests must name later on.
    deliverLogin(kIp, 9001, 11);
    deliverLogin(kIp, 9003, 13);
    // Drops the requests posted so far, so the logouts read below come from the delete alone.
    takePosted(0);
    build();
    // Set up after build(), so a signal sent while the page is built is not counted.
    QSignalSpy refreshed(CCommon::instance(), &CCommon::signalRefreshVerifyServer);
    for (int row : checked)
        box(row)->box()->click();
    m_fixture.messages.clear();
    m_fixture.answer = answer;

    m_page->deleteButton()->click();
    QCOMPARE(m_fixture.messages, messages);
    QCOMPARE(FaceServerFixture::readBack("select name from table_device order by id"), names);
    QCOMPARE(FaceServerFixture::readBack("select serverid from table_channel order by id"),
             channelServers);
    // The table must agree with the store after the delete, without a rebuild called by the test.
    QCOMPARE(column(1), names);
    QList<int> handles;
    // A logout request names the login by its handle, in param1.
    for (const Korv_Proto_t &r : takePosted(LOT_FServer_Logout))
        handles << r.param1;
    QCOMPARE(handles, loggedOut);
    // One announcement for the whole selection, not one for each server deleted.
    QCOMPARE(refreshed.count(), loggedOut.isEmpty() ? 0 : 1);
    if (!loggedOut.isEmpty()) {
        QVERIFY(!FaceCompareDataManager::instance()->getServerStaus(kIp, 9001));
        FaceServerState state;
        // state stays empty when the manager does not list the server. So the delete has removed
        // it there, not just turned it offline.
        FaceCompareDataManager::instance()->getServerStaus(kIp, 9003, &state);
        QVERIFY(state.ip.isEmpty());
        QCOMPARE(table()->header()->checkState(0), int(Qt::Unchecked));
    }
}

void FaceServerListTest::deleteOne()
{
    fillThree();
    deliverLogin(kIp, 9002, 12);
    takePosted(0);
    build();
    QSignalSpy refreshed(CCommon::instance(), &CCommon::signalRefreshVerifyServer);
    // Both rows are checked so that the header is partly checked before and after. Once beta is
    // gone, one of the two remaining rows is checked.
    box(0)->box()->click();
    box(1)->box()->click();

    m_fixture.answer = NMessageBox::No;
    operate(1)->deleteButton()->click();
    // Runs what the press may have queued. Without this, an unchanged table could simply mean that
    // the press was not handled yet.
    QCoreApplication::processEvents();
    QCOMPARE(m_fixture.messages, QStringList{kDeleteAsk});
    QCOMPARE(table()->rowCount(), 3);
    QCOMPARE(refreshed.count(), 0);

    m_fixture.answer = NMessageBox::Yes;
    operate(1)->deleteButton()->click();
    QCoreApplication::processEvents();
    QCOMPARE(column(1), (QStringList{"alpha", "gamma"}));
    QCOMPARE(FaceServerFixture::readBack("select name from table_device order by id"),
             (QStringList{"alpha", "gamma"}));
    // The channels of the deleted server, id 2, go with it, and those of the other two stay.
    QCOMPARE(FaceServerFixture::readBack("select serverid from table_channel order by id"),
             (QStringList{"1", "1", "3", "3"}));
    const std::vector<Korv_Proto_t> logouts = takePosted(LOT_FServer_Logout);
    QCOMPARE(int(logouts.size()), 1);
    // 12 is the handle from beta's login, so the right server was logged out.
    QCOMPARE(logouts[0].param1, 12);
    QCOMPARE(refreshed.count(), 1);
    // The header follows the rows that are left: "alpha" alone is checked.
    QCOMPARE(table()->header()->checkState(0), int(Qt::PartiallyChecked));
}

void FaceServerListTest::refusedDeleteKeepsRow_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("delete selected") << true;
    QTest::newRow("delete one") << false;
}

// The user confirms, but the store cannot be written. The row and its channels must stay, while
// the logout that comes before the delete is not taken back.
void FaceServerListTest::refusedDeleteKeepsRow()
{
    QFETCH(bool, selected);
    fillThree();
    deliverLogin(kIp, 9002, 12);
    takePosted(0);
    build();
    QSignalSpy refreshed(CCommon::instance(), &CCommon::signalRefreshVerifyServer);
    m_fixture.answer = NMessageBox::Yes;
    FaceServerFixture::makeStoreReadOnly();
    if (selected) {
        box(1)->box()->click();
        m_page->deleteButton()->click();
    } else {
        operate(1)->deleteButton()->click();
        QCoreApplication::processEvents();
    }
    // Undone before the first check, because a failing check leaves the function at once and would
    // keep the store read-only.
    FaceServerFixture::makeStoreWritable();
    QCOMPARE(column(1), (QStringList{"alpha", "beta", "gamma"}));
    QCOMPARE(FaceServerFixture::readBack("select name from table_device order by id"),
             (QStringList{"alpha", "beta", "gamma"}));
    QCOMPARE(FaceServerFixture::readBack("select count(*) from table_channel"),
             QStringList{"6"});
    // The logout comes first and has happened.
    QCOMPARE(int(takePosted(LOT_FServer_Logout).size()), 1);
    // Beta was online before the delete; it now reads "offline" because of the logout.
    QCOMPARE(column(3), (QStringList{"offline", "offline", "offline"}));
    // In the "delete selected" case beta's box was checked, so a delete that fails clears the
    // selection too.
    QCOMPARE(table()->header()->checkState(0), int(Qt::Unchecked));
    // The refresh is announced even though no server was removed.
    QCOMPARE(refreshed.count(), 1);
}

void FaceServerListTest::numbersKeptUntilRebuild()
{
    fillThree();
    build();
    m_fixture.answer = NMessageBox::Yes;
    operate(1)->deleteButton()->click();
    QCoreApplication::processEvents();
    // Deleting a row does not renumber the others: "gamma" keeps its 3 until the table is rebuilt.
    QCOMPARE(column(0), (QStringList{"1", "3"}));
    // row() still gives the index from when the table was built. After a delete it is no longer
    // the row in the table: this box now stands in row 1 and reports 2.
    QCOMPARE(box(1)->row(), 2);
    m_page->refreshServerTable();
    QCOMPARE(column(0), (QStringList{"1", "2"}));
    QCOMPARE(column(1), (QStringList{"alpha", "gamma"}));
}

void FaceServerListTest::addShowsDialogOnce()
{
    build();
    NewVerifyServerWidget *dialog = m_page->dialog();
    // Puts leftovers into the closed dialog, so the checks below show that opening it for a new
    // server wipes them.
    dialog->portEdit()->setText(QStringLiteral("1234"));
    dialog->nameEdit()->setText(QStringLiteral("left over"));
    m_page->addButton()->click();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    // The page gives the dialog its own size here; by itself it is 500 x 460.
    QCOMPARE(dialog->size(), QSize(600, 450));
    QCOMPARE(dialog->editMode(), int(NewVerifyServerWidget::AddMode));
    QCOMPARE(dialog->portEdit()->text(), QStringLiteral("8091"));
    QCOMPARE(dialog->nameEdit()->text(), QString());
    QCOMPARE(dialog->statusLabel()->text(), QStringLiteral("check online?"));

    // A second showing while it is open changes nothing.
    dialog->nameEdit()->setText(QStringLiteral("typing"));
    // click() reaches the button although the modal dialog would keep a mouse press away from it.
    // The typed name must survive.
    m_page->addButton()->click();
    QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("typing"));
    dialog->hide();
}

void FaceServerListTest::modifyLoadsRowServer()
{
    fillThree();
    build();
    operate(2)->modifyButton()->click();
    QCoreApplication::processEvents();
    NewVerifyServerWidget *dialog = m_page->dialog();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->editMode(), int(NewVerifyServerWidget::ModifyMode));
    QCOMPARE(dialog->size(), QSize(600, 450));
    // The id matters most: with a wrong one, saving would change another server.
    QCOMPARE(dialog->server().id, m_servers.at(2).id);
    QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("gamma"));
    QCOMPARE(dialog->addressEdit()->text(), kIp);
    QCOMPARE(dialog->portEdit()->text(), QStringLiteral("9003"));
    QCOMPARE(dialog->userEdit()->text(), QStringLiteral("face-user"));
    QCOMPARE(dialog->passwordEdit()->text(), QStringLiteral("Face-secret"));
    QCOMPARE(dialog->markEdit()->text(), QStringLiteral("mark 2"));
    QCOMPARE(table()->currentRow(), 2);
    // The title does not change with the mode.
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("add server"));
    dialog->hide();
}

void FaceServerListTest::savedDialogRebuildsAndAnnounces()
{
    fillThree();
    build();
    QSignalSpy refreshed(CCommon::instance(), &CCommon::signalRefreshVerifyServer);
    // Checks the header, and through it all rows, so that the unchecked boxes after the save can
    // only come from the rebuild.
    table()->header()->setCheckState(Qt::Checked, 0);
    operate(0)->modifyButton()->click();
    QCoreApplication::processEvents();
    NewVerifyServerWidget *dialog = m_page->dialog();
    dialog->markEdit()->setText(QStringLiteral("new remark"));
    // The name, address and port are unchanged, which is allowed because the server's own row does
    // not count as a duplicate.
    dialog->saveButton()->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(column(4), (QStringList{"new remark", "mark 1", "mark 2"}));
    // The rebuilt rows are unchecked, and the header says so.
    QCOMPARE(box(0)->checkState(), Qt::Unchecked);
    QCOMPARE(table()->header()->checkState(0), int(Qt::Unchecked));
    QCOMPARE(refreshed.count(), 1);

    m_page->addButton()->click();
    dialog->nameEdit()->setText(QStringLiteral("delta"));
    dialog->addressEdit()->setText(QStringLiteral("10.1.1.1"));
    dialog->userEdit()->setText(QStringLiteral("u"));
    dialog->passwordEdit()->setText(QStringLiteral("p"));
    // The port was not set in this test; opening the dialog for a new server has filled in 8091,
    // which makes the form complete.
    dialog->saveButton()->click();
    QCOMPARE(column(1), (QStringList{"alpha", "beta", "gamma", "delta"}));
    QCOMPARE(column(0), (QStringList{"1", "2", "3", "4"}));
    // The spy counts on from the first save: each save announces one refresh.
    QCOMPARE(refreshed.count(), 2);
}

// A cell whose value holds no server matches nothing and removes nothing else.
void FaceServerListTest::cellWithoutServer()
{
    fillThree();
    deliverLogin(kIp, 9001, 11);
    build();
    // A number cannot be converted to a server record, so this row can no longer be matched to its
    // server.
    box(0)->setValue(QVariant(42));
    deliverLogin(kIp, 9001, 0, 4);
    // The server is offline now, but its row keeps the old "online", and no other row is changed
    // in its place.
    QCOMPARE(column(3), (QStringList{"online", "offline", "offline"}));
    deliverLogin(kIp, 9001, 11);
    QCOMPARE(column(3), (QStringList{"online", "offline", "offline"}));
}

void FaceServerListTest::columnWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("widths");
    // The columns take 10, 15, 15, 10, 25 and 25 percent of the page's width.
    QTest::newRow("1000") << 1000 << QList<int>{100, 150, 150, 100, 250, 250};
    // Fractions are cut off, not rounded: 320.75 becomes 320 and 192.45 becomes 192. The sum is
    // 1280, so 3 of the 1283 pixels stay uncovered.
    QTest::newRow("1283") << 1283 << QList<int>{128, 192, 192, 128, 320, 320};
    QTest::newRow("640") << 640 << QList<int>{64, 96, 96, 64, 160, 160};
}

void FaceServerListTest::columnWidths()
{
    QFETCH(int, width);
    QFETCH(QList<int>, widths);
    build();
    m_page->resize(width, 400);
    m_page->show();
    // The widths are read once the window is really shown, when the layout has given the table its
    // final size.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QList<int> seen;
    for (int c = 0; c < 6; ++c)
        seen << table()->columnWidth(c);
    QCOMPARE(seen, widths);
    QCOMPARE(table()->horizontalHeader()->height(), 35);
}

QTEST_MAIN(FaceServerListTest)
#include "tst_faceserverlist.moc"
