/*
 * Builds the camera and hot zone items of one map from store records, tags them with role data and
 * later finds them by it. Requests to open a sub-map or play a channel pass from an item through
 * the scene's own signals. m_grabbed carries an edit drag from press through move to release,
 * where the position is saved; it owns nothing, so code that deletes or parks the item clears it
 * first. Items taken out but kept alive wait in m_parked. The current map has to be set before a
 * drop, because a new camera takes its map id from it.
 */
#include "EMapGraphicsScene.h"

#include "Database/StoreCommon.h"
#include "EMapItemRoles.h"
#include "Managers/CDevManager.h"
#include "NodeKey.h"
#include "VideoWallBlocks/DragTexts.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/NMessageBox.h"
#include "gxHotZoneItem.h"
#include "gxMoveItem.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QTransform>

namespace {

constexpr int kVideoChannel = 1;

} // namespace

EMapGraphicsScene::EMapGraphicsScene(QObject *parent) : QGraphicsScene(parent)
{
}

EMapGraphicsScene::~EMapGraphicsScene()
{
    // Parked items belong to no scene, so the base destructor, which deletes the items still in
    // the scene, would leave them behind.
    qDeleteAll(m_parked);
}

void EMapGraphicsScene::setEditMode(bool edit)
{
    m_editMode = edit;
    // Leaving edit mode in the middle of a drag ends it: the next move shifts nothing and the
    // release saves no position.
    if (!edit)
        m_grabbed = nullptr;
}

gxMoveItem *EMapGraphicsScene::addCamera(const MapDevDBInfo &record)
{
    const QString name = store::fieldText(record.name);
    auto *item = new gxMoveItem(name);
    // highlightChannel, hasChannel and the release handler read these roles back; without them a
    // camera would not be found as a duplicate or have its position saved.
    item->setData(emap::RoleId, record.id);
    item->setData(emap::RoleKind, emap::kKindCamera);
    item->setData(emap::RoleParent, record.deviceId);
    item->setData(emap::RoleChannel, record.channel);
    item->setData(emap::RoleName, name);
    item->setRecord(record);
    addItem(item);
    item->setPos(record.x, record.y);
    item->rotateIcon(int(record.angle), false);
    connect(item, &gxMoveItem::showChanVideo, this, &EMapGraphicsScene::previewChanVideo);
    connect(item, &gxMoveItem::refreshSceneXYWH, this, &EMapGraphicsScene::repaintAll);
    return item;
}

gxHotZoneItem *EMapGraphicsScene::addHotZone(MapDBInfo &record)
{
    auto *item = new gxHotZoneItem(store::fieldText(record.name));
    item->setData(emap::RoleName, store::fieldText(record.name));
    // Both values must be zero: (0, 50) is kept as it is. The default is set before updateRecord
    // and setPos, so the record passed on and the place in the scene agree.
    if (record.x == 0 && record.y == 0) {
        record.x = 300;
        record.y = 200;
    }
    item->updateRecord(record);
    item->setData(emap::RoleId, record.id);
    item->setData(emap::RoleKind, emap::kKindMap);
    item->setData(emap::RoleParent, record.parentMap);
    addItem(item);
    item->setPos(record.x, record.y);
    connect(item, &gxHotZoneItem::showMapDetail, this, &EMapGraphicsScene::showSelectedMap);
    connect(item, &gxHotZoneItem::refreshScene, this, &EMapGraphicsScene::refreshScene);
    return item;
}

void EMapGraphicsScene::clearItems(bool deleteOld)
{
    m_grabbed = nullptr;
    // The list runs from the topmost item down, so a child drawn over its parent is passed by
    // before the parent is deleted with it.
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
        // Children go with their top-level item.
        if (item->parentItem())
            continue;
        removeItem(item);
        if (deleteOld)
            delete item;
        else
            m_parked << item;
    }
    // Frees what earlier calls parked as well, so a deleting clear must not run inside an event
    // handler of a parked or a current item.
    if (deleteOld) {
        qDeleteAll(m_parked);
        m_parked.clear();
    }
}

void EMapGraphicsScene::removeMapPicture(int mapId)
{
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
        // A hot zone also has the map kind, so the id decides: the zones on map 3 carry their own
        // ids and stay when picture 3 goes.
        if (item->parentItem() || item->data(emap::RoleId).toInt() != mapId
            || item->data(emap::RoleKind).toInt() != emap::kKindMap)
            continue;
        if (item == m_grabbed)
            m_grabbed = nullptr;
        removeItem(item);
        delete item;
    }
    repaintAll();
}

void EMapGraphicsScene::deleteItem(QGraphicsItem *item)
{
    if (!item)
        return;
    if (item == m_grabbed)
        m_grabbed = nullptr;
    removeItem(item);
    delete item;
    repaintAll();
}

void EMapGraphicsScene::highlightChannel(int deviceId, int channel)
{
    for (QGraphicsItem *item : items()) {
        if (item->data(emap::RoleKind).toInt() != emap::kKindCamera)
            continue;
        if (auto *camera = dynamic_cast<gxMoveItem *>(item)) {
            camera->setHighLightFlag(item->data(emap::RoleParent).toInt() == deviceId
                                     && item->data(emap::RoleChannel).toInt() == channel);
        }
    }
}

// Shared by enter and move. The base handlers are not called, as they refuse a drag that no item
// under the mouse takes, and here the ground itself is the target.
bool EMapGraphicsScene::acceptsDrag(QGraphicsSceneDragDropEvent *event)
{
    if (!m_editMode) {
        m_grabbed = nullptr;
        event->ignore();
        return false;
    }
    if (!event->mimeData()->hasFormat(QString::fromLatin1(DeviceTree::kDragFormat))) {
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    event->accept();
    return true;
}

void EMapGraphicsScene::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    acceptsDrag(event);
}

void EMapGraphicsScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    acceptsDrag(event);
}

void EMapGraphicsScene::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    // Refused unless a camera is placed, so the source learns nothing was taken.
    event->ignore();
    if (!m_editMode)
        return;
    const QString format = QString::fromLatin1(DeviceTree::kDragFormat);
    if (!event->mimeData()->hasFormat(format))
        return;
    // Any program may drop under this name: only a whole channel text is read.
    const std::optional<DragChannel> drag =
        DragChannel::readDragText(QString::fromUtf8(event->mimeData()->data(format)));
    // Kind 0 stops here. A kind other than kVideoChannel still goes through the duplicate check
    // below but stays refused, since only the video branch accepts the event.
    if (!drag || drag->kind == 0)
        return;
    MapDevDBInfo record;
    record.id = nodeKey(drag->device, drag->channel, kVideoChannel);
    record.deviceId = drag->device;
    record.channel = drag->channel;
    record.mapId = m_currentMap.id;
    record.x = event->scenePos().x();
    record.y = event->scenePos().y();
    ChannelInfo channel;
    if (CDevManager::instance()->getChannelName(drag->device, drag->channel, kVideoChannel,
                                                &channel))
        store::setFieldText(record.name, channel.name);
    // Only the items of the shown map are searched, so the same channel can be dropped on several
    // maps.
    if (hasChannel(drag->device, drag->channel)) {
        NMessageBox::showMessage(tr("Device exists already!"), NMessageBox::Ok);
        return;
    }
    if (drag->kind == kVideoChannel) {
        event->acceptProposedAction();
        event->accept();
        addCamera(record);
    }
    repaintAll();
}

bool EMapGraphicsScene::hasChannel(int deviceId, int channel) const
{
    for (QGraphicsItem *item : items()) {
        // An unset role reads as 0 through toInt. Without the isValid tests the picture of a map
        // whose parent is 5 would pass for device 5, channel 0.
        if (item->data(emap::RoleParent).isValid() && item->data(emap::RoleChannel).isValid()
            && item->data(emap::RoleParent).toInt() == deviceId
            && item->data(emap::RoleChannel).toInt() == channel)
            return true;
    }
    return false;
}

void EMapGraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_editMode)
        return;
    // The press may hit a child, but the roles and the position to save belong to the top-level
    // item.
    QGraphicsItem *item = itemAt(event->scenePos(), QTransform());
    // The picture item and empty ground take no press.
    while (item && item->parentItem())
        item = item->parentItem();
    if (!item || qgraphicsitem_cast<QGraphicsPixmapItem *>(item))
        return;
    m_grabbed = item;
    QGraphicsScene::mousePressEvent(event);
}

void EMapGraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mouseMoveEvent(event);
    // After the items' own handling, which moves a movable item by the drag's distance: the
    // grabbed item's origin follows the mouse, also for a zone pinned by Control-click.
    if (m_grabbed) {
        m_grabbed->setPos(event->scenePos());
        repaintAll();
    }
}

void EMapGraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_grabbed) {
        // A double-click grabs the mouse for its item (in view mode too); only the release
        // lets it go, else that item would take every later press.
        if (mouseGrabberItem())
            QGraphicsScene::mouseReleaseEvent(event);
        return;
    }
    // A press without a move also comes here and saves the unchanged position.
    const int kind = m_grabbed->data(emap::RoleKind).toInt();
    const QPointF pos = m_grabbed->pos();
    if (kind == emap::kKindMap) {
        if (auto *zone = dynamic_cast<gxHotZoneItem *>(m_grabbed))
            zone->savePosition(pos.x(), pos.y());
    } else if (kind == emap::kKindCamera) {
        if (auto *camera = dynamic_cast<gxMoveItem *>(m_grabbed))
            camera->savePosition(pos.x(), pos.y());
    }
    m_grabbed = nullptr;
    QGraphicsScene::mouseReleaseEvent(event);
}

void EMapGraphicsScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_editMode) {
        QGraphicsScene::mouseDoubleClickEvent(event);
        return;
    }
    // The press before went nowhere, so the scene's own handling would turn this into a
    // press: the item under the mouse gets the double-click itself.
    QGraphicsItem *item = itemAt(event->scenePos(), QTransform());
    while (item && item->parentItem())
        item = item->parentItem();
    if (item && !qgraphicsitem_cast<QGraphicsPixmapItem *>(item))
        sendEvent(item, event);
}

void EMapGraphicsScene::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // In view mode the event ends here, so no item gets to open a menu.
    if (m_editMode)
        QGraphicsScene::contextMenuEvent(event);
}

void EMapGraphicsScene::repaintAll()
{
    update();
}
