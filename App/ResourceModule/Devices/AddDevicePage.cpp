/*
 * Edits one device record in a dialog, for adding (m_mode other than 2) or changing a stored
 * device (m_mode 2). setDeviceClass() lays out the encoder or decoder form and prepare() fills it;
 * submit() then validates, collects the fields into m_working and hands it to the registry. The
 * answer arrives later as a device notice or a timeout, and both end in handleLoginReply().
 * m_pending says which request is waiting, and the form stays locked until that request ends.
 */
#include "AddDevicePage.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Managers/CDevManager.h"
#include "Widgets/BusyWidget.h"
#include "Widgets/NMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The notice types that can answer a request of this page; handleLoginReply() ignores the others.
constexpr int kLoginNotice = 401;
constexpr int kModifyNotice = 402;

QString probeFailureText(int state)
{
    // Called for a reply whose state is not 1. Two codes share the timeout text, and an unlisted
    // code gives the plain "Fail".
    switch (state) {
    case -9998:
        return AddDevicePage::tr("Wrong Passwd");
    case -9997:
    case -9930:
        return AddDevicePage::tr("Timeout");
    case -9996:
        return AddDevicePage::tr("Device is locked");
    case -9995:
        return AddDevicePage::tr("Join the blacklist");
    case -9994:
        return AddDevicePage::tr("System busy");
    default:
        return AddDevicePage::tr("Fail");
    }
}

// A port text as a number in 2..65535; digits beyond an int fail like any other bad port.
bool portInRange(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port >= 2 && port <= 65535;
}

} // namespace

AddDevicePage::AddDevicePage() : ShadowPop(nullptr)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    // Comes first because the connections below need the form's widgets. The page still has no
    // layout and an empty login-style list until setDeviceClass() is called.
    buildForm();
    setTitle(tr("Device Edit"));
    m_busy = new BusyWidget(this);
    m_busy->hide();
    m_result = new QLabel(this);
    m_result->setAlignment(Qt::AlignCenter);
    m_result->setAttribute(Qt::WA_TranslucentBackground);
    m_result->setStyleSheet(QStringLiteral("background:transparent;"));
    m_result->setFixedHeight(20);
    m_result->hide();

    connect(m_saveContinue, &QPushButton::clicked, this,
            &AddDevicePage::slotSaveAndAddContinue);
    connect(m_save, &QPushButton::clicked, this, &AddDevicePage::slotSave);
    connect(m_cancel, &QPushButton::clicked, this, &AddDevicePage::slotCancel);
    connect(m_probe, &QPushButton::clicked, this, &AddDevicePage::slotGetDeviceInfo);
    // Connected only after buildForm() has filled the vendor list: the first addItem() there
    // changes the current index and would otherwise run the vendor slot on a half-built form.
    connect(m_style, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AddDevicePage::slotAddStyleChanged);
    connect(m_vendor, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AddDevicePage::slotManufactoryChanged);
    connect(m_busy, &BusyWidget::connectTimeout, this, &AddDevicePage::slotConnectTimeOut);
    // Notices about other devices can come in here too, so handleLoginReply() filters them by type
    // and device id.
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &AddDevicePage::slotReceiveDeviceNotice);
}

QLabel *AddDevicePage::addCaption(int row, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setFixedSize(110, 23);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Stored by form row, so that placeRow() can find the caption later and other methods can
    // change its text or hide it.
    m_captions.insert(row, label);
    return label;
}

QLabel *AddDevicePage::addMark(int row, bool required)
{
    // An optional row gets an empty label of the same size, which keeps the mark column equally
    // wide on all rows.
    auto *label = new QLabel(required ? QStringLiteral("*") : QString(), this);
    label->setFixedSize(20, 20);
    label->setStyleSheet(QStringLiteral("color:red; font-size:16px;"));
    m_marks.insert(row, label);
    return label;
}

QLineEdit *AddDevicePage::addEdit(int row, bool enabled)
{
    auto *edit = new QLineEdit(this);
    edit->setFixedSize(180, 23);
    edit->setEnabled(enabled);
    m_editors.insert(row, edit);
    return edit;
}

// Creates the widgets of both device classes and files them by form row, without placing them.
// setDeviceClass() picks the rows its form needs, so a row added here must also be placed or
// hidden there.
void AddDevicePage::buildForm()
{
    addCaption(NameRow, tr("Device Name:"));
    m_name = addEdit(NameRow);
    addCaption(StyleRow, tr("Login Style:"));
    m_style = new QComboBox(this);
    m_style->setFixedSize(180, 23);
    m_editors.insert(StyleRow, m_style);
    addCaption(AddressRow, tr("IP/Domain Name:"));
    m_address = addEdit(AddressRow);
    addCaption(PortRow, tr("Device Port:"));
    m_port = addEdit(PortRow);
    // Lets the user type digits only; the range is checked later by portInRange(), since 99999
    // passes this pattern.
    m_port->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]+$")), m_port));
    m_port->setText(QStringLiteral("8000"));
    addCaption(UserRow, tr("User Name:"));
    m_user = addEdit(UserRow);
    m_user->setText(QStringLiteral("admin"));
    addCaption(PasswordRow, tr("Password:"));
    m_password = addEdit(PasswordRow);
    m_password->setEchoMode(QLineEdit::Password);
    addCaption(VendorRow, tr("Manufacturer:"));
    m_vendor = new QComboBox(this);
    m_vendor->setFixedSize(180, 23);
    // The item data, not the list position, is what goes into the record's manufactory and selects
    // the default port. The codes must therefore stay as they are in stored records. The first
    // entry is the one selectFirstVendor() falls back to.
    m_vendor->addItem(tr("TQ"), 1);
    m_vendor->addItem(tr("DH"), 2);
    m_vendor->addItem(tr("HIK"), 3);
    m_vendor->addItem(tr("ONVIF"), 6);
    m_vendor->addItem(tr("LG"), 7);
    m_editors.insert(VendorRow, m_vendor);
    // The password row keeps a blank mark because validate() accepts an empty password.
    for (int row = NameRow; row <= ProbeRow; ++row)
        addMark(row, row != PasswordRow && row != ProbeRow);
    m_probe = new QPushButton(tr("Get Device Info"), this);
    m_probe->setFixedSize(120, 23);
    m_editors.insert(ProbeRow, m_probe);

    addCaption(DeviceStyleRow, tr("Device Style:"));
    m_deviceStyle = new QComboBox(this);
    m_deviceStyle->setFixedSize(180, 23);
    m_deviceStyle->setEnabled(false);
    m_editors.insert(DeviceStyleRow, m_deviceStyle);
    addCaption(SerialRow, tr("Serial Number:"));
    // This and the other disabled fields are filled by the program, from a probe or a stored
    // record, and collectDeviceInfo() reads them back from the widgets.
    m_serial = addEdit(SerialRow, false);
    addCaption(VideoInRow, tr("Video Input:"));
    m_videoIn = addEdit(VideoInRow, false);
    addCaption(AlarmInRow, tr("Alarm Input:"));
    m_alarmIn = addEdit(AlarmInRow, false);
    addCaption(AlarmOutRow, tr("Alarm Output:"));
    m_alarmOut = addEdit(AlarmOutRow, false);
    addCaption(IntelligentRow, tr("Intelligent Code:"));
    m_intelligent = addEdit(IntelligentRow, false);

    m_optionsRow = new QWidget(this);
    m_groupByDevice = new QCheckBox(tr("group by device"), m_optionsRow);
    m_groupByDevice->setChecked(true);
    m_saveAlarmVideo = new QCheckBox(tr("save alarm video"), m_optionsRow);
    auto *options = new QHBoxLayout(m_optionsRow);
    options->setContentsMargins(0, 0, 0, 0);
    options->addWidget(m_groupByDevice);
    options->addWidget(m_saveAlarmVideo);
    options->addStretch();
    m_editors.insert(OptionsRow, m_optionsRow);

    m_buttonsRow = new QWidget(this);
    m_saveContinue = new QPushButton(tr("save and continue"), m_buttonsRow);
    m_saveContinue->setFixedSize(120, 23);
    m_save = new QPushButton(tr("save"), m_buttonsRow);
    m_save->setFixedSize(65, 23);
    m_cancel = new QPushButton(tr("cancel"), m_buttonsRow);
    m_cancel->setFixedSize(65, 23);
    auto *buttons = new QHBoxLayout(m_buttonsRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_saveContinue);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    m_editors.insert(ButtonsRow, m_buttonsRow);
}

// Puts one form row into a grid as caption, editor and mark. The grid row is passed separately
// because the encoder form spreads the rows over two grids, each counting from 0.
void AddDevicePage::placeRow(QGridLayout *grid, int gridRow, int row)
{
    if (row == OptionsRow || row == ButtonsRow) {
        // These rows have no caption and take the caption's room as well.
        grid->addWidget(m_editors.value(row), gridRow, 0, 1, 3, Qt::AlignRight);
        return;
    }
    // A row without a caption, such as the probe button's, yields null here and leaves column 0
    // empty.
    if (QLabel *label = m_captions.value(row))
        grid->addWidget(label, gridRow, 0);
    grid->addWidget(m_editors.value(row), gridRow, 1, Qt::AlignLeft);
    if (QLabel *label = m_marks.value(row))
        grid->addWidget(label, gridRow, 2);
}

void AddDevicePage::setDeviceClass(int deviceClass)
{
    // Repeating the current class would rebuild the form for nothing, and values other than 1 and
    // 2 have no form.
    if (deviceClass == m_deviceClass || (deviceClass != 1 && deviceClass != 2))
        return;
    m_deviceClass = deviceClass;
    // Qt does not install a second layout on a widget that has one. Deleting the old layout leaves
    // the row widgets alive, as they are children of the page.
    delete layout();
    // Filling the list changes the current index. Without the block, slotAddStyleChanged() would
    // run in the middle of the rebuild and overwrite port and user. The block lasts until the
    // function returns.
    QSignalBlocker blockStyle(m_style);
    m_style->clear();
    m_deviceStyle->clear();
    auto *columns = new QHBoxLayout;
    columns->addStretch(1);
    if (deviceClass == 1) {
        // The order matters: the index is stored as addingMode - 1 and is compared with 0 and 1 in
        // other methods.
        m_style->addItem(tr("Common Login"), QStringLiteral("Common Login"));
        m_style->addItem(tr("P2P Login"), QStringLiteral("P2P Login"));
        m_style->addItem(tr("Reverse Login"), QStringLiteral("Reverse Login"));
        m_deviceStyle->addItem(tr("Encoder"));
        setFixedSize(680, 350);
        auto *left = new QGridLayout;
        for (int row = NameRow; row < ProbeRow; ++row)
            placeRow(left, row, row);
        // The empty grid row takes the spare height and pushes the probe button to the bottom; the
        // right grid does the same with the save buttons.
        left->setRowStretch(ProbeRow, 1);
        placeRow(left, ProbeRow + 1, ProbeRow);
        auto *right = new QGridLayout;
        for (int row = DeviceStyleRow; row < ButtonsRow; ++row)
            placeRow(right, row - DeviceStyleRow, row);
        right->setRowStretch(ButtonsRow - DeviceStyleRow, 1);
        placeRow(right, ButtonsRow - DeviceStyleRow + 1, ButtonsRow);
        columns->addLayout(left);
        columns->addLayout(right);
        columns->addStretch(3);
        columns->setContentsMargins(0, 54, 10, 20);
        m_result->setFixedWidth(670);
    } else {
        m_captions.value(StyleRow)->setText(tr("Device Type:"));
        // The item data are the keys collectDeviceInfo() turns into a devstyle, so both places
        // must name the same models.
        m_style->addItem(QStringLiteral("VDU4470"), QStringLiteral("VDU4470"));
        m_style->addItem(QStringLiteral("VDU5810"), QStringLiteral("VDU5810"));
        m_deviceStyle->addItem(tr("Decoder"));
        setFixedSize(400, 330);
        auto *grid = new QGridLayout;
        for (int row = NameRow; row <= PasswordRow; ++row)
            placeRow(grid, row, row);
        placeRow(grid, PasswordRow + 1, ProbeRow);
        grid->setRowStretch(PasswordRow + 2, 1);
        placeRow(grid, PasswordRow + 3, ButtonsRow);
        columns->addLayout(grid);
        columns->addStretch(2);
        columns->setContentsMargins(0, 54, 0, 20);
        m_result->setFixedWidth(450);
        // Rows left out of the decoder grid are still children of the page and would appear
        // unplaced on top of it, so they are hidden. The probe row is skipped because the decoder
        // form uses it.
        for (int row = VendorRow; row <= OptionsRow; ++row) {
            if (row == ProbeRow)
                continue;
            if (QLabel *label = m_captions.value(row))
                label->hide();
            if (QLabel *label = m_marks.value(row))
                label->hide();
            m_editors.value(row)->hide();
        }
    }
    setLayout(columns);
    m_style->setCurrentIndex(0);
}

void AddDevicePage::selectFirstVendor()
{
    // When this really changes the index, slotManufactoryChanged() runs and, unless a stored
    // device is being edited, resets user and port. Callers that need another port set it
    // afterwards.
    m_vendor->setCurrentIndex(0);
}

void AddDevicePage::resetForm()
{
    for (QLineEdit *edit : {m_name, m_address, m_password, m_serial, m_videoIn, m_alarmIn,
                            m_alarmOut, m_intelligent})
        edit->clear();
    // Going through the combo box's signal also undoes the locks of the P2P and Reverse styles,
    // which setting the texts alone would not.
    m_style->setCurrentIndex(0);
    m_port->setText(QStringLiteral("8000"));
    m_user->setText(QStringLiteral("admin"));
    selectFirstVendor();
    m_vendor->setEnabled(true);
    m_groupByDevice->setChecked(true);
    m_saveAlarmVideo->setChecked(false);
    setResultText(QString());
    // Drops both records, so nothing of the previous device can get into the next request.
    m_working.clear();
    m_old.clear();
}

void AddDevicePage::prepare(int mode, int deviceId)
{
    resetForm();
    // Set before any field is filled: with mode 2 in place, choosing the stored vendor does not
    // make slotManufactoryChanged() put in its default port.
    m_mode = mode;
    if (mode != 2) {
        m_vendor->setEnabled(true);
        m_groupByDevice->setVisible(m_deviceClass == 1);
        m_saveContinue->show();
        return;
    }
    m_vendor->setEnabled(false);
    m_groupByDevice->hide();
    m_saveContinue->hide();
    // Kept for the whole edit: validate() uses its id to leave the device itself out of the
    // duplicate check, and submit() takes id and group from it.
    CDevManager::instance()->getDevice(deviceId, &m_old);
    const int vendor = m_vendor->findData(m_old.manufactory);
    if (vendor >= 0)
        m_vendor->setCurrentIndex(vendor);
    m_name->setText(m_old.name);
    if (m_deviceClass == 1) {
        // addingMode counts from 1 and the list from 0, so 2 selects index 1, "P2P Login". A value
        // outside 1 to 3 leaves the first style chosen.
        if (m_old.addingMode >= 1 && m_old.addingMode <= 3)
            m_style->setCurrentIndex(m_old.addingMode - 1);
    } else if (m_old.devstyle.startsWith(QLatin1String("VDU4470"))) {
        // Matches by prefix the devstyle texts that collectDeviceInfo() writes: "VDU4470-master"
        // selects the first model, "KV_VDU_5810_G4" the second.
        m_style->setCurrentIndex(0);
    } else if (m_old.devstyle.startsWith(QLatin1String("KV_VDU_5810"))) {
        m_style->setCurrentIndex(1);
    }
    // Address, port and user are filled after the login style, because a change of style
    // overwrites port and user with its own defaults.
    m_address->setText(m_old.ip);
    m_port->setText(QString::number(m_old.port));
    m_user->setText(m_old.user);
    m_password->setText(m_old.passwd);
    m_groupByDevice->setChecked(m_old.myGroup > 0);
    m_saveAlarmVideo->setChecked(m_old.saveAlarmVideo > 0);
    m_serial->setText(m_old.seqNum);
    m_videoIn->setText(QString::number(m_old.videoInNum));
    m_alarmIn->setText(QString::number(m_old.alarmInNum));
    m_alarmOut->setText(QString::number(m_old.alarmOutNum));
    m_intelligent->setText(QStringLiteral("0"));
}

void AddDevicePage::slotAddStyleChanged(int index)
{
    // On the decoder page this list holds models instead of login styles, so a change there must
    // not touch the other fields.
    if (m_deviceClass != 1)
        return;
    setResultText(QString());
    QLabel *addressCaption = m_captions.value(AddressRow);
    // Common login unlocks everything the other two styles lock and brings back the default port
    // and user.
    if (index == 0) {
        m_port->setEnabled(true);
        m_port->setText(QStringLiteral("8000"));
        m_user->setText(QStringLiteral("admin"));
        m_user->setEnabled(true);
        addressCaption->setText(tr("IP/Domain Name:"));
        m_vendor->setEnabled(true);
        return;
    }
    // The vendor moves first so that its default port does not overwrite the fixed one.
    selectFirstVendor();
    m_vendor->setEnabled(false);
    m_user->setText(QStringLiteral("admin"));
    m_port->setEnabled(false);
    if (index == 1) {
        // A fixed value the user cannot edit. Like the 0 of Reverse login it lies below
        // portInRange()'s limit, which is why validate() checks the port only for common login and
        // decoders.
        m_port->setText(QStringLiteral("1"));
        m_user->setEnabled(false);
        addressCaption->setText(tr("P2PAccount:"));
    } else {
        m_port->setText(QStringLiteral("0"));
        m_user->setEnabled(true);
        addressCaption->setText(tr("IP/Domain Name:"));
    }
}

void AddDevicePage::slotManufactoryChanged(int index)
{
    // While a stored device is edited, its own user and port must survive the vendor being set.
    if (m_mode == 2)
        return;
    m_user->setText(QStringLiteral("admin"));
    // Decides by the item's code: choosing the second entry gives code 2 and port 37777. A vendor
    // not listed here keeps the port already in the field.
    switch (m_vendor->itemData(index).toInt()) {
    case 1:
    case 3:
        m_port->setText(QStringLiteral("8000"));
        break;
    case 2:
        m_port->setText(QStringLiteral("37777"));
        break;
    case 6:
        m_port->setText(QStringLiteral("80"));
        break;
    default:
        break;
    }
}

void AddDevicePage::setFormEnabled(bool flag)
{
    // The list type is spelled out because the pointers have different widget types and a plain
    // braced list could not be deduced.
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_groupByDevice, m_probe, m_saveContinue, m_save, m_cancel, m_name, m_style,
             m_address, m_password})
        widget->setEnabled(flag);
    // Unlocking must not free what the login style fixes: with a style other than the first, the
    // port is left as it is and the vendor stays locked on the first entry.
    const int style = m_style->currentIndex();
    if (style != 0) {
        m_vendor->setEnabled(false);
        selectFirstVendor();
    } else {
        m_port->setEnabled(flag);
        m_vendor->setEnabled(flag);
    }
    m_user->setEnabled(style == 1 ? false : flag);
}

void AddDevicePage::collectDeviceInfo()
{
    // Rebuilds m_working from the widgets alone. The device id is left for submit() to set, and so
    // is the final group, which is 0 until then.
    m_working.clear();
    m_working.name = m_name->text();
    // The reverse of the step in prepare(): index 1 is stored as 2.
    m_working.addingMode = m_style->currentIndex() + 1;
    m_working.ip = m_address->text();
    m_working.port = m_port->text().toInt();
    m_working.user = m_user->text();
    m_working.passwd = m_password->text();
    m_working.manufactory = m_vendor->currentData().toInt();
    m_working.devclass = m_deviceClass;
    if (m_deviceClass == 2) {
        const QString model = m_style->currentData().toString();
        // Translates the model key into the stored devstyle; only the first model is marked as
        // master.
        if (model == QLatin1String("VDU4470")) {
            m_working.devstyle = QStringLiteral("VDU4470-master");
            m_working.isMaster = 1;
        } else if (model == QLatin1String("VDU5810")) {
            m_working.devstyle = QStringLiteral("KV_VDU_5810_G4");
        }
        m_working.videoOutNum = 1;
    }
    m_working.seqNum = m_serial->text();
    // An empty field converts to 0, so a device saved without a probe is stored with zero channels
    // and alarms.
    m_working.videoInNum = m_videoIn->text().toInt();
    m_working.alarmInNum = m_alarmIn->text().toInt();
    m_working.alarmOutNum = m_alarmOut->text().toInt();
    m_working.myGroup = 0;
    m_working.saveAlarmVideo = m_saveAlarmVideo->isChecked() ? 1 : 0;
}

// Checks the form and, as a side effect, fills m_working; submit() relies on that when this
// returns true. Each failure shows a message and returns false, and a duplicate also clears the
// record again.
bool AddDevicePage::validate()
{
    if (m_style->currentText().isEmpty() || m_address->text().isEmpty()
        || m_port->text().isEmpty() || m_user->text().isEmpty()) {
        NMessageBox::showMessage(tr("Please complete the options with * !"), NMessageBox::Ok,
                                 tr("Data is not complete"));
        return false;
    }
    // Decoders have no P2P or Reverse login, so both models get the range check.
    const bool checkPort = m_style->currentIndex() == 0 || m_deviceClass == 2;
    if (checkPort && !portInRange(m_port->text())) {
        NMessageBox::showMessage(tr("The port number must be in the range of 2 to 65535 !"));
        return false;
    }
    // An empty name is replaced by the address in the field itself, so the user sees it and the
    // duplicate check below covers it.
    if (m_name->text().isEmpty())
        m_name->setText(m_address->text());
    collectDeviceInfo();

    QMap<int, DeviceInfo> devices;
    CDevManager::instance()->getDeviceMap(devices);
    const bool add = m_mode != 2;
    for (const DeviceInfo &other : qAsConst(devices)) {
        // When editing, the device's own record is skipped; otherwise saving it with an unchanged
        // name would be refused as a duplicate.
        const bool another = add || other.deviceId != m_old.deviceId;
        if (!another)
            continue;
        if (other.name == m_working.name) {
            NMessageBox::showMessage(tr("The device name already exists,\n please input again !"),
                                     NMessageBox::Ok, tr("Repeat device name"));
            m_working.clear();
            return false;
        }
        // Address and port must both match: the same address with ports 8000 and 8001 counts as
        // two devices. P2P devices all have port 1, so there the account alone decides.
        if (other.ip == m_working.ip && other.port == m_working.port) {
            NMessageBox::showMessage(tr("The device has been added,\n please input again !"),
                                     NMessageBox::Ok, tr("Repeat device"));
            m_working.clear();
            return false;
        }
    }
    return true;
}

// Starts a probe or a save and returns without waiting for the result. handleLoginReply() unlocks
// the form when a notice or the timeout arrives.
void AddDevicePage::submit(int kind)
{
    if (!validate())
        return;
    CDevManager *registry = CDevManager::instance();
    if (kind == Probe) {
        // A probe logs in under a reserved id, which keeps it apart from the stored devices and
        // lets the reply be recognised and logged out.
        m_working.deviceId = kProbeId;
        m_pending = Probe;
        m_busy->start(1000);
        setFormEnabled(false);
        registry->addDevice(m_working, false);
        return;
    }
    // Set before the registry is called: handleLoginReply() drops whatever arrives while no
    // request is pending, even a reply delivered during the call.
    m_pending = kind;
    m_busy->start(1000);
    setFormEnabled(false);
    if (m_mode != 2) {
        // Only an encoder added with the box ticked takes a new group id; otherwise the group
        // stays 0.
        if (m_groupByDevice->isChecked() && m_deviceClass == 1)
            m_working.myGroup = registry->newGroupId();
        m_working.deviceId = registry->newDeviceId();
        m_working.loginState = 0;
        registry->addDevice(m_working, true);
        return;
    }
    // An edit keeps the stored id and group, so the registry changes the existing record and the
    // device stays where it is grouped.
    m_working.myGroup = m_old.myGroup;
    m_working.deviceId = m_old.deviceId;
    // When the registry returns false, the request is ended at once in the same way as a timeout,
    // so the form does not stay locked waiting.
    if (!registry->modifyDevice(m_working))
        handleLoginReply(nullptr);
}

void AddDevicePage::slotReceiveDeviceNotice(void *notice)
{
    auto *deviceNotice = static_cast<DEVICENOTICE *>(notice);
    // A null must not go further, because handleLoginReply() takes null to mean that no reply
    // came.
    if (!deviceNotice)
        return;
    // The extra reference keeps the notice alive while it is handled and is given back right
    // after.
    deviceNotice->AddRef();
    handleLoginReply(deviceNotice);
    deviceNotice->Release();
}

// Ends the pending request. A null notice stands for a timeout or a change the registry did not
// accept; a notice that does not belong to this page returns early and leaves the request waiting.
void AddDevicePage::handleLoginReply(const DEVICENOTICE *notice)
{
    // Replies that come after the timeout has already ended the request are dropped here.
    if (m_pending == NoRequest)
        return;
    if (notice) {
        if (notice->type != kLoginNotice && notice->type != kModifyNotice)
            return;
        bool ok = false;
        // The notice carries the id as text. A text that is no number, or the id of an unrelated
        // device, is not an answer to this request.
        const int id = notice->deviceId.toInt(&ok);
        if (!ok || (id != m_working.deviceId && id != kProbeId))
            return;
    }
    m_busy->stop();
    setFormEnabled(true);
    if (m_pending == Probe) {
        // State 1 is a successful login, and the notice then brings the serial number and the
        // input counts.
        if (notice && notice->state == 1) {
            m_serial->setText(notice->auxText);
            m_videoIn->setText(QString::number(notice->channel));
            m_alarmIn->setText(QString::number(notice->value2));
            setResultText(tr("Get the device message successful!"));
        } else {
            // Clears what an earlier probe left, since collectDeviceInfo() would otherwise save
            // another device's values.
            m_serial->clear();
            m_videoIn->setText(QStringLiteral("0"));
            m_alarmIn->setText(QStringLiteral("0"));
            setResultText(notice ? probeFailureText(notice->state) : tr("Timeout"));
        }
        // A probe login that succeeds late would stay open under the probe id: close it always.
        CCommon::instance()->LogoutDevice(kProbeId, m_deviceClass);
    } else {
        // For a save the notice's state is not looked at: the record has already gone to the
        // registry, so a failed login ends the request just as a good one does.
        endRequest();
    }
    // Cleared last because the probe branch and endRequest() still need to know which request was
    // running.
    m_pending = NoRequest;
}

void AddDevicePage::endRequest()
{
    const int pending = m_pending;
    resetForm();
    // A plain save closes the dialog; "save and continue" leaves it open, emptied and in add mode
    // for the next device.
    if (pending == Save)
        hide();
    else
        m_mode = 1;
}

void AddDevicePage::slotConnectTimeOut()
{
    if (m_pending == NoRequest)
        return;
    // Handled like a reply that never came: a probe shows "Timeout", a save is finished normally.
    handleLoginReply(nullptr);
}

// The cancel button is disabled while a request is pending, so a click finds no request that would
// have to be withdrawn.
void AddDevicePage::slotCancel()
{
    resetForm();
    hide();
}

void AddDevicePage::slotSave()
{
    submit(Save);
}

void AddDevicePage::slotSaveAndAddContinue()
{
    submit(SaveAndContinue);
}

void AddDevicePage::slotGetDeviceInfo()
{
    submit(Probe);
}

void AddDevicePage::setResultText(const QString &text)
{
    m_result->setText(text);
    // An empty text hides the label, so clearing the result and hiding it are one step.
    m_result->setVisible(!text.isEmpty());
}

// Qt reports the keypad's Enter as a separate key, so only the main Return key saves.
void AddDevicePage::keyPressEvent(QKeyEvent *event)
{
    // Every other key is swallowed, so Escape does not close the dialog.
    if (event->key() == Qt::Key_Return)
        slotSave();
}

// Begins moving the dialog with the mouse: the window position and the cursor position are both
// remembered in screen coordinates.
void AddDevicePage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_pressPosition = pos();
        m_pressCursor = event->globalPos();
    }
    ShadowPop::mousePressEvent(event);
}

void AddDevicePage::mouseMoveEvent(QMouseEvent *event)
{
    // Each position is worked out from the press point, not from the last move, so no error adds
    // up. Pressed at (150,120) with the window at (100,100), a cursor at (170,125) moves it to
    // (120,105).
    if (m_dragging)
        move(m_pressPosition + event->globalPos() - m_pressCursor);
    ShadowPop::mouseMoveEvent(event);
}

void AddDevicePage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    ShadowPop::mouseReleaseEvent(event);
}

void AddDevicePage::resizeEvent(QResizeEvent *event)
{
    ShadowPop::resizeEvent(event);
    // The result label and the busy sign are in no layout, so they are placed by hand at each
    // resize: the label along the bottom edge, the busy sign in the centre.
    m_result->move(0, height() - 19);
    m_busy->move((width() - m_busy->width()) / 2, (height() - m_busy->height()) / 2);
}
