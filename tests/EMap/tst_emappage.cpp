// The e-map page: its states, loading and navigation, zoom and pan, alarm highlight, the map
// dialog, the edit commands and where map pictures go.
#include "KitTest.h"

#include "EMapTestSupport.h"

#include "../App/FakeCoreEngine.h"
#include "../App/RegistryTestSupport.h"

#include "CCommon.h"
#include "Compass.h"
#include "DEVICENOTICE.h"
#include "Database/SqlEMapDatabase.h"
#include "Database/StoreCommon.h"
#include "EMapEditWidget.h"
#include "EMapGraphicsScene.h"
#include "EMapGraphicsView.h"
#include "EMapItemRoles.h"
#include "EMapMainWidget.h"
#include "Managers/CDevManager.h"
#include "Managers/MessageCenter.h"
#include "MetaTypes.h"
#include "OverView.h"
#include "Players/VideoDisplayWidget.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/PushButton.h"
#include "gxHotZoneItem.h"
#include "gxMoveItem.h"

#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSlider>
#include <QSplitter>
#include <QTextEdit>

#include <cmath>

namespace {

// Kept apart from the store's picture folder, so that a test can tell a source picture from the
// copy the map dialog makes. The folder is created by makePicture() and removed by init().
QString workFolder()
{
    return QDir::currentPath() + QStringLiteral("/pictures-in");
}

// A small picture of `size` in its own folder, made by the test.
QString makePicture(const QString &name, QSize size = QSize(400, 300),
                    const QString &folder = workFolder())
{
    // QImage::save() does not create missing folders. A file of the same name is overwritten, so
    // two pictures with one name need two folders.
    QDir().mkpath(folder);
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(120, 160, 200));
    const QString path = folder + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

// Writes to the database only. A view that already shows the map gets the camera when it calls
// loadMap() again.
void storeCamera(const QString &name, int device, int channel, int mapId, double x = 100,
                 double y = 100)
{
    MapDevDBInfo record = cameraRecord(name, device, channel, mapId, x, y);
    SqlEMapDatabase::instance()->addMapDevice(record);
}

QList<MapDBInfo> allMaps()
{
    // A filter left at its defaults matches all maps.
    MapDBInfo filter;
    MapDBInfo *rows = nullptr;
    int count = 0;
    SqlEMapDatabase::instance()->getMaps(filter, &rows, &count);
    QList<MapDBInfo> list;
    for (int i = 0; i < count; ++i)
        list << rows[i];
    // The query hands its buffer to the caller, who gives it back with the count. The rows have
    // been copied into the list by then, so the result stays valid.
    SqlEMapDatabase::freeQueryBuffer(rows, count);
    return list;
}

int cameraCount(int mapId)
{
    MapDevDBInfo *rows = nullptr;
    // The rows come with the count even when nobody reads them, and must be freed all the same.
    const int count = SqlEMapDatabase::instance()->getMapDevices(mapId, &rows);
    SqlEMapDatabase::freeQueryBuffer(rows, count);
    return count;
}

// Empties the store through its public calls, so the connection opened in initTestCase() stays in
// use. The cameras go first, then the maps.
void clearStore()
{
    MapDevDBInfo *rows = nullptr;
    // Map id -1 asks for the cameras of all maps, including those whose map has already been
    // deleted.
    const int count = SqlEMapDatabase::instance()->getMapDevices(-1, &rows);
    for (int i = 0; i < count; ++i) {
        MapDevDBInfo filter;
        filter.id = rows[i].id;
        filter.mapId = rows[i].mapId;
        SqlEMapDatabase::instance()->deleteMapDevice(filter);
    }
    SqlEMapDatabase::freeQueryBuffer(rows, count);
    // allMaps() returns a copy, so deleting while looping does not disturb the loop.
    for (const MapDBInfo &map : allMaps()) {
        MapDBInfo filter;
        filter.id = map.id;
        SqlEMapDatabase::instance()->deleteMap(filter);
    }
}

// Finds the camera by the name in its record; the cast passes over pictures and hot zones. Gives
// null when no camera has the name. The scene owns the item, so look it up again after a map has
// been loaded.
gxMoveItem *cameraOnScreen(EMapGraphicsView *view, const QString &name)
{
    for (QGraphicsItem *item : view->mapScene()->items()) {
        auto *camera = dynamic_cast<gxMoveItem *>(item);
        if (camera && QString::fromUtf8(camera->toRecord().name) == name)
            return camera;
    }
    return nullptr;
}

// Returns the first hot zone found, or null. That is enough here, as the tests using it have one
// hot zone on the map shown.
gxHotZoneItem *zoneOnScreen(EMapGraphicsView *view)
{
    for (QGraphicsItem *item : view->mapScene()->items()) {
        if (auto *zone = dynamic_cast<gxHotZoneItem *>(item))
            return zone;
    }
    return nullptr;
}

// The answers the next map dialogs give: name, picture, description; an empty name cancels.
struct DialogAnswer
{
    QString name;
    QString picture;
    QString describe;
};

} // namespace

// The tests run against one database, one device registry and one message centre, set up in
// initTestCase(). init() brings the store, the folders and the recorded answers back to a known
// state before each test and each data row. Message boxes and map dialogs never wait for a user:
// hooks answer them from the members below.
class EMapPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void pageStates();
    void loadingAndNavigation();
    void unknownMapAndBadPicture();
    void zoomAndPan();
    void zoomKeepsThePointUnderTheCursor();
    void alarms_data();
    void alarms();
    void alarmsWhilePopUpIsOff();
    void doubleClickPreviewsAndClearsTheHighlight();
    void dialog_data();
    void dialog();
    void describeIsCutOnACharacter();
    void changingAMap();
    void deletingMaps();
    void hotZonesAndCameras();
    void confirmations_data();
    void confirmations();
    void newMapWithoutPictureIsDeletedAgain();
    void pictures_data();
    void pictures();
    void parentLoopEnds();

private:
    void answerDialogs(const QList<DialogAnswer> &answers);
    void installDialogHook();

    // Texts of the message boxes shown since init(), in order.
    QStringList m_messages;
    // The answer to questions that offer Yes; other boxes are answered with Ok.
    int m_reply = NMessageBox::Yes;
    // Used up from the front, one for each map dialog.
    QList<DialogAnswer> m_answers;
};

void EMapPageTest::initTestCase()
{
    registerMetaTypes();
    // Installed before the devices are added below, so that they are served by the fake engine.
    facadetest::installFakeFactory();
    // Without a pause, removing the devices at the end does not slow the test down.
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
    NMessageBox::setTestHook([this](const QString &text, int mask, const QString &, int) {
        m_messages << text;
        // A box without a Yes button gets Ok, so m_reply affects only real questions and plain
        // messages are just recorded.
        return (mask & NMessageBox::Yes) ? m_reply : int(NMessageBox::Ok);
    });
    installDialogHook();
    // Must precede openDatabase(). It is the current directory, which is why parentLoopEnds() can
    // open the same file by its bare name.
    SqlEMapDatabase::setApplicationDirectory(QDir::currentPath());
    QVERIFY(SqlEMapDatabase::instance()->openDatabase());
    DeviceInfo gate = registrytest::device(1, QStringLiteral("cam-gate"), 1, 2, 0);
    CDevManager::instance()->addDevice(gate, true);
    DeviceInfo lobby = registrytest::device(2, QStringLiteral("cam-lobby"), 2, 1, 0);
    CDevManager::instance()->addDevice(lobby, true);
}

void EMapPageTest::init()
{
    clearStore();
    // Left-over pictures would change the file names given to new copies: pictures() expects
    // "floor-2.png", which holds only when the folder starts empty.
    QDir(SqlEMapDatabase::pictureFolder()).removeRecursively();
    QDir(workFolder()).removeRecursively();
    m_messages.clear();
    m_answers.clear();
    // confirmations() sets this to No, and the tests after it count on Yes.
    m_reply = NMessageBox::Yes;
    // alarmsWhilePopUpIsOff() switches this off in a shared object, so it is switched on again
    // here.
    MessageCenter::instance()->setPopupAll(true);
}

void EMapPageTest::cleanupTestCase()
{
    // Both hooks capture this test object and are static, so they are taken out before it is
    // destroyed.
    EMapEditWidget::setExecHook({});
    NMessageBox::setTestHook({});
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
}

// Replaces the dialog's modal run with a prepared answer: it fills in the fields and calls the
// same slot as the Save button, so the dialog's own checks still run. It is called again by
// newMapWithoutPictureIsDeletedAgain(), which puts its own hook in place for a while.
void EMapPageTest::installDialogHook()
{
    EMapEditWidget::setExecHook([this](EMapEditWidget *dialog) {
        // With no answer left, an unexpected dialog is cancelled and does not block the run. An
        // answer with an empty name cancels too, but is used up, so the answers after it stay in
        // step.
        if (m_answers.isEmpty() || m_answers.first().name.isEmpty()) {
            if (!m_answers.isEmpty())
                m_answers.removeFirst();
            dialog->onSlotClickedCancel();
            return;
        }
        const DialogAnswer answer = m_answers.takeFirst();
        dialog->nameEdit()->setText(answer.name);
        dialog->pictureEdit()->setText(answer.picture);
        dialog->describeEdit()->setPlainText(answer.describe);
        dialog->onSlotClickedSave();
    });
}

// Replaces answers still waiting instead of adding to them, so a test can call it before each
// command.
void EMapPageTest::answerDialogs(const QList<DialogAnswer> &answers)
{
    m_answers = answers;
}

// Walks one page through its states: without a map all eight buttons are hidden, in view mode the
// first two show, in edit mode all of them. Deleting the last map leads back to the start.
void EMapPageTest::pageStates()
{
    EMapMainWidget page;
    page.resize(1024, 670);
    page.show();
    EMapGraphicsView *view = page.mapView();
    const QList<QPushButton *> buttons = page.buttons();
    QCOMPARE(buttons.size(), 8);
    for (QPushButton *button : buttons)
        QVERIFY(!button->isVisible());
    QVERIFY(view->isMapNull());
    QVERIFY(view->addMapButton()->isVisible());
    QVERIFY(!view->compass()->isVisible());
    QVERIFY(!view->overview()->isVisible());
    QVERIFY(!view->zoomSlider()->isVisible());
    QVERIFY(!view->zoomInButton()->isVisible());

    // The click on the add button below opens a map dialog, which the hook answers with this
    // entry.
    answerDialogs({{QStringLiteral("Site"), makePicture(QStringLiteral("site.png")), {}}});
    QSignalSpy isNull(view, &EMapGraphicsView::signalMapIsNull);
    view->addMapButton()->click();
    QCOMPARE(isNull.count(), 1);
    // The argument says whether the map is null, so false announces that there is one now.
    QCOMPARE(isNull.first().first().toBool(), false);
    QVERIFY(!view->isMapNull());
    QVERIFY(!view->addMapButton()->isVisible());
    QVERIFY(view->compass()->isVisible());
    QVERIFY(buttons[0]->isVisible() && buttons[1]->isVisible());
    for (int i = 2; i < 8; ++i)
        QVERIFY(!buttons[i]->isVisible());

    buttons[1]->click();
    for (QPushButton *button : buttons)
        QVERIFY(button->isVisible());
    QVERIFY(view->mapScene()->editMode());
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // View mode clears the selection and tells the application.
    const int mapId = view->currentMap().id;
    storeCamera(QStringLiteral("cam-lobby"), 2, 1, mapId);
    // The camera was written to the database behind the view's back; loading again brings it into
    // the scene.
    view->loadMap(mapId, -1, true);
    cameraOnScreen(view, QStringLiteral("cam-lobby"))->setSelected(true);
    QSignalSpy changed(CCommon::instance(), &CCommon::signalEmapChanged);
    buttons[0]->click();
    QCOMPARE(changed.count(), 1);
    QVERIFY(view->mapScene()->selectedItems().isEmpty());
    QVERIFY(!view->mapScene()->editMode());
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    for (int i = 2; i < 8; ++i)
        QVERIFY(!buttons[i]->isVisible());

    // The divider stays where it is.
    page.resize(1400, 800);
    // The new size reaches the splitter's children through events, so they are processed before
    // the width is read.
    QCoreApplication::processEvents();
    // All the extra width goes to the map. With the handle disabled the user cannot change the 200
    // pixels either.
    QCOMPARE(page.deviceTree()->parentWidget()->width(), 200);
    QVERIFY(!page.splitter()->handle(1)->isEnabled());

    // Back to edit mode first, because the delete button is hidden in view mode.
    buttons[1]->click();
    buttons[4]->click(); // "Delete map", answered Yes
    QVERIFY(m_messages.contains(QStringLiteral("Delete this map,reallly?")));
    QVERIFY(view->isMapNull());
    for (QPushButton *button : buttons)
        QVERIFY(!button->isVisible());
    QVERIFY(view->addMapButton()->isVisible());
    QVERIFY(!view->compass()->isVisible());
}

void EMapPageTest::loadingAndNavigation()
{
    const int main = storeMap(QStringLiteral("Main"), 0, makePicture(QStringLiteral("main.png")));
    const int sub = storeMap(QStringLiteral("Sub"), main, makePicture(QStringLiteral("sub.png"),
                                                              QSize(300, 200)), 50, 60);
    storeCamera(QStringLiteral("cam-gate"), 1, 1, sub);
    EMapGraphicsView view;
    view.resize(800, 600);
    view.show();
    // The view opens the main map by itself; nobody called loadMap().
    QCOMPARE(view.currentMap().id, main);
    // The thumbnail shows the parent map, so a main map has none.
    QVERIFY(!view.thumbnail()->isVisible());
    QCOMPARE(view.mapScene()->sceneRect(), QRectF(0, 0, 400, 300));
    gxHotZoneItem *zone = zoneOnScreen(&view);
    QVERIFY(zone);

    // A double-click on the hot zone opens the sub-map and parks the old items.
    emit view.mapScene()->showSelectedMap(sub);
    QCOMPARE(view.currentMap().id, sub);
    // The old map's items have left the view but still exist, held by the scene. Code that keeps
    // an item pointer across a map change must not take it for part of the shown map.
    QVERIFY(view.mapScene()->parkedCount() > 0);
    QVERIFY(view.thumbnail()->isVisible());
    QCOMPARE(view.thumbnail()->size(), QSize(200, 150));
    QVERIFY(!view.thumbnail()->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(cameraOnScreen(&view, QStringLiteral("cam-gate")));

    // A click on the thumbnail goes up one level, from the sub-map to its parent.
    QTest::mouseClick(view.thumbnail(), Qt::LeftButton);
    QCOMPARE(view.currentMap().id, main);
    QVERIFY(!view.thumbnail()->isVisible());
}

void EMapPageTest::unknownMapAndBadPicture()
{
    const QString broken = workFolder() + QStringLiteral("/broken.png");
    makePicture(QStringLiteral("real.png"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Has a picture's file name but cannot be decoded, so loading fails on the content and not on
    // a missing file.
    file.write("no picture");
    file.close();
    const int main = storeMap(QStringLiteral("Main"), 0, workFolder() + QStringLiteral("/real.png"));
    const int bad = storeMap(QStringLiteral("Bad"), main, broken);
    storeCamera(QStringLiteral("cam-gate"), 1, 1, bad);
    EMapGraphicsView view;
    view.resize(800, 600);
    view.show();

    view.loadMap(bad, -1, true);
    QCOMPARE(view.currentMap().id, bad);
    // Same size as Main, which was shown before. Without a picture of its own the map still gets a
    // usable scene, and its camera is placed in it.
    QCOMPARE(view.mapScene()->sceneRect(), QRectF(0, 0, 400, 300));
    QVERIFY(!view.pictureItem());
    QVERIFY(cameraOnScreen(&view, QStringLiteral("cam-gate")));

    view.loadMap(9999, -1, true);
    QVERIFY(view.isMapNull());
    // After an unknown id the view counts as having no map and its scene is empty, yet
    // currentMap() still returns the last record. Ask isMapNull() before relying on that record.
    QCOMPARE(view.currentMap().id, bad);
    QVERIFY(view.mapScene()->items().isEmpty());
}

void EMapPageTest::zoomAndPan()
{
    storeMap(QStringLiteral("Main"), 0, makePicture(QStringLiteral("main.png"), QSize(800, 600)));
    EMapGraphicsView view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Read after the window is exposed, when the viewport has its size and the picture has been
    // fitted. Slider value 1 stands for this scale.
    const double fitted = view.transform().m11();
    // Each slider step multiplies the scale by 1.01, counted from 1, so 200 gives 1.01 to the
    // power of 199, about 7.24 times the fitted scale.
    view.zoomSlider()->setValue(200);
    QVERIFY(std::abs(view.transform().m11() / fitted - std::pow(1.01, 199)) < 1e-6);
    QVERIFY(std::abs(std::pow(1.01, 199) - 7.24) < 0.01);
    view.zoomSlider()->setValue(1);
    QCOMPARE(view.transform().m11(), fitted);

    view.zoomInButton()->click();
    // A button step is 20. The first click out returns to 1, and the second would give -19 but
    // stops at the minimum.
    QCOMPARE(view.zoomSlider()->value(), 21);
    view.zoomOutButton()->click();
    view.zoomOutButton()->click();
    QCOMPARE(view.zoomSlider()->value(), 1);
    // An angle delta of 120 is one notch of a usual wheel and moves the slider by 10: from 1 to
    // 11, back to 1, and the second notch down stays there.
    QWheelEvent up(QPointF(200, 150), view.mapToGlobal(QPoint(200, 150)), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &up);
    QCOMPARE(view.zoomSlider()->value(), 11);
    QWheelEvent down(QPointF(200, 150), view.mapToGlobal(QPoint(200, 150)), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &down);
    QApplication::sendEvent(view.viewport(), &down);
    QCOMPARE(view.zoomSlider()->value(), 1);
    view.zoomSlider()->setValue(195);
    view.zoomInButton()->click();
    // 195 + 20 is past the end, so the slider stops at its maximum of 200.
    QCOMPARE(view.zoomSlider()->value(), 200);

    // The compass scrolls by 10.
    const int h = view.horizontalScrollBar()->value();
    const int v = view.verticalScrollBar()->value();
    emit view.compass()->signalDirection(2);
    QCOMPARE(view.horizontalScrollBar()->value(), h + 10);
    emit view.compass()->signalDirection(1);
    QCOMPARE(view.horizontalScrollBar()->value(), h);
    emit view.compass()->signalDirection(4);
    QCOMPARE(view.verticalScrollBar()->value(), v + 10);

    // Overview fractions and the visible rectangle.
    emit view.overview()->signalPoint(0.5, 0.25);
    // The overview's fraction is multiplied by the bar's maximum and truncated, the counterpart of
    // the fractions that OverView computes from its dragged rectangle.
    QCOMPARE(view.horizontalScrollBar()->value(), int(view.horizontalScrollBar()->maximum() * 0.5));
    QCOMPARE(view.verticalScrollBar()->value(), int(view.verticalScrollBar()->maximum() * 0.25));
    view.updateOverviewRect();
    const QPointF p1 = view.mapToScene(0, 0);
    const QPointF p2 = view.mapToScene(view.viewport()->width(), view.viewport()->height());
    // The part of the 800 x 600 picture in the viewport, as fractions. Multiplied by the picture's
    // size in the overview they must give its rectangle; the 1.5 pixels allow for the rounding of
    // scroll positions and of the small picture.
    const QRectF expected(p1.x() / 800, p1.y() / 600, (p2.x() - p1.x()) / 800, (p2.y() - p1.y()) / 600);
    const QRect area = view.overview()->pictureRect();
    const QRectF got = view.overview()->visibleRect();
    QVERIFY(std::abs(got.width() - expected.width() * area.width()) < 1.5);
    QVERIFY(std::abs(got.x() - area.x() - expected.x() * area.width()) < 1.5);

    // Showing the view again refits.
    view.hide();
    view.show();
    // The zoom is not kept across hide and show: the slider goes back to 1 and the transform to
    // the fitted one.
    QCOMPARE(view.zoomSlider()->value(), 1);
    QCOMPARE(view.transform().m11(), fitted);
}

void EMapPageTest::zoomKeepsThePointUnderTheCursor()
{
    storeMap(QStringLiteral("Main"), 0, makePicture(QStringLiteral("main.png"), QSize(800, 600)));
    EMapGraphicsView view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.zoomSlider()->setValue(100);
    // Scrolled away from the middle, since with the map centred a zoom about the centre of the
    // scene would pass as well.
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 3);
    const QPoint cursor(view.viewport()->width() / 2, view.viewport()->height() / 2);
    QCursor::setPos(view.viewport()->mapToGlobal(cursor));
    // Read back from the system and not assumed, as the cursor may not land exactly on the pixel
    // asked for.
    const QPoint atCursor = view.viewport()->mapFromGlobal(QCursor::pos());
    const QPointF before = view.mapToScene(atCursor);
    view.zoomSlider()->setValue(120);
    // The cursor stands in the middle of the viewport, so the scene point that was under it should
    // now be at the viewport's centre. Up to 3 scene units are allowed, as scroll bars move in
    // whole pixels.
    const QPointF after = view.mapToScene(view.viewport()->rect().center());
    QVERIFY2(QLineF(before, after).length() < 3,
        qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(before.x()).arg(before.y())
                       .arg(after.x()).arg(after.y())));
}

// Types 801 and 804 open the map that holds the camera, 802 does not. The last row has a device
// text that cannot be turned into a number and so names no device.
void EMapPageTest::alarms_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("opens");
    QTest::newRow("intelligent alarm on a deep sub-map") << 804 << "1" << 1 << true;
    QTest::newRow("device alarm on a deep sub-map") << 801 << "1" << 1 << true;
    // Device 1 has its camera record for channel 1 only, so channel 2 finds no map.
    QTest::newRow("channel on no map") << 801 << "1" << 2 << false;
    QTest::newRow("other notice") << 802 << "1" << 1 << false;
    QTest::newRow("device text no number") << 801 << "cam" << 1 << false;
}

void EMapPageTest::alarms()
{
    QFETCH(int, type);
    QFETCH(QString, device);
    QFETCH(int, channel);
    QFETCH(bool, opens);
    // Three levels, with the camera on the lowest, so the alarm has to find the map through the
    // camera record and not among the children of the map shown.
    const int main = storeMap(QStringLiteral("Main"), 0, makePicture(QStringLiteral("main.png")));
    const int sub = storeMap(QStringLiteral("Sub"), main, makePicture(QStringLiteral("sub.png")));
    const int deep = storeMap(QStringLiteral("Deep"), sub, makePicture(QStringLiteral("deep.png")));
    storeCamera(QStringLiteral("cam-gate"), 1, 1, deep, 200, 150);
    EMapGraphicsView view;
    view.resize(400, 300);
    view.show();

    DEVICENOTICE notice;
    notice.type = type;
    notice.deviceId = device;
    notice.channel = channel;
    view.dispatch(&notice);
    // A notice that does not apply leaves both the map and the zoom as they were.
    if (!opens) {
        QCOMPARE(view.currentMap().id, main);
        QCOMPARE(view.zoomSlider()->value(), 1);
        return;
    }
    QCOMPARE(view.currentMap().id, deep);
    QVERIFY(view.thumbnail()->isVisible());
    // An alarm zooms in to a fixed slider value: 1.01 to the power of 133, about 3.8 times the
    // fitted scale.
    QCOMPARE(view.zoomSlider()->value(), 134);
    gxMoveItem *camera = cameraOnScreen(&view, QStringLiteral("cam-gate"));
    QVERIFY(camera && camera->highLightFlag());
    QVERIFY(camera->isSelected());
    const QPointF centre = view.mapToScene(view.viewport()->rect().center());
    // Near enough to the middle: the camera item has its own extent around (200, 150), and
    // scrolling is in whole pixels.
    QVERIFY(QLineF(centre, camera->sceneBoundingRect().center()).length() < 30);

    // A second notice highlights in place.
    camera->setHighLightFlag(false);
    notice.type = 801;
    view.dispatch(&notice);
    // The same pointer shows that the map was not loaded again; a reload would have built new
    // items and lost the selection and the user's scroll position.
    QCOMPARE(cameraOnScreen(&view, QStringLiteral("cam-gate")), camera);
    QVERIFY(camera->highLightFlag());
}

void EMapPageTest::alarmsWhilePopUpIsOff()
{
    const int main = storeMap(QStringLiteral("Main"), 0, makePicture(QStringLiteral("main.png")));
    const int sub = storeMap(QStringLiteral("Sub"), main, makePicture(QStringLiteral("sub.png")));
    storeCamera(QStringLiteral("cam-gate"), 1, 1, sub);
    // Created while pop-ups are still on; the switch is read when a notice arrives, not when the
    // view is built.
    EMapGraphicsView view;
    MessageCenter::instance()->setPopupAll(false);
    auto *notice = new DEVICENOTICE;
    notice->type = 801;
    notice->deviceId = QStringLiteral("1");
    notice->channel = 1;
    // Sent through the message centre and not to view.dispatch() as in alarms(), since the pop-up
    // switch belongs to the centre.
    MessageCenter::instance()->dispatch(notice);
    // The notice is given up with Release() and not with delete, as other holders may still have a
    // share in it.
    notice->Release();
    QCOMPARE(view.currentMap().id, main);
}

void EMapPageTest::doubleClickPreviewsAndClearsTheHighlight()
{
    const int main = storeMap(QStringLiteral("Main"), 0, makePicture(QStringLiteral("main.png")));
    storeCamera(QStringLiteral("cam-gate"), 1, 1, main, 200, 150);
    EMapGraphicsView view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setHighLightDevice(1, 1);
    gxMoveItem *camera = cameraOnScreen(&view, QStringLiteral("cam-gate"));
    QVERIFY(camera->highLightFlag());
    // The click goes to the viewport, so the camera's centre is converted from scene to viewport
    // coordinates, which needs the window exposed and the map fitted.
    const QPoint at = view.mapFromScene(camera->sceneBoundingRect().center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // One double-click does two things: it takes the alarm highlight off and opens the player on
    // its live page.
    QVERIFY(!camera->highLightFlag());
    QVERIFY(view.playerDialog()->isVisible());
    QCOMPARE(view.playerDialog()->currentPage(), int(VideoDisplayWidget::kLivePage));
    // The player is a window of its own; hiding it keeps it from covering the windows of later
    // tests.
    view.playerDialog()->hide();
}

void EMapPageTest::dialog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("message");
    // Words starting with @ stand for files that dialog() creates. They cannot be made here,
    // because this function runs before init(), which removes the folders.
    const QString picture = QStringLiteral("@picture");
    QTest::newRow("both empty") << QString() << QString() << "Map can't be null!";
    QTest::newRow("name only") << "A" << QString() << "Url can't be null!";
    QTest::newRow("picture only") << QString() << picture << "Map name can't be null!";
    // The name may take 63 bytes; with 64 it is refused and not cut.
    QTest::newRow("64 bytes") << QString(64, QLatin1Char('n')) << picture << "name is too long!";
    QTest::newRow("63 bytes") << QString(63, QLatin1Char('n')) << picture << QString();
    // The limit counts UTF-8 bytes, not characters. The accented letter takes 2 bytes: 61 + 2 = 63
    // still fits, while 62 + 2 = 64 in the next row does not, although that is only 63 characters.
    QTest::newRow("multi-byte at the limit")
        << QString(61, QLatin1Char('n')) + QChar(0x00E9) << picture << QString();
    QTest::newRow("multi-byte over the limit")
        << QString(62, QLatin1Char('n')) + QChar(0x00E9) << picture << "name is too long!";
    QTest::newRow("no picture") << "A" << "@text" << "Pictures are not supported,please choose another!";
    QTest::newRow("existing hot zone") << "Zone" << picture << "Hot zone already exists!";
    QTest::newRow("unwritable folder") << "A" << "@unwritable" << "img save fail!";
}

void EMapPageTest::dialog()
{
    QFETCH(QString, name);
    QFETCH(QString, picture);
    QFETCH(QString, message);
    const int main = storeMap(QStringLiteral("Main"), 0, makePicture(QStringLiteral("main.png")));
    // Gives the "existing hot zone" row a name to collide with.
    storeMap(QStringLiteral("Zone"), main, makePicture(QStringLiteral("zone.png")));
    QString path = picture;
    if (picture == QLatin1String("@picture")) {
        path = makePicture(QStringLiteral("new.png"));
    } else if (picture == QLatin1String("@text")) {
        path = workFolder() + QStringLiteral("/notes.jpg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("just text");
    } else if (picture == QLatin1String("@unwritable")) {
        path = makePicture(QStringLiteral("new.png"));
        // A plain file where the folder belongs: nothing can be written below it.
        QFile blocker(SqlEMapDatabase::pictureFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    EMapEditWidget dialog;
    dialog.nameEdit()->setText(name);
    dialog.pictureEdit()->setText(path);
    dialog.onSlotClickedSave();
    // The blocking file is removed before the checks, since a failed check returns at once. init()
    // would not remove it: it clears a folder, not a plain file of that name.
    if (QFileInfo(SqlEMapDatabase::pictureFolder()).isFile())
        QFile::remove(SqlEMapDatabase::pictureFolder());
    if (message.isEmpty()) {
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char(','))));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromUtf8(dialog.record().name), name);
        // The record points to the copy in the picture folder and not to the file the user chose,
        // so the source may be moved or deleted later.
        QCOMPARE(QString::fromUtf8(dialog.record().picture),
            SqlEMapDatabase::pictureFolder() + QStringLiteral("/new.png"));
        QVERIFY(QFile::exists(SqlEMapDatabase::pictureFolder() + QStringLiteral("/new.png")));
    } else {
        // Exactly one message: the first failed check ends the save, and the dialog is not
        // accepted.
        QCOMPARE(m_messages, QStringList{message});
        QVERIFY(dialog.result() != QDialog::Accepted);
    }
}

void EMapPageTest::describeIsCutOnACharacter()
{
    EMapEditWidget dialog;
    dialog.nameEdit()->setText(QStringLiteral("A"));
    dialog.pictureEdit()->setText(makePicture(QStringLiteral("a.png")));
    // 254 + 2 = 256 bytes are too many, and a cut after 255 would leave half of the last letter,
    // so the whole letter goes. Unlike a long name, a long description is shortened without a
    // message.
    dialog.describeEdit()->setPlainText(QString(254, QLatin1Char('d')) + QChar(0x00E9));
    dialog.onSlotClickedSave();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(QString::fromUtf8(dialog.record().mark), QString(254, QLatin1Char('d')));
    MapDBInfo out;
    // copyFields() fills another record from the dialog and has to apply the same cut.
    dialog.copyFields(out);
    QCOMPARE(QByteArray(out.mark).size(), 254);
}

void EMapPageTest::changingAMap()
{
    EMapGraphicsView view;
    answerDialogs({{QStringLiteral("Main"), makePicture(QStringLiteral("main.png")), {}}});
    view.onSlotAddMainMap();
    const int main = view.currentMap().id;
    const QString sub1 = makePicture(QStringLiteral("sub.png"));
    answerDialogs({{QStringLiteral("Sub"), sub1, {}}});
    view.onSlotAddHotzone();
    // Relies on the store listing maps in the order they were added, so the new hot zone is the
    // last one.
    const MapDBInfo subRecord = allMaps().last();
    QCOMPARE(subRecord.parentMap, main);
    // A new hot zone starts at (300, 200) on its parent; the end of this test checks that changing
    // the map keeps that place.
    QCOMPARE(subRecord.x, 300.0);
    view.loadMap(subRecord.id, -1, true);
    const QString stored = QString::fromUtf8(view.currentMap().picture);
    QVERIFY(QFile::exists(stored));

    // A new name keeps the picture.
    answerDialogs({{QStringLiteral("Sub renamed"), stored, {}}});
    view.onSlotModMap();
    QCOMPARE(QString::fromUtf8(view.currentMap().name), QStringLiteral("Sub renamed"));
    QCOMPARE(QString::fromUtf8(view.currentMap().picture), stored);
    QVERIFY(QFile::exists(stored));
    QVERIFY(view.pictureItem());

    // A new picture removes the old one; the position on the parent stays.
    answerDialogs({{QStringLiteral("Sub renamed"), makePicture(QStringLiteral("other.png"), QSize(500, 250)), {}}});
    view.onSlotModMap();
    // The replaced picture was the store's own copy and no other map uses it, so it is deleted and
    // does not pile up in the folder.
    QVERIFY(!QFile::exists(stored));
    QCOMPARE(view.mapScene()->sceneRect(), QRectF(0, 0, 500, 250));
    // Read from the store and not from the view, to show that the change was saved together with
    // the unchanged position.
    for (const MapDBInfo &map : allMaps()) {
        if (map.id == subRecord.id) {
            QCOMPARE(map.x, 300.0);
            QCOMPARE(map.y, 200.0);
            QVERIFY(QString::fromUtf8(map.picture).endsWith(QLatin1String("/other.png")));
        }
    }
}

// Builds a tree of three levels with a camera on each, and a second main map beside it. Deleting
// the first must take the sub-maps and all their cameras along, not just the top row.
void EMapPageTest::deletingMaps()
{
    const int first = storeMap(QStringLiteral("First"), 0, makePicture(QStringLiteral("1.png")));
    const int sub = storeMap(QStringLiteral("Sub"), first, makePicture(QStringLiteral("2.png")));
    const int deep = storeMap(QStringLiteral("Deep"), sub, makePicture(QStringLiteral("3.png")));
    storeCamera(QStringLiteral("a"), 1, 1, first);
    storeCamera(QStringLiteral("b"), 1, 2, sub);
    storeCamera(QStringLiteral("c"), 2, 1, deep);
    const int second = storeMap(QStringLiteral("Second"), 0, makePicture(QStringLiteral("4.png")));
    EMapGraphicsView view;
    QCOMPARE(view.currentMap().id, first);
    view.onSlotDelMap();
    // With its map gone the view opens the next main map instead of showing an empty page.
    QCOMPARE(view.currentMap().id, second);
    QCOMPARE(allMaps().size(), 1);
    QCOMPARE(cameraCount(first) + cameraCount(sub) + cameraCount(deep), 0);
}

void EMapPageTest::hotZonesAndCameras()
{
    const int main = storeMap(QStringLiteral("Main"), 0, makePicture(QStringLiteral("main.png")));
    const int sub = storeMap(QStringLiteral("Sub"), main, makePicture(QStringLiteral("sub.png")), 50, 50);
    storeCamera(QStringLiteral("inside"), 1, 1, sub);
    storeCamera(QStringLiteral("cam-lobby"), 2, 1, main);
    EMapGraphicsView view;
    view.setSceneEditMode(true);

    // Nothing is selected yet, so each of the three commands shows its message and changes
    // nothing. The list compared below also fixes their order.
    view.onSlotModHotzone();
    view.onSlotDelHotzone();
    view.onSlotDelDevice();
    QCOMPARE(m_messages, (QStringList{QStringLiteral("Please select a Hotzone!"),
        QStringLiteral("Please select a Hotzone!"), QStringLiteral("Please select a Device!")}));

    m_messages.clear();
    zoneOnScreen(&view)->setSelected(true);
    // The zone's own picture path is given back, so only the name changes.
    answerDialogs({{QStringLiteral("Sub 2"), QString::fromUtf8(zoneOnScreen(&view)->toRecord().picture), {}}});
    view.onSlotModHotzone();
    // The zone is looked up again after each command, since a pointer from before may no longer be
    // the item shown.
    QCOMPARE(QString::fromUtf8(zoneOnScreen(&view)->toRecord().name), QStringLiteral("Sub 2"));

    zoneOnScreen(&view)->setSelected(true);
    view.onSlotDelHotzone();
    QVERIFY(!zoneOnScreen(&view));
    QCOMPARE(allMaps().size(), 1);
    // Deleting a hot zone removes the sub-map's row, but the camera record on that sub-map stays.
    // This differs from onSlotDelMap(), which clears the cameras of the whole tree.
    QCOMPARE(cameraCount(sub), 1);

    cameraOnScreen(&view, QStringLiteral("cam-lobby"))->setSelected(true);
    view.onSlotDelDevice();
    QVERIFY(!cameraOnScreen(&view, QStringLiteral("cam-lobby")));
    QCOMPARE(cameraCount(main), 0);
}

void EMapPageTest::confirmations_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("reply");
    // Three commands with two answers each make six rows, named like "map yes".
    for (const char *command : {"map", "hotzone", "device"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 yes").arg(QLatin1String(command))))
            << command << int(NMessageBox::Yes);
        QTest::newRow(qPrintable(QStringLiteral("%1 no").arg(QLatin1String(command))))
            << command << int(NMessageBox::No);
    }
}

void EMapPageTest::confirmations()
{
    QFETCH(QString, command);
    QFETCH(int, reply);
    const int main = storeMap(QStringLiteral("Main"), 0, makePicture(QStringLiteral("main.png")));
    storeMap(QStringLiteral("Sub"), main, makePicture(QStringLiteral("sub.png")), 50, 50);
    storeCamera(QStringLiteral("cam-lobby"), 2, 1, main);
    EMapGraphicsView view;
    view.setSceneEditMode(true);
    // The message box hook returns this value for the question the command asks.
    m_reply = reply;
    int before = 0;
    int after = 0;
    if (command == QLatin1String("map")) {
        before = allMaps().size();
        view.onSlotDelMap();
        after = allMaps().size();
        // value(0) gives an empty text when no box was shown, so a missing question fails the
        // comparison and does not read past the list's end.
        QCOMPARE(m_messages.value(0), QStringLiteral("Delete this map,reallly?"));
    } else if (command == QLatin1String("hotzone")) {
        zoneOnScreen(&view)->setSelected(true);
        before = allMaps().size();
        view.onSlotDelHotzone();
        after = allMaps().size();
        QCOMPARE(m_messages.value(0), QStringLiteral("Delete hotzone,really?"));
    } else {
        cameraOnScreen(&view, QStringLiteral("cam-lobby"))->setSelected(true);
        before = cameraCount(main);
        view.onSlotDelDevice();
        after = cameraCount(main);
        QCOMPARE(m_messages.value(0), QStringLiteral("Delete Device,really?"));
    }
    // Only Yes may lower the count; with No the selected item and its row have to stay.
    if (reply == NMessageBox::Yes)
        QVERIFY(after < before);
    else
        QCOMPARE(after, before);
}

void EMapPageTest::newMapWithoutPictureIsDeletedAgain()
{
    EMapGraphicsView view;
    const QString picture = makePicture(QStringLiteral("gone.png"));
    // The picture is accepted by the dialog, then made unreadable before the view shows it.
    EMapEditWidget::setExecHook([&](EMapEditWidget *dialog) {
        dialog->nameEdit()->setText(QStringLiteral("Gone"));
        dialog->pictureEdit()->setText(picture);
        dialog->onSlotClickedSave();
        // The record names the dialog's copy, so this breaks the stored file and leaves the source
        // picture readable.
        QFile file(QString::fromUtf8(dialog->record().picture));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("broken");
    });
    view.onSlotAddMainMap();
    // Put back before the checks, because a failed QVERIFY leaves the function at once and the
    // next test would meet the wrong hook.
    installDialogHook();
    QVERIFY(m_messages.contains(QStringLiteral("Image load fail!")));
    // A main map whose picture cannot be shown is rolled back completely: its row and its copied
    // file are gone, and the view has no map again.
    QVERIFY(allMaps().isEmpty());
    QVERIFY(view.isMapNull());
    QVERIFY(!QFile::exists(SqlEMapDatabase::pictureFolder() + QStringLiteral("/gone.png")));
}

void EMapPageTest::pictures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("chosen from the picture folder") << "in place";
    QTest::newRow("same name from two folders") << "two folders";
    QTest::newRow("shared file on delete") << "shared";
    // This row and the next share the last branch of pictures(), where only the stored path
    // differs.
    QTest::newRow("url outside the folder") << "outside";
    QTest::newRow("url through a symbolic link") << "link";
}

void EMapPageTest::pictures()
{
    QFETCH(QString, kind);
    const QString folder = SqlEMapDatabase::pictureFolder();
    EMapGraphicsView view;
    if (kind == QLatin1String("in place")) {
        const QString inFolder = makePicture(QStringLiteral("floor.png"), QSize(400, 300), folder);
        answerDialogs({{QStringLiteral("A"), inFolder, {}}});
        view.onSlotAddMainMap();
        // A picture chosen from the picture folder itself is used where it is. Copying it would
        // leave a second file, or overwrite the source with itself.
        QCOMPARE(QString::fromUtf8(view.currentMap().picture), inFolder);
        QVERIFY(QFile::exists(inFolder));
        QVERIFY(view.pictureItem());
    } else if (kind == QLatin1String("two folders")) {
        // Both sources are called floor.png. The first answer serves the main map and the second
        // the hot zone, which must not overwrite the first copy.
        answerDialogs({{QStringLiteral("A"), makePicture(QStringLiteral("floor.png")), {}},
            {QStringLiteral("B"), makePicture(QStringLiteral("floor.png"), QSize(200, 100),
                                      workFolder() + QStringLiteral("/second")), {}}});
        view.onSlotAddMainMap();
        view.onSlotAddHotzone();
        const QList<MapDBInfo> maps = allMaps();
        QCOMPARE(maps.size(), 2);
        QVERIFY(QString::fromUtf8(maps[0].picture) != QString::fromUtf8(maps[1].picture));
        QCOMPARE(QImage(QString::fromUtf8(maps[0].picture)).size(), QSize(400, 300));
        QCOMPARE(QImage(QString::fromUtf8(maps[1].picture)).size(), QSize(200, 100));
        // A name already taken gets a number before the suffix, starting with 2.
        QCOMPARE(QString::fromUtf8(maps[1].picture), folder + QStringLiteral("/floor-2.png"));
    } else if (kind == QLatin1String("shared")) {
        const QString shared = makePicture(QStringLiteral("shared.png"), QSize(400, 300), folder);
        const int a = storeMap(QStringLiteral("A"), 0, shared);
        storeMap(QStringLiteral("B"), 0, shared);
        MapDBInfo filter;
        filter.id = a;
        SqlEMapDatabase::instance()->deleteMap(filter);
        // Map B still refers to the file, so deleting A must leave it. A map's picture may go only
        // with the last map that uses it.
        QVERIFY(QFile::exists(shared));
    } else {
        const QString outside = makePicture(QStringLiteral("outside.png"));
        QString url = outside;
        if (kind == QLatin1String("link")) {
            QDir().mkpath(folder);
            // The path lies inside the picture folder, but the file it leads to does not.
            // Comparing path texts alone would not notice that.
            url = folder + QStringLiteral("/link.png");
            QVERIFY(QFile::link(outside, url));
        }
        // Stored directly, because the map dialog would copy the picture into the folder and the
        // outside path would never reach the store.
        storeMap(QStringLiteral("A"), 0, url);
        // The view was built while the store was still empty, so it has to look for its main map
        // again before it can delete it.
        view.onSlotResetMap();
        view.onSlotDelMap();
        // Deleting a map must not delete a user's file outside the picture folder, whether it is
        // named directly or through a link.
        QVERIFY(QFile::exists(outside));
    }
}

void EMapPageTest::parentLoopEnds()
{
    const int a = storeMap(QStringLiteral("A"), 0, makePicture(QStringLiteral("a.png")));
    const int b = storeMap(QStringLiteral("B"), a, makePicture(QStringLiteral("b.png")));
    const int c = storeMap(QStringLiteral("C"), b, makePicture(QStringLiteral("c.png")));
    storeMap(QStringLiteral("Other"), 0, makePicture(QStringLiteral("o.png")));
    {
        // A damaged store: the main map hangs below its own grandchild.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("loop"));
        // A relative name, which finds the test's database because initTestCase() uses the current
        // directory as application directory. The connection has its own name, so the one the
        // store uses is not replaced.
        db.setDatabaseName(QString::fromLatin1(SqlEMapDatabase::kFileName));
        QVERIFY(db.open());
        QSqlQuery query(db);
        // The parents now form a ring: A hangs below C, C below B and B below A. Following
        // children without noting the visited maps would never end.
        QVERIFY(query.exec(QStringLiteral("update table_emap set parent=%1 where id=%2").arg(c).arg(a)));
    }
    // Called after the block, when the query and the connection object are gone; Qt warns about
    // removing a connection that is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("loop"));
    EMapGraphicsView view;
    // Called with the id directly, since A now has a parent and no longer counts as a main map.
    // All three maps of the ring go, and "Other" is the one left.
    view.deleteMapTree(a);
    QCOMPARE(allMaps().size(), 1);
}

KIT_TEST_MAIN(EMapPageTest)
#include "tst_emappage.moc"
