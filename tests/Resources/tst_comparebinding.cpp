// The channel binding panel against the fake engine behind the real facade: what it posts,
// what it keeps in the store and the tree, how it answers replies, and that every buffer it
// sends is freed once.

#include "CompareTestSupport.h"

#include "Compare/CheckBoxItemWidget.h"
#include "Compare/CompareManageWidget.h"
#include "Compare/LinkedLibraryButton.h"
#include "Compare/SourceInTypeButton.h"
#include "Compare/TabMenuPushButton.h"
#include "Compare/TabMenuWidget.h"
#include "DebugLines.h"
#include "Widgets/BusyWidget.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/Label.h"
#include "Widgets/NHeaderView.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace comparetest;

namespace {

// An arbitrary server handle: bringOnline hands it out, and the tests expect to find it in param1
// of the requests the panel posts.
constexpr int kHandle = 12;
constexpr int kFailed = -1; // a result whose notice state is not 1

// Reads which library a removal request names. An empty result means that the request names none,
// which several tests check for.
QString libraryId(const Korv_Proto_t &r)
{
    return QString::fromUtf8(r.text2);
}

} // namespace

// Qt Test calls init before and cleanup after every test function, and again for every row of a
// _data function, so each run gets a fresh registry, store, panel and buffer count. A typical test
// stores channels, calls selected to show the server, acts on the panel's widgets, then compares
// the requests posted to the fake engine, the store and the tree. Replies are made by hand from
// the posted requests.
class CompareBindingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void offlineServerShowsStoredChannels();
    void onlineServerListsItsDevices();
    void addChannels();
    void libraryCheckPostsBind_data();
    void libraryCheckPostsBind();
    void bindReplies_data();
    void bindReplies();
    void uncheckingTheLastLibrary();
    void methodChanges_data();
    void methodChanges();
    void deleteRows();
    void unregisteredDeviceTicksNoNode();
    void registryDeletionDropsBindings_data();
    void registryDeletionDropsBindings();
    void repliesOfOthersAndRepeats();
    void badServerLists();
    void pageListsServers();

private:
    RightConfigWidget *panel();
    // The panel on the server, online or not, with the 917 and 920 answered (no devices).
    RightConfigWidget *selected(bool online, const QList<FaceServer_Device> &devices = {});
    VerifyServerChannel storeChannel(int device, int way, int method,
                                     const QStringList &libraries = {});
    void answer917(const QList<FaceServer_Device> &devices, int result = 0);
    // Every 911 still waiting, answered with those libraries (failure when empty).
    void answerLibraries(const QList<FaceServer_Groups> &libraries);
    // Answers every request that still holds a panel buffer, so that none is left.
    void answerEverything();
    bool treeChecked(int device, int way);
    // The texts of every tree node not unchecked, channels and the nodes above them.
    QStringList tickedNodes();

    DeviceRegistrationFixture m_fixture;
    // One entry per message box, as its text, a bar and the button mask in hex: a mask of 0x400
    // gives "text|400".
    QStringList m_boxes;
    // The timeouts of the same boxes, in the same order as m_boxes.
    QList<int> m_timeouts;
    // Follows the buffers from allocation to free. It is replaced and installed again for each
    // test, so a count never carries over.
    BufferCount m_buffers;
    // Made on first use through panel(), so a test can fill the store or bring the server online
    // before the panel exists.
    std::unique_ptr<RightConfigWidget> m_panel;
    VerifyServerInfo m_server;
    // The registered devices: m_cam is device 1 with four channels, m_door device 2 with two.
    // Expected names such as "Cam-2" and the addresses in requests come from them.
    DeviceInfo m_cam;
    DeviceInfo m_door;
};

void CompareBindingTest::initTestCase()
{
    m_fixture.start();
    // The hook takes the place of the real box, which would block the test waiting for a click. It
    // notes what would have been shown and answers with m_fixture.answer, which a test sets before
    // an action that asks.
    NMessageBox::setTestHook([this](const QString &text, int mask, const QString &, int ms) {
        m_boxes << QStringLiteral("%1|%2").arg(text).arg(mask, 0, 16);
        m_timeouts << ms;
        return m_fixture.answer;
    });
}

void CompareBindingTest::cleanupTestCase()
{
    m_fixture.stop();
}

// The order matters: the devices and the server go in before the buffer count is installed, so
// setting up is not counted, and the posted list is cleared last, so a test sees only requests it
// caused.
void CompareBindingTest::init()
{
    CDevManager *registry = m_fixture.freshRegistry();
    m_cam = registrytest::device(1, QStringLiteral("Cam"), 1, 4, 0);
    m_door = registrytest::device(2, QStringLiteral("Door"), 2, 2, 0);
    registry->addDevice(m_cam, true);
    registry->addDevice(m_door, true);
    clearFaceStore();
    m_server = storeServer(QStringLiteral("faces"), 9100);
    m_boxes.clear();
    m_timeouts.clear();
    m_buffers = BufferCount();
    m_buffers.install();
    engine()->clearPosted();
}

// Outstanding requests are answered first, because the panel frees a request's buffer only on its
// reply. The balance is then read while the panel still lives, so it tells whether the replies
// alone released everything. The check itself comes last: QVERIFY2 returns on failure, and placed
// earlier it would skip the teardown and disturb the next test.
void CompareBindingTest::cleanup()
{
    if (m_panel)
        answerEverything();
    registrytest::drainNotices();
    const bool balanced = m_buffers.balanced();
    if (!balanced)
        qWarning() << "left" << m_buffers.live.size() << "bad frees" << m_buffers.badFrees;
    m_panel.reset();
    BufferCount::uninstall();
    bringOffline(m_server);
    QVERIFY2(balanced, "a buffer was not freed exactly once");
}

RightConfigWidget *CompareBindingTest::panel()
{
    if (!m_panel)
        m_panel.reset(new RightConfigWidget);
    return m_panel.get();
}

// Writes a binding to the store only; the panel shows it once setVerifyServer is called
// afterwards. The way counts from 1, so device 1 and way 2 give the name "stored 1-2". Each
// library id also serves as that library's name.
VerifyServerChannel CompareBindingTest::storeChannel(int device, int way, int method,
                                                     const QStringList &libraries)
{
    VerifyServerChannel channel;
    channel.name = QStringLiteral("stored %1-%2").arg(device).arg(way);
    channel.device = QString::number(device);
    channel.channel = way;
    channel.srctype = method;
    channel.serverid = m_server.id;
    for (const QString &id : libraries)
        channel.libraries << FaceLibraryRef::fromGroup(
            library(id.toUtf8().constData(), id.toUtf8().constData()));
    SqlVerifyServDatabase::instance()->addVerifyChannel(channel);
    return channel;
}

// Brings the panel to a settled state and clears the posted list, so the caller sees only what its
// own actions post. Online, the server offers libraries A (box 0) and B (box 1). The library
// searches are answered with failure, so a video row starts with no library ticked.
RightConfigWidget *CompareBindingTest::selected(bool online,
                                                const QList<FaceServer_Device> &devices)
{
    if (online)
        bringOnline(m_server, kHandle, {library("A", "Staff"), library("B", "Guests", 60)});
    panel()->setVerifyServer(m_server);
    if (online) {
        // The device list has to be answered first: its reply is what makes the panel post the
        // library searches that the next line answers.
        answer917(devices);
        answerLibraries({});
    }
    engine()->clearPosted();
    return panel();
}

// Plays the engine: it writes the records into the panel's own buffer, then replies with their
// count. The buffer has room for 64. An answered request stays in the posted list, so clear the
// list before the next round; a second call would write into a buffer the panel has already freed.
void CompareBindingTest::answer917(const QList<FaceServer_Device> &devices, int result)
{
    for (const Korv_Proto_t &request : postedOf(LOT_FServer_GetDevsFromServer)) {
        auto *records = static_cast<FaceServer_Device *>(request.rects);
        for (int i = 0; i < devices.size(); ++i)
            records[i] = devices[i];
        Korv_Proto_t r = replyOf(request, result);
        r.count = devices.size();
        registrytest::deliver(r);
    }
}

void CompareBindingTest::answerLibraries(const QList<FaceServer_Groups> &libraries)
{
    for (const Korv_Proto_t &request : postedOf(LOT_FServer_SearchGroups)) {
        auto *groups = static_cast<FaceServer_Groups *>(request.rects);
        for (int i = 0; i < libraries.size(); ++i)
            groups[i] = libraries[i];
        Korv_Proto_t r = replyOf(request, libraries.isEmpty() ? kFailed : 0);
        r.count = libraries.size();
        // The reply's result field holds the outcome, so the number the request carried there goes
        // back in param2.
        r.param2 = request.result;
        registrytest::deliver(r);
    }
}

// takePosted hands over the list and empties it, so requests that the panel posts in reaction
// don't disturb the loop; clearPosted then drops them. Some requests may have been answered
// earlier in the test. The panel has to ignore such a repeat, as repliesOfOthersAndRepeats checks.
void CompareBindingTest::answerEverything()
{
    const std::vector<Korv_Proto_t> posted = engine()->takePosted();
    for (const Korv_Proto_t &request : posted) {
        // These three kinds carry a buffer in rects that the panel frees on the reply. Other
        // requests need no answer for the balance to come out.
        if (request.id == LOT_FServer_SearchGroups || request.id == LOT_FServer_GetDevsFromServer
            || request.id == LOT_FServer_AddDevToServer)
            registrytest::deliver(replyOf(request, kFailed));
    }
    engine()->clearPosted();
}

bool CompareBindingTest::treeChecked(int device, int way)
{
    QList<ChannelInfo> channels;
    panel()->deviceTree()->getCheckedChannels(channels, true);
    for (const ChannelInfo &c : channels) {
        if (c.myDevice == device && c.waynum == way)
            return true;
    }
    return false;
}

// Partly checked nodes count too, so a device with one ticked channel is listed. The iterator
// visits a parent before its children, which gives orders such as "Cam", "Cam-2".
QStringList CompareBindingTest::tickedNodes()
{
    QStringList ticked;
    for (QTreeWidgetItemIterator it(panel()->deviceTree()); *it; ++it) {
        if ((*it)->checkState(0) != Qt::Unchecked)
            ticked << (*it)->text(0);
    }
    return ticked;
}

// With the server offline the rows come from the store alone: nothing is posted, the table stays
// usable and the capacity reads as question marks.
void CompareBindingTest::offlineServerShowsStoredChannels()
{
    storeChannel(1, 2, 1, {"A"});
    storeChannel(2, 1, 2);
    RightConfigWidget *w = selected(false);
    QTableWidget *table = w->table();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("stored 1-2"));
    QCOMPARE(w->methodAt(0)->method(), 1);
    QCOMPARE(w->methodAt(1)->method(), 2);
    // The check box text is the row number counted from 1, so the second row reads "2".
    QCOMPARE(w->itemAt(1)->checkBox()->text(), QStringLiteral("2"));
    // The row's record comes from the registry, counted from 1.
    QCOMPARE(QByteArray(w->itemAt(0)->device().address), m_cam.ip.toUtf8());
    QCOMPARE(w->itemAt(0)->device().port, m_cam.port);
    QCOMPARE(w->itemAt(0)->device().channel_no, 2);
    QVERIFY(treeChecked(1, 2));
    QVERIFY(treeChecked(2, 1));
    QVERIFY(!treeChecked(1, 1));
    QCOMPARE(w->capacityText(), QStringLiteral("total resource: ? way     free: ?/? way"));
    QVERIFY(postedIds().isEmpty());
    QVERIFY(table->isEnabled());
    QVERIFY(w->busyWidget()->isHidden());

    // A reset empties the table and the tree's marks.
    w->reset();
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(!treeChecked(1, 2));
}

void CompareBindingTest::onlineServerListsItsDevices()
{
    // A stored picture binding of the same channel gives way to the server's device.
    storeChannel(1, 2, 1, {"A"});
    bringOnline(m_server, kHandle, {library("A", "Staff"), library("B", "Guests", 60)});
    RightConfigWidget *w = panel();
    QCOMPARE(w->capacityText(), QStringLiteral("total resource: 0 way     free: 0/0 way"));
    w->setVerifyServer(m_server);
    QCOMPARE(postedIds(), (QList<int>{LOT_FServer_GetResource, LOT_FServer_GetDevsFromServer}));
    const Korv_Proto_t list = postedOf(LOT_FServer_GetDevsFromServer).front();
    // result tells the engine how many records the buffer has room for, and value carries the
    // panel's address, by which a reply is recognised as its own.
    QCOMPARE(list.result, 64);
    QCOMPARE(list.param1, kHandle);
    QCOMPARE(list.value, reinterpret_cast<intptr_t>(w));
    const Korv_Proto_t capacity = postedOf(LOT_FServer_GetResource).front();
    QCOMPARE(capacity.param1, kHandle);
    // A child of a window that was never shown is not isVisible. The second half asks only whether
    // the widget itself was hidden, and so covers that case.
    QVERIFY(w->busyWidget()->isVisible() || !w->busyWidget()->isHidden());
    QVERIFY(!w->table()->isEnabled());

    // The three numbers land in the text in this order: count 16 is the total, then param1 and
    // param2 give "3/13".
    Korv_Proto_t resource = replyOf(capacity, 0);
    resource.count = 16;
    resource.param1 = 3;
    resource.param2 = 13;
    registrytest::deliver(resource);
    QCOMPARE(w->capacityText(), QStringLiteral("total resource: 16 way     free: 3/13 way"));

    engine()->clearPosted();
    auto *records = static_cast<FaceServer_Device *>(list.rects);
    // The server counts channels from 0 and the registry from 1. srv-a has the camera's address
    // and port, so its channel 1 becomes device 1, way 2, shown as "Cam-2". srv-x is at an address
    // no registered device has, so it becomes device 0, way 1, with an empty name.
    records[0] = serverDevice("srv-a", m_cam.ip, m_cam.port, 1);
    records[1] = serverDevice("srv-x", QStringLiteral("10.9.9.9"), 80, 0);
    Korv_Proto_t devices = replyOf(list, 0);
    devices.count = 2;
    registrytest::deliver(devices);
    QCOMPARE(w->table()->rowCount(), 2);
    QCOMPARE(w->itemAt(0)->channel().device, QStringLiteral("1"));
    QCOMPARE(w->itemAt(0)->channel().channel, 2);
    QCOMPARE(w->table()->item(0, 1)->text(), QStringLiteral("Cam-2"));
    QCOMPARE(w->itemAt(1)->channel().device, QStringLiteral("0"));
    QCOMPARE(w->table()->item(1, 1)->text(), QString());
    QCOMPARE(w->methodAt(0)->method(), 2);
    QCOMPARE(w->methodAt(1)->method(), 2);
    QCOMPARE(w->librariesAt(0)->boxes().size(), 2);
    QVERIFY(treeChecked(1, 2));
    // A start and a library search per device, in list order.
    QCOMPARE(postedIds(), (QList<int>{LOT_FServer_StartAnalyze, LOT_FServer_SearchGroups,
                                      LOT_FServer_StartAnalyze, LOT_FServer_SearchGroups}));
    const std::vector<Korv_Proto_t> starts = postedOf(LOT_FServer_StartAnalyze);
    QCOMPARE(QByteArray(starts[0].text1), QByteArray("srv-a"));
    QCOMPARE(QByteArray(starts[1].text1), QByteArray("srv-x"));
    QCOMPARE(starts[0].param1, kHandle);
    const std::vector<Korv_Proto_t> searches = postedOf(LOT_FServer_SearchGroups);
    QCOMPARE(searches[0].result, 0);
    QCOMPARE(searches[0].count, 64);
    QCOMPARE(QByteArray(searches[0].text1), QByteArray("srv-a"));
    QVERIFY(!w->table()->isEnabled());

    // The stored picture binding of Cam-2 has become a video one (srctype 2), and its library A is
    // gone until the server says which libraries are linked.
    QList<StoredChannel> stored = storedChannels();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0].device, QStringLiteral("1"));
    QCOMPARE(stored[0].channel, 2);
    QCOMPARE(stored[0].srctype, 2);
    QVERIFY(stored[0].libraries.isEmpty());
    QCOMPARE(stored[1].device, QStringLiteral("0"));
    QCOMPARE(stored[1].channel, 1);

    // The libraries linked to srv-a: ticked and stored as whole 132-byte records.
    engine()->clearPosted();
    Korv_Proto_t linked = replyOf(searches[0], 0);
    auto *groups = static_cast<FaceServer_Groups *>(searches[0].rects);
    groups[0] = library("B", "Guests", 60);
    groups[1] = library("A", "Staff");
    linked.count = 2;
    registrytest::deliver(linked);
    // One library reply is enough to end the busy state, although the search for srv-x is still
    // waiting.
    QVERIFY(w->table()->isEnabled());
    QVERIFY(w->librariesAt(0)->boxes()[0]->isChecked());
    QVERIFY(w->librariesAt(0)->boxes()[1]->isChecked());
    QVERIFY(!w->librariesAt(1)->boxes()[0]->isChecked());
    stored = storedChannels();
    // The store keeps the order of the reply, B before A, not the order of the boxes.
    QCOMPARE(stored[0].libraries, (QStringList{"B", "A"}));
    QCOMPARE(stored[0].blobBytes, 2 * 132);
    QVERIFY(postedIds().isEmpty());
    // A failed reply must release its buffer as well. With this last one answered, no buffer may
    // be left.
    registrytest::deliver(replyOf(searches[1], kFailed));
    QVERIFY(m_buffers.live.isEmpty());
}

// Goes through the two refusals first, no server selected and then no channel ticked, before an
// add that works. The server stays offline, so nothing is posted.
void CompareBindingTest::addChannels()
{
    RightConfigWidget *w = panel();
    w->onSlotAddConfigFunc();
    QCOMPARE(m_boxes, QStringList{"select a server,please!|400"});

    selected(false);
    m_boxes.clear();
    w->onSlotAddConfigFunc();
    QCOMPARE(m_boxes, QStringList{"select a channel,please!|400"});

    storeChannel(1, 2, 2);
    selected(false);
    // Cam-2 is already ticked because it is stored. Ticking Cam-1 beside it shows that the add
    // takes only channels without a row; the new row starts as a picture one (method 1) with no
    // libraries.
    w->deviceTree()->setChannelChecked(1, 1, 1, true);
    QVERIFY(treeChecked(1, 2));
    m_boxes.clear();
    w->onSlotAddConfigFunc();
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(w->table()->rowCount(), 2);
    QCOMPARE(w->itemAt(1)->channel().channel, 1);
    QCOMPARE(w->methodAt(1)->method(), 1);
    QCOMPARE(w->table()->item(1, 1)->text(), QStringLiteral("Cam-1"));
    const QList<StoredChannel> stored = storedChannels();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[1].srctype, 1);
    QCOMPARE(stored[1].blobBytes, 0);
    QVERIFY(postedIds().isEmpty());

    // Adding again adds nothing.
    w->onSlotAddConfigFunc();
    QCOMPARE(w->table()->rowCount(), 2);
    QCOMPARE(storedChannels().size(), 2);
}

void CompareBindingTest::libraryCheckPostsBind_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("picture row") << 1;
    QTest::newRow("video row") << 2;
}

// Box 1 is library B. The click posts one bind request for both kinds of row, with the method in
// result and the library in text1; what differs is what happens to the store and which requests
// follow.
void CompareBindingTest::libraryCheckPostsBind()
{
    QFETCH(int, method);
    storeChannel(1, 3, method);
    RightConfigWidget *w = selected(true);
    QCOMPARE(w->table()->rowCount(), 1);
    w->librariesAt(0)->boxes()[1]->click();
    const std::vector<Korv_Proto_t> binds = postedOf(LOT_FServer_AddDevToServer);
    QCOMPARE(int(binds.size()), 1);
    QCOMPARE(binds[0].result, method);
    QCOMPARE(QByteArray(binds[0].text1), QByteArray("B"));
    QCOMPARE(binds[0].param1, kHandle);
    QCOMPARE(binds[0].value, reinterpret_cast<intptr_t>(w));
    const auto *sent = static_cast<const FaceServer_Device *>(binds[0].rects);
    // Way 3 goes out as channel 2, since the server counts from 0, while the row's own record
    // still says 3 afterwards. The conversion has to be made on the copy that is sent.
    QCOMPARE(sent->channel_no, 2);
    QCOMPARE(QByteArray(sent->address), m_cam.ip.toUtf8());
    QCOMPARE(sent->port, m_cam.port);
    QCOMPARE(QByteArray(sent->password), m_cam.passwd.toUtf8());
    QCOMPARE(w->itemAt(0)->device().channel_no, 3);
    const QList<StoredChannel> stored = storedChannels();
    if (method == 1) {
        // The picture binding is kept in the store at once.
        QCOMPARE(stored[0].libraries, QStringList{"B"});
        QCOMPARE(postedIds(), QList<int>{LOT_FServer_AddDevToServer});
    } else {
        // A video row is shown again from the store and the server.
        QVERIFY(stored[0].libraries.isEmpty());
        QCOMPARE(postedIds(), (QList<int>{LOT_FServer_AddDevToServer, LOT_FServer_GetResource,
                                          LOT_FServer_GetDevsFromServer}));
    }
}

// The last column lists what the panel posts once the reply has come: nothing after a refusal, the
// start of the analysis after a success.
void CompareBindingTest::bindReplies_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QList<int>>("posted");
    QTest::newRow("refused") << kFailed << QStringList{"failed to add device to server!|400"}
                             << QList<int>{};
    QTest::newRow("accepted") << 0 << QStringList{} << QList<int>{LOT_FServer_StartAnalyze};
}

void CompareBindingTest::bindReplies()
{
    QFETCH(int, result);
    QFETCH(QStringList, boxes);
    QFETCH(QList<int>, posted);
    storeChannel(1, 3, 1);
    RightConfigWidget *w = selected(true);
    w->librariesAt(0)->boxes()[0]->click();
    // Taking the bind out of the list leaves it empty, so later checks see only what the reply
    // caused, and cleanup does not answer the bind a second time.
    const Korv_Proto_t bind = engine()->takePosted().front();
    Korv_Proto_t r = replyOf(bind, result);
    // The server's id for the new device comes back in text2, and the panel must pass it on as
    // text1 when it starts the analysis.
    std::strcpy(r.text2, "srv-new");
    registrytest::deliver(r);
    QCOMPARE(m_boxes, boxes);
    if (!boxes.isEmpty())
        QCOMPARE(m_timeouts, QList<int>{3000});
    QCOMPARE(postedIds(), posted);
    if (!posted.isEmpty()) {
        QCOMPARE(QByteArray(postedOf(LOT_FServer_StartAnalyze)[0].text1), QByteArray("srv-new"));
        QCOMPARE(postedOf(LOT_FServer_StartAnalyze)[0].param1, kHandle);
    }
    // The buffer has to be freed whether the bind was refused or accepted.
    QVERIFY(m_buffers.freed.contains(bind.rects));
}

// Unticking the only library posts two removals for the same channel: the first names library A,
// the second has an empty library id because none is left. A picture row is named by address, port
// and channel, so way 3 appears as param2 2.
void CompareBindingTest::uncheckingTheLastLibrary()
{
    storeChannel(1, 3, 1, {"A"});
    RightConfigWidget *w = selected(true);
    QVERIFY(w->librariesAt(0)->boxes()[0]->isChecked());
    w->librariesAt(0)->boxes()[0]->click();
    const std::vector<Korv_Proto_t> removals = postedOf(LOT_FServer_DelDevToServer);
    QCOMPARE(int(removals.size()), 2);
    for (const Korv_Proto_t &r : removals) {
        QCOMPARE(QByteArray(r.text1), m_cam.ip.toUtf8());
        QCOMPARE(r.count, m_cam.port);
        QCOMPARE(r.param2, 2);
        QCOMPARE(r.result, 1);
        QCOMPARE(r.param1, kHandle);
    }
    QCOMPARE(libraryId(removals[0]), QStringLiteral("A"));
    QCOMPARE(libraryId(removals[1]), QString());
    QVERIFY(storedChannels()[0].libraries.isEmpty());
}

// The key is how the removal names the row: the camera's address for a picture row, the server's
// device id for a video row. Only the change to video asks the user to choose libraries.
void CompareBindingTest::methodChanges_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("removedMethod");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("picture to video") << 1 << "127.0.0.1" << 1
                                      << QStringList{"config the libraries,please!|400"};
    QTest::newRow("video to picture") << 2 << "srv-a" << 2 << QStringList{};
}

void CompareBindingTest::methodChanges()
{
    QFETCH(int, from);
    QFETCH(QString, key);
    QFETCH(int, removedMethod);
    QFETCH(QStringList, boxes);
    RightConfigWidget *w = nullptr;
    if (from == 1) {
        storeChannel(1, 2, 1, {"A"});
        w = selected(true);
    } else {
        w = selected(true, {serverDevice("srv-a", m_cam.ip, m_cam.port, 1)});
        // selected() answers library searches with failure, so the video row has no tick yet; it
        // is set here so that the change of method has something to clear.
        w->librariesAt(0)->checkLibrary(QStringLiteral("A"));
    }
    QVERIFY(w->librariesAt(0)->boxes()[0]->isChecked());
    SourceInTypeButton *method = w->methodAt(0);
    (from == 1 ? method->videoButton() : method->pictureButton())->click();
    const std::vector<Korv_Proto_t> removals = postedOf(LOT_FServer_DelDevToServer);
    QCOMPARE(int(removals.size()), 1);
    QCOMPARE(QString::fromUtf8(removals[0].text1), key);
    QCOMPARE(removals[0].result, removedMethod);
    QCOMPARE(removals[0].param2, 1);
    QCOMPARE(libraryId(removals[0]), QString());
    QCOMPARE(m_boxes, boxes);
    if (!boxes.isEmpty())
        QCOMPARE(m_timeouts, QList<int>{3000});
    for (QCheckBox *box : w->librariesAt(0)->boxes())
        QVERIFY(!box->isChecked());
    const QList<StoredChannel> stored = storedChannels();
    QCOMPARE(stored.size(), 1);
    // 3 - from gives the other method: 1 becomes 2 and 2 becomes 1.
    QCOMPARE(stored[0].srctype, 3 - from);
    QCOMPARE(stored[0].blobBytes, 0);
}

// Builds three rows, deletes two and checks the order of the requests. Cam-4 is stored after the
// first showing, so the server has to be selected again, and its device list answered again,
// before that row appears.
void CompareBindingTest::deleteRows()
{
    storeChannel(2, 1, 1);
    RightConfigWidget *w = selected(true, {serverDevice("srv-a", m_cam.ip, m_cam.port, 1)});
    storeChannel(1, 4, 1);
    w->setVerifyServer(m_server);
    answer917({serverDevice("srv-a", m_cam.ip, m_cam.port, 1)});
    answerLibraries({});
    engine()->clearPosted();
    QCOMPARE(w->table()->rowCount(), 3); // door 1 and cam 4 stored, cam 2 from the server

    w->onSlotDelConfigFunc();
    QCOMPARE(m_boxes, QStringList{"select an item,please!|400"});

    // The door's row and the server's row, from the last to the first.
    int serverRow = -1;
    for (int row = 0; row < 3; ++row) {
        // Finds the rows by what they hold instead of assuming positions, and notes where the
        // video row is, as the expected order of requests depends on it.
        if (w->itemAt(row)->channel().device == QLatin1String("2")
            || w->methodAt(row)->method() == 2) {
            w->itemAt(row)->checkBox()->click();
            if (w->methodAt(row)->method() == 2)
                serverRow = row;
        }
    }
    QCOMPARE(w->header()->checkState(0), Qt::PartiallyChecked);
    m_boxes.clear();
    // Answering No must leave the table as it was and post nothing; only the question itself is
    // recorded.
    m_fixture.answer = NMessageBox::No;
    w->onSlotDelConfigFunc();
    QCOMPARE(m_boxes, QStringList{"to delete,realy?|14000"});
    QCOMPARE(w->table()->rowCount(), 3);
    QVERIFY(postedIds().isEmpty());

    m_fixture.answer = NMessageBox::Yes;
    w->onSlotDelConfigFunc();
    QCOMPARE(w->table()->rowCount(), 1);
    QCOMPARE(w->itemAt(0)->channel().channel, 4);
    // The remaining row was not the first before, and its number has to be counted anew.
    QCOMPARE(w->itemAt(0)->checkBox()->text(), QStringLiteral("1"));
    QCOMPARE(w->header()->checkState(0), Qt::Unchecked);
    const std::vector<Korv_Proto_t> posted = engine()->posted();
    // Each request becomes its id and its text1, so one list comparison covers both the order and
    // the targets. 916 is the removal and 919 stops an analysis.
    QList<QByteArray> sequence;
    for (const Korv_Proto_t &r : posted)
        sequence << QByteArray::number(r.id) + ' ' + QByteArray(r.text1);
    // Rows go from the last; the video row stops its analysis before its removal.
    QList<QByteArray> expected;
    const QByteArray door = "916 " + m_door.ip.toUtf8();
    const QList<QByteArray> video{"919 srv-a", "916 srv-a"};
    // A video row at an index above 0 is taken to stand below the door's row and so is deleted
    // first; at index 0 the door's removal comes before it.
    if (serverRow > 0)
        expected = video + QList<QByteArray>{door};
    else
        expected = QList<QByteArray>{door} + video;
    QCOMPARE(sequence, expected);
    QVERIFY(!treeChecked(2, 1));
    QVERIFY(!treeChecked(1, 2));
    QVERIFY(treeChecked(1, 4));
    const QList<StoredChannel> stored = storedChannels();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].channel, 4);
}

void CompareBindingTest::unregisteredDeviceTicksNoNode()
{
    // The server's device at an address the registry does not know is stored with device 0,
    // which the tree would take for every node.
    storeChannel(2, 1, 1);
    RightConfigWidget *w = selected(true, {serverDevice("srv-a", m_cam.ip, m_cam.port, 1),
                                           serverDevice("srv-x", QStringLiteral("10.9.9.9"), 80,
                                                        0)});
    QCOMPARE(w->table()->rowCount(), 3);
    // Only the two registered channels and the groups above them.
    const QStringList ticked{"Cam", "Cam-2", "Door", "Door-1"};
    QCOMPARE(tickedNodes(), ticked);

    // Shown again, the stored device-0 row ticks nothing more.
    w->setVerifyServer(m_server);
    // An empty device list must not remove rows: all three, the device-0 one included, now come
    // from the store.
    answer917({});
    answerLibraries({});
    engine()->clearPosted();
    QCOMPARE(w->table()->rowCount(), 3);
    QCOMPARE(tickedNodes(), ticked);

    // Deleting the device-0 row leaves the other channels ticked.
    for (int row = 0; row < w->table()->rowCount(); ++row) {
        if (w->itemAt(row)->channel().device == QLatin1String("0"))
            w->itemAt(row)->checkBox()->click();
    }
    // The delete asks first, so the answer has to be set before the call.
    m_fixture.answer = NMessageBox::Yes;
    w->onSlotDelConfigFunc();
    QCOMPARE(w->table()->rowCount(), 2);
    QCOMPARE(tickedNodes(), ticked);

    // A reset unticks every node.
    w->reset();
    QVERIFY(tickedNodes().isEmpty());
}

void CompareBindingTest::registryDeletionDropsBindings_data()
{
    QTest::addColumn<bool>("online");
    QTest::newRow("server online") << true;
    QTest::newRow("server offline") << false;
}

// Deleting device 1 from the registry must be enough: the panel is not called directly, yet its
// two rows and their stored bindings go, and the door's row is renumbered to 1.
void CompareBindingTest::registryDeletionDropsBindings()
{
    QFETCH(bool, online);
    storeChannel(1, 1, 1, {"A"});
    storeChannel(2, 2, 1);
    storeChannel(1, 3, 2);
    RightConfigWidget *w = selected(online);
    QCOMPARE(w->table()->rowCount(), 3);
    CDevManager::instance()->deleteDevice(1, false);
    QCOMPARE(w->table()->rowCount(), 1);
    QCOMPARE(w->itemAt(0)->channel().device, QStringLiteral("2"));
    QCOMPARE(w->itemAt(0)->checkBox()->text(), QStringLiteral("1"));
    const QList<StoredChannel> stored = storedChannels();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].device, QStringLiteral("2"));
    if (online)
        QCOMPARE(postedIds(), (QList<int>{LOT_FServer_StopAnalyze, LOT_FServer_DelDevToServer,
                                          LOT_FServer_DelDevToServer}));
    else
        QVERIFY(postedIds().isEmpty());
}

// The value field tells whose reply it is. Device lists from other requesters must not be read or
// freed by the panel, but a capacity is taken from anyone as long as its result is good.
void CompareBindingTest::repliesOfOthersAndRepeats()
{
    bringOnline(m_server, kHandle, {library("A", "Staff")});
    RightConfigWidget *w = panel();
    w->setVerifyServer(m_server);
    const Korv_Proto_t list = postedOf(LOT_FServer_GetDevsFromServer).front();

    // Another requester's list: the busy state ends, its buffer stays its own.
    std::vector<char> foreign(sizeof(FaceServer_Device) * 64, 0);
    Korv_Proto_t other = replyOf(list, 0);
    // 77 stands for another requester. The reply is otherwise a copy of the panel's own, so only
    // this field can make the panel leave the list alone.
    other.value = 77;
    // This memory belongs to the vector; if the panel freed it, it would be released twice.
    other.rects = foreign.data();
    other.count = 1;
    std::memcpy(foreign.data(), "foreign", 8);
    registrytest::deliver(other);
    QVERIFY(w->table()->isEnabled());
    QCOMPARE(w->table()->rowCount(), 0);
    QVERIFY(!m_buffers.freed.contains(foreign.data()));

    // Another requester's capacity is shown all the same.
    Korv_Proto_t capacity = facadetest::record(LOT_FServer_GetResource);
    capacity.value = 77;
    capacity.count = 8;
    capacity.param1 = 1;
    capacity.param2 = 7;
    registrytest::deliver(capacity);
    QCOMPARE(w->capacityText(), QStringLiteral("total resource: 8 way     free: 1/7 way"));
    capacity.result = kFailed;
    // The changed count would show up as 99 if a failed reply were used.
    capacity.count = 99;
    registrytest::deliver(capacity);
    QCOMPARE(w->capacityText(), QStringLiteral("total resource: 8 way     free: 1/7 way"));

    // The own reply, then the same again: the buffer is freed once.
    static_cast<FaceServer_Device *>(list.rects)[0] =
        serverDevice("srv-a", m_cam.ip, m_cam.port, 0);
    Korv_Proto_t own = replyOf(list, 0);
    own.count = 1;
    registrytest::deliver(own);
    QVERIFY(m_buffers.freed.contains(list.rects));
    // The repeat points to the buffer just freed and carries a count of 0. If it were handled
    // again there would be a bad free, and srv-a's row might be lost.
    Korv_Proto_t again = replyOf(list, 0);
    again.count = 0;
    registrytest::deliver(again);
    QCOMPARE(m_buffers.badFrees, 0);
    QCOMPARE(w->table()->rowCount(), 1);
}

// Feeds a list that fills all 64 places. Records 2 to 63 are left as the panel allocated them, and
// the first id fills its field to the last byte, so reading it as ordinary text would run past its
// end.
void CompareBindingTest::badServerLists()
{
    bringOnline(m_server, kHandle, {library("A", "Staff")});
    RightConfigWidget *w = panel();
    w->setVerifyServer(m_server);
    const Korv_Proto_t list = postedOf(LOT_FServer_GetDevsFromServer).front();
    auto *records = static_cast<FaceServer_Device *>(list.rects);
    // A device id without its terminator, and the whole room filled.
    records[0] = serverDevice("", m_cam.ip, m_cam.port, 0);
    std::memset(records[0].device_id, 'x', sizeof records[0].device_id);
    records[1] = serverDevice("srv-b", m_door.ip, m_door.port, 1);
    Korv_Proto_t r = replyOf(list, 0);
    r.count = 64;
    engine()->clearPosted();
    registrytest::deliver(r);
    // The 62 empty records are one channel of an unknown device: they replace one another.
    QCOMPARE(w->table()->rowCount(), 3);
    // The overlong id is cut to 63 characters. A start goes out for all 64 records, including
    // those whose row was replaced by a later one.
    QCOMPARE(QByteArray(postedOf(LOT_FServer_StartAnalyze)[0].text1), QByteArray(63, 'x'));
    QCOMPARE(int(postedOf(LOT_FServer_StartAnalyze).size()), 64);
}

// The server list and the binding panel on one page: the strip picks the server, and the panel
// shows that server's stored rows. Both servers are offline, and only the first has a binding,
// which gives one row and then none.
void CompareBindingTest::pageListsServers()
{
    VerifyServerInfo second = storeServer(QStringLiteral("north"), 9101);
    storeChannel(1, 2, 1);
    CompareManageWidget page;
    const QList<Label *> captions = page.findChildren<Label *>();
    QCOMPARE(captions.size(), 2);
    QCOMPARE(captions[0]->caption(), QStringLiteral("Select Services"));
    for (Label *caption : captions) {
        QCOMPARE(caption->size(), QSize(130, 20));
        QVERIFY(caption->styleSheet().contains(QLatin1String("background-color:#cce9f9")));
        QVERIFY(caption->styleSheet().contains(QLatin1String("border-left-color:#429be8")));
    }
    TabMenuWidget *strip = page.serverStrip();
    QCOMPARE(strip->count(), 2);
    QCOMPARE(strip->button(0)->text(), QStringLiteral("faces"));
    QCOMPARE(strip->currentIndex(), 0);
    QCOMPARE(page.configWidget()->currentServer().id, m_server.id);
    QCOMPARE(page.configWidget()->table()->rowCount(), 1);

    strip->button(1)->click();
    QCOMPARE(strip->currentIndex(), 1);
    QCOMPARE(page.configWidget()->currentServer().id, second.id);
    QCOMPARE(page.configWidget()->table()->rowCount(), 0);

    // A change of the server list rebuilds the strip and selects the first again.
    SqlVerifyServDatabase::instance()->deleteVerifyServer(m_server);
    // The page reads the servers again when this signal arrives, so the deletion from the store
    // has to come before it.
    emit CCommon::instance()->signalRefreshVerifyServer();
    QCOMPARE(strip->count(), 1);
    QCOMPARE(page.configWidget()->currentServer().id, second.id);

    SqlVerifyServDatabase::instance()->deleteVerifyServer(second);
    emit CCommon::instance()->signalRefreshVerifyServer();
    // With no server left the panel must let go of the old one too: no rows, and a current server
    // with id 0.
    QCOMPARE(strip->count(), 0);
    QCOMPARE(page.configWidget()->table()->rowCount(), 0);
    QCOMPARE(page.configWidget()->currentServer().id, 0);
}

QTEST_MAIN(CompareBindingTest)
#include "tst_comparebinding.moc"
