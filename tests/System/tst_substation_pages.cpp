// The sub-station wizard, its user form and tables, and the sub-station page, over the fake
// engine behind the real facade, with "db_substation.db" and "db_device.db" in the test's
// working folder.

#include "DebugLines.h"
#include "KitTest.h"
#include "SubStationTest.h"

#include "SlaveUi.h"
#include "SubStation/RightTree.h"
#include "SubStation/SetChannelTable.h"
#include "SubStation/SlaveChannel.h"
#include "SubStation/SlaveInfo.h"
#include "SubStation/SlaveInput.h"
#include "SubStation/SlaveSet.h"
#include "SubStation/SlaveSetAddUserWidget.h"
#include "SubStation/SlaveSetChannelTable.h"
#include "SubStation/SlaveSetUser.h"
#include "SubStation/SlaveSetUserTable.h"
#include "SubStation/SlaveTable.h"

#include "Theme.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/CheckBox.h"
#include "Widgets/ModulePage.h"
#include "Widgets/NTabTitle.h"
#include "Widgets/OperatorGroupButton.h"
#include "Widgets/PushButton.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

#include <memory>

using namespace substationtest;

namespace {

// Given to the users made by these tests. The text is distinctive, so cleanup() can search the log
// lines and messages for it.
const char kUserPassword[] = "User-pw-9";

// What a user types into the station form, kept as text so that a port such as "http" can be tried
// too. The defaults pass every check; a data row changes the field it is about.
struct Form
{
    QString name = QStringLiteral("North");
    QString address = QStringLiteral("127.0.0.1");
    QString port = QStringLiteral("18114");
    QString user = QStringLiteral("admin");
    QString password = QLatin1String(kStationPassword);
    QString remark = QStringLiteral("north gate");
};

// Puts the texts into the fields and nothing more. The checks show when a test calls readInput(),
// signIn() or onNext().
void fill(SlaveInfo *info, const Form &form)
{
    info->nameEdit()->setText(form.name);
    info->addressEdit()->setText(form.address);
    info->portEdit()->setText(form.port);
    info->userEdit()->setText(form.user);
    info->passwordEdit()->setText(form.password);
    info->remarkEdit()->setText(form.remark);
}

// A copy of the station being edited, which SlaveManage holds apart from the stored ones until the
// wizard is done.
SlaveStationInfo editSlave()
{
    SlaveStationInfo s;
    SlaveManage::instance()->getEditSlave(s);
    return s;
}

// The checked channel nodes of the tree as node keys, in tree order.
QList<int> tickedKeys(CSearchTree *tree)
{
    QList<int> keys;
    for (QTreeWidgetItemIterator it(tree->tree()); *it; ++it) {
        const TreeNodeData node = DeviceTree::nodeOf(*it);
        // Group nodes have no parent and are left out, so a fully ticked group of four channels
        // gives four keys and not five.
        if ((*it)->parent() && (*it)->checkState(0) == Qt::Checked)
            keys << nodeKey(node.nDevId, node.nWayNum, node.nType);
    }
    return keys;
}

// Finds a group by its shown name; null when the tree has no such group.
QTreeWidgetItem *groupItem(CSearchTree *tree, const QString &name)
{
    for (int i = 0; i < tree->tree()->topLevelItemCount(); ++i) {
        if (tree->tree()->topLevelItem(i)->text(0) == name)
            return tree->tree()->topLevelItem(i);
    }
    return nullptr;
}

// Ticks a whole group (no channels named) or some of its channels, as clicks on their boxes
// do.
void tick(CSearchTree *tree, const QString &group, const QList<int> &channels)
{
    QTreeWidgetItem *top = groupItem(tree, group);
    // A failed check returns from this helper, not from the test that called it; the test goes on
    // with nothing ticked.
    QVERIFY2(top, qPrintable(group));
    if (channels.isEmpty()) {
        // Setting the box and handling the click are separate steps in a real click as well, so
        // both are made here, in that order.
        top->setCheckState(0, Qt::Checked);
        tree->tree()->onItemClicked(top, 0);
        return;
    }
    for (int c = 0; c < top->childCount(); ++c) {
        QTreeWidgetItem *child = top->child(c);
        // Channels are matched by number within the group, whatever device they belong to. Numbers
        // the group does not have are skipped without a failure.
        if (channels.contains(DeviceTree::nodeOf(child).nWayNum)) {
            child->setCheckState(0, Qt::Checked);
            tree->tree()->onItemClicked(child, 0);
        }
    }
}

// A complete user with a valid name, password and remark, built on the form's own blank record, so
// a test has to change just what it examines.
SlaveUserData userRecord(int id, const QString &name)
{
    SlaveUserData u = SlaveInput::scratchUser();
    u.ID = id;
    store::setFieldText(u.Name, name);
    store::setFieldText(u.PassWd, QLatin1String(kUserPassword));
    store::setFieldText(u.Remark, QStringLiteral("remark"));
    return u;
}

QStringList columnTexts(QTableWidget *table, int column)
{
    QStringList texts;
    // A row without an item still adds an entry, which keeps list positions equal to row numbers.
    // A missing item and an empty text compare equal.
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

} // namespace

// QFETCH(Form, form) stores the struct in a QVariant, which needs this declaration, placed at
// global scope.
Q_DECLARE_METATYPE(Form)

class SubStationPagesTest : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase() and cleanupTestCase() frame the whole run, while init() and cleanup() frame
    // every test and, for tests with data, every single row. Each row therefore starts with an
    // empty store and empty engine records.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void validAddress_data();
    void validAddress();
    void stationForm_data();
    void stationForm();
    void newStationTakesTheNextId();
    void modifyFormShowsTheStation();

    void loginTest_data();
    void loginTest();
    void loginTestIgnoresOtherStations();
    void nextNeedsOneSuccessfulTest();
    void nextSavesWhatTheFormShows();

    void handingOverListsTickedChannelsOnce();
    void removingUnticksExactlyThoseChannels();
    void emptyChannelListStopsTheStep();
    void previousAndNextReadTheListAgain();
    void unknownLinkedChannelKeepsItsKey();

    void userForm_data();
    void userForm();
    void rightsShowAndSaveClearsThem_data();
    void rightsShowAndSaveClearsThem();
    void addingModifyingAndDeletingUsers();

    void doneStoresAndSendsANewStation();
    void doneInModifyModeRecreatesTheUsers();
    void cancelledAddLeavesNothingBehind();
    void storeThatDoesNotOpenKeepsNothing();

    void tableColumnsAndWidths();
    void tableStateTexts_data();
    void tableStateTexts();
    void deletingTheMiddleStation();
    void pageFloatsAndDocks();
    void closingWithAnotherSkinResetsMax();

private:
    // Mode 1 adds a station, mode 2 modifies the stored one with the given id. The returned dialog
    // belongs to wizardGuard, so callers must not delete it.
    SlaveSet *openWizard(int mode, int id = 0);
    // Through the three steps of an add: form, login test, the ticked channels.
    SlaveSet *toUserStep(const Form &form, const QString &group, const QList<int> &channels);
    void addUser(SlaveSetUser *page, const QString &name, const QString &remark);

    // Collects the message boxes a test causes, and supplies the answers for those that ask a
    // question.
    std::unique_ptr<Messages> messages;
    std::unique_ptr<storetest::DebugLines> lines;
    // Deletes a wizard that is still open when a test ends, also after a failed check has left the
    // test early.
    std::unique_ptr<SlaveSet> wizardGuard;
};

void SubStationPagesTest::initTestCase()
{
    // The engine has to be in place before the facade is created. The devices filled in last
    // supply the groups "Gate", "Shared" and "Lobby" that the tests tick.
    registrytest::installEngine<SubStationEngine>();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
    fillDeviceRegistry();
}

void SubStationPagesTest::cleanupTestCase()
{
    // The two managers go first and the facade they work through last.
    SlaveManage::destroyInstance();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
}

void SubStationPagesTest::init()
{
    // The captures are set up before the store is made fresh, so log lines and messages from that
    // step are recorded as well.
    lines = std::make_unique<storetest::DebugLines>();
    messages = std::make_unique<Messages>();
    freshSlaves();
    // The engine lives for the whole run, so its records of the previous test are dropped here.
    // This comes after freshSlaves(), which keeps anything that step posts out of the test's
    // counts.
    subEngine()->configs.clear();
    subEngine()->userCalls.clear();
    subEngine()->passwords.clear();
    subEngine()->clearPosted();
}

void SubStationPagesTest::cleanup()
{
    // No password of a sub-station or of its users reaches a log line or a message.
    for (const QString &line : storetest::DebugLines::lines() + messages->texts) {
        QVERIFY2(!line.contains(QLatin1String(kStationPassword)), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String(kUserPassword)), qPrintable(line));
    }
    // The wizard goes while the captures are still in place. reset() empties the guard before it
    // deletes the dialog, so the release() in the destroyed handler finds null and does no harm.
    wizardGuard.reset();
    messages.reset();
    lines.reset();
}

SlaveSet *SubStationPagesTest::openWizard(int mode, int id)
{
    SlaveManage *slaves = SlaveManage::instance();
    // The leftovers of an earlier edit are dropped first. The mode and, for a change, the stored
    // station must be set before the dialog is built, because its pages show the working copy from
    // the start.
    slaves->clearEdit();
    slaves->setEditMode(mode);
    if (mode == 2)
        slaves->loadEditSlave(id);
    // Expects the guard to be empty, which cleanup() sees to between tests.
    wizardGuard.reset(new SlaveSet);
    // The dialog deletes itself on close; the guard must not delete it again.
    connect(wizardGuard.get(), &QObject::destroyed, this, [this] { (void)wizardGuard.release(); });
    return wizardGuard.get();
}

// Leaves the wizard on its third page, step() 2, for a form that passes the checks and a group
// that exists. It makes no checks of its own; callers look at step() or at the outcome.
SlaveSet *SubStationPagesTest::toUserStep(const Form &form, const QString &group,
                                          const QList<int> &channels)
{
    SlaveSet *wizard = openWizard(1);
    fill(wizard->infoPage(), form);
    wizard->infoPage()->signIn();
    // signIn() has put the form into the working station and given it an id, 10001 in an empty
    // store. The faked success must carry that same id, or "Next" stays disabled.
    notify(LOT_Device_Login, QString::number(editSlave().id), 1);
    wizard->onNext();
    tick(wizard->channelPage()->tree(), group, channels);
    // Ticking changes just the tree. The step reads the list beside it, so the channels have to be
    // handed over before "Next".
    wizard->channelPage()->addCheckedChannels();
    wizard->onNext();
    return wizard;
}

void SubStationPagesTest::addUser(SlaveSetUser *page, const QString &name, const QString &remark)
{
    page->addUser();
    // The page creates the form when asked to add; without one the helper stops here and the
    // caller finds no new user.
    SlaveSetAddUserWidget *form = page->openForm();
    QVERIFY(form);
    form->nameEdit()->setText(name);
    form->passwordEdit()->setText(QLatin1String(kUserPassword));
    form->remarkEdit()->setText(remark);
    // Saving writes the user to the table and the working list. It needs a name of 1 to 15 bytes,
    // which the callers' names are.
    form->onSave();
}

void SubStationPagesTest::validAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("a zero part") << "10.0.0.1" << false;
    QTest::newRow("loopback, where this machine's stations answer") << "127.0.0.1" << true;
    QTest::newRow("loopback with an empty part") << "127..0.1" << false;
    QTest::newRow("zero first part") << "0.1.1.1" << false;
    QTest::newRow("every part in range") << "192.168.1.254" << true;
    QTest::newRow("largest parts") << "255.255.255.255" << true;
    QTest::newRow("a part above 255") << "10.256.1.1" << false;
    QTest::newRow("an empty part") << "10..1.1" << false;
    QTest::newRow("the mask's dots only") << "..." << false;
    QTest::newRow("letters") << "a.b.c.d" << false;
    QTest::newRow("a negative part") << "10.-1.1.1" << false;
}

void SubStationPagesTest::validAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(SlaveInput::validAddress(address), valid);
}

void SubStationPagesTest::stationForm_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<QString>("message");
    // Every group of rows starts from a copy of this valid form. Within a group, f carries its
    // changes on to the next row, so a row must undo a fault it no longer wants.
    Form form;
    QTest::newRow("a valid form") << form << QString();
    Form f = form;
    // Lengths are counted in bytes, not characters: 254 is the longest name accepted and 255 the
    // first refused. User name, password and remark have the same limit.
    f.name = wideText(254);
    QTest::newRow("name of 254 bytes") << f << QString();
    f.name = wideText(255);
    QTest::newRow("name of 255 bytes") << f << "Invalid name!";
    f = form;
    f.name.clear();
    QTest::newRow("empty name") << f << "Invalid name!";
    f = form;
    f.address = QStringLiteral("10.0.0.1");
    QTest::newRow("address with a zero part") << f << "Invalid IP!";
    f.address.clear();
    QTest::newRow("untouched address") << f << "Invalid IP!";
    f = form;
    // The address is valid again, otherwise the port rows would stop at "Invalid IP!". They test
    // both ends of the range: 0 and 65536 are refused, 1 and 65535 accepted.
    f.address = QStringLiteral("10.1.1.1");
    f.port = QStringLiteral("0");
    QTest::newRow("port 0") << f << "Invalid Port!";
    f.port = QStringLiteral("65536");
    QTest::newRow("port 65536") << f << "Invalid Port!";
    f.port = QStringLiteral("http");
    QTest::newRow("port that is no number") << f << "Invalid Port!";
    f.port = QStringLiteral("1");
    QTest::newRow("port 1") << f << QString();
    f.port = QStringLiteral("65535");
    QTest::newRow("port 65535") << f << QString();
    f = form;
    f.address = QStringLiteral("10.1.1.1");
    f.user.clear();
    QTest::newRow("empty user name") << f << "Invalid user name!";
    f.user = wideText(255);
    QTest::newRow("user name of 255 bytes") << f << "Invalid user name!";
    f.user = wideText(254);
    QTest::newRow("user name of 254 bytes") << f << QString();
    f = form;
    f.address = QStringLiteral("10.1.1.1");
    // A station may have an empty password, unlike a user of the station, whose form refuses one.
    f.password.clear();
    f.remark.clear();
    QTest::newRow("empty password and remark") << f << QString();
    f.password = wideText(255);
    QTest::newRow("password of 255 bytes") << f << "Invalid PassWord!";
    // The password is back at an accepted length, so the remark is the one fault left and its
    // message the one expected.
    f.password = wideText(254);
    f.remark = wideText(255);
    QTest::newRow("remark of 255 bytes") << f << "Remark is too long!";
}

void SubStationPagesTest::stationForm()
{
    QFETCH(Form, form);
    QFETCH(QString, message);
    SlaveSet *wizard = openWizard(1);
    fill(wizard->infoPage(), form);
    // The record starts with values that no form row contains. After a refusal they must still be
    // there; after success every one of them must have been replaced.
    SlaveStationInfo record = station(77, QStringLiteral("before"), QStringLiteral("9.9.9.9"));
    const bool accepted = wizard->infoPage()->readInput(record);
    QCOMPARE(accepted, message.isEmpty());
    if (!accepted) {
        // Exactly one message, with "OK" as its one button: the checks stop at the first fault
        // instead of reporting all of them.
        QCOMPARE(messages->texts, QStringList{message});
        QCOMPARE(messages->masks, QList<int>{NMessageBox::Ok});
        QCOMPARE(text(record.name, sizeof record.name), QStringLiteral("before"));
        QCOMPARE(record.id, 77);
        return;
    }
    QVERIFY(messages->texts.isEmpty());
    // An accepted form overwrites the 77 with the next free id, which is 10001 while the store is
    // empty.
    QCOMPARE(record.id, 10001);
    QCOMPARE(text(record.name, sizeof record.name), form.name);
    // The address is kept as typed, the mask's blanks left out.
    QCOMPARE(text(record.ip, sizeof record.ip), form.address);
    QCOMPARE(record.port, form.port.toInt());
    QCOMPARE(text(record.user, sizeof record.user), form.user);
    QCOMPARE(text(record.password, sizeof record.password), form.password);
    QCOMPARE(text(record.remark, sizeof record.remark), form.remark);
}

void SubStationPagesTest::newStationTakesTheNextId()
{
    storeStation(station(10001, QStringLiteral("A"), QStringLiteral("10.1.1.1")));
    storeStation(station(10004, QStringLiteral("B"), QStringLiteral("10.1.1.2")));
    SlaveSet *wizard = openWizard(1);
    Form form;
    form.address = QStringLiteral("10.1.1.3");
    fill(wizard->infoPage(), form);
    SlaveStationInfo record;
    QVERIFY(wizard->infoPage()->readInput(record));
    // The new id is the highest stored one plus one: 10004 gives 10005. The gap at 10002 and 10003
    // is not filled, so an id that was once in use there does not return.
    QCOMPARE(record.id, 10005);
}

void SubStationPagesTest::modifyFormShowsTheStation()
{
    storeStation(station(10003, QStringLiteral("East"), QStringLiteral("10.1.1.5")));
    SlaveSet *wizard = openWizard(2, 10003);
    SlaveInfo *info = wizard->infoPage();
    QCOMPARE(info->nameEdit()->text(), QStringLiteral("East"));
    QCOMPARE(info->addressEdit()->text(), QStringLiteral("10.1.1.5"));
    QCOMPARE(info->portEdit()->text(), QStringLiteral("8000"));
    QCOMPARE(info->userEdit()->text(), QStringLiteral("admin"));
    QCOMPARE(info->passwordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(info->remarkEdit()->text(), QStringLiteral("remark of East"));
    // A stored station can go on at once; the login test is asked for when adding.
    QVERIFY(wizard->nextButton()->isEnabled());
    // Modify mode checks the form again and keeps the id.
    info->portEdit()->setText(QStringLiteral("0"));
    wizard->onNext();
    // A refused form keeps the wizard on the first page. With the port corrected to 8001, the same
    // call moves on and updates the working station.
    QCOMPARE(wizard->step(), 0);
    QCOMPARE(messages->take(), QStringLiteral("Invalid Port!"));
    info->portEdit()->setText(QStringLiteral("8001"));
    wizard->onNext();
    QCOMPARE(wizard->step(), 1);
    QCOMPARE(editSlave().id, 10003);
    QCOMPARE(editSlave().port, 8001);
    // Moving between pages changes the working copy alone, so the engine has received nothing so
    // far.
    QVERIFY(subEngine()->posted().empty());
}

void SubStationPagesTest::loginTest_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("style");
    const QString red = QStringLiteral("color: #FF0000");
    QTest::newRow("online") << 1 << "login successful!" << "color: #67c028";
    QTest::newRow("wrong password") << -9998 << "Wrong passwd" << red;
    QTest::newRow("time-out") << -9997 << "Timeout" << red;
    // Two different codes, -9997 and -9930, share one text.
    QTest::newRow("connect time-out") << -9930 << "Timeout" << red;
    QTest::newRow("locked") << -9996 << "Device is locked" << red;
    QTest::newRow("blacklisted") << -9995 << "Join the blacklist" << red;
    QTest::newRow("busy") << -9994 << "System busy" << red;
    // -9993 has no text of its own and falls back to "Offline".
    QTest::newRow("another state") << -9993 << "Offline" << red;
}

void SubStationPagesTest::loginTest()
{
    QFETCH(int, state);
    QFETCH(QString, status);
    QFETCH(QString, style);
    SlaveSet *wizard = openWizard(1);
    SlaveInfo *info = wizard->infoPage();
    fill(info, Form());
    info->signIn();
    // The test's login request: the station as a device of vendor kind 1 and class 2.
    const std::vector<Korv_Proto_t> posted = subEngine()->posted();
    QCOMPARE(int(posted.size()), 1);
    QCOMPARE(posted[0].id, int(LOT_Device_Login));
    // The structure is searched as raw bytes: the id and the address have to occur somewhere in
    // it, whatever their place.
    const QByteArray request(reinterpret_cast<const char *>(&posted[0]), sizeof posted[0]);
    QVERIFY(request.contains("10001"));
    QVERIFY(request.contains("127.0.0.1"));
    // Asking for the login also moves the form into the working station, so the answer can be
    // matched by its id.
    QCOMPARE(editSlave().id, 10001);
    QCOMPARE(text(editSlave().ip, 255), QStringLiteral("127.0.0.1"));

    // Plays the engine's answer. Of all the states in the table just 1 enables "Next"; the others
    // change the label and leave the button disabled.
    notify(LOT_Device_Login, QStringLiteral("10001"), state);
    QCOMPARE(info->statusLabel()->text(), status);
    QCOMPARE(info->statusLabel()->styleSheet(), style);
    QCOMPARE(wizard->nextButton()->isEnabled(), state == 1);
    QVERIFY(!info->statusLabel()->text().contains(QLatin1String(kStationPassword)));
}

void SubStationPagesTest::loginTestIgnoresOtherStations()
{
    SlaveSet *wizard = openWizard(1);
    SlaveInfo *info = wizard->infoPage();
    fill(info, Form());
    info->signIn();
    // Another id, a text that is no number and an empty one. All three report success, so a page
    // that skipped the id comparison would enable "Next" and show a status.
    notify(LOT_Device_Login, QStringLiteral("10002"), 1);
    notify(LOT_Device_Login, QStringLiteral("ten"), 1);
    notify(LOT_Device_Login, QString(), 1);
    QCOMPARE(info->statusLabel()->text(), QString());
    QVERIFY(!wizard->nextButton()->isEnabled());
}

void SubStationPagesTest::nextNeedsOneSuccessfulTest()
{
    SlaveSet *wizard = openWizard(1);
    SlaveInfo *info = wizard->infoPage();
    QVERIFY(!wizard->nextButton()->isEnabled());
    // isHidden() reports an explicit hide even while the dialog itself is not on screen, a state
    // in which isVisible() is false for every child.
    QVERIFY(wizard->previousButton()->isHidden());
    QCOMPARE(wizard->stepPicture(), QStringLiteral(":/slave/step1"));
    // The form starts empty: no built-in password.
    QCOMPARE(info->passwordEdit()->text(), QString());
    QCOMPARE(info->passwordEdit()->echoMode(), QLineEdit::Password);
    fill(info, Form());
    info->signIn();
    // A failure first, then a success: the button follows the first success, not the first answer.
    notify(LOT_Device_Login, QStringLiteral("10001"), -9998);
    QVERIFY(!wizard->nextButton()->isEnabled());
    notify(LOT_Device_Login, QStringLiteral("10001"), 1);
    QVERIFY(wizard->nextButton()->isEnabled());
    info->signIn();
    // A later failure changes the status text but does not take back the success already reached,
    // so "Next" stays enabled.
    notify(LOT_Device_Login, QStringLiteral("10001"), -9998);
    QCOMPARE(info->statusLabel()->text(), QStringLiteral("Wrong passwd"));
    QVERIFY(wizard->nextButton()->isEnabled());
    // A form that fails its checks posts no login.
    subEngine()->clearPosted();
    // 70000 lies above 65535, so signIn() stops at the form check and the engine gets no request.
    info->portEdit()->setText(QStringLiteral("70000"));
    info->signIn();
    QCOMPARE(messages->take(), QStringLiteral("Invalid Port!"));
    QVERIFY(subEngine()->posted().empty());
}

void SubStationPagesTest::nextSavesWhatTheFormShows()
{
    SlaveSet *wizard = openWizard(1);
    SlaveInfo *info = wizard->infoPage();
    fill(info, Form());
    info->signIn();
    notify(LOT_Device_Login, QStringLiteral("10001"), 1);
    // Both fields change after the successful test. "Next" reads the form once more, so the new
    // texts reach the working station, and the id given at the login stays.
    info->addressEdit()->setText(QStringLiteral("10.20.30.40"));
    info->remarkEdit()->setText(QStringLiteral("changed after the test"));
    wizard->onNext();
    QCOMPARE(wizard->step(), 1);
    QVERIFY(wizard->previousButton()->isVisible() || !wizard->previousButton()->isHidden());
    QCOMPARE(wizard->stepPicture(), QStringLiteral(":/slave/step2"));
    QCOMPARE(text(editSlave().ip, 255), QStringLiteral("10.20.30.40"));
    QCOMPARE(text(editSlave().remark, 255), QStringLiteral("changed after the test"));
    QCOMPARE(editSlave().id, 10001);
}

void SubStationPagesTest::handingOverListsTickedChannelsOnce()
{
    SlaveSet *wizard = openWizard(1);
    SlaveChannel *page = wizard->channelPage();
    QCOMPARE(page->tree()->width(), 223);
    tick(page->tree(), QStringLiteral("Gate"), {});
    tick(page->tree(), QStringLiteral("Shared"), {});
    page->addCheckedChannels();
    QList<int> keys;
    page->channelTable()->channelKeys(keys);
    // "Gate" has four channels and "Shared" repeats one of them. Five nodes are ticked but four
    // keys are listed, each channel once and in tree order.
    QCOMPARE(keys, (QList<int>{nodeKey(kGate, 1, 1), nodeKey(kGate, 2, 1), nodeKey(kGate, 3, 1),
                               nodeKey(kGate, 4, 1)}));
    SetChannelTable *table = page->channelTable()->table();
    QCOMPARE(columnTexts(table, 0), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(table->columnWidth(0), 60);
    QCOMPARE(table->columnWidth(1), 148);
    // ">" replaces the list by what is ticked now.
    groupItem(page->tree(), QStringLiteral("Gate"))->setCheckState(0, Qt::Unchecked);
    page->addCheckedChannels();
    page->channelTable()->channelKeys(keys);
    // With "Gate" unticked just the node in "Shared" is left, and it stands for Gate's channel 2.
    // channelKeys() replaces the content of the list it is given, so no old keys remain in it.
    QCOMPARE(keys, QList<int>{nodeKey(kGate, 2, 1)});
}

void SubStationPagesTest::removingUnticksExactlyThoseChannels()
{
    SlaveSet *wizard = openWizard(1);
    SlaveChannel *page = wizard->channelPage();
    tick(page->tree(), QStringLiteral("Lobby"), {1, 2, 3, 4, 5});
    page->addCheckedChannels();
    SetChannelTable *table = page->channelTable()->table();
    QCOMPARE(table->rowCount(), 5);
    table->selectRow(1);
    // selectRow() would replace the selection, so the second row is added through the selection
    // model. Rows 1 and 3 hold channels 2 and 4, which leaves 1, 3 and 5.
    table->selectionModel()->select(table->model()->index(3, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    page->removeButton()->click();
    QList<int> keys;
    page->channelTable()->channelKeys(keys);
    QCOMPARE(keys, (QList<int>{nodeKey(kLobby, 1, 1), nodeKey(kLobby, 3, 1),
                               nodeKey(kLobby, 5, 1)}));
    // List and tree must agree after a removal. A box left ticked would bring its channel back at
    // the next hand-over.
    QCOMPARE(tickedKeys(page->tree()), keys);
    // The list has a button of its own; here it empties the list and unticks everything that was
    // left.
    page->channelTable()->removeButton()->click();
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(tickedKeys(page->tree()).isEmpty());
}

void SubStationPagesTest::emptyChannelListStopsTheStep()
{
    SlaveSet *wizard = openWizard(1);
    fill(wizard->infoPage(), Form());
    wizard->infoPage()->signIn();
    notify(LOT_Device_Login, QStringLiteral("10001"), 1);
    wizard->onNext();
    // The first "Next" reached the channel page, the second meets an empty list there. The wizard
    // stays on step 1, and the button is not yet called "Done".
    wizard->onNext();
    QCOMPARE(wizard->step(), 1);
    QCOMPARE(messages->take(), QStringLiteral("Channel is empty!"));
    QCOMPARE(wizard->nextButton()->text(), QStringLiteral("Next"));
}

void SubStationPagesTest::previousAndNextReadTheListAgain()
{
    SlaveSet *wizard = toUserStep(Form(), QStringLiteral("Gate"), {1, 2, 3});
    QCOMPARE(wizard->step(), 2);
    QCOMPARE(wizard->nextButton()->text(), QStringLiteral("Done"));
    QCOMPARE(wizard->stepPicture(), QStringLiteral(":/slave/step3"));
    // These are the links of the working copy; the store holds none of them before "Done".
    QList<SlaveLinkChannelData> links;
    SlaveManage::instance()->getLinkChannels(links);
    QCOMPARE(links.size(), 3);
    wizard->onPrevious();
    QCOMPARE(wizard->step(), 1);
    QCOMPARE(wizard->nextButton()->text(), QStringLiteral("Next"));
    SetChannelTable *table = wizard->channelPage()->channelTable()->table();
    table->selectRow(0);
    // Row 0 is Gate's channel 1. The next step forward replaces the earlier three links by the two
    // still listed, channels 2 and 3, instead of adding to them.
    wizard->channelPage()->removeButton()->click();
    wizard->onNext();
    SlaveManage::instance()->getLinkChannels(links);
    QCOMPARE(links.size(), 2);
    QCOMPARE(links[0].ChannelId, nodeKey(kGate, 2, 1));
    QCOMPARE(links[1].ChannelId, nodeKey(kGate, 3, 1));
    wizard->onPrevious();
    wizard->onPrevious();
    QCOMPARE(wizard->step(), 0);
    QVERIFY(wizard->previousButton()->isHidden());
}

void SubStationPagesTest::unknownLinkedChannelKeepsItsKey()
{
    // No device 77 is registered, so this key stands for a channel whose device has since gone.
    const int unknown = nodeKey(77, 3, 1);
    storeStation(station(10002, QStringLiteral("West"), QStringLiteral("10.1.1.9")),
                 {nodeKey(kGate, 4, 1), unknown});
    SlaveSet *wizard = openWizard(2, 10002);
    SlaveChannel *page = wizard->channelPage();
    // The unknown channel still takes a row, with an empty name, and the row keeps its key.
    // Dropping it here would lose the link when the station is saved.
    QCOMPARE(columnTexts(page->channelTable()->table(), 1),
             (QStringList{QStringLiteral("Gate-4"), QString()}));
    QList<int> keys;
    page->channelTable()->channelKeys(keys);
    QCOMPARE(keys, (QList<int>{nodeKey(kGate, 4, 1), unknown}));
    // Only the known channel is ticked; the unknown one leaves the tree alone.
    QCOMPARE(tickedKeys(page->tree()), QList<int>{nodeKey(kGate, 4, 1)});
    // Three steps: from the form to the channels, to the users, and "Done". A station being
    // modified needs no login test on the way.
    wizard->onNext();
    wizard->onNext();
    wizard->onNext();
    QList<int> stored;
    // links() gives what has been stored, so the unknown key has made the whole way through the
    // wizard and back.
    for (const SlaveLinkChannelData &link : SlaveManage::instance()->links())
        stored << link.ChannelId;
    QCOMPARE(stored, (QList<int>{nodeKey(kGate, 4, 1), unknown}));
}

void SubStationPagesTest::userForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("message");
    // Each of these characters takes three bytes in UTF-8, so five make 15, the longest name
    // accepted. One "a" more makes 16 and is refused, although that is just six characters.
    const QString five = QString(5, QChar(0x4E2D)); // 15 bytes
    QTest::newRow("name of 15 bytes") << five << "pw" << "" << QString();
    QTest::newRow("name of 16 bytes") << five + "a" << "pw" << "" << "Invalid Name!";
    QTest::newRow("empty name") << "" << "pw" << "" << "Invalid Name!";
    // The password may have up to 31 bytes and must not be empty; the remark may be empty and has
    // up to 254.
    QTest::newRow("password of 31 bytes") << "op" << wideText(31) << "" << QString();
    QTest::newRow("password of 32 bytes") << "op" << wideText(32) << "" << "Invalid PassWord!";
    QTest::newRow("empty password") << "op" << "" << "" << "Invalid PassWord!";
    QTest::newRow("remark of 254 bytes") << "op" << "pw" << wideText(254) << QString();
    QTest::newRow("remark of 255 bytes") << "op" << "pw" << wideText(255)
                                        << "Remark is too long!";
}

void SubStationPagesTest::userForm()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, remark);
    QFETCH(QString, message);
    SlaveUserData record = userRecord(10005, QStringLiteral("before"));
    auto *form = new SlaveSetAddUserWidget;
    QPointer<SlaveSetAddUserWidget> guard(form);
    // The form gets a pointer and writes into this record on saving, so the record has to outlive
    // the form.
    form->setUser(&record);
    form->show();
    QSignalSpy saved(form, &SlaveSetAddUserWidget::signalSave);
    form->nameEdit()->setText(name);
    form->passwordEdit()->setText(password);
    form->remarkEdit()->setText(remark);
    form->onSave();
    // signalSave goes out once for an accepted form and not at all for a refused one, so a
    // listener can take the record as complete.
    QCOMPARE(saved.count(), message.isEmpty() ? 1 : 0);
    if (!message.isEmpty()) {
        QCOMPARE(messages->texts, QStringList{message});
        QVERIFY(form->isVisible());
        QCOMPARE(text(record.Name, sizeof record.Name), QStringLiteral("before"));
        // A refused form stays open with the record unchanged; it does not delete itself, so the
        // test has to.
        delete form;
        return;
    }
    QCOMPARE(text(record.Name, sizeof record.Name), name);
    QCOMPARE(text(record.PassWd, sizeof record.PassWd), password);
    QCOMPARE(text(record.Remark, sizeof record.Remark), remark);
    QCOMPARE(record.ID, 10005);
    // The deletion is left to the event loop, so the pointer turns null a little later and is
    // polled.
    QTRY_VERIFY(guard.isNull()); // closed and deleted
}

void SubStationPagesTest::rightsShowAndSaveClearsThem_data()
{
    QTest::addColumn<QList<int>>("granted");
    QTest::addColumn<QStringList>("ticked");
    // The numbers are places in the Right array and match the order of the tree's items: 0 is
    // "Menu Right", 1 "Preview", 3 "AlarmManage" and 5 "Remote".
    QTest::newRow("preview and alarms") << QList<int>{1, 3}
                                        << QStringList{"Preview", "AlarmManage"};
    // A right at the root ticks nothing, neither the root itself nor the items below it.
    QTest::newRow("the root only") << QList<int>{0} << QStringList();
    // Place 9 has no item in the tree; it is passed over without a tick.
    QTest::newRow("remote and an unused byte") << QList<int>{5, 9} << QStringList{"Remote"};
}

void SubStationPagesTest::rightsShowAndSaveClearsThem()
{
    QFETCH(QList<int>, granted);
    QFETCH(QStringList, ticked);
    SlaveUserData record = userRecord(10001, QStringLiteral("op"));
    for (int i : granted)
        record.Right[i] = 'R';
    auto *form = new SlaveSetAddUserWidget;
    form->setUser(&record);
    // The tree shows the rights but cannot be changed by the user.
    QVERIFY(!form->rightTree()->isEnabled());
    QStringList shown;
    QStringList all;
    for (QTreeWidgetItem *item : form->rightTree()->items()) {
        all << item->text(0);
        if (item->checkState(0) == Qt::Checked)
            shown << item->text(0);
    }
    QCOMPARE(all, (QStringList{"Menu Right", "Preview", "PlayBack", "AlarmManage", "LogFind",
                               "Remote"}));
    QCOMPARE(shown, ticked);
    QCOMPARE(form->passwordEdit()->echoMode(), QLineEdit::Password);
    form->onSave();
    // Saving sets the whole array to zero, including bytes without an item such as place 9. Rights
    // that were shown before are gone from the record afterwards.
    for (uint8_t byte : record.Right)
        QCOMPARE(int(byte), 0);
    // The next form of the same record shows nothing ticked.
    auto *next = new SlaveSetAddUserWidget;
    next->setUser(&record);
    for (QTreeWidgetItem *item : next->rightTree()->items())
        QCOMPARE(item->checkState(0), Qt::Unchecked);
    // This form was not saved or closed, so nothing else deletes it.
    delete next;
}

void SubStationPagesTest::addingModifyingAndDeletingUsers()
{
    SlaveSet *wizard = openWizard(1);
    SlaveSetUser *page = wizard->userPage();
    SlaveSetUserTable *table = page->table();
    QCOMPARE(table->columnCount(), 4);
    addUser(page, QStringLiteral("first"), QStringLiteral("one"));
    QList<SlaveUserData> users;
    SlaveManage::instance()->getPendingUsers(users);
    QCOMPARE(users.size(), 1);
    QCOMPARE(users[0].ID, 10001);
    // The one user goes again, which empties the list. The next user added gets 10001 once more,
    // as the ids below show.
    table->onDeleteUser(10001);
    SlaveManage::instance()->getPendingUsers(users);
    QVERIFY(users.isEmpty());
    QCOMPARE(table->rowCount(), 0);
    addUser(page, QStringLiteral("guard"), QStringLiteral("a"));
    // Names need not be unique; the two "guard" entries are told apart by their ids, 10001 and
    // 10002.
    addUser(page, QStringLiteral("guard"), QStringLiteral("b")); // the same name twice
    addUser(page, QStringLiteral("third"), QStringLiteral("c"));
    SlaveManage::instance()->getPendingUsers(users);
    QCOMPARE(users.size(), 3);
    QCOMPARE(users[0].ID, 10001);
    QCOMPARE(users[1].ID, 10002);
    QCOMPARE(users[2].ID, 10003);
    QCOMPARE(columnTexts(table, 1), (QStringList{"guard", "guard", "third"}));
    // The row's own "Delete" takes its row; the other numbers stay.
    auto *buttons = qobject_cast<OperatorGroupButton *>(table->cellWidget(1, 3));
    QVERIFY(buttons);
    QVERIFY(QMetaObject::invokeMethod(buttons->findChild<QWidget *>(QStringLiteral("delete")),
                                      "clicked"));
    // The numbers are not counted anew: with the second row gone the rest still read 1 and 3.
    QCOMPARE(columnTexts(table, 0), (QStringList{"1", "3"}));
    SlaveManage::instance()->getPendingUsers(users);
    QCOMPARE(users.size(), 2);
    // The working list lost the same user as the table. The entry at place 1 is now the third
    // user, still with id 10003.
    QCOMPARE(users[1].ID, 10003);
    // "Modify" shows the user and saves the new texts to its row and the working list.
    table->onModifyUser(10003);
    // For a change the form belongs to the table, for a new user to the page; each has its own
    // openForm().
    SlaveSetAddUserWidget *form = table->openForm();
    QVERIFY(form);
    QCOMPARE(form->nameEdit()->text(), QStringLiteral("third"));
    form->nameEdit()->setText(QStringLiteral("renamed"));
    form->remarkEdit()->setText(QStringLiteral("new remark"));
    form->onSave();
    QCOMPARE(columnTexts(table, 1), (QStringList{"guard", "renamed"}));
    QCOMPARE(columnTexts(table, 2), (QStringList{"a", "new remark"}));
    SlaveManage::instance()->getPendingUsers(users);
    QCOMPARE(text(users[1].Name, 255), QStringLiteral("renamed"));
    QCOMPARE(users[1].ID, 10003);
    // "Cancel" leaves the user as it was.
    table->onModifyUser(10001);
    table->openForm()->nameEdit()->setText(QStringLiteral("not saved"));
    table->openForm()->cancelButton()->click();
    SlaveManage::instance()->getPendingUsers(users);
    // The changed name stayed in the form. The working list still has the text from before
    // "Modify".
    QCOMPARE(text(users[0].Name, 255), QStringLiteral("guard"));
}

void SubStationPagesTest::doneStoresAndSendsANewStation()
{
    SlaveUi page;
    SlaveSet *wizard = toUserStep(Form(), QStringLiteral("Lobby"), {});
    // This wizard was opened by the helper and not from the table, so the reload after "Done" has
    // to be connected by hand.
    connect(wizard, &SlaveSet::signalDone, page.table(), &SlaveTable::reload);
    addUser(wizard->userPage(), QStringLiteral("guard1"), QStringLiteral("day"));
    addUser(wizard->userPage(), QStringLiteral("guard2"), QStringLiteral("night"));
    QSignalSpy done(wizard, &SlaveSet::signalDone);
    QPointer<SlaveSet> guard(wizard);
    // On the last page the same call is "Done": it stores, sends, emits signalDone and closes the
    // dialog, whose deletion follows through the event loop.
    wizard->onNext();
    QCOMPARE(done.count(), 1);
    QTRY_VERIFY(guard.isNull());

    QList<SlaveStationInfo> all;
    SlaveManage::instance()->getSlaves(all);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all[0].id, 10001);
    QCOMPARE(text(all[0].name, 255), QStringLiteral("North"));
    QCOMPARE(SlaveManage::instance()->links().size(), kLobbyChannels);
    QCOMPARE(SlaveManage::instance()->users().size(), 2);
    // The users are created in list order and the channel block comes last. The engine records the
    // passwords apart from the calls, so the call texts stay free of them.
    QCOMPARE(subEngine()->userCalls, (QStringList{"create 10001 guard1", "create 10001 guard2",
                                           "config 10001"}));
    QCOMPARE(subEngine()->passwords, (QStringList{kUserPassword, kUserPassword}));
    // Forty linked channels: the block carries the first 32.
    const QByteArray block = subEngine()->configs.first();
    // 32 entries of 440 bytes make 14080. All forty links are in the store; the limit applies to
    // the block alone.
    QCOMPARE(block.size(), 32 * 440);
    // The first and the last entry are examined; entry 31 begins at byte 31 * 440 = 13640. The
    // offsets below count from the start of an entry.
    for (int entry : {0, 31}) {
        QCOMPARE(intAt(block, entry, 0), 0);
        QCOMPARE(textAt(block, entry, 4), QByteArray("127.0.0.1"));
        QCOMPARE(intAt(block, entry, 260), 37000 + kLobby);
        QCOMPARE(textAt(block, entry, 264), QByteArray("admin"));
        QCOMPARE(textAt(block, entry, 328), QByteArray("Dev-secret-2"));
        // The place counts from 0, so the 32nd channel carries 31.
        QCOMPARE(intAt(block, entry, 392), entry);
        QCOMPARE(intAt(block, entry, 396), 1);
        QCOMPARE(intAt(block, entry, 400), 0);
        QCOMPARE(intAt(block, entry, 404), 1);
    }
    // The reloaded table shows the new station, not logged in yet.
    QCOMPARE(page.table()->rowCount(), 1);
    QCOMPARE(page.table()->item(0, SlaveTable::StateColumn)->text(), QStringLiteral("OffLine"));
    // The working copy is gone.
    QList<SlaveLinkChannelData> links;
    // "Done" clears the links of the edit, so the next wizard does not start with them.
    SlaveManage::instance()->getLinkChannels(links);
    QVERIFY(links.isEmpty());
}

void SubStationPagesTest::doneInModifyModeRecreatesTheUsers()
{
    storeStation(station(10002, QStringLiteral("West"), QStringLiteral("10.1.1.9")),
                 {nodeKey(kGate, 1, 1)},
                 {userRecord(10001, QStringLiteral("old1")), userRecord(10002, QStringLiteral("old2"))});
    SlaveUi page;
    QCOMPARE(page.table()->rowCount(), 1);
    // Goes through the table's own path, which loads the station and opens the wizard itself.
    page.table()->onModifySlave(10002);
    SlaveSet *wizard = page.table()->wizard();
    QVERIFY(wizard);
    // The guard takes over this wizard too, with the same release on destruction as in
    // openWizard().
    wizardGuard.reset(wizard);
    connect(wizard, &QObject::destroyed, this, [this] { (void)wizardGuard.release(); });
    QCOMPARE(wizard->userPage()->table()->rowCount(), 2);
    wizard->onNext();
    wizard->onNext();
    // The id is taken from the first row's item, so the test does not depend on how ids were given
    // when the users were loaded.
    wizard->userPage()->table()->onDeleteUser(
        wizard->userPage()->table()->item(0, 0)->data(Qt::UserRole).toInt());
    addUser(wizard->userPage(), QStringLiteral("new"), QString());
    wizard->onNext();
    // The deletes follow the users stored before the edit, the creates the list as it is now.
    // "old1" is deleted and not created again, "old2" is deleted and created, "new" just created.
    // All deletes come before the first create, and the channel block comes last.
    QCOMPARE(subEngine()->userCalls, (QStringList{"delete 10002 old1", "delete 10002 old2",
                                           "create 10002 old2", "create 10002 new",
                                           "config 10002"}));
    QList<SlaveStationInfo> all;
    SlaveManage::instance()->getSlaves(all);
    // The station was replaced under its id and not added a second time.
    QCOMPARE(all.size(), 1);
    QCOMPARE(all[0].id, 10002);
}

void SubStationPagesTest::cancelledAddLeavesNothingBehind()
{
    SlaveUi page;
    page.onAddClicked();
    SlaveSet *wizard = page.table()->wizard();
    QVERIFY(wizard);
    QPointer<SlaveSet> guard(wizard);
    QCOMPARE(wizard->windowTitle(), QString());
    // Links and a user are put into the working copy, so that there is something to be left behind
    // if cancelling did not clear it.
    SlaveManage::instance()->setLinkChannels({nodeKey(kGate, 1, 1)});
    addUser(wizard->userPage(), QStringLiteral("left"), QString());
    // "No" keeps the dialog, "OK" closes it unsaved.
    messages->answers = {NMessageBox::No};
    wizard->cancelButton()->click();
    QCOMPARE(messages->take(), QStringLiteral("Cancel?"));
    // The question offers both buttons, unlike the form errors with their single "OK".
    QCOMPARE(messages->masks.last(), NMessageBox::Ok | NMessageBox::No);
    QVERIFY(wizard->isVisible());
    wizard->cancelButton()->click();
    QTRY_VERIFY(guard.isNull());
    QList<SlaveStationInfo> all;
    SlaveManage::instance()->getSlaves(all);
    QVERIFY(all.isEmpty());

    page.onAddClicked();
    wizard = page.table()->wizard();
    QVERIFY(wizard);
    guard = wizard;
    // The second wizard is checked twice: its tables are empty, and so are the lists in
    // SlaveManage that they are filled from.
    QCOMPARE(wizard->userPage()->table()->rowCount(), 0);
    QCOMPARE(wizard->channelPage()->channelTable()->table()->rowCount(), 0);
    QList<SlaveUserData> users;
    SlaveManage::instance()->getPendingUsers(users);
    QVERIFY(users.isEmpty());
    QList<SlaveLinkChannelData> links;
    SlaveManage::instance()->getLinkChannels(links);
    QVERIFY(links.isEmpty());
    wizard->close();
    QTRY_VERIFY(guard.isNull());
}

void SubStationPagesTest::storeThatDoesNotOpenKeepsNothing()
{
    // The manager is dropped first so that it no longer holds the file being removed.
    SlaveManage::destroyInstance();
    QFile::remove(QLatin1String(SlaveManage::kFileName));
    // A folder of the same name takes the file's place. SQLite cannot open a folder as a database,
    // so the store fails to open on any platform.
    QVERIFY(QDir().mkdir(QLatin1String(SlaveManage::kFileName)));
    QVERIFY(!SlaveManage::instance()->isDatabaseOpen());
    // The wizard runs up to its last page without a store, since its pages work on the copy in
    // memory.
    SlaveSet *wizard = toUserStep(Form(), QStringLiteral("Gate"), {1});
    addUser(wizard->userPage(), QStringLiteral("op"), QString());
    // Drops the login request of the helper, so the empty list below speaks for "Done" alone.
    subEngine()->clearPosted();
    wizard->onNext();
    QCOMPARE(messages->take(), QStringLiteral("The sub-station store cannot be opened!"));
    // The wizard stays open on the user page. As nothing could be stored, nothing is sent to the
    // station either.
    QCOMPARE(wizard->step(), 2);
    QList<SlaveStationInfo> all;
    SlaveManage::instance()->getSlaves(all);
    QVERIFY(all.isEmpty());
    QVERIFY(subEngine()->userCalls.isEmpty());
    QVERIFY(subEngine()->posted().empty());
    // The manager goes before the folder is removed. The name has to be free again, or later tests
    // could not create their store.
    SlaveManage::destroyInstance();
    QVERIFY(QDir().rmdir(QLatin1String(SlaveManage::kFileName)));
}

void SubStationPagesTest::tableColumnsAndWidths()
{
    storeStation(station(10001, QStringLiteral("A"), QStringLiteral("10.1.1.1")));
    SlaveTable table;
    // Building the table is enough to have the login timer running; it need not be shown.
    QVERIFY(SlaveManage::instance()->isLoginTimerActive());
    QStringList headers;
    for (int c = 0; c < table.columnCount(); ++c)
        headers << table.horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"ALL", "Sub-station Name", "IP", "State", "Remark",
                                   "Operate"}));
    table.resize(1005, 300);
    table.show();
    QList<int> widths;
    for (int c = 0; c < table.columnCount(); ++c)
        widths << table.columnWidth(c);
    // The first and the state column are fixed at 100. The other 805 pixels are shared by four
    // columns: 201 each, with one pixel left over.
    QCOMPARE(widths, (QList<int>{100, 201, 201, 100, 201, 201}));
    auto *check = qobject_cast<CheckBox *>(table.cellWidget(0, SlaveTable::AllColumn));
    QVERIFY(check);
    // The box carries the station's id, which ties a ticked row to its station independently of
    // the number shown.
    QCOMPARE(check->data(0).toInt(), 10001);
    QCOMPARE(table.item(0, SlaveTable::AddressColumn)->text(), QStringLiteral("10.1.1.1"));
    QCOMPARE(table.item(0, SlaveTable::RemarkColumn)->text(), QStringLiteral("remark of A"));
    auto *buttons = qobject_cast<OperatorGroupButton *>(table.cellWidget(0, 5));
    QVERIFY(buttons);
    QVERIFY(!buttons->findChild<QWidget *>(QStringLiteral("operate"))->isVisible());
}

void SubStationPagesTest::tableStateTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("shown");
    QTest::newRow("online") << 1 << "OnLine";
    QTest::newRow("wrong password") << -9998 << "Offline/Wrong passwd";
    QTest::newRow("time-out") << -9997 << "Offline/Timeout";
    // As in the login test, -9930 and -9997 read the same; the table puts "Offline/" before the
    // reason.
    QTest::newRow("connect time-out") << -9930 << "Offline/Timeout";
    QTest::newRow("locked") << -9996 << "Offline/Device is locked";
    QTest::newRow("blacklisted") << -9995 << "Offline/Join the blacklist";
    QTest::newRow("busy") << -9994 << "Offline/System busy";
    // A state without a text shows the same "OffLine" as a row that has had no report yet.
    QTest::newRow("unknown state") << 0 << "OffLine";
}

void SubStationPagesTest::tableStateTexts()
{
    QFETCH(int, state);
    QFETCH(QString, shown);
    storeStation(station(10001, QStringLiteral("A"), QStringLiteral("10.1.1.1")));
    storeStation(station(10002, QStringLiteral("B"), QStringLiteral("10.1.1.2")));
    SlaveTable table;
    // The manager's signal is emitted directly, which leaves the engine out. It reaches the row
    // with id 10002; the row above keeps its text, and the report for 10077 is dropped.
    emit SlaveManage::instance()->signalSlaveInfo(10002, state);
    emit SlaveManage::instance()->signalSlaveInfo(10077, 1); // no such row
    QCOMPARE(columnTexts(&table, SlaveTable::StateColumn), (QStringList{"OffLine", shown}));
    // Every rebuild starts again from "OffLine".
    table.reload();
    QCOMPARE(columnTexts(&table, SlaveTable::StateColumn), (QStringList{"OffLine", "OffLine"}));
}

void SubStationPagesTest::deletingTheMiddleStation()
{
    // Both stations have a user with id 1, so the deletion has to go by station. Going by user id
    // would take this one as well.
    storeStation(station(10001, QStringLiteral("A"), QStringLiteral("10.1.1.1")), {11},
                 {userRecord(1, QStringLiteral("a"))});
    storeStation(station(10002, QStringLiteral("B"), QStringLiteral("10.1.1.2")), {21},
                 {userRecord(1, QStringLiteral("b"))});
    storeStation(station(10003, QStringLiteral("C"), QStringLiteral("10.1.1.3")));
    SlaveTable table;
    subEngine()->clearPosted();
    table.onDeleteSlave(10002);
    QStringList numbers;
    for (int row = 0; row < table.rowCount(); ++row)
        numbers << qobject_cast<CheckBox *>(table.cellWidget(row, 0))->findChild<QCheckBox *>()
                       ->text();
    // The last row keeps its number 3, as in the user table.
    QCOMPARE(numbers, (QStringList{"1", "3"}));
    QCOMPARE(columnTexts(&table, SlaveTable::NameColumn), (QStringList{"A", "C"}));
    // One link and one user went with station 10002, and those of 10001 are still there.
    QCOMPARE(SlaveManage::instance()->links().size(), 1);
    QCOMPARE(SlaveManage::instance()->users().size(), 1);
    // Deleting a station is a local matter: its users are not deleted on the station itself.
    QVERIFY(subEngine()->userCalls.isEmpty());
    // The store lost it as well.
    SlaveManage::destroyInstance();
    QList<SlaveStationInfo> all;
    SlaveManage::instance()->getSlaves(all);
    QCOMPARE(all.size(), 2);
}

void SubStationPagesTest::pageFloatsAndDocks()
{
    SlaveUi slaveUi;
    ModulePage *page = &slaveUi;
    page->resize(1024, 768);
    page->show();
    QCOMPARE(slaveUi.tabTitle()->tabButton(0)->text(), QStringLiteral("Sub-station"));
    // Both buttons keep their distance from the right edge: at a width of 1024 "Add" begins at 937
    // and "Delete" at 855.
    QCOMPARE(slaveUi.addButton()->geometry().topLeft(), QPoint(1024 - 87, 5));
    QCOMPARE(slaveUi.deleteButton()->geometry().topLeft(), QPoint(1024 - 169, 5));
    QVERIFY(!slaveUi.iconLabel()->isVisible());
    QVERIFY(!slaveUi.closeButton()->isVisible());
    QCOMPARE(page->layout()->contentsMargins().top(), 0);

    page->floatAsWindow();
    QVERIFY(page->isFloating());
    for (QWidget *item : {static_cast<QWidget *>(slaveUi.iconLabel()),
                          static_cast<QWidget *>(slaveUi.captionLabel()),
                          static_cast<QWidget *>(slaveUi.returnButton()),
                          static_cast<QWidget *>(slaveUi.maxButton()),
                          static_cast<QWidget *>(slaveUi.closeButton())})
        QVERIFY(item->isVisible());
    QCOMPARE(slaveUi.captionLabel()->text(), QStringLiteral("Sub-station Config"));
    QVERIFY(slaveUi.captionLabel()->width() >= slaveUi.captionLabel()->sizeHint().width());
    // The top margin makes room for the title band, which pushes the docked content down by
    // exactly its height.
    QCOMPARE(page->layout()->contentsMargins().top(), SlaveUi::kTitleBarHeight);
    // QRect::right() is x + width - 1, hence the -1. The three buttons follow one another
    // leftwards from the page's edge without a gap.
    QCOMPARE(slaveUi.closeButton()->geometry().right(), page->width() - 1);
    QCOMPARE(slaveUi.maxButton()->geometry().right(), slaveUi.closeButton()->x() - 1);
    QCOMPARE(slaveUi.returnButton()->geometry().right(), slaveUi.maxButton()->x() - 1);
    QCOMPARE(slaveUi.maxButton()->toolTip(), QStringLiteral("Max"));
    // The band in the theme colour while floating with the built-in skin.
    const QImage floating = kittest::grab(page);
    // A point at height 20 inside the band; its colour is read from the grabbed picture, so this
    // tests what is painted and not a property.
    QCOMPARE(QColor(floating.pixel(300, 20)), Theme::instance()->color());
    // "Add" stays over the tab row, below the band.
    QCOMPARE(slaveUi.addButton()->mapTo(page, QPoint(0, 0)).y(), SlaveUi::kTitleBarHeight + 5);

    page->dockToMainWindow();
    QVERIFY(!page->isFloating());
    QVERIFY(!slaveUi.iconLabel()->isVisible());
    QVERIFY(!slaveUi.returnButton()->isVisible());
    QCOMPARE(page->layout()->contentsMargins().top(), 0);
    QCoreApplication::processEvents(); // the layout takes the new margins
    const QImage docked = kittest::grab(page);
    // Near the top edge the band's colour must be gone and the docked page's background be back.
    QCOMPARE(QColor(docked.pixel(300, 2)), QColor(241, 245, 251));
    // The page records its calls in order; floating and docking were each requested once.
    QCOMPARE(page->calls(), (QStringList{"floatAsWindow", "dockToMainWindow"}));
}

void SubStationPagesTest::closingWithAnotherSkinResetsMax()
{
    // The skin is set before the page is built, so the first pictures already come from the skin's
    // own set.
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_2"));
    QVERIFY(!Theme::instance()->isDefaultSkin());
    SlaveUi page;
    QSignalSpy closed(&page, &SlaveUi::closeWindow);
    QSignalSpy returned(&page, &SlaveUi::returnToWidget);
    QCOMPARE(page.maxButton()->picName(), QStringLiteral(":/skin_sysButton/max"));
    QCOMPARE(page.returnButton()->picName(), QStringLiteral(":/skin_sysButton/dragreturn"));
    page.floatAsWindow();
    page.minAndMaxClicked();
    QVERIFY(page.isMaximized());
    QCOMPARE(page.maxButton()->picName(), QStringLiteral(":/skin_sysButton/restore"));
    QCOMPARE(page.maxButton()->toolTip(), QStringLiteral("Restore"));
    // Closing a maximised page also takes it out of that state, so it will not open maximised the
    // next time.
    page.closeClicked();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!page.isMaximized());
    // The picture now has the built-in prefix although the other skin is still active;
    // returnToParentSlot() below leaves the same one.
    QCOMPARE(page.maxButton()->picName(), QStringLiteral(":/sysButton/max"));
    // The page was no longer maximised, so this maximises it again and gives the return something
    // to undo.
    page.minAndMaxClicked();
    page.returnToParentSlot();
    QCOMPARE(returned.count(), 1);
    QCOMPARE(page.maxButton()->picName(), QStringLiteral(":/sysButton/max"));
    // The theme is shared by the whole run, so the skin is put back before the next test. The
    // change also reaches the return button, whose picture has a different name in each set.
    Theme::instance()->setSkin(QString());
    QCOMPARE(page.maxButton()->picName(), QStringLiteral(":/sysButton/max"));
    QCOMPARE(page.returnButton()->picName(), QStringLiteral(":/sysButton/returntowidget"));
}

KIT_TEST_MAIN(SubStationPagesTest)
#include "tst_substation_pages.moc"
