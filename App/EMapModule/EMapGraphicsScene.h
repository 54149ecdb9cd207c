#pragma once

#include "Records/MapDBInfo.h"
#include "Records/MapDevDBInfo.h"

#include <QGraphicsScene>
#include <QList>

class gxHotZoneItem;
class gxMoveItem;

// What the map view shows: the map picture, a camera item for every channel placed on the map
// and a hot zone for every sub-map. In edit mode it takes channels dropped from the device
// tree and lets the operator move and turn items; in view mode it only passes double-clicks
// on. GUI thread only.
class EMapGraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit EMapGraphicsScene(QObject *parent = nullptr);
    ~EMapGraphicsScene() override;

    void setCurrentMap(const MapDBInfo &map) { m_currentMap = map; }
    MapDBInfo currentMap() const { return m_currentMap; }
    void setEditMode(bool edit);
    bool editMode() const { return m_editMode; }

    gxMoveItem *addCamera(const MapDevDBInfo &record);
    // A sub-map never placed (0, 0) goes to (300, 200), written back into `record` and stored.
    gxHotZoneItem *addHotZone(MapDBInfo &record);
    // Takes every item out of the scene. With `deleteOld` they are deleted together with the
    // parked ones; without, they are parked alive, for a load that runs inside an item's own
    // event handler.
    void clearItems(bool deleteOld);
    void removeMapPicture(int mapId);
    // Takes one item out of the scene and deletes it.
    void deleteItem(QGraphicsItem *item);
    void highlightChannel(int deviceId, int channel);
    void clearSelectedItems() { clearSelection(); }

    int parkedCount() const { return m_parked.size(); }
    QGraphicsItem *grabbedItem() const { return m_grabbed; }

signals:
    void showSelectedMap(int mapid);
    void previewChanVideo(int devId, int chanId);
    void refreshScene();

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

private:
    bool acceptsDrag(QGraphicsSceneDragDropEvent *event);
    bool hasChannel(int deviceId, int channel) const;
    void repaintAll();

    MapDBInfo m_currentMap;
    bool m_editMode = false;
    QGraphicsItem *m_grabbed = nullptr;
    QList<QGraphicsItem *> m_parked;
};
