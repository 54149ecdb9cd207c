// The decoder node dialog: the stored nodes and the master's node list, the node search and
// what it offers, link, in-place edit with the pause before the re-add, unlink, the walls a
// node change removes, keys and close, the password kept out of sight, and the opening
// sequence through the video-wall pages.

#include "NodeDialogTest.h"

#include "Managers/VideoWallPages.h"
#include "VideoWallRegistration.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

using namespace nodetest;

namespace {

// One list shared by the message handler, a plain function that cannot capture, and the tests;
// init() empties it.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

// While installed it takes the place of Qt's own output, so messages are collected here and not
// printed. cleanup() puts the default handler back.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines() << message;
}

// Checks a request block byte by byte, so leftovers in padding or unused fields are found as well.
bool zeroed(const void *block, size_t size)
{
    const auto *bytes = static_cast<const unsigned char *>(block);
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

// Whether any receiver took the block of the notices that pass.
class NoticeProbe : public QObject
{
public:
    // Qt calls receivers in the order they connected, so the probe sees only what earlier
    // receivers did with a block. Create it after the dialog or registry whose behaviour is being
    // checked.
    NoticeProbe()
    {
        connect(CCommon::instance(), &CCommon::signalDeviceNotice, this, [this](void *p) {
            taken << static_cast<DEVICENOTICE *>(p)->dataTaken();
        });
    }
    QList<bool> taken;
};

// Reads the registry's copy of the device. The tests expect one output more than the master has
// nodes with an id: two such nodes give 3, none gives 1.
int outputsOf(int id)
{
    DeviceInfo device;
    CDevManager::instance()->getDevice(id, &device);
    return device.videoOutNum;
}

// Counts in the wall store's view of the walls, so rows written straight into the file count only
// after reloadCaches().
int wallsOf(int master)
{
    QList<TvWallInfo> walls;
    TvWallManage::instance()->getTvWalls(walls);
    return int(std::count_if(walls.cbegin(), walls.cend(),
                             [master](const TvWallInfo &w) { return w.master == master; }));
}

} // namespace

// Each case plays the decoder by hand: a click makes the dialog post a request, m_posts takes it
// from the fake engine, and the test answers it with a result and a filled block. Pauses are not
// waited for but ended by ticking the dialog's timers, which keeps the order of events fixed.
class NodeDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init() and cleanup() around every test function and every data row, so no stored
    // node, wall or post carries over to the next.
    void init();
    void cleanup();
    void reloadListsTheMastersStoredNodes();
    void nodeListReconcile_data();
    void nodeListReconcile();
    void nodeListOfAnotherRequesterChangesNothing();
    void searchOffers_data();
    void searchOffers();
    void searchReplyWithAnotherResultStaysPending();
    void searchTimeOutEnablesRefresh();
    void linkMovesTheRowAndSendsTheAdd_data();
    void linkMovesTheRowAndSendsTheAdd();
    void editSendsRemoveThenAddAfterThePause();
    void closeDuringThePauseSendsNothingMore();
    void editWithoutChangeSendsNothing();
    void portThatIsNoNumberIsNotSent();
    void clickOutsideTheEditedRowCommitsIt();
    void repliesAfterCloseAreFreedByTheRegistry();
    void unlinkOffersTheNodeAgain();
    void wallsGoOnlyForOwnSuccessfulChange_data();
    void wallsGoOnlyForOwnSuccessfulChange();
    void keysNeitherCloseNorAccept();
    void closeAfterChangeRefreshesDecoders();
    void passwordStaysOutOfSight();
    void openingSequenceThroughThePages();
    void badNodeListCountsAreBounded_data();
    void badNodeListCountsAreBounded();

private:
    std::unique_ptr<NVDConfigWidget> openDialog(int master = kNodeMaster);
    // The dialog over one stored node, 10.0.3.5:37777, that the master knows as "nd-7".
    std::unique_ptr<NVDConfigWidget> openLinkedNode();
    void answerNodeList(NVDConfigWidget &dialog, const QList<StateEntry> &entries);
    void search(NVDConfigWidget &dialog, const QList<Found> &found);
    void editRow(NVDConfigWidget &dialog, int row, int column, const QString &text);

    // Takes what the dialog sent and delivers the answers. Taking also forgets, so a later look
    // sees only newer posts.
    Posts m_posts;
};

void NodeDialogTest::init()
{
    wallconfigtest::startFakeSite();
    addDevice(decoder(kNodeMaster, QStringLiteral("VDU4470")));
    addDevice(decoder(kOtherMaster, QStringLiteral("VDU4470")));
    // Stands at an address that searchOffers() lets the search find, to show that a registered
    // device is not offered as a node.
    DeviceInfo camera = registrytest::device(30, QStringLiteral("cam30"), 0);
    camera.ip = QStringLiteral("10.0.3.20");
    camera.port = 37777;
    addDevice(camera);
    // A config file left by an earlier run must not decide the credentials; those set next are the
    // ones expected in learnt nodes and in add requests.
    QFile::remove(ConfigKeys::fileName);
    setCredentials(kUser, kPassword);
    // Drops what the set-up itself posted, so that a case counts only its own requests.
    m_posts.take();
    logLines().clear();
}

void NodeDialogTest::cleanup()
{
    // The posts are cleared while the site still stands; stopping it comes after.
    m_posts.clear();
    // Done here and not at the end of the password test, because a failed check returns from a
    // test early and would leave the handler installed.
    qInstallMessageHandler(nullptr);
    wallconfigtest::stopFakeSite();
    QFile::remove(ConfigKeys::fileName);
}

// Setting the decoder loads the stored nodes and posts one node list request, which the caller
// must answer or take away. The dialog stays hidden; cases that check visibility call show()
// themselves.
std::unique_ptr<NVDConfigWidget> NodeDialogTest::openDialog(int master)
{
    auto dialog = std::make_unique<NVDConfigWidget>();
    dialog->setDecoder(master);
    dialog->resize(700, 480);
    return dialog;
}

// Stored id and address match the answer given, so the reconcile leaves the row in place and the
// case starts from a settled list.
std::unique_ptr<NVDConfigWidget> NodeDialogTest::openLinkedNode()
{
    SqlDeviceDatabase::instance()->addNvdNode(
        node(QStringLiteral("10.0.3.5"), 37777, kNodeMaster, QStringLiteral("nd-7")));
    auto dialog = openDialog();
    answerNodeList(*dialog, {{"nd-7", 0, "10.0.3.5", 37777}});
    return dialog;
}

void NodeDialogTest::answerNodeList(NVDConfigWidget &dialog, const QList<StateEntry> &entries)
{
    // The newest request is answered if there are several. A failed check here returns only from
    // this helper, and the calling test goes on.
    const std::vector<Korv_Proto_t> asks = m_posts.takeOf(LOT_Decode_GetNodeState);
    QVERIFY(!asks.empty());
    m_posts.answer(asks.back(), 0, [&](Korv_Proto_t &r) { fillNodeState(r, entries); });
    // Stands in for the pause between the reply and the reconcile; without it the table would
    // still show the stored rows.
    dialog.reconcileTimer()->tick();
}

// Needs a dialog with no search pending, since Refresh then sends nothing and the count below
// fails. The answer carries result 1, which the dialog takes as a finished search.
void NodeDialogTest::search(NVDConfigWidget &dialog, const QList<Found> &found)
{
    dialog.refreshButton()->click();
    const std::vector<Korv_Proto_t> asks = m_posts.takeOf(LOT_Decode_SearchDecodeNode);
    QCOMPARE(int(asks.size()), 1);
    m_posts.answer(asks.back(), 1, [&](Korv_Proto_t &r) { fillFound(r, found); });
}

// The same button opens the row for editing and, pressed again, commits it. Column 2 is the port,
// 3 the user and 4 the password.
void NodeDialogTest::editRow(NVDConfigWidget &dialog, int row, int column, const QString &text)
{
    NVDOperatorWidget *cell = dialog.operatorOf(dialog.managedTable(), row);
    cell->modifyButton()->click();
    dialog.editOf(row, column)->edit()->setText(text);
    cell->modifyButton()->click();
}

void NodeDialogTest::reloadListsTheMastersStoredNodes()
{
    SqlDeviceDatabase *store = SqlDeviceDatabase::instance();
    store->addNvdNode(node(QStringLiteral("10.0.3.9"), 37777, kNodeMaster));
    // Belongs to the other master and must not turn up in this dialog.
    store->addNvdNode(node(QStringLiteral("10.0.4.1"), 37777, kOtherMaster));
    store->addNvdNode(node(QStringLiteral("10.0.3.2"), 37000, kNodeMaster, QStringLiteral("nd-1")));

    auto dialog = openDialog();
    // Rows keep the order in which they were stored, not that of the addresses: .9 comes before
    // .2.
    QCOMPARE(managedLine(*dialog),
             QStringLiteral("10.0.3.9:37777 online  | 10.0.3.2:37000 online nd-1"));
    QCOMPARE(cellText(*dialog, 1, 0), QStringLiteral("2"));
    const std::vector<Korv_Proto_t> asks = m_posts.takeOf(LOT_Decode_GetNodeState);
    QCOMPARE(int(asks.size()), 1);
    QCOMPARE(QString::fromLatin1(asks[0].text1), QStringLiteral("12"));
    // The request carries the dialog's own value, by which it later tells its replies from those
    // to other requesters.
    QCOMPARE(asks[0].value, dialog->requestValue());
    // The reply is written into this same block, so it has to be full size and start out empty.
    QVERIFY(zeroed(asks[0].rects, sizeof(NvdNodeState)));
}

void NodeDialogTest::nodeListReconcile_data()
{
    QTest::addColumn<QList<StateEntry>>("entries");
    QTest::addColumn<QString>("managed");
    QTest::addColumn<QString>("stored");
    // One more than the nodes left: the first row keeps two, so 3.
    QTest::addColumn<int>("outputs");

    // A stored row taken over by address, a stored row the master does not name dropped, a
    // duplicate of "nd-8" dropped, "nd-8" learnt.
    QTest::newRow("adopt, drop and learn")
        << QList<StateEntry>{{"nd-7", 3, "10.0.3.5", 37777}, {"nd-8", 0, "10.0.3.6", 37777},
                             {"nd-8", 0, "10.0.3.7", 37777}}
        << "10.0.3.5:37777 user or pass invalid nd-7 | 10.0.3.6:37777 online nd-8"
        << "10.0.3.5:37777,10.0.3.6:37777" << 3;
    QTest::newRow("same address twice")
        << QList<StateEntry>{{"nd-7", 0, "10.0.3.5", 37777}, {"nd-9", 0, "10.0.3.5", 37777}}
        << "10.0.3.5:37777 online nd-7" << "10.0.3.5:37777" << 2;
    // An empty list is a valid answer and not a failure: both stored nodes are removed and the
    // master is back to its single output.
    QTest::newRow("no node at all") << QList<StateEntry>{} << "" << "" << 1;
}

void NodeDialogTest::nodeListReconcile()
{
    QFETCH(QList<StateEntry>, entries);
    SqlDeviceDatabase::instance()->addNvdNode(node(QStringLiteral("10.0.3.5"), 37777, kNodeMaster));
    SqlDeviceDatabase::instance()->addNvdNode(node(QStringLiteral("10.0.3.9"), 37777, kNodeMaster));
    auto dialog = openDialog();

    const std::vector<Korv_Proto_t> asks = m_posts.takeOf(LOT_Decode_GetNodeState);
    // The reply only starts the timer; table and store change when it fires.
    m_posts.answer(asks.back(), 0, [&](Korv_Proto_t &r) { fillNodeState(r, entries); });
    // Nothing is reconciled before the pause is over.
    QCOMPARE(dialog->managedTable()->rowCount(), 2);
    QVERIFY(dialog->reconcileTimer()->isActive());
    QCOMPARE(dialog->reconcileTimer()->interval(), 200);
    dialog->reconcileTimer()->tick();

    QTEST(managedLine(*dialog), "managed");
    QTEST(storedLine(kNodeMaster), "stored");
    QTEST(outputsOf(kNodeMaster), "outputs");
    // Whatever the reply held, a node that stays in the store must have an id by now.
    for (const NvdNodeDBInfo &n : storedNodes(kNodeMaster)) {
        QVERIFY(!n.nodeid.isEmpty());
        // Only the learnt node is checked for its fields: the reply brings no type or credentials,
        // so the type and the configured user and password are filled in by the dialog.
        if (n.ip == QLatin1String("10.0.3.6")) {
            QCOMPARE(n.devtype, QStringLiteral("VDU4470"));
            QCOMPARE(n.user, kUser);
            QCOMPARE(n.pass, kPassword);
            QCOMPARE(n.mark, QStringLiteral("online"));
        }
    }
}

void NodeDialogTest::nodeListOfAnotherRequesterChangesNothing()
{
    SqlDeviceDatabase::instance()->addNvdNode(node(QStringLiteral("10.0.3.5"), 37777, kNodeMaster));
    auto dialog = openDialog();
    m_posts.take();
    // Made after the dialog, so it records whether the dialog or the registry claimed the block.
    NoticeProbe probe;
    auto *block = new char[sizeof(NvdNodeState)]();
    Korv_Proto_t r = registrytest::reply(LOT_Decode_GetNodeState, QStringLiteral("12"), 0);
    r.rects = block;
    // Any value that is neither the dialog's nor the node cache's would do.
    r.value = 0x5151;
    // An empty list is the most telling reply here: if the dialog accepted it, the stored node
    // would be removed, as in the "no node at all" row above.
    fillNodeState(r, {});
    registrytest::deliver(r);
    // Ticked even so, to show that the foreign reply left nothing behind to be reconciled.
    dialog->reconcileTimer()->tick();
    QCOMPARE(probe.taken, QList<bool>{false});
    QCOMPARE(managedLine(*dialog), QStringLiteral("10.0.3.5:37777 online "));
    QCOMPARE(storedLine(kNodeMaster), QStringLiteral("10.0.3.5:37777"));
    // No receiver took the block, so it still belongs to the test.
    releaseNoticeData(block);
}

// The expected text is number, address, type and state of each offered row. A type found as
// "VDU4470" is listed as "VDU4470-master", and one that already has the ending keeps it unchanged.
void NodeDialogTest::searchOffers_data()
{
    QTest::addColumn<bool>("managedRow");
    QTest::addColumn<QList<Found>>("found");
    QTest::addColumn<QString>("offered");

    QTest::newRow("same address twice listed once")
        << false
        << QList<Found>{{"10.0.3.30", 37777, "VDU4470"}, {"10.0.3.30", 37777, "VDU4470"}}
        << "1 10.0.3.30 VDU4470-master UnManaged";
    QTest::newRow("registered device and another master's node not offered")
        << false
        << QList<Found>{{"10.0.3.20", 37777, "VDU4470"}, {"10.0.4.1", 37777, "VDU4470"},
                        {"10.0.3.31", 37777, "VDU4470-master"}}
        << "1 10.0.3.31 VDU4470-master UnManaged";
    // Once a node is managed, .30 is left out for lacking the master ending, and .5 because it is
    // the managed node itself.
    QTest::newRow("with a managed row only masters")
        << true
        << QList<Found>{{"10.0.3.30", 37777, "VDU4470"}, {"10.0.3.31", 37777, "VDU4470-master"},
                        {"10.0.3.5", 37777, "VDU4470-master"}}
        << "1 10.0.3.31 VDU4470-master UnManaged";
}

void NodeDialogTest::searchOffers()
{
    QFETCH(bool, managedRow);
    QFETCH(QList<Found>, found);
    SqlDeviceDatabase::instance()->addNvdNode(node(QStringLiteral("10.0.4.1"), 37777, kOtherMaster));
    if (managedRow)
        SqlDeviceDatabase::instance()->addNvdNode(
            node(QStringLiteral("10.0.3.5"), 37777, kNodeMaster));
    auto dialog = openDialog();
    // The node list request is dropped unanswered, so no reconcile can remove the managed row
    // during the search.
    m_posts.take();

    dialog->refreshButton()->click();
    QVERIFY(dialog->isSearching());
    QVERIFY(!dialog->refreshButton()->isEnabled());
    // isHidden() and not isVisible(): the dialog was never shown, so none of its children count as
    // visible.
    QVERIFY(!dialog->busyIndicator()->isHidden());
    const std::vector<Korv_Proto_t> asks = m_posts.takeOf(LOT_Decode_SearchDecodeNode);
    QCOMPARE(int(asks.size()), 1);
    // The request names 200 as its result, and the block checked below has room for that many
    // records.
    QCOMPARE(asks[0].result, 200);
    QCOMPARE(QString::fromLatin1(asks[0].text1), QStringLiteral("12"));
    QVERIFY(zeroed(asks[0].rects, 200 * sizeof(NvdNodeInfo)));
    // A second Refresh while the search is pending sends nothing.
    dialog->refreshButton()->click();
    QVERIFY(m_posts.takeOf(LOT_Decode_SearchDecodeNode).empty());

    m_posts.answer(asks[0], 1, [&](Korv_Proto_t &r) { fillFound(r, found); });
    QTEST(onlineLine(*dialog), "offered");
    QVERIFY(!dialog->isSearching());
    QVERIFY(dialog->refreshButton()->isEnabled());
    QVERIFY(dialog->busyIndicator()->isHidden());
}

void NodeDialogTest::searchReplyWithAnotherResultStaysPending()
{
    auto dialog = openDialog();
    // Shown because the last check, that Close was refused, means something only for a visible
    // dialog.
    dialog->show();
    m_posts.take();
    dialog->refreshButton()->click();
    const std::vector<Korv_Proto_t> asks = m_posts.takeOf(LOT_Decode_SearchDecodeNode);
    // The block does hold a node, so the empty table shows that the result was looked at before
    // the contents.
    m_posts.answer(asks[0], 0, [&](Korv_Proto_t &r) {
        fillFound(r, {{"10.0.3.30", 37777, "VDU4470"}});
        r.result = -1; // the master could not search
    });
    QVERIFY(dialog->isSearching());
    QCOMPARE(dialog->onlineTable()->rowCount(), 0);
    // Close is refused while the search is pending.
    dialog->closeButton()->click();
    QVERIFY(dialog->isVisible());
}

void NodeDialogTest::searchTimeOutEnablesRefresh()
{
    auto dialog = openDialog();
    dialog->show();
    m_posts.take();
    dialog->refreshButton()->click();
    // The search runs out on the 30th tick: after 29 it must still be pending, and the one that
    // follows ends it.
    for (int second = 0; second < 29; ++second)
        dialog->busyIndicator()->pictureTimer()->tick();
    QVERIFY(dialog->isSearching());
    dialog->busyIndicator()->pictureTimer()->tick();
    QVERIFY(!dialog->isSearching());
    QVERIFY(dialog->busyIndicator()->isHidden());
    QVERIFY(dialog->refreshButton()->isEnabled());
    m_posts.take();
    // The time-out must free the dialog for a new search, not just hide the indicator.
    dialog->refreshButton()->click();
    QCOMPARE(int(m_posts.takeOf(LOT_Decode_SearchDecodeNode).size()), 1);
    // This second search gets no answer, so its indicator is stopped by hand.
    dialog->busyIndicator()->stop();
}

// Only result 1 brings an id. Every answer carries "nd-11" in its text, so the failure rows also
// show that the id is ignored when the add failed.
void NodeDialogTest::linkMovesTheRowAndSendsTheAdd_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("nodeId");
    QTest::addColumn<QString>("storedId");

    QTest::newRow("added") << 1 << "online" << "nd-11" << "nd-11";
    QTest::newRow("locked") << -9995 << "locked!" << "" << "";
    QTest::newRow("bad credentials") << -9997 << "user or pass invalid!" << "" << "";
    // A code the dialog has no text for still gives a readable state.
    QTest::newRow("unknown code") << -42 << "unknown" << "" << "";
}

void NodeDialogTest::linkMovesTheRowAndSendsTheAdd()
{
    QFETCH(int, result);
    auto dialog = openDialog();
    // Two nodes are found so that linking the first shows the other one moving up and being
    // renumbered from 2 to 1.
    search(*dialog, {{"10.0.3.30", 37777, "VDU4470"}, {"10.0.3.31", 37778, "VDU4470"}});
    m_posts.take();

    dialog->operatorOf(dialog->onlineTable(), 0)->linkButton()->click();
    QCOMPARE(onlineLine(*dialog), QStringLiteral("1 10.0.3.31 VDU4470-master UnManaged"));
    // The row moves and is stored before the master has answered, with state online and no id yet.
    QCOMPARE(managedLine(*dialog), QStringLiteral("10.0.3.30:37777 online "));
    const QList<NvdNodeDBInfo> stored = storedNodes(kNodeMaster);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].user, kUser);
    QCOMPARE(stored[0].pass, kPassword);
    QCOMPARE(stored[0].devtype, QStringLiteral("VDU4470-master"));

    const std::vector<Korv_Proto_t> adds = m_posts.takeOf(LOT_Decode_ControlDecodeNode);
    QCOMPARE(int(adds.size()), 1);
    // In a node control request, result 1 asks for an add and 2 for a removal.
    QCOMPARE(adds[0].result, 1);
    QCOMPARE(QString::fromLatin1(adds[0].text1), QStringLiteral("12"));
    const auto *add = static_cast<const NvdNodeAddInfo *>(adds[0].rects);
    QCOMPARE(QString::fromLatin1(add->ip), QStringLiteral("10.0.3.30"));
    QCOMPARE(add->port, 37777);
    // The search result has no web port, so the dialog supplies 80 itself.
    QCOMPARE(add->webport, 80);
    QCOMPARE(QString::fromLatin1(add->user), kUser);
    QCOMPARE(QString::fromLatin1(add->pass), kPassword);
    QVERIFY(zeroed(add->reserved, sizeof add->reserved));

    // The master hands out the node's id in the second text of its reply.
    m_posts.answer(adds[0], result, [](Korv_Proto_t &r) {
        std::strncpy(r.text2, "nd-11", sizeof r.text2 - 1);
    });
    QFETCH(QString, status);
    QFETCH(QString, nodeId);
    QCOMPARE(managedLine(*dialog), QStringLiteral("10.0.3.30:37777 %1 %2").arg(status, nodeId));
    // A failed add does not take the row back: the node stays stored, and only its state tells
    // what happened.
    QCOMPARE(storedNodes(kNodeMaster).size(), 1);
    QTEST(storedNodes(kNodeMaster)[0].nodeid, "storedId");
    // A node without an id adds no output, so the failure rows stay at 1.
    QCOMPARE(outputsOf(kNodeMaster), nodeId.isEmpty() ? 1 : 2);
}

// A changed node is removed under its old id and added again with the new data, with a pause
// between the two requests.
void NodeDialogTest::editSendsRemoveThenAddAfterThePause()
{
    auto dialog = openLinkedNode();
    m_posts.take();

    editRow(*dialog, 0, 2, QStringLiteral("37790"));
    // The new port is stored at the commit, ahead of any answer.
    QCOMPARE(storedLine(kNodeMaster), QStringLiteral("10.0.3.5:37790"));
    std::vector<Korv_Proto_t> sent = m_posts.takeOf(LOT_Decode_ControlDecodeNode);
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(sent[0].result, 2);
    QCOMPARE(QString::fromLatin1(sent[0].text2), QStringLiteral("nd-7"));
    // The row is locked during the pause, so it cannot be edited or unlinked between the removal
    // and the add.
    QVERIFY(!dialog->editOf(0, 1)->isEnabled());
    QVERIFY(!dialog->operatorOf(dialog->managedTable(), 0)->isEnabled());
    QVERIFY(dialog->readdTimer()->isActive());
    QCOMPARE(dialog->readdTimer()->interval(), 2000);

    dialog->readdTimer()->tick();
    sent = m_posts.takeOf(LOT_Decode_ControlDecodeNode);
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(sent[0].result, 1);
    // The add is built from the edited row and carries the new port, not the one the node was
    // removed with.
    QCOMPARE(static_cast<const NvdNodeAddInfo *>(sent[0].rects)->port, 37790);
    QVERIFY(dialog->editOf(0, 1)->isEnabled());
}

void NodeDialogTest::closeDuringThePauseSendsNothingMore()
{
    auto dialog = openLinkedNode();
    dialog->show();
    m_posts.take();
    editRow(*dialog, 0, 3, QStringLiteral("operator"));
    QCOMPARE(int(m_posts.takeOf(LOT_Decode_ControlDecodeNode).size()), 1);
    // The pointer turns null when the timer is destroyed, which proves that the pending add died
    // with the dialog and cannot fire later.
    QPointer<TickTimer> pause = dialog->readdTimer();
    dialog->closeButton()->click();
    QVERIFY(!dialog->isVisible());
    dialog.reset();
    QVERIFY(pause.isNull());
    // One turn of the event loop lets anything still queued run before the check.
    QTest::qWait(0);
    QVERIFY(m_posts.takeOf(LOT_Decode_ControlDecodeNode).empty());
}

// Committing the same text must not cost a removal and an add, nor mark the dialog as changed,
// which would refresh the decoders at close.
void NodeDialogTest::editWithoutChangeSendsNothing()
{
    auto dialog = openLinkedNode();
    m_posts.take();
    editRow(*dialog, 0, 2, QStringLiteral("37777"));
    QVERIFY(m_posts.take().empty());
    QVERIFY(!dialog->readdTimer()->isActive());
    QVERIFY(!dialog->hasChanged());
}

// A text that does not parse is stored as port 0, and neither the removal nor the add goes out.
void NodeDialogTest::portThatIsNoNumberIsNotSent()
{
    auto dialog = openLinkedNode();
    m_posts.take();
    editRow(*dialog, 0, 2, QStringLiteral("37x"));
    QVERIFY(m_posts.take().empty());
    QCOMPARE(storedLine(kNodeMaster), QStringLiteral("10.0.3.5:0"));
}

void NodeDialogTest::clickOutsideTheEditedRowCommitsIt()
{
    auto dialog = openLinkedNode();
    dialog->show();
    m_posts.take();
    dialog->operatorOf(dialog->managedTable(), 0)->modifyButton()->click();
    dialog->editOf(0, 3)->edit()->setText(QStringLiteral("operator"));
    QVERIFY(dialog->editOf(0, 3)->isEditing());
    // Typing alone sends nothing; the commit does.
    QVERIFY(m_posts.take().empty());
    // The click lands in the other table, outside the edited row, and acts like a second press of
    // the modify button.
    wallconfigtest::click(dialog->onlineTable()->viewport(), QPoint(20, 20));
    QVERIFY(!dialog->editOf(0, 3)->isEditing());
    QCOMPARE(storedNodes(kNodeMaster).value(0).user, QStringLiteral("operator"));
    const std::vector<Korv_Proto_t> sent = m_posts.takeOf(LOT_Decode_ControlDecodeNode);
    // Only the removal is out; the add waits for the pause, as after any other commit.
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(sent[0].result, 2);
}

// Replies can arrive when the dialog that asked is gone. Their blocks then need another owner, or
// they would leak.
void NodeDialogTest::repliesAfterCloseAreFreedByTheRegistry()
{
    auto dialog = openDialog();
    dialog->refreshButton()->click();
    dialog->busyIndicator()->stop();
    const std::vector<Korv_Proto_t> asks = m_posts.take();
    QCOMPARE(int(asks.size()), 2); // the node list and the search
    // Destroyed before either answer, so the dialog cannot be the receiver that takes the blocks.
    dialog.reset();
    NoticeProbe probe;
    for (const Korv_Proto_t &ask : asks)
        m_posts.answer(ask, 0);
    // The registry's receiver took both blocks: nothing is left behind.
    QCOMPARE(probe.taken, (QList<bool>{true, true}));
}

void NodeDialogTest::unlinkOffersTheNodeAgain()
{
    // With three nodes the middle one can be unlinked, which shows that the right row goes and
    // that the rows after it are renumbered.
    for (int i = 1; i <= 3; ++i)
        SqlDeviceDatabase::instance()->addNvdNode(
            node(QStringLiteral("10.0.3.%1").arg(i), 37777, kNodeMaster,
                 QStringLiteral("nd-%1").arg(i)));
    auto dialog = openDialog();
    answerNodeList(*dialog, {{"nd-1", 0, "10.0.3.1", 37777}, {"nd-2", 0, "10.0.3.2", 37777},
                             {"nd-3", 0, "10.0.3.3", 37777}});
    // Puts one row into the search table first, to show that the unlinked node is added behind it
    // and does not replace it.
    search(*dialog, {{"10.0.3.40", 37777, "VDU4470-master"}});
    m_posts.take();

    dialog->operatorOf(dialog->managedTable(), 1)->unlinkButton()->click();
    QCOMPARE(managedLine(*dialog),
             QStringLiteral("10.0.3.1:37777 online nd-1 | 10.0.3.3:37777 online nd-3"));
    QCOMPARE(cellText(*dialog, 1, 0), QStringLiteral("2"));
    QCOMPARE(storedLine(kNodeMaster), QStringLiteral("10.0.3.1:37777,10.0.3.3:37777"));
    // The unlinked node comes last, as number 2, with the master ending added to its type like any
    // found node.
    QCOMPARE(onlineLine(*dialog), QStringLiteral("1 10.0.3.40 VDU4470-master UnManaged | "
                                                 "2 10.0.3.2 VDU4470-master UnManaged"));
    const std::vector<Korv_Proto_t> sent = m_posts.takeOf(LOT_Decode_ControlDecodeNode);
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(sent[0].result, 2);
    // The removal names the node by the id the master gave it, not by its address.
    QCOMPARE(QString::fromLatin1(sent[0].text2), QStringLiteral("nd-2"));
    QVERIFY(dialog->hasChanged());
}

// Two walls hang on the master under test. They go only when the reply is to this dialog's request
// and is not an error.
void NodeDialogTest::wallsGoOnlyForOwnSuccessfulChange_data()
{
    QTest::addColumn<bool>("own");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("walls");

    // Result 0 counts as success for a removal, whereas the add above is answered with 1.
    QTest::newRow("own success") << true << 0 << 0;
    QTest::newRow("own failure") << true << -9997 << 2;
    QTest::newRow("another requester") << false << 1 << 2;
}

void NodeDialogTest::wallsGoOnlyForOwnSuccessfulChange()
{
    QFETCH(bool, own);
    QFETCH(int, result);
    {
        // The inner block closes the raw file before the store reads it again.
        storetest::RawFile raw(walltest::file());
        walltest::addWall(raw, 3, QStringLiteral("Hall"), kNodeMaster);
        walltest::addWall(raw, 4, QStringLiteral("Lobby"), kNodeMaster);
        walltest::addWall(raw, 5, QStringLiteral("Gate"), kOtherMaster);
    }
    // The rows were written past the store, which does not know them until it reloads.
    TvWallManage::instance()->reloadCaches();
    SqlDeviceDatabase::instance()->addNvdNode(
        node(QStringLiteral("10.0.3.5"), 37777, kNodeMaster, QStringLiteral("nd-7")));
    auto dialog = openDialog();
    m_posts.take();
    dialog->operatorOf(dialog->managedTable(), 0)->unlinkButton()->click();
    std::vector<Korv_Proto_t> sent = m_posts.takeOf(LOT_Decode_ControlDecodeNode);
    QCOMPARE(int(sent.size()), 1);
    m_posts.answer(sent[0], result, [&](Korv_Proto_t &r) {
        // With another value the reply looks like the answer to someone else's request, although
        // the rest matches.
        if (!own)
            r.value = 0x5151;
    });
    QTEST(wallsOf(kNodeMaster), "walls");
    // The other master's wall stays in every row.
    QCOMPARE(wallsOf(kOtherMaster), 1);
}

// By default QDialog closes on Escape and presses its default button on Return and Enter; this
// dialog must let none of them through.
void NodeDialogTest::keysNeitherCloseNorAccept()
{
    auto dialog = openDialog();
    dialog->show();
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &press);
        QVERIFY(dialog->isVisible());
        // 0 is also the result of a dialog that was never finished, so it is checked together with
        // the visibility.
        QCOMPARE(dialog->result(), 0);
    }
}

void NodeDialogTest::closeAfterChangeRefreshesDecoders()
{
    SqlDeviceDatabase::instance()->addNvdNode(
        node(QStringLiteral("10.0.3.5"), 37777, kNodeMaster, QStringLiteral("nd-7")));
    // The pass without a change comes first because the other one unlinks the only stored node.
    for (bool change : {false, true}) {
        auto dialog = openDialog();
        dialog->show();
        if (change)
            dialog->operatorOf(dialog->managedTable(), 0)->unlinkButton()->click();
        // Clears the requests of opening and unlinking, so that only those sent by Close are
        // counted.
        m_posts.take();
        dialog->closeButton()->click();
        QVERIFY(!dialog->isVisible());
        // Requests made for the node cache carry its address as their value, which sets them apart
        // from the dialog's own.
        const intptr_t cache = reinterpret_cast<intptr_t>(NvdDataManager::instance());
        int asked = 0;
        for (const Korv_Proto_t &r : m_posts.takeOf(LOT_Decode_GetNodeState))
            asked += r.value == cache;
        // A change asks once for each of the two masters; without one, Close asks for nothing.
        QCOMPARE(asked, change ? 2 : 0); // both masters of the site
    }
}

void NodeDialogTest::passwordStaysOutOfSight()
{
    // Installed before the dialog exists, so messages logged while it opens are searched too.
    qInstallMessageHandler(captureLog);
    SqlDeviceDatabase::instance()->addNvdNode(
        node(QStringLiteral("10.0.3.5"), 37777, kNodeMaster, QStringLiteral("nd-7")));
    auto dialog = openDialog();
    dialog->show();
    answerNodeList(*dialog, {{"nd-7", 0, "10.0.3.5", 37777}, {"nd-8", 0, "10.0.3.6", 37777}});
    search(*dialog, {{"10.0.3.30", 37777, "VDU4470-master"}});
    // Link, edit and re-add each handle a password, so all three run before the texts are
    // searched.
    dialog->operatorOf(dialog->onlineTable(), 0)->linkButton()->click();
    editRow(*dialog, 0, 4, QStringLiteral("fresh-pass"));
    dialog->readdTimer()->tick();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &press);

    const QStringList secrets = {QStringLiteral("pw-37777"), kPassword,
                                 QStringLiteral("fresh-pass")};
    NVDEditWidget *pass = dialog->editOf(0, 4);
    // Ten dots for the ten characters of the new password: the label gives away the length but no
    // text.
    QCOMPARE(pass->label()->text(), QString(10, QChar(0x2022)));
    // The real text remains available to the code that builds the add request.
    QCOMPARE(pass->text(), QStringLiteral("fresh-pass"));
    QCOMPARE(pass->edit()->echoMode(), QLineEdit::Password);
    // Row 1 is nd-8, learnt from the master's list, so it holds the configured password.
    QCOMPARE(dialog->editOf(1, 4)->label()->text(), QString(kPassword.size(), QChar(0x2022)));
    // The search covers children at every depth, the line edits inside the cells included.
    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        // Not every widget has an accessible interface; without one its name and value are taken
        // as empty.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        const QString texts[] = {widget->toolTip(),
                                 accessible ? accessible->text(QAccessible::Name) : QString(),
                                 accessible ? accessible->text(QAccessible::Value) : QString()};
        for (const QString &text : texts) {
            for (const QString &secret : secrets)
                QVERIFY2(!text.contains(secret), qPrintable(widget->metaObject()->className()));
        }
    }
    // Without any captured line the loop below would pass and prove nothing.
    QVERIFY(!logLines().isEmpty());
    for (const QString &line : logLines()) {
        for (const QString &secret : secrets)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

void NodeDialogTest::openingSequenceThroughThePages()
{
    // The device is registered anew under the same id, this time with the master ending in its
    // model.
    CDevManager::instance()->deleteDevice(kNodeMaster, false);
    addDevice(decoder(kNodeMaster, QStringLiteral("VDU4470-master")));
    SqlDeviceDatabase::instance()->addNvdNode(node(QStringLiteral("10.0.3.5"), 37777, kNodeMaster));
    // Sets the factory through which createNodeDialog() makes the dialog.
    registerVideoWallPages();
    QPointer<QDialog> dialog = VideoWallPages::createNodeDialog(kNodeMaster);
    QVERIFY(dialog);
    auto *nodes = qobject_cast<NVDConfigWidget *>(dialog.data());
    QVERIFY(nodes);
    QCOMPARE(nodes->decoder(), kNodeMaster);
    // Without a parent nothing else deletes the dialog, so the test does so at the end.
    QVERIFY(!dialog->parent());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setFixedSize(700, 480);
    QSize shown;
    bool modal = false;
    // exec() blocks, so the checks and the close click are queued beforehand and run inside its
    // event loop. Without that click exec() would not return. The captured locals outlive the
    // call, as exec() ends first.
    QTimer::singleShot(0, [&] {
        shown = dialog->size();
        modal = QApplication::activeModalWidget() == dialog;
        answerNodeList(*nodes, {{"nd-7", 0, "10.0.3.5", 37777}});
        nodes->closeButton()->click();
    });
    // Closing only hides the dialog, so its table can still be read after this returns.
    dialog->exec();
    QCOMPARE(shown, QSize(700, 480));
    QVERIFY(modal);
    QCOMPARE(managedLine(*nodes), QStringLiteral("10.0.3.5:37777 online nd-7"));
    QCOMPARE(outputsOf(kNodeMaster), 2);
    delete dialog.data();
    QVERIFY(dialog.isNull());
    // The factory is shared by the whole program; it is cleared so that it does not reach later
    // cases.
    VideoWallPages::setNodeDialogFactory({});
}

// A negative count is read as 0, and one beyond the block's 64 entries as 64, so that reading
// stays inside the block.
void NodeDialogTest::badNodeListCountsAreBounded_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::newRow("negative") << -3 << 0;
    QTest::newRow("above 64") << 500 << 64;
}

void NodeDialogTest::badNodeListCountsAreBounded()
{
    QFETCH(int, count);
    auto dialog = openDialog();
    const std::vector<Korv_Proto_t> asks = m_posts.takeOf(LOT_Decode_GetNodeState);
    m_posts.answer(asks.back(), 0, [&](Korv_Proto_t &r) {
        auto *state = static_cast<NvdNodeState *>(r.rects);
        // All 64 entries are filled whatever the count says, so with -3 the table stays empty
        // although there is data to read.
        for (int i = 0; i < 64; ++i) {
            NvdNodeStateItem &item = state->items[i];
            // Texts that fill their fields to the last byte, without NUL.
            std::memset(item.nodeid, 'a' + i % 26, sizeof item.nodeid);
            // Two leading letters make each id unique, since duplicates would be dropped: entry 0
            // starts "Aa", entry 27 "Bb" and entry 63 "Cl".
            item.nodeid[0] = char('A' + i / 26);
            item.nodeid[1] = char('a' + i % 26);
            std::memset(item.ip, '1', sizeof item.ip);
            // All entries share one address text, so the ports 1000 to 1063 keep them from being
            // dropped as the same address.
            item.port = 1000 + i;
        }
        state->count = count;
    });
    dialog->reconcileTimer()->tick();
    QTEST(dialog->managedTable()->rowCount(), "rows");
    // An id without a terminator must end within its own field and not run on into the next one.
    for (int r = 0; r < dialog->managedTable()->rowCount(); ++r)
        QVERIFY(dialog->operatorOf(dialog->managedTable(), r)->nodeId().size() < 48);
}

// Supplies main(). The include after it is needed because a class with Q_OBJECT is declared in
// this source file and not in a header.
WALLSCREEN_TEST_MAIN(NodeDialogTest)
#include "tst_nodedialog.moc"
