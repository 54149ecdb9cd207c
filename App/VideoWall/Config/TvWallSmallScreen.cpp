/*
 * Keeps one grid cell's decoder binding and its label in step with each other. A binding arrives
 * by a drop, which is checked in full and then written to the store's working list, or through
 * setDecoding, which takes it as given and, for scene decoders, has a one-second timer check it
 * against the decoder's outputs. The decoder family decides which field names the output: decodeid
 * for scene, channel for split. Device notices reach every cell through the same signal, so a cell
 * filters them by its bound device id or by its own address.
 */
#include "TvWallSmallScreen.h"

#include "DecoderFamily.h"
#include "DecoderOutputs.h"
#include "TvWallRichScreen.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/StoreCommon.h"
#include "DecoderBlocks.h"
#include "EngineProto.h"
#include "Managers/CDevManager.h"
#include "Managers/SlaveManage.h"
#include "Managers/TvWallManage.h"
#include "VideoWallBlocks/DragTexts.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kDecodeText = QStringLiteral("Decode-text");
constexpr int kDecoderKind = 0;
constexpr int kStateWindowCount = 3;
constexpr int kStateWindow = 4;
constexpr int kMaxWindows = 64;
// Sub-station devices are numbered from here.
constexpr int kFirstSlaveId = 10000;

// An id that is not a number becomes 0, which can never match a bound cell because isBound
// requires a device id above 0.
int decoderOf(const DEVICENOTICE &notice)
{
    bool ok = false;
    const int id = notice.deviceId.toInt(&ok);
    return ok ? id : 0;
}

} // namespace

TvWallSmallScreen::TvWallSmallScreen(int number, QWidget *parent)
    : QWidget(parent)
    , m_number(number)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_label = new QLabel(tr("Unbound Decoder"), this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("color:rgb(180,178,179);"));
    m_layout->addWidget(m_label);
    setAcceptDrops(true);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &TvWallSmallScreen::onBusyTimeout);
    m_statusTimer = new TickTimer(this);
    m_statusTimer->setSingleShot(true);
    m_statusTimer->setInterval(1000);
    connect(m_statusTimer, &TickTimer::timeout, this,
            &TvWallSmallScreen::onSlotRefreshDecoderStatus);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &TvWallSmallScreen::onSlotReceiveNoticeFunc);
}

void TvWallSmallScreen::onBusyTimeout()
{
    m_label->setText(tr("timeout"));
    m_busy = false;
    m_windowReplies = 0;
    m_windowCount = 0;
    // The timer is not single-shot, so it would fire again if it were not stopped here.
    m_timer->stop();
}

void TvWallSmallScreen::setGridPosition(int row, int col)
{
    // The place is kept twice because a drop builds a fresh record from m_row and m_col, and
    // resetDecodeData clears the record but not these members.
    m_row = row;
    m_col = col;
    m_binding.row = row;
    m_binding.col = col;
}

QString TvWallSmallScreen::text() const
{
    return m_label->text();
}

void TvWallSmallScreen::setText(const QString &text)
{
    m_label->setText(text);
    update();
}

bool TvWallSmallScreen::editorInBindingMode() const
{
    // Only a direct TvWallRichScreen parent counts; under any other parent the result is false and
    // the status check does nothing.
    const auto *editor = qobject_cast<const TvWallRichScreen *>(parentWidget());
    return editor && editor->stepMode() == 0;
}

QString TvWallSmallScreen::outputLabel() const
{
    return decoderoutputs::outputName(decoderoutputs::outputsOfDecoder(m_binding.deviceid),
                                      store::fieldText(m_binding.decodeid));
}

void TvWallSmallScreen::applyCellLabel()
{
    switch (decoderFamilyOf(m_device.devstyle)) {
    case DecoderFamily::Scene: {
        // Device name and decodeid form the fallback; the output's own name replaces it when the
        // decoder's output list has one.
        QString label = m_device.name
                        + QStringLiteral("/%1").arg(store::fieldText(m_binding.decodeid));
        const QString name = outputLabel();
        if (!name.isEmpty())
            label = name;
        m_label->setText(label);
        break;
    }
    case DecoderFamily::Split:
        // Channels count from 0 and labels from 1, so channel 0 reads as "name/1".
        m_label->setText(m_device.name + QStringLiteral("/%1").arg(m_binding.channel + 1));
        break;
    case DecoderFamily::Other:
        m_label->setText(m_device.name);
        break;
    }
}

void TvWallSmallScreen::applyJoinedLabel(const GridItemInfo &item)
{
    switch (decoderFamilyOf(m_device.devstyle)) {
    case DecoderFamily::Scene: {
        // Three names are tried in order: the one from loadVirtualScreen, the one from the working
        // list, then the output's name. If all are empty, the label becomes empty.
        const QString screenId = store::fieldText(item.screenID);
        TvWallManage *store = TvWallManage::instance();
        VirtualScreenInfo screen;
        store->loadVirtualScreen(item.tvSN, screenId, screen);
        QString label = store::fieldText(screen.name);
        if (label.isEmpty()) {
            VirtualScreenInfo working;
            store->findWorkingVirtualScreen(item.tvSN, screenId, working);
            label = store::fieldText(working.name);
        }
        if (label.isEmpty())
            label = outputLabel();
        m_label->setText(label);
        break;
    }
    case DecoderFamily::Split:
        applyCellLabel();
        break;
    case DecoderFamily::Other:
        break;
    }
}

void TvWallSmallScreen::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // All three formats are taken on entry, but only the decode text can be bound. Dropping
    // another one ends in the refusal message of dropDecodeData.
    if (data->hasFormat(kDecodeText) || data->hasFormat(QStringLiteral("PlanView-text"))
        || data->hasFormat(QStringLiteral("Drag-text")))
        event->acceptProposedAction();
}

void TvWallSmallScreen::dropEvent(QDropEvent *event)
{
    if (dropDecodeData(event->mimeData()))
        event->acceptProposedAction();
}

// All refusals come before the first change of state, so a refused drop leaves the cell, the
// working list and the free-window flag as they were.
bool TvWallSmallScreen::dropDecodeData(const QMimeData *data)
{
    auto refuse = [](const QString &text) {
        NMessageBox::showMessage(text, NMessageBox::Ok);
        return false;
    };
    if (!data || !data->hasFormat(kDecodeText))
        return refuse(tr("invalid operator!"));
    if (m_busy)
        return refuse(tr("Fetching information,please wait operation."));
    // Drag data may come from any program: the whole key is checked before a field is read.
    const std::optional<DecodeKey> key =
        DecodeKey::readDecodeText(QString::fromUtf8(data->data(kDecodeText)));
    if (!key || key->kind == kDecoderKind)
        return refuse(tr("invalid operator!"));
    DeviceInfo device;
    const bool known = CDevManager::instance()->getDevice(key->deviceId, &device);
    // Sub-station devices are not in the registry; any other id must name a device.
    if (!known && key->deviceId < kFirstSlaveId)
        return refuse(tr("invalid operator!"));
    const DecoderFamily family = decoderFamilyOf(device.devstyle);

    DecodingInfo b;
    b.tvSN = m_wall.id;
    b.deviceid = key->deviceId;
    b.screen = m_number;
    b.row = m_row;
    b.col = m_col;
    if (family == DecoderFamily::Scene) {
        store::setFieldText(b.decodeid, key->middle);
    } else if (family == DecoderFamily::Split) {
        // The key carries the 1-based output number; channels count from 0.
        const int number = key->outputNumber();
        if (number < 1)
            return refuse(tr("invalid operator!"));
        // Output 1 becomes channel 0. A number below 1 would give a negative channel, hence the
        // refusal above; applyCellLabel adds the 1 back for display.
        b.channel = number - 1;
    }

    TvWallManage *store = TvWallManage::instance();
    // Both store checks read the record, so it has to be complete, output field included, before
    // they run.
    if (store->hasWorkingDecodingOfOtherDevice(b))
        return refuse(tr("Diffrent nvd master!"));
    if (store->isDecoderOutputInUse(b))
        return refuse(tr("Repeat bind!"));

    m_label->setText(data->text());
    // Binding and device must be set before the branches below, because applyCellLabel reads both.
    m_binding = b;
    m_device = device;
    store->putWorkingDecoding(b);

    // This test comes first so that a sub-station device neither emits signalBindMaster nor
    // touches the free-window flag.
    if (key->deviceId >= kFirstSlaveId) {
        m_label->setText(SlaveManage::instance()->slaveName(key->deviceId));
    } else if (family == DecoderFamily::Scene) {
        applyCellLabel();
        emit signalBindMaster(key->deviceId);
        // The flag belongs to the store, not to this cell, so the latest scene or split binding
        // decides it. The wizard reads it at Finish to choose whether a virtual matrix is sent.
        store->setFreeWindowWall(false);
    } else if (family == DecoderFamily::Split) {
        applyCellLabel();
        store->setFreeWindowWall(true);
    } else {
        m_label->setText(device.name);
    }
    update();
    return true;
}

void TvWallSmallScreen::resetDecodeData()
{
    qDebug() << "TvWallSmallScreen::resetDecodeData-----" << m_number;
    // Only the cell is cleared; an entry in the store's working list stays until something else
    // removes it.
    m_binding = DecodingInfo();
    m_device.clear();
    m_label->setText(tr("Unbound Decoder"));
    update();
}

void TvWallSmallScreen::setDecoding(const DecodingInfo &decoding)
{
    // Unlike a drop, this neither checks for conflicts nor writes to the working list: the record
    // is taken to be there already.
    m_binding = decoding;
    if (m_binding.deviceid > 0)
        CDevManager::instance()->getDevice(m_binding.deviceid, &m_device);
    switch (decoderFamilyOf(m_device.devstyle)) {
    case DecoderFamily::Split:
        if (m_timer->isActive())
            m_timer->stop();
        TvWallManage::instance()->setFreeWindowWall(true);
        break;
    case DecoderFamily::Scene:
        // This text is provisional. When the timer fires, onSlotRefreshDecoderStatus puts the
        // output label or "Decoder losing" in its place.
        m_label->setText(tr("Geting information"));
        m_statusTimer->start();
        TvWallManage::instance()->setFreeWindowWall(false);
        break;
    case DecoderFamily::Other:
        break;
    }
}

void TvWallSmallScreen::onSlotRefreshDecoderStatus()
{
    // The cell may have been reset or rebound, or the editor may have left step mode 0, since the
    // timer was started; the label then stays as it is.
    if (!isBound() || decoderFamilyOf(m_device.devstyle) != DecoderFamily::Scene
        || !editorInBindingMode())
        return;
    int blocks = 0;
    const QList<DecoderOutput> outputs =
        decoderoutputs::outputsOfDecoder(m_binding.deviceid, &blocks);
    const QString output = store::fieldText(m_binding.decodeid);
    // The binding counts as valid only if its decodeid equals the id of an output listed for the
    // decoder. The block count is used for the log alone.
    const bool found = std::any_of(outputs.begin(), outputs.end(),
                                   [&output](const DecoderOutput &o) { return o.id == output; });
    qDebug() << "TvWallSmallScreen::onSlotRefreshDecoderStatus----" << blocks << found;
    if (found) {
        applyCellLabel();
        return;
    }
    // The working list keeps the entry: the wizard's save decides about it.
    m_binding = DecodingInfo();
    m_device.clear();
    m_label->setText(tr("Decoder losing"));
}

void TvWallSmallScreen::onSlotReceiveNoticeFunc(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // The reference is held while the notice is read and given back at the end. A return added in
    // between would have to call Release as well.
    notice->AddRef();
    const bool ok = notice->state == 1;
    if (notice->type == LOT_Decode_GetDECState && ok && isBound()
        && decoderOf(*notice) == m_binding.deviceid) {
        if (notice->value1 == kStateWindowCount) {
            // The reported count drives the request loop, so it is bounded first: 200 becomes 64
            // and -1 becomes 0.
            m_windowCount = std::clamp(notice->value2, 0, kMaxWindows);
            qDebug() << "TvWallSmallScreen::onSlotReceiveNoticeFunc windows" << m_windowCount;
            for (int w = 0; w < m_windowCount; ++w)
                CCommon::instance()->GetDecoderWindowState(1, w, m_binding.deviceid);
        } else if (notice->value1 == kStateWindow) {
            ++m_windowReplies;
            // With a count of 3, the third reply makes the numbers equal, which ends the wait and
            // zeroes both counters for the next round.
            if (m_windowReplies == m_windowCount) {
                m_timer->stop();
                m_busy = false;
                m_windowReplies = 0;
                m_windowCount = 0;
            }
            // The copy is the notice's: every cell of this decoder reads it, none frees it.
            if (const auto *details = static_cast<const TvWallBindDetails *>(notice->data))
                qDebug() << "TvWallSmallScreen::onSlotReceiveNoticeFunc window" << details->window
                         << details->count;
        }
    } else if (notice->type == LOT_Decode_GetVideoOutCfg
               && notice->requestValue == reinterpret_cast<intptr_t>(this) && notice->data
               && !notice->dataTaken()) {
        // The request value is this cell's address, so only the cell that asked takes the data.
        // Taking it before releasing it, after the dataTaken test, keeps it from being freed
        // twice.
        releaseNoticeData(notice->takeData());
    }
    notice->Release();
}

void TvWallSmallScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // One pixel is left unfilled on each side, matching the layout's margins, so neighbouring
    // cells stay visibly apart.
    painter.fillRect(rect().adjusted(1, 1, -1, -1), QColor(88, 88, 88));
}
