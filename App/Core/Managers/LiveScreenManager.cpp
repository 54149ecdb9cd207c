/*
 * Remembers which video was opened in which window handle and starts it again when its device logs
 * in. Pages and windows are registered through setCurrentPage and addScreen, videos through
 * addOpenedVideo; a login notice then makes reopenDeviceVideos join the two by window handle. The
 * video entries are owned here, while windows and pages are borrowed pointers, which forgetScreen
 * and forgetPage must drop before the objects go away.
 */
#include "LiveScreenManager.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"

LiveScreenManager *&LiveScreenManager::existing()
{
    // Returned by reference so that instance() can create the tracker through it, while the forget
    // functions look without creating one.
    static LiveScreenManager *manager = nullptr;
    return manager;
}

LiveScreenManager *LiveScreenManager::instance()
{
    LiveScreenManager *&manager = existing();
    if (!manager)
        manager = new LiveScreenManager;
    manager->bindFacade();
    return manager;
}

void LiveScreenManager::forgetScreen(ILiveWindow *window)
{
    if (LiveScreenManager *manager = existing()) {
        for (QList<ILiveWindow *> &windows : manager->m_screens)
            windows.removeAll(window);
    }
}

void LiveScreenManager::forgetPage(ILivePage *page)
{
    if (LiveScreenManager *manager = existing()) {
        for (ILivePage *&known : manager->m_pages) {
            if (known == page)
                known = nullptr;
        }
    }
}

void LiveScreenManager::bindFacade()
{
    CCommon *common = CCommon::instance();
    // A second connection to the same facade would deliver its notices twice. The QPointer turns
    // null when the facade is destroyed, so a successor at the same address is bound too.
    if (m_facade == common)
        return;
    m_facade = common;
    connect(common, &CCommon::signalDeviceNotice, this, &LiveScreenManager::onSlotRecevieMsg);
}

void LiveScreenManager::onSlotRecevieMsg(void *pMsg)
{
    auto *notice = static_cast<DEVICENOTICE *>(pMsg);
    if (m_openedVideos.isEmpty() || !notice)
        return;
    notice->AddRef();
    if (notice->type == LOT_Device_Login && notice->state == 1) {
        bool number = false;
        const int deviceId = notice->deviceId.toInt(&number, 10);
        if (number)
            reopenDeviceVideos(deviceId);
    }
    notice->Release();
}

void LiveScreenManager::reopenDeviceVideos(int deviceId)
{
    int i = 0;
    // The index advances only past entries that stay: when entry 0 is deleted, entry 1 moves to 0
    // and is looked at next.
    while (i < m_openedVideos.size()) {
        PLAYDATA *entry = m_openedVideos.at(i);
        if (entry->deviceId != deviceId) {
            ++i;
            continue;
        }
        ILiveWindow *window = nullptr;
        int kind = 0;
        for (int k = 1; k <= 4 && !window; ++k) {
            for (ILiveWindow *candidate : qAsConst(m_screens[k - 1])) {
                if (candidate->getVideoHandle() == entry->hwnd) {
                    window = candidate;
                    kind = k;
                    break;
                }
            }
        }
        // With no window, or one that refuses a start, the entry is kept for a later login.
        if (!window || window->refusesStart()) {
            ++i;
            continue;
        }
        const ILivePage *livePage = m_pages[kind - 1];
        // A second login notice finds the video already back: it stays remembered.
        if (!(livePage && livePage->isClosed()) && window->showsVideo(*entry)) {
            ++i;
            continue;
        }
        if ((livePage && livePage->isClosed()) || window->hasVideo()) {
            delete m_openedVideos.takeAt(i);
            continue;
        }
        window->setOpenState(1);
        // StartRealPlay takes a non-const pointer, so it gets a copy and the remembered entry
        // stays as it was.
        PLAYDATA copy = *entry;
        window->setLivePlaying(true);
        window->setPlayData(copy);
        if (CCommon::instance()->StartRealPlay(&copy, copy.streamType, copy.channel,
                                               copy.deviceId, 0, copy.groupId)
            >= 0)
            window->startRequested(copy);
        // The entry is kept after a failed start too, so the next login notice looks at it again.
        ++i;
    }
}

LiveScreenManager::LiveScreenManager() = default;

LiveScreenManager::~LiveScreenManager()
{
    qDeleteAll(m_openedVideos);
}

void LiveScreenManager::addOpenedVideo(int hwnd, int channel, int streamType, int deviceId,
                                       int groupId)
{
    for (const PLAYDATA *entry : m_openedVideos) {
        // A window that changes its channel needs removeOpenedVideo first; otherwise the old entry
        // stays and is the one reopened.
        if (entry->hwnd == hwnd)
            return;
    }
    auto *entry = new PLAYDATA;
    entry->hwnd = hwnd;
    entry->streamType = streamType;
    entry->channel = channel;
    entry->deviceId = deviceId;
    entry->groupId = groupId;
    m_openedVideos.append(entry);
}

void LiveScreenManager::removeOpenedVideo(int hwnd)
{
    for (int i = 0; i < m_openedVideos.size(); ++i) {
        if (m_openedVideos.at(i)->hwnd == hwnd) {
            delete m_openedVideos.takeAt(i);
            return;
        }
    }
}

QList<PLAYDATA> LiveScreenManager::openedVideos() const
{
    QList<PLAYDATA> out;
    for (const PLAYDATA *entry : m_openedVideos)
        out.append(*entry);
    return out;
}

void LiveScreenManager::setCurrentPage(int kind, ILivePage *page)
{
    // A kind outside 1 to 4 is stored as well: addScreen then registers nothing until a valid kind
    // is set.
    m_currentPage = kind;
    if (page && kind >= 1 && kind <= 4)
        m_pages[kind - 1] = page;
}

ILivePage *LiveScreenManager::page(int kind) const
{
    return kind >= 1 && kind <= 4 ? m_pages[kind - 1] : nullptr;
}

void LiveScreenManager::addScreen(ILiveWindow *window)
{
    if (!window || m_currentPage < 1 || m_currentPage > 4)
        return;
    m_screens[m_currentPage - 1].append(window);
}

QList<ILiveWindow *> LiveScreenManager::screens(int kind) const
{
    return kind >= 1 && kind <= 4 ? m_screens[kind - 1] : QList<ILiveWindow *>();
}
