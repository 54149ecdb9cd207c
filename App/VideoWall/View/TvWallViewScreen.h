/*
 * Declares the page that holds the screens of one wall, the selection among them and the requests
 * made for them. Whether the wall has a master decides the path: with one, scenes and plans go
 * through the master under a screen id, and without one the decoder of each screen is addressed
 * directly. Replies come back through the notice slot, which sorts them by type and request value.
 */
#pragma once

#include "WallScreenHost.h"

#include "Managers/TvWallPage.h"
#include "Records/GridItemInfo.h"
#include "Records/TvWallInfo.h"
#include "Widgets/AddViewWidget.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QRect>

#include <cstdint>

class DEVICENOTICE;
class PoorCtrBar;
class QGridLayout;
class QVBoxLayout;
class TickTimer;
class VirtualScreen;

// The page on which the operator drives one video wall: the wall's screens in a grid, the
// control bar under them, the scenes kept in step with the decoders, and plan rolling on the
// selected screen.
class TvWallViewScreen : public TvWallPage, public WallScreenHost
{
    Q_OBJECT

public:
    explicit TvWallViewScreen(QWidget *parent = nullptr);
    ~TvWallViewScreen() override;

    void setActive(int active) override;
    void setPlanViewId(int id) override { m_planViewId = id; }
    void startPlanPolling(PlanViewDBInfo view, bool on) override;
    void getSelectedBindData(void *block) override;
    void markPolling(bool on, bool keepTimer) override;

    // What tests and the gallery look at.
    int isActive() const { return m_active; }
    int planViewId() const { return m_planViewId; }
    bool isPlanPolling() const { return m_polling; }
    PoorCtrBar *ctrlBar() const { return m_ctrlBar; }
    // Returns a copy taken under the lock.
    QList<VirtualScreen *> screens() const;
    // Null when the selected number lies outside the list.
    VirtualScreen *selectedScreen() const;
    int selectedNumber() const { return m_selected; }
    QRect selectionFrame() const { return m_selectionFrame; }
    TvWallInfo currentWall() const { return m_wall; }
    QList<GridItemInfo> gridItems() const { return m_gridItems; }
    QGridLayout *grid() const { return m_grid; }
    TickTimer *delayTimer() const { return m_delayTimer; }
    TickTimer *popTimer() const { return m_popTimer; }
    intptr_t requestValue() const { return m_requestValue; }
    AddViewWidget *saveDialog() const { return m_saveDialog; }
    // Selects a screen as a press on it does.
    void selectScreen(int number, bool query);

signals:
    void signalArea(int area);

public slots:
    // The pointer must be a DEVICENOTICE; null is ignored.
    void onSlotReceiveNoticeFunc(void *notice);
    void onSlotSwitchToTvwallFunc(int id);
    void onSlotSelectedMeFunc();
    void onSlotClearSceneDataFunc();
    void onSlotSplitWindowNumFunc(int rows, int cols);
    void onSlotEnableFreeWindowFunc();
    void onSlotSendToDeviceFunc();
    void onSlotDoubleClickedPlayVideoFunc(PLAYDATA play) override;
    void onSlotPollingActionFunc(bool on);
    void onSlotRecyncSceneFunc() override;
    void onSlotPopMessageFunc();
    void onSlotDelayRecyncSceneFunc();
    void onSlotRefreshTvWallStatusFunc() override;

private slots:
    void onSlotAddPlanViewFunc(const QString &name);
    void resetData(int deviceId, int state);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    VirtualScreen *newScreen(int number);
    void resizeScreens(int count);
    void takeAllOutOfGrid();
    void showOnlyFirstScreen();
    void layOutPlainWall();
    void layOutMasterWall();
    void updateSelectionFrame();
    void openSaveView();
    void queryPlanState(VirtualScreen *screen, int sync = 0);
    // The master is passed in because startPlanPolling takes it from the bar's current wall, while
    // the other callers use masterText().
    void sendPlanCommand(int subCommand, const QString &master, const QString &screenId,
                         int sync);
    void setPollingOff();
    void readScene(const QString &screenId);
    // Expects a notice of this page with its data set; the caller frees that data afterwards.
    void onSceneReply(DEVICENOTICE &notice);
    // The message when the selected screen is busy; true when it is.
    bool refuseWhileBusy() const;
    bool isMasterWall() const { return m_wall.master > 0; }
    // The id as text, 12 becoming "12", the form in which notices carry their device id.
    QString masterText() const { return QString::number(m_wall.master); }

    QVBoxLayout *m_layout;
    QGridLayout *m_grid;
    // Children of the page, each at the index one below its screen number.
    QList<VirtualScreen *> m_screens;
    // Taken before a screen's own lock, never after it.
    mutable QMutex m_screensLock;
    // Number of screens laid out, which can be less than the list holds.
    int m_screenCount = 1;
    // Grid size of the last wall that was laid out in full, 1 to 8 each way, and 0 before the
    // first.
    int m_rows = 0;
    int m_cols = 0;
    // Its master id selects between scene handling and direct decoder handling.
    TvWallInfo m_wall;
    QList<GridItemInfo> m_gridItems;
    PoorCtrBar *m_ctrlBar;
    int m_active = 1;
    bool m_polling = false;
    // Null when no frame is to be drawn.
    QRect m_selectionFrame;
    // Counts from one.
    int m_selected = 1;
    int m_planViewId = 0;
    // Stays at -1 until a scene write fails, which sets it to 0.
    int m_popState = -1;
    TickTimer *m_delayTimer;
    TickTimer *m_popTimer;
    // Sent with scene and plan requests and compared with each notice, so replies to other
    // requesters are told apart.
    intptr_t m_requestValue = 0;
    // Turns null by itself when the dialog deletes itself on closing.
    QPointer<AddViewWidget> m_saveDialog;
};
