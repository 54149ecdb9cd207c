// The LAN search panel, offscreen, with the fake engine behind the real facade: 414 replies go
// through the facade's own conversion, its outstanding mark and its freeing of the array.

#include "DeviceRegistrationFixture.h"
#include "LanSearchSupport.h"

#include "ConfigKeys.h"
#include "Devices/LanSearchRecords.h"
#include "Devices/OnlineDeviceTable.h"
#include "Devices/OnlineDeviceWidget.h"
#include "Widgets/BusyWidget.h"
#include "Widgets/CheckBox.h"
#include "Widgets/NHeaderView.h"
#include "Widgets/TickTimer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <memory>

// QTest::addColumn() keeps its cells in QVariant, which needs the types declared as metatypes. The
// macro has to stand at global scope and ahead of the first use; QList<NetDeviceInfo> then works
// without a line of its own.
Q_DECLARE_METATYPE(NetDeviceInfo)
Q_DECLARE_METATYPE(QList<QList<NetDeviceInfo>>)

using namespace registrytest;
using namespace lansearchtest;

namespace {

using Replies = QList<QList<NetDeviceInfo>>;

// The kinds of the searches posted since the last look, in order.
QList<int> postedSearches()
{
    // Taking the posted requests empties the queue, so requests of other types that are skipped
    // here cannot be looked at afterwards.
    QList<int> kinds;
    for (const Korv_Proto_t &r : engine()->takePosted()) {
        if (r.id == LOT_Device_Search)
            kinds << r.result;
    }
    return kinds;
}

} // namespace

// The tests play the engine's part: refresh a panel, read the posted kind, hand in a reply with
// deliver(). All of it runs in step, so the next search is already posted when deliver() returns
// and can be checked without waiting.
class LanSearchPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_fixture.start(); }
    void cleanupTestCase() { m_fixture.stop(); }
    void init();

    void defaultAccount();
    void searchSequence_data();
    void searchSequence();
    void replies_data();
    void replies();
    void rowOrderAndItemData();
    void addSelected_data();
    void addSelected();
    void headerCheckBox();
    void twoPanelsAtOnce_data();
    void twoPanelsAtOnce();
    void searchWithoutReplyEndsAtTimeout();
    void unsoundRecords();
    void replyWhileIdleIsIgnored();

private:
    std::unique_ptr<OnlineDeviceWidget> panel(int pageKind);
    // Answers every search the panels post, each with the records `answer` gives for its
    // kind, until none is posted any more.
    void answerSearches(const std::function<QList<NetDeviceInfo>(int)> &answer);
    void runSearch(OnlineDeviceWidget *widget, const Replies &replies);

    DeviceRegistrationFixture m_fixture;
};

// Clears what one test could hand on to the next through the singletons and the settings file.
void LanSearchPanelTest::init()
{
    m_fixture.freshRegistry();
    // A test may end in the middle of a search, as headerCheckBox() does. The mark lives in the
    // shared facade and would otherwise still say that a search is running.
    CCommon::instance()->SetDeviceSearchRunning(false);
    engine()->clearPosted();
    // defaultAccount() stores a password in this file; without the removal a later panel would
    // start with it instead of the built-in one.
    QFile::remove(ConfigKeys::fileName);
}

// Page kind 1 is the encoder page and 2 the decoder page. The panel is returned hidden, so a test
// that needs real geometry has to show it.
std::unique_ptr<OnlineDeviceWidget> LanSearchPanelTest::panel(int pageKind)
{
    std::unique_ptr<OnlineDeviceWidget> widget(new OnlineDeviceWidget);
    widget->setDeviceClass(pageKind);
    widget->resize(900, 300);
    return widget;
}

void LanSearchPanelTest::answerSearches(const std::function<QList<NetDeviceInfo>(int)> &answer)
{
    // A reply can make a panel post its next kind, so this goes round until a look finds nothing.
    // An encoder and a decoder page need four searches together, well under 20, so the limit only
    // stops panels that never finish.
    for (int round = 0; round < 20; ++round) {
        const QList<int> kinds = postedSearches();
        if (kinds.isEmpty())
            return;
        for (int kind : kinds)
            deliver(searchReply(answer(kind)));
    }
    QFAIL("the panels kept searching");
}

// Needs exactly one reply for each kind of the page: three for encoders, one for decoders. With
// too few the last check still finds a kind in progress, and with too many no posted search is
// left to answer.
void LanSearchPanelTest::runSearch(OnlineDeviceWidget *widget, const Replies &replies)
{
    widget->slotBnClickedRefresh();
    for (const QList<NetDeviceInfo> &reply : replies) {
        QCOMPARE(postedSearches().size(), 1);
        deliver(searchReply(reply));
    }
    // Kind 0 means that no search is in progress.
    QCOMPARE(widget->table()->currentSearchKind(), 0);
}

void LanSearchPanelTest::defaultAccount()
{
    auto widget = panel(1);
    QCOMPARE(widget->userEdit()->text(), QStringLiteral("admin"));
    QCOMPARE(widget->passwordEdit()->text(), QStringLiteral("907318"));
    QCOMPARE(widget->passwordEdit()->echoMode(), QLineEdit::Password);
    {
        // The inner scope matters: the destructor of QSettings writes the file, which has to
        // happen before the next panel reads it.
        QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
        settings.setValue(ConfigKeys::deviceDefaultPassword, QStringLiteral("Site-pw-1"));
    }
    QCOMPARE(panel(2)->passwordEdit()->text(), QStringLiteral("Site-pw-1"));
}

// The lists give the kinds in the order they must be asked.
void LanSearchPanelTest::searchSequence_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<int>>("kinds");
    QTest::newRow("encoders: tq, dahua, onvif") << 1 << QList<int>{1, 2, 6};
    QTest::newRow("decoders: tq only") << 2 << QList<int>{1};
}

void LanSearchPanelTest::searchSequence()
{
    QFETCH(int, page);
    QFETCH(QList<int>, kinds);
    auto widget = panel(page);
    QSignalSpy ended(widget->table(), &OnlineDeviceTable::signalRefreshSuccessful);
    widget->slotBnClickedRefresh();
    // While a search runs the user can neither start another, nor add devices, nor touch the rows.
    QVERIFY(!widget->refreshButton()->isEnabled());
    QVERIFY(!widget->addSelectedButton()->isEnabled());
    QVERIFY(!widget->table()->isEnabled());
    // A child of a hidden window does not count as visible, so the second half applies while the
    // panel itself is not shown.
    QVERIFY(widget->table()->busy()->isVisible() || !widget->isVisible());
    for (int i = 0; i < kinds.size(); ++i) {
        // Each kind is asked only after the reply to the one before.
        QCOMPARE(postedSearches(), QList<int>{kinds.at(i)});
        QCOMPARE(widget->table()->currentSearchKind(), kinds.at(i));
        // The end may be signalled only after the last kind, so the count stays 0 on every round.
        QCOMPARE(ended.count(), 0);
        // An empty reply still has to move the sequence on to the next kind.
        deliver(searchReply({}));
    }
    QVERIFY(postedSearches().isEmpty());
    QCOMPARE(ended.count(), 1);
    QVERIFY(widget->refreshButton()->isEnabled());
    QVERIFY(widget->addSelectedButton()->isEnabled());
    QVERIFY(widget->table()->isEnabled());
    QVERIFY(!widget->table()->busy()->pictureTimer()->isActive());
}

// Encoder rows need three replies and decoder rows one, because replies() expects a posted search
// before each. The failing column holds indexes into the replies, and the expected rows read
// "address|model|port|serial".
void LanSearchPanelTest::replies_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<Replies>("replies");
    QTest::addColumn<QList<int>>("failing"); // replies sent with a failure result
    QTest::addColumn<QStringList>("rows");

    const NetDeviceInfo cam = record(1, "10.0.0.5", 8000, "IPC-200", "S-cam");
    QTest::newRow("success without records") << 1 << Replies{{}, {}, {}} << QList<int>{}
                                             << QStringList{};
    // Reply 0 carries the camera but a failure result, so its record is not listed, while the
    // sequence still goes on through the other two kinds.
    QTest::newRow("failure with records is dropped")
        << 1 << Replies{{cam}, {}, {}} << QList<int>{0} << QStringList{};
    // A kind 2 record arrives while kind 1 is searched, and a kind 1 record while kind 2 is. Both
    // are dropped, because a record must be of the kind being asked.
    QTest::newRow("records of another kind")
        << 1 << Replies{{record(2, "10.0.0.6", 80, "IPC")}, {record(1, "10.0.0.7", 80, "IPC")},
                        {}}
        << QList<int>{} << QStringList{};
    // Both "nvd-9" and "xNvD" contain the letters, at the start or the end and in mixed case, so
    // only the IPC-200 remains.
    QTest::newRow("encoder page drops NVD in any case")
        << 1
        << Replies{{cam, record(1, "10.0.0.8", 80, "nvd-9"), record(1, "10.0.0.9", 80, "xNvD")},
                   {}, {}}
        << QList<int>{} << QStringList{"10.0.0.5|IPC-200|8000|S-cam"};
    // The opposite choice on similar records: the plain camera goes and the two models with NVD
    // stay.
    QTest::newRow("decoder page keeps NVD in any case")
        << 2
        << Replies{{cam, record(1, "10.0.0.8", 80, "nvd-9", "S1"),
                    record(1, "10.0.0.9", 80, "VDU4470-NVD", "S2")}}
        << QList<int>{}
        << QStringList{"10.0.0.8|nvd-9|80|S1", "10.0.0.9|VDU4470-NVD|80|S2"};
    // Nothing merges equal records, so the same camera takes two rows.
    QTest::newRow("a device reported twice is listed twice")
        << 1 << Replies{{cam, cam}, {}, {}} << QList<int>{}
        << QStringList{"10.0.0.5|IPC-200|8000|S-cam", "10.0.0.5|IPC-200|8000|S-cam"};
    // Rows add up over the replies of one search; a later kind does not replace what an earlier
    // one found.
    QTest::newRow("every kind of the sequence")
        << 1
        << Replies{{cam}, {record(2, "10.0.0.2", 37777, "DH-IPC", "S-dh")},
                   {record(6, "10.0.0.3", 80, "Onvif", "S-onvif")}}
        << QList<int>{}
        << QStringList{"10.0.0.5|IPC-200|8000|S-cam", "10.0.0.2|DH-IPC|37777|S-dh",
                       "10.0.0.3|Onvif|80|S-onvif"};
}

void LanSearchPanelTest::replies()
{
    QFETCH(int, page);
    QFETCH(Replies, replies);
    QFETCH(QList<int>, failing);
    QFETCH(QStringList, rows);
    auto widget = panel(page);
    widget->slotBnClickedRefresh();
    for (int i = 0; i < replies.size(); ++i) {
        QCOMPARE(postedSearches().size(), 1);
        // A result of 1 marks the reply as failed and 0 as successful, whatever records it
        // carries.
        deliver(searchReply(replies.at(i), failing.contains(i) ? 1 : 0));
    }
    QCOMPARE(widget->table()->currentSearchKind(), 0);
    QCOMPARE(rowTexts(widget->table()), rows);
}

// The addresses are chosen so that sorting as text and sorting as numbers give different orders.
void LanSearchPanelTest::rowOrderAndItemData()
{
    auto widget = panel(1);
    runSearch(widget.get(),
              {{record(1, "172.16.5.20", 80, "IPC", "a"), record(1, "172.16.5.4", 81, "IPC", "b"),
                record(1, "9.200.1.1", 82, "IPC", "c", 1)},
               {record(2, "1.1.1.1", 83, "DH", "d")},
               {record(6, "172.16.5.3", 84, "Onvif", "e")}});
    const QStringList expected{"9.200.1.1|IPC|82|c", "172.16.5.4|IPC|81|b",
                               "172.16.5.20|IPC|80|a", "1.1.1.1|DH|83|d",
                               "172.16.5.3|Onvif|84|e"};
    QCOMPARE(rowTexts(widget->table()), expected);
    const QList<int> kinds{1, 1, 1, 2, 6};
    // The 3 belongs to the record made with a last argument of 1; it was third in the reply and
    // has moved to the top, so its user data must have moved with it.
    const QList<int> modes{3, 1, 1, 1, 1};
    OnlineDeviceTable *table = widget->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        // Each check box knows its row, and that number must match the position after sorting.
        QCOMPARE(table->checkBoxAt(row)->index(), row);
        QCOMPARE(table->item(row, 0)->data(Qt::UserRole).toInt(), kinds.at(row));
        QCOMPARE(table->item(row, 4)->data(Qt::UserRole).toInt(), modes.at(row));
    }
    // Columns by ninths of the width.
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    const int ninth = table->viewport()->width() / 9;
    QCOMPARE(table->columnWidth(0), ninth);
    QCOMPARE(table->columnWidth(1), ninth * 2);
    // Resizing the table itself must set the columns again. The ninth is rounded down before it is
    // doubled: a viewport of 449 gives 49 and then 98, where doubling first would give 99.
    table->resize(451, 200);
    QCOMPARE(table->columnWidth(3), table->viewport()->width() / 9 * 2);
}

// An answer of 0 stands in the rows where no question is expected. Encoders end with a group and
// no master flag, decoders with one output and no group.
void LanSearchPanelTest::addSelected_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<NetDeviceInfo>>("found");
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<bool>("registerFirst"); // the first found device is registered already
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    // Each registered device as "name|devstyle|class|master|outputs|group>0|vendor|mode".
    QTest::addColumn<QStringList>("devices");

    // The second camera is made with a last argument of 1, which shows up as mode 3 in the device
    // lines.
    const QList<NetDeviceInfo> cams{record(1, "10.1.0.1", 8000, "IPC", "S1"),
                                    record(1, "10.1.0.2", 8001, "IPC", "S2", 1)};
    QTest::newRow("none checked")
        << 1 << cams << QList<int>{} << false << 0
        << QStringList{"No device is selected,please select again !|400|"} << QStringList{};
    // The registered device is recognised although its name differs from the found one; its line
    // stays as it was.
    QTest::newRow("only registered ones")
        << 1 << cams.mid(0, 1) << QList<int>{0} << true << 0
        << QStringList{"There has a same device has been added, please select again !|400|"}
        << QStringList{"Known|IPC|1|0|0|0|3|1"};
    QTest::newRow("a mix registers the new ones silently")
        << 1 << cams << QList<int>{0, 1} << true << 0 << QStringList{}
        << QStringList{"Known|IPC|1|0|0|0|3|1", "10.1.0.2|IPC|1|0|0|1|1|3"};
    QTest::newRow("encoders get groups of their own")
        << 1 << cams << QList<int>{0, 1} << false << 0 << QStringList{}
        << QStringList{"10.1.0.1|IPC|1|0|0|1|1|1", "10.1.0.2|IPC|1|0|0|1|1|3"};
    const QList<NetDeviceInfo> decoders{record(1, "10.2.0.1", 9000, "VDU4470-NVD", "D1")};
    // With Yes the model VDU4470-NVD is stored as VDU4470-master and the master flag becomes 1.
    QTest::newRow("decoder forced to master with Yes")
        << 2 << decoders << QList<int>{0} << false << int(NMessageBox::Yes)
        << QStringList{"10.2.0.1 not a master, force to add?|14000|"}
        << QStringList{"10.2.0.1|VDU4470-master|2|1|1|0|1|1"};
    QTest::newRow("decoder skipped with No, silently")
        << 2 << decoders << QList<int>{0} << false << int(NMessageBox::No)
        << QStringList{"10.2.0.1 not a master, force to add?|14000|"} << QStringList{};
    // The model already ends in -master, so it is stored unchanged, with the master flag left at 0
    // and without a question.
    QTest::newRow("a -master model asks nothing")
        << 2 << QList<NetDeviceInfo>{record(1, "10.2.0.2", 9000, "VDU4470-NVD-master", "D2")}
        << QList<int>{0} << false << 0 << QStringList{}
        << QStringList{"10.2.0.2|VDU4470-NVD-master|2|0|1|0|1|1"};
    QTest::newRow("another decoder family asks nothing")
        << 2 << QList<NetDeviceInfo>{record(1, "10.2.0.3", 9000, "KV_VDU_5810_NVD", "D3")}
        << QList<int>{0} << false << 0 << QStringList{}
        << QStringList{"10.2.0.3|KV_VDU_5810_NVD|2|0|1|0|1|1"};
}

void LanSearchPanelTest::addSelected()
{
    QFETCH(int, page);
    QFETCH(QList<NetDeviceInfo>, found);
    QFETCH(QList<int>, checked);
    QFETCH(bool, registerFirst);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, devices);

    CDevManager *registry = CDevManager::instance();
    // Registers a device with the address and port of the first found record but another name, so
    // the panel has to notice the match by something other than the name.
    if (registerFirst) {
        DeviceInfo known = device(registry->newDeviceId(), QStringLiteral("Known"), 0, 0, 0);
        known.ip = QString::fromLatin1(found.first().address);
        known.port = found.first().port;
        known.devstyle = QStringLiteral("IPC");
        registry->addDevice(known, true);
    }
    auto widget = panel(page);
    // Only the first kind finds anything; the encoder page still needs two empty replies to finish
    // before rows can be added.
    runSearch(widget.get(), page == 1 ? Replies{found, {}, {}} : Replies{found});
    // The numbers are table rows. They match the positions in found because the test addresses are
    // already in ascending order.
    for (int row : checked)
        widget->table()->checkBoxAt(row)->setCheckState(Qt::Checked);
    // Typed after the search, so the devices must take the account as it stands when they are
    // added.
    widget->userEdit()->setText(QStringLiteral("operator"));
    widget->passwordEdit()->setText(QStringLiteral("Typed-pw"));
    m_fixture.answer = answer;
    widget->slotBnClickedAddSel();
    QCOMPARE(m_fixture.messages, messages);

    QMap<int, DeviceInfo> stored;
    registry->getDeviceMap(stored);
    QStringList lines;
    // QMap runs in order of device id, which gives the lines a fixed order. The group is reduced
    // to 1 or 0, so the expected text does not depend on the id handed out.
    for (const DeviceInfo &d : qAsConst(stored)) {
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                     .arg(d.name, d.devstyle)
                     .arg(d.devclass)
                     .arg(d.isMaster)
                     .arg(d.videoOutNum)
                     .arg(d.myGroup > 0)
                     .arg(d.manufactory)
                     .arg(d.addingMode);
        // This device was registered by the test and not by the panel, so the typed account and
        // the naming by address do not apply to it.
        if (d.name == QLatin1String("Known"))
            continue;
        QCOMPARE(d.user, QStringLiteral("operator"));
        QCOMPARE(d.passwd, QStringLiteral("Typed-pw"));
        QCOMPARE(d.ip, d.name);
        GroupInfo own;
        // Looks up the group even for id 0: the call must succeed exactly when the device has a
        // group, and a group made for it carries the device's name.
        QCOMPARE(registry->getGroup(d.myGroup, &own), d.myGroup > 0);
        if (d.myGroup > 0)
            QCOMPARE(own.name, d.name);
    }
    QCOMPARE(lines, devices);
    // Rows keep their check marks.
    for (int row : checked)
        QCOMPARE(widget->table()->checkBoxAt(row)->checkState(), Qt::Checked);
}

void LanSearchPanelTest::headerCheckBox()
{
    auto widget = panel(1);
    OnlineDeviceTable *table = widget->table();
    runSearch(widget.get(), {{record(1, "10.0.0.1", 1, "A"), record(1, "10.0.0.2", 2, "B"),
                              record(1, "10.0.0.3", 3, "C")},
                             {},
                             {}});
    NHeaderView *header = table->checkHeader();
    QCOMPARE(header->checkState(0), Qt::Unchecked);
    for (int row = 0; row < 3; ++row) {
        // Clicks the inner box as a user would. After one and two of three rows the header is
        // partially checked, and after the third it is checked.
        table->checkBoxAt(row)->findChild<QCheckBox *>()->click();
        QCOMPARE(header->checkState(0), row < 2 ? Qt::PartiallyChecked : Qt::Checked);
    }
    table->checkBoxAt(1)->findChild<QCheckBox *>()->click();
    QCOMPARE(header->checkState(0), Qt::PartiallyChecked);
    // The header box over all rows.
    emit header->signalCheckBoxStateChange(Qt::Checked, 0);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(table->checkBoxAt(row)->checkState(), Qt::Checked);
    table->setAllChecked(false);
    QCOMPARE(header->checkState(0), Qt::Unchecked);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(table->checkBoxAt(row)->checkState(), Qt::Unchecked);
    // A new search unchecks the header.
    table->setAllChecked(true);
    // The header and the rows are cleared as soon as the search starts, before any reply. The
    // search is left open on purpose of the check, and the next init() clears its mark.
    widget->slotBnClickedRefresh();
    QCOMPARE(header->checkState(0), Qt::Unchecked);
    QCOMPARE(table->rowCount(), 0);
}

void LanSearchPanelTest::twoPanelsAtOnce_data()
{
    QTest::addColumn<bool>("encoderFirst");
    QTest::newRow("encoder page first") << true;
    QTest::newRow("decoder page first") << false;
}

// Both panels search through one facade, so a reply to one of them must not add rows to the other
// or stop its sequence.
void LanSearchPanelTest::twoPanelsAtOnce()
{
    QFETCH(bool, encoderFirst);
    auto encoders = panel(1);
    auto decoders = panel(2);
    if (encoderFirst) {
        encoders->slotBnClickedRefresh();
        decoders->slotBnClickedRefresh();
    } else {
        decoders->slotBnClickedRefresh();
        encoders->slotBnClickedRefresh();
    }
    // The engine answers each search with what its kind finds: a camera and a decoder.
    answerSearches([](int kind) {
        const QByteArray camera = "IPC-" + QByteArray::number(kind);
        const QByteArray decoder = "NVD-" + QByteArray::number(kind);
        return QList<NetDeviceInfo>{record(kind, "10.9.0.1", 1000 + kind, camera.constData()),
                                    record(kind, "10.9.0.2", 2000 + kind, decoder.constData())};
    });
    // Ports tell which search a row came from: 1001, 1002 and 1006 are the cameras of kinds 1, 2
    // and 6, each listed once, and the decoder records of the same replies are filtered out.
    QCOMPARE(rowTexts(encoders->table()),
             (QStringList{"10.9.0.1|IPC-1|1001|SN", "10.9.0.1|IPC-2|1002|SN",
                          "10.9.0.1|IPC-6|1006|SN"}));
    // The decoder page asks for kind 1 only, so it gets port 2001 once. A second such row would
    // mean that it had also taken the reply meant for the encoder page.
    QCOMPARE(rowTexts(decoders->table()), QStringList{"10.9.0.2|NVD-1|2001|SN"});
    for (OnlineDeviceWidget *widget : {encoders.get(), decoders.get()}) {
        QVERIFY(widget->refreshButton()->isEnabled());
        QVERIFY(widget->addSelectedButton()->isEnabled());
        QCOMPARE(widget->table()->currentSearchKind(), 0);
    }
    // The shared mark must be off when both are finished, otherwise it would hold up later
    // searches.
    QVERIFY(!CCommon::instance()->IsDeviceSearchRunning());
}

void LanSearchPanelTest::searchWithoutReplyEndsAtTimeout()
{
    auto widget = panel(1);
    widget->slotBnClickedRefresh();
    QCOMPARE(postedSearches(), QList<int>{1});
    deliver(searchReply({record(1, "10.3.0.1", 80, "IPC")}));
    QCOMPARE(postedSearches(), QList<int>{2});
    // Kind 2 never answers: the busy indicator's time-out ends the search with what was found.
    emit widget->table()->busy()->connectTimeout();
    QCOMPARE(widget->table()->currentSearchKind(), 0);
    QVERIFY(widget->refreshButton()->isEnabled());
    QVERIFY(widget->table()->isEnabled());
    QCOMPARE(rowTexts(widget->table()), QStringList{"10.3.0.1|IPC|80|SN"});

    // A later search works.
    runSearch(widget.get(), {{record(1, "10.3.0.2", 81, "IPC")}, {}, {}});
    QCOMPARE(rowTexts(widget->table()), QStringList{"10.3.0.2|IPC|81|SN"});
}

void LanSearchPanelTest::unsoundRecords()
{
    NetDeviceInfo longModel = record(1, "10.4.0.1", 80, "");
    // Fills the whole array and leaves no terminating zero, so the text has to be cut at the size
    // of the field: 32 characters for the model and 64 for the serial.
    std::memset(longModel.model, 'M', sizeof longModel.model);
    std::memset(longModel.serialNo, 'S', sizeof longModel.serialNo);
    NetDeviceInfo longAddress = record(1, "", 80, "IPC");
    // An address field of nothing but the digit 1 is no address, so this record is dropped, while
    // the overlong model and serial above are kept.
    std::memset(longAddress.address, '1', sizeof longAddress.address);
    // Two records survive. The others fail on port 0, port 70000 above the limit of 65535, a text
    // that is no address and a last part of 256; port 65535 is the highest one accepted.
    QList<NetDeviceInfo> reply{longModel,
                               longAddress,
                               record(1, "10.4.0.2", 0, "IPC"),
                               record(1, "10.4.0.3", 70000, "IPC"),
                               record(1, "not-an-address", 80, "IPC"),
                               record(1, "10.4.0.256", 80, "IPC"),
                               record(1, "10.4.0.4", 65535, "IPC")};
    auto widget = panel(1);
    runSearch(widget.get(), {reply, {}, {}});
    QCOMPARE(rowTexts(widget->table()),
             (QStringList{QStringLiteral("10.4.0.1|%1|80|%2")
                              .arg(QString(32, QLatin1Char('M')), QString(64, QLatin1Char('S'))),
                          QStringLiteral("10.4.0.4|IPC|65535|SN")}));

    // A reply as full as the engine makes them.
    QList<NetDeviceInfo> full;
    // The filter takes a pointer and a count, so the records are also kept in a vector, which
    // stores them side by side.
    std::vector<NetDeviceInfo> array;
    for (int i = 0; i < kDeviceSearchCapacity; ++i) {
        const QByteArray address = "10.5." + QByteArray::number(i / 256) + "."
                                   + QByteArray::number(i % 256);
        full << record(1, address.constData(), 1 + i, "IPC");
        array.push_back(full.last());
    }
    runSearch(widget.get(), {full, {}, {}});
    QCOMPARE(widget->table()->rowCount(), kDeviceSearchCapacity);
    QCOMPARE(widget->table()->item(kDeviceSearchCapacity - 1, 1)->text(),
             QStringLiteral("10.5.3.255"));
    // A count beyond the array's room is not read past it.
    QCOMPARE(LanSearchRecords::filterReply(array.data(), kDeviceSearchCapacity + 1000, 1, 1)
                 .size(),
             kDeviceSearchCapacity);
}

// Without a search in progress a reply must neither add rows nor set off the next kind of the
// sequence.
void LanSearchPanelTest::replyWhileIdleIsIgnored()
{
    auto widget = panel(1);
    deliver(searchReply({record(1, "10.6.0.1", 80, "IPC")}));
    QCOMPARE(widget->table()->rowCount(), 0);
    QVERIFY(postedSearches().isEmpty());
}

// The test class is declared in this source file, so the moc output is included below it, where
// the class is already known.
QTEST_MAIN(LanSearchPanelTest)
#include "tst_lansearchpanel.moc"
