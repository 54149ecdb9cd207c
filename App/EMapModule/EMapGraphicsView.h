/*
 * Declares the interface between the e-map page and the view that shows a map. The page switches
 * modes through setPanEnabled and setSceneEditMode, and its six edit buttons are connected
 * straight to the onSlot commands here. In the other direction signalMapIsNull tells the page
 * whether a map is there to work on. The scene, the overlays and the zoom controls are created
 * once per view and handed out as plain pointers, so callers share them with the view.
 */
#pragma once

#include "Managers/MessageDispatcher.h"
#include "Records/MapDBInfo.h"

#include <QGraphicsView>
#include <QPixmap>

class Compass;
class EMapGraphicsScene;
class OverView;
class PushButton;
class QGraphicsPixmapItem;
class QLabel;
class QPushButton;
class QSlider;
class VideoDisplayWidget;

// The map display: one map at a time with its cameras and hot zones, zoom and pan, the compass
// and overview overlays, alarm highlight and live preview. Carries the page's edit commands.
class EMapGraphicsView : public QGraphicsView, public MessageDispatcher
{
    Q_OBJECT

public:
    explicit EMapGraphicsView(QWidget *parent = nullptr);
    ~EMapGraphicsView() override;

    // parentFilter < 0 and id < 1 turn the filter off.
    void loadMap(int id, int parentFilter, bool deleteOld);
    int fetchMap(int id, int parentFilter, MapDBInfo &out);
    bool loadPicture(const QString &path);
    void deleteMapTree(int mapId);
    bool isMapNull() const { return m_mapNull; }
    void setPanEnabled(bool on) { m_panEnabled = on; }
    void setSceneEditMode(bool on);
    void updateOverviewRect();
    void scrollToFraction(double fx, double fy);
    void stepDirection(int direction);
    void dispatch(DEVICENOTICE *notice) override;

    EMapGraphicsScene *mapScene() const { return m_scene; }
    // Returns a copy, so a caller that changes it leaves the view's own record as it was.
    MapDBInfo currentMap() const { return m_currentMap; }
    QSlider *zoomSlider() const { return m_slider; }
    PushButton *zoomInButton() const { return m_zoomIn; }
    PushButton *zoomOutButton() const { return m_zoomOut; }
    QPushButton *addMapButton() const { return m_addMap; }
    QLabel *thumbnail() const { return m_thumbnail; }
    Compass *compass() const { return m_compass; }
    OverView *overview() const { return m_overview; }
    VideoDisplayWidget *playerDialog() const { return m_player; }
    QGraphicsPixmapItem *pictureItem() const { return m_pictureItem; }
    // EMapMainWidget calls this as the last step of entering view mode, once the scene has left
    // edit mode.
    void emitEmapChanged() { emit signalEmapChanged(); }

signals:
    // Either value puts the page back into view mode. After that true hides its whole button row,
    // while false shows the two mode buttons again. Emitting without an argument means true.
    void signalMapIsNull(bool b = true);
    void signalEmapChanged();

public slots:
    void translateLanguage() {}
    void setHighLightDevice(int devId, int chanId);
    void onSlotResetMap();
    void slotZoom(int value);
    void onSlotAddMainMap();
    void onSlotModMap();
    void onSlotDelMap();
    void onSlotDelDevice();
    void onSlotAddHotzone();
    void onSlotModHotzone();
    void onSlotDelHotzone();

private slots:
    void onSlotGotoMap();
    void onSlotShowMapDetail(int mapid);
    void onSlotPreviewChannel(int devid, int chanid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    void setOverlaysVisible(bool visible);
    // Runs the map dialog for a new map; false when the operator cancelled.
    bool askNewMap(MapDBInfo &record);
    void fitPicture();
    bool highlightOnScreen(int deviceId, int channel);
    void deleteMapTree(int mapId, QSet<int> &visited);

    MapDBInfo m_currentMap;
    // The page reads this once after building the view, because it can connect to signalMapIsNull
    // only when the constructor has already run.
    bool m_mapNull = false;
    // EMapMainWidget clears this for edit mode and sets it again for view mode.
    bool m_panEnabled = true;
    bool m_pressed = false;
    QPoint m_pressPoint;
    int m_pressH = 0;
    int m_pressV = 0;
    double m_lastZoom = 1;
    QPixmap m_picture;
    QGraphicsPixmapItem *m_pictureItem = nullptr;
    // This pointer and those below it have no initial value, unlike m_pictureItem, so the
    // constructor must set them before an accessor or an event handler reads one.
    Compass *m_compass;
    OverView *m_overview;
    QPushButton *m_addMap;
    QLabel *m_thumbnail;
    PushButton *m_zoomOut;
    PushButton *m_zoomIn;
    QSlider *m_slider;
    EMapGraphicsScene *m_scene;
    VideoDisplayWidget *m_player;
};
