/*
 * Runs the station form and its login test. Both the test and the wizard's first check read the
 * form through readInput(), which leaves the rules to SlaveInput. signIn() stores the record in
 * SlaveManage and asks CCommon to log in; the answer arrives later as a device notice and is
 * matched to the stored record by id. A successful answer emits signalLogin, on which the wizard
 * enables its next button. In modify mode the constructor fills the form from the stored station.
 */
#include "SlaveInfo.h"

#include "SlaveInput.h"
#include "SubStationStyle.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/StoreCommon.h"
#include "Managers/SlaveManage.h"
#include "Widgets/NMessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kLabelWidth = 65;
constexpr int kRowHeight = 22;
constexpr int kEditWidth = 150;
constexpr int kLeftMargin = 180;
// The vendor kind, adding mode and device class a sub-station logs in with.
constexpr int kSlaveVendor = 1;
constexpr int kCommonAdding = 1;
constexpr int kSlaveClass = 2;

QLineEdit *formEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setFixedSize(kEditWidth, kRowHeight);
    return edit;
}

} // namespace

SlaveInfo::SlaveInfo(QWidget *parent)
    : QWidget(parent)
    , m_name(formEdit(this))
    , m_address(formEdit(this))
    , m_port(formEdit(this))
    , m_user(formEdit(this))
    , m_password(formEdit(this))
    , m_remark(formEdit(this))
    , m_status(new QLabel(this))
    , m_signIn(new QPushButton(tr("Signin device"), this))
{
    setFixedHeight(300);
    // The mask makes every digit optional but keeps the dots, so an untouched field reads "..."
    // and not an empty text. validAddress() refuses it because its parts are empty.
    m_address->setInputMask(QStringLiteral("000.000.000.000"));
    m_password->setEchoMode(QLineEdit::Password);
    m_status->setStyleSheet(QStringLiteral("color: #FF0000"));
    SubStationStyle::styleButton(m_signIn);

    const QString captions[] = {tr("Sub-station Name:"), tr("IP:"), tr("Port:"),
                                tr("UserName:"), tr("PassWord:"), tr("Remark:")};
    QLineEdit *const edits[] = {m_name, m_address, m_port, m_user, m_password, m_remark};
    // The captions keep their 65 px unless a translation needs more; the form then grows
    // to the left so that every caption stays whole.
    int labelWidth = kLabelWidth;
    for (const QString &caption : captions)
        labelWidth = std::max(labelWidth, fontMetrics().horizontalAdvance(caption) + 6);
    // The status label sits in the caption column too, so the width also has to hold one of its
    // longer texts.
    labelWidth = std::max(labelWidth, fontMetrics().horizontalAdvance(tr("Join the blacklist")) + 6);
    auto *grid = new QGridLayout(this);
    // What the captions gain in width is taken from the left margin, which keeps the fields in
    // place. Captions of 100 px give a margin of 180 - 35 = 145; from 235 px on the margin stays
    // at 10 and the fields move right.
    grid->setContentsMargins(std::max(10, kLeftMargin - (labelWidth - kLabelWidth)), 25, 185, 25);
    grid->setVerticalSpacing(15);
    for (int row = 0; row < 6; ++row) {
        auto *label = new QLabel(captions[row], this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFixedSize(labelWidth, kRowHeight);
        grid->addWidget(label, row, 0);
        grid->addWidget(edits[row], row, 1);
        // The star marks name, address, port and user, which checkStation() refuses when empty.
        // Password and remark may stay empty.
        if (row < 4) {
            auto *star = new QLabel(QStringLiteral("*"), this);
            star->setStyleSheet(QStringLiteral("color: #FF0000"));
            grid->addWidget(star, row, 2);
        }
    }
    m_status->setFixedSize(labelWidth, kRowHeight);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_status, 6, 0);
    grid->addWidget(m_signIn, 6, 1, Qt::AlignLeft);

    SlaveManage *slaves = SlaveManage::instance();
    // Mode 2 means an existing station is being modified. In add mode the fields start blank.
    if (slaves->editMode() == 2) {
        SlaveStationInfo slave;
        slaves->getEditSlave(slave);
        m_name->setText(store::fieldText(slave.name));
        m_address->setText(store::fieldText(slave.ip));
        m_port->setText(QString::number(slave.port));
        m_user->setText(store::fieldText(slave.user));
        m_password->setText(store::fieldText(slave.password));
        m_remark->setText(store::fieldText(slave.remark));
    }
    connect(m_signIn, &QPushButton::clicked, this, &SlaveInfo::signIn);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this, &SlaveInfo::onDeviceNotice);
}

bool SlaveInfo::readInput(SlaveStationInfo &record)
{
    SlaveInput::StationForm form;
    form.name = m_name->text();
    form.address = m_address->text();
    form.port = m_port->text();
    form.user = m_user->text();
    form.password = m_password->text();
    form.remark = m_remark->text();
    // The checks write into the record themselves once all of them have passed, so nothing has to
    // be undone on a refusal.
    const QString refusal = SlaveInput::checkStation(form, record);
    if (!refusal.isEmpty()) {
        NMessageBox::showMessage(refusal, NMessageBox::Ok);
        return false;
    }
    SlaveManage *slaves = SlaveManage::instance();
    // With a highest id of 7 a new station gets 8. In modify mode the id is left alone, so the
    // caller must pass in a record that already carries it.
    if (slaves->editMode() == 1)
        record.id = slaves->maxSlaveId() + 1;
    return true;
}

void SlaveInfo::signIn()
{
    SlaveManage *slaves = SlaveManage::instance();
    SlaveStationInfo record;
    // The form holds no id, so in modify mode it has to come from the stored record. In add mode
    // readInput() assigns one.
    if (slaves->editMode() == 2)
        slaves->getEditSlave(record);
    if (!readInput(record))
        return;
    // This must precede the login: onDeviceNotice() compares the answer's id with the stored
    // record and would otherwise ignore it.
    slaves->setEditSlave(record);
    DeviceInfo device;
    device.deviceId = record.id;
    device.ip = store::fieldText(record.ip);
    device.port = record.port;
    device.user = store::fieldText(record.user);
    device.passwd = store::fieldText(record.password);
    device.manufactory = kSlaveVendor;
    device.addingMode = kCommonAdding;
    device.devclass = kSlaveClass;
    CCommon::instance()->LoginDevice(device, false);
}

// The pointer must be a DEVICENOTICE, since the cast checks nothing. The reference taken here is
// held while the labels change and signalLogin runs, and is given back at the end; an early return
// added in between would have to release it as well.
void SlaveInfo::onDeviceNotice(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    notice->AddRef();
    SlaveStationInfo slave;
    SlaveManage::instance()->getEditSlave(slave);
    int id = 0;
    // Notices about other devices arrive here too. While station 8 is being tested, "8" is taken,
    // whereas "12" or a text that is no number leaves the status as it is.
    if (SlaveInput::noticeDeviceId(notice->deviceId, id) && id == slave.id) {
        const SlaveInput::LoginStatus status =
            SlaveInput::loginStatus(notice->type, notice->state);
        m_status->setStyleSheet(status.style);
        m_status->setText(status.text);
        if (status.success)
            emit signalLogin();
    }
    notice->Release();
}
