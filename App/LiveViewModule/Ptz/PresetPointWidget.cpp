/*
 * Stores, recalls and deletes named camera positions for one channel. setChannel fills the box
 * with that channel's presets, the name as item text and the preset number as item data. The three
 * button slots read text and number back from the box, so it ties what the user sees to the
 * records of the facade, the store and the camera. Each slot finishes its checks before it changes
 * or moves anything. The patrol widget can veto a delete beforehand and is told about it
 * afterwards.
 */
#include "PresetPointWidget.h"

#include "PointPatroWidget.h"
#include "PtzChannel.h"

#include "CCommon.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "Widgets/NMessageBox.h"

#include "lumora/Clock.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both codes go out through GotoPreset; the code alone decides whether the camera stores its
// present position under the number or drives to it.
constexpr int kStorePreset = 22;
constexpr int kGotoPreset = 21;
constexpr int kPtzControlLog = 1005;

const char kTextButtonStyle[] =
    "QPushButton{ border-style:solid;border-width:1px;border-color:lightgray; }"
    "QPushButton:hover{ border-style:solid;border-width:1px;border-color:lightgreen; }"
    "QPushButton:pressed{ border-style:solid;border-width:1px;border-color:blue; }";

} // namespace

PresetPointWidget::PresetPointWidget(QWidget *parent)
    : QWidget(parent)
    , m_list(new QComboBox(this))
    , m_deleteButton(new QPushButton(this))
    , m_positionButton(new QPushButton(tr("position to"), this))
    , m_settingButton(new QPushButton(tr("setting"), this))
{
    // Editable because one field serves two uses: picking an existing preset and typing the name
    // of a new one.
    m_list->setEditable(true);
    // Return in the field must not add an item without a preset behind it.
    m_list->setInsertPolicy(QComboBox::NoInsert);
    m_list->setFixedSize(130, 23);
    m_list->setStyleSheet(QStringLiteral(
        "QComboBox{ border:1px solid lightgray;border-radius:1px; }QComboBox::drop-down{ "
        "border:none; }QComboBox::down-arrow{ image:url(:/common/down-arrow); }"
        "QComboBox::down-arrow:hover{ image:url(:/common/down-arrow_hover); }"));
    m_deleteButton->setFixedSize(30, 23);
    m_deleteButton->setToolTip(tr("delete"));
    m_deleteButton->setStyleSheet(QStringLiteral(
        "QPushButton{ border:none;background-image:url(:/resourceManage/delete);"
        "background-position:center;background-repeat:no-repeat; }"
        "QPushButton:hover{ background-image:url(:/resourceManage/delete_hover); }"
        "QPushButton:pressed{ background-image:url(:/resourceManage/delete_press); }"));
    m_positionButton->setFixedSize(80, 23);
    m_positionButton->setToolTip(tr("pos to preset point"));
    m_positionButton->setStyleSheet(QLatin1String(kTextButtonStyle));
    m_settingButton->setFixedSize(80, 23);
    m_settingButton->setToolTip(tr("add preset point"));
    m_settingButton->setStyleSheet(QLatin1String(kTextButtonStyle));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *listRow = new QHBoxLayout;
    listRow->setContentsMargins(0, 0, 0, 0);
    listRow->addWidget(m_list);
    listRow->addWidget(m_deleteButton);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(m_positionButton);
    buttonRow->addWidget(m_settingButton);
    column->addLayout(listRow);
    column->addLayout(buttonRow);

    connect(m_deleteButton, &QPushButton::clicked, this,
            &PresetPointWidget::onSlotDeletePresetpointFunc);
    connect(m_positionButton, &QPushButton::clicked, this,
            &PresetPointWidget::onSlotPositiontoPresetpointFunc);
    connect(m_settingButton, &QPushButton::clicked, this,
            &PresetPointWidget::onSlotSettingPresetpointFunc);
}

void PresetPointWidget::setChannel(int deviceId, int channel)
{
    m_deviceId = deviceId;
    m_channel = channel;
    QList<PresetPointDBInfo> presets;
    CCommon::instance()->GetPresetPoints(presets, deviceId, channel);
    m_list->clear();
    for (const PresetPointDBInfo &preset : qAsConst(presets))
        m_list->addItem(preset.name, preset.presetPointId);
}

void PresetPointWidget::onSlotSettingPresetpointFunc()
{
    const QString name = m_list->currentText();
    if (name.isEmpty()) {
        NMessageBox::showMessage(tr("The prepoint is empty!"));
        return;
    }
    // Case counts, so "Gate" and "gate" are two names. The box holds just the shown channel's
    // presets, so the same name may exist on another channel.
    if (m_list->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        NMessageBox::showMessage(tr("The prepoint name is repeat, please input again!"));
        return;
    }
    // With no channel shown there is no camera to store a position for.
    if (m_deviceId <= 0 || m_channel <= 0)
        return;
    CCommon *facade = CCommon::instance();
    // The new number is one above the highest the facade reports: after 41 comes 42. 999999 is
    // still accepted and 1000000 is refused, because it would need a seventh digit in a row code.
    const int number = facade->MaxPresetPointId() + 1;
    if (number > ptz::kMaxRowNumber) {
        qWarning().noquote() << "----PresetPointWidget::onSlotSettingPresetpointFunc---- "
                                "preset numbers are used up:"
                             << number;
        return;
    }
    // Opened before the first change, so a store that fails to open leaves box, facade and camera
    // as they were. The destructor closes it on each way out of the slot.
    ptz::PresetStoreSession store;
    if (!store.isOpen())
        return;

    PresetPointDBInfo preset;
    preset.presetPointId = number;
    preset.name = name;
    preset.myDevice = m_deviceId;
    preset.waynum = m_channel;
    // The new item must also become the current one. The field already shows its name, but
    // currentData would go on answering with the previously selected preset's number, and the
    // position and delete slots work from that.
    m_list->addItem(name, number);
    m_list->setCurrentIndex(m_list->count() - 1);
    facade->AddPresetPoint(preset);
    store->addPresetPoint(preset);
    facade->GotoPreset(m_deviceId, m_channel, kStorePreset, ptz::cameraName(name), number);
    writeLog(name);
}

void PresetPointWidget::writeLog(const QString &presetName)
{
    const QString user = CCommon::instance()->GetCurrentUserName();
    LogDBInfo entry;
    entry.type = kPtzControlLog;
    // Local time with the year first and zero-padded parts, so sorting these texts also sorts them
    // by time.
    store::setFieldText(entry.alarmtime, lumora::clock().localNow().toString(
                                             QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    store::setFieldText(entry.user, user);
    store::setFieldText(entry.log, tr("user %1 add new preSet point(%2)!").arg(user, presetName));
    SqlLogDatabase::instance()->addLog(entry);
}

void PresetPointWidget::onSlotPositiontoPresetpointFunc()
{
    const QString text = m_list->currentText();
    if (text.isEmpty()) {
        NMessageBox::showMessage(tr("The prepoint is empty!"));
        return;
    }
    if (!ptz::isChannelLive(m_deviceId, m_channel))
        return;
    // Typing does not change the current item, so this is the number of the last selected preset.
    // With "Gate" (7) selected and "Door" typed over it, number stays 7 and the name test below
    // stops the move. An empty box gives 0.
    const int number = m_list->currentData().toInt();
    CCommon *facade = CCommon::instance();
    PresetPointDBInfo preset;
    facade->GetPresetPoint(preset, number);
    // A typed text that is not the selected preset's name moves nothing.
    if (!facade->PresetPointNameExists(text, number))
        return;
    // Device and channel come from the preset's own record, not from the members that setChannel
    // sets.
    facade->GotoPreset(preset.myDevice, preset.waynum, kGotoPreset,
                       ptz::cameraName(preset.name), number);
}

void PresetPointWidget::onSlotDeletePresetpointFunc()
{
    if (m_list->currentText().isEmpty()) {
        NMessageBox::showMessage(tr("The prepoint can't be empty, please input again!"));
        return;
    }
    // isCruising fills path for the message. It answers for the path and channel the patrol box is
    // showing, not for cruises elsewhere. m_patrol stays null until setPatrolWidget is called,
    // hence the test here and at the end.
    int path = 0;
    if (m_patrol && m_patrol->isCruising(&path)) {
        NMessageBox::showMessage(tr("The path") + QStringLiteral("%1 ").arg(path)
                                 + tr("is cruising!"));
        return;
    }
    const int number = m_list->currentData().toInt();
    ptz::PresetStoreSession store;
    if (!store.isOpen())
        return;
    // Asked by preset number: the bind-id test would answer for another stop.
    if (store->isPresetPointUsedByBind(number)) {
        NMessageBox::showMessage(tr("The preset point has been used and can not be deleted."));
        return;
    }
    // Looked up by number, which was read before the removal: removeItem can make another item
    // current, and currentData would then name the wrong preset for the deletes below.
    const int index = m_list->findData(number);
    if (index >= 0)
        m_list->removeItem(index);
    CCommon::instance()->DeletePresetPoint(number);
    store->delPresetPoint(number);
    store->delPresetPointBindByPreset(number);
    // Told last, when the facade and the store have already been asked to drop the preset.
    if (m_patrol)
        m_patrol->delPrepoint(number);
}
