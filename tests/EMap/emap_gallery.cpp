// Shows the map scene for a look by eye under Xvfb: a floor plan with the demo's cameras
// (one turned, one highlighted), a hot zone, the compass, the overview and the rotate dial.
#include "EMapTestSupport.h"

#include "CCommon.h"
#include "Compass.h"
#include "Database/SqlEMapDatabase.h"
#include "Database/StoreCommon.h"
#include "EMapGraphicsScene.h"
#include "EMapItemRoles.h"
#include "GlobalDataCenter.h"
#include "Managers/CDevManager.h"
#include "MetaTypes.h"
#include "OverView.h"
#include "RotateWidget.h"
#include "Widgets/KitResources.h"
#include "gxMoveItem.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

// A floor plan of a few rooms, as an operator's map picture might look.
QPixmap floorPlan()
{
    // Needs the QApplication to exist, as a QPixmap is painted through the platform. Coordinates
    // are picture pixels and become scene coordinates unchanged, so camera places can be read off
    // this drawing.
    QPixmap plan(1600, 1000);
    plan.fill(QColor(0xF7, 0xF5, 0xEF));
    QPainter p(&plan);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x4A, 0x4F, 0x57), 8));
    p.drawRect(40, 40, 1520, 920);
    p.setPen(QPen(QColor(0x4A, 0x4F, 0x57), 5));
    p.drawLine(600, 40, 600, 560);
    // The wall stops at x 900 and goes on at 1100, which leaves a 200-pixel opening between lobby
    // and yard. The inner wall at x 1100 has a smaller one, from y 440 to 520.
    p.drawLine(40, 560, 900, 560);
    p.drawLine(1100, 560, 1560, 560);
    p.drawLine(1100, 40, 1100, 440);
    p.drawLine(1100, 520, 1100, 960);
    p.setPen(QColor(0x8A, 0x90, 0x98));
    QFont font = p.font();
    font.setPixelSize(34);
    p.setFont(font);
    // Each label rectangle spans its room from wall to wall (40 + 560 = 600 here), so centring the
    // text puts it in the middle of the room.
    p.drawText(QRect(40, 40, 560, 520), Qt::AlignCenter, QStringLiteral("Gate house"));
    p.drawText(QRect(600, 40, 500, 520), Qt::AlignCenter, QStringLiteral("Lobby"));
    p.drawText(QRect(1100, 40, 460, 520), Qt::AlignCenter, QStringLiteral("Offices"));
    p.drawText(QRect(40, 560, 1060, 400), Qt::AlignCenter, QStringLiteral("Yard"));
    p.drawText(QRect(1100, 560, 460, 400), Qt::AlignCenter, QStringLiteral("Store"));
    return plan;
}


} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    // Must outlive app.exec(), because its destructor removes the folder and the database in it.
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    GlobalDataCenter::setApplicationDirectory(folder.path());
    // Set before openDatabase(), so that the store is opened in the temporary folder.
    SqlEMapDatabase::setApplicationDirectory(folder.path());
    SqlEMapDatabase::instance()->openDatabase();
    CCommon::instance()->SetCurrentUser(QStringLiteral("operator"), QByteArray(), 0xFFFF);
    DeviceInfo gate = demoCamera(1, QStringLiteral("cam-gate"));
    DeviceInfo lobby = demoCamera(2, QStringLiteral("cam-lobby"));
    CDevManager::instance()->addDevice(gate, true);
    CDevManager::instance()->addDevice(lobby, true);

    MapDBInfo map;
    store::setFieldText(map.name, QStringLiteral("Ground floor"));
    // addMap() writes the new id into the record, so it has to come before setCurrentMap() and
    // before map.id goes to the picture, the cameras and the sub-map.
    SqlEMapDatabase::instance()->addMap(map);
    EMapGraphicsScene scene;
    scene.setCurrentMap(map);
    const QPixmap plan = floorPlan();
    QGraphicsPixmapItem *picture = scene.addPixmap(plan);
    picture->setData(emap::RoleId, map.id);
    picture->setData(emap::RoleKind, emap::kKindMap);
    // Items have z 0 by default, so -1 keeps the plan underneath them.
    picture->setZValue(-1);
    // Fixes the scene to the 1600 x 1000 of the plan; otherwise the scene would grow with its
    // items and the scroll range with it.
    scene.setSceneRect(plan.rect());

    // Places in plan pixels: (250, 380) lies in the gate house, (760, 260) in the lobby.
    const struct { int device; QPointF at; int angle; } placed[] = {
        {1, QPointF(250, 380), 45},
        {2, QPointF(760, 260), 0},
    };
    for (const auto &p : placed) {
        MapDevDBInfo record;
        ChannelInfo channel;
        CDevManager::instance()->getChannelName(p.device, 1, 1, &channel);
        store::setFieldText(record.name, channel.name);
        record.deviceId = p.device;
        record.channel = 1;
        record.mapId = map.id;
        record.x = p.at.x();
        record.y = p.at.y();
        record.angle = p.angle;
        scene.addCamera(record);
    }
    MapDBInfo yard;
    store::setFieldText(yard.name, QStringLiteral("Yard detail"));
    // The parent id makes this map a sub-map of the ground floor, which the scene shows as a hot
    // zone.
    yard.parentMap = map.id;
    SqlEMapDatabase::instance()->addMap(yard);
    scene.addHotZone(yard);
    scene.setEditMode(true);
    scene.highlightChannel(2, 1);

    QGraphicsView view(&scene);
    view.resize(1000, 680);
    view.move(40, 40);
    view.setWindowTitle(QStringLiteral("E-map scene"));
    view.show();
    // A graphics view centres a scene larger than itself; scrolling to 0 makes the zero offsets
    // given to the overview true.
    view.horizontalScrollBar()->setValue(0);
    view.verticalScrollBar()->setValue(0);
    auto *compass = new Compass(view.viewport());
    compass->move(8, 8);
    compass->show();
    auto *overview = new OverView(view.viewport());
    overview->setPicture(plan);
    overview->move(view.viewport()->width() - 110, view.viewport()->height() - 110);
    // The view is not scaled, so viewport pixels equal plan pixels: a viewport 800 wide would show
    // 800 / 1600 = 0.5. Without the casts the integer division would give 0.
    overview->setVisibleFractions(0, 0, double(view.viewport()->width()) / plan.width(),
                                  double(view.viewport()->height()) / plan.height());
    overview->show();

    auto *dial = new RotateWidget;
    dial->setValue(45);
    // The dial has no parent and so is a window placed in screen coordinates. Mapping the turned
    // camera's place works only after the view has been moved, shown and scrolled.
    dial->move(view.mapToGlobal(view.mapFromScene(QPointF(250, 380))) + QPoint(90, 50));
    dial->show();
    return app.exec();
}
