#pragma once

// Shared by the virtual-screen tests: the fake engine behind the real facade, a registry of
// cameras and decoders, the wall store with screen "5", a page that records what the screens
// ask of it, drag data, and the decoder's replies to what a screen posted.

#include "FakeCoreEngine.h"
#include "RegistryTestSupport.h"
#include "TvWallTestSupport.h"

#include "FreeOpenWidget.h"
#include "TvwallSingleWnd.h"
#include "TvwallWndManager.h"
#include "VirtualScreen.h"
#include "WallScreenHost.h"
#include "WallSources.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "Managers/CDevManager.h"
#include "Managers/NvdDataManager.h"
#include "Managers/TvWallManage.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "VideoWallBlocks/WallRequesters.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QStringList>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace wallscreentest {

constexpr int kMaster = 12;       // the wall's master decoder, "VDU4470"
constexpr int kSceneDecoder = 13; // a node of that wall, "VDU4470"
constexpr int kSplitDecoder = 7;  // "KV_VDU_5810"
constexpr int kWall = 3;
const QString kScreen = QStringLiteral("5");
constexpr int kCameraTq = 21;     // vendor kind 1
constexpr int kCameraDahua = 22;  // vendor kind 2
constexpr int kCameraOnvif = 23;  // vendor kind 6
constexpr int kCameraHik = 24;    // vendor kind 3
constexpr int kUnknownCamera = 99;
// The screen's rectangle on the wall, in wall units.
const QRect kWallRect(QPoint(0, 0), QPoint(8191, 8191));
const QSize kScreenSize(400, 300);

inline facadetest::FakeCoreEngine *engine()
{
    return facadetest::currentFake();
}

// The page: what the screens ask of it.
class FakeWallPage : public QWidget, public WallScreenHost
{
public:
    void markPolling(bool on, bool notify) override
    {
        polling << QStringLiteral("%1 %2").arg(on).arg(notify);
    }
    void onSlotRecyncSceneFunc() override { ++resyncs; }

    QStringList polling;
    int resyncs = 0;
};

inline QStringList &messages()
{
    static QStringList shown;
    return shown;
}

// Each box as "text" or "text|timeout".
inline void hookMessageBox()
{
    NMessageBox::setTestHook([](const QString &text, int, const QString &, int timeoutMs) {
        messages().append(timeoutMs > 0 ? QStringLiteral("%1|%2").arg(text).arg(timeoutMs)
                                        : text);
        return int(NMessageBox::Ok);
    });
}

inline DeviceInfo camera(int id, int vendor)
{
    DeviceInfo d = registrytest::device(id, QStringLiteral("cam%1").arg(id), 0, 4, 0);
    d.manufactory = vendor;
    return d;
}

inline DeviceInfo decoder(int id, const QString &model)
{
    DeviceInfo d = registrytest::device(id, QStringLiteral("dec%1").arg(id), 0, 0, 0);
    d.devclass = 2;
    d.devstyle = model;
    return d;
}

inline void addDevice(DeviceInfo device)
{
    CDevManager::instance()->addDevice(device, true);
}

// The registry, the wall store and the master's matrix of the fixture.
inline void installSite()
{
    addDevice(decoder(kMaster, QStringLiteral("VDU4470")));
    addDevice(decoder(kSceneDecoder, QStringLiteral("VDU4470")));
    addDevice(decoder(kSplitDecoder, QStringLiteral("KV_VDU_5810")));
    addDevice(camera(kCameraTq, 1));
    addDevice(camera(kCameraDahua, 2));
    addDevice(camera(kCameraOnvif, 6));
    addDevice(camera(kCameraHik, 3));
    walltest::freshStore();
    {
        storetest::RawFile raw(walltest::file());
        walltest::addWall(raw, kWall, QStringLiteral("Hall"), kMaster);
        raw.exec(QStringLiteral("insert into virtualScreen values (1, 'hall', ?, ?, 0, 0, "
                                "8100, 6000, '#000', '')"),
                 {kScreen, kWall});
    }
    TvWallManage::instance()->reloadCaches();
    {
        // Start-up makes the plan-view tables.
        PlanViewDatabase store;
        store.openDatabase();
        store.createTables();
    }
    auto *matrix = reinterpret_cast<NvdVirtualMatrix *>(new char[sizeof(NvdVirtualMatrix)]());
    matrix->screenCount = 2;
    std::strcpy(matrix->screens[0].screenID, "4");
    std::strcpy(matrix->screens[1].screenID, "5");
    Korv_Proto_t r = registrytest::reply(LOT_Decode_GetVirtualMatrix, QString::number(kMaster), 0);
    r.rects = matrix;
    r.value = reinterpret_cast<intptr_t>(NvdDataManager::instance());
    registrytest::deliver(r);
}

// A group of that many channels of the tq camera.
inline int addGroup(int id, int channels)
{
    GroupInfo group;
    group.groupId = id;
    group.name = QStringLiteral("group %1").arg(id);
    for (int c = 1; c <= channels; ++c) {
        ChannelInfo channel;
        channel.myGroup = id;
        channel.myDevice = kCameraTq;
        channel.waynum = c;
        group.channels[kCameraTq].append(channel);
    }
    CDevManager::instance()->addGroup(group);
    return id;
}

inline std::unique_ptr<QMimeData> channelDrag(int group, int device, int channel, int kind)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("Drag-text"), QStringLiteral("%1%2%3%4")
                                                   .arg(group, 6, 10, QLatin1Char('0'))
                                                   .arg(device, 6, 10, QLatin1Char('0'))
                                                   .arg(channel, 6, 10, QLatin1Char('0'))
                                                   .arg(kind)
                                                   .toLatin1());
    return data;
}

inline std::unique_ptr<QMimeData> planViewDrag(const QString &text)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("PlanView-text"), text.toLatin1());
    data->setText(text);
    return data;
}

// A screen of the page, shown at the fixture's size.
inline VirtualScreen *newScreen(FakeWallPage &page)
{
    auto *screen = new VirtualScreen(&page);
    screen->resize(kScreenSize);
    page.resize(kScreenSize);
    page.show();
    screen->show();
    return screen;
}

// Binds a screen to the scene decoder's output on screen "5" and shows a scene of that many
// grid windows (the page's part).
inline void bindSceneScreen(VirtualScreen *screen, int windows)
{
    screen->setMasterDecoder(kMaster);
    screen->setVirtualScreen(kWall, kScreen, kWallRect);
    DecodingInfo decoding = walltest::decoding(kSceneDecoder, QStringLiteral("OUT-1"), 1, kWall);
    screen->setDecodingInfo(decoding);
    auto scene = std::make_unique<DecoderScene>();
    scene->windowCount = windows;
    for (int i = 0; i < windows; ++i)
        scene->windows[i].index = i;
    screen->loadScene(scene.get());
    QApplication::processEvents();
}

// Binds a screen to the split-mode decoder and answers its state query with that split.
inline void bindSplitScreen(VirtualScreen *screen, int deviceId = kSplitDecoder)
{
    DecodingInfo decoding = walltest::decoding(deviceId, QStringLiteral("OUT-1"), 2, kWall);
    screen->setDecodingInfo(decoding);
}

inline std::vector<Korv_Proto_t> postedOf(int id)
{
    std::vector<Korv_Proto_t> out;
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (r.id == id)
            out.push_back(r);
    }
    return out;
}

// "id/sub-command" of every post, in order.
inline QString postedLine()
{
    QStringList parts;
    for (const Korv_Proto_t &r : engine()->posted())
        parts << QStringLiteral("%1/%2").arg(r.id).arg(r.result);
    return parts.join(QLatin1Char(' '));
}

// Frees the blocks of the posts no reply will bring back, and forgets the posts.
inline void dropPosted()
{
    for (const Korv_Proto_t &r : engine()->takePosted()) {
        if (r.rects && r.id >= LOT_Decode_SetDECMode && r.id <= LOT_Decode_ControlDecodePlanPlay)
            releaseNoticeData(r.rects);
    }
}

// The decoder's answer to a posted record: the sub-command comes back beside the result.
inline Korv_Proto_t answer(const Korv_Proto_t &posted, bool ok)
{
    Korv_Proto_t r = posted;
    r.count = posted.result;
    r.result = ok ? 0 : int(0x81000001);
    return r;
}

inline void deliver(const Korv_Proto_t &r, std::function<void()> after = {})
{
    engine()->deliver(r, std::move(after));
    engine()->waitIdle();
    CCommon::instance()->drainRawMessage();
}

// The reply of a split-mode decoder to a state query of its split or of one window.
inline void deliverSplitState(int deviceId, int code)
{
    Korv_Proto_t r = registrytest::reply(LOT_Decode_GetDECState, QString::number(deviceId), 0);
    r.count = 3;
    auto *block = new char[sizeof(DecoderModeBlock)]();
    reinterpret_cast<DecoderModeBlock *>(block)->mode = code;
    r.rects = block;
    deliver(r, [block] { delete[] block; });
}

inline void deliverWindowState(int deviceId, const TvWallBindDetails &details)
{
    Korv_Proto_t r = registrytest::reply(LOT_Decode_GetDECState, QString::number(deviceId), 0);
    r.count = 4;
    auto *block = new char[sizeof(TvWallBindDetails)];
    std::memcpy(block, &details, sizeof details);
    r.rects = block;
    deliver(r, [block] { delete[] block; });
}

inline QString addressOf(const SceneSource &source)
{
    return QString::fromLatin1(source.address);
}

// The centre of cell i in the screen's coordinates.
inline QPoint cellCentre(VirtualScreen *screen, int i)
{
    TvwallSingleWnd *cell = screen->manager()->cell(i);
    return cell ? screen->manager()->mapTo(screen, cell->geometry().center()) : QPoint();
}

// The last post of that id.
inline Korv_Proto_t lastOf(int id)
{
    const std::vector<Korv_Proto_t> posts = postedOf(id);
    return posts.empty() ? facadetest::record(0) : posts.back();
}

inline void press(QWidget *widget, const QPoint &at, QEvent::Type type, Qt::MouseButton button,
                  Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Draws a free window with the pointer from one point to another while drawing is on.
inline void drawFrom(VirtualScreen *screen, const QPoint &from, const QPoint &to)
{
    press(screen, from, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    press(screen, to, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    press(screen, to, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

// Draws a free window of that geometry.
inline void drawRect(VirtualScreen *screen, const QRect &rect)
{
    drawFrom(screen, rect.topLeft(), rect.topLeft() + QPoint(rect.width(), rect.height()));
}

// What every case of these tests shares: the site set up once, a fresh page per case and
// the posts of one case freed after it.
class WallScreenFixture
{
protected:
    void startSite()
    {
        registrytest::installEngine<facadetest::FakeCoreEngine>();
        CCommon::instance();
        WallRequesters::instance();
        hookMessageBox();
        installSite();
    }
    static void stopSite()
    {
        dropPosted();
        TvWallManage::destroyInstance();
        NvdDataManager::release();
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
    void beginCase()
    {
        m_page = new FakeWallPage;
        dropPosted();
        messages().clear();
    }
    void endCase()
    {
        delete m_page;
        m_page = nullptr;
        dropPosted();
    }

    FakeWallPage *m_page = nullptr;
};

} // namespace wallscreentest

// The program's start-up: pictures and fonts set, message boxes recorded.
#define WALLSCREEN_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char **argv)                                                              \
    {                                                                                            \
        QApplication app(argc, argv);                                                            \
        lumora::installFontRules();                                                              \
        lumora::initLumoraResources();                                                           \
        TestClass test;                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&test, argc, argv);                                                  \
    }
