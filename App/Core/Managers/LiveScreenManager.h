#pragma once

#include "Managers/LiveWindow.h"
#include "Records/PLAYDATA.h"

#include <QList>
#include <QObject>
#include <QPointer>

class CCommon;

// Which live videos are open in the windows of the live pages, so that a device that comes
// back can have them reopened. GUI thread; lives until the process ends.
class LiveScreenManager : public QObject
{
    Q_OBJECT

public:
    static LiveScreenManager *instance();

    // Appends an entry unless one with this window handle exists.
    void addOpenedVideo(int hwnd, int channel, int streamType, int deviceId, int groupId);
    // Deletes the first entry with this window handle.
    void removeOpenedVideo(int hwnd);

    // A copy of the entries, in the order they were opened.
    QList<PLAYDATA> openedVideos() const;

    // The live page kind (1 to 4) the next window is registered under; a page given with a
    // kind of 1 to 4 is remembered as that kind's page.
    void setCurrentPage(int kind, ILivePage *page);
    int currentPage() const { return m_currentPage; }
    ILivePage *page(int kind) const;
    // Registers a window under the current page kind; none outside 1 to 4, null ignored.
    void addScreen(ILiveWindow *window);
    QList<ILiveWindow *> screens(int kind) const;
    // A window or page being destroyed leaves the tracker, so a device coming back later
    // never reaches it; creates nothing when no tracker exists.
    static void forgetScreen(ILiveWindow *window);
    static void forgetPage(ILivePage *page);

    // Restarts the remembered videos of a device in the idle windows of open live pages;
    // entries whose window is busy or whose page is closed are forgotten.
    void reopenDeviceVideos(int deviceId);

public slots:
    // A device that logged in again gets its videos back.
    void onSlotRecevieMsg(void *pMsg);

private:
    // Follows the facade the notices come from; a new facade is bound on the next use.
    void bindFacade();
    static LiveScreenManager *&existing();

    LiveScreenManager();
    ~LiveScreenManager() override;

    QList<PLAYDATA *> m_openedVideos;
    QList<ILiveWindow *> m_screens[4];
    ILivePage *m_pages[4] = {};
    int m_currentPage = 0;
    QPointer<CCommon> m_facade;
};
