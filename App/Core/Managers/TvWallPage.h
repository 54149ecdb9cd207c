#pragma once

#include "Records/PLAYDATA.h"
#include "Records/PlanViewDBInfo.h"

#include <QWidget>

#include <functional>

// The video-wall page that monitor page 1 shows in place of its grid, as the live area knows
// it. The video-wall library makes it through the registered factory; without one the live
// area offers no wall page.
class TvWallPage : public QWidget
{
    Q_OBJECT

public:
    // Bytes of the bind-details block of one wall window.
    static constexpr int kBindBlockSize = 35208;

    explicit TvWallPage(QWidget *parent = nullptr);
    ~TvWallPage() override;

    virtual void onSlotRefreshTvWallStatusFunc() = 0;
    virtual void setActive(int active) = 0;
    virtual void setPlanViewId(int id) = 0;
    virtual void startPlanPolling(PlanViewDBInfo view, bool on) = 0;
    // Copies the selected window's bind details (kBindBlockSize bytes) into block.
    virtual void getSelectedBindData(void *block) = 0;
    virtual void onSlotDoubleClickedPlayVideoFunc(PLAYDATA play) = 0;

    using Factory = std::function<TvWallPage *(QWidget *parent)>;
    // Registered by the program's start-up and by tests; an empty factory unregisters.
    static void setFactory(Factory factory);
    static TvWallPage *create(QWidget *parent);

signals:
    void pollingSignal(bool on);
    void signalBack();
    void signalSyncListTable();
    void signalSwitchDetail(bool show);
};

// The table of the sources of the selected wall window, under the live area.
class TvWallBindTable
{
public:
    virtual ~TvWallBindTable();

    virtual QWidget *widget() = 0;
    // Takes a copy of a bind-details block (TvWallPage::kBindBlockSize bytes); null reloads
    // the block already held.
    virtual void setBindData(const void *block) = 0;

    using Factory = std::function<TvWallBindTable *(QWidget *parent)>;
    static void setFactory(Factory factory);
    static TvWallBindTable *create(QWidget *parent);
};
