#pragma once

// Shared by the wall-page tests: the walls of a small site in "db_tvwall.db", the master's
// matrix, sub-stations, and a page shown at a fixed size over the fake engine.

#include "WallScreenTest.h"

#include "PoorCtrBar.h"
#include "TvWallSourceBindTable.h"
#include "TvWallViewScreen.h"
#include "VideoWallRegistration.h"
#include "WindowBindSwitch.h"

#include "Managers/SlaveManage.h"
#include "Records/GridItemInfo.h"

#include <QGridLayout>

namespace wallpagetest {

using namespace wallscreentest;

constexpr int kNodeMaster = 14;        // "VDU4470-master"
constexpr int kSplitG4 = 8;            // "KV_VDU_5810_G4"
constexpr int kPlainWall = 1;          // 2 x 3 on kSplitDecoder, no master
constexpr int kJoinedWall = 2;         // 3 x 3 on kMaster: "1" joined 2 x 2, "3", "7", "9"
constexpr int kZeroWall = 3;           // tvsize 0
constexpr int kNodeMasterWall = 4;     // 1 x 1 on kNodeMaster
constexpr int kG4Wall = 5;             // 1 x 1 on kSplitG4
constexpr int kHalfBoundWall = 6;      // 1 x 2, only screen 1 bound
constexpr int kTwoBoundWall = 7;       // 1 x 2, both screens bound
constexpr int kNoScreenIdWall = 8;     // 1 x 1 on kMaster, its cell names no virtual screen
constexpr int kInactiveWall = 9;
constexpr int kUnit = 8192 / 3;        // one cell of the 3 x 3 wall, in wall units

// The stores' screen-id columns are NOT NULL; an empty id is an empty text.
inline QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

inline void addWall(storetest::RawFile &raw, int id, const QString &name, int tvsize, int rows,
                    int cols, int active, int master)
{
    raw.exec(QStringLiteral("insert into tvwall values (?, ?, ?, ?, ?, ?, '', ?)"),
             {id, name, tvsize, rows, cols, active, master});
}

inline void addDecoding(storetest::RawFile &raw, int id, int wall, int device,
                        const QString &output, int screen, const QString &screenId)
{
    raw.exec(QStringLiteral("insert into decoding values (?, ?, ?, -1, ?, -1, ?, 0, 0, ?)"),
             {id, wall, device, output, screen, notNull(screenId)});
}

inline void addScreen(storetest::RawFile &raw, int id, int wall, const QString &screenId,
                      const QRect &r)
{
    raw.exec(QStringLiteral("insert into virtualScreen values (?, ?, ?, ?, ?, ?, ?, ?, "
                            "'#000', '')"),
             {id, QString(QStringLiteral("vs ") + screenId), screenId, wall, r.left(), r.top(),
              r.right(), r.bottom()});
}

inline void addItem(storetest::RawFile &raw, int id, int wall, int row, int col, int span,
                    int indxx, const QString &screenId, int show)
{
    raw.exec(QStringLiteral("insert into gridItem values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {id, wall, row, col, span, span, indxx, notNull(screenId), show});
}

// The rectangle of the joined wall's screen on cells (row, col) with that span.
inline QRect cellsRect(int row, int col, int span)
{
    return QRect(QPoint(col * kUnit, row * kUnit),
                 QPoint((col + span) * kUnit, (row + span) * kUnit));
}

inline QRect joinedRect(const QString &screenId)
{
    if (screenId == QLatin1String("1"))
        return cellsRect(0, 0, 2);
    const int n = screenId.toInt() - 1;
    return cellsRect(n / 3, n % 3, 1);
}

inline const QStringList &joinedScreens()
{
    static const QStringList ids{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("7"),
                                 QStringLiteral("9")};
    return ids;
}

inline void writeWalls()
{
    walltest::freshStore();
    storetest::RawFile raw(walltest::file());
    addWall(raw, kPlainWall, QStringLiteral("Plain"), 6, 2, 3, 1, 0);
    for (int i = 1; i <= 6; ++i)
        addDecoding(raw, i, kPlainWall, kSplitDecoder, QStringLiteral("OUT-%1").arg(i), i,
                    QString());
    addWall(raw, kJoinedWall, QStringLiteral("Joined"), 9, 3, 3, 1, kMaster);
    int decoding = 10;
    int item = 1;
    for (int cell = 0; cell < 9; ++cell) {
        const int row = cell / 3;
        const int col = cell % 3;
        const QString own = QString::number(cell + 1);
        const bool first = cell == 0;
        const bool covered = cell == 1 || cell == 3 || cell == 4;
        const bool named = joinedScreens().contains(own);
        const QString screenId = covered ? QStringLiteral("1") : (named ? own : QString());
        addItem(raw, item++, kJoinedWall, row, col, first ? 2 : 1, cell, screenId,
                named ? 1 : 0);
        addDecoding(raw, decoding++, kJoinedWall, kMaster, QStringLiteral("OUT-%1").arg(cell + 1),
                    cell + 1, screenId);
    }
    int screen = 1;
    for (const QString &id : joinedScreens())
        addScreen(raw, screen++, kJoinedWall, id, joinedRect(id));
    addWall(raw, kZeroWall, QStringLiteral("Zero"), 0, 1, 1, 1, 0);
    addWall(raw, kNodeMasterWall, QStringLiteral("Node"), 1, 1, 1, 1, kNodeMaster);
    addDecoding(raw, 40, kNodeMasterWall, kNodeMaster, QStringLiteral("OUT-1"), 1,
                QStringLiteral("1"));
    addItem(raw, 40, kNodeMasterWall, 0, 0, 1, 0, QStringLiteral("1"), 1);
    addScreen(raw, 40, kNodeMasterWall, QStringLiteral("1"), QRect(QPoint(0, 0), QPoint(8192, 8192)));
    addWall(raw, kG4Wall, QStringLiteral("G4"), 1, 1, 1, 1, 0);
    addDecoding(raw, 50, kG4Wall, kSplitG4, QStringLiteral("OUT-1"), 1, QString());
    addWall(raw, kHalfBoundWall, QStringLiteral("Half"), 2, 1, 2, 1, 0);
    addDecoding(raw, 60, kHalfBoundWall, kSplitDecoder, QStringLiteral("OUT-1"), 1, QString());
    addWall(raw, kTwoBoundWall, QStringLiteral("Two"), 2, 1, 2, 1, 0);
    addDecoding(raw, 70, kTwoBoundWall, kSplitDecoder, QStringLiteral("OUT-1"), 1, QString());
    addDecoding(raw, 71, kTwoBoundWall, kSplitG4, QStringLiteral("OUT-1"), 2, QString());
    addWall(raw, kNoScreenIdWall, QStringLiteral("NoId"), 1, 1, 1, 1, kMaster);
    addDecoding(raw, 80, kNoScreenIdWall, kSceneDecoder, QStringLiteral("OUT-1"), 1, QString());
    addItem(raw, 80, kNoScreenIdWall, 0, 0, 1, 0, QString(), 1);
    addWall(raw, kInactiveWall, QStringLiteral("Off"), 1, 1, 1, 0, 0);
}

// The master's matrix as the decoder reports it: the given screens, each with one window
// per decoding at its own rectangle, or `outside` for the first window of screen "1".
inline void deliverMatrix(int master, const QStringList &screens, bool outside = false)
{
    auto *matrix = reinterpret_cast<NvdVirtualMatrix *>(new char[sizeof(NvdVirtualMatrix)]());
    matrix->screenCount = screens.size();
    for (int i = 0; i < screens.size(); ++i) {
        VirtualMatrixScreen &entry = matrix->screens[i];
        std::strcpy(entry.screenID, screens.at(i).toLatin1().constData());
        const QRect r = joinedRect(screens.at(i));
        entry.left = r.left();
        entry.top = r.top();
        entry.right = r.right();
        entry.bottom = r.bottom();
        entry.windowCount = 1;
        const int cell = screens.at(i).toInt();
        std::strcpy(entry.windows[0].decodeid, QStringLiteral("OUT-%1").arg(cell).toLatin1());
        entry.windows[0].left = r.left();
        entry.windows[0].top = r.top();
        entry.windows[0].right = outside && i == 0 ? r.right() + 100 : r.right();
        entry.windows[0].bottom = r.bottom();
    }
    Korv_Proto_t r = registrytest::reply(LOT_Decode_GetVirtualMatrix, QString::number(master), 0);
    r.rects = matrix;
    r.value = reinterpret_cast<intptr_t>(NvdDataManager::instance());
    registrytest::deliver(r);
}

inline void writeSlaves(const QList<QPair<int, QString>> &slaves)
{
    SlaveManage::destroyInstance();
    QFile::remove(QLatin1String(SlaveManage::kFileName));
    {
        SlaveManage::instance();
        storetest::RawFile raw(QLatin1String(SlaveManage::kFileName));
        for (const auto &slave : slaves)
            raw.exec(QStringLiteral("insert into SlaveInfo values (?, ?, '127.0.0.1', 1, 'u', "
                                    "'p', '')"),
                     {slave.first, slave.second});
    }
    SlaveManage::destroyInstance();
    SlaveManage::instance();
}

// A plan view of that many windows with a channel of the camera bound to each window of
// `bound` (the window's own number as channel), each shown for `dwell` seconds.
inline void writePlanView(int id, const QString &name, int windows, int camera,
                          const QList<int> &bound, int dwell)
{
    PlanViewDatabase store;
    store.openDatabase();
    store.createTables();
    PlanViewDBInfo view;
    view.planviewId = id;
    view.name = name;
    view.wndNum = windows;
    store.addPlanView(view);
    for (int window : bound) {
        ChannelBindDBInfo bind;
        bind.planViewId = id;
        bind.wndIndex = window;
        bind.deviceId = camera;
        bind.waynum = window;
        bind.playTime = dwell;
        store.addChannelBind(bind);
    }
}

// Message boxes as "title: text" (or "text") with "|timeout" when one is set.
inline void hookTitledMessages()
{
    NMessageBox::setTestHook([](const QString &text, int, const QString &title, int timeoutMs) {
        QString line = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
        if (timeoutMs > 0)
            line += QStringLiteral("|%1").arg(timeoutMs);
        messages().append(line);
        return int(NMessageBox::Ok);
    });
}

inline QList<VirtualScreen *> visibleScreens(TvWallViewScreen &page)
{
    QList<VirtualScreen *> out;
    for (VirtualScreen *screen : page.screens()) {
        if (!screen->isHidden())
            out << screen;
    }
    return out;
}

inline QString textOf(const char *field)
{
    return QString::fromUtf8(field);
}

// "id/sub-command:text2" of every post of that id.
inline QStringList postsWithScreen(int id)
{
    QStringList out;
    for (const Korv_Proto_t &r : postedOf(id))
        out << QStringLiteral("%1/%2:%3").arg(r.id).arg(r.result).arg(textOf(r.text2));
    return out;
}

// The site set up once per test program, a page per case.
class WallPageFixture
{
protected:
    void startSite()
    {
        registrytest::installEngine<facadetest::FakeCoreEngine>();
        CCommon::instance();
        WallRequesters::instance();
        hookTitledMessages();
        addDevice(decoder(kMaster, QStringLiteral("VDU4470")));
        addDevice(decoder(kSceneDecoder, QStringLiteral("VDU4470")));
        addDevice(decoder(kSplitDecoder, QStringLiteral("KV_VDU_5810")));
        addDevice(decoder(kNodeMaster, QStringLiteral("VDU4470-master")));
        addDevice(decoder(kSplitG4, QStringLiteral("KV_VDU_5810_G4")));
        addDevice(camera(kCameraTq, 1));
        writeSlaves({});
        writeWalls();
        TvWallManage::instance()->reloadCaches();
        PlanViewDatabase store;
        store.openDatabase();
        store.createTables();
        CCommon::instance()->LoadPlanViews();
    }
    static void stopSite()
    {
        dropPosted();
        SlaveManage::destroyInstance();
        TvWallManage::destroyInstance();
        NvdDataManager::release();
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
    // A shown page on that wall, its delayed read not yet run.
    TvWallViewScreen *newPage(int wall = 0)
    {
        m_page = new TvWallViewScreen;
        m_page->resize(900, 600);
        m_page->show();
        // Through the bar's wall list where it lists the wall, as the operator picks it.
        if (wall)
            m_page->ctrlBar()->switchToTvwall(wall);
        if (wall && m_page->currentWall().id != wall)
            m_page->onSlotSwitchToTvwallFunc(wall);
        QApplication::processEvents();
        dropPosted();
        messages().clear();
        return m_page;
    }
    void endCase()
    {
        delete m_page;
        m_page = nullptr;
        dropPosted();
        messages().clear();
    }

    TvWallViewScreen *m_page = nullptr;
};

} // namespace wallpagetest
