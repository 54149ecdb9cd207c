// Shows the e-map page for a look by eye under Xvfb, on the demo's map: "view" (default),
// "edit" (edit mode with the map dialog open) or "alarm" (a motion alarm of cam-gate).
#include "EMapTestSupport.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlEMapDatabase.h"
#include "Database/StoreCommon.h"
#include "EMapEditWidget.h"
#include "EMapGraphicsView.h"
#include "EMapMainWidget.h"
#include "GlobalDataCenter.h"
#include "Managers/CDevManager.h"
#include "MetaTypes.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

namespace {


// The map with its picture drawn from a resource into the picture folder.
int storeDrawnMap(const QString &name, int parent, const char *resource, double x, double y)
{
    // The file takes the map's name, so a second map of the same name would overwrite the first
    // one's picture.
    const QString path = SqlEMapDatabase::pictureFolder() + QLatin1Char('/') + name + ".png";
    QImage(QLatin1String(resource)).save(path);
    return storeMap(name, parent, path, x, y);
}

// Writes to the database only, on channel 1; the page shows the camera when it loads the map.
void storeCamera(const QString &name, int device, int mapId, double x, double y)
{
    MapDevDBInfo camera;
    store::setFieldText(camera.name, name);
    camera.deviceId = device;
    camera.channel = 1;
    camera.mapId = mapId;
    camera.x = x;
    camera.y = y;
    SqlEMapDatabase::instance()->addMapDevice(camera);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    // A word other than "edit" or "alarm" gives the plain view, as no branch below matches it.
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("view");
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    GlobalDataCenter::setApplicationDirectory(folder.path());
    SqlEMapDatabase::setApplicationDirectory(folder.path());
    // QImage::save() does not create folders, so this has to precede storeDrawnMap().
    QDir().mkpath(SqlEMapDatabase::pictureFolder());
    SqlEMapDatabase::instance()->openDatabase();
    CCommon::instance()->SetCurrentUser(QStringLiteral("operator"), QByteArray(), 0xFFFF);
    DeviceInfo gate = demoCamera(1, QStringLiteral("cam-gate"));
    DeviceInfo lobby = demoCamera(2, QStringLiteral("cam-lobby"));
    CDevManager::instance()->addDevice(gate, true);
    CDevManager::instance()->addDevice(lobby, true);
    // Parent 0 makes a main map. It is stored first because its id is the parent of the gate
    // house, which sits at (170, 780) on it.
    const int site = storeDrawnMap(QStringLiteral("Demo site"), 0, ":/emap/demo-floorplan", 0, 0);
    const int gateHouse = storeDrawnMap(QStringLiteral("Gate house"), site, ":/emap/demo-gatehouse",
        170, 780);
    storeCamera(QStringLiteral("cam-lobby"), 2, site, 900, 420);
    // This camera is on the sub-map, so its alarm has to open the gate house and not just
    // highlight something on the site map.
    storeCamera(QStringLiteral("cam-gate"), 1, gateHouse, 620, 330);

    // Built after the maps and cameras are stored, so that it finds them when it loads.
    EMapMainWidget page;
    page.resize(1200, 760);
    page.move(20, 20);
    page.show();
    if (mode == QLatin1String("edit")) {
        page.onClickedEditMap();
        // The delay lets the page load and lay itself out before currentMap() and the geometry are
        // read. With the page as context, the timer cannot fire after the page is gone.
        QTimer::singleShot(300, &page, [&page] {
            auto *dialog = new EMapEditWidget;
            dialog->setRecord(page.mapView()->currentMap());
            dialog->setNewMode(false);
            dialog->move(page.geometry().center() - QPoint(250, 150));
            dialog->show();
        });
    } else if (mode == QLatin1String("alarm")) {
        QTimer::singleShot(300, &page, [&page] {
            // Lives on the stack, so it is valid only for the length of the dispatch() call. The
            // device id is text here, although the registry uses the number 1.
            DEVICENOTICE notice;
            notice.type = 801;
            notice.deviceId = QStringLiteral("1");
            notice.channel = 1;
            page.mapView()->dispatch(&notice);
        });
    }
    return app.exec();
}
