/*
 * Shows decoders with their video outputs as a tree whose items can be dragged out. refresh
 * fetches the output configurations, which this class owns, and the rebuild joins them with the
 * device list; both run again when NvdDataManager reports new nodes or monitors. Each item carries
 * a key that names decoder, output and kind, and a drag hands this key on. The check box asks
 * CCommon to show or hide the output names, and the replies come back as notices marked with this
 * object's address.
 */
#include "DecodingTree.h"

#include "DecoderFamily.h"
#include "DecoderOutputs.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "Managers/CDevManager.h"
#include "Managers/NvdDataManager.h"
#include "VideoWallBlocks/DragTexts.h"
#include "Widgets/KitResources.h"

#include <QCheckBox>
#include <QDebug>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>

namespace {

constexpr int kDecoderClass = 2;
constexpr int kDecoderKind = 0;
constexpr int kSceneOutputKind = 1;
constexpr int kSplitOutputKind = 2;
constexpr int kShowNames = 1;
constexpr int kHideNames = 2;

// The top padding of 30px keeps the rows clear of the check box at y 5 and the line at y 26, which
// the constructor places by hand.
const char *const kTreeStyle =
    "QTreeWidget{ background-color:#ffffff; border:1px solid #bbbbbb; padding-top:30px; }"
    "QTreeWidget::branch:has-siblings:!adjoins-item{ border-image:url(:/deviceTree/vline) 0; }"
    "QTreeWidget::branch:has-siblings:adjoins-item{ border-image:url(:/deviceTree/more) 0; }"
    "QTreeWidget::branch:!has-children:!has-siblings:adjoins-item{"
    " border-image:url(:/deviceTree/end) 0; }"
    "QTreeWidget::branch:has-children:!has-siblings:closed,"
    "QTreeWidget::branch:closed:has-children:has-siblings{"
    " border-image:none; image:url(:/deviceTree/closed); }"
    "QTreeWidget::branch:open:has-children:!has-siblings,"
    "QTreeWidget::branch:open:has-children:has-siblings{"
    " border-image:none; image:url(:/deviceTree/open); }"
    "QTreeWidget::item:hover{ background-color:rgb(229,229,229); }"
    "QTreeWidget::item:selected{ background-color:rgb(225,255,225); color:#000000; }"
    "QCheckBox::indicator{ image:url(:/common/checkbox); }"
    "QCheckBox::indicator:checked{ image:url(:/common/checkbox_checked); }";

} // namespace

DecodingTree::DecodingTree(QWidget *parent)
    : QTreeWidget(parent)
{
    m_positionBox = new QCheckBox(tr("node position"), this);
    m_positionBox->move(25, 5);
    m_separator = new QLabel(this);
    m_separator->setGeometry(0, 26, width(), 1);
    m_separator->setStyleSheet(QStringLiteral("QLabel{ background-color:#bbbbbb; }"));

    setHeaderHidden(true);
    setFocusPolicy(Qt::NoFocus);
    setColumnCount(1);
    setStyleSheet(QLatin1String(kTreeStyle));

    connect(NvdDataManager::instance(), &NvdDataManager::signalRefreshNodeInfo, this,
            &DecodingTree::refresh);
    connect(NvdDataManager::instance(), &NvdDataManager::signalRefreshMonitorInfo, this,
            &DecodingTree::refresh);
    // clicked fires for the operator's clicks but not for setChecked, so setting the box from code
    // sends no requests.
    connect(m_positionBox, &QCheckBox::clicked, this, &DecodingTree::onSlotPositionNodeFunc);
    connect(this, &QTreeWidget::clicked, this, &DecodingTree::onSlotSelectedItem);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &DecodingTree::onSlotReceiveNoticeFunc);
    refresh();
}

DecodingTree::~DecodingTree()
{
    freeOutputConfigs();
}

void DecodingTree::freeOutputConfigs()
{
    qDeleteAll(m_outputConfigs);
    m_outputConfigs.clear();
}

void DecodingTree::refresh()
{
    // The list holds owning pointers, so the old entries are freed before it is filled again.
    freeOutputConfigs();
    // Passes 0 instead of one decoder's id; the rebuild matches the entries to devices by
    // decoderId.
    NvdDataManager::instance()->getMonitorInfo(m_outputConfigs, 0);
    qDebug() << "DecodingTree::refresh()------" << m_outputConfigs.size();
    onSlotRebuildNvdTreeFunc();
}

// The item has no parent yet; the caller must add it to the tree or to another item, which then
// owns it.
QTreeWidgetItem *DecodingTree::newItem(const QString &text, const QString &key,
                                       const QString &icon)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setToolTip(0, text);
    // The key is kept apart from the visible text, so dragData can pass on an exact identity even
    // where names repeat.
    item->setData(0, kKeyRole, key);
    item->setIcon(0, lumora::pictureIcon(icon));
    return item;
}

void DecodingTree::onSlotRebuildNvdTreeFunc()
{
    // clear() deletes every item, so a pressed item left here would dangle and be used by the next
    // mouse move.
    m_pressedItem = nullptr;
    clear();
    QMap<int, DeviceInfo> devices;
    CDevManager::instance()->getDeviceMap(devices);
    const QString outputIcon = QStringLiteral(":/deviceTree/channel");
    // QMap walks its keys in ascending order.
    for (const DeviceInfo &device : qAsConst(devices)) {
        if (device.devclass != kDecoderClass)
            continue;
        const int id = device.deviceId;
        QTreeWidgetItem *top = newItem(device.name,
                                       DecodeKey::decodeText(id, device.name, kDecoderKind),
                                       QStringLiteral(":/deviceTree/device_dvr"));
        addTopLevelItem(top);
        // Scene decoders list the outputs found in their configuration, Split decoders get
        // numbered ones from videoOutNum, and others appear without children.
        switch (decoderFamilyOf(device.devstyle)) {
        case DecoderFamily::Scene:
            for (const NvdInfoEntry *entry : qAsConst(m_outputConfigs)) {
                const NvdVideoOutCfg *config = entry->videoOut();
                // m_outputConfigs mixes entries of several decoders, and an entry may hold no
                // output configuration.
                if (entry->decoderId != id || !config)
                    continue;
                for (const DecoderOutput &output : decoderoutputs::outputsOf(*config)) {
                    QTreeWidgetItem *child = newItem(
                        output.name,
                        DecodeKey::decodeText(id, output.id, kSceneOutputKind), outputIcon);
                    // The output stays visible, but mouseMoveEvent refuses to drag a disabled
                    // item.
                    if (output.state == 2)
                        child->setDisabled(true);
                    top->addChild(child);
                }
            }
            break;
        case DecoderFamily::Split:
            // Numbering starts at 1 and stops at 128 even if the device reports more. A device
            // "Hall" with two outputs gives "Hall_1" and "Hall_2", with output ids 000001 and
            // 000002 in their keys.
            for (int i = 1; i <= device.videoOutNum && i <= decoderoutputs::kMaxOutputs; ++i) {
                top->addChild(newItem(QStringLiteral("%1_%2").arg(device.name).arg(i),
                                      DecodeKey::decodeText(id, QString::asprintf("%06d", i),
                                                            kSplitOutputKind),
                                      outputIcon));
            }
            break;
        case DecoderFamily::Other:
            break;
        }
    }
}

void DecodingTree::onSlotPositionNodeFunc(bool on)
{
    qDebug() << "DecodingTree::onSlotPositionNodeFunc---" << on;
    const int mode = on ? kShowNames : kHideNames;
    // The address serves as a tag only: onSlotReceiveNoticeFunc compares it with requestValue to
    // pick out the replies to this tree.
    const intptr_t tag = reinterpret_cast<intptr_t>(this);
    // Goes through the configurations, not the tree items, so the outputs of Split decoders,
    // numbered only in the tree, are covered just where an entry lists them.
    for (const NvdInfoEntry *entry : qAsConst(m_outputConfigs)) {
        const NvdVideoOutCfg *config = entry->videoOut();
        if (!config)
            continue;
        for (const DecoderOutput &output : decoderoutputs::outputsOf(*config)) {
            CCommon::instance()->VideoOutShowName(mode, output.id,
                                                  QString::number(entry->decoderId), tag, 0);
        }
    }
}

void DecodingTree::onSlotSelectedItem(const QModelIndex &)
{
    // Only the box is read: what a click on an output selects is the wizard's to decide.
    if (currentItem()) {
        const bool locating = m_positionBox->isChecked();
        Q_UNUSED(locating)
    }
}

void DecodingTree::onSlotReceiveNoticeFunc(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // The reference is held while the notice is examined and given back by Release at the end, on
    // every path past the null check.
    notice->AddRef();
    // Data is taken only from a reply of these two types that carries this tree's tag and has not
    // been taken yet. Other notices are left to their receivers, and the second test keeps the
    // same data from being released twice.
    if ((notice->type == LOT_Decode_ControlDecodeNode || notice->type == LOT_Decode_GetVideoOutCfg)
        && notice->requestValue == reinterpret_cast<intptr_t>(this) && notice->data
        && !notice->dataTaken())
        releaseNoticeData(notice->takeData());
    notice->Release();
}

// The caller takes over the returned object. It holds plain text for display and the item's key as
// UTF-8 under "Decode-text".
QMimeData *DecodingTree::dragData(const QTreeWidgetItem *item)
{
    auto *data = new QMimeData;
    data->setText(item->text(0));
    data->setData(QStringLiteral("Decode-text"), item->data(0, kKeyRole).toString().toUtf8());
    return data;
}

void DecodingTree::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    // A press on empty space stores null, so moving the mouse from there starts no drag. Other
    // buttons leave the stored item unchanged.
    if (event->button() == Qt::LeftButton)
        m_pressedItem = itemAt(event->pos());
}

void DecodingTree::mouseMoveEvent(QMouseEvent *event)
{
    QTreeWidget::mouseMoveEvent(event);
    // The data is copied out of the item before the drag starts, so a rebuild during the drag
    // cannot pull it away.
    if (m_pressedItem && !m_pressedItem->isDisabled())
        runDrag(dragData(m_pressedItem));
}

void DecodingTree::runDrag(QMimeData *data)
{
    // QDrag takes ownership of the data and Qt deletes the drag object itself. exec returns only
    // when the drag has ended.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

void DecodingTree::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    // The line is in no layout, so its width has to follow the tree here.
    m_separator->resize(width(), 1);
}
