// The map scene: channels dropped from the device tree, the mouse in edit and view mode, the
// rotate dial, the two item kinds with their store writes and painting, and parked items.
#include "KitTest.h"

#include "EMapTestSupport.h"

#include "../App/FakeCoreEngine.h"
#include "../App/RegistryTestSupport.h"

#include "CCommon.h"
#include "Database/SqlEMapDatabase.h"
#include "Database/StoreCommon.h"
#include "EMapGraphicsScene.h"
#include "EMapItemRoles.h"
#include "Managers/CDevManager.h"
#include "MetaTypes.h"
#include "NodeKey.h"
#include "RotateWidget.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/NMessageBox.h"
#include "gxHotZoneItem.h"
#include "gxMoveItem.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>

namespace {

// Builds the 19 characters a channel drag carries: three numbers padded to six digits, then one
// digit for the kind. dragText(1, 1, 2, 1) gives 000001 000001 000002 1 without the spaces. The
// fields have no separators, so they can be told apart by position alone.
QString dragText(int group, int device, int channel, int kind)
{
    return QStringLiteral("%1%2%3%4")
        .arg(group, 6, 10, QLatin1Char('0'))
        .arg(device, 6, 10, QLatin1Char('0'))
        .arg(channel, 6, 10, QLatin1Char('0'))
        .arg(kind);
}

// Reads the map's camera rows back from the store, so tests compare what was written and not what
// the scene holds in memory.
QList<MapDevDBInfo> storedCameras(int mapId)
{
    MapDevDBInfo *rows = nullptr;
    const int count = SqlEMapDatabase::instance()->getMapDevices(mapId, &rows);
    QList<MapDevDBInfo> list;
    for (int i = 0; i < count; ++i)
        list << rows[i];
    // The query hands over a buffer that the caller must free with the same count; the rows were
    // copied into the list before that, so the result stays valid.
    SqlEMapDatabase::freeQueryBuffer(rows, count);
    return list;
}

// Looks a map up by id alone, with the other filter fields left at their defaults. Without a match
// the result has id -1, which no check can mistake for a stored map.
MapDBInfo storedMap(int id)
{
    MapDBInfo filter;
    filter.id = id;
    MapDBInfo *rows = nullptr;
    int count = 0;
    SqlEMapDatabase::instance()->getMaps(filter, &rows, &count);
    MapDBInfo found;
    found.id = -1;
    if (count > 0)
        found = rows[0];
    SqlEMapDatabase::freeQueryBuffer(rows, count);
    return found;
}

// The cast picks out the cameras; pictures and hot zones share the scene and would otherwise be
// counted too.
QList<gxMoveItem *> cameras(QGraphicsScene *scene)
{
    QList<gxMoveItem *> list;
    for (QGraphicsItem *item : scene->items()) {
        if (auto *camera = dynamic_cast<gxMoveItem *>(item))
            list << camera;
    }
    return list;
}

// Delivers one mouse event to the viewport, where a QGraphicsView receives its mouse input.
// sendEvent returns after the event is handled, so the next line can check the effect. `button` is
// the one that changed and `buttons` are those still held: a drag move passes NoButton and
// LeftButton, a release LeftButton and NoButton.
void sendMouse(QWidget *viewport, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, viewport->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

// The database, the managers and the two devices live for the whole run, while init() and
// cleanup() give each test, and each data row, its own scene, view and map id. Records are
// therefore kept apart by map id and not by emptying the store.
class EMapSceneTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void drops_data();
    void drops();
    void sameChannelTwice();
    void sameNameIsShownNotStored();
    void dragsWithoutTheFormatAreRefused();
    void editModeMovesAndStores();
    void viewModeOnlyPassesDoubleClicks();
    void contextMenuOnlyInEditMode();
    void rotation();
    void dialClosedOtherwiseRestoresTheIcon();
    void hotZoneDefaultPosition();
    void cameraBounds();
    void highlight();
    void controlClickPinsAHotZone();
    void parking();
    void loadInsideADoubleClick_data();
    void loadInsideADoubleClick();
    void removeMapPicture();

private:
    // A drag of `payload` entered, moved and dropped at `pos` in the view; whether it was
    // accepted.
    bool drop(const QString &payload, const QPoint &pos, const char *format = nullptr);
    // Turns a scene position into the viewport pixel that sendMouse() and drop() expect.
    QPoint viewPoint(const QPointF &scenePos) const { return m_view->mapFromScene(scenePos); }

    EMapGraphicsScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    // Texts of the message boxes raised since init(), filled by the hook that initTestCase()
    // installs.
    QStringList m_messages;
    // init() raises this before it is used, so the first test works on map 101.
    int m_mapId = 100;
};

void EMapSceneTest::initTestCase()
{
    registerMetaTypes();
    // The fake engine factory has to be in place before CCommon::instance() is first called, or
    // the instance could be made without it.
    facadetest::installFakeFactory();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
    // Notes the text and answers Ok, so a message box neither blocks the run nor goes unseen;
    // tests check m_messages for it.
    NMessageBox::setTestHook([this](const QString &text, int, const QString &, int) {
        m_messages << text;
        return int(NMessageBox::Ok);
    });
    SqlEMapDatabase::setApplicationDirectory(QDir::currentPath());
    QVERIFY(SqlEMapDatabase::instance()->openDatabase());
    // cam-gate: two video channels and an alarm input; cam-lobby: one channel.
    DeviceInfo gate = registrytest::device(1, QStringLiteral("cam-gate"), 1, 2, 1);
    // Drops name their device by id, and the expected item names, such as cam-gate-2, come from
    // these device names.
    CDevManager::instance()->addDevice(gate, true);
    DeviceInfo lobby = registrytest::device(2, QStringLiteral("cam-lobby"), 2, 1, 0);
    CDevManager::instance()->addDevice(lobby, true);
}

void EMapSceneTest::init()
{
    // A fresh id per run means that rows left by earlier tests belong to other maps and
    // storedCameras(m_mapId) starts out empty.
    ++m_mapId;
    m_messages.clear();
    m_scene = new EMapGraphicsScene;
    m_scene->setSceneRect(0, 0, 800, 600);
    MapDBInfo map;
    map.id = m_mapId;
    store::setFieldText(map.name, QStringLiteral("Floor %1").arg(m_mapId));
    m_scene->setCurrentMap(map);
    m_view = new QGraphicsView(m_scene);
    // The view is a little larger than the 800 x 600 scene, so nothing scrolls, and the top-left
    // alignment stops it from centring the scene. It also leaves a strip outside the scene that
    // tests can click.
    m_view->setFixedSize(820, 620);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void EMapSceneTest::cleanup()
{
    // The view goes before the scene it shows; a QGraphicsView does not own its scene, so both
    // need deleting.
    delete m_view;
    m_view = nullptr;
    delete m_scene;
    m_scene = nullptr;
    // Rotate dials are top-level widgets and do not go with the view. One left open by a failed
    // test would be found by contextMenuOnlyInEditMode(), which searches the same list.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<RotateWidget *>(w))
            delete w;
    }
}

void EMapSceneTest::cleanupTestCase()
{
    NMessageBox::setTestHook({});
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
}

// Plays the events of a real drag in order: enter, move, drop. A null format means the device
// tree's own format. The result is true when both the move and the drop were accepted.
bool EMapSceneTest::drop(const QString &payload, const QPoint &pos, const char *format)
{
    QMimeData data;
    data.setData(QString::fromLatin1(format ? format : DeviceTree::kDragFormat),
                 payload.toUtf8());
    QWidget *viewport = m_view->viewport();
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // A real drag delivers no drop where the last move was refused, so none is sent here either.
    if (!move.isAccepted())
        return false;
    QDropEvent dropped(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dropped);
    return dropped.isAccepted();
}

void EMapSceneTest::drops_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("placed");
    QTest::newRow("video channel, edit mode") << dragText(1, 1, 2, 1) << true << true;
    QTest::newRow("video channel, view mode refuses every drag")
        << dragText(1, 1, 2, 1) << false << false;
    // Device and channel are 0 here and the kind is 0, so the text is well formed but names no
    // channel.
    QTest::newRow("group") << dragText(1, 0, 0, 0) << true << false;
    // Rows of kind 2 and 4 are well formed as well; just the last digit sets them apart from a
    // video channel, whose kind is 1.
    QTest::newRow("alarm input") << dragText(1, 1, 1, 2) << true << false;
    QTest::newRow("device node") << dragText(1, 1, 0, 4) << true << false;
    // Another program may drop anything under the format's name.
    QTest::newRow("18 characters") << dragText(1, 1, 2, 1).left(18) << true << false;
    QTest::newRow("20 characters") << dragText(1, 1, 2, 1) + QLatin1Char('1') << true << false;
    // This text has the right 19 characters, so its length cannot give it away: the A in the
    // device field has to be noticed.
    QTest::newRow("letters") << QStringLiteral("00000100000A0000021") << true << false;
    QTest::newRow("a sign") << QStringLiteral("-00001000001000021") << true << false;
    QTest::newRow("empty") << QString() << true << false;
}

void EMapSceneTest::drops()
{
    QFETCH(QString, payload);
    QFETCH(bool, edit);
    QFETCH(bool, placed);
    m_scene->setEditMode(edit);
    const QPoint pos(240, 160);
    // The return value is left aside; scene and store show whether the drop took effect.
    drop(payload, pos);
    const QList<gxMoveItem *> items = cameras(m_scene);
    const QList<MapDevDBInfo> stored = storedCameras(m_mapId);
    // A refused drop is silent too: neither outcome may raise a message box.
    QVERIFY(m_messages.isEmpty());
    if (!placed) {
        QVERIFY(items.isEmpty());
        QVERIFY(stored.isEmpty());
        return;
    }
    QCOMPARE(items.size(), 1);
    gxMoveItem *camera = items.first();
    // The camera's origin is the drop point.
    QCOMPARE(camera->pos(), m_view->mapToScene(pos));
    QCOMPARE(camera->data(emap::RoleKind).toInt(), emap::kKindCamera);
    // The roles split the dragged numbers: the parent is device 1 and the channel is 2. The group
    // from the drag is not checked here.
    QCOMPARE(camera->data(emap::RoleParent).toInt(), 1);
    QCOMPARE(camera->data(emap::RoleChannel).toInt(), 2);
    QCOMPARE(camera->data(emap::RoleId).toInt(), nodeKey(1, 2, 1));
    // The name is the device's name, a dash and the channel number, and the store row below must
    // hold the same text.
    QCOMPARE(camera->data(emap::RoleName).toString(), QStringLiteral("cam-gate-2"));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(store::fieldText(stored[0].name), QStringLiteral("cam-gate-2"));
    QCOMPARE(stored[0].deviceId, 1);
    QCOMPARE(stored[0].channel, 2);
    QCOMPARE(stored[0].mapId, m_mapId);
    QCOMPARE(stored[0].angle, 0.0);
    QCOMPARE(QPointF(stored[0].x, stored[0].y), camera->pos());
    // The item and its row must agree on the id, since that is what ties the two together.
    QCOMPARE(camera->toRecord().id, stored[0].id);
}

// What counts is the pair of device and channel, not the place: the second drop lands elsewhere
// and is still refused, with a message, while scene and store stay at one camera.
void EMapSceneTest::sameChannelTwice()
{
    m_scene->setEditMode(true);
    QVERIFY(drop(dragText(1, 1, 1, 1), QPoint(100, 100)));
    QVERIFY(!drop(dragText(1, 1, 1, 1), QPoint(300, 300)));
    QCOMPARE(m_messages, QStringList{QStringLiteral("Device exists already!")});
    QCOMPARE(cameras(m_scene).size(), 1);
    QCOMPARE(storedCameras(m_mapId).size(), 1);
    // Another channel of the same device is welcome.
    QVERIFY(drop(dragText(1, 1, 2, 1), QPoint(300, 300)));
    QCOMPARE(cameras(m_scene).size(), 2);
}

void EMapSceneTest::sameNameIsShownNotStored()
{
    // A camera of another channel already stored under the name the drop would take.
    MapDevDBInfo other = cameraRecord(QStringLiteral("cam-lobby-1"), 9, 9, m_mapId);
    QVERIFY(SqlEMapDatabase::instance()->addMapDevice(other));
    m_scene->setEditMode(true);
    QVERIFY(drop(dragText(2, 2, 1, 1), QPoint(100, 100)));
    QCOMPARE(cameras(m_scene).size(), 1);
    const QList<MapDevDBInfo> stored = storedCameras(m_mapId);
    // The drop was accepted and its camera is on the scene, yet the map still has one row, the one
    // for device 9.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].deviceId, 9);
}

void EMapSceneTest::dragsWithoutTheFormatAreRefused()
{
    m_scene->setEditMode(true);
    // The text itself is a valid channel, so the refusal rests on the format name alone.
    QVERIFY(!drop(dragText(1, 1, 1, 1), QPoint(100, 100), "text/plain"));
    QVERIFY(cameras(m_scene).isEmpty());
}

void EMapSceneTest::editModeMovesAndStores()
{
    m_scene->setEditMode(true);
    QGraphicsPixmapItem *picture = m_scene->addPixmap(QPixmap(800, 600));
    // The picture covers the whole scene; z -1 puts it beneath the camera and the zone, so a press
    // on them does not hit the picture first.
    picture->setZValue(-1);
    MapDevDBInfo record = cameraRecord(QStringLiteral("cam-gate-1"), 1, 1, m_mapId, 100, 100);
    record.id = nodeKey(1, 1, 1);
    // addCamera() also writes the record to the store, which is why no addMapDevice() call is
    // needed before reading it back.
    gxMoveItem *camera = m_scene->addCamera(record);
    MapDBInfo sub;
    store::setFieldText(sub.name, QStringLiteral("Sub %1").arg(m_mapId));
    sub.parentMap = m_mapId;
    QVERIFY(SqlEMapDatabase::instance()->addMap(sub));
    // Set after addMap() wrote the row, so this place reaches the zone through the record. Both
    // values being 0 would make addHotZone() choose its default place.
    sub.x = 500;
    sub.y = 400;
    gxHotZoneItem *zone = m_scene->addHotZone(sub);
    QWidget *viewport = m_view->viewport();

    // A press on the camera grabs it; its origin follows the mouse; the release stores it.
    const QPoint on = viewPoint(camera->pos() + QPointF(8, 8));
    // The press lands 8 pixels inside the 32 x 32 icon, away from the item's origin.
    sendMouse(viewport, QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(m_scene->grabbedItem(), static_cast<QGraphicsItem *>(camera));
    QVERIFY(camera->isSelected());
    sendMouse(viewport, QEvent::MouseMove, viewPoint(QPointF(200, 150)), Qt::NoButton,
              Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseMove, viewPoint(QPointF(250, 180)), Qt::NoButton,
              Qt::LeftButton);
    // The origin jumps to the mouse and the grip offset is dropped: with the offset kept, the
    // camera would stand at (242, 172).
    QCOMPARE(camera->pos(), QPointF(250, 180));
    sendMouse(viewport, QEvent::MouseButtonRelease, viewPoint(QPointF(250, 180)),
              Qt::LeftButton, Qt::NoButton);
    QVERIFY(!m_scene->grabbedItem());
    QList<MapDevDBInfo> stored = storedCameras(m_mapId);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(QPointF(stored[0].x, stored[0].y), QPointF(250, 180));

    // A hot zone's release writes the sub-map's position.
    sendMouse(viewport, QEvent::MouseButtonPress, viewPoint(zone->pos() + QPointF(10, 10)),
              Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(m_scene->grabbedItem(), static_cast<QGraphicsItem *>(zone));
    sendMouse(viewport, QEvent::MouseMove, viewPoint(QPointF(600, 420)), Qt::NoButton,
              Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, viewPoint(QPointF(600, 420)),
              Qt::LeftButton, Qt::NoButton);
    const MapDBInfo moved = storedMap(sub.id);
    // As with the camera, the zone's origin ends at the release point, here read back from the
    // sub-map's own row.
    QCOMPARE(QPointF(moved.x, moved.y), QPointF(600, 420));

    // The picture and empty ground grab nothing; a release then writes nothing.
    for (const QPointF &ground : {QPointF(700, 100), QPointF(810, 610)}) {
        // (700, 100) lies on the picture but on no item; (810, 610) lies outside picture and
        // scene, in the view's extra strip.
        sendMouse(viewport, QEvent::MouseButtonPress, viewPoint(ground), Qt::LeftButton,
                  Qt::LeftButton);
        QVERIFY(!m_scene->grabbedItem());
        sendMouse(viewport, QEvent::MouseButtonRelease, viewPoint(ground), Qt::LeftButton,
                  Qt::NoButton);
    }
    stored = storedCameras(m_mapId);
    QCOMPARE(QPointF(stored[0].x, stored[0].y), QPointF(250, 180));
}

// setEditMode() is not called, so this test also relies on a new scene starting in view mode. A
// press, move and release must leave position, selection and store alone, while double-clicks
// still come through as signals.
void EMapSceneTest::viewModeOnlyPassesDoubleClicks()
{
    MapDevDBInfo record = cameraRecord(QStringLiteral("cam-gate-1"), 1, 1, m_mapId, 100, 100);
    gxMoveItem *camera = m_scene->addCamera(record);
    MapDBInfo sub;
    store::setFieldText(sub.name, QStringLiteral("Sub %1").arg(m_mapId));
    sub.parentMap = m_mapId;
    QVERIFY(SqlEMapDatabase::instance()->addMap(sub));
    gxHotZoneItem *zone = m_scene->addHotZone(sub);
    QSignalSpy preview(m_scene, &EMapGraphicsScene::previewChanVideo);
    QSignalSpy open(m_scene, &EMapGraphicsScene::showSelectedMap);
    QWidget *viewport = m_view->viewport();

    const QPoint on = viewPoint(camera->pos() + QPointF(8, 8));
    sendMouse(viewport, QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseMove, viewPoint(QPointF(300, 300)), Qt::NoButton,
              Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, viewPoint(QPointF(300, 300)),
              Qt::LeftButton, Qt::NoButton);
    QCOMPARE(camera->pos(), QPointF(100, 100));
    QVERIFY(!camera->isSelected());
    // The row exists because addCamera() stored it, and it still holds the position from before
    // the attempted drag.
    QCOMPARE(storedCameras(m_mapId).first().x, 100.0);

    camera->setHighLightFlag(true);
    // Double-clicking a highlighted camera asks for its video with device and channel and takes
    // the highlight off again.
    sendMouse(viewport, QEvent::MouseButtonDblClick, on, Qt::LeftButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, on, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(preview.count(), 1);
    QCOMPARE(preview.at(0).at(0).toInt(), 1);
    QCOMPARE(preview.at(0).at(1).toInt(), 1);
    QVERIFY(!camera->highLightFlag());
    // The sub-map was stored without a position, so its zone stands at the default (300, 200),
    // clear of the camera at (100, 100).
    sendMouse(viewport, QEvent::MouseButtonDblClick, viewPoint(zone->pos() + QPointF(10, 10)),
              Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).toInt(), sub.id);
}

void EMapSceneTest::contextMenuOnlyInEditMode()
{
    MapDevDBInfo record = cameraRecord(QStringLiteral("cam-gate-1"), 1, 1, m_mapId, 100, 100);
    gxMoveItem *camera = m_scene->addCamera(record);
    const QPoint on = viewPoint(camera->pos() + QPointF(8, 8));

    // View mode runs first, so a dial found in that round could not be a leftover from the edit
    // round.
    for (const bool edit : {false, true}) {
        m_scene->setEditMode(edit);
        QStringList seen;
        // The menu runs its own loop: look at it from inside, choose "Rotate".
        QTimer::singleShot(50, [&seen] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    seen << action->text();
                const QPoint at = menu->actionGeometry(menu->actions().first()).center();
                QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, on, m_view->viewport()->mapToGlobal(on));
        QApplication::sendEvent(m_view->viewport(), &event);
        // In view mode no menu runs a loop of its own, so this wait lets the 50 ms timer fire. It
        // must fire within this round, since the lambda holds a reference to `seen`.
        QTest::qWait(100);
        RotateWidget *dial = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *r = qobject_cast<RotateWidget *>(w))
                dial = r;
        }
        if (!edit) {
            QVERIFY(seen.isEmpty());
            QVERIFY(!dial);
        } else {
            QCOMPARE(seen, QStringList{QStringLiteral("Rotate")});
            QVERIFY(dial);
            QVERIFY(dial->isVisible());
            dial->close();
        }
    }
}

// Walks the dial through Cancel and Save at several angles. Icon size tells whether the picture
// turned: 32 x 32 at 0 and 90 degrees, larger in between, since a square of side 32 turned by 45
// degrees needs 32 x 1.414, about 45 pixels.
void EMapSceneTest::rotation()
{
    MapDevDBInfo record = cameraRecord(QStringLiteral("cam-gate-1"), 1, 1, m_mapId, 100, 100);
    record.angle = 30;
    gxMoveItem *camera = m_scene->addCamera(record);
    const QSize before = camera->rotatedIcon().size();
    const QRectF boundsBefore = camera->boundingRect();

    // The dial deletes itself once it is done, and a QPointer turns null at that moment. The
    // deletion may come after the click returns, so the checks below poll for it.
    QPointer<RotateWidget> dial = camera->openRotateDial(QPoint(200, 200));
    QCOMPARE(dial->size(), QSize(130, 55));
    // QRect built from two points includes both corners, so the slider is 124 x 15 pixels and not
    // 123 x 14.
    QCOMPARE(dial->slider()->geometry(), QRect(QPoint(3, 5), QPoint(126, 19)));
    QCOMPARE(dial->saveButton()->geometry(), QRect(QPoint(13, 27), QPoint(62, 50)));
    QCOMPARE(dial->cancelButton()->geometry(), QRect(QPoint(67, 27), QPoint(116, 50)));
    QCOMPARE(dial->slider()->maximum(), 359);
    QCOMPARE(dial->value(), 30);

    // Moving the dial turns the icon; Cancel puts the stored angle back and stores nothing.
    dial->slider()->setValue(0);
    // The icon turns at once with the slider, before anything is saved; at 0 degrees it has its
    // plain size again.
    QCOMPARE(camera->rotatedIcon().size(), QSize(32, 32));
    QTest::mouseClick(dial->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(dial.isNull());
    // Cancel has to restore the icon and the bounds for 30 degrees, and the row must not have
    // changed.
    QCOMPARE(camera->rotatedIcon().size(), before);
    QCOMPARE(camera->boundingRect(), boundsBefore);
    QCOMPARE(storedCameras(m_mapId).first().angle, 30.0);

    // Save stores the dial's value; the bounds follow the turned icon.
    dial = camera->openRotateDial(QPoint(200, 200));
    dial->slider()->setValue(90);
    QTest::mouseClick(dial->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(dial.isNull());
    QCOMPARE(storedCameras(m_mapId).first().angle, 90.0);
    QCOMPARE(camera->toRecord().angle, 90.0);
    QCOMPARE(camera->rotatedIcon().size(), QSize(32, 32));

    // A turn off the right angle widens the icon, and the bounds follow it.
    dial = camera->openRotateDial(QPoint(200, 200));
    dial->slider()->setValue(45);
    QTest::mouseClick(dial->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(dial.isNull());
    QCOMPARE(storedCameras(m_mapId).first().angle, 45.0);
    const QSize turned = camera->rotatedIcon().size();
    // The exact size is about 45 pixels; asking for 44 leaves room for rounding in the turned
    // picture.
    QVERIFY(turned.width() >= 44 && turned.height() >= 44);
    const int text = QFontMetrics(QApplication::font()).horizontalAdvance(
        QStringLiteral("cam-gate-1"));
    // The bounds hold the icon with the name to its right and a margin of 2 pixels on each side.
    // The text width depends on the font, so it is measured and not written as a number.
    QCOMPARE(camera->boundingRect(),
             QRectF(-2, -2, turned.width() + text + 4, turned.height() + 4));

    dial = camera->openRotateDial(QPoint(200, 200));
    // 359 is the top of the slider's range and must be stored as it is, neither cut off nor
    // wrapped to 0.
    dial->slider()->setValue(359);
    QTest::mouseClick(dial->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(dial.isNull());
    QCOMPARE(storedCameras(m_mapId).first().angle, 359.0);
}

void EMapSceneTest::dialClosedOtherwiseRestoresTheIcon()
{
    MapDevDBInfo record = cameraRecord(QStringLiteral("cam-gate-1"), 1, 1, m_mapId);
    gxMoveItem *camera = m_scene->addCamera(record);
    QPointer<RotateWidget> dial = camera->openRotateDial(QPoint(200, 200));
    dial->slider()->setValue(45);
    // Proves that the preview took effect; without it, the size check after closing would pass
    // even if the dial did nothing.
    QVERIFY(camera->rotatedIcon().width() > 32);
    // Closing the window counts as Cancel: the icon returns to the stored angle 0 and nothing is
    // written.
    dial->close();
    QTRY_VERIFY(dial.isNull());
    QCOMPARE(camera->rotatedIcon().size(), QSize(32, 32));
    QCOMPARE(storedCameras(m_mapId).first().angle, 0.0);

    // A dial whose camera went with a map change calls nothing.
    dial = camera->openRotateDial(QPoint(200, 200));
    // True destroys the camera at once while its dial stays open, so the slider and Save below act
    // on a dial without a camera.
    m_scene->clearItems(true);
    dial->slider()->setValue(45);
    QTest::mouseClick(dial->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(dial.isNull());
}

void EMapSceneTest::hotZoneDefaultPosition()
{
    MapDBInfo sub;
    store::setFieldText(sub.name, QStringLiteral("Sub %1").arg(m_mapId));
    store::setFieldText(sub.picture, QStringLiteral("mapimg/sub.png"));
    sub.parentMap = m_mapId;
    QVERIFY(SqlEMapDatabase::instance()->addMap(sub));
    // A sub-map that was never placed has 0, 0 in the store, which addHotZone() takes as the sign
    // to use its default place.
    QCOMPARE(storedMap(sub.id).x, 0.0);
    gxHotZoneItem *zone = m_scene->addHotZone(sub);
    QCOMPARE(zone->pos(), QPointF(300, 200));
    // The default is written in three places: the item, the caller's record and the row.
    QCOMPARE(QPointF(sub.x, sub.y), QPointF(300, 200));
    const MapDBInfo stored = storedMap(sub.id);
    QCOMPARE(QPointF(stored.x, stored.y), QPointF(300, 200));
    // Storing the new position must not lose the row's other fields, so the picture path is read
    // back as well.
    QCOMPARE(store::fieldText(stored.picture), QStringLiteral("mapimg/sub.png"));
    QCOMPARE(zone->data(emap::RoleKind).toInt(), emap::kKindMap);
    QCOMPARE(zone->data(emap::RoleId).toInt(), sub.id);
    QCOMPARE(zone->data(emap::RoleParent).toInt(), m_mapId);
    const int text = QFontMetrics(QApplication::font()).horizontalAdvance(
        store::fieldText(sub.name));
    // A hot zone has no margin: 32 pixels of icon plus the text width, starting at the origin,
    // where a camera's bounds start at -2, -2.
    QCOMPARE(zone->boundingRect(), QRectF(0, 0, 32 + text, 32));

    // A zone placed before keeps its place.
    MapDBInfo placed;
    store::setFieldText(placed.name, QStringLiteral("Placed %1").arg(m_mapId));
    placed.parentMap = m_mapId;
    // Just x is set. One coordinate other than 0 is enough to count as placed, so the zone stays
    // at (40, 0) and does not move to (300, 200).
    placed.x = 40;
    QVERIFY(SqlEMapDatabase::instance()->addMap(placed));
    QCOMPARE(m_scene->addHotZone(placed)->pos(), QPointF(40, 0));
}

void EMapSceneTest::cameraBounds()
{
    MapDevDBInfo record = cameraRecord(QStringLiteral("cam-lobby-1"), 2, 1, m_mapId);
    gxMoveItem *camera = m_scene->addCamera(record);
    const int text = QFontMetrics(QApplication::font()).horizontalAdvance(
        QStringLiteral("cam-lobby-1"));
    QCOMPARE(camera->rotatedIcon().size(), QSize(32, 32));
    // Without rotation the height is 32 + 4 = 36 pixels and the width is 36 plus the name.
    QCOMPARE(camera->boundingRect(), QRectF(-2, -2, 32 + text + 4, 32 + 4));
}

void EMapSceneTest::highlight()
{
    MapDevDBInfo a = cameraRecord(QStringLiteral("cam-gate-1"), 1, 1, m_mapId, 50, 50);
    MapDevDBInfo b = a;
    store::setFieldText(b.name, QStringLiteral("cam-gate-2"));
    b.channel = 2;
    // At y 50 and 300 the two cameras, each 36 pixels high, cannot overlap, so coloured pixels
    // belong clearly to one of them.
    b.y = 300;
    gxMoveItem *first = m_scene->addCamera(a);
    gxMoveItem *second = m_scene->addCamera(b);
    // The highlight is looked up by device and channel. It also selects the camera and turns its
    // colour red.
    m_scene->highlightChannel(1, 2);
    QVERIFY(!first->highLightFlag());
    QVERIFY(second->highLightFlag());
    QVERIFY(second->isSelected());
    QCOMPARE(second->colour(), QColor(QStringLiteral("#ff0000")));

    QImage image(800, 600, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter's block ends before the pixels are read, so painting is finished. Source and
        // target are the same 800 x 600, hence scene coordinates serve directly as pixel
        // coordinates.
        QPainter painter(&image);
        m_scene->render(&painter, QRectF(0, 0, 800, 600), QRectF(0, 0, 800, 600));
    }
    // Counts the pixels of an area that pass the test; the right and bottom edges are left out of
    // the loops.
    const auto count = [&image](const QRectF &area, auto test) {
        int n = 0;
        for (int y = int(area.top()); y < int(area.bottom()); ++y) {
            for (int x = int(area.left()); x < int(area.right()); ++x)
                n += test(QColor(image.pixel(x, y))) ? 1 : 0;
        }
        return n;
    };
    const auto red = [](const QColor &c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; };
    // The dotted 1-pixel frame is antialiased over white: green well above red and blue.
    const auto green = [](const QColor &c) {
        return c.green() > c.red() + 60 && c.green() > c.blue() + 60;
    };
    // One pixel more on each side catches a frame line that antialiasing spreads past the bounds.
    const QRectF firstArea = first->sceneBoundingRect().adjusted(-1, -1, 1, 1);
    const QRectF secondArea = second->sceneBoundingRect().adjusted(-1, -1, 1, 1);
    // Minimum counts are used because the number of coloured pixels varies with font and
    // antialiasing. For the camera without a highlight the count has to be exactly 0.
    QVERIFY(count(secondArea, red) > 10);
    QVERIFY(count(secondArea, green) > 20);
    QCOMPARE(count(firstArea, red), 0);
    QCOMPARE(count(firstArea, green), 0);

    // Highlighting another channel takes it off the first.
    m_scene->highlightChannel(1, 1);
    QVERIFY(first->highLightFlag());
    QVERIFY(!second->highLightFlag());
}

void EMapSceneTest::controlClickPinsAHotZone()
{
    m_scene->setEditMode(true);
    MapDBInfo sub;
    store::setFieldText(sub.name, QStringLiteral("Sub %1").arg(m_mapId));
    sub.parentMap = m_mapId;
    // The position is set before addMap(), so the zone starts at (100, 100) in the row as well and
    // the default place does not apply.
    sub.x = 100;
    sub.y = 100;
    QVERIFY(SqlEMapDatabase::instance()->addMap(sub));
    gxHotZoneItem *zone = m_scene->addHotZone(sub);
    QVERIFY(zone->flags() & QGraphicsItem::ItemIsMovable);
    QWidget *viewport = m_view->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, viewPoint(QPointF(110, 110)), Qt::LeftButton,
              Qt::LeftButton, Qt::ControlModifier);
    // Control takes away just the movable flag; comparing the whole set shows that the other two
    // survive.
    QCOMPARE(zone->flags(),
             QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemSendsGeometryChanges);
    // The scene's own dragging still moves it.
    sendMouse(viewport, QEvent::MouseMove, viewPoint(QPointF(400, 300)), Qt::NoButton,
              Qt::LeftButton, Qt::ControlModifier);
    // ItemIsMovable governs Qt's own dragging. The scene sets the position of the item it grabbed
    // itself, so the zone follows the mouse without the flag.
    QCOMPARE(zone->pos(), QPointF(400, 300));
    sendMouse(viewport, QEvent::MouseButtonRelease, viewPoint(QPointF(400, 300)),
              Qt::LeftButton, Qt::NoButton);
    QCOMPARE(storedMap(sub.id).x, 400.0);
    // For good: a later plain press does not make it movable again.
    sendMouse(viewport, QEvent::MouseButtonPress, viewPoint(QPointF(410, 310)), Qt::LeftButton,
              Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, viewPoint(QPointF(410, 310)),
              Qt::LeftButton, Qt::NoButton);
    QVERIFY(!(zone->flags() & QGraphicsItem::ItemIsMovable));
}

// clearItems(false) takes the items off the scene but keeps them alive in a parked list;
// clearItems(true) destroys the items on the scene and the parked ones together. The QPointers
// show which of the two happened.
void EMapSceneTest::parking()
{
    MapDevDBInfo record = cameraRecord(QStringLiteral("cam-gate-1"), 1, 1, m_mapId);
    QPointer<gxMoveItem> camera = m_scene->addCamera(record);
    QGraphicsPixmapItem *picture = m_scene->addPixmap(QPixmap(10, 10));
    Q_UNUSED(picture)
    m_scene->clearItems(false);
    QVERIFY(m_scene->items().isEmpty());
    // The camera and the plain picture are both parked, so parking is not limited to the map's own
    // item kinds.
    QCOMPARE(m_scene->parkedCount(), 2);
    QVERIFY(!camera.isNull());
    // A parked item belongs to no scene, so the scene's destructor would not delete it; the parked
    // list has to.
    QVERIFY(!camera->scene());

    MapDevDBInfo next = record;
    next.channel = 2;
    QPointer<gxMoveItem> again = m_scene->addCamera(next);
    // One camera is parked and the other is on the scene at this point, and this one call has to
    // destroy both.
    m_scene->clearItems(true);
    QVERIFY(camera.isNull());
    QVERIFY(again.isNull());
    QCOMPARE(m_scene->parkedCount(), 0);
    QVERIFY(m_scene->items().isEmpty());
}

void EMapSceneTest::loadInsideADoubleClick_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("view mode") << false;
    QTest::newRow("edit mode") << true;
}

// The slot below empties the scene while the zone's own double-click handler is still running.
// Destroying the zone there would let the handler return into a dead object, so it has to be
// parked and destroyed later.
void EMapSceneTest::loadInsideADoubleClick()
{
    QFETCH(bool, edit);
    m_scene->setEditMode(edit);
    MapDBInfo sub;
    store::setFieldText(sub.name, QStringLiteral("Sub %1").arg(m_mapId));
    sub.parentMap = m_mapId;
    QVERIFY(SqlEMapDatabase::instance()->addMap(sub));
    QPointer<gxHotZoneItem> zone = m_scene->addHotZone(sub);
    // The view loads the sub-map from within the zone's own double-click.
    connect(m_scene, &EMapGraphicsScene::showSelectedMap, this, [this](int mapid) {
        m_scene->clearItems(false);
        MapDBInfo map = storedMap(mapid);
        m_scene->setCurrentMap(map);
    });
    // As a real double-click comes: press, release, double-click, release.
    const QPoint on = viewPoint(zone->pos() + QPointF(10, 10));
    QWidget *viewport = m_view->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, on, Qt::LeftButton, Qt::NoButton);
    sendMouse(viewport, QEvent::MouseButtonDblClick, on, Qt::LeftButton, Qt::LeftButton);
    // This release arrives after the zone has left the scene, so it must cope with an item that is
    // gone from there.
    sendMouse(viewport, QEvent::MouseButtonRelease, on, Qt::LeftButton, Qt::NoButton);
    // The zone has outlived its double-click and is the one parked item, though the scene already
    // shows the sub-map.
    QVERIFY(!zone.isNull());
    QCOMPARE(m_scene->currentMap().id, sub.id);
    QCOMPARE(m_scene->parkedCount(), 1);
    // Outside the handler nothing uses the zone any more, so it can be destroyed.
    m_scene->clearItems(true);
    QVERIFY(zone.isNull());
}

void EMapSceneTest::removeMapPicture()
{
    QGraphicsPixmapItem *picture = m_scene->addPixmap(QPixmap(10, 10));
    picture->setData(emap::RoleId, m_mapId);
    picture->setData(emap::RoleKind, emap::kKindMap);
    QGraphicsPixmapItem *other = m_scene->addPixmap(QPixmap(10, 10));
    // Same kind but another id, so matching on the kind alone would remove this picture too.
    other->setData(emap::RoleId, m_mapId + 1000);
    other->setData(emap::RoleKind, emap::kKindMap);
    MapDevDBInfo record;
    record.id = m_mapId; // a camera's role 0 may hold the same number
    store::setFieldText(record.name, QStringLiteral("cam-gate-1"));
    record.deviceId = 1;
    record.channel = 1;
    record.mapId = m_mapId;
    m_scene->addCamera(record);
    // Both id and kind have to match. The camera shares the id and the other picture shares the
    // kind, so each keeps its place and two items remain.
    m_scene->removeMapPicture(m_mapId);
    QCOMPARE(m_scene->items().size(), 2);
    QVERIFY(m_scene->items().contains(other));
    QCOMPARE(cameras(m_scene).size(), 1);
}

KIT_TEST_MAIN(EMapSceneTest)
#include "tst_emapscene.moc"
