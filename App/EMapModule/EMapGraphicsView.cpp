/*
 * Shows one map at a time with its cameras and sub-map zones, and handles zooming, panning, alarm
 * jumps and the edit commands. loadMap is the hub: start-up, reset, the parent thumbnail, hot
 * zones, alarms and map deletion go through it, and it refills the scene, m_currentMap and
 * m_mapNull from the store. The slider's value drives the zoom: buttons, wheel and alarms set it,
 * and slotZoom turns the change into a scale. A load may delete the old items only when the call
 * does not come from an item's own handler; otherwise they are parked. Commands that add or delete
 * write to the store first, then change the scene and emit signalEmapChanged.
 */
#include "EMapGraphicsView.h"

#include "CCommon.h"
#include "Compass.h"
#include "DEVICENOTICE.h"
#include "Database/SqlEMapDatabase.h"
#include "EMapEditWidget.h"
#include "EMapGraphicsScene.h"
#include "EMapItemRoles.h"
#include "Managers/MessageCenter.h"
#include "OverView.h"
#include "Players/VideoDisplayWidget.h"
#include "Theme.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/PushButton.h"
#include "gxHotZoneItem.h"
#include "gxMoveItem.h"

#include <QGraphicsPixmapItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

const char kScrollBarStyle[] =
    "QScrollBar{background:transparent; width: 15px;}QScrollBar::handle{background:#cbcbcb; "
    "border:2px solid transparent; border-radius:5px;}QScrollBar::handle:hover{background:"
    "#cbcbcb;}QScrollBar::sub-line{background:transparent;}QScrollBar::add-line{background:"
    "transparent;}";

// Slider steps, not percent: 20 steps scale by 1.01^20, about 1.22, and the wheel's 10 by about
// 1.10.
constexpr int kZoomStep = 20;
constexpr int kWheelStep = 10;

} // namespace

EMapGraphicsView::EMapGraphicsView(QWidget *parent)
    : QGraphicsView(parent)
    , m_compass(new Compass(this))
    , m_overview(new OverView(this))
    , m_addMap(new QPushButton(tr("Add Map"), this))
    , m_thumbnail(new QLabel(this))
    , m_zoomOut(new PushButton(this))
    , m_zoomIn(new PushButton(this))
    , m_slider(new QSlider(Qt::Vertical, this))
    , m_scene(new EMapGraphicsScene(this))
    , m_player(new VideoDisplayWidget(this))
{
    kind = 0;
    m_compass->move(0, 0);
    m_overview->setGeometry(680, 485, 100, 100);
    m_zoomOut->setPicName(QStringLiteral(":/emap/minus"));
    m_zoomIn->setPicName(QStringLiteral(":/emap/plus"));
    m_player->setPlayerPage(VideoDisplayWidget::kLivePage);
    m_player->hide();

    const QColor theme = Theme::instance()->color();
    m_addMap->setStyleSheet(QStringLiteral("QPushButton {border: 2px ; border-radius: 6px;"
                                           "background-color:rgb(%1,%2,%3);color:white;}")
                                .arg(theme.red())
                                .arg(theme.green())
                                .arg(theme.blue()));
    m_addMap->adjustSize();
    m_addMap->resize(m_addMap->width() + 24, m_addMap->height() + 10);
    horizontalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));

    m_thumbnail->setFixedSize(200, 150);
    m_thumbnail->setScaledContents(true);
    m_thumbnail->setStyleSheet(QStringLiteral("QWidget{ background:transparent; }"));
    m_thumbnail->installEventFilter(this);
    m_thumbnail->hide();

    const int w = m_compass->width();
    const int h = m_compass->height();
    m_zoomIn->move(w / 2 - 17, h - 15);
    m_zoomOut->move(w / 2 - 17, h + 132);
    m_slider->setGeometry(QRect(QPoint(w / 2 - 9, 105), QPoint(w / 2 + 10, 224)));
    m_slider->setRange(1, 200);
    m_slider->setTickPosition(QSlider::TicksBothSides);
    m_slider->setTickInterval(20);
    m_slider->setValue(1);
    m_slider->setStyleSheet(QStringLiteral("QSlider{ background:transparent;border:none; }"));

    connect(m_scene, &EMapGraphicsScene::showSelectedMap, this,
        &EMapGraphicsView::onSlotShowMapDetail);
    connect(m_scene, &EMapGraphicsScene::previewChanVideo, this,
        &EMapGraphicsView::onSlotPreviewChannel);
    connect(m_scene, &EMapGraphicsScene::refreshScene, viewport(),
        QOverload<>::of(&QWidget::update));
    MessageCenter::instance()->addDispatcher(this);
    setScene(m_scene);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addLayout(new QHBoxLayout);
    layout->addStretch();
    layout->addWidget(m_thumbnail);

    connect(m_slider, &QSlider::valueChanged, this, &EMapGraphicsView::slotZoom);
    connect(m_compass, &Compass::signalDirection, this, &EMapGraphicsView::stepDirection);
    connect(m_zoomIn, &QPushButton::clicked, this,
        [this] { m_slider->setValue(m_slider->value() + kZoomStep); });
    connect(m_zoomOut, &QPushButton::clicked, this,
        [this] { m_slider->setValue(m_slider->value() - kZoomStep); });
    connect(m_addMap, &QPushButton::clicked, this, &EMapGraphicsView::onSlotAddMainMap);
    connect(m_overview, &OverView::signalPoint, this, &EMapGraphicsView::scrollToFraction);
    connect(this, &EMapGraphicsView::signalEmapChanged, CCommon::instance(),
        &CCommon::signalEmapChanged);

    loadMap(0, 0, false);
    if (m_mapNull)
        setOverlaysVisible(false);
    m_overview->setVisibleFractions(0, 0, 1, 1);
}

EMapGraphicsView::~EMapGraphicsView()
{
    // Deleted ahead of the other children, which go after this body; a deleted child leaves its
    // parent's list, so it is not freed twice.
    delete m_player;
}

void EMapGraphicsView::setOverlaysVisible(bool visible)
{
    m_compass->setVisible(visible);
    m_overview->setVisible(visible);
    m_zoomIn->setVisible(visible);
    m_zoomOut->setVisible(visible);
    m_slider->setVisible(visible);
}

void EMapGraphicsView::fitPicture()
{
    if (m_pictureItem)
        fitInView(m_pictureItem, Qt::KeepAspectRatio);
}

void EMapGraphicsView::setSceneEditMode(bool on)
{
    m_scene->setEditMode(on);
}

// Copies the first row and frees the buffer, so callers have nothing to release. With no row `out`
// stays as it was; test the returned count before using it.
int EMapGraphicsView::fetchMap(int id, int parentFilter, MapDBInfo &out)
{
    MapDBInfo filter;
    filter.id = id;
    filter.parentMap = parentFilter;
    MapDBInfo *rows = nullptr;
    int count = 0;
    SqlEMapDatabase::instance()->getMaps(filter, &rows, &count);
    if (count > 0 && rows)
        out = rows[0];
    SqlEMapDatabase::freeQueryBuffer(rows, count);
    return count;
}

void EMapGraphicsView::loadMap(int id, int parentFilter, bool deleteOld)
{
    // An id of -1 stands for no map: the call leaves the shown one alone.
    if (id == -1)
        return;
    // Clearing takes the picture item out too, so m_pictureItem is reset below before anything can
    // fit the view to it.
    m_scene->clearItems(deleteOld);
    m_thumbnail->hide();
    m_mapNull = false;
    m_pictureItem = nullptr;

    MapDBInfo record;
    // With no row found, the button to add a map takes the place of the picture. m_currentMap
    // keeps the earlier record, so callers go by m_mapNull.
    if (fetchMap(id, parentFilter, record) <= 0) {
        m_mapNull = true;
        m_picture = QPixmap();
        viewport()->update();
        m_addMap->move((width() - m_addMap->width()) / 2, (height() - m_addMap->height()) / 2);
        m_addMap->show();
        return;
    }
    m_currentMap = record;
    m_scene->setCurrentMap(record);
    QPixmap picture;
    if (picture.load(QString::fromUtf8(record.picture))) {
        m_picture = picture;
        // One scene unit is one picture pixel, so stored camera and zone positions are pixels of
        // the picture.
        m_scene->setSceneRect(0, 0, picture.width(), picture.height());
        m_pictureItem = m_scene->addPixmap(picture);
        // Items start at z 0, so -1 keeps the picture beneath them.
        m_pictureItem->setZValue(-1);
        m_slider->setValue(1);
        m_pictureItem->setData(emap::RoleId, record.id);
        m_pictureItem->setData(emap::RoleKind, emap::kKindMap);
        m_pictureItem->setData(emap::RoleParent, record.parentMap);
        // Needed besides the slider reset: setValue(1) on a slider already at 1 emits nothing, so
        // slotZoom would not fit the new picture.
        fitPicture();
        m_overview->setPicture(picture);
    }

    MapDevDBInfo *cameras = nullptr;
    const int cameraCount = SqlEMapDatabase::instance()->getMapDevices(record.id, &cameras);
    for (int i = 0; i < cameraCount && cameras; ++i)
        m_scene->addCamera(cameras[i]);
    SqlEMapDatabase::freeQueryBuffer(cameras, cameraCount);

    MapDBInfo filter;
    // Only direct children become zones; a sub-map of a sub-map shows up once its own parent is
    // loaded.
    filter.parentMap = record.id;
    MapDBInfo *zones = nullptr;
    int zoneCount = 0;
    SqlEMapDatabase::instance()->getMaps(filter, &zones, &zoneCount);
    for (int i = 0; i < zoneCount && zones; ++i)
        m_scene->addHotZone(zones[i]);
    SqlEMapDatabase::freeQueryBuffer(zones, zoneCount);

    // A parent whose picture cannot be read still gets a visible thumbnail, though blank, which
    // can be clicked to go there.
    if (record.parentMap != 0) {
        MapDBInfo parentRecord;
        QPixmap parentPicture;
        if (record.parentMap > 0 && fetchMap(record.parentMap, -1, parentRecord) > 0)
            parentPicture.load(QString::fromUtf8(parentRecord.picture));
        m_thumbnail->setPixmap(parentPicture);
        m_thumbnail->show();
    } else {
        m_thumbnail->setPixmap(QPixmap());
        m_thumbnail->hide();
    }
    m_addMap->hide();
    viewport()->update();
}

// Puts in a picture for m_currentMap, whose id goes into the roles, so that record must be set
// first. It does not remove an earlier picture; the caller does. If the file cannot be read it
// returns before the scene or m_picture is touched.
bool EMapGraphicsView::loadPicture(const QString &path)
{
    QImage image;
    if (!image.load(path))
        return false;
    m_picture = QPixmap::fromImage(image);
    if (m_picture.isNull())
        return false;
    m_scene->setSceneRect(0, 0, m_picture.width(), m_picture.height());
    m_pictureItem = m_scene->addPixmap(m_picture);
    m_pictureItem->setData(emap::RoleId, m_currentMap.id);
    m_pictureItem->setData(emap::RoleKind, emap::kKindMap);
    m_pictureItem->setData(emap::RoleParent, m_currentMap.parentMap);
    m_slider->setValue(1);
    fitPicture();
    m_pictureItem->setZValue(-1);
    m_overview->setPicture(m_picture);
    viewport()->update();
    return true;
}

void EMapGraphicsView::onSlotResetMap()
{
    loadMap(0, 0, true);
    setOverlaysVisible(!m_mapNull);
}

void EMapGraphicsView::onSlotGotoMap()
{
    loadMap(m_currentMap.parentMap, -1, false);
}

void EMapGraphicsView::onSlotShowMapDetail(int mapid)
{
    // Reached from a hot zone's signal, so the sending item may still be running its handler: it
    // is parked, not deleted.
    loadMap(mapid, -1, false);
}

bool EMapGraphicsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_thumbnail && event->type() == QEvent::MouseButtonPress) {
        onSlotGotoMap();
        return true;
    }
    return QGraphicsView::eventFilter(watched, event);
}

void EMapGraphicsView::slotZoom(int value)
{
    // Each step is one percent on the last: 1 to 11 gives 1.01^10, about 1.105, and 11 back to 1
    // its inverse. The scale depends on the difference alone, so m_lastZoom must follow each
    // change.
    const double factor = value > m_lastZoom ? std::pow(1.01, value - m_lastZoom)
                                             : std::pow(1 / 1.01, m_lastZoom - value);
    // The point under the cursor in scene units, taken before the scale moves it.
    const QPointF anchor = mapToScene(mapFromGlobal(QCursor::pos()));
    scale(factor, factor);
    centerOn(anchor);
    m_lastZoom = value;
    // At the lowest value the fit replaces the computed scale, so rounding errors do not outlive a
    // return to 1.
    if (value == 1)
        fitPicture();
    updateOverviewRect();
}

void EMapGraphicsView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // The slider clamps to 1..200: from 195 a step up gives 200 and scales by 1.01^5; at 200
    // nothing is emitted and nothing zooms. The base handler is left out, as it would scroll as
    // well.
    m_slider->setValue(m_slider->value() + (delta > 0 ? kWheelStep : -kWheelStep));
    event->accept();
}

void EMapGraphicsView::mousePressEvent(QMouseEvent *event)
{
    // The picture counts as an item too, so the hand drag works only off the picture; over it the
    // panning is done in mouseMoveEvent.
    setDragMode(itemAt(event->pos()) ? QGraphicsView::NoDrag : QGraphicsView::ScrollHandDrag);
    m_pressed = true;
    m_pressPoint = event->globalPos();
    m_pressH = horizontalScrollBar()->value();
    m_pressV = verticalScrollBar()->value();
    QGraphicsView::mousePressEvent(event);
}

void EMapGraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && m_panEnabled) {
        // Measured from the press, not the last move, so clamping at an end adds no drift. With
        // the bar at 100 and the mouse moved from y 500 to 470 it becomes 130, and the picture
        // follows the mouse up.
        verticalScrollBar()->setValue(m_pressV + (m_pressPoint.y() - event->globalPos().y()));
        horizontalScrollBar()->setValue(m_pressH + (m_pressPoint.x() - event->globalPos().x()));
    }
    QGraphicsView::mouseMoveEvent(event);
}

void EMapGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    updateOverviewRect();
    QGraphicsView::mouseReleaseEvent(event);
}

void EMapGraphicsView::stepDirection(int direction)
{
    // Directions 1 and 2 move left and right, 3 and 4 up and down, by 10 pixels; odd numbers go
    // back, even ones forward. Another number leaves the bars alone.
    QScrollBar *bar = direction <= 2 ? horizontalScrollBar() : verticalScrollBar();
    if (direction >= 1 && direction <= 4)
        bar->setValue(bar->value() + (direction % 2 ? -10 : 10));
    updateOverviewRect();
}

void EMapGraphicsView::scrollToFraction(double fx, double fy)
{
    verticalScrollBar()->setValue(static_cast<int>(verticalScrollBar()->maximum() * fy));
    horizontalScrollBar()->setValue(static_cast<int>(horizontalScrollBar()->maximum() * fx));
}

void EMapGraphicsView::updateOverviewRect()
{
    if (m_picture.isNull())
        return;
    const QPointF p1 = mapToScene(0, 0);
    const QPointF p2 = mapToScene(viewport()->width(), viewport()->height());
    const double w = m_picture.width();
    const double h = m_picture.height();
    // With a picture 1000 wide and the view showing 250 to 750, the overview gets start 0.25 and
    // width 0.5. A picture narrower than the view gives a negative start and a width above 1.
    m_overview->setVisibleFractions(p1.x() / w, p1.y() / h, (p2.x() - p1.x()) / w,
        (p2.y() - p1.y()) / h);
}

void EMapGraphicsView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    m_overview->setGeometry(width() - m_overview->width() - 20,
        height() - m_overview->height() - 20, 100, 100);
    m_addMap->move((width() - m_addMap->width()) / 2, (height() - m_addMap->height()) / 2);
}

void EMapGraphicsView::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    // A fit made before the view was shown used a size that the layout may since have changed.
    m_slider->setValue(1);
    fitPicture();
    updateOverviewRect();
}

// Paints nothing. Each background repaint brings the add button in line with m_mapNull, so code
// that sets the flag needs only a viewport update.
void EMapGraphicsView::drawBackground(QPainter *, const QRectF &)
{
    if (m_mapNull) {
        m_addMap->move((width() - m_addMap->width()) / 2, (height() - m_addMap->height()) / 2);
        m_addMap->show();
    } else {
        m_addMap->hide();
    }
}

// ---- Alarms and live video

void EMapGraphicsView::setHighLightDevice(int devId, int chanId)
{
    m_scene->highlightChannel(devId, chanId);
}

bool EMapGraphicsView::highlightOnScreen(int deviceId, int channel)
{
    // These are all items of the loaded map, also those scrolled out of sight.
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
        if (item->data(emap::RoleKind).toInt() != emap::kKindCamera
            || item->data(emap::RoleParent).toInt() != deviceId
            || item->data(emap::RoleChannel).toInt() != channel)
            continue;
        auto *camera = dynamic_cast<gxMoveItem *>(item);
        if (!camera)
            continue;
        camera->setHighLightFlag(true);
        // (200 + 1) * 2 / 3 is 134, about 3.76 times the fitted size. Zooming centres on the point
        // under the cursor, so centerOn has to come after it.
        m_slider->setValue((m_slider->maximum() + m_slider->minimum()) * 2 / 3);
        centerOn(item);
        updateOverviewRect();
        return true;
    }
    return false;
}

void EMapGraphicsView::dispatch(DEVICENOTICE *notice)
{
    if (!notice || (notice->type != 801 && notice->type != 804))
        return;
    bool isNumber = false;
    // The device id comes as text; blanks around it are fine, but one that is not a whole decimal
    // number ends the call.
    const int device = notice->deviceId.trimmed().toInt(&isNumber, 10);
    if (!isNumber)
        return;
    const int channel = notice->channel;
    QList<int> maps = SqlEMapDatabase::instance()->getMapIdsOfChannel(device, channel).values();
    std::sort(maps.begin(), maps.end());
    // Sorted, so the lowest map id is tried first. With the channel on maps 3 and 7 and map 5
    // shown, 3 is loaded; for 7 the camera is then already found, so the view stays. A camera
    // found on the current map causes no load at all.
    for (int mapId : maps) {
        if (highlightOnScreen(device, channel))
            continue;
        if (mapId != m_currentMap.id) {
            loadMap(mapId, -1, true);
            highlightOnScreen(device, channel);
        }
    }
}

void EMapGraphicsView::onSlotPreviewChannel(int devid, int chanid)
{
    centerOnCursorScreen(m_player);
    m_player->previewChannel(devid, chanid);
    m_player->setVisible(!m_player->isVisible());
}

// ---- Edit commands

bool EMapGraphicsView::askNewMap(MapDBInfo &record)
{
    EMapEditWidget dialog;
    dialog.setNewMode(true);
    if (dialog.run() != QDialog::Accepted) {
        viewport()->update();
        return false;
    }
    dialog.copyFields(record);
    return true;
}

void EMapGraphicsView::onSlotAddMainMap()
{
    MapDBInfo record;
    if (!askNewMap(record))
        return;
    record.parentMap = 0;
    if (SqlEMapDatabase::instance()->addMap(record)) {
        // Set before loadPicture, which reads the id for the roles from m_currentMap.
        m_currentMap = record;
        m_scene->setCurrentMap(record);
        if (loadPicture(QString::fromUtf8(record.picture))) {
            setOverlaysVisible(true);
            m_mapNull = false;
            m_addMap->hide();
            emit signalMapIsNull(false);
        } else {
            // The row was added before the picture was tried, so it is taken back here.
            SqlEMapDatabase::instance()->deleteMap(record);
            NMessageBox::showMessage(tr("Image load fail!"));
        }
    }
    emit signalEmapChanged();
    viewport()->update();
}

void EMapGraphicsView::onSlotModMap()
{
    EMapEditWidget dialog;
    dialog.setRecord(m_currentMap);
    dialog.setNewMode(false);
    if (dialog.run() != QDialog::Accepted)
        return;
    MapDBInfo record = m_currentMap;
    dialog.copyFields(record);
    if (SqlEMapDatabase::instance()->modifyMap(record)) {
        // loadPicture only adds, so the old picture item has to go first. The cameras and zones
        // stay in the scene.
        m_scene->removeMapPicture(m_currentMap.id);
        const QString oldUrl = QString::fromUtf8(m_currentMap.picture);
        const QString newUrl = QString::fromUtf8(record.picture);
        // Comes after modifyMap, when this map's row no longer names the old picture and so does
        // not count as a user of it.
        if (oldUrl != newUrl)
            SqlEMapDatabase::instance()->removePictureIfUnused(oldUrl);
        m_currentMap = record;
        m_scene->setCurrentMap(record);
        loadPicture(newUrl);
    }
    emit signalEmapChanged();
}

void EMapGraphicsView::deleteMapTree(int mapId)
{
    QSet<int> visited;
    deleteMapTree(mapId, visited);
}

void EMapGraphicsView::deleteMapTree(int mapId, QSet<int> &visited)
{
    // A parent loop in a damaged store would otherwise never end.
    if (visited.contains(mapId))
        return;
    visited.insert(mapId);
    MapDBInfo children;
    children.parentMap = mapId;
    MapDBInfo *rows = nullptr;
    int count = 0;
    // The child ids are copied and the buffer freed before the recursion, so no level holds its
    // rows while deeper ones run.
    SqlEMapDatabase::instance()->getMaps(children, &rows, &count);
    QList<int> childIds;
    for (int i = 0; i < count && rows; ++i)
        childIds.append(rows[i].id);
    SqlEMapDatabase::freeQueryBuffer(rows, count);

    MapDBInfo map;
    map.id = mapId;
    // If map 1 holds 2 and 2 holds 3, the rows go in the order 1, 2, 3, each followed by its
    // cameras. If 2 also led back to 1, the second visit to 1 would return at once.
    SqlEMapDatabase::instance()->deleteMap(map);
    MapDevDBInfo cameras;
    cameras.mapId = mapId;
    SqlEMapDatabase::instance()->deleteMapDevice(cameras);
    for (int child : childIds)
        deleteMapTree(child, visited);
}

void EMapGraphicsView::onSlotDelMap()
{
    if (NMessageBox::showMessage(tr("Delete this map,reallly?"), NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::Yes) {
        viewport()->update();
        return;
    }
    // Kept now, because loadMap overwrites m_currentMap.
    const int parent = m_currentMap.parentMap;
    deleteMapTree(m_currentMap.id);
    loadMap(parent, -1, true);
    if (m_mapNull) {
        emit signalMapIsNull(true);
        setOverlaysVisible(false);
        m_addMap->show();
        m_pictureItem = nullptr;
    }
    m_slider->setValue(1);
    emit signalEmapChanged();
    viewport()->update();
}

void EMapGraphicsView::onSlotAddHotzone()
{
    MapDBInfo record;
    if (!askNewMap(record))
        return;
    record.parentMap = m_currentMap.id;
    if (SqlEMapDatabase::instance()->addMap(record))
        m_scene->addHotZone(record);
    emit signalEmapChanged();
    viewport()->update();
}

namespace {

template <typename Item> Item *firstSelected(QGraphicsScene *scene, int kindOfItem)
{
    // Only the first selected item counts, and Qt promises no order for several. The picture also
    // has the map kind; the cast to the zone type turns it away.
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    if (selected.isEmpty() || selected.first()->data(emap::RoleKind).toInt() != kindOfItem)
        return nullptr;
    return dynamic_cast<Item *>(selected.first());
}

} // namespace

void EMapGraphicsView::onSlotModHotzone()
{
    auto *zone = firstSelected<gxHotZoneItem>(m_scene, emap::kKindMap);
    if (!zone) {
        NMessageBox::showMessage(tr("Please select a Hotzone!"));
        return;
    }
    // Starts from the zone's own record, so fields the dialog does not copy keep their values.
    MapDBInfo record = zone->toRecord();
    EMapEditWidget dialog;
    dialog.setRecord(record);
    dialog.setNewMode(false);
    if (dialog.run() != QDialog::Accepted)
        return;
    dialog.copyFields(record);
    zone->updateRecord(record);
    emit signalEmapChanged();
}

namespace {

// The selected item of that kind once the operator confirmed its deletion, or null after the
// message that says why not.
template <typename Item>
Item *selectedToDelete(QGraphicsScene *scene, int kindOfItem, const QString &selectText,
                       const QString &confirmText)
{
    auto *item = firstSelected<Item>(scene, kindOfItem);
    if (!item) {
        NMessageBox::showMessage(selectText);
        return nullptr;
    }
    if (NMessageBox::showMessage(confirmText, NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::Yes)
        return nullptr;
    return item;
}

} // namespace

void EMapGraphicsView::onSlotDelHotzone()
{
    auto *zone = selectedToDelete<gxHotZoneItem>(m_scene, emap::kKindMap,
        tr("Please select a Hotzone!"), tr("Delete hotzone,really?"));
    if (!zone)
        return;
    // The record is read from the item, so this comes before deleteItem frees it.
    SqlEMapDatabase::instance()->deleteMap(zone->toRecord());
    m_scene->deleteItem(zone);
    emit signalEmapChanged();
}

void EMapGraphicsView::onSlotDelDevice()
{
    auto *camera = selectedToDelete<gxMoveItem>(m_scene, emap::kKindCamera,
        tr("Please select a Device!"), tr("Delete Device,really?"));
    if (!camera)
        return;
    SqlEMapDatabase::instance()->deleteMapDevice(camera->toRecord());
    // Also ends a drag of this camera; the pointer must not be used afterwards.
    m_scene->deleteItem(camera);
    emit signalEmapChanged();
    viewport()->update();
}
