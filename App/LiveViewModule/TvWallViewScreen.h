#pragma once

#include "Records/PLAYDATA.h"
#include "Records/PlanViewDBInfo.h"

#include <QWidget>

// The TV-wall page that monitor page 1 can show in place of its grid. For now an empty page
// that keeps what its live area gives it; the video-wall module fills it with its walls.
class TvWallViewScreen : public QWidget
{
    Q_OBJECT

public:
    // Bytes of the bind-details block of one wall window.
    static constexpr int kBindBlockSize = 35208;

    explicit TvWallViewScreen(QWidget *parent = nullptr);

    void onSlotRefreshTvWallStatusFunc();
    void setActive(int active);
    void setPlanViewId(int id);
    void startPlanPolling(PlanViewDBInfo view, bool on);
    void getSelectedBindData(void *block);
    void playOnSelectedScreen(PLAYDATA play);

    int isActive() const { return m_active; }
    int planViewId() const { return m_planViewId; }
    const PlanViewDBInfo &polledPlanView() const { return m_polledView; }
    bool isPlanPolling() const { return m_polling; }
    const PLAYDATA &lastPlayed() const { return m_lastPlayed; }
    int refreshCount() const { return m_refreshes; }

signals:
    void pollingSignal(bool on);
    void signalBack();
    void signalSyncListTable();
    void signalSwitchDetail(bool show);

private:
    int m_active = 0;
    int m_planViewId = 0;
    PlanViewDBInfo m_polledView;
    bool m_polling = false;
    PLAYDATA m_lastPlayed;
    int m_refreshes = 0;
};
