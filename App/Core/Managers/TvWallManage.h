#pragma once

#include "Records/DecodingInfo.h"
#include "Records/GridItemInfo.h"
#include "Records/TvWallInfo.h"
#include "Records/TvWallTaskPlanInfo.h"
#include "Records/VirtualScreenInfo.h"

#include <QList>
#include <mutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The video walls in "db_tvwall.db": walls, decoder-output bindings, virtual screens, grid
// cells and weekly task plans. Walls, bindings and virtual screens are cached; grid cells and
// task plans are read on request. Also holds the wall editor's working set. GUI thread only,
// except getVirtualScreen, which the video-wall push thread calls too.
class TvWallManage : public QObject
{
    Q_OBJECT

public:
    static const char *const kFileName;
    static const char *const kConnectionName;

    static TvWallManage *instance();
    // The object when it exists, without ever making one (teardown paths use it).
    static TvWallManage *existing();
    static void destroyInstance();

    // 0 open with all five tables; 1 the file cannot be opened; -1 a table cannot be created.
    int openDatabase();
    void reloadCaches();

    int getTvWalls(QList<TvWallInfo> &out) const;
    bool getTvWall(int serial, TvWallInfo &wall) const;
    int getDecodings(int serial, QList<DecodingInfo> &out) const;
    int getVirtualScreens(int serial, QList<VirtualScreenInfo> &out) const;
    // Any thread: the last cached virtual screen of that wall and screen id, else defaults.
    VirtualScreenInfo &getVirtualScreen(VirtualScreenInfo &screen, int serial,
        const QString &screenId) const;
    int findTvWallOfDecoder(int decoderId, int &serial) const;

    void loadGridItems(int serial, GridItemInfo **rows, int *count);
    void loadVirtualScreens(int serial, VirtualScreenInfo **rows, int *count);
    void loadVirtualScreen(int serial, const QString &screenId, VirtualScreenInfo &screen);
    void loadTaskPlans(const TvWallTaskPlanInfo &filter, TvWallTaskPlanInfo **rows, int *count);
    template <typename Record>
    static void freeRows(Record *rows, int count)
    {
        if (count > 0)
            delete[] rows;
    }

    void saveGridItems(int serial, const QList<GridItemInfo> &items);
    void deleteGridItems(int serial);
    void saveTaskPlans(const TvWallTaskPlanInfo &filter, const QList<TvWallTaskPlanInfo> &plans);
    void deleteTaskPlans(const TvWallTaskPlanInfo &filter);
    void clearPlanViewFromTaskPlans(int planViewId);
    void deleteDecodings(int serial);
    void deleteVirtualScreenData(int serial);
    void deleteTvWall(int serial);
    int deleteByDecoder(int decoderId);
    void setTvWallActive(bool active, int serial);
    int maxTvWallId();
    int maxDecodingId();
    int maxVirtualScreenId();

    // The wall editor's working set.
    void setCurrentData(int serial);
    void getCurrentTvWall(TvWallInfo &wall) const;
    void setCurrentTvWallTexts(const QString &name, const QString &note);
    void setCurrentTvWallActive(bool active);
    bool isCurrentTvWallActive() const;
    void setCurrentTvWallLayout(int tvsize, int rows, int columns);
    void setCurrentTvWallMaster(int decoderId);
    int editMode() const { return m_editMode; }
    void setEditMode(int mode) { m_editMode = mode; }
    int isFreeWindowWall() const { return m_freeWindow; }
    void setFreeWindowWall(int flag) { m_freeWindow = flag; }
    void putWorkingDecoding(const DecodingInfo &decoding);
    void removeWorkingDecoding(int screen);
    int getWorkingDecodings(QList<DecodingInfo> &out) const;
    void putWorkingVirtualScreen(const VirtualScreenInfo &screen);
    void removeWorkingVirtualScreens(const QString &screenId);
    void setWorkingVirtualScreens(const QList<VirtualScreenInfo> &screens);
    void setGridItems(const QList<VirtualScreenInfo> &screens) { setWorkingVirtualScreens(screens); }
    int getWorkingVirtualScreens(QList<VirtualScreenInfo> &out) const;
    void findWorkingVirtualScreen(int serial, const QString &screenId,
        VirtualScreenInfo &screen) const;
    bool hasWorkingDecodingOfOtherDevice(const DecodingInfo &decoding) const;
    bool isDecoderOutputInUse(const DecodingInfo &decoding) const;
    bool isTvWallNameTaken(const QString &name, int serial);
    int saveCurrentTvWall();

signals:
    void signalAddNewTvwall(int);

private:
    TvWallManage();
    ~TvWallManage() override;

    bool exec(const QString &sql, const QVariantList &values, QSqlQuery *query = nullptr);
    void resetWorkingSet();
    int maxId(const char *table);
    // The file side of a wall's removal, each statement on its own.
    void deleteWallRows(int serial, bool withTaskPlans);
    void insertVirtualScreenRow(const VirtualScreenInfo &screen);
    void insertDecodingRow(const DecodingInfo &decoding);
    template <typename Record, typename Fill>
    void loadRows(const QString &sql, const QVariantList &values, Record **rows, int *count,
        Fill fill);

    QList<TvWallInfo> m_walls;
    QList<DecodingInfo> m_decodings;
    QList<VirtualScreenInfo> m_virtualScreens; // under m_screenCacheLock
    TvWallInfo m_currentWall;
    QList<DecodingInfo> m_workingDecodings;
    QList<VirtualScreenInfo> m_workingScreens;
    // std::mutex, so that sanitizers see the guards.
    mutable std::mutex m_lock; // the working set
    mutable std::mutex m_screenCacheLock; // the virtual-screen cache, read by the push thread
    int m_freeWindow = 0;
    int m_editMode = 0;
    QSqlDatabase m_db;
};
