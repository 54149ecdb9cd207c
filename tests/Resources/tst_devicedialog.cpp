// The add and edit device dialog, offscreen, over the registry on the fake engine behind the
// real facade; login notices go through the facade's callback so its conversion runs.

#include "DeviceRegistrationFixture.h"

#include "Devices/AddDevicePage.h"
#include "Widgets/BusyWidget.h"
#include "Widgets/TickTimer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace registrytest;

namespace {

// Device id that the page's probe login carries and that its answer comes back with. The tests
// build probe replies and expected records from it, and probeSuccess() checks that it never turns
// up as a stored device.
constexpr int kProbe = AddDevicePage::kProbeId;

// Builds the login notice that the tests feed to the page through deliver(). The defaults give a
// bare result with an empty serial and zero counts, enough for a failure or for ending a save; a
// probe answer fills in all of them.
Korv_Proto_t loginReply(int deviceId, int result, const QString &serial = QString(),
                        int video = 0, int alarms = 0)
{
    Korv_Proto_t r = reply(LOT_Device_Login, QString::number(deviceId), result);
    // The temporary byte array lives until the end of the full expression, so its pointer is valid
    // for the whole copy. At most sizeof - 1 bytes are written, so the last byte of text2 keeps
    // what reply() put there.
    std::strncpy(r.text2, serial.toUtf8().constData(), sizeof r.text2 - 1);
    r.param1 = video;
    r.param2 = alarms;
    return r;
}

// The posted records as "id:device" (device from the login texts, else from the logout's).
QStringList posted()
{
    QStringList out;
    for (const Korv_Proto_t &r : engine()->posted()) {
        // Records with other ids are skipped, so an empty result means that no login, modify or
        // logout was posted, not that the engine received nothing at all.
        if (r.id == LOT_Device_Login || r.id == LOT_Device_Modify)
            out << QStringLiteral("%1:%2").arg(r.id).arg(QString::fromUtf8(r.text3));
        else if (r.id == LOT_Device_Logout)
            out << QStringLiteral("%1:%2").arg(r.id).arg(QString::fromUtf8(r.text2));
    }
    return out;
}

} // namespace

// Each test starts from the four devices that init() stores, gets a page from make(), drives it
// through its widgets and slots, and plays the engine's part with deliver(). Results are read in
// three places: posted() for what reached the engine, messages for the boxes shown, and the
// registry for what was stored. The page waits for a notice after a probe or save, so the state
// before and after deliver() is checked separately.
class DeviceDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layouts();
    void defaults_data();
    void defaults();
    void portTakesDigitsOnly();
    void prepareModify_data();
    void prepareModify();
    void validation_data();
    void validation();
    void probeSuccess();
    void probeFailure_data();
    void probeFailure();
    void probeTimeout();
    void saveEncoderWithGroup();
    void saveDecoder_data();
    void saveDecoder();
    void saveEndsOnProbeIdAndIgnoresOthers();
    void saveAndContinue();
    void modifyWithoutNewLogin();
    void modifyOfDeletedDevice();
    void keys();

private:
    AddDevicePage *make(int deviceClass);
    void fillForm(AddDevicePage *page, const QString &name, const QString &address,
                  const QString &port);

    // Set again by init() before each test, so no pointer or copy of it may be kept from one test
    // to the next. This class does not delete it.
    CDevManager *registry = nullptr;
    DeviceRegistrationFixture fixture;
    // Refers into fixture and so must stay declared after it, because members are initialised in
    // declaration order. An entry reads text, number and title with bars between, and several
    // entries are joined with semicolons when compared.
    QStringList &messages = fixture.messages;
    // Owns the page under test. make() replaces it, which deletes the previous page and leaves
    // pointers from an earlier make() dangling.
    std::unique_ptr<AddDevicePage> page;
};

void DeviceDialogTest::initTestCase()
{
    fixture.start();
}

void DeviceDialogTest::cleanupTestCase()
{
    fixture.stop();
}

void DeviceDialogTest::init()
{
    // The tests count on these four records: 1 Hall and 4 Far are encoders, 2 Wall and 3 Old are
    // decoders. Changing a name, address, port or id here changes the clashes in
    // validation_data(), the forms in prepareModify_data() and the counts elsewhere.
    registry = fixture.freshRegistry();
    DeviceInfo hall = device(1, QStringLiteral("Hall"), 0);
    hall.ip = QStringLiteral("10.0.0.1");
    hall.port = 8000;
    registry->addDevice(hall, true);
    DeviceInfo wall = siteDevice(2, QStringLiteral("Wall"), 9000, QStringLiteral("pw"),
                                 QStringLiteral("VDU4470-master"));
    wall.ip = QStringLiteral("10.0.0.2");
    // Shows up as the vendor box's item data, not as its index. The Wall row of
    // prepareModify_data() expects this 2 even though the box is hidden for decoders.
    wall.manufactory = 2;
    wall.addingMode = 1;
    registry->addDevice(wall, true);
    DeviceInfo old = siteDevice(3, QStringLiteral("Old"), 9001, QStringLiteral("pw"),
                                QStringLiteral("KV_VDU_5810_G4"));
    // The style entry is one less than addingMode: 2 selects entry 1 for Old, and Wall's 1 selects
    // entry 0. saveDecoder() checks the same step in the other direction.
    old.addingMode = 2;
    registry->addDevice(old, true);
    DeviceInfo p2p = device(4, QStringLiteral("Far"), 7, 2, 1);
    p2p.addingMode = 2;
    // These two give the Far form values that differ from Hall's: the save-video box comes up
    // checked and the alarm output field shows 3.
    p2p.saveAlarmVideo = 1;
    p2p.alarmOutNum = 3;
    registry->addDevice(p2p, true);
    // Drops whatever the setup above posted, so that posted() holds just what the test causes.
    // Without it validation() could not expect an empty list after a refused save.
    engine()->clearPosted();
}

void DeviceDialogTest::cleanup()
{
    // The page goes before the next init() asks for a new registry, so it never outlives the one
    // it worked on.
    page.reset();
}

// Gives a fresh page in add mode, which is mode 1 with device id 0. The class is set before
// prepare(), and tests of editing then call prepare(2, id) on the same page. The page belongs to
// the member, so callers must not delete the result.
AddDevicePage *DeviceDialogTest::make(int deviceClass)
{
    page.reset(new AddDevicePage);
    page->setDeviceClass(deviceClass);
    page->prepare(1, 0);
    return page.get();
}

// Leaves the user field as prepare() set it. That text must not be empty, since slotSave() refuses
// a form without a user, as the "no user" row shows.
void DeviceDialogTest::fillForm(AddDevicePage *p, const QString &name, const QString &address,
                                const QString &port)
{
    p->nameEdit()->setText(name);
    p->addressEdit()->setText(address);
    p->portEdit()->setText(port);
    p->passwordEdit()->setText(QStringLiteral("Typed-secret"));
}

void DeviceDialogTest::layouts()
{
    AddDevicePage *p = make(1);
    // isVisible() is true only when the widget and all its parents are shown, so without this call
    // the checks below would fail for every field.
    p->show();
    QCOMPARE(p->size(), QSize(680, 350));
    QCOMPARE(p->caption(AddDevicePage::StyleRow)->text(), QStringLiteral("Login Style:"));
    QCOMPARE(p->vendorBox()->count(), 5);
    QVERIFY(p->vendorBox()->isVisible());
    QVERIFY(p->serialEdit()->isVisible());
    // The serial is shown but cannot be edited by hand; probeSuccess() sees it filled from the
    // login answer.
    QVERIFY(!p->serialEdit()->isEnabled());
    QVERIFY(p->groupBox()->isVisible());
    QCOMPARE(p->deviceStyleBox()->currentText(), QStringLiteral("Encoder"));
    QCOMPARE(p->mark(AddDevicePage::NameRow)->text(), QStringLiteral("*"));
    QCOMPARE(p->mark(AddDevicePage::PasswordRow)->text(), QString());
    QCOMPARE(p->passwordEdit()->echoMode(), QLineEdit::Password);

    // This deletes the first page, so p must not be used from here on.
    AddDevicePage *d = make(2);
    d->show();
    QCOMPARE(d->size(), QSize(400, 330));
    QCOMPARE(d->caption(AddDevicePage::StyleRow)->text(), QStringLiteral("Device Type:"));
    QCOMPARE(d->styleBox()->count(), 2);
    QCOMPARE(d->styleBox()->itemData(1).toString(), QStringLiteral("VDU5810"));
    // The fields have different widget types, so the list needs its element type spelled out.
    // Since the page itself is shown, a false isVisible() here really means that the decoder
    // layout hides that field.
    for (QWidget *hidden : std::initializer_list<QWidget *>{
             d->vendorBox(), d->caption(AddDevicePage::VendorRow), d->serialEdit(),
             d->videoInEdit(), d->alarmInEdit(), d->alarmOutEdit(), d->intelligentEdit(),
             d->deviceStyleBox(), d->groupBox(), d->saveVideoBox()})
        QVERIFY(!hidden->isVisible());
    QVERIFY(d->probeButton()->isVisible());
    QVERIFY(d->saveButton()->isVisible());
    // A second call with the same class changes nothing.
    d->setDeviceClass(2);
    QCOMPARE(d->styleBox()->count(), 2);
}

// A vendor of -1 leaves the vendor box untouched, and style 0 with vendor 0 stands for an explicit
// reset. The other columns give the state expected after the choice, starting from a typed port of
// 1234.
void DeviceDialogTest::defaults_data()
{
    QTest::addColumn<int>("deviceClass");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("portEnabled");
    QTest::addColumn<bool>("userEnabled");
    QTest::addColumn<QString>("addressCaption");
    QTest::addColumn<bool>("vendorEnabled");
    QTest::newRow("reset") << 1 << 0 << 0 << "8000" << true << true << "IP/Domain Name:" << true;
    // The two fixed styles overwrite the port and lock it: 1234 becomes 1 here and 0 for reverse.
    // Only this one also locks the user field and changes the address caption.
    QTest::newRow("p2p") << 1 << 1 << -1 << "1" << false << false << "P2PAccount:" << false;
    QTest::newRow("reverse") << 1 << 2 << -1 << "0" << false << true << "IP/Domain Name:"
                             << false;
    QTest::newRow("vendor DH") << 1 << 0 << 1 << "37777" << true << true << "IP/Domain Name:"
                               << true;
    QTest::newRow("vendor HIK") << 1 << 0 << 2 << "8000" << true << true << "IP/Domain Name:"
                                << true;
    QTest::newRow("vendor ONVIF") << 1 << 0 << 3 << "80" << true << true << "IP/Domain Name:"
                                  << true;
    // Entries 1 to 3 bring their own port, but entry 4 has none to offer, so the typed 1234
    // survives.
    QTest::newRow("vendor LG keeps port") << 1 << 0 << 4 << "1234" << true << true
                                          << "IP/Domain Name:" << true;
    // The decoder model leaves port and user as typed.
    QTest::newRow("decoder") << 2 << 1 << -1 << "1234" << true << true << "IP/Domain Name:"
                             << true;
}

void DeviceDialogTest::defaults()
{
    QFETCH(int, deviceClass);
    QFETCH(int, style);
    QFETCH(int, vendor);
    QFETCH(QString, port);
    QFETCH(bool, portEnabled);
    QFETCH(bool, userEnabled);
    QFETCH(QString, addressCaption);
    QFETCH(bool, vendorEnabled);
    AddDevicePage *p = make(deviceClass);
    // Both texts differ from any default, so finding admin or another port afterwards proves that
    // the style or vendor change replaced them and that they were not just left over.
    p->userEdit()->setText(QStringLiteral("someone"));
    p->portEdit()->setText(QStringLiteral("1234"));
    p->styleBox()->setCurrentIndex(style);
    if (vendor >= 0)
        p->vendorBox()->setCurrentIndex(vendor);
    // A combo box emits no change when it is set to the index it already has, so the reset row has
    // to call resetForm() itself to get 8000 and admin back.
    if (style == 0 && vendor == 0)
        p->resetForm();
    QCOMPARE(p->portEdit()->text(), port);
    QCOMPARE(p->portEdit()->isEnabled(), portEnabled);
    if (deviceClass == 1)
        QCOMPARE(p->userEdit()->text(), QStringLiteral("admin"));
    QCOMPARE(p->userEdit()->isEnabled(), userEnabled);
    QCOMPARE(p->caption(AddDevicePage::AddressRow)->text(), addressCaption);
    QCOMPARE(p->vendorBox()->isEnabled(), vendorEnabled);
    // A locked vendor box must fall back to the first entry, so that no earlier choice stays
    // behind where the user cannot change it.
    if (!vendorEnabled)
        QCOMPARE(p->vendorBox()->currentIndex(), 0);
}

void DeviceDialogTest::portTakesDigitsOnly()
{
    AddDevicePage *p = make(1);
    p->show();
    p->portEdit()->clear();
    p->portEdit()->setFocus();
    // The text is typed key by key because QLineEdit::setText() is not held back by a validator.
    // Of the five keys the letter and the minus are refused, which leaves 800.
    QTest::keyClicks(p->portEdit(), QStringLiteral("8a0-0"));
    QCOMPARE(p->portEdit()->text(), QStringLiteral("800"));
}

void DeviceDialogTest::prepareModify_data()
{
    QTest::addColumn<int>("deviceClass");
    QTest::addColumn<int>("deviceId");
    // The fields in the order prepareModify() reads them: name, style index, address, port, user,
    // password, vendor data, serial, video inputs, alarm inputs, alarm outputs, intelligent, save
    // video, group. For Hall the 3 is the vendor, S1 the serial, and 4 and 2 the inputs.
    QTest::addColumn<QString>("form");
    QTest::newRow("common encoder")
        << 1 << 1 << "Hall|0|10.0.0.1|8000|admin|Dev-secret-1|3|S1|4|2|0|0|false|false";
    QTest::newRow("p2p encoder with video saving")
        << 1 << 4 << "Far|1|127.0.0.1|37004|admin|Dev-secret-4|1|S4|2|1|3|0|true|true";
    QTest::newRow("scene decoder")
        << 2 << 2 << "Wall|0|10.0.0.2|9000|admin|pw|2|S2|0|0|0|0|false|false";
    QTest::newRow("5810 decoder")
        << 2 << 3 << "Old|1|127.0.0.1|9001|admin|pw|3|S3|0|0|0|0|false|false";
}

void DeviceDialogTest::prepareModify()
{
    QFETCH(int, deviceClass);
    QFETCH(int, deviceId);
    QFETCH(QString, form);
    AddDevicePage *p = make(deviceClass);
    p->prepare(2, deviceId);
    const QStringList out = {
        p->nameEdit()->text(), QString::number(p->styleBox()->currentIndex()),
        p->addressEdit()->text(), p->portEdit()->text(), p->userEdit()->text(),
        p->passwordEdit()->text(), p->vendorBox()->currentData().toString(),
        p->serialEdit()->text(), p->videoInEdit()->text(), p->alarmInEdit()->text(),
        p->alarmOutEdit()->text(), p->intelligentEdit()->text(),
        p->saveVideoBox()->isChecked() ? "true" : "false",
        p->groupBox()->isChecked() ? "true" : "false"};
    // The record's own port overwrites the login style's fixed one; the p2p encoder's vendor
    // moves to the first entry with its login style.
    QCOMPARE(out.join(QLatin1Char('|')), form);
    QCOMPARE(p->mode(), 2);
    // The page is never shown in this test, so isVisible() would be false for any child.
    // isVisibleTo() asks whether the button would appear if the page did.
    QVERIFY(!p->continueButton()->isVisibleTo(p));
    // Editing locks the vendor for every style, while defaults() finds it enabled when a device is
    // added with style 0.
    QVERIFY(!p->vendorBox()->isEnabled());
}

// A modifyId of 0 tests adding, any other value tests editing that stored device. An empty message
// means the form must be accepted; otherwise exactly that one box must appear.
void DeviceDialogTest::validation_data()
{
    QTest::addColumn<int>("deviceClass");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("modifyId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("message");

    const QString incomplete = "Please complete the options with * !|400|Data is not complete";
    const QString range = "The port number must be in the range of 2 to 65535 !|400|";
    const QString sameName =
        "The device name already exists,\n please input again !|400|Repeat device name";
    const QString sameDevice =
        "The device has been added,\n please input again !|400|Repeat device";
    QTest::newRow("no address") << 1 << 0 << 0 << "A" << "" << "8000" << "admin" << incomplete;
    QTest::newRow("no port") << 1 << 0 << 0 << "A" << "10.1.1.1" << "" << "admin" << incomplete;
    QTest::newRow("no user") << 1 << 0 << 0 << "A" << "10.1.1.1" << "8000" << "" << incomplete;
    QTest::newRow("common port 1") << 1 << 0 << 0 << "A" << "10.1.1.1" << "1" << "admin" << range;
    QTest::newRow("common port 2") << 1 << 0 << 0 << "A" << "10.1.1.1" << "2" << "admin" << "";
    QTest::newRow("common port 65535") << 1 << 0 << 0 << "A" << "10.1.1.1" << "65535" << "admin"
                                       << "";
    QTest::newRow("common port 65536") << 1 << 0 << 0 << "A" << "10.1.1.1" << "65536" << "admin"
                                       << range;
    // Too big for a 32-bit int, so the number must be refused as out of range and must not wrap
    // around to something that looks like a port.
    QTest::newRow("common port of twelve digits")
        << 1 << 0 << 0 << "A" << "10.1.1.1" << "123456789012" << "admin" << range;
    // The fixed styles supply their own port, 1 or 0. Both lie below the lower limit of 2, so the
    // range check must not apply to them; validation() types no port for these rows.
    QTest::newRow("p2p fixed port") << 1 << 1 << 0 << "A" << "acc" << "" << "admin" << "";
    QTest::newRow("reverse fixed port") << 1 << 2 << 0 << "A" << "10.1.1.1" << "" << "admin"
                                        << "";
    QTest::newRow("VDU4470 port 1") << 2 << 0 << 0 << "A" << "10.1.1.1" << "1" << "admin"
                                    << range;
    QTest::newRow("VDU4470 port 65535") << 2 << 0 << 0 << "A" << "10.1.1.1" << "65535" << "admin"
                                        << "";
    QTest::newRow("VDU5810 port 1") << 2 << 1 << 0 << "A" << "10.1.1.1" << "1" << "admin"
                                    << range;
    QTest::newRow("VDU5810 port 2") << 2 << 1 << 0 << "A" << "10.1.1.1" << "2" << "admin" << "";
    QTest::newRow("VDU5810 port 65536") << 2 << 1 << 0 << "A" << "10.1.1.1" << "65536"
                                        << "admin" << range;
    QTest::newRow("VDU5810 twelve digits") << 2 << 1 << 0 << "A" << "10.1.1.1" << "999999999999"
                                           << "admin" << range;
    // With no name typed, the address is taken as the name. The address here is Hall, which is
    // device 1's name, so the duplicate check has to run after the name is filled in.
    QTest::newRow("empty name takes a taken address")
        << 1 << 0 << 0 << "" << "Hall" << "8001" << "admin" << sameName;
    QTest::newRow("name taken") << 1 << 0 << 0 << "Hall" << "10.1.1.1" << "8000" << "admin"
                                << sameName;
    // A device counts as added already only when address and port both match. This row repeats
    // Hall's pair; the next one differs by one in the port and passes.
    QTest::newRow("address and port taken") << 1 << 0 << 0 << "New" << "10.0.0.1" << "8000"
                                            << "admin" << sameDevice;
    QTest::newRow("same address, other port") << 1 << 0 << 0 << "New" << "10.0.0.1" << "8001"
                                              << "admin" << "";
    // The record being edited has to be left out of both duplicate checks, or no device could be
    // saved without renaming and moving it.
    QTest::newRow("modify keeps own name and address")
        << 1 << 0 << 1 << "Hall" << "10.0.0.1" << "8000" << "admin" << "";
    QTest::newRow("modify to another's name") << 1 << 0 << 1 << "Far" << "10.0.0.1" << "8000"
                                              << "admin" << sameName;
    // The pair belongs to device 3, Old, so Wall may not move there although its own name is
    // unchanged.
    QTest::newRow("modify to another's address")
        << 2 << 0 << 2 << "Wall" << "127.0.0.1" << "9001" << "admin" << sameDevice;
    QTest::newRow("names in any script") << 1 << 0 << 0 << "大门 Кам" << "10.1.1.9" << "8000"
                                         << "admin" << "";
}

void DeviceDialogTest::validation()
{
    QFETCH(int, deviceClass);
    QFETCH(int, style);
    QFETCH(int, modifyId);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, user);
    QFETCH(QString, message);
    AddDevicePage *p = make(deviceClass);
    if (modifyId)
        p->prepare(2, modifyId);
    p->styleBox()->setCurrentIndex(style);
    p->nameEdit()->setText(name);
    p->addressEdit()->setText(address);
    // For an encoder with a fixed style the field already holds the style's port, and the row's
    // empty text would wipe it out.
    if (style == 0 || deviceClass == 2)
        p->portEdit()->setText(port);
    p->userEdit()->setText(user);
    QMap<int, DeviceInfo> before;
    registry->getDeviceMap(before);
    p->slotSave();
    QCOMPARE(messages.join(QLatin1Char(';')), message);
    if (message.isEmpty()) {
        // An accepted save stays pending because no answer is delivered here. That holds for the
        // edit of Hall too, whose device is not logged in; modifyWithoutNewLogin() shows the other
        // case.
        QCOMPARE(p->pendingRequest(), int(AddDevicePage::Save));
        QVERIFY(!posted().isEmpty());
    } else {
        QCOMPARE(p->pendingRequest(), int(AddDevicePage::NoRequest));
        QCOMPARE(posted(), QStringList());
        // A refused form leaves the working record empty, even when a stored device was loaded for
        // editing.
        QCOMPARE(p->workingRecord().name, QString());
        QMap<int, DeviceInfo> after;
        registry->getDeviceMap(after);
        QCOMPARE(after.keys(), before.keys());
    }
    // No stored device ever has a port outside 2 to 65535 (the fixed login styles aside).
    QMap<int, DeviceInfo> devices;
    registry->getDeviceMap(devices);
    for (const DeviceInfo &d : qAsConst(devices))
        if (d.addingMode == 1 || d.devclass == 2)
            QVERIFY2(d.port >= 2 && d.port <= 65535, qPrintable(d.name));
    if (name.isEmpty())
        QCOMPARE(p->nameEdit()->text(), address);
}

void DeviceDialogTest::probeSuccess()
{
    AddDevicePage *p = make(1);
    fillForm(p, QStringLiteral("Probe"), QStringLiteral("10.9.9.9"), QStringLiteral("8000"));
    p->slotGetDeviceInfo();
    // A probe posts one login under the probe id and stores nothing, which is why the registry
    // still has the four devices from init() further down.
    QCOMPARE(posted(), QStringList({QStringLiteral("%1:%2").arg(LOT_Device_Login).arg(kProbe)}));
    QCOMPARE(engine()->posted().front().param3, 0); // marked as a probe
    QVERIFY(!p->saveButton()->isEnabled());
    QVERIFY(p->busy()->pictureTimer()->isActive());
    QMap<int, DeviceInfo> devices;
    registry->getDeviceMap(devices);
    QVERIFY(!devices.contains(kProbe));
    QCOMPARE(devices.size(), 4);

    // Cleared so that the list compared after the answer holds the logout alone. The probe session
    // is closed whatever the result, as probeFailure() and probeTimeout() also check.
    engine()->clearPosted();
    deliver(loginReply(kProbe, 0, QStringLiteral("SN-778"), 6, 3));
    QCOMPARE(p->serialEdit()->text(), QStringLiteral("SN-778"));
    QCOMPARE(p->videoInEdit()->text(), QStringLiteral("6"));
    QCOMPARE(p->alarmInEdit()->text(), QStringLiteral("3"));
    QCOMPARE(p->resultLine()->text(), QStringLiteral("Get the device message successful!"));
    QVERIFY(!p->resultLine()->isHidden());
    QCOMPARE(posted(), QStringList({QStringLiteral("%1:%2").arg(LOT_Device_Logout).arg(kProbe)}));
    QCOMPARE(p->pendingRequest(), 0);
    QVERIFY(p->saveButton()->isEnabled());
    QVERIFY(!p->busy()->pictureTimer()->isActive());
}

// Two codes share the text Timeout, and a code without a text of its own, such as -5, must come
// out as Fail.
void DeviceDialogTest::probeFailure_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("wrong password") << -9998 << "Wrong Passwd";
    QTest::newRow("timeout") << -9997 << "Timeout";
    QTest::newRow("network timeout") << -9930 << "Timeout";
    QTest::newRow("locked") << -9996 << "Device is locked";
    QTest::newRow("blacklist") << -9995 << "Join the blacklist";
    QTest::newRow("busy") << -9994 << "System busy";
    QTest::newRow("other") << -5 << "Fail";
}

void DeviceDialogTest::probeFailure()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    AddDevicePage *p = make(1);
    fillForm(p, QStringLiteral("Probe"), QStringLiteral("10.9.9.9"), QStringLiteral("8000"));
    // The old serial and the counts carried by the failing answer must both be gone afterwards:
    // the fields end up empty, 0 and 0, not SN, 6 and 3.
    p->serialEdit()->setText(QStringLiteral("old"));
    p->slotGetDeviceInfo();
    engine()->clearPosted();
    deliver(loginReply(kProbe, state, QStringLiteral("SN"), 6, 3));
    QCOMPARE(p->resultLine()->text(), text);
    QCOMPARE(p->serialEdit()->text(), QString());
    QCOMPARE(p->videoInEdit()->text(), QStringLiteral("0"));
    QCOMPARE(p->alarmInEdit()->text(), QStringLiteral("0"));
    QCOMPARE(posted(), QStringList({QStringLiteral("%1:%2").arg(LOT_Device_Logout).arg(kProbe)}));
}

void DeviceDialogTest::probeTimeout()
{
    AddDevicePage *p = make(1);
    fillForm(p, QStringLiteral("Probe"), QStringLiteral("10.9.9.9"), QStringLiteral("8000"));
    p->slotGetDeviceInfo();
    engine()->clearPosted();
    // Emits the busy widget's own signal, so the test takes the time-out path without waiting for
    // the real timer.
    emit p->busy()->connectTimeout();
    QCOMPARE(p->resultLine()->text(), QStringLiteral("Timeout"));
    QCOMPARE(posted(), QStringList({QStringLiteral("%1:%2").arg(LOT_Device_Logout).arg(kProbe)}));
    // A late answer finds nothing pending.
    deliver(loginReply(kProbe, 0, QStringLiteral("SN"), 6, 3));
    QCOMPARE(p->serialEdit()->text(), QString());
    QCOMPARE(p->resultLine()->text(), QStringLiteral("Timeout"));
}

void DeviceDialogTest::saveEncoderWithGroup()
{
    AddDevicePage *p = make(1);
    p->show();
    fillForm(p, QStringLiteral("Dock"), QStringLiteral("10.7.7.7"), QStringLiteral("8000"));
    p->videoInEdit()->setText(QStringLiteral("2"));
    p->alarmInEdit()->setText(QStringLiteral("1"));
    // Asked before saving, to know which id the new device will get. This relies on newDeviceId()
    // not using the id up.
    const int expectedId = registry->newDeviceId();
    p->slotSave();
    DeviceInfo stored;
    // The device is stored as soon as the save is posted, before any login answer arrives.
    QVERIFY(registry->getDevice(expectedId, &stored));
    QCOMPARE(stored.name, QStringLiteral("Dock"));
    QCOMPARE(stored.passwd, QStringLiteral("Typed-secret"));
    QVERIFY(stored.myGroup > 0);
    QMap<int, GroupInfo> groups;
    registry->getGroupMap(groups);
    QVERIFY(groups.contains(stored.myGroup));
    QCOMPARE(groups.value(stored.myGroup).name, QStringLiteral("Dock"));
    // One channel for each input: 2 video and 1 alarm make 3.
    QCOMPARE(groups.value(stored.myGroup).channels.value(expectedId).size(), 3);
    QVERIFY(p->isVisible());
    // Even a failed login ends the save and closes the page. Afterwards neither the working record
    // nor the field may still hold the password.
    deliver(loginReply(expectedId, -9998));
    QVERIFY(!p->isVisible());
    QCOMPARE(p->workingRecord().passwd, QString());
    QCOMPARE(p->passwordEdit()->text(), QString());
}

void DeviceDialogTest::saveDecoder_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("devstyle");
    QTest::addColumn<int>("master");
    QTest::newRow("VDU4470") << 0 << "VDU4470-master" << 1;
    QTest::newRow("VDU5810") << 1 << "KV_VDU_5810_G4" << 0;
}

void DeviceDialogTest::saveDecoder()
{
    QFETCH(int, model);
    QFETCH(QString, devstyle);
    QFETCH(int, master);
    AddDevicePage *p = make(2);
    p->styleBox()->setCurrentIndex(model);
    fillForm(p, QStringLiteral("Screen"), QStringLiteral("10.6.6.6"), QStringLiteral("9100"));
    const int expectedId = registry->newDeviceId();
    p->slotSave();
    DeviceInfo stored;
    QVERIFY(registry->getDevice(expectedId, &stored));
    QCOMPARE(stored.devclass, 2);
    QCOMPARE(stored.devstyle, devstyle);
    QCOMPARE(stored.isMaster, master);
    QCOMPARE(stored.videoOutNum, 1);
    // The model index is stored one higher, so model 0 gives 1 and model 1 gives 2.
    QCOMPARE(stored.addingMode, model + 1);
    QCOMPARE(stored.myGroup, 0);
}

void DeviceDialogTest::saveEndsOnProbeIdAndIgnoresOthers()
{
    AddDevicePage *p = make(1);
    p->show();
    fillForm(p, QStringLiteral("Dock"), QStringLiteral("10.7.7.7"), QStringLiteral("8000"));
    p->slotSave();
    // Another device's notice, another type, or no device id: ignored.
    deliver(loginReply(1, 0));
    // Names the device being saved but has the wrong type, so it shows that the id alone does not
    // end a save.
    Korv_Proto_t logout = reply(LOT_Device_Logout, QString::number(p->workingRecord().deviceId),
                                0);
    deliver(logout);
    deliver(reply(LOT_Device_Login, QString(), 0));
    QVERIFY(p->isVisible());
    QCOMPARE(p->pendingRequest(), int(AddDevicePage::Save));
    // The probe id ends a save as well, although the stored device has another id.
    deliver(loginReply(kProbe, 0));
    QVERIFY(!p->isVisible());
    QCOMPARE(p->pendingRequest(), 0);

    // The time-out ends a save as well.
    p->prepare(1, 0);
    p->show();
    // Uses a new name and address, because the first save has already stored Dock and the
    // duplicate checks would refuse it a second time.
    fillForm(p, QStringLiteral("Dock 2"), QStringLiteral("10.7.7.8"), QStringLiteral("8000"));
    p->slotSave();
    emit p->busy()->connectTimeout();
    QVERIFY(!p->isVisible());
}

void DeviceDialogTest::saveAndContinue()
{
    AddDevicePage *p = make(1);
    p->show();
    fillForm(p, QStringLiteral("Dock"), QStringLiteral("10.7.7.7"), QStringLiteral("8000"));
    // Moves each control away from its default so that the reset shows. This choice also sets the
    // port to 37777, so the 8000 found later comes from the reset and not from fillForm().
    p->vendorBox()->setCurrentIndex(1);
    p->saveVideoBox()->setChecked(true);
    p->groupBox()->setChecked(false);
    p->continueButton()->click();
    // The id is read from the working record while the save is still pending, so the answer
    // matches the device the page is waiting for.
    deliver(loginReply(p->workingRecord().deviceId, 0));
    QVERIFY(p->isVisible());
    QCOMPARE(p->mode(), 1);
    QCOMPARE(p->nameEdit()->text(), QString());
    QCOMPARE(p->portEdit()->text(), QStringLiteral("8000"));
    QCOMPARE(p->userEdit()->text(), QStringLiteral("admin"));
    QCOMPARE(p->vendorBox()->currentIndex(), 0);
    QVERIFY(p->groupBox()->isChecked());
    QVERIFY(!p->saveVideoBox()->isChecked());
    QVERIFY(p->saveButton()->isEnabled());
}

void DeviceDialogTest::modifyWithoutNewLogin()
{
    // With device 1 logged in and only its name changed, the save completes inside slotSave(). No
    // answer is delivered, yet the page closes.
    DevManagerTestAccess::setLoginQuietly(1, 1);
    AddDevicePage *p = make(1);
    p->prepare(2, 1);
    p->show();
    p->nameEdit()->setText(QStringLiteral("Hall renamed"));
    p->slotSave();
    QVERIFY(!p->isVisible());
    QCOMPARE(p->pendingRequest(), 0);
    DeviceInfo stored;
    QVERIFY(registry->getDevice(1, &stored));
    QCOMPARE(stored.name, QStringLiteral("Hall renamed"));
}

void DeviceDialogTest::modifyOfDeletedDevice()
{
    AddDevicePage *p = make(1);
    p->prepare(2, 4);
    p->show();
    // The device disappears after its data was loaded into the form. Saving must then just close
    // the page and must not bring device 4 back.
    registry->deleteDevice(4, false);
    p->slotSave();
    QVERIFY(!p->isVisible());
    QMap<int, DeviceInfo> devices;
    registry->getDeviceMap(devices);
    QCOMPARE(devices.keys(), QList<int>({1, 2, 3}));
}

void DeviceDialogTest::keys()
{
    AddDevicePage *p = make(1);
    p->show();
    // A plain QDialog closes on Escape; this page has to stay open.
    QTest::keyClick(p, Qt::Key_Escape);
    QVERIFY(p->isVisible());
    fillForm(p, QStringLiteral("Dock"), QStringLiteral("10.7.7.7"), QStringLiteral("8000"));
    // Qt reports the keypad's Enter and the main Return as different keys. Only Return starts the
    // save; Enter leaves the filled form alone.
    QTest::keyClick(p, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(p->pendingRequest(), 0);
    QTest::keyClick(p, Qt::Key_Return);
    QCOMPARE(p->pendingRequest(), int(AddDevicePage::Save));
}

QTEST_MAIN(DeviceDialogTest)
#include "tst_devicedialog.moc"
